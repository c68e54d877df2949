/*
 * Opens files, folders, pipes and missing paths in a Backend and checks the playlist, the current
 * item, the error text and the trash with its undo. open() sets the playlist and reports many
 * errors at once, while folder listings and picture reads finish on the thread pool and come back
 * through the event loop. Tests therefore compare directly after a call for the first kind and use
 * settle(), a signal spy or a QTRY macro for the second. The rows share one temporary folder, and
 * cleanup() empties it after the Backend is gone.
 */
#include "backend.h"
#include "fakefilepicker.h"
#include "files.h"
#include "fixtures.h"
#include "frameoutput.h"
#include "guitestmain.h"
#include "pipewriter.h"
#include "playerbackend.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Returns the path so that it can go straight into a playlist, or an empty string when saving
// failed. The image format follows from the suffix, and missing parent folders are made first.
QString picture(const QString &path, QSize size = QSize(8, 6))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path) ? path : QString();
}

QString trashFiles()
{
    // Files lie in "files" and their records in the sibling folder "info". The trailing slash lets
    // callers append a name or step across with "../info/".
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Trash/files/");
}

// Lets every listing and read finish and delivers their results.
void settle()
{
    // The order matters: the workers post their results to this thread, so handling events first
    // would miss whatever is posted afterwards. Work that is started by those events is not waited
    // for.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

} // namespace

class BackendOpenTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the backend, which keeps a pointer to it: members are destroyed in reverse
    // order, so the picker outlives its user.
    FakeFilePicker m_picker;
    std::unique_ptr<Backend> m_backend;

    // Valid between init() and cleanup(); outside of that the pointer is empty.
    Backend &backend() { return *m_backend; }
    // Not QTemporaryDir::filePath, which refuses names with a leading colon.
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

private slots:
    void initTestCase()
    {
        // Qt Multimedia reads this when it loads its backend, so it has to be set before the first
        // player is made.
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
        // Natural order is collated, which the C locale does not do.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The saved positions go into the temporary folder, so one row can't resume from what
        // another left behind. The picker records requests for a file name instead of showing a
        // dialog.
        m_backend = std::make_unique<Backend>(
            Backend::Options{.statePath = path(QStringLiteral("state/positions.json")),
                             .audio = false,
                             .picker = &m_picker,
                             .previews = false});
    }
    void cleanup()
    {
        // The backend goes first so that it starts nothing new, then the remaining pool work
        // finishes while its files still exist. The folder is made again because QTemporaryDir
        // creates it just once, in its constructor.
        m_backend.reset();
        settle();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void relativePathBecomesItsFolder();
    void nothingToOpen_data();
    void nothingToOpen();
    void folderOpensItsMedia();
    void severalFilesStayAsGiven();
    void laterOpeningWins();
    void moves_data();
    void moves();
    void missingOrUnreadableStaysListed();
    void unreadableAsUnprivilegedUser();
    void notAFileIsNeverOpened_data();
    void notAFileIsNeverOpened();
    void folderListingSkipsWhatIsNotAFile();
    void sameFileLoadsAfresh();
    void kindOfAndStamps();
    void nextName();
    void trashAndUndo();
    void trashOnlyItemAndLast();
    void undoRefusedWhenPathTaken();
    void failedTrashChangesNothing();
    void trashNeedsNoDataHome();
    void awkwardNames_data();
    void awkwardNames();
};

void BackendOpenTest::relativePathBecomesItsFolder()
{
    const QString b = picture(path(QStringLiteral("sub/b10.png")));
    picture(path(QStringLiteral("sub/b2.png")));
    picture(path(QStringLiteral("sub/a.png")));
    writeFile(path(QStringLiteral("sub/notes.txt")), "x");
    QVERIFY(!b.isEmpty());
    // The current folder is changed for the open() call alone. The relative path must be resolved
    // within that call, as the listing is delivered after the old folder is back.
    const QString old = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    QSignalSpy listed(&backend(), &Backend::playlistChanged);
    QSignalSpy cleared(&backend(), &Backend::pictureCleared);
    backend().open({QStringLiteral("sub/b10.png")});
    QDir::setCurrent(old);

    // Right after open() the playlist holds the one file, already as an absolute path; its
    // neighbours come with the listing.
    QCOMPARE(backend().playlist(), QStringList{b});
    QCOMPARE(backend().playlistIndex(), 0);
    QCOMPARE(cleared.size(), 1);
    listed.clear();
    QVERIFY(listed.wait());
    // Natural order puts b2 before b10, where a plain text compare would put b10 first because 1
    // sorts before 2. The text file is left out, and the index moves from 0 to 2 to stay on the
    // same picture.
    QCOMPARE(backend().playlist(),
             QStringList({path(QStringLiteral("sub/a.png")), path(QStringLiteral("sub/b2.png")), b}));
    QCOMPARE(backend().playlistIndex(), 2);
    // The listing only widens the playlist: the shown picture is not loaded again.
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(backend().source(), QUrl::fromLocalFile(b));
}

