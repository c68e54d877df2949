/*
 * Turns arguments and URLs into a playlist, loads its entries one at a time, and moves files to
 * the Trash and back. Local paths go from open to openItems, which installs the list and calls
 * load; go, trash and undoTrash change the index or the list and end in load too. Opening,
 * stepping and trashing raise m_openGeneration, so a folder listing still under way cannot replace
 * a list that has since moved on. Where a resume position is to be kept, m_resume.leave(place())
 * runs before load replaces the medium.
 */
#include "backend.h"
#include "mediakind.h"
#include "pathkind.h"
#include "playlist.h"
#include "task.h"
#include "trash.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>

#include <utility>

namespace {

// A first frame that is slow to come does not keep the medium's facts away
// for longer.
constexpr int heldProbeLimitMs = 3000;

// Text without a scheme is taken as a file in the current directory, not as a host name:
// "movie.mkv" becomes a file URL.
QUrl entryUrl(const QString &entry)
{
    return QUrl::fromUserInput(entry, QDir::currentPath(), QUrl::AssumeLocalFile);
}

// A folder whose names may not be read, or that may not be entered, would
// list as empty: the user is told it can't be read instead of being shown
// nothing at all.
bool unlistableFolder(const QString &path)
{
    const QFileInfo folder(path);
    return folder.isDir() && !(folder.isReadable() && folder.isExecutable());
}

} // namespace

void Backend::open(const QStringList &arguments)
{
    const qint64 generation = ++m_openGeneration;
    QStringList paths;
    bool anyFolder = false;
    for (const QString &argument : arguments) {
        const QUrl url = entryUrl(argument);
        if (!url.isLocalFile())
            continue;
        const QFileInfo file(url.toLocalFile());
        paths << file.absoluteFilePath();
        anyFolder = anyFolder || file.isDir();
    }
    // Without a folder there is nothing to list and the paths open at once. A single folder that
    // can't be listed is passed on as an item, so that load reports it as unreadable.
    if (!anyFolder || (paths.size() == 1 && unlistableFolder(paths.first()))) {
        openItems(paths, false);
        return;
    }
    // Folders are listed in a task because that may take long; their media take the folder's place
    // among the arguments, whose order is kept.
    runTask(
        this,
        [paths] {
            QStringList items;
            for (const QString &path : paths) {
                if (QFileInfo(path).isDir())
                    items << folderMedia(path);
                else
                    items << path;
            }
            return items;
        },
        [generation](Backend &self, const QStringList &items) {
            if (self.m_openGeneration == generation)
                self.openItems(items, true);
        });
}

void Backend::openUrls(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    open(paths);
}

void Backend::openItems(const QStringList &items, bool folder)
{
    // Returning before anything is changed leaves the present playlist and medium as they were.
    if (items.isEmpty()) {
        emit nothingToOpen();
        return;
    }
    m_resume.leave(place());
    m_playlist = items;
    // The next load reads and clears this, so only the first item of a folder opens paused.
    m_pauseNextLoad = folder;
    m_playlistIndex = -1;
    load(0);
    if (folder) {
        emit folderOpened();
        return;
    }
    // A single file starts at once as a playlist of its own. Its folder's other media join the
    // list when the task is done, without loading the file again.
    if (items.size() != 1 || !m_source.isLocalFile() || QFileInfo(items.first()).isDir())
        return;
    const qint64 generation = ++m_openGeneration;
    const QString item = items.first();
    runTask(
        this, [item] { return folderSiblings(item); },
        [generation, item](Backend &self, const QStringList &siblings) {
            // The siblings belong only to the list this task was started for; a list changed in
            // the meantime is left alone.
            if (self.m_openGeneration != generation || self.m_playlist != QStringList{item})
                return;
            self.m_playlist = siblings;
            self.m_playlistIndex = std::max(0, int(siblings.indexOf(item)));
            emit self.playlistChanged();
        });
}

