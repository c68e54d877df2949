import QtQuick
import Pelmora.Backend
import "Format.js" as Format

// The seek bar: a thin line, or when expanded a scrubber with chapter ticks
// and a preview of the time under the pointer.
Item {
    id: line

    required property Backend backend
    property bool expanded: false
    readonly property bool usable: backend.seekable && backend.duration > 0
    readonly property real fraction: backend.duration > 0
                                     ? Math.min(1, backend.position / backend.duration) : 0
    // Only the knob and the fill follow a drag; the player moves on release.
    property real dragFraction: -1
    readonly property real shownFraction: dragFraction >= 0 ? dragFraction : fraction
    readonly property real hoverFraction: hover.hovered && width > 0
                                          ? fractionAt(hover.point.position.x) : -1

    function fractionAt(x) {
        return width > 0 ? Math.max(0, Math.min(1, x / width)) : 0
    }

    // Time runs left to right in every language.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    implicitHeight: expanded ? 28 : 3
    height: implicitHeight

    Rectangle {
        id: track
        objectName: "track"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: line.expanded ? 10 : 0
        height: line.expanded ? 5 : 3
        visible: line.usable
        color: Qt.rgba(1, 1, 1, line.expanded ? 0.22 : 0.14)

        Rectangle {
            objectName: "played"
            width: track.width * line.shownFraction
            height: parent.height
            color: theme.accent
        }

        Repeater {
            model: line.expanded ? line.backend.chapters : []
            delegate: Rectangle {
                required property var modelData
                objectName: "chapterTick"
                visible: modelData.start > 0
                x: track.width * modelData.start / line.backend.duration - 1
                width: 2
                height: track.height
                color: Qt.rgba(0, 0, 0, 0.7)
            }
        }

        Rectangle {
            objectName: "knob"
            visible: line.expanded
            x: track.width * line.shownFraction - width / 2
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 7
            color: theme.accent
        }
    }

    HoverHandler {
        id: hover
        enabled: line.usable
    }

    // It also owns the pointer's shape here: a handler's shape under a mouse
    // area would not show, nor change while the pointer rests.
    MouseArea {
        objectName: "dragArea"
        anchors.fill: parent
        anchors.topMargin: -8
        enabled: line.usable
        cursorShape: Qt.PointingHandCursor
        // Keeps the pointer from the window's own handlers while dragging.
        preventStealing: true
        onPressed: mouse => {
            // The bare line only shows; its clicks belong to the media below.
            if (!line.expanded) {
                mouse.accepted = false
                return
            }
            line.dragFraction = line.fractionAt(mouse.x)
        }
        onPositionChanged: mouse => {
            if (pressed)
                line.dragFraction = line.fractionAt(mouse.x)
        }
        onReleased: mouse => {
            const target = line.fractionAt(mouse.x)
            line.dragFraction = -1
            backend.seekFraction(target)
        }
        onCanceled: line.dragFraction = -1
    }

    Column {
        id: preview
        objectName: "preview"
        // Follows the pointer, never the playhead, so plain playback computes nothing here.
        readonly property real point: line.dragFraction >= 0 ? line.dragFraction : line.hoverFraction
        readonly property real pointMs: point * line.backend.duration
        readonly property int tile: line.backend.previewCount > 0 && line.backend.previewInterval > 0
                                    ? Math.min(line.backend.previewCount - 1,
                                               Math.floor(pointMs / 1000 / line.backend.previewInterval))
                                    : -1
        readonly property int column: tile >= 0 ? tile % line.backend.previewColumns : -1
        readonly property int row: tile >= 0 ? Math.floor(tile / line.backend.previewColumns) : -1

        visible: line.usable && line.expanded && point >= 0
        spacing: 6
        x: Math.max(0, Math.min(line.width - width, point * line.width - width / 2))
        y: track.y - 14 - height

        Rectangle {
            objectName: "previewTile"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: preview.tile >= 0
            width: line.backend.previewTileSize.width + 4
            height: line.backend.previewTileSize.height + 4
            color: theme.accent

            Item {
                x: 2
                y: 2
                width: line.backend.previewTileSize.width
                height: line.backend.previewTileSize.height
                clip: true
                Image {
                    objectName: "atlas"
                    x: -preview.column * parent.width
                    y: -preview.row * parent.height
                    source: preview.visible && preview.tile >= 0 ? line.backend.previewSource : ""
                    asynchronous: true
                    cache: true
                }
            }
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: label.implicitWidth + 16
            height: label.implicitHeight + 6
            radius: Math.min(4, theme.radius)
            color: Qt.rgba(0, 0, 0, 0.8)

            Text {
                id: label
                objectName: "previewLabel"
                anchors.centerIn: parent
                readonly property string chapter: preview.visible
                                                  ? line.backend.chapterAt(Math.round(preview.pointMs)) : ""
                text: preview.visible ? Format.clock(preview.pointMs) + (chapter !== "" ? "  ·  " + chapter : "") : ""
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 13
                color: "white"
            }
        }
    }
}