void BackendOpenTest::nothingToOpen_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("empty list") << QStringList();
    QTest::newRow("web addresses only")
        << QStringList{QStringLiteral("https://example.org/a.png"), QStringLiteral("ftp://h/x.mkv")};
    QTest::newRow("folder without media") << QStringList{QStringLiteral("empty")};
}

void BackendOpenTest::nothingToOpen()
{
    QFETCH(QStringList, arguments);
    QDir().mkpath(path(QStringLiteral("empty")));
    writeFile(path(QStringLiteral("empty/readme.txt")), "x");
    const QString shown = picture(path(QStringLiteral("shown.png")));
    // Two entries, so no neighbours are listed and the playlist stays exactly as given. The same
    // file twice also shows that duplicates are kept.
    backend().open({shown, shown});
    settle();

    // The web addresses contain a colon and pass unchanged; the bare folder name is turned into a
    // path in the test folder.
    for (QString &argument : arguments) {
        if (!argument.contains(QLatin1Char(':')))
            argument = path(argument);
    }
    QSignalSpy nothing(&backend(), &Backend::nothingToOpen);
    QSignalSpy media(&backend(), &Backend::mediaChanged);
    backend().open(arguments);
    // For a folder the answer comes after its listing, hence the wait. Settling afterwards gives a
    // late media change or a second signal the chance to show up.
    QTRY_COMPARE(nothing.size(), 1);
    settle();
    QCOMPARE(media.size(), 0);
    QCOMPARE(backend().playlist(), QStringList({shown, shown}));
    QCOMPARE(backend().source(), QUrl::fromLocalFile(shown));
}

void BackendOpenTest::folderOpensItsMedia()
{
    const QString a = picture(path(QStringLiteral("album/p1.png")));
    const QString b = picture(path(QStringLiteral("album/p2.jpg")));
    const QString loose = picture(path(QStringLiteral("loose.png")));
    QSignalSpy folder(&backend(), &Backend::folderOpened);
    QSignalSpy listed(&backend(), &Backend::playlistChanged);
    backend().open({path(QStringLiteral("album")), loose});
    QVERIFY(folder.wait());
    // The folder is replaced by its contents at its own place in the list, ahead of the loose file
    // that was given after it.
    QCOMPARE(backend().playlist(), QStringList({a, b, loose}));
    QCOMPARE(backend().playlistIndex(), 0);
    QVERIFY(backend().isPicture());
    // No listing of siblings follows a folder.
    const int changes = listed.size();
    settle();
    QCOMPARE(listed.size(), changes);
}

void BackendOpenTest::severalFilesStayAsGiven()
{
    const QString b = picture(path(QStringLiteral("b.png")));
    const QString a = picture(path(QStringLiteral("a.png")));
    picture(path(QStringLiteral("c.png")));
    backend().open({b, a});
    settle();
    // Neither sorted nor widened: b stays ahead of a, and c is left out although it lies in the
    // same folder.
    QCOMPARE(backend().playlist(), QStringList({b, a}));
    QCOMPARE(backend().playlistIndex(), 0);
}

