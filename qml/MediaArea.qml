import QtQuick
import QtMultimedia
import Pelmora.Backend

// What the window shows of its medium: the picture, the video or the song
// with its subtitle, the empty and the error views, and the clicks, the
// wheel and the pointer's shape over them. The window's shape and the
// controls over it belong to the window; this area asks for a shape with
// shapeAsked and takes a still picture only once the window has it.
Item {
    id: root
    objectName: "content"

    required property Backend backend
    property bool overlayShown: true
    property bool fullscreen: false
    property bool opening: false
    // The first picture, and where its screen-sized decode, started before
    // the window was made, is to be had.
    property url firstPicture
    property url firstPreview
    // The window is being given a new shape; a picture waits for it.
    property bool reshaping: false
    // Nothing else (the grid, a popup, the controls) wants the pointer.
    property bool pointerMayHide: true

    readonly property bool picture: backend.hasMedia && backend.isPicture
    readonly property bool playable: backend.hasMedia && !backend.isPicture
    readonly property alias pictureView: pictureView
    // The pointer has not moved for a second.
    property bool still: false
    // A video frame has reached the output since the window was made.
    property bool framed: false

    // The medium's shape may have changed: the window shapes itself anew.
    signal shapeAsked()
    // The first picture is on screen.
    signal pictureReady()
    signal zoomed()
    signal fullscreenAsked()
    // The volume (false) or the speed (true) changed from here.
    signal levelChanged(bool speed)

    function firstDecodeOf(source) {
        return firstPreview.toString() !== "" && source.toString() === firstPicture.toString()
                && pictureView.previewSize.width > 0 ? firstPreview : source
    }

    // Whether the next still picture has decoded, so that it can show at once.
    function nextPictureDecoded() {
        if (backend.vector || backend.animated)
            return true
        const source = backend.pictureSource.toString()
        return source !== "" && nextPicture.source.toString() === firstDecodeOf(source).toString()
                && (nextPicture.status === Image.Ready || nextPicture.status === Image.Error)
    }

    // The medium's own shape for the window once it is known (see
    // WindowShape.js), else null. A picture's is known once it is decoded,
    // and changes as it turns.
    function mediumShape() {
        if (backend.isPicture) {
            if (!nextPictureDecoded())
                return null
            const size = backend.pictureSize
            if (size.width > 0 && size.height > 0)
                return backend.rotation % 180 !== 0 ? { width: size.height, height: size.width }
                                                     : { width: size.width, height: size.height }
            return pictureView.ready ? { width: pictureView.turnedWidth, height: pictureView.turnedHeight } : null
        }
        if (backend.hasVideo && backend.videoSize.width > 0)
            return { width: backend.videoSize.width, height: backend.videoSize.height }
        if (!backend.hasVideo && !backend.loading && backend.duration > 0)
            return { square: true }
        return null
    }

    // Clicks and the wheel over the media area. An item at the bottom
    // rather than handlers on this item: a handler here would still see
    // the presses that the controls or the grid above accept, and play or
    // pause behind them.
    //
    // It also owns the pointer's shape over the media: Qt applies an
    // item's own cursor at once while the pointer rests on it, whereas a
    // handler's shape waits for the pointer to move, and the pointer
    // hides exactly when it does not move.
    MouseArea {
        id: mediaClicks
        objectName: "mediaClicks"
        anchors.fill: parent
        hoverEnabled: true
        // Items moving under a resting pointer are reported as hovering
        // too; only a real movement wakes the pointer.
        property point last: Qt.point(-1, -1)
        function moved(x, y) {
            if (x === last.x && y === last.y)
                return
            last = Qt.point(x, y)
            root.still = false
            stillTimer.restart()
        }
        onEntered: moved(mouseX, mouseY)
        onPositionChanged: mouse => moved(mouse.x, mouse.y)
        cursorShape: !root.backend.hasMedia ? Qt.PointingHandCursor
                     : root.still && root.pointerMayHide ? Qt.BlankCursor : Qt.ArrowCursor
        onClicked: {
            if (!root.backend.hasMedia)
                root.backend.openDialog()
            else if (!root.backend.isPicture)
                root.backend.togglePlay()
        }
        // The second click of a double click: playback is toggled once
        // more, so a video keeps playing as it goes full screen.
        onDoubleClicked: {
            if (!root.backend.hasMedia) {
                root.backend.openDialog()
                return
            }
            if (!root.backend.isPicture)
                root.backend.togglePlay()
            root.fullscreenAsked()
        }
        onWheel: wheel => {
            if (!root.playable)
                return
            const steps = wheel.angleDelta.y / 120
            if (steps === 0)
                return
            backend.changeVolume(0.05 * steps)
            root.levelChanged(false)
        }
    }

    // The part of the content that the video really covers, else all of it.
    readonly property rect area: videoLoader.item && backend.hasVideo
                                    ? videoLoader.item.contentRect
                                    : Qt.rect(0, 0, width, height)

    // The view takes a still picture only once it is decoded and the
    // window has its shape, so stepping through a folder never shows black
    // or a picture in the last one's shape.
    function showPicture() {
        if (!root.picture) {
            pictureView.source = ""
            return
        }
        root.shapeAsked()
        if (backend.pictureSource.toString() === "" || root.reshaping)
            return
        if (!root.nextPictureDecoded())
            return
        pictureView.source = backend.pictureSource
    }

    onReshapingChanged: showPicture()
    onPictureChanged: showPicture()

    Connections {
        target: root.backend
        function onPictureChanged() { root.showPicture() }
        // A new medium starts fitted and playing.
        function onMediaChanged() {
            pictureView.reset()
            pictureView.paused = false
        }
        function onPictureCleared() {
            if (videoLoader.item)
                videoLoader.item.clearOutput()
        }
    }

    // Made with the player and kept: a window that never plays anything
    // never starts the multimedia backend.
    Loader {
        id: videoLoader
        anchors.fill: parent
        active: root.backend.playerReady
        // Dropping the binding keeps the output for the rest of the window's life.
        onLoaded: active = true
        visible: !root.picture && !root.reshaping
        sourceComponent: VideoOutput {
            id: output
            objectName: "video"
            fillMode: VideoOutput.PreserveAspectFit
            property bool cleared: false

            // Hides the last frame of the previous medium until the sink
            // receives a frame again.
            function clearOutput() { cleared = true }

            opacity: cleared ? 0 : 1
            // Frames come from the decoder's thread, and every one that a
            // handler listens for is carried over to this thread: it listens
            // only while it waits.
            Connections {
                target: output.cleared ? output.videoSink : null
                function onVideoFrameChanged() { output.cleared = false }
            }
            Connections {
                target: root.framed ? null : output.videoSink
                function onVideoFrameChanged() { root.framed = true }
            }
            Component.onCompleted: root.backend.setVideoSink(videoSink)
            // Before the sink goes, so that the decoder never hands it a frame.
            Component.onDestruction: root.backend.setVideoSink(null)
        }
    }

    PictureView {
        id: pictureView
        objectName: "pictureView"
        anchors.fill: parent
        visible: root.picture && root.backend.error === ""
        animated: root.backend.animated
        vector: root.backend.vector
        transparent: root.backend.transparent
        vectorSize: root.backend.pictureSize
        statedSize: root.backend.pictureSize
        previewSource: root.firstDecodeOf(source)
        turn: root.backend.rotation
        onZoomChanged: root.zoomed()
        // A turn changes both sides; the window is shaped once for it.
        onTurnedWidthChanged: Qt.callLater(root.shapeAsked)
        onTurnedHeightChanged: Qt.callLater(root.shapeAsked)
        onReadyChanged: {
            root.shapeAsked()
            if (ready)
                root.pictureReady()
        }
        onFailed: root.backend.pictureFailed()
    }

    // Decodes the next still picture out of sight, so that the view can
    // take it from the image cache at once.
    Image {
        id: nextPicture
        objectName: "nextPicture"
        visible: false
        asynchronous: true
        autoTransform: true
        // The picture view's first decode size, which is part of the image
        // cache's key: any other value would decode the picture twice.
        sourceSize: pictureView.firstDecodeSize
        source: root.picture && !root.backend.vector && !root.backend.animated
                ? root.firstDecodeOf(root.backend.pictureSource) : ""
        onStatusChanged: root.showPicture()
        // The source changes before the status does: until the decoder has
        // started on it, the old picture's Ready would pass for the new one.
        onSourceChanged: Qt.callLater(root.showPicture)
    }

    Column {
        id: song
        objectName: "songView"
        // The shown controls take the top row and the timeline with the
        // transport at the bottom; the song stays clear of them.
        readonly property real above: root.overlayShown ? 72 : 0
        readonly property real below: root.overlayShown ? 132 : 0
        readonly property real room: root.height - above - below
        anchors.horizontalCenter: parent.horizontalCenter
        y: above + Math.max(0, (room - height) / 2)
        width: Math.min(root.width - 48, 420)
        spacing: 14
        visible: root.playable && !root.backend.hasVideo && !root.backend.loading && root.backend.error === ""

        Image {
            objectName: "cover"
            // Whatever room the texts leave, up to the usual size.
            readonly property real side: Math.max(0, Math.min(0.6 * root.width, 0.55 * root.height, 360,
                                                              song.room - song.spacing
                                                              - (songArtist.visible ? songArtist.height + song.spacing : 0)
                                                              - songTitle.height))
            anchors.horizontalCenter: parent.horizontalCenter
            width: side
            height: side
            visible: root.backend.coverArt !== ""
            source: root.backend.coverArt
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        Icon {
            objectName: "musicIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.backend.coverArt === ""
            name: "music"
            size: 64
            color: "#6a6a70"
        }
        Text {
            id: songTitle
            objectName: "songTitle"
            width: parent.width
            text: root.backend.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        Text {
            id: songArtist
            objectName: "songArtist"
            width: parent.width
            visible: text !== ""
            text: root.backend.artist
            textFormat: Text.PlainText
            color: "#9a9aa0"
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
    }

    Rectangle {
        anchors.centerIn: subtitle
        width: subtitle.contentWidth + 24
        height: subtitle.contentHeight + 8
        visible: subtitle.visible
        color: Qt.rgba(0, 0, 0, 0.55)
    }
    Text {
        id: subtitle
        objectName: "subtitle"
        readonly property rect area: root.area
        // Lifted by as much as the black below the picture falls short of
        // the room the controls take.
        readonly property real lift: root.overlayShown
                                     ? Math.max(0, 140 - (root.height - area.y - area.height)) : 0
        x: area.x + (area.width - width) / 2
        y: area.y + area.height - 0.06 * area.height - lift - height
        width: 0.9 * area.width
        visible: text !== ""
        text: root.backend.subtitleText
        textFormat: Text.PlainText
        color: "white"
        font.weight: Font.Medium
        font.pixelSize: Math.max(14, Math.round(0.045 * area.height))
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        style: Text.Outline
        styleColor: Qt.rgba(0, 0, 0, 0.6)
    }

    Icon {
        objectName: "emptyView"
        anchors.centerIn: parent
        visible: !root.backend.hasMedia && !root.opening
        name: "play"
        size: 120
        color: theme.accent
    }

    Column {
        objectName: "errorView"
        anchors.centerIn: parent
        width: Math.min(root.width - 48, 520)
        spacing: 8
        visible: root.backend.hasMedia && root.backend.error !== ""

        Text {
            objectName: "errorHeadline"
            width: parent.width
            text: (root.backend.isPicture ? qsTr("Can't show %1") : qsTr("Can't play %1")).arg(root.backend.fileName)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 17
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "error"
            width: parent.width
            text: root.backend.error
            textFormat: Text.PlainText
            color: "#9a9aa0"
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }

    Timer {
        id: stillTimer
        interval: 1000
        onTriggered: root.still = true
    }

    Item {
        id: bottomEdge
        objectName: "bottomEdge"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 40
        visible: root.playable && !root.overlayShown

        HoverHandler { id: edgeHover }
        Rectangle {
            anchors.fill: parent
            visible: edgeHover.hovered
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.6) }
            }
        }
        Timeline {
            objectName: "progressLine"
            backend: root.backend
            expanded: edgeHover.hovered
            // Full screen shows only the timeline the pointer asked for.
            visible: expanded || !root.fullscreen
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: expanded ? 16 : 0
            anchors.rightMargin: expanded ? 16 : 0
            anchors.bottomMargin: expanded ? 6 : 0
        }
    }
}
