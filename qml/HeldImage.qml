import QtQuick

// An image that keeps its last picture on screen until the next one has
// decoded, so that a change of source never flashes empty. Two Image
// elements take turns: the next picture loads in the back one and the two
// swap once it is ready; the one swapped out lets its picture go.
Item {
    id: held

    property url source
    // The decode size; 0 x 0 decodes at the picture's own size.
    property size sourceSize: Qt.size(0, 0)
    property int fillMode: Image.Stretch
    property bool autoTransform: false
    property bool mipmap: false

    // The element on screen, and the one decoding behind it.
    property Image front: first
    readonly property Image back: front === first ? second : first
    // Loading while the next picture decodes, as a single Image would say;
    // front.status tells whether a picture is on screen meanwhile.
    readonly property int status: back.source.toString() !== "" ? back.status : front.status

    signal failed()

    function holds(image) {
        return image.source.toString() === source.toString() && image.sourceSize.width === sourceSize.width
               && image.sourceSize.height === sourceSize.height
    }

    function load() {
        if (source.toString() === "") {
            first.source = ""
            second.source = ""
            return
        }
        if (holds(front) && front.status === Image.Ready) {
            back.source = "" // a decode no longer wanted
            return
        }
        if (holds(back))
            return
        back.source = ""
        back.sourceSize = sourceSize
        // Set while the element holds nothing, and kept with its picture:
        // a change of mipmaps on an element whose picture has gone makes the
        // scene graph warn of a texture without image data.
        back.mipmap = mipmap
        back.source = source
        settle(back)
    }

    function settle(image) {
        if (image.status === Image.Error && image.source.toString() !== "") {
            failed()
        } else if (image === back && image.status === Image.Ready) {
            const old = front
            front = back
            old.source = ""
        }
    }

    onSourceChanged: load()
    // After the turn, so that a source changing with it is loaded once.
    onSourceSizeChanged: Qt.callLater(load)
    Component.onCompleted: load()

    Image {
        id: first
        objectName: "heldFirst"
        anchors.fill: parent
        visible: held.front === first
        asynchronous: true
        fillMode: held.fillMode
        autoTransform: held.autoTransform
        smooth: true
        onStatusChanged: held.settle(first)
    }

    Image {
        id: second
        objectName: "heldSecond"
        anchors.fill: parent
        visible: held.front === second
        asynchronous: true
        fillMode: held.fillMode
        autoTransform: held.autoTransform
        smooth: true
        onStatusChanged: held.settle(second)
    }
}