void Backend::load(int index)
{
    if (index < 0 || index >= m_playlist.size())
        return;
    m_playlistIndex = index;
    // Both flags are taken before the picture branch, so a picture uses them up as well and they
    // can't act on a later entry.
    const bool pause = std::exchange(m_pauseNextLoad, false);
    const bool holdProbe = std::exchange(m_holdFirstProbe, false);
    const QString entry = m_playlist.at(index);
    if (isPictureFile(entry)) {
        showPicture(entry);
        return;
    }
    ensurePlayer();
    resetMedia();
    m_source = entryUrl(entry);
    if (m_source.isLocalFile()) {
        const QFileInfo file(m_source.toLocalFile());
        const int error = localFileError(file.filePath());
        if (error != NoError) {
            // The player still holds the earlier medium, which would otherwise play on behind the
            // error.
            if (m_player) {
                stopPlayer();
                m_player->setSource(QUrl());
            }
            m_medium.errorKind = error;
            updateInfo();
            emitAllChanged();
            return;
        }
        m_resume.mediumLoaded(file.filePath());
        if (holdProbe) {
            // A second ffprobe would take the cores the player's start needs.
            m_medium.heldProbe = file.filePath();
            // If the first frame came sooner, startHeldProbe finds nothing left to do. The
            // generation keeps an old medium's timer from releasing the probe of the next one.
            QTimer::singleShot(heldProbeLimitMs, this, [this, generation = m_mediaGeneration] {
                if (generation == m_mediaGeneration)
                    startHeldProbe();
            });
        } else {
            startLoadJob(file.filePath());
        }
    } else {
        // Only local files are probed. Anything else counts as probed from the start, or
        // videoSize() and the title would wait for a result that does not come.
        m_medium.probed = true;
        m_tracks.setProbe(QString(), MediaInfo(), {});
    }
    // A folder's item opened paused may only be glanced at: its previews
    // wait for it to play.
    if (m_source.isLocalFile() && m_options.previews) {
        // The facts are fetched through a callback since duration, seekability and size are not
        // known yet at this point.
        m_medium.previews = PreviewSchedule(
            m_options.previewDelay, pause, [this] { return previewFacts(); },
            [this](const QString &atlasPath, const frames::PreviewLayout &layout) {
                onPreviewsReady(atlasPath, layout);
            });
    }
    if (m_player) {
        if (!m_player->source().isEmpty())
            stopPlayer();
        // The player ignores a source equal to its present one, so the same medium is loaded
        // afresh by way of an empty source. onPlayerSourceChanged tells the two changes apart by
        // comparing with m_source.
        if (m_player->source() == m_source)
            m_player->setSource(QUrl());
        m_player->setSource(m_source);
        m_player->setLoops(m_looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
        m_player->setPlaybackRate(m_rate);
    }
    emitAllChanged();
    if (m_player) {
        if (pause)
            m_player->pause();
        else
            m_player->play();
    }
}

int Backend::localFileError(const QString &path)
{
    switch (pathKind(path)) {
    case PathKind::Missing:
        return Missing;
    case PathKind::Unreachable:
        return Unreadable;
    case PathKind::Folder:
        // Only a folder that could not be listed becomes an item.
        return Unreadable;
    case PathKind::Pipe:
        return NamedPipe;
    case PathKind::Socket:
        return Socket;
    case PathKind::Device:
        return Device;
    case PathKind::File:
        break;
    }
    // An ordinary file still has to be readable.
    return QFileInfo(path).isReadable() ? NoError : Unreadable;
}

bool Backend::go(int index)
{
    // A refused step changes nothing: next() on the last entry returns false and the medium goes
    // on.
    if (index < 0 || index >= m_playlist.size() || index == m_playlistIndex)
        return false;
    m_resume.leave(place());
    ++m_openGeneration;
    load(index);
    return true;
}

bool Backend::next()
{
    return go(m_playlistIndex + 1);
}

bool Backend::previous()
{
    return go(m_playlistIndex - 1);
}

QString Backend::kindOf(const QString &path) const
{
    switch (mediaKind(path)) {
    case MediaKind::Picture:
        return QStringLiteral("picture");
    case MediaKind::Video:
        return QStringLiteral("video");
    case MediaKind::Audio:
        return QStringLiteral("audio");
    case MediaKind::None:
        break;
    }
    return QString();
}

QString Backend::fileStamp(const QString &path) const
{
    // The modification time in milliseconds, as text: a file written anew gets another stamp under
    // the same path.
    return QString::number(
        QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch());
}

QString Backend::nextName() const
{
    // Covers the last entry and an empty playlist, where size() - 1 is -1. An entry that is not a
    // local file is named by its full text.
    if (m_playlistIndex < 0 || m_playlistIndex >= m_playlist.size() - 1)
        return QString();
    const QString entry = m_playlist.at(m_playlistIndex + 1);
    const QUrl url = entryUrl(entry);
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : entry;
}

bool Backend::trash()
{
    if (!m_source.isLocalFile() || m_playlistIndex < 0 || m_playlistIndex >= m_playlist.size())
        return false;
    const QString path = m_source.toLocalFile();
    const QString trashedPath = moveToTrash(path);
    // The playlist is touched only after the move has worked, so a failure leaves the file loaded
    // and listed.
    if (trashedPath.isEmpty()) {
        emit notice(tr("Could not move %1 to the Trash.").arg(fileName()));
        return false;
    }
    // Nothing is stored here: a trashed file keeps no resume position.
    m_trashStack.append({path, trashedPath, m_playlistIndex});
    // The entry after the removed one slides into its index and is loaded next. If the last was
    // removed, the new last is taken: index 2 of three entries becomes min(2, 1) = 1.
    m_playlist.removeAt(m_playlistIndex);
    ++m_openGeneration;
    if (m_playlist.isEmpty())
        unloadAll();
    else
        load(std::min(m_playlistIndex, int(m_playlist.size()) - 1));
    return true;
}

bool Backend::undoTrash()
{
    if (m_trashStack.isEmpty())
        return false;
    const TrashEntry entry = m_trashStack.last();
    // A failed restore keeps its entry on the stack, so the undo can be tried again.
    if (!restoreFromTrash(entry)) {
        emit notice(tr("Could not put %1 back.").arg(QFileInfo(entry.path).fileName()));
        return false;
    }
    m_trashStack.removeLast();
    m_resume.leave(place());
    // The list may have become shorter or been replaced since. The size itself is allowed, as
    // inserting there appends: a stored index of 4 in a list of two becomes 2.
    const int index = std::clamp(entry.playlistIndex, 0, int(m_playlist.size()));
    m_playlist.insert(index, entry.path);
    ++m_openGeneration;
    load(index);
    return true;
}