void BackendOpenTest::laterOpeningWins()
{
    const QString a = picture(path(QStringLiteral("one/a.png")));
    picture(path(QStringLiteral("one/a2.png")));
    const QString b = picture(path(QStringLiteral("two/b.png")));
    const QString b2 = picture(path(QStringLiteral("two/b2.png")));
    // No events run between the two calls, so the listing for the first file can only be delivered
    // once the second opening has begun. It must then be dropped, or files from "one" would end up
    // in the playlist.
    backend().open({a});
    backend().open({b});
    settle();
    QCOMPARE(backend().playlist(), QStringList({b, b2}));
    QCOMPARE(backend().playlistIndex(), 0);

    // A folder's expansion is dropped as well once another opening started.
    backend().open({path(QStringLiteral("one"))});
    backend().open({b2});
    settle();
    QCOMPARE(backend().playlist(), QStringList({b, b2}));
    // The listing puts b ahead of b2, so the opened file moves from index 0 to 1.
    QCOMPARE(backend().playlistIndex(), 1);
}

void BackendOpenTest::moves_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("to");
    // The playlist has three items, so 0 to 2 are valid, and -1 and 3 are the nearest values
    // outside. Going to the current item also counts as not moved.
    QTest::newRow("next") << "next" << 0 << true << 1;
    QTest::newRow("next on the last") << "next" << 2 << false << 2;
    QTest::newRow("previous") << "previous" << 2 << true << 1;
    QTest::newRow("previous on the first") << "previous" << 0 << false << 0;
    QTest::newRow("go to the current") << "go 1" << 1 << false << 1;
    QTest::newRow("go below") << "go -1" << 1 << false << 1;
    QTest::newRow("go to the count") << "go 3" << 1 << false << 1;
    QTest::newRow("go") << "go 2" << 0 << true << 2;
}

void BackendOpenTest::moves()
{
    QFETCH(QString, move);
    QFETCH(int, from);
    QFETCH(bool, moved);
    QFETCH(int, to);
    const QStringList items = {picture(path(QStringLiteral("1.png"))),
                               picture(path(QStringLiteral("2.png"))),
                               picture(path(QStringLiteral("3.png")))};
    backend().open(items);
    // open() already starts at item 0, and going to the current item returns false, so a start of
    // 0 is excused from the check.
    QVERIFY(backend().go(from) || from == 0);
    settle();
    QSignalSpy media(&backend(), &Backend::mediaChanged);
    bool result = false;
    if (move == QLatin1String("next"))
        result = backend().next();
    else if (move == QLatin1String("previous"))
        result = backend().previous();
    else
        result = backend().go(move.mid(3).toInt());
    QCOMPARE(result, moved);
    QCOMPARE(backend().playlistIndex(), to);
    QCOMPARE(backend().source(), QUrl::fromLocalFile(items.at(to)));
    // A refused move must not announce new media, even though the index and the source are
    // unchanged.
    QCOMPARE(media.size(), moved ? 1 : 0);
}

void BackendOpenTest::missingOrUnreadableStaysListed()
{
    const QString here = picture(path(QStringLiteral("here.png")));
    const QString gone = path(QStringLiteral("gone.mkv"));
    const QString gonePicture = path(QStringLiteral("gone.png"));
    backend().open({here, gone, gonePicture});
    QVERIFY(backend().next());
    // Checked without waiting: next() itself finds that the file is missing. It still returns
    // true, since the playlist did move.
    QCOMPARE(backend().error(), QStringLiteral("gone.mkv doesn't exist."));
    // The missing file keeps its place, so the user can step over it and back.
    QCOMPARE(backend().playlistCount(), 3);
    QVERIFY(!backend().loading());
    QVERIFY(backend().next());
    QCOMPARE(backend().error(), QStringLiteral("gone.png doesn't exist."));
    QVERIFY(backend().pictureSource().isEmpty());
    // Moving on clears the error.
    QVERIFY(backend().go(0));
    QVERIFY(backend().error().isEmpty());
}

