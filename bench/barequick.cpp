// The floor for any Qt Quick viewer: one window that shows a picture through
// Image, or plays a video through MediaPlayer and VideoOutput, and nothing else.
// "mipmapped" shows the picture as the viewer must (mipmaps, EXIF orientation),
// which in software OpenGL costs about half a second for 24 megapixels.
//     barequick picture|mipmapped|video FILE
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString url = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2])).toString();
    const QString picture = QStringLiteral(R"(
        import QtQuick
        Window {
            visible: true; width: 1120; height: 840; color: "black"
            Image { anchors.fill: parent; fillMode: Image.PreserveAspectFit; asynchronous: true; source: "%1"
                    mipmap: %2; autoTransform: %2 }
        })");
    const QString video = QStringLiteral(R"(
        import QtQuick
        import QtMultimedia
        Window {
            visible: true; width: 1493; height: 840; color: "black"
            MediaPlayer { id: player; source: "%1"; videoOutput: output; audioOutput: AudioOutput {}
                          Component.onCompleted: play() }
            VideoOutput { id: output; anchors.fill: parent }
        })");
    QQmlApplicationEngine engine;
    const bool mipmapped = qstrcmp(argv[1], "mipmapped") == 0;
    const QString qml = qstrcmp(argv[1], "video") == 0
                            ? video.arg(url)
                            : picture.arg(url, mipmapped ? QStringLiteral("true") : QStringLiteral("false"));
    engine.loadData(qml.toUtf8());
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
