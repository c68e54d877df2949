import QtQuick

// One picture, fitted but never enlarged, zoomed about a point, panned when
// larger than the view and turned in quarter steps without touching the file.
Item {
    id: view
    objectName: "pictureView"
    clip: true

    property url source
    property bool animated: false
    property bool vector: false
    property bool transparent: false
    property size vectorSize
    // The upright size the next picture's file states, known before it
    // decodes; 0 x 0 when unknown.
    property size statedSize: Qt.size(0, 0)
    // Where the first decode of the source comes from, when not from the
    // source itself.
    property url previewSource
    property int turn: 0
    property bool paused: false

    signal failed()

    property real zoom: 0
    property real panX: 0
    property real panY: 0

    readonly property real maximumRatio: 32

    // The element whose picture is on screen.
    readonly property Image shown: animated ? movie : still.front

    // The picture's own size; a still's preview stands for the whole picture.
    readonly property real naturalWidth: vector ? vectorSize.width
                                                : animated ? movie.implicitWidth : still.shownSize.width
    readonly property real naturalHeight: vector ? vectorSize.height
                                                 : animated ? movie.implicitHeight : still.shownSize.height
    readonly property bool ready: shown !== null && shown.status === Image.Ready
                                  && naturalWidth > 0 && naturalHeight > 0
    readonly property bool turned: turn % 180 !== 0
    readonly property real turnedWidth: turned ? naturalHeight : naturalWidth
    readonly property real turnedHeight: turned ? naturalWidth : naturalHeight
    readonly property real fitRatio: turnedWidth > 0 && turnedHeight > 0
                                     ? Math.min(1, width / turnedWidth, height / turnedHeight) : 1
    readonly property real ratio: zoom > 0 ? zoom : fitRatio
    readonly property bool fitted: zoom === 0
    readonly property real overflowX: Math.max(0, (turnedWidth * ratio - width) / 2)
    readonly property real overflowY: Math.max(0, (turnedHeight * ratio - height) / 2)
    readonly property bool pannable: overflowX > 0.5 || overflowY > 0.5

    // A drawing is rendered again at the size shown, its longer side held to
    // 8192 device pixels; Qt scales the decode size by the pixel ratio itself.
    readonly property real decodeLimit: Math.min(ratio, 8192 / Screen.devicePixelRatio
                                                 / Math.max(1, naturalWidth, naturalHeight))
    readonly property size decodeSize: vector ? Qt.size(Math.ceil(naturalWidth * decodeLimit),
                                                        Math.ceil(naturalHeight * decodeLimit))
                                              : Qt.size(0, 0)

    // A photo larger than the screen first decodes to a screenful, which the
    // JPEG decoder does while reading at a fraction of the full cost; the
    // full decode follows. The box is square on the longer side so that the
    // same scale comes out whichever way the file is turned.
    readonly property real previewScale: statedSize.width > 0 && statedSize.height > 0
                                         ? Math.min(1, Screen.width / statedSize.width,
                                                    Screen.height / statedSize.height) : 1
    readonly property size previewSize: !vector && previewScale < 1
                                        ? Qt.size(Math.ceil(previewScale * Math.max(statedSize.width,
                                                                                    statedSize.height)),
                                                  Math.ceil(previewScale * Math.max(statedSize.width,
                                                                                    statedSize.height)))
                                        : Qt.size(0, 0)
    // The size a still's first decode has, which a decode ahead of the view
    // must share to be taken from the image cache.
    readonly property size firstDecodeSize: vector ? decodeSize : previewSize

    function reset() {
        zoom = 0
        panX = 0
        panY = 0
    }

    function clampPan() {
        panX = Math.max(-overflowX, Math.min(overflowX, panX))
        panY = Math.max(-overflowY, Math.min(overflowY, panY))
    }

    function zoomTo(target, x, y) {
        if (!ready)
            return
        if (x === undefined || y === undefined) {
            x = width / 2
            y = height / 2
        }
        const scale = Math.max(fitRatio, Math.min(maximumRatio, target))
        const pointX = (x - width / 2 - panX) / ratio
        const pointY = (y - height / 2 - panY) / ratio
        // Within a hair of the fit counts as fitted, so the picture follows
        // later window resizes again.
        zoom = Math.abs(scale - fitRatio) < 0.001 ? 0 : scale
        panX = x - width / 2 - pointX * ratio
        panY = y - height / 2 - pointY * ratio
        clampPan()
    }

    function zoomBy(factor, x, y) {
        zoomTo(ratio * factor, x, y)
    }

    function actualSize() {
        zoomTo(1)
    }

    function panBy(dx, dy) {
        panX += dx
        panY += dy
        clampPan()
    }

    onOverflowXChanged: clampPan()
    onOverflowYChanged: clampPan()

    Item {
        id: frame
        objectName: "pictureFrame"
        width: view.naturalWidth * view.ratio
        height: view.naturalHeight * view.ratio
        x: (view.width - width) / 2 + view.panX
        y: (view.height - height) / 2 + view.panY
        rotation: view.turn

        Image {
            objectName: "pictureChecker"
            anchors.fill: parent
            visible: view.transparent && view.ready
            source: visible ? "qrc:/checker.svg" : ""
            fillMode: Image.Tile
            smooth: false
        }

        // Still pictures: the next one decodes behind the last, so stepping
        // through a folder never flashes black.
        HeldImage {
            id: still
            objectName: "pictureStill"
            anchors.fill: parent
            visible: !view.animated
            source: view.animated ? "" : view.source
            sourceSize: view.decodeSize
            previewSize: view.previewSize
            previewSource: view.previewSource
            naturalSize: view.statedSize
            autoTransform: true
            mipmap: !view.vector
            onFailed: view.failed()
        }

        AnimatedImage {
            id: movie
            objectName: "pictureMovie"
            anchors.fill: parent
            visible: view.animated
            source: view.animated ? view.source : ""
            autoTransform: true
            smooth: true
            paused: view.paused
            onStatusChanged: if (status === Image.Error) view.failed()
        }
    }

    // Wheel over the picture zooms about the pointer; a touchpad's fractions
    // of a notch zoom smoothly. Buttons stay with the window's own handlers.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            const steps = wheel.angleDelta.y / 120
            if (steps !== 0)
                view.zoomBy(Math.pow(1.25, steps), wheel.x, wheel.y)
        }
    }

    PinchHandler {
        id: pinch
        target: null
        property real startRatio: 1
        onActiveChanged: if (active) startRatio = view.ratio
        onActiveScaleChanged: if (active) view.zoomTo(startRatio * activeScale,
                                                      centroid.position.x, centroid.position.y)
    }

    DragHandler {
        id: drag
        target: null
        enabled: view.pannable
        cursorShape: Qt.ClosedHandCursor
        property real startX: 0
        property real startY: 0
        onActiveChanged: if (active) {
            startX = view.panX
            startY = view.panY
        }
        onTranslationChanged: if (active) {
            view.panX = startX + translation.x
            view.panY = startY + translation.y
            view.clampPan()
        }
    }
}
