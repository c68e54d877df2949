import QtQuick
import QtQuick.Layouts
import Pelmora.Backend
import "Format.js" as Format

// The controls over the picture or video: the title and actions across the
// top, the transport across the bottom. It holds no state of its own.
Item {
    id: overlay

    signal toggleFullscreen()
    signal showKeys()
    signal showGrid()

    required property Backend backend
    property bool fullscreen: false
    property PictureView picture

    readonly property bool roomy: width >= 900
    readonly property bool medium: width >= 720
    readonly property bool several: backend.playlistCount > 1

    // What of a row fits its width. Every control of a row carries a rank
    // (100: always shown), whether it is wanted now and the width it takes
    // (widthAt). Track labels are cut first, down to 48 pixels; then
    // controls go, the lowest rank first.
    // The plan reads only what a control would take, never whether it is
    // shown, so it does not feed on itself.
    function plan(row) {
        const wanted = []
        // The flexible gaps take no width but a spacing each.
        let gaps = 0
        for (let i = 0; i < row.children.length; ++i) {
            const item = row.children[i]
            if (item.rank === undefined)
                ++gaps
            else if (item.wanted)
                wanted.push(item)
        }
        const ranks = wanted.map(item => item.rank).filter((rank, i, all) => all.indexOf(rank) === i)
                            .sort((a, b) => a - b)
        for (const floor of ranks) {
            const kept = wanted.filter(item => item.rank >= floor)
            const elidable = kept.some(item => item.elidable === true)
            for (let limit = 160; limit >= 48; limit -= 8) {
                let need = row.spacing * (kept.length + gaps - 1)
                for (const item of kept)
                    need += item.widthAt(item.elidable ? limit : 160)
                if (need <= row.width)
                    return { floor: floor, limit: limit }
                if (!elidable)
                    break
            }
        }
        return { floor: 100, limit: 48 }
    }
    readonly property var pictureFit: plan(pictureRow)
    readonly property var mediaFit: plan(mediaRow)

    // Keeps the controls readable on any picture.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 120
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.75) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 200
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.85) }
        }
    }

    RowLayout {
        objectName: "topRow"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 22
        spacing: 12

        Text {
            objectName: "overlayTitle"
            // Gives way to the buttons in a narrow window. The layout hands
            // out whole pixels: a width cut below the text's fractional one
            // would elide a title that fits.
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.maximumWidth: Math.min(Math.ceil(implicitWidth), overlay.width - 140)
            text: overlay.backend.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 17
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Item { Layout.fillWidth: true }
        ControlButton {
            objectName: "copyButton"
            visible: overlay.backend.isPicture || overlay.backend.hasVideo
            subtle: true
            icon: "copy"
            label: overlay.backend.isPicture ? qsTr("Copy picture") : qsTr("Copy frame")
            shortcut: "Ctrl+C"
            onClicked: overlay.backend.copy()
        }
        ControlButton {
            objectName: "editButton"
            visible: overlay.backend.canEdit && (overlay.backend.isPicture || overlay.backend.hasVideo)
            subtle: true
            icon: overlay.backend.isPicture ? "edit" : "scissors"
            label: qsTr("Edit")
            shortcut: "E"
            onClicked: overlay.backend.edit()
        }
        ControlButton {
            objectName: "keysButton"
            subtle: true
            icon: "help"
            label: qsTr("Show or hide the shortcuts")
            shortcut: "?"
            onClicked: overlay.showKeys()
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 22
        spacing: 12

        Timeline {
            objectName: "timeline"
            backend: overlay.backend
            width: parent.width
            visible: !backend.isPicture
            expanded: true
        }

        RowLayout {
            id: pictureRow
            objectName: "pictureRow"
            width: parent.width
            visible: overlay.backend.isPicture
            spacing: 6

            ControlButton {
                objectName: "previousButton"
                property int rank: 60
                property bool wanted: overlay.several
                visible: wanted && rank >= overlay.pictureFit.floor
                icon: "prev"
                onClicked: overlay.backend.previous()
            }
            Text {
                objectName: "positionText"
                property int rank: 55
                property bool wanted: overlay.several
                visible: wanted && rank >= overlay.pictureFit.floor
                Layout.leftMargin: 4
                Layout.rightMargin: 4
                Layout.minimumWidth: implicitWidth
                function widthAt() { return implicitWidth + 8 }
                text: qsTr("%1 of %2").arg(Format.whole(overlay.backend.playlistIndex + 1))
                                      .arg(Format.whole(overlay.backend.playlistCount))
                color: "white"
                font.pixelSize: 13
            }
            ControlButton {
                objectName: "nextButton"
                property int rank: 60
                property bool wanted: overlay.several
                visible: wanted && rank >= overlay.pictureFit.floor
                icon: "next"
                onClicked: overlay.backend.next()
            }
            Item { Layout.fillWidth: true }
            ControlButton {
                objectName: "zoomOutButton"
                property int rank: 50
                property bool wanted: true
                visible: rank >= overlay.pictureFit.floor
                icon: "zoomOut"
                onClicked: overlay.picture.zoomBy(0.8)
            }
            ControlButton {
                objectName: "scaleButton"
                property int rank: 100
                property bool wanted: true
                text: overlay.picture && !overlay.picture.fitted
                      ? Format.whole(Math.round(overlay.picture.ratio * 100)) + "%" : qsTr("Fit")
                onClicked: {
                    if (overlay.picture.fitted)
                        overlay.picture.actualSize()
                    else
                        overlay.picture.reset()
                }
            }
            ControlButton {
                objectName: "zoomInButton"
                property int rank: 50
                property bool wanted: true
                visible: rank >= overlay.pictureFit.floor
                icon: "zoomIn"
                onClicked: overlay.picture.zoomBy(1.25)
            }
            ControlButton {
                objectName: "turnButton"
                property int rank: 30
                property bool wanted: overlay.medium
                visible: wanted && rank >= overlay.pictureFit.floor
                icon: "turn"
                onClicked: overlay.backend.rotate(90)
            }
            ControlButton {
                objectName: "trashButton"
                property int rank: 20
                property bool wanted: overlay.medium
                visible: wanted && rank >= overlay.pictureFit.floor
                icon: "trash"
                onClicked: overlay.backend.trash()
            }
            ControlButton {
                objectName: "gridButton"
                property int rank: 40
                property bool wanted: overlay.several
                visible: wanted && rank >= overlay.pictureFit.floor
                icon: "grid"
                label: qsTr("Every file in the folder")
                shortcut: "Ctrl+M"
                onClicked: overlay.showGrid()
            }
            ControlButton {
                objectName: "fullButton"
                property int rank: 100
                property bool wanted: true
                icon: overlay.fullscreen ? "unfull" : "full"
                onClicked: overlay.toggleFullscreen()
            }
        }

        RowLayout {
            id: mediaRow
            objectName: "mediaRow"
            width: parent.width
            visible: !overlay.backend.isPicture
            spacing: 6

            ControlButton {
                objectName: "previousButton"
                property int rank: 60
                property bool wanted: overlay.several
                visible: wanted && rank >= overlay.mediaFit.floor
                icon: "prev"
                onClicked: overlay.backend.previous()
            }
            ControlButton {
                objectName: "playButton"
                property int rank: 100
                property bool wanted: true
                primary: true
                icon: overlay.backend.playing ? "pause" : "play"
                onClicked: overlay.backend.togglePlay()
            }
            ControlButton {
                objectName: "nextButton"
                property int rank: 60
                property bool wanted: overlay.several
                visible: wanted && rank >= overlay.mediaFit.floor
                icon: "next"
                onClicked: overlay.backend.next()
            }
            ControlButton {
                objectName: "backButton"
                property int rank: 30
                property bool wanted: overlay.backend.seekable && overlay.medium
                visible: wanted && rank >= overlay.mediaFit.floor
                icon: "back"
                onClicked: overlay.backend.seekBy(-5000)
            }
            ControlButton {
                objectName: "forwardButton"
                property int rank: 30
                property bool wanted: overlay.backend.seekable && overlay.medium
                visible: wanted && rank >= overlay.mediaFit.floor
                icon: "fwd"
                onClicked: overlay.backend.seekBy(5000)
            }
            ControlButton {
                objectName: "muteButton"
                property int rank: 50
                property bool wanted: true
                visible: rank >= overlay.mediaFit.floor
                icon: overlay.backend.muted || overlay.backend.volume === 0 ? "mute" : "volume"
                onClicked: overlay.backend.toggleMute()
            }
            Item {
                id: slider
                objectName: "volumeSlider"
                property int rank: 10
                property bool wanted: overlay.roomy
                visible: wanted && rank >= overlay.mediaFit.floor
                implicitWidth: 90
                implicitHeight: 20
                Layout.minimumWidth: implicitWidth
                function widthAt() { return implicitWidth }

                Rectangle {
                    id: sliderTrack
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 4
                    color: Qt.rgba(1, 1, 1, 0.2)

                    Rectangle {
                        objectName: "volumeFill"
                        width: overlay.backend.muted ? 0 : sliderTrack.width * overlay.backend.volume / overlay.backend.maxVolume
                        height: parent.height
                        color: "white"
                    }
                }
                // Where the file's own level ends and the boost begins.
                Rectangle {
                    objectName: "boostMark"
                    visible: overlay.backend.maxVolume > 1
                    x: sliderTrack.width / overlay.backend.maxVolume - 1
                    anchors.verticalCenter: parent.verticalCenter
                    width: 2
                    height: 10
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                MouseArea {
                    anchors.fill: parent
                    preventStealing: true
                    function setAt(x) {
                        overlay.backend.setVolume(overlay.backend.maxVolume * Math.max(0, Math.min(1, x / width)))
                    }
                    onPressed: mouse => setAt(mouse.x)
                    onPositionChanged: mouse => {
                        if (pressed)
                            setAt(mouse.x)
                    }
                }
            }
            Text {
                objectName: "timeText"
                property int rank: 100
                property bool wanted: true
                Layout.leftMargin: 10
                // Never cut: a time missing its last digit reads as another time.
                Layout.minimumWidth: implicitWidth
                function widthAt() { return implicitWidth + 10 }
                text: overlay.backend.duration > 0
                      ? Format.clock(backend.position) + "  /  " + Format.clock(backend.duration)
                      : Format.clock(backend.position)
                font.family: "monospace"
                font.pixelSize: 13
                color: "white"
            }
            Item { Layout.fillWidth: true }
            ControlButton {
                objectName: "loopButton"
                property int rank: 40
                property bool wanted: overlay.medium || overlay.backend.looping
                visible: wanted && rank >= overlay.mediaFit.floor
                icon: "loop"
                checked: overlay.backend.looping
                onClicked: overlay.backend.toggleLoop()
            }
            ControlButton {
                objectName: "rateButton"
                property int rank: 40
                property bool wanted: overlay.medium || overlay.backend.rate !== 1
                visible: wanted && rank >= overlay.mediaFit.floor
                text: Format.rate(overlay.backend.rate)
                // Up by quarters to 2, then back to 1 from any rate of 2 or more.
                onClicked: overlay.backend.changeRate(overlay.backend.rate < 2 ? 0.25 : -(overlay.backend.rate - 1))
            }
            ControlButton {
                objectName: "subtitlesButton"
                property int rank: 20
                property bool wanted: overlay.backend.subtitleChoices >= 1 && overlay.medium
                readonly property bool elidable: true
                visible: wanted && rank >= overlay.mediaFit.floor
                textLimit: overlay.mediaFit.limit
                icon: "subs"
                text: overlay.backend.subtitleLabel !== "" ? overlay.backend.subtitleLabel : qsTr("Off")
                onClicked: overlay.backend.cycleSubtitles()
            }
            ControlButton {
                objectName: "audioButton"
                property int rank: 5
                property bool wanted: overlay.backend.audioTracks >= 2 && overlay.roomy
                readonly property bool elidable: true
                visible: wanted && rank >= overlay.mediaFit.floor
                textLimit: overlay.mediaFit.limit
                icon: "audio"
                text: overlay.backend.audioLabel
                onClicked: overlay.backend.cycleAudio()
            }
            ControlButton {
                objectName: "gridButton"
                property int rank: 45
                property bool wanted: overlay.several
                visible: wanted && rank >= overlay.mediaFit.floor
                icon: "grid"
                label: qsTr("Every file in the folder")
                shortcut: "Ctrl+M"
                onClicked: overlay.showGrid()
            }
            ControlButton {
                objectName: "fullButton"
                property int rank: 100
                property bool wanted: true
                icon: overlay.fullscreen ? "unfull" : "full"
                onClicked: overlay.toggleFullscreen()
            }
        }
    }
}
