import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One control of the overlay: an icon, a text or both on a rounded ground.
Rectangle {
    id: button

    property string icon: ""
    property string text: ""
    property bool primary: false
    property string label: ""
    property string shortcut: ""
    property bool subtle: false
    property bool checked: false
    // The widest the text may take; a crowded row gives track labels less.
    property real textLimit: 160

    signal clicked()

    // The width the control takes with its text held to limit; the same
    // sum as implicitWidth, so that a row can plan before it lays out.
    function widthAt(limit) {
        if (!labelled)
            return implicitHeight
        const iconPart = icon !== "" ? (primary ? 20 : 14) + content.spacing : 0
        return iconPart + Math.min(caption.implicitWidth, limit) + 20
    }

    readonly property bool labelled: text !== ""
    readonly property bool hovered: mouse.containsMouse

    implicitHeight: primary ? 46 : labelled ? 30 : 36
    implicitWidth: labelled ? content.width + 20 : implicitHeight
    width: implicitWidth
    height: implicitHeight
    // A layout short of room must not squeeze a control: the row decides
    // what to leave out instead.
    Layout.minimumWidth: implicitWidth
    Layout.maximumWidth: implicitWidth
    radius: Math.min(4, theme.radius)
    color: primary ? theme.accent : hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"

    Accessible.role: Accessible.Button
    Accessible.name: label !== "" ? label : text
    Accessible.onPressAction: button.clicked()

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 7

        Icon {
            objectName: "buttonIcon"
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon !== ""
            name: button.icon
            size: button.primary ? 20 : button.labelled ? 14 : 18
            color: button.primary ? theme.accentForeground
                   : button.checked ? theme.accent
                   : button.subtle && !button.hovered ? "#9a9aa0" : "#e6e6ea"
        }
        Text {
            id: caption
            objectName: "buttonText"
            anchors.verticalCenter: parent.verticalCenter
            visible: button.labelled
            width: Math.min(implicitWidth, button.textLimit)
            // Track labels come from the file.
            text: button.text
            textFormat: Text.PlainText
            color: "#e6e6ea"
            font.pixelSize: 13
            elide: Text.ElideRight
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }

    // The shared tooltip of the window, made the first time one shows:
    // one per control would cost every start a popup for each.
    ToolTip.visible: label !== "" && hovered
    ToolTip.delay: 500
    ToolTip.text: shortcut !== "" ? label + "   " + shortcut : label
}
