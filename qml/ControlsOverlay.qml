import QtQuick
import QtQuick.Layouts
import "Format.js" as Format

// The controls over the picture or video: the title and actions across the
// top, the transport across the bottom. It holds no state of its own.
Item {
    id: overlay

    signal toggleFullscreen()
    signal showKeys()
    signal showGrid()

    property bool fullscreen: false
    property Item picture

    readonly property bool roomy: width >= 900
    readonly property bool medium: width >= 720
    readonly property bool several: backend.playlistCount > 1

    // Keeps the controls readable on any picture.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 120
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.75) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 200
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.85) }
        }
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 22
        spacing: 12

        Text {
            objectName: "overlayTitle"
            Layout.maximumWidth: overlay.width - 140
            text: backend.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 17
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Item { Layout.fillWidth: true }
        ControlButton {
            objectName: "copyButton"
            visible: backend.isPicture || backend.hasVideo
            subtle: true
            icon: "copy"
            label: backend.isPicture ? qsTr("Copy picture") : qsTr("Copy frame")
            shortcut: "Ctrl+C"
            onClicked: backend.copy()
        }
        ControlButton {
            objectName: "editButton"
            visible: backend.canEdit && (backend.isPicture || backend.hasVideo)
            subtle: true
            icon: backend.isPicture ? "edit" : "scissors"
            label: qsTr("Edit")
            shortcut: "E"
            onClicked: backend.edit()
        }
        ControlButton {
            objectName: "keysButton"
            subtle: true
            icon: "help"
            label: qsTr("Show or hide the shortcuts")
            shortcut: "?"
            onClicked: overlay.showKeys()
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 22
        spacing: 12

        Timeline {
            objectName: "timeline"
            width: parent.width
            visible: !backend.isPicture
            expanded: true
        }

        RowLayout {
            objectName: "pictureRow"
            width: parent.width
            visible: backend.isPicture
            spacing: 6

            ControlButton {
                objectName: "previousButton"
                visible: overlay.several
                icon: "prev"
                onClicked: backend.previous()
            }
            Text {
                objectName: "positionText"
                visible: overlay.several
                Layout.leftMargin: 4
                Layout.rightMargin: 4
                text: qsTr("%1 of %2").arg(Format.whole(backend.playlistIndex + 1))
                                      .arg(Format.whole(backend.playlistCount))
                color: "white"
                font.pixelSize: 13
            }
            ControlButton {
                objectName: "nextButton"
                visible: overlay.several
                icon: "next"
                onClicked: backend.next()
            }
            Item { Layout.fillWidth: true }
            ControlButton {
                objectName: "zoomOutButton"
                icon: "zoomOut"
                onClicked: overlay.picture.zoomBy(0.8)
            }
            ControlButton {
                objectName: "scaleButton"
                text: overlay.picture && !overlay.picture.fitted
                      ? Format.whole(Math.round(overlay.picture.ratio * 100)) + "%" : qsTr("Fit")
                onClicked: {
                    if (overlay.picture.fitted)
                        overlay.picture.actualSize()
                    else
                        overlay.picture.reset()
                }
            }
            ControlButton {
                objectName: "zoomInButton"
                icon: "zoomIn"
                onClicked: overlay.picture.zoomBy(1.25)
            }
            ControlButton {
                objectName: "turnButton"
                visible: overlay.medium
                icon: "turn"
                onClicked: backend.rotate(90)
            }
            ControlButton {
                objectName: "trashButton"
                visible: overlay.medium
                icon: "trash"
                onClicked: backend.trash()
            }
            ControlButton {
                objectName: "gridButton"
                visible: overlay.several
                icon: "grid"
                label: qsTr("Every file in the folder")
                shortcut: "Ctrl+M"
                onClicked: overlay.showGrid()
            }
            ControlButton {
                objectName: "fullButton"
                icon: overlay.fullscreen ? "unfull" : "full"
                onClicked: overlay.toggleFullscreen()
            }
        }

        RowLayout {
            objectName: "mediaRow"
            width: parent.width
            visible: !backend.isPicture
            spacing: 6

            ControlButton {
                objectName: "previousButton"
                visible: overlay.several
                icon: "prev"
                onClicked: backend.previous()
            }
            ControlButton {
                objectName: "playButton"
                primary: true
                icon: backend.playing ? "pause" : "play"
                onClicked: backend.togglePlay()
            }
            ControlButton {
                objectName: "nextButton"
                visible: overlay.several
                icon: "next"
                onClicked: backend.next()
            }
            ControlButton {
                objectName: "backButton"
                visible: backend.seekable && overlay.medium
                icon: "back"
                onClicked: backend.seekBy(-5000)
            }
            ControlButton {
                objectName: "forwardButton"
                visible: backend.seekable && overlay.medium
                icon: "fwd"
                onClicked: backend.seekBy(5000)
            }
            ControlButton {
                objectName: "muteButton"
                icon: backend.muted || backend.volume === 0 ? "mute" : "volume"
                onClicked: backend.toggleMute()
            }
            Item {
                id: slider
                objectName: "volumeSlider"
                visible: overlay.roomy
                implicitWidth: 90
                implicitHeight: 20

                Rectangle {
                    id: sliderTrack
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 4
                    color: Qt.rgba(1, 1, 1, 0.2)

                    Rectangle {
                        objectName: "volumeFill"
                        width: backend.muted ? 0 : sliderTrack.width * backend.volume / backend.maxVolume
                        height: parent.height
                        color: "white"
                    }
                }
                // Where the file's own level ends and the boost begins.
                Rectangle {
                    objectName: "boostMark"
                    visible: backend.maxVolume > 1
                    x: sliderTrack.width / backend.maxVolume - 1
                    anchors.verticalCenter: parent.verticalCenter
                    width: 2
                    height: 10
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                MouseArea {
                    anchors.fill: parent
                    preventStealing: true
                    function setAt(x) {
                        backend.setVolume(backend.maxVolume * Math.max(0, Math.min(1, x / width)))
                    }
                    onPressed: mouse => setAt(mouse.x)
                    onPositionChanged: mouse => {
                        if (pressed)
                            setAt(mouse.x)
                    }
                }
            }
            Text {
                objectName: "timeText"
                Layout.leftMargin: 10
                text: backend.duration > 0
                      ? Format.clock(backend.position) + "  /  " + Format.clock(backend.duration)
                      : Format.clock(backend.position)
                font.family: "monospace"
                font.pixelSize: 13
                color: "white"
            }
            Item { Layout.fillWidth: true }
            ControlButton {
                objectName: "loopButton"
                visible: overlay.medium || backend.looping
                icon: "loop"
                checked: backend.looping
                onClicked: backend.toggleLoop()
            }
            ControlButton {
                objectName: "rateButton"
                visible: overlay.medium || backend.rate !== 1
                text: Format.rate(backend.rate)
                // Up by quarters to 2, then back to 1 from any rate of 2 or more.
                onClicked: backend.changeRate(backend.rate < 2 ? 0.25 : -(backend.rate - 1))
            }
            ControlButton {
                objectName: "subtitlesButton"
                visible: backend.subtitleChoices >= 1 && overlay.medium
                icon: "subs"
                text: backend.subtitleLabel !== "" ? backend.subtitleLabel : qsTr("Off")
                onClicked: backend.cycleSubtitles()
            }
            ControlButton {
                objectName: "audioButton"
                visible: backend.audioTracks >= 2 && overlay.roomy
                icon: "audio"
                text: backend.audioLabel
                onClicked: backend.cycleAudio()
            }
            ControlButton {
                objectName: "gridButton"
                visible: overlay.several
                icon: "grid"
                label: qsTr("Every file in the folder")
                shortcut: "Ctrl+M"
                onClicked: overlay.showGrid()
            }
            ControlButton {
                objectName: "fullButton"
                icon: overlay.fullscreen ? "unfull" : "full"
                onClicked: overlay.toggleFullscreen()
            }
        }
    }
}
