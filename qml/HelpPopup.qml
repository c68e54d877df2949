import QtQuick
import QtQuick.Controls

// The keys, listed for the medium shown first. A modal popup holds the
// window's keys while open, so it carries its own close and quit keys.
Popup {
    id: help
    objectName: "help"

    // A picture shows: its keys come first.
    property bool pictureFirst: false

    // Key texts are shown as typed on the keyboard and never translated.
    readonly property var pictureShortcuts: [
        { keys: "← →", action: qsTr("Previous or next file") },
        { keys: "Home  End", action: qsTr("First or last file") },
        { keys: "+  −", action: qsTr("Zoom in or out") },
        { keys: "0", action: qsTr("Fit to the window") },
        { keys: "1", action: qsTr("Actual size") },
        { keys: "← → ↑ ↓", action: qsTr("Move around, zoomed in") },
        { keys: "R  Shift+R", action: qsTr("Turn right or left") },
        { keys: "Space", action: qsTr("Pause or play an animation") },
        { keys: "Ctrl+P", action: qsTr("Print") },
        { keys: "E", action: qsTr("Edit in Quindle") }
    ]
    readonly property var videoShortcuts: [
        { keys: "Space", action: qsTr("Play or pause") },
        { keys: "← →", action: qsTr("Back or forward 5 seconds") },
        { keys: "Shift+← →", action: qsTr("Back or forward 1 second") },
        { keys: "0 – 9", action: qsTr("Jump to that tenth of the way") },
        { keys: "Home", action: qsTr("Back to the start") },
        { keys: ",  .", action: qsTr("Step one frame back or forward") },
        { keys: "PgUp  PgDn", action: qsTr("Previous or next chapter") },
        { keys: "[  ]", action: qsTr("Slower or faster") },
        { keys: "Backspace", action: qsTr("Normal speed") },
        { keys: "↑ ↓", action: qsTr("Louder or quieter") },
        { keys: "M", action: qsTr("Mute") },
        { keys: "R", action: qsTr("Loop, or stop looping") },
        { keys: "C", action: qsTr("Next subtitles, or off") },
        { keys: "A", action: qsTr("Next audio track") },
        { keys: "Ctrl+S", action: qsTr("Save the frame") },
        { keys: "E", action: qsTr("Trim in Brasky") }
    ]
    readonly property var commonShortcuts: [
        { keys: "N  P", action: qsTr("Next or previous file") },
        { keys: "Ctrl+M", action: qsTr("Every file in the folder") },
        { keys: "Ctrl++  Ctrl+−", action: qsTr("Bigger or smaller tiles") },
        { keys: "Tab", action: qsTr("Show or hide the controls") },
        { keys: "F", action: qsTr("Fullscreen") },
        { keys: "I", action: qsTr("What's in the file") },
        { keys: "Ctrl+C", action: qsTr("Copy the picture or the frame") },
        { keys: "Delete", action: qsTr("Move to the Trash") },
        { keys: "Ctrl+Z", action: qsTr("Bring back from the Trash") },
        { keys: "Ctrl+O", action: qsTr("Open files") },
        { keys: "?", action: qsTr("Show or hide the shortcuts") },
        { keys: "Q", action: qsTr("Quit") }
    ]

    function section(title, list) {
        return [{ header: true, keys: "", action: title }].concat(list.map(row => ({
            header: false, keys: row.keys, action: row.action
        })))
    }

    readonly property var shortcutList: {
        const pictures = section(qsTr("Pictures"), pictureShortcuts)
        const videos = section(qsTr("Videos and music"), videoShortcuts)
        const first = pictureFirst ? pictures.concat(videos) : videos.concat(pictures)
        return first.concat(section(qsTr("Any file"), commonShortcuts))
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 40, contentWidth + 48)
    height: Math.min(parent.height - 40, contentHeight + 48)
    padding: 24
    modal: true
    focus: true

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    background: Rectangle {
        color: Qt.rgba(theme.background.r, theme.background.g, theme.background.b, 0.95)
        border.color: theme.colors.selection
        radius: theme.radius
    }

    contentItem: Flickable {
        implicitWidth: rows.naturalWidth
        implicitHeight: rows.height
        contentWidth: width
        contentHeight: rows.height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        // The window's shortcuts are held while the popup is on screen,
        // also while it fades in or out: its own keys work for as long, so
        // that a key pressed just after opening or closing it is not lost.
        Shortcut {
            sequences: ["?", "F1"]
            enabled: help.visible
            onActivated: help.close()
        }
        Shortcut {
            sequences: ["Q", "Ctrl+Q"]
            enabled: help.visible
            onActivated: help.contentItem.Window.window.close()
        }

        // Two columns: the keys, and 24 pixels further what they do; a
        // section title spans both.
        Column {
            id: rows
            objectName: "helpRows"
            width: parent.width
            spacing: 6
            LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
            LayoutMirroring.childrenInherit: true

            // The widest keys and actions of the rows shown now, for the
            // first column and for the width the popup would like: a switch
            // to shorter texts narrows the popup again.
            function widest(name) {
                let widest = 0
                for (let i = 0; i < children.length; ++i) {
                    const width = children[i][name]
                    if (width !== undefined)
                        widest = Math.max(widest, width)
                }
                return widest
            }
            readonly property real keysWidth: widest("keysWidth")
            readonly property real actionsWidth: widest("actionWidth")
            readonly property real headersWidth: widest("headerWidth")
            readonly property real naturalWidth: Math.max(headersWidth, keysWidth + 24 + actionsWidth)

            Repeater {
                // Built while open only: measuring every row would slow each start.
                model: help.visible ? help.shortcutList : []

                Item {
                    required property var modelData
                    required property int index
                    readonly property bool header: modelData.header
                    readonly property real headerWidth: header ? title.implicitWidth : 0
                    readonly property real keysWidth: header ? 0 : keys.implicitWidth
                    readonly property real actionWidth: header ? 0 : action.implicitWidth
                    width: rows.width
                    height: header ? title.y + title.height : Math.max(keys.height, action.height)

                    Label {
                        id: title
                        objectName: "helpHeader"
                        visible: parent.header
                        y: parent.index > 0 ? 12 : 0
                        anchors.left: parent.left
                        text: parent.header ? parent.modelData.action : ""
                        textFormat: Text.PlainText
                        color: theme.colors.muted
                        font.capitalization: Font.AllUppercase
                    }
                    Label {
                        id: keys
                        objectName: "helpKeys"
                        visible: !parent.header
                        anchors.left: parent.left
                        text: parent.modelData.keys
                        textFormat: Text.PlainText
                        color: theme.accent
                        font.bold: true
                        font.family: "monospace"
                    }
                    Label {
                        id: action
                        objectName: "helpAction"
                        visible: !parent.header
                        anchors.left: parent.left
                        anchors.leftMargin: rows.keysWidth + 24
                        anchors.right: parent.right
                        text: parent.header ? "" : parent.modelData.action
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
