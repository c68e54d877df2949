import QtQuick
import Pelmora.Backend

// The window's keys. They mean what fits the medium shown; a shortcut whose
// condition is false leaves its key alone. Keys that act on the medium act
// here; keys that change the window are handed to it as signals.
Item {
    id: keys

    required property Backend backend
    required property PictureView pictureView
    property bool gridShown: false
    // Read when a key comes, so a resize the window has not announced yet counts.
    required property Window window

    readonly property bool picture: backend.hasMedia && backend.isPicture
    readonly property bool playable: backend.hasMedia && !backend.isPicture

    signal toggleOverlay()
    signal toggleFullscreen()
    // Escape: the controls go, else full screen ends.
    signal leave()
    signal toggleGrid()
    signal zoomGrid(real factor)
    signal toggleInfo()
    signal toggleHelp()
    signal quit()
    // The volume (false) or the speed (true) changed.
    signal levelChanged(bool speed)

    function step(forward) {
        if (forward)
            backend.next()
        else
            backend.previous()
    }

    // Brings more of a picture larger than the window into view on the
    // arrow's side; otherwise a sideways arrow steps through the folder.
    function arrow(dx, dy) {
        const distance = Math.max(40, 0.15 * Math.min(window.width, window.height))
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

    function volumeBy(delta) {
        backend.changeVolume(delta)
        levelChanged(false)
    }

    function rateBy(delta) {
        backend.changeRate(delta)
        levelChanged(true)
    }

    Shortcut { sequences: ["Space"]; enabled: keys.backend.hasMedia
        onActivated: {
            if (!keys.backend.isPicture)
                keys.backend.togglePlay()
            else if (keys.backend.animated)
                keys.pictureView.paused = !keys.pictureView.paused
        }
    }
    Shortcut { sequences: ["Left"]; onActivated: keys.picture ? keys.arrow(-1, 0) : keys.backend.seekBy(-5000) }
    Shortcut { sequences: ["Right"]; onActivated: keys.picture ? keys.arrow(1, 0) : keys.backend.seekBy(5000) }
    Shortcut { sequences: ["Shift+Left"]; enabled: keys.playable; onActivated: keys.backend.seekBy(-1000) }
    Shortcut { sequences: ["Shift+Right"]; enabled: keys.playable; onActivated: keys.backend.seekBy(1000) }
    Shortcut { sequences: ["Up"]; onActivated: keys.picture ? keys.arrow(0, -1) : keys.volumeBy(0.05) }
    Shortcut { sequences: ["Down"]; onActivated: keys.picture ? keys.arrow(0, 1) : keys.volumeBy(-0.05) }
    Shortcut { sequences: ["Home"]; onActivated: keys.picture ? keys.backend.go(0) : keys.backend.startOver() }
    Shortcut { sequences: ["End"]; enabled: keys.picture
        onActivated: keys.backend.go(keys.backend.playlistCount - 1) }
    Instantiator {
        model: 10
        delegate: Shortcut {
            required property int index
            sequences: [String(index)]
            onActivated: keys.jumpTenth(index)
        }
    }
    Shortcut { sequences: ["+", "="]; enabled: keys.picture; onActivated: keys.pictureView.zoomBy(1.25) }
    Shortcut { sequences: ["-", "_"]; enabled: keys.picture; onActivated: keys.pictureView.zoomBy(0.8) }
    Shortcut { sequences: ["R"]; enabled: keys.backend.hasMedia
        onActivated: keys.picture ? keys.backend.rotate(90) : keys.backend.toggleLoop() }
    Shortcut { sequences: ["Shift+R"]; enabled: keys.picture; onActivated: keys.backend.rotate(-90) }
    Shortcut { sequences: [","]; enabled: keys.playable; onActivated: keys.backend.stepFrame(-1) }
    Shortcut { sequences: ["."]; enabled: keys.playable; onActivated: keys.backend.stepFrame(1) }
    Shortcut { sequences: ["PgUp"]; onActivated: keys.picture ? keys.step(false) : keys.backend.jumpChapter(-1) }
    Shortcut { sequences: ["PgDown"]; onActivated: keys.picture ? keys.step(true) : keys.backend.jumpChapter(1) }
    Shortcut { sequences: ["["]; enabled: keys.playable; onActivated: keys.rateBy(-0.25) }
    Shortcut { sequences: ["]"]; enabled: keys.playable; onActivated: keys.rateBy(0.25) }
    Shortcut { sequences: ["Backspace"]; enabled: keys.playable
        onActivated: {
            keys.backend.resetRate()
            keys.levelChanged(true)
        }
    }
    Shortcut { sequences: ["M"]; enabled: keys.playable
        onActivated: {
            keys.backend.toggleMute()
            keys.levelChanged(false)
        }
    }
    Shortcut { sequences: ["C"]; enabled: keys.playable; onActivated: keys.backend.cycleSubtitles() }
    Shortcut { sequences: ["A"]; enabled: keys.playable; onActivated: keys.backend.cycleAudio() }
    Shortcut { sequences: ["Tab"]; onActivated: keys.toggleOverlay() }
    Shortcut { sequences: ["F"]; onActivated: keys.toggleFullscreen() }
    Shortcut { sequences: ["Esc"]; onActivated: keys.leave() }
    Shortcut { sequences: ["N"]; onActivated: keys.step(true) }
    Shortcut { sequences: ["P"]; onActivated: keys.step(false) }
    Shortcut { sequences: ["Return", "Enter"]; enabled: keys.backend.ended && keys.backend.nextName !== ""
        onActivated: keys.backend.next() }
    Shortcut { sequences: ["I"]; enabled: keys.backend.hasMedia; onActivated: keys.toggleInfo() }
    Shortcut { sequences: ["Ctrl+C", "Ctrl+Shift+C"]; enabled: keys.backend.hasMedia
        onActivated: keys.backend.copy() }
    Shortcut { sequences: ["Ctrl+S"]; enabled: keys.playable; onActivated: keys.backend.saveFrame() }
    Shortcut { sequences: ["Ctrl+P"]; enabled: keys.picture; onActivated: keys.backend.print() }
    Shortcut { sequences: ["E"]; enabled: keys.backend.canEdit; onActivated: keys.backend.edit() }
    // No question asked: the file comes back from the Trash, and with Ctrl+Z.
    Shortcut { sequences: ["Del"]; enabled: keys.backend.hasMedia; onActivated: keys.backend.trash() }
    Shortcut { sequences: ["Ctrl+Z"]; onActivated: keys.backend.undoTrash() }
    Shortcut { sequences: ["Ctrl+O"]; onActivated: keys.backend.openDialog() }
    Shortcut { sequences: ["Ctrl+M"]; enabled: keys.backend.playlistCount > 0; onActivated: keys.toggleGrid() }
    Shortcut { sequences: ["Ctrl++", "Ctrl+="]; enabled: keys.gridShown; onActivated: keys.zoomGrid(1.25) }
    Shortcut { sequences: ["Ctrl+-", "Ctrl+_"]; enabled: keys.gridShown; onActivated: keys.zoomGrid(0.8) }
    Shortcut { sequences: ["?", "F1"]; onActivated: keys.toggleHelp() }
    Shortcut { sequences: ["Q", "Ctrl+Q"]; onActivated: keys.quit() }
}
