import QtQuick
import QtQuick.Shapes
import "IconPaths.js" as IconPaths

// A line icon: its outline scaled from a 24 x 24 grid to the given size.
Item {
    id: icon
    property string name
    property color color: "white"
    property real size: 18

    readonly property string path: IconPaths.path(name)

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Shape {
        anchors.fill: parent
        visible: icon.path !== ""
        // Curve rendering is not there on this Qt; multisampling smooths the edges.
        layer.enabled: visible
        layer.samples: 4
        layer.smooth: true

        ShapePath {
            scale: Qt.size(icon.size / 24, icon.size / 24)
            strokeColor: icon.color
            strokeWidth: 2 * icon.size / 24
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            fillColor: IconPaths.isFilled(icon.name) ? icon.color : "transparent"
            PathSvg { path: icon.path }
        }
    }
}
