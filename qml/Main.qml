import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Window
import QtMultimedia
import "Format.js" as Format

ApplicationWindow {
    id: win
    objectName: "window"

    width: 960
    height: 540
    minimumWidth: 320
    minimumHeight: 200
    visible: !holding
    title: backend.hasMedia ? backend.title : qsTr("Media Viewer")
    // The surround of a picture or video is black whatever the desktop's theme.
    color: "black"
    background: Rectangle { color: "black" }

    Material.theme: theme.light ? Material.Light : Material.Dark
    Material.accent: theme.accent
    Material.background: theme.background
    Material.foreground: theme.foreground

    // main sets these two before the window exists: a held window stays
    // hidden until it knows the shape of its first file.
    property bool holding: false
    property bool opening: false
    // The first picture, and where its screen-sized decode, started before
    // the window was made, is to be had.
    property url firstPicture
    property url firstPreview

    readonly property bool rightToLeft: Qt.application.layoutDirection === Qt.RightToLeft
    readonly property bool fullscreen: visibility === Window.FullScreen
    property bool overlayShown: true
    property bool gridShown: false
    property real gridTileSize: 240

    readonly property bool picture: backend.hasMedia && backend.isPicture
    readonly property bool playable: backend.hasMedia && !backend.isPicture

    property bool sized: false
    property size asked: Qt.size(960, 540)
    property bool reshaping: false
    readonly property bool reshaped: Math.abs(width - asked.width) <= 2
                                     && Math.abs(height - asked.height) <= 2
    // Someone else (a tiling compositor, the user) gave the window its size.
    readonly property bool managed: visible && !reshaping && !reshaped

    onReshapedChanged: if (reshaped) reshaping = false
    onClosing: backend.close()

    function toggleFullscreen() {
        if (fullscreen)
            showNormal()
        else
            showFullScreen()
    }

    function ask(w, h) {
        if (Math.abs(width - w) <= 2 && Math.abs(height - h) <= 2)
            return
        asked = Qt.size(w, h)
        // A window on screen asks its compositor, which answers with a resize
        // later; until then it counts as reshaping, not as managed.
        if (visible && backend.reshapeWindow(asked)) {
            reshaping = true
            reshapeTimer.restart()
            return
        }
        width = w
        height = h
    }

    function sizeTo(naturalWidth, naturalHeight) {
        sized = true
        if (managed)
            return
        const scale = Math.min(1, 0.8 * Screen.desktopAvailableWidth / naturalWidth,
                               0.8 * Screen.desktopAvailableHeight / naturalHeight)
        ask(Math.max(minimumWidth, Math.round(naturalWidth * scale)),
            Math.max(minimumHeight, Math.round(naturalHeight * scale)))
    }

    function firstDecodeOf(source) {
        return firstPreview.toString() !== "" && source.toString() === firstPicture.toString()
                && pictureView.previewSize.width > 0 ? firstPreview : source
    }

    function nextPictureDecoded() {
        if (backend.vector || backend.animated)
            return true
        const source = backend.pictureSource.toString()
        return source !== "" && nextPicture.source.toString() === firstDecodeOf(source).toString()
                && (nextPicture.status === Image.Ready || nextPicture.status === Image.Error)
    }

    function sizeToMedia() {
        if ((sized && !backend.isPicture) || fullscreen || gridShown || !backend.hasMedia
                || backend.error !== "")
            return
        if (backend.isPicture) {
            // A picture's shape is known only once it is decoded, and changes
            // as it turns, so it is shaped every time.
            if (!nextPictureDecoded())
                return
            const turned = backend.rotation % 180 !== 0
            const size = backend.pictureSize
            if (size.width > 0 && size.height > 0) {
                if (turned)
                    sizeTo(size.height, size.width)
                else
                    sizeTo(size.width, size.height)
            } else if (pictureView.ready) {
                sizeTo(pictureView.turnedWidth, pictureView.turnedHeight)
            }
            return
        }
        if (backend.hasVideo && backend.videoSize.width > 0)
            sizeTo(backend.videoSize.width, backend.videoSize.height)
        else if (!backend.hasVideo && !backend.loading && backend.duration > 0)
            sizeSquare()
    }

    function sizeSquare() {
        sized = true
        if (managed)
            return
        const side = Math.max(minimumHeight, Math.min(520, 0.6 * Screen.desktopAvailableHeight))
        ask(side, side)
    }

    // Lays the grid out as the grid does: 4:3 tiles with a gap of 8 around
    // each, stretched to fill the width.
    function sizeGrid() {
        if (fullscreen || managed)
            return
        const gap = 8
        const tile = gridTileSize
        const count = backend.playlistCount
        const fit = Math.max(1, Math.floor((0.8 * Screen.desktopAvailableWidth - gap) / (tile + gap)))
        const columns = Math.min(fit, Math.max(1, count))
        const wide = Math.max(minimumWidth, gap + columns * (tile + gap))
        const across = wide - gap
        const laid = Math.max(1, Math.floor(across / (tile + gap)))
        const row = Math.round((Math.floor(across / laid) - gap) * 3 / 4) + gap
        const rows = Math.min(Math.max(1, Math.floor((0.8 * Screen.desktopAvailableHeight - 2 * gap) / row)),
                              Math.max(1, Math.ceil(count / laid)))
        ask(wide, Math.max(minimumHeight, 2 * gap + rows * row))
    }

    // main calls this once its probe of the first file has answered. A probe
    // slower than the hold answers for a file the window may have left
    // already; the medium's own size then shapes the window instead.
    function openAt(naturalWidth, naturalHeight, song) {
        if (!holding)
            return
        if (naturalWidth > 0 && naturalHeight > 0)
            sizeTo(naturalWidth, naturalHeight)
        else if (song)
            sizeSquare()
        holding = false
    }

    function poke() {
        cornerTimer.restart()
        corner.shown = true
    }

    function pictureStatus() {
        const parts = []
        if (backend.playlistCount > 1)
            parts.push(qsTr("%1 of %2").arg(Format.whole(backend.playlistIndex + 1))
                       .arg(Format.whole(backend.playlistCount)))
        if (!pictureView.fitted)
            parts.push(Format.whole(Math.round(pictureView.ratio * 100)) + "%")
        return parts.join("  ·  ")
    }

    function showLevel(speed) {
        level.message = ""
        level.speed = speed
        level.shown = true
        levelTimer.restart()
    }

    function showMessage(text) {
        level.message = text
        level.shown = true
        levelTimer.restart()
    }

    // The pointer has not moved for a second; with the controls hidden the
    // pointer then hides.
    property bool still: false

    function step(forward) {
        if (forward)
            backend.next()
        else
            backend.previous()
    }

    // Brings more of a picture larger than the window into view on the
    // arrow's side; otherwise a sideways arrow steps through the folder.
    function arrow(dx, dy) {
        const distance = Math.max(40, 0.15 * Math.min(width, height))
        if (pictureView.pannable)
            pictureView.panBy(-dx * distance, -dy * distance)
        else if (dx !== 0)
            step(dx > 0)
    }

    function jumpTenth(n) {
        if (picture) {
            if (n === 0)
                pictureView.reset()
            else if (n === 1)
                pictureView.actualSize()
            return
        }
        backend.seekFraction(n / 10)
    }

    // What was playing waits paused behind the grid; hiding the grid does
    // not start it again.
    function toggleGrid() {
        if (!gridShown && backend.playing)
            backend.togglePlay()
        gridShown = !gridShown
    }

    function zoomGrid(factor) {
        gridTileSize = Math.min(720, Math.max(120, Math.round(gridTileSize * factor)))
    }

    // Back from the grid to the medium behind it, in the medium's own shape.
    function backFromGrid() {
        gridShown = false
        sized = false
        sizeToMedia()
    }

    function volumeBy(delta) {
        backend.changeVolume(delta)
        showLevel(false)
    }

    function rateBy(delta) {
        backend.changeRate(delta)
        showLevel(true)
    }

    // The keys mean what fits the medium shown. A shortcut whose condition is
    // false leaves its key alone.
    Shortcut { sequences: ["Space"]; enabled: backend.hasMedia
        onActivated: {
            if (!backend.isPicture)
                backend.togglePlay()
            else if (backend.animated)
                pictureView.paused = !pictureView.paused
        }
    }
    Shortcut { sequences: ["Left"]; onActivated: win.picture ? win.arrow(-1, 0) : backend.seekBy(-5000) }
    Shortcut { sequences: ["Right"]; onActivated: win.picture ? win.arrow(1, 0) : backend.seekBy(5000) }
    Shortcut { sequences: ["Shift+Left"]; enabled: win.playable; onActivated: backend.seekBy(-1000) }
    Shortcut { sequences: ["Shift+Right"]; enabled: win.playable; onActivated: backend.seekBy(1000) }
    Shortcut { sequences: ["Up"]; onActivated: win.picture ? win.arrow(0, -1) : win.volumeBy(0.05) }
    Shortcut { sequences: ["Down"]; onActivated: win.picture ? win.arrow(0, 1) : win.volumeBy(-0.05) }
    Shortcut { sequences: ["Home"]; onActivated: win.picture ? backend.go(0) : backend.startOver() }
    Shortcut { sequences: ["End"]; enabled: win.picture; onActivated: backend.go(backend.playlistCount - 1) }
    Instantiator {
        model: 10
        delegate: Shortcut {
            required property int index
            sequences: [String(index)]
            onActivated: win.jumpTenth(index)
        }
    }
    Shortcut { sequences: ["+", "="]; enabled: win.picture; onActivated: pictureView.zoomBy(1.25) }
    Shortcut { sequences: ["-", "_"]; enabled: win.picture; onActivated: pictureView.zoomBy(0.8) }
    Shortcut { sequences: ["R"]; enabled: backend.hasMedia
        onActivated: win.picture ? backend.rotate(90) : backend.toggleLoop() }
    Shortcut { sequences: ["Shift+R"]; enabled: win.picture; onActivated: backend.rotate(-90) }
    Shortcut { sequences: [","]; enabled: win.playable; onActivated: backend.stepFrame(-1) }
    Shortcut { sequences: ["."]; enabled: win.playable; onActivated: backend.stepFrame(1) }
    Shortcut { sequences: ["PgUp"]; onActivated: win.picture ? win.step(false) : backend.jumpChapter(-1) }
    Shortcut { sequences: ["PgDown"]; onActivated: win.picture ? win.step(true) : backend.jumpChapter(1) }
    Shortcut { sequences: ["["]; enabled: win.playable; onActivated: win.rateBy(-0.25) }
    Shortcut { sequences: ["]"]; enabled: win.playable; onActivated: win.rateBy(0.25) }
    Shortcut { sequences: ["Backspace"]; enabled: win.playable
        onActivated: {
            backend.resetRate()
            win.showLevel(true)
        }
    }
    Shortcut { sequences: ["M"]; enabled: win.playable
        onActivated: {
            backend.toggleMute()
            win.showLevel(false)
        }
    }
    Shortcut { sequences: ["C"]; enabled: win.playable; onActivated: backend.cycleSubtitles() }
    Shortcut { sequences: ["A"]; enabled: win.playable; onActivated: backend.cycleAudio() }
    Shortcut { sequences: ["Tab"]; onActivated: win.overlayShown = !win.overlayShown }
    Shortcut { sequences: ["F"]; onActivated: win.toggleFullscreen() }
    Shortcut { sequences: ["Esc"]
        onActivated: {
            if (win.overlayShown)
                win.overlayShown = false
            else if (win.fullscreen)
                win.showNormal()
        }
    }
    Shortcut { sequences: ["N"]; onActivated: win.step(true) }
    Shortcut { sequences: ["P"]; onActivated: win.step(false) }
    Shortcut { sequences: ["Return", "Enter"]; enabled: backend.ended && backend.nextName !== ""
        onActivated: backend.next() }
    Shortcut { sequences: ["I"]; enabled: backend.hasMedia
        onActivated: infoCard.opened ? infoCard.close() : infoCard.open() }
    Shortcut { sequences: ["Ctrl+C", "Ctrl+Shift+C"]; enabled: backend.hasMedia; onActivated: backend.copy() }
    Shortcut { sequences: ["Ctrl+S"]; enabled: win.playable; onActivated: backend.saveFrame() }
    Shortcut { sequences: ["Ctrl+P"]; enabled: win.picture; onActivated: backend.print() }
    Shortcut { sequences: ["E"]; enabled: backend.canEdit; onActivated: backend.edit() }
    // No question asked: the file comes back from the Trash, and with Ctrl+Z.
    Shortcut { sequences: ["Del"]; enabled: backend.hasMedia; onActivated: backend.trash() }
    Shortcut { sequences: ["Ctrl+Z"]; onActivated: backend.undoTrash() }
    Shortcut { sequences: ["Ctrl+O"]; onActivated: backend.openDialog() }
    Shortcut { sequences: ["Ctrl+M"]; enabled: backend.playlistCount > 0; onActivated: win.toggleGrid() }
    Shortcut { sequences: ["Ctrl++", "Ctrl+="]; enabled: win.gridShown; onActivated: win.zoomGrid(1.25) }
    Shortcut { sequences: ["Ctrl+-", "Ctrl+_"]; enabled: win.gridShown; onActivated: win.zoomGrid(0.8) }
    Shortcut { sequences: ["?", "F1"]; onActivated: help.opened ? help.close() : help.open() }
    Shortcut { sequences: ["Q", "Ctrl+Q"]; onActivated: win.close() }

    // A slow picture or probe never keeps the window away for longer.
    Timer {
        interval: 1500
        running: win.holding
        onTriggered: win.holding = false
    }

    Timer {
        id: reshapeTimer
        interval: 400
        onTriggered: win.reshaping = false
    }

    // The screen stays awake while a video plays, and only then.
    Binding {
        target: idle
        property: "active"
        value: backend.playing && backend.hasVideo
    }

    Connections {
        target: backend
        function onVideoSizeChanged() { win.sizeToMedia() }
        function onDurationChanged() { win.sizeToMedia() }
        function onStatusChanged() { win.sizeToMedia() }
        function onPictureCleared() {
            if (videoLoader.item)
                videoLoader.item.clearOutput()
        }
        function onFolderOpened() {
            win.gridShown = true
            win.sizeGrid()
            win.holding = false
        }
        function onNotice(text) { win.showMessage(text) }
        function onNothingToOpen() {
            win.opening = false
            win.holding = false
        }
        function onErrorChanged() {
            if (backend.error !== "")
                win.holding = false
        }
        function onMediaChanged() {
            win.opening = false
            win.sized = false
            // A file opened from elsewhere shows instead of playing behind the grid.
            win.gridShown = false
            pictureView.reset()
            pictureView.paused = false
            win.poke()
        }
        function onSeeked() { win.poke() }
        function onPlayingChanged() { win.poke() }
        function onVolumeChanged() { win.poke() }
        function onRateChanged() { win.poke() }
        function onRotationChanged() { win.poke() }
        function onPictureChanged() { root.showPicture() }
    }

    Item {
        id: root
        objectName: "content"
        anchors.fill: parent
        LayoutMirroring.enabled: win.rightToLeft
        LayoutMirroring.childrenInherit: true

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
                win.still = false
                stillTimer.restart()
            }
            onEntered: moved(mouseX, mouseY)
            onPositionChanged: mouse => moved(mouse.x, mouse.y)
            cursorShape: !backend.hasMedia ? Qt.PointingHandCursor
                         : win.still && !win.overlayShown && !win.gridShown && !help.opened && !infoCard.opened
                           ? Qt.BlankCursor : Qt.ArrowCursor
            onClicked: {
                if (!backend.hasMedia)
                    backend.openDialog()
                else if (!backend.isPicture)
                    backend.togglePlay()
            }
            // The second click of a double click: playback is toggled once
            // more, so a video keeps playing as it goes full screen.
            onDoubleClicked: {
                if (!backend.hasMedia) {
                    backend.openDialog()
                    return
                }
                if (!backend.isPicture)
                    backend.togglePlay()
                win.toggleFullscreen()
            }
            onWheel: wheel => {
                if (!win.playable)
                    return
                const steps = wheel.angleDelta.y / 120
                if (steps !== 0)
                    win.volumeBy(0.05 * steps)
            }
        }

        // The part of the content that the video really covers, else all of it.
        readonly property rect picture: videoLoader.item && backend.hasVideo
                                        ? videoLoader.item.contentRect
                                        : Qt.rect(0, 0, width, height)

        // The view takes a still picture only once it is decoded and the
        // window has its shape, so stepping through a folder never shows black
        // or a picture in the last one's shape.
        function showPicture() {
            if (!win.picture) {
                pictureView.source = ""
                return
            }
            win.sizeToMedia()
            if (backend.pictureSource.toString() === "" || win.reshaping)
                return
            if (!win.nextPictureDecoded())
                return
            pictureView.source = backend.pictureSource
        }

        Connections {
            target: win
            function onReshapingChanged() { root.showPicture() }
            function onPictureChanged() { root.showPicture() }
        }

        // Made with the player and kept: a window that never plays anything
        // never starts the multimedia backend.
        Loader {
            id: videoLoader
            anchors.fill: parent
            active: backend.playerReady
            // Dropping the binding keeps the output for the rest of the window's life.
            onLoaded: active = true
            visible: !win.picture && !win.reshaping
            sourceComponent: VideoOutput {
                id: output
                objectName: "video"
                fillMode: VideoOutput.PreserveAspectFit
                property bool cleared: false

                // Hides the last frame of the previous medium until the sink
                // receives a frame again.
                function clearOutput() { cleared = true }

                opacity: cleared ? 0 : 1
                Connections {
                    target: output.videoSink
                    enabled: output.cleared
                    function onVideoFrameChanged() { output.cleared = false }
                }
                Component.onCompleted: backend.setVideoSink(videoSink)
                // Before the sink goes, so that the decoder never hands it a frame.
                Component.onDestruction: backend.setVideoSink(null)
            }
        }

        PictureView {
            id: pictureView
            objectName: "pictureView"
            anchors.fill: parent
            visible: win.picture && backend.error === ""
            animated: backend.animated
            vector: backend.vector
            transparent: backend.transparent
            vectorSize: backend.pictureSize
            statedSize: backend.pictureSize
            previewSource: win.firstDecodeOf(source)
            turn: backend.rotation
            onZoomChanged: win.poke()
            // A turn changes both sides; the window is shaped once for it.
            onTurnedWidthChanged: Qt.callLater(win.sizeToMedia)
            onTurnedHeightChanged: Qt.callLater(win.sizeToMedia)
            onReadyChanged: {
                win.sizeToMedia()
                if (ready)
                    win.holding = false
            }
            onFailed: backend.pictureFailed()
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
            source: win.picture && !backend.vector && !backend.animated ? win.firstDecodeOf(backend.pictureSource) : ""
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
            readonly property real above: win.overlayShown ? 72 : 0
            readonly property real below: win.overlayShown ? 132 : 0
            readonly property real room: root.height - above - below
            anchors.horizontalCenter: parent.horizontalCenter
            y: above + Math.max(0, (room - height) / 2)
            width: Math.min(root.width - 48, 420)
            spacing: 14
            visible: win.playable && !backend.hasVideo && !backend.loading && backend.error === ""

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
                visible: backend.coverArt !== ""
                source: backend.coverArt
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Icon {
                objectName: "musicIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: backend.coverArt === ""
                name: "music"
                size: 64
                color: "#6a6a70"
            }
            Text {
                id: songTitle
                objectName: "songTitle"
                width: parent.width
                text: backend.title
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
                text: backend.artist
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
            readonly property rect area: root.picture
            // Lifted by as much as the black below the picture falls short of
            // the room the controls take.
            readonly property real lift: win.overlayShown
                                         ? Math.max(0, 140 - (root.height - area.y - area.height)) : 0
            x: area.x + (area.width - width) / 2
            y: area.y + area.height - 0.06 * area.height - lift - height
            width: 0.9 * area.width
            visible: text !== ""
            text: backend.subtitleText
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
            visible: !backend.hasMedia && !win.opening
            name: "play"
            size: 120
            color: theme.accent
        }

        Column {
            objectName: "errorView"
            anchors.centerIn: parent
            width: Math.min(root.width - 48, 520)
            spacing: 8
            visible: backend.hasMedia && backend.error !== ""

            Text {
                objectName: "errorHeadline"
                width: parent.width
                text: (backend.isPicture ? qsTr("Can't show %1") : qsTr("Can't play %1")).arg(backend.fileName)
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 17
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "error"
                width: parent.width
                text: backend.error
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
            onTriggered: win.still = true
        }

        Item {
            id: bottomEdge
            objectName: "bottomEdge"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 40
            visible: win.playable && !win.overlayShown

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
                expanded: edgeHover.hovered
                // Full screen shows only the timeline the pointer asked for.
                visible: expanded || !win.fullscreen
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: expanded ? 16 : 0
                anchors.rightMargin: expanded ? 16 : 0
                anchors.bottomMargin: expanded ? 6 : 0
            }
        }

        Rectangle {
            id: corner
            objectName: "cornerOsd"
            property bool shown: false
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.topMargin: 20
            anchors.leftMargin: 20
            width: cornerRow.width + 28
            height: 40
            radius: Math.min(4, theme.radius)
            color: Qt.rgba(theme.background.r, theme.background.g, theme.background.b, 0.85)
            opacity: shown && backend.hasMedia && !win.overlayShown ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 180 } }

            Row {
                id: cornerRow
                anchors.centerIn: parent
                spacing: 12
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 14
                    color: theme.accent
                    name: win.picture ? "picture" : backend.playing ? "play" : "pause"
                }
                Text {
                    objectName: "cornerStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    // Formatted only while it can be seen, not on every position change.
                    text: !corner.visible ? ""
                          : win.picture ? win.pictureStatus()
                          : backend.duration > 0 ? Format.clock(backend.position) + " / " + Format.clock(backend.duration)
                          : Format.clock(backend.position)
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: 13
                    color: theme.foreground
                }
                Text {
                    objectName: "cornerName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, win.width / 2)
                    text: backend.fileName
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: theme.colors["muted"]
                    elide: Text.ElideMiddle
                }
            }

            Timer {
                id: cornerTimer
                objectName: "cornerTimer"
                interval: 2000
                // A paused or loading video keeps its corner; a picture and a
                // playing medium lose it.
                onTriggered: corner.shown = win.playable && (!backend.playing || backend.loading)
            }
        }

        Rectangle {
            id: level
            objectName: "levelOsd"
            property bool shown: false
            property bool speed: false
            property string message: ""
            anchors.centerIn: parent
            width: Math.min(root.width - 40, levelColumn.width + 52)
            height: levelColumn.height + 32
            radius: theme.radius
            color: Qt.rgba(theme.background.r, theme.background.g, theme.background.b, 0.85)
            opacity: shown ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 180 } }

            Column {
                id: levelColumn
                anchors.centerIn: parent
                spacing: 8
                Text {
                    objectName: "levelMessage"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, root.width - 92)
                    visible: level.message !== ""
                    text: level.message
                    textFormat: Text.PlainText
                    color: theme.foreground
                    font.pixelSize: 17
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "levelValue"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: level.message === ""
                    text: level.speed ? Format.rate(backend.rate)
                          : backend.muted ? qsTr("Muted")
                          : Format.whole(Math.round(backend.volume * 100)) + "%"
                    color: theme.accent
                    font.pixelSize: 28
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "levelCaption"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: level.message === ""
                    text: level.speed ? qsTr("Speed") : qsTr("Volume")
                    color: theme.colors["muted"]
                    font.pixelSize: 13
                }
            }

            Timer {
                id: levelTimer
                objectName: "levelTimer"
                interval: 2000
                onTriggered: level.shown = false
            }
        }

        // Made only while shown, so its clock and timeline cost nothing
        // during bare playback.
        Loader {
            id: controls
            objectName: "overlay"
            anchors.fill: parent
            active: win.overlayShown && backend.hasMedia
            sourceComponent: ControlsOverlay {
                fullscreen: win.fullscreen
                picture: pictureView
                onToggleFullscreen: win.toggleFullscreen()
                onShowKeys: help.open()
                onShowGrid: win.toggleGrid()
                NumberAnimation on opacity { from: 0; to: 1; duration: 150 }
            }
        }
    }

    // The folder grid covers the whole window while shown.
    Loader {
        id: gridLoader
        objectName: "gridLoader"
        anchors.fill: parent
        active: win.gridShown
        sourceComponent: MediaGrid {
            tileSize: win.gridTileSize
            onPicked: index => {
                if (backend.go(index)) {
                    win.gridShown = false
                    return
                }
                // The file behind the grid: it comes back as it was left,
                // and what the grid paused plays again.
                win.backFromGrid()
                if (win.playable && !backend.playing)
                    backend.togglePlay()
            }
            onClosed: win.backFromGrid()
        }
        onLoaded: item.forceActiveFocus()
    }

    // Files dropped anywhere on the window open; a drop without any is refused.
    DropArea {
        anchors.fill: parent
        onEntered: drag => drag.accepted = drag.hasUrls
        onDropped: drop => {
            if (!drop.hasUrls)
                return
            drop.accept(Qt.CopyAction)
            backend.openUrls(drop.urls)
        }
    }

    Popup {
        id: infoCard
        objectName: "info"
        anchors.centerIn: Overlay.overlay
        width: Math.min(win.width - 40, 560)
        height: Math.min(win.height - 40, infoColumn.height + 40)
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
            onActivated: win.close()
        }

        contentItem: Flickable {
            clip: true
            contentHeight: infoColumn.height
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            LayoutMirroring.enabled: win.rightToLeft
            LayoutMirroring.childrenInherit: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: infoColumn
                width: parent.width
                spacing: 6

                Repeater {
                    model: backend.info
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
                    visible: backend.chapters.length > 0
                    topPadding: 8
                    text: qsTr("Chapters")
                    font.capitalization: Font.AllUppercase
                    font.pixelSize: 11
                    color: theme.colors["muted"]
                }

                Repeater {
                    model: backend.chapters
                    delegate: Item {
                        required property var modelData
                        readonly property bool current: modelData.title === backend.chapterTitle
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

    HelpPopup {
        id: help
    }
}
