import QtQuick

// The controls laid over the picture or video.
Item {
    id: overlay
    signal toggleFullscreen()
    signal showKeys()
    signal showGrid()
    property bool fullscreen: false
    property Item picture
}
