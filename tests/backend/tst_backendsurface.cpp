/*
 * Compares the compiled-in meta-object of Backend with two written-out tables, without ever
 * creating a Backend. One test walks the methods and splits them into signals and invokables; the
 * other walks the properties with their types and notify signals. Both start at the class's own
 * offset, so what QObject contributes is left out. Adding, removing, renaming or reordering a
 * member of Backend that moc sees means changing the table here in the same way.
 */
#include "backend.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QtTest>

// QML and the media-player service bind to the Backend by name, type and
// order; anything extra on the meta-object would be reachable from QML too.
class BackendSurfaceTest : public QObject
{
    Q_OBJECT

private slots:
    void signalsThenInvokablesInOrder();
    void propertiesInOrder();
};

void BackendSurfaceTest::signalsThenInvokablesInOrder()
{
    // Entries are compared as text with methodSignature(), so they carry parameter types but no
    // parameter names. A default argument would make moc list the method a second time with fewer
    // parameters, which would need its own row.
    const QStringList expectedSignals = {
        "playerReadyChanged()", "mediaChanged()", "metadataChanged()", "playingChanged()",
        "statusChanged()", "positionChanged()", "durationChanged()", "seekableChanged()",
        "hasVideoChanged()", "videoSizeChanged()", "volumeChanged()", "folderOpened()",
        "nothingToOpen()", "loopingChanged()", "rateChanged()", "errorChanged()",
        "subtitleTextChanged()", "tracksChanged()", "chapterChanged()", "infoChanged()",
        "playlistChanged()", "previewsChanged()", "pictureChanged()", "rotationChanged()",
        "notice(QString)", "raiseRequested()", "seeked(qlonglong)", "pictureCleared()",
    };
    const QList<QPair<QString, QString>> expectedInvokables = {
        {"open(QStringList)", "void"}, {"openUrls(QList<QUrl>)", "void"},
        {"openDialog()", "void"}, {"reshapeWindow(QSize)", "bool"},
        {"togglePlay()", "void"}, {"play()", "void"}, {"pause()", "void"}, {"stop()", "void"},
        {"seek(qlonglong)", "void"}, {"seekBy(qlonglong)", "void"},
        {"seekFraction(double)", "void"}, {"startOver()", "void"}, {"stepFrame(int)", "void"},
        {"changeRate(double)", "void"}, {"resetRate()", "void"}, {"setVolume(double)", "void"},
        {"changeVolume(double)", "void"}, {"toggleMute()", "void"}, {"toggleLoop()", "void"},
        {"cycleSubtitles()", "void"}, {"cycleAudio()", "void"}, {"next()", "bool"},
        {"previous()", "bool"}, {"go(int)", "bool"}, {"kindOf(QString)", "QString"},
        {"fileStamp(QString)", "QString"}, {"jumpChapter(int)", "void"},
        {"chapterAt(qlonglong)", "QString"}, {"copy()", "void"}, {"saveFrame()", "void"},
        {"edit()", "void"}, {"rotate(int)", "void"}, {"print()", "void"}, {"trash()", "bool"},
        {"undoTrash()", "bool"}, {"pictureFailed()", "void"},
        {"setVideoSink(QVideoSink*)", "void"}, {"close()", "void"},
    };
    // The counts guard the tables themselves: a row lost or doubled while editing fails here,
    // before Backend is looked at.
    QCOMPARE(expectedSignals.size(), 28);
    QCOMPARE(expectedInvokables.size(), 38);

    const QMetaObject &meta = Backend::staticMetaObject;
    QStringList actualSignals;
    QList<QPair<QString, QString>> actualInvokables;
    // methodOffset() is the index of the first method declared by Backend itself; lower indices
    // belong to its base class, such as destroyed() and deleteLater().
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        QCOMPARE(method.access(), QMetaMethod::Public);
        if (method.methodType() == QMetaMethod::Signal) {
            // Sorting into two lists loses the order between the kinds, so it has to be checked
            // while walking: a signal met after an invokable fails at once.
            QVERIFY2(actualInvokables.isEmpty(), "every signal comes before the invokables");
            actualSignals << QString::fromLatin1(method.methodSignature());
        } else {
            // Q_INVOKABLE members report Method, while slots report Slot. Declaring one of these
            // functions as a slot would therefore fail even with the same signature.
            QCOMPARE(method.methodType(), QMetaMethod::Method);
            // The signature leaves out the return type, so it is kept beside it; otherwise next()
            // turning from bool to void would go unnoticed.
            actualInvokables.append({QString::fromLatin1(method.methodSignature()),
                                     QString::fromLatin1(method.typeName())});
        }
    }
    QCOMPARE(actualSignals, expectedSignals);
    QCOMPARE(actualInvokables, expectedInvokables);
}

