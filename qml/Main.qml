import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Window
import Pelmora.Backend
import "WindowShape.js" as Shape

// The window: its shape, the hold before its first file, the grid and
// what is laid over the medium. What it shows and the keys live in files
// of their own.
ApplicationWindow {
    id: win
    objectName: "window"

    required property Backend backend

    width: 960
    height: 540
    minimumWidth: 320
    minimumHeight: 200
    visible: !holding
    title: backend.hasMedia ? backend.title : qsTr("Media Viewer")
    // The surround of a picture or video is black whatever the desktop's
    // theme. The window's own colour paints it; the background, in the
    // style's place, is never drawn: drawn, it would fill the whole window
    // once more under every video frame, which a software renderer pays
    // for in full.
    color: "black"
    background: Rectangle { color: "black"; visible: false }

    Material.theme: theme.light ? Material.Light : Material.Dark
    Material.accent: theme.accent
    Material.background: theme.background
    Material.foreground: theme.foreground

    // Set before the window exists: a held window hides till it knows its shape.
    property bool holding: false
    property bool opening: false
    // The first picture and its screen-sized decode, started before the window.
    property url firstPicture
    property url firstPreview

    readonly property bool rightToLeft: Qt.application.layoutDirection === Qt.RightToLeft
    readonly property bool fullscreen: visibility === Window.FullScreen
    property bool overlayShown: true
    property bool gridShown: false
    property real gridTileSize: 240

    readonly property bool playable: backend.hasMedia && !backend.isPicture
    readonly property PictureView pictureView: media.pictureView
    readonly property bool still: media.still

    property bool sized: false
    property size asked: Qt.size(960, 540)
    property bool reshaping: false
    readonly property bool reshaped: Math.abs(width - asked.width) <= 2
                                     && Math.abs(height - asked.height) <= 2
    // Someone else (a tiling compositor, the user) gave the window its size.
    readonly property bool managed: visible && !reshaping && !reshaped

    onReshapedChanged: if (reshaped) reshaping = false
    onClosing: backend.close()

    ControlsGate {
        id: controlsGate
        backend: win.backend
        window: win
        framed: media.framed
    }

    function toggleFullscreen() { fullscreen ? showNormal() : showFullScreen() }

    // The hold ends here and nowhere else: when the first file's shape is
    // known or shown, or when no shape is coming (the grid, an error,
    // nothing to open, a slow start).
    function endHold() {
        holding = false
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

    // The shape for the content (see WindowShape.js) in the desktop's room.
    function shapeFor(content) {
        const shape = Shape.windowShape(content,
                                        Qt.size(Screen.desktopAvailableWidth, Screen.desktopAvailableHeight),
                                        Qt.size(minimumWidth, minimumHeight))
        ask(shape.width, shape.height)
    }

    // The medium's shape, unless someone else shapes the window.
    function sizeTo(content) {
        sized = true
        if (!managed)
            shapeFor(content)
    }

    function sizeGrid() {
        if (!fullscreen && !managed)
            shapeFor({ tiles: backend.playlistCount, tileSize: gridTileSize })
    }

    // A picture is shaped every time it is shown or turned, any other
    // medium once.
    function sizeToMedia() {
        if ((sized && !backend.isPicture) || fullscreen || gridShown || !backend.hasMedia
                || backend.error !== "")
            return
        const content = media.mediumShape()
        if (content)
            sizeTo(content)
    }

    // main calls this once its probe of the first file has answered. A probe
    // slower than the hold answers for a file the window may have left
    // already; the medium's own size then shapes the window instead.
    function openAt(naturalWidth, naturalHeight, song) {
        if (!holding)
            return
        if (naturalWidth > 0 && naturalHeight > 0)
            sizeTo({ width: naturalWidth, height: naturalHeight })
        else if (song)
            sizeTo({ square: true })
        endHold()
    }

    function poke() { displays.poke() }
    function showLevel(speed) { displays.showLevel(speed) }
    function pictureStatus() { return displays.pictureStatus() }

    // The grid and playback: what was playing waits paused behind the grid,
    // and hiding the grid does not start it again; picking the file behind
    // the grid brings it back as it was left, and plays what the grid paused.
    function toggleGrid() {
        if (!gridShown && backend.playing)
            backend.togglePlay()
        gridShown = !gridShown
    }

    function pickFromGrid(index) {
        if (backend.go(index)) {
            gridShown = false
            return
        }
        backFromGrid()
        if (playable && !backend.playing)
            backend.togglePlay()
    }

    // Back from the grid to the medium behind it, in the medium's own shape.
    function backFromGrid() {
        gridShown = false
        sized = false
        sizeToMedia()
    }

    // A slow picture or probe never keeps the window away for longer.
    Timer { interval: 1500; running: win.holding; onTriggered: win.endHold() }
    Timer { id: reshapeTimer; interval: 400; onTriggered: win.reshaping = false }

    // The screen stays awake while a video plays, and only then.
    Binding {
        target: idle
        property: "active"
        value: win.backend.playing && win.backend.hasVideo
    }

    Connections {
        target: win.backend
        function onVideoSizeChanged() { win.sizeToMedia() }
        function onDurationChanged() { win.sizeToMedia() }
        function onStatusChanged() { win.sizeToMedia() }
        function onFolderOpened() {
            win.gridShown = true
            win.sizeGrid()
            win.endHold()
        }
        function onNothingToOpen() {
            win.opening = false
            win.endHold()
        }
        function onErrorChanged() {
            if (win.backend.error !== "")
                win.endHold()
        }
        function onMediaChanged() {
            win.opening = false
            win.sized = false
            // A file opened from elsewhere shows instead of playing behind the grid.
            win.gridShown = false
        }
    }

    WindowKeys {
        backend: win.backend
        pictureView: win.pictureView
        gridShown: win.gridShown
        window: win
        onToggleOverlay: win.overlayShown = !win.overlayShown
        onToggleFullscreen: win.toggleFullscreen()
        onLeave: {
            if (win.overlayShown)
                win.overlayShown = false
            else if (win.fullscreen)
                win.showNormal()
        }
        onToggleGrid: win.toggleGrid()
        onZoomGrid: factor => win.gridTileSize = Math.min(720, Math.max(120, Math.round(win.gridTileSize * factor)))
        onToggleInfo: infoCard.opened ? infoCard.close() : infoCard.open()
        onToggleHelp: help.opened ? help.close() : help.open()
        onQuit: win.close()
        onLevelChanged: speed => displays.showLevel(speed)
    }

    MediaArea {
        id: media
        anchors.fill: parent
        LayoutMirroring.enabled: win.rightToLeft
        LayoutMirroring.childrenInherit: true
        backend: win.backend
        overlayShown: win.overlayShown
        fullscreen: win.fullscreen
        opening: win.opening
        firstPicture: win.firstPicture
        firstPreview: win.firstPreview
        reshaping: win.reshaping
        pointerMayHide: !win.overlayShown && !win.gridShown && !help.opened && !infoCard.opened
        onShapeAsked: win.sizeToMedia()
        onPictureReady: win.endHold()
        onZoomed: win.poke()
        onFullscreenAsked: win.toggleFullscreen()
        onLevelChanged: speed => displays.showLevel(speed)

        OnScreenDisplays {
            id: displays
            anchors.fill: parent
            backend: win.backend
            overlayShown: win.overlayShown
            fitted: win.pictureView.fitted
            ratio: win.pictureView.ratio
        }

        // Made only while shown, so its clock and timeline cost nothing
        // during bare playback.
        Loader {
            id: controls
            objectName: "overlay"
            anchors.fill: parent
            active: win.overlayShown && win.backend.hasMedia && controlsGate.open
            sourceComponent: ControlsOverlay {
                backend: win.backend
                fullscreen: win.fullscreen
                picture: win.pictureView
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
            backend: win.backend
            tileSize: win.gridTileSize
            onPicked: index => win.pickFromGrid(index)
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
            win.backend.openUrls(drop.urls)
        }
    }

    InfoCard {
        id: infoCard
        backend: win.backend
        onQuit: win.close()
    }

    HelpPopup {
        id: help
        pictureFirst: win.backend.isPicture
    }
}