void BackendOpenTest::unreadableAsUnprivilegedUser()
{
    // Root may read a file whatever its permission bits say, so the errors could not occur. The
    // test is run again as another user and this process just takes over the outcome.
    if (isRoot()) {
        QVERIFY2(rerunUnprivileged(QStringLiteral("unreadableAsUnprivilegedUser")),
                 "the test failed as an unprivileged user");
        return;
    }
    const QString video = path(QStringLiteral("locked.mkv"));
    const QString still = picture(path(QStringLiteral("locked.png")));
    writeFile(video, "x");
    // Leaves the owner with write permission alone, so the file exists but can't be opened for
    // reading.
    QFile::setPermissions(video, QFileDevice::WriteOwner);
    QFile::setPermissions(still, QFileDevice::WriteOwner);
    backend().open({video, still});
    QCOMPARE(backend().error(), QStringLiteral("locked.mkv can't be read."));
    QVERIFY(backend().next());
    QCOMPARE(backend().error(), QStringLiteral("locked.png can't be read."));
    QVERIFY(backend().pictureSource().isEmpty());

    // A folder that can't be listed says so rather than showing nothing.
    picture(path(QStringLiteral("sealed/inside.png")));
    // Without read and execute permission the folder can be neither listed nor entered.
    QVERIFY(QFile::setPermissions(path(QStringLiteral("sealed")), QFileDevice::WriteOwner));
    QSignalSpy folderShown(&backend(), &Backend::folderOpened);
    backend().open({path(QStringLiteral("sealed"))});
    QCOMPARE(backend().error(), QStringLiteral("sealed can't be read."));
    settle();
    // A folder that can't be expanded stays in the playlist as an item of its own, which gives the
    // error something to refer to.
    QCOMPARE(backend().playlist(), QStringList{path(QStringLiteral("sealed"))});
    QCOMPARE(folderShown.size(), 0);

    // A file in a folder that may not be entered exists as far as anyone can
    // tell: it can't be read, not "doesn't exist".
    const QString shut = picture(path(QStringLiteral("shut/photo.png")));
    const QString shutVideo = path(QStringLiteral("shut/clip.mkv"));
    writeFile(shutVideo, "x");
    // Read without execute permission: the names can be listed, but nothing inside can be
    // examined. A plain existence check would answer no for both files.
    QVERIFY(QFile::setPermissions(path(QStringLiteral("shut")), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    backend().open({shut, shutVideo});
    QCOMPARE(backend().error(), QStringLiteral("photo.png can't be read."));
    QVERIFY(backend().next());
    QCOMPARE(backend().error(), QStringLiteral("clip.mkv can't be read."));
    backend().open({path(QStringLiteral("shut"))});
    QCOMPARE(backend().error(), QStringLiteral("shut can't be read."));
    settle();
    // The permissions come back so that cleanup() can list and enter these folders; otherwise it
    // could not remove what is inside.
    QFile::setPermissions(path(QStringLiteral("sealed")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner);
    QFile::setPermissions(path(QStringLiteral("shut")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner);
}

void BackendOpenTest::notAFileIsNeverOpened_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    // The suffixes lead to different readers: a video, a picture, or no known kind. The refusal
    // must not depend on which of them would have been chosen.
    QTest::newRow("named pipe as a video") << "clip.mp4" << "clip.mp4 is a named pipe, not a file.";
    QTest::newRow("named pipe as a picture") << "photo.jpg" << "photo.jpg is a named pipe, not a file.";
    QTest::newRow("named pipe of no kind") << "fifo" << "fifo is a named pipe, not a file.";
    QTest::newRow("socket as a picture") << "sock.png" << "sock.png is a socket, not a file.";
    QTest::newRow("device") << "/dev/null" << "null is a device, not a file.";
}

// Opening a named pipe blocks until a writer comes: the player or the picture
// reader would hang the window, or hold shut-down, for good.
void BackendOpenTest::notAFileIsNeverOpened()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    std::unique_ptr<PipeWriter> pipe;
    // Stays at -1 in the rows without a socket, which is how the end of the test knows whether
    // there is one to close.
    int socket = -1;
    QString target = name;
    // The name selects the setup: "sock" makes a socket, a leading slash uses the existing device
    // as it is, and anything else becomes a named pipe in the test folder.
    if (name.startsWith(QLatin1String("sock"))) {
        target = path(name);
        socket = bindSocket(target);
        QVERIFY(socket >= 0);
    } else if (!name.startsWith(QLatin1Char('/'))) {
        target = path(name);
        pipe = std::make_unique<PipeWriter>(target);
        QVERIFY(pipe->made());
    }
    const QString shown = picture(path(QStringLiteral("shown.png")));
    backend().open({target});
    // The error has to be there as soon as open() returns, before any reader could have been
    // started.
    QCOMPARE(backend().error(), error);
    QCOMPARE(backend().fileName(), QFileInfo(target).fileName());
    QVERIFY(backend().pictureSource().isEmpty());
    settle();
    // Stepping to it from another item says the same.
    backend().open({shown, target});
    QVERIFY(backend().next());
    QCOMPARE(backend().error(), error);
    // A read on the pool could still open the pipe, so the pool is drained before the pipe is
    // asked whether that happened.
    settle();
    if (pipe)
        QVERIFY2(!pipe->released(), "something opened the pipe");
    if (socket >= 0)
        ::close(socket);
}

void BackendOpenTest::folderListingSkipsWhatIsNotAFile()
{
    const QString a = picture(path(QStringLiteral("mixed/a.png")));
    const QString b = picture(path(QStringLiteral("mixed/b.png")));
    // Both the pipe and the socket carry picture suffixes, so a listing that went by the name
    // alone would take them in.
    PipeWriter pipe(path(QStringLiteral("mixed/pipe.jpg")));
    QVERIFY(pipe.made());
    const int socket = bindSocket(path(QStringLiteral("mixed/sock.png")));
    QVERIFY(socket >= 0);
    QSignalSpy folder(&backend(), &Backend::folderOpened);
    backend().open({path(QStringLiteral("mixed"))});
    QVERIFY(folder.wait());
    QCOMPARE(backend().playlist(), QStringList({a, b}));
    // And the playlist around one picture of that folder.
    backend().open({b});
    // A single file takes the other route, the listing of its neighbours, which must leave out the
    // same two entries.
    settle();
    QCOMPARE(backend().playlist(), QStringList({a, b}));
    QVERIFY2(!pipe.released(), "something opened the pipe");
    ::close(socket);
}

void BackendOpenTest::sameFileLoadsAfresh()
{
    const QString a = picture(path(QStringLiteral("a.png")));
    backend().open({a});
    settle();
    QSignalSpy cleared(&backend(), &Backend::pictureCleared);
    // The path is the one already shown, yet the picture is cleared and its source stays empty
    // until the new read is delivered.
    backend().open({a});
    QCOMPARE(cleared.size(), 1);
    QVERIFY(backend().pictureSource().isEmpty());  // read again
    QTRY_VERIFY(!backend().pictureSource().isEmpty());

    // The video that plays, opened again: the player gets the file afresh
    // and its frames reach the output once more.
    const QString clip = path(QStringLiteral("clip.mp4"));
    QVERIFY(QFile::copy(testVideo(6.0, QStringLiteral("64x48"), 10), clip));
    // Attached before the clip is opened, so that frames are counted from the first one.
    FrameOutput output(backend());
    backend().open({clip});
    QTRY_VERIFY_WITH_TIMEOUT(output.count() > 0, playerWaitMs);
    cleared.clear();
    backend().open({clip});
    // The count restarts after the second opening, so frames that arrived before it can't satisfy
    // the wait further down.
    output.clear();
    QCOMPARE(cleared.size(), 1);
    // The frame shown before is not this load's: nothing to save yet.
    const qsizetype asked = m_picker.saves.size();
    backend().saveFrame();
    QCOMPARE(m_picker.saves.size(), asked);
    // One frame of the old load may have been on its way.
    QTRY_VERIFY_WITH_TIMEOUT(output.count() >= 2, playerWaitMs);
    backend().saveFrame();
    QCOMPARE(m_picker.saves.size(), asked + 1);
    QVERIFY(backend().playing());
}

void BackendOpenTest::kindOfAndStamps()
{
    // The kind follows from the suffix, whatever its case, and a bare name is enough. An unknown
    // suffix gives an empty string.
    QCOMPARE(backend().kindOf(QStringLiteral("/x/CLIP.MKV")), QStringLiteral("video"));
    QCOMPARE(backend().kindOf(QStringLiteral("song.flac")), QStringLiteral("audio"));
    QCOMPARE(backend().kindOf(QStringLiteral("a.jpeg")), QStringLiteral("picture"));
    QCOMPARE(backend().kindOf(QStringLiteral("notes.txt")), QString());
    const QString a = picture(path(QStringLiteral("a.png")));
    // The time ends in 123 ms on purpose: a stamp cut to whole seconds would end in 000 and fail
    // the compare.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123);
    QFile file(a);
    // Setting a file time needs an open file.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(backend().fileStamp(a), QStringLiteral("1700000000123"));
}

void BackendOpenTest::nextName()
{
    // Empty with no playlist, and again on the last item. In between it is the bare file name,
    // with its space kept and no folder.
    QCOMPARE(backend().nextName(), QString());
    const QString a = picture(path(QStringLiteral("a.png")));
    const QString b = picture(path(QStringLiteral("b c.png")));
    backend().open({a, b});
    QCOMPARE(backend().nextName(), QStringLiteral("b c.png"));
    QVERIFY(backend().next());
    QCOMPARE(backend().nextName(), QString());
}

void BackendOpenTest::trashAndUndo()
{
    const QStringList items = {picture(path(QStringLiteral("a.png"))),
                               picture(path(QStringLiteral("b.png"))),
                               picture(path(QStringLiteral("c.png")))};
    backend().open(items);
    QVERIFY(backend().next());
    QVERIFY(backend().trash());
    QVERIFY(!QFile::exists(items[1]));
    QVERIFY(QFile::exists(trashFiles() + QStringLiteral("b.png")));
    QVERIFY(QFile::exists(trashFiles() + QStringLiteral("../info/b.png.trashinfo")));
    // The item that followed moves into the gap, so c is now the current one at index 1.
    QCOMPARE(backend().playlist(), QStringList({items[0], items[2]}));
    QCOMPARE(backend().source(), QUrl::fromLocalFile(items[2]));

    QVERIFY(backend().undoTrash());
    QVERIFY(QFile::exists(items[1]));
    // Undo removes the record along with moving the file; one left behind would describe a file
    // that is no longer in the Trash.
    QVERIFY(!QFile::exists(trashFiles() + QStringLiteral("../info/b.png.trashinfo")));
    // The file returns to its old index and is shown again, even though another item was current
    // in between.
    QCOMPARE(backend().playlist(), items);
    QCOMPARE(backend().playlistIndex(), 1);
    QCOMPARE(backend().source(), QUrl::fromLocalFile(items[1]));
    // The single entry has been used up, so there is nothing more to undo.
    QVERIFY(!backend().undoTrash());
}

void BackendOpenTest::trashOnlyItemAndLast()
{
    const QStringList items = {picture(path(QStringLiteral("a.png"))),
                               picture(path(QStringLiteral("b.png")))};
    backend().open(items);
    QVERIFY(backend().next());
    QVERIFY(backend().trash());  // the last: the new last one loads
    QCOMPARE(backend().source(), QUrl::fromLocalFile(items[0]));
    QVERIFY(backend().trash());  // the only one: nothing is left
    QVERIFY(!backend().hasMedia());
    // An empty playlist has the index -1, not 0, and a further trash() is refused.
    QCOMPARE(backend().playlistIndex(), -1);
    QCOMPARE(backend().playlistCount(), 0);
    QVERIFY(!backend().trash());

    // Undo is last in, first out.
    QVERIFY(backend().undoTrash());
    QCOMPARE(backend().playlist(), QStringList{items[0]});
    QVERIFY(backend().undoTrash());
    QCOMPARE(backend().playlist(), items);
    QCOMPARE(backend().playlistIndex(), 1);
}

void BackendOpenTest::undoRefusedWhenPathTaken()
{
    const QString a = picture(path(QStringLiteral("a.jpg")));
    const QString b = picture(path(QStringLiteral("b.jpg")));
    backend().open({a, b});
    QVERIFY(backend().trash());
    // Another file now occupies the original path. Undo must refuse, as moving the old file back
    // would destroy this one.
    writeFile(a, "blocker");
    QSignalSpy notices(&backend(), &Backend::notice);
    QVERIFY(!backend().undoTrash());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Could not put a.jpg back."));
    // The content is compared as well, because a file of that name would exist even if it had been
    // overwritten.
    QCOMPARE(readFile(a), QByteArray("blocker"));
    // The entry stays, so the undo works once the way is clear.
    QFile::remove(a);
    QVERIFY(backend().undoTrash());
    QCOMPARE(backend().playlist(), QStringList({a, b}));
}

void BackendOpenTest::failedTrashChangesNothing()
{
    const QString a = picture(path(QStringLiteral("a.jpg")));
    const QString b = picture(path(QStringLiteral("b.jpg")));
    backend().open({a, b});
    settle();
    // The file vanishes behind the backend's back, so the move to the Trash has to fail while the
    // playlist still lists it.
    QFile::remove(a);
    QSignalSpy notices(&backend(), &Backend::notice);
    QSignalSpy media(&backend(), &Backend::mediaChanged);
    QVERIFY(!backend().trash());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Could not move a.jpg to the Trash."));
    QCOMPARE(media.size(), 0);
    QCOMPARE(backend().playlist(), QStringList({a, b}));
    // A failed move leaves no undo entry; otherwise undo would try to bring back a file that was
    // never moved.
    QVERIFY(!backend().undoTrash());
}

void BackendOpenTest::trashNeedsNoDataHome()
{
    // Qt 6.4 does not fail without a data home: it moves the file into a
    // "files" folder under the current one and calls that the Trash.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QVERIFY(QDir(dataHome).removeRecursively());
    const QString a = picture(path(QStringLiteral("work/a.png")));
    const QString old = QDir::currentPath();
    // The current folder is set to the picture's own, so a Trash made in the wrong place would
    // appear as work/files, which is checked below.
    QDir::setCurrent(path(QStringLiteral("work")));
    backend().open({a});
    // Kept in a variable because QVERIFY returns from the function on failure, which would skip
    // the step back to the old folder.
    const bool trashed = backend().trash();
    QDir::setCurrent(old);
    QVERIFY(trashed);
    QVERIFY(QFile::exists(trashFiles() + QStringLiteral("a.png")));
    QVERIFY(!QFile::exists(path(QStringLiteral("work/files/a.png"))));
    QVERIFY(backend().undoTrash());
    QVERIFY(QFile::exists(a));
}

void BackendOpenTest::awkwardNames_data()
{
    QTest::addColumn<QString>("name");
    // Each name upsets a different step: a dash looks like an option, a leading colon marks a Qt
    // resource path, %1 is a placeholder for QString::arg, and a percent sign has to be escaped in
    // a URL.
    QTest::newRow("spaces") << QStringLiteral("a b  c.png");
    QTest::newRow("quotes") << QStringLiteral("it's \"x\".png");
    QTest::newRow("newline") << QStringLiteral("two\nlines.png");
    QTest::newRow("leading dash") << QStringLiteral("-rf.png");
    QTest::newRow("leading colon") << QStringLiteral(":x.png");
    QTest::newRow("markup") << QStringLiteral("<img src=x.png><b>x.png");
    QTest::newRow("percent") << QStringLiteral("100% %1.png");
}

void BackendOpenTest::awkwardNames()
{
    QFETCH(QString, name);
    // A second picture, so that the listing has a neighbour to add and the playlist count shows
    // when it has arrived.
    const QString other = picture(path(QStringLiteral("zzz.png")));
    const QString file = picture(path(name));
    QVERIFY(!file.isEmpty());
    QSignalSpy listed(&backend(), &Backend::playlistChanged);
    backend().open({file});
    QCOMPARE(backend().fileName(), name);
    QTRY_COMPARE(backend().playlistCount(), 2);
    // Where the name sorts against zzz.png differs from row to row, so the item is looked up
    // through the current index.
    QCOMPARE(backend().playlist().at(backend().playlistIndex()), file);
    QTRY_VERIFY(!backend().pictureSource().isEmpty());
    // The name has to survive the way into a URL and back; "100% %1.png" would come out changed if
    // the percent signs were not escaped.
    QCOMPARE(backend().pictureSource().toLocalFile(), file);
    QVERIFY(backend().error().isEmpty());
    QVERIFY(backend().trash());
    // The trashed file keeps its exact name, and undo has to find its way back to the same path
    // from there.
    QVERIFY(QFile::exists(trashFiles() + name));
    QCOMPARE(backend().playlist(), QStringList{other});
    QVERIFY(backend().undoTrash());
    QVERIFY(QFile::exists(file));
}

PELMORA_GUI_TEST_MAIN(BackendOpenTest)
#include "tst_backendopen.moc"
