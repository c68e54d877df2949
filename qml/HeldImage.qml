import QtQuick

// An image that keeps its last picture on screen until the next one has
// decoded, so that a change of source never flashes empty. Two Image
// elements take turns: the next picture loads in the back one and the two
// swap once it is ready; the one swapped out lets its picture go.
//
// With a preview size, a picture first decodes at that size, without
// mipmaps, and shows; its full decode then loads behind it and takes its
// place the same way. A large photo thus paints as soon as a screenful of it
// is decoded, and ends as it would without the preview.
Item {
    id: held

    property url source
    // The decode size; 0 x 0 decodes at the picture's own size.
    property size sourceSize: Qt.size(0, 0)
    // The first decode's size; 0 x 0 decodes at sourceSize at once.
    property size previewSize: Qt.size(0, 0)
    // Where the first decode comes from, when not from source itself.
    property url previewSource
    // The picture's own size as known before decoding, kept with the
    // picture while its preview is on screen.
    property size naturalSize: Qt.size(0, 0)
    property int fillMode: Image.Stretch
    property bool autoTransform: false
    property bool mipmap: false

    // The element on screen, and the one decoding behind it.
    property Slot front: first
    readonly property Slot back: front === first ? second : first
    // Loading while the next picture decodes, as a single Image would say;
    // front.status tells whether a picture is on screen meanwhile.
    readonly property int status: back.source.toString() !== "" ? back.status : front.status
    // The size of the picture on screen: its own, even while only its
    // preview is decoded.
    readonly property size shownSize: front.preview ? front.naturalSize
                                                    : Qt.size(front.implicitWidth, front.implicitHeight)

    signal failed()

    function previewed() {
        return previewSize.width > 0 && previewSize.height > 0
    }

    function holds(image, size) {
        return image.source.toString() !== "" && image.picture.toString() === source.toString()
               && image.sourceSize.width === size.width && image.sourceSize.height === size.height
    }

    function load() {
        if (source.toString() === "") {
            first.source = ""
            second.source = ""
            return
        }
        if (holds(front, sourceSize) && !front.preview && front.status === Image.Ready) {
            back.source = "" // a decode no longer wanted
            return
        }
        if (previewed() && holds(front, previewSize) && front.preview && front.status === Image.Ready) {
            start(back, sourceSize, false, front.naturalSize)
            return
        }
        if (previewed())
            start(back, previewSize, true, naturalSize)
        else
            start(back, sourceSize, false, naturalSize)
    }

    function start(image, size, preview, natural) {
        if (holds(image, size) && image.preview === preview)
            return
        image.source = ""
        image.sourceSize = size
        // Set while the element holds nothing, and kept with its picture:
        // a change of mipmaps on an element whose picture has gone makes the
        // scene graph warn of a texture without image data. A preview is
        // screen-sized and shown once: mipmaps would only delay it.
        image.mipmap = mipmap && !preview
        image.preview = preview
        image.naturalSize = natural
        image.picture = source
        image.source = preview && previewSource.toString() !== "" ? previewSource : source
        settle(image)
    }

    function settle(image) {
        if (image.status === Image.Error && image.source.toString() !== "") {
            failed()
        } else if (image === back && image.status === Image.Ready) {
            const old = front
            front = back
            old.source = ""
            // A preview on screen brings in the full decode behind it.
            if (front.preview)
                Qt.callLater(load)
        }
    }

    onSourceChanged: load()
    // After the turn, so that a source changing with it is loaded once.
    onSourceSizeChanged: Qt.callLater(load)
    Component.onCompleted: load()

    // One of the two elements; it keeps what it was asked to decode with
    // the picture it holds.
    component Slot: Image {
        property bool preview: false
        property size naturalSize
        property url picture
        anchors.fill: parent
        visible: held.front === this
        asynchronous: true
        fillMode: held.fillMode
        autoTransform: held.autoTransform
        smooth: true
        onStatusChanged: held.settle(this)
    }

    Slot {
        id: first
        objectName: "heldFirst"
    }

    Slot {
        id: second
        objectName: "heldSecond"
    }
}
