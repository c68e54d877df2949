import QtQuick
import Pelmora.Backend
import "WindowShape.js" as Shape

// Every file of the playlist as a tile: the pick follows the pointer and the
// arrow keys, Return opens, Escape goes back, and a picked video flips
// through ten frames taken across its length.
FocusScope {
    id: grid
    objectName: "grid"

    required property Backend backend
    property real tileSize: 240

    signal picked(int index)
    signal closed()

    readonly property int gap: Shape.gap

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // Clicks between tiles must not reach the player behind the grid.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    GridView {
        id: view
        objectName: "gridView"
        anchors.fill: parent
        anchors.leftMargin: grid.gap
        anchors.topMargin: grid.gap
        anchors.bottomMargin: grid.gap
        clip: true
        focus: true

        model: grid.backend.playlist
        cacheBuffer: Math.max(0, height)
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false

        // From the width alone, never from a column count not yet updated,
        // so that a resize asks for no thumbnail at a passing size.
        function laid() { return Shape.gridLayout(width, grid.tileSize) }
        readonly property int columns: laid().columns
        readonly property real tileWidth: laid().tileWidth
        readonly property real tileHeight: laid().tileHeight
        // Thumbnails come in steps of 80 so that a small change of the tile
        // size is served from the image cache rather than decoded again.
        readonly property int decodeWidth: Math.ceil(tileWidth / 80) * 80
        readonly property int decodeHeight: Math.round(decodeWidth * 3 / 4)

        cellWidth: laid().cellWidth
        cellHeight: laid().cellHeight

        // Set by any key press, so that only a pick made with the keys scrolls;
        // a pick made with the pointer is already in view.
        property bool keyPick: false

        // The current file in the middle, once the view has a size to lay
        // its tiles out in.
        property bool centred: false
        function centre() {
            if (centred || width <= 0 || height <= 0)
                return
            centred = true
            positionViewAtIndex(currentIndex, GridView.Center)
        }
        Component.onCompleted: {
            currentIndex = grid.backend.playlistIndex
            centre()
        }
        onWidthChanged: centre()
        onHeightChanged: centre()
        onColumnsChanged: Qt.callLater(() => view.positionViewAtIndex(view.currentIndex, GridView.Contain))
        onCurrentIndexChanged: {
            if (!keyPick)
                return
            positionViewAtIndex(currentIndex, GridView.Contain)
            keyPick = false
        }

        // The player's keys must never act on the file behind the grid; the
        // window's Control shortcuts, full screen and quit still do.
        function passesThrough(event) {
            return (event.modifiers & Qt.ControlModifier) || event.key === Qt.Key_F || event.key === Qt.Key_Q
        }
        Keys.onShortcutOverride: event => event.accepted = !passesThrough(event)
        Keys.onPressed: event => {
            if (passesThrough(event))
                return
            keyPick = true
            switch (event.key) {
            case Qt.Key_Home:
                currentIndex = 0
                break
            case Qt.Key_End:
                currentIndex = count - 1
                break
            case Qt.Key_Return:
            case Qt.Key_Enter:
                grid.picked(currentIndex)
                break
            case Qt.Key_Escape:
                grid.closed()
                break
            default:
                event.accepted = false // the view's own navigation, or swallowed below
                return
            }
            event.accepted = true
        }

        delegate: Item {
            id: tile
            required property int index
            required property string modelData

            width: view.cellWidth
            height: view.cellHeight

            readonly property string kind: grid.backend.kindOf(modelData)
            // The stamp changes with the file, so an edited file gets a new
            // thumbnail rather than the image cache's copy of the old one.
            readonly property string address: grid.backend.fileStamp(modelData) + "/" + encodeURIComponent(modelData)
            readonly property bool current: GridView.isCurrentItem

            // The flip-book starts only after a rest, so a pointer crossing
            // videos on its way does not start each of them.
            readonly property bool wantsPreview: kind === "video" && current
            property bool dwelt: false
            onWantsPreviewChanged: dwelt = false

            Timer {
                interval: 300
                running: tile.wantsPreview && !tile.dwelt
                onTriggered: tile.dwelt = true
            }

            Rectangle {
                id: card
                width: view.tileWidth
                height: view.tileHeight
                radius: Math.min(4, theme.radius)
                color: Qt.rgba(1, 1, 1, 0.08)
                clip: true

                Image {
                    objectName: "gridThumbnail"
                    anchors.fill: parent
                    visible: tile.kind !== "audio"
                    // Nothing is asked before the tiles have their size: a request
                    // without one would decode the whole picture.
                    source: tile.kind !== "audio" && view.decodeWidth > 0 ? "image://thumbnail/" + tile.address : ""
                    sourceSize: Qt.size(view.decodeWidth, view.decodeHeight)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }

                Loader {
                    anchors.fill: parent
                    active: tile.wantsPreview && tile.dwelt
                    sourceComponent: HeldImage {
                        id: preview
                        objectName: "gridPreview"
                        property int frame: 0
                        // Hidden until its first frame, so the poster shows until then.
                        property bool started: false
                        visible: started
                        source: "image://thumbnail/frame/" + frame + "/" + tile.address
                        sourceSize: Qt.size(view.decodeWidth, view.decodeHeight)
                        fillMode: Image.PreserveAspectCrop
                        onStatusChanged: if (status === Image.Ready) started = true

                        Timer {
                            interval: 400
                            repeat: true
                            running: preview.status === Image.Ready
                            onTriggered: preview.frame = (preview.frame + 1) % 10
                        }
                    }
                }

                Column {
                    objectName: "gridSong"
                    visible: tile.kind === "audio"
                    anchors.centerIn: parent
                    width: parent.width - 24
                    spacing: 10

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "music"
                        size: Math.min(48, card.height / 3)
                        color: "#6a6a70"
                    }
                    Text {
                        objectName: "gridSongName"
                        width: parent.width
                        text: tile.modelData.substring(tile.modelData.lastIndexOf("/") + 1)
                        textFormat: Text.PlainText // a file name is never markup
                        color: "#c8c8cc"
                        font.pixelSize: 13
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideMiddle
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    visible: tile.current
                    color: "transparent"
                    radius: card.radius
                    border.width: 3
                    border.color: theme.accent
                }

                TapHandler {
                    onTapped: grid.picked(tile.index)
                }
            }
        }
    }

    Keys.onPressed: event => event.accepted = !view.passesThrough(event)

    // Tiles that scroll under a resting pointer are reported as hovered too;
    // only a real movement may take the pick away from the keys.
    HoverHandler {
        id: hover
        // The first report only marks where the pointer rests: a grid that
        // opens under a still pointer keeps the current file's pick.
        property point last
        property bool placed: false
        onPointChanged: {
            const scene = point.scenePosition
            const moved = placed && (scene.x !== last.x || scene.y !== last.y)
            last = scene
            placed = true
            if (!moved)
                return
            const at = view.mapFromItem(grid, point.position)
            const index = view.indexAt(at.x + view.contentX, at.y + view.contentY)
            if (index < 0)
                return
            view.keyPick = false
            view.currentIndex = index
        }
    }
}
