import QtQuick
import Pelmora.Backend

// When the controls may first be built: once the first medium shows. One
// that comes loading shows once it is loaded and, with a video, once its
// first frame is on its way to the screen: built beside the player's start,
// the controls and their fade-in would take the cores that bring that
// frame. A frame that never comes keeps them away a second.
Item {
    id: gate

    required property Backend backend
    required property Window window
    // A video frame has reached the window's output.
    property bool framed: false
    // Stays open once open: later media find the controls built.
    property bool open: false
    property alias wait: waitTimer

    readonly property bool mediumLoading: backend.hasMedia && backend.loading
    property bool cameLoading: false
    onMediumLoadingChanged: if (mediumLoading) cameLoading = true
    // The frame handed over before the second scene-graph sync since it came
    // is already being drawn.
    property int syncsSinceFramed: 0
    readonly property bool shown: backend.hasMedia
                                  && (backend.isPicture || backend.error !== ""
                                      || (!backend.loading
                                          && (!backend.hasVideo || !cameLoading || syncsSinceFramed >= 2)))
    onShownChanged: if (shown) open = true

    Connections {
        target: gate.open || !gate.framed ? null : gate.window
        function onAfterAnimating() {
            if (gate.syncsSinceFramed < 2)
                ++gate.syncsSinceFramed
        }
    }
    Timer {
        id: waitTimer
        interval: 1000
        running: gate.backend.hasMedia && !gate.open
        onTriggered: gate.open = true
    }
}
