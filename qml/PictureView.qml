import QtQuick

// One picture, fitted to the view and never enlarged.
Item {
    id: view
    objectName: "pictureView"
    clip: true

    property url source
    property bool animated: false
    property bool vector: false
    property bool transparent: false
    property size vectorSize
    property int turn: 0
    property bool paused: false

    signal failed()

    property real zoom: 0
    property real panX: 0
    property real panY: 0

    readonly property real naturalWidth: vector ? vectorSize.width : image.implicitWidth
    readonly property real naturalHeight: vector ? vectorSize.height : image.implicitHeight
    readonly property bool ready: image.status === Image.Ready && naturalWidth > 0 && naturalHeight > 0
    readonly property bool turned: turn % 180 !== 0
    readonly property real turnedWidth: turned ? naturalHeight : naturalWidth
    readonly property real turnedHeight: turned ? naturalWidth : naturalHeight
    readonly property real fitRatio: turnedWidth > 0 && turnedHeight > 0
                                     ? Math.min(1, width / turnedWidth, height / turnedHeight) : 1
    readonly property real ratio: zoom > 0 ? zoom : fitRatio
    readonly property bool fitted: zoom === 0
    readonly property bool pannable: false

    function reset() {
        zoom = 0
        panX = 0
        panY = 0
    }
    function zoomBy(factor) {
        if (ready)
            zoom = Math.min(32, Math.max(fitRatio, ratio * factor))
    }
    function actualSize() {
        if (ready)
            zoom = 1
    }
    function panBy(dx, dy) {}

    Image {
        id: image
        anchors.centerIn: parent
        width: view.naturalWidth * view.ratio
        height: view.naturalHeight * view.ratio
        rotation: view.turn
        source: view.source
        asynchronous: true
        autoTransform: true
        smooth: true
        onStatusChanged: if (status === Image.Error) view.failed()
    }
}
