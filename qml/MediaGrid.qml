import QtQuick

// Every file of the playlist as a tile.
FocusScope {
    id: grid
    objectName: "grid"
    property real tileSize: 240
    signal picked(int index)
    signal closed()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
}
