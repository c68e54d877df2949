import QtQuick
import QtQuick.Controls
import Pelmora.Backend
import "Format.js" as Format

// What is known of the medium, row by row, and its chapters with the
// current one marked, over the dimmed window.
Popup {
    id: infoCard
    objectName: "info"

    required property Backend backend

    // Q was pressed over the card.
    signal quit()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 40, 560)
    height: Math.min(parent.height - 40, infoColumn.height + 40)
    padding: 20
    modal: true
    focus: true
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }
    background: Rectangle {
        color: Qt.rgba(theme.background.r, theme.background.g, theme.background.b, 0.95)
        border.color: theme.colors["selection"]
        radius: theme.radius
    }

    // The open popup holds the window's keys, so it carries its own.
    Shortcut {
        sequence: "I"
        enabled: infoCard.opened
        onActivated: infoCard.close()
    }
    Shortcut {
        sequences: ["Q", "Ctrl+Q"]
        enabled: infoCard.opened
        onActivated: infoCard.quit()
    }

    contentItem: Flickable {
        clip: true
        contentHeight: infoColumn.height
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft
        LayoutMirroring.childrenInherit: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: infoColumn
            width: parent.width
            spacing: 6

            Repeater {
                model: infoCard.backend.info
                delegate: Item {
                    required property var modelData
                    width: infoColumn.width
                    height: Math.max(infoLabel.height, infoValue.height)
                    Text {
                        id: infoLabel
                        anchors.left: parent.left
                        width: 110
                        text: modelData.label
                        textFormat: Text.PlainText
                        color: theme.colors["muted"]
                        wrapMode: Text.Wrap
                    }
                    Text {
                        id: infoValue
                        objectName: "infoValue"
                        anchors.left: infoLabel.right
                        anchors.leftMargin: 16
                        anchors.right: parent.right
                        text: modelData.value
                        textFormat: Text.PlainText
                        color: theme.foreground
                        wrapMode: Text.Wrap
                    }
                }
            }

            Text {
                visible: infoCard.backend.chapters.length > 0
                topPadding: 8
                text: qsTr("Chapters")
                font.capitalization: Font.AllUppercase
                font.pixelSize: 11
                color: theme.colors["muted"]
            }

            Repeater {
                model: infoCard.backend.chapters
                delegate: Item {
                    required property var modelData
                    readonly property bool current: modelData.title === infoCard.backend.chapterTitle
                    objectName: "chapterRow"
                    width: infoColumn.width
                    height: chapterTime.height
                    Text {
                        id: chapterTime
                        anchors.left: parent.left
                        width: 110
                        text: Format.clock(modelData.start)
                        font.family: "monospace"
                        color: parent.current ? theme.accent : theme.colors["muted"]
                    }
                    Text {
                        objectName: "chapterTitle"
                        anchors.left: chapterTime.right
                        anchors.leftMargin: 16
                        anchors.right: parent.right
                        text: modelData.title
                        textFormat: Text.PlainText
                        color: parent.current ? theme.accent : theme.foreground
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
