// The floor for any Qt Quick viewer: one window that shows a picture through
// Image, or plays a video through MediaPlayer and VideoOutput, and nothing else.
//     barequick picture|video FILE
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
            Image { anchors.fill: parent; fillMode: Image.PreserveAspectFit; asynchronous: true; source: "%1" }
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
    engine.loadData((qstrcmp(argv[1], "video") == 0 ? video : picture).arg(url).toUtf8());
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
