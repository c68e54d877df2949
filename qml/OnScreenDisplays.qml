import QtQuick
import Pelmora.Backend
import "Format.js" as Format

// The two on-screen displays over the medium: the corner, which shows for a
// moment what happened (a seek, a turn, a zoom) while the controls are
// hidden, and the level in the middle, which shows the volume, the speed or
// a message for a moment.
Item {
    id: displays

    required property Backend backend
    property bool overlayShown: true
    // The picture's zoom, for the corner: fitted, else at ratio.
    property bool fitted: true
    property real ratio: 1

    readonly property bool picture: backend.hasMedia && backend.isPicture
    readonly property bool playable: backend.hasMedia && !backend.isPicture

    // Something changed that the corner shows.
    function poke() {
        cornerTimer.restart()
        corner.shown = true
    }

    function pictureStatus() {
        const parts = []
        if (backend.playlistCount > 1)
            parts.push(qsTr("%1 of %2").arg(Format.whole(backend.playlistIndex + 1))
                       .arg(Format.whole(backend.playlistCount)))
        if (!fitted)
            parts.push(Format.whole(Math.round(ratio * 100)) + "%")
        return parts.join("  ·  ")
    }

    // The volume (false) or the speed (true) as it now is.
    function showLevel(speed) {
        level.message = ""
        level.speed = speed
        level.shown = true
        levelTimer.restart()
    }

    function showMessage(text) {
        level.message = text
        level.shown = true
        levelTimer.restart()
    }

    Connections {
        target: displays.backend
        function onNotice(text) { displays.showMessage(text) }
        function onMediaChanged() { displays.poke() }
        function onSeeked() { displays.poke() }
        function onPlayingChanged() { displays.poke() }
        function onVolumeChanged() { displays.poke() }
        function onRateChanged() { displays.poke() }
        function onRotationChanged() { displays.poke() }
    }

    Rectangle {
        id: corner
        objectName: "cornerOsd"
        property bool shown: false
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: 20
        anchors.leftMargin: 20
        width: cornerRow.width + 28
        height: 40
        radius: Math.min(4, theme.radius)
        color: Qt.rgba(theme.background.r, theme.background.g, theme.background.b, 0.85)
        opacity: shown && displays.backend.hasMedia && !displays.overlayShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }

        Row {
            id: cornerRow
            anchors.centerIn: parent
            spacing: 12
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                size: 14
                color: theme.accent
                name: displays.picture ? "picture" : displays.backend.playing ? "play" : "pause"
            }
            Text {
                objectName: "cornerStatus"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                // Formatted only while it can be seen, not on every position change.
                text: !corner.visible ? ""
                      : displays.picture ? displays.pictureStatus()
                      : displays.backend.duration > 0 ? Format.clock(backend.position) + " / " + Format.clock(backend.duration)
                      : Format.clock(backend.position)
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 13
                color: theme.foreground
            }
            Text {
                objectName: "cornerName"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, displays.width / 2)
                text: displays.backend.fileName
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: theme.colors["muted"]
                elide: Text.ElideMiddle
            }
        }

        Timer {
            id: cornerTimer
            objectName: "cornerTimer"
            interval: 2000
            // A paused or loading video keeps its corner; a picture and a
            // playing medium lose it.
            onTriggered: corner.shown = displays.playable && (!displays.backend.playing || displays.backend.loading)
        }
    }

    Rectangle {
        id: level
        objectName: "levelOsd"
        property bool shown: false
        property bool speed: false
        property string message: ""
        anchors.centerIn: parent
        width: Math.min(displays.width - 40, levelColumn.width + 52)
        height: levelColumn.height + 32
        radius: theme.radius
        color: Qt.rgba(theme.background.r, theme.background.g, theme.background.b, 0.85)
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }

        Column {
            id: levelColumn
            anchors.centerIn: parent
            spacing: 8
            Text {
                objectName: "levelMessage"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, displays.width - 92)
                visible: level.message !== ""
                text: level.message
                textFormat: Text.PlainText
                color: theme.foreground
                font.pixelSize: 17
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "levelValue"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: level.message === ""
                text: level.speed ? Format.rate(displays.backend.rate)
                      : displays.backend.muted ? qsTr("Muted")
                      : Format.whole(Math.round(displays.backend.volume * 100)) + "%"
                color: theme.accent
                font.pixelSize: 28
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "levelCaption"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: level.message === ""
                text: level.speed ? qsTr("Speed") : qsTr("Volume")
                color: theme.colors["muted"]
                font.pixelSize: 13
            }
        }

        Timer {
            id: levelTimer
            objectName: "levelTimer"
            interval: 2000
            onTriggered: level.shown = false
        }
    }
}