void BackendSurfaceTest::propertiesInOrder()
{
    // Plain C strings match what QMetaProperty returns, and QCOMPARE compares such strings by
    // content, not by address.
    struct Expected
    {
        const char *name;
        const char *type;
        const char *notify;  // null for a constant
    };
    // Several properties share a notify signal, so the pairing matters as much as the name:
    // stopped follows playingChanged, muted follows volumeChanged, and chapters follows
    // infoChanged while chapterTitle follows chapterChanged.
    const QList<Expected> expected = {
        {"playerReady", "bool", "playerReadyChanged"},
        {"hasMedia", "bool", "mediaChanged"},
        {"isPicture", "bool", "mediaChanged"},
        {"pictureSource", "QUrl", "pictureChanged"},
        {"pictureSize", "QSize", "pictureChanged"},
        {"animated", "bool", "pictureChanged"},
        {"vector", "bool", "pictureChanged"},
        {"transparent", "bool", "pictureChanged"},
        {"rotation", "int", "rotationChanged"},
        {"fileName", "QString", "mediaChanged"},
        {"title", "QString", "metadataChanged"},
        {"artist", "QString", "metadataChanged"},
        {"coverArt", "QString", "metadataChanged"},
        {"playing", "bool", "playingChanged"},
        {"loading", "bool", "statusChanged"},
        {"ended", "bool", "statusChanged"},
        {"position", "qlonglong", "positionChanged"},
        {"duration", "qlonglong", "durationChanged"},
        {"seekable", "bool", "seekableChanged"},
        {"hasVideo", "bool", "hasVideoChanged"},
        {"videoSize", "QSize", "videoSizeChanged"},
        {"volume", "double", "volumeChanged"},
        {"muted", "bool", "volumeChanged"},
        {"maxVolume", "double", nullptr},
        {"looping", "bool", "loopingChanged"},
        {"rate", "double", "rateChanged"},
        {"error", "QString", "errorChanged"},
        {"stopped", "bool", "playingChanged"},
        {"subtitleText", "QString", "subtitleTextChanged"},
        {"subtitleLabel", "QString", "tracksChanged"},
        {"subtitleChoices", "int", "tracksChanged"},
        {"audioLabel", "QString", "tracksChanged"},
        {"audioTracks", "int", "tracksChanged"},
        {"chapters", "QVariantList", "infoChanged"},
        {"chapterTitle", "QString", "chapterChanged"},
        {"info", "QVariantList", "infoChanged"},
        {"playlistIndex", "int", "playlistChanged"},
        {"playlistCount", "int", "playlistChanged"},
        {"playlist", "QStringList", "playlistChanged"},
        {"nextName", "QString", "playlistChanged"},
        {"canEdit", "bool", "mediaChanged"},
        {"previewSource", "QUrl", "previewsChanged"},
        {"previewCount", "int", "previewsChanged"},
        {"previewColumns", "int", "previewsChanged"},
        {"previewTileSize", "QSize", "previewsChanged"},
        {"previewInterval", "double", "previewsChanged"},
    };
    QCOMPARE(expected.size(), 46);

    const QMetaObject &meta = Backend::staticMetaObject;
    // The loop below is bounded by the table and would not see a surplus property at the end.
    // Equal counts also keep its indices within Backend's own properties.
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), int(expected.size()));
    for (int i = 0; i < expected.size(); ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        const Expected &want = expected.at(i);
        QCOMPARE(property.name(), want.name);
        QCOMPARE(property.typeName(), want.type);
        // Read-only properties leave the invokables as the way to change state from QML, for
        // example setVolume(double) for volume. The name serves as the message that tells which
        // row failed.
        QVERIFY2(!property.isWritable(), want.name);
        if (want.notify) {
            QVERIFY2(property.hasNotifySignal(), want.name);
            QCOMPARE(property.notifySignal().name(), QByteArray(want.notify));
            QVERIFY2(!property.isConstant(), want.name);
        } else {
            // maxVolume takes this branch: without a notify signal it must be declared CONSTANT,
            // which tells QML bindings that there is no change to wait for.
            QVERIFY2(!property.hasNotifySignal(), want.name);
            QVERIFY2(property.isConstant(), want.name);
        }
    }
}

// Reading a static meta-object needs no window system, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(BackendSurfaceTest)
#include "tst_backendsurface.moc"
