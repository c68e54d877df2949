/*
 * Probes a medium's file off to the side and folds the result into the state shown for it,
 * together with what the player reports as metadata. A path held in m_medium goes through
 * startHeldProbe and startLoadJob to a task, whose answer applyMediaInfo takes in; updateMetadata
 * handles the player's side. Either may come first, so both settle the title through mediumTitle
 * and the size through turnedByProbe. Work that finishes late is matched against m_mediaGeneration
 * and dropped if the medium has changed since.
 */
#include "backend.h"

#include "filekey.h"
#include "metadatamerge.h"
#include "probe.h"
#include "task.h"

#include <QMediaMetaData>
#include <QMediaPlayer>

#include <cstdlib>
#include <utility>

namespace {

constexpr int probeTimeoutMs = 15000;

struct LoadResult
{
    MediaInfo info;
    QList<subtitles::SubtitleFile> files;
};

} // namespace

void Backend::startLoadJob(const QString &path)
{
    const qint64 generation = m_mediaGeneration;
    // Taking the offer out of the member means it serves one load at most, even when its path
    // turns out to be another file's.
    std::optional<OfferedProbe> offered = std::exchange(m_offeredProbe, std::nullopt);
    if (offered && offered->info.path != path)
        offered.reset();
    // The job works on its own captures and touches no Backend member; only the second callback
    // does.
    runTask(
        this,
        [path, offered, cancel = m_medium.cancel.flag()] {
            LoadResult result;
            // The key is read again here, just before the answer is taken:
            // a file written since the offered probe read it has another.
            if (offered && fileKey(path) == offered->fileKey)
                result.info = offered->info;
            else
                result.info = probeMedia(path, probeTimeoutMs, cancel.get());
            result.files = subtitles::sidecarFiles(path);
            return result;
        },
        [generation](Backend &self, const LoadResult &result) {
            self.applyMediaInfo(result.info, result.files, generation);
        });
}

// Called from several places: the first frame, a ready song, the end, an error. The exchange
// empties the held path, so whichever comes first starts the job and the rest do nothing.
void Backend::startHeldProbe()
{
    if (!m_medium.heldProbe.isEmpty())
        startLoadJob(std::exchange(m_medium.heldProbe, QString()));
}

void Backend::applyMediaInfo(const MediaInfo &info, const QList<subtitles::SubtitleFile> &files,
                             qint64 generation)
{
    if (generation != m_mediaGeneration)
        return;
    // Both fields must be set before the calls below: mediumTitle and turnedByProbe read
    // mediaInfo, and videoSize() answers -1 by -1 for a local file until probed is true.
    m_medium.mediaInfo = info;
    m_medium.probed = true;
    if (info.toolMissing)
        emit notice(info.error);

    m_medium.chapters.clear();
    m_medium.chapterList.clear();
    for (const MediaChapter &chapter : info.chapters) {
        // Scaled by 1000 to milliseconds: a start of 90 is stored as 90000.
        const Chapter record{qint64(chapter.start * 1000), chapter.title};
        m_medium.chapterList.append(record);
        m_medium.chapters.append(QVariantMap{{QStringLiteral("start"), record.startMs},
                                      {QStringLiteral("title"), record.title}});
    }
    updateChapter();

    if (m_player)
        m_medium.title = mediumTitle(m_player->metaData().stringValue(QMediaMetaData::Title));
    if (m_medium.title.isEmpty() && !info.title.isEmpty())
        m_medium.title = info.title;
    // The probe only fills a gap here; an artist the player has already given stays.
    if (m_medium.artist.isEmpty() && !info.artist.isEmpty())
        m_medium.artist = info.artist;
    // The info rows list the subtitle files, which the tracks hold.
    m_tracks.setProbe(m_source.toLocalFile(), info, files);
    updateInfo();
    emit metadataChanged();
    emit infoChanged();
    // A size that came before the probe was held back until now.
    m_medium.videoSize = m_medium.videoRotated ? m_medium.videoSize : turnedByProbe(m_medium.videoSize);
    // Emitted even when the size is the same as before, since videoSize() was hiding it until the
    // probe was in.
    if (m_medium.videoSize.width() > 0 && m_medium.videoSize.height() > 0)
        emit videoSizeChanged();
}

QSize Backend::turnedByProbe(QSize size) const
{
    // A size that is still the stream's own, unturned, is shown turned when
    // the probe says the stream is turned by a quarter.
    const MediaStream *stream = firstVideoStream(m_medium.mediaInfo);
    // Rotations of 90, -90 and 270 all leave 90 here; 0 and 180 leave 0 and keep the size.
    if (!stream || std::abs(stream->rotation) % 180 != 90)
        return size;
    // Matching the stream's own size makes a second call harmless: 1920x1080 becomes 1080x1920,
    // which no longer matches and is returned unchanged.
    if (size.width() > 0 && size == QSize(stream->width, stream->height))
        return size.transposed();
    return size;
}

QString Backend::mediumTitle(const QString &playerTitle) const
{
    if (!m_source.isLocalFile())
        return playerTitle.isEmpty() ? m_medium.title : playerTitle;
    // GStreamer gives a stream's title tag as the medium's title; only the
    // probe tells the container's title from the streams' own, so a local
    // file waits for it.
    if (!m_medium.probed)
        return m_medium.title;
    if (!m_medium.mediaInfo.title.isEmpty())
        return m_medium.mediaInfo.title;
    if (playerTitle.isEmpty())
        return m_medium.title;
    // A player title equal to some stream's title is taken for that stream's tag, so the present
    // title is kept.
    for (const MediaStream &stream : m_medium.mediaInfo.streams) {
        if (stream.title == playerTitle)
            return m_medium.title;
    }
    return playerTitle;
}

void Backend::updateMetadata()
{
    if (!m_player)
        return;
    const QMediaMetaData metaData = m_player->metaData();
    const metadatamerge::Shown before{m_medium.title, m_medium.artist, m_medium.videoSize, m_medium.videoRotated};
    const metadatamerge::Shown after =
        metadatamerge::merge(before, metaData, m_player->hasVideo());
    // The title comes from mediumTitle rather than from the merged result, so that a local file's
    // title still waits for the probe.
    m_medium.title = mediumTitle(metaData.stringValue(QMediaMetaData::Title));
    m_medium.artist = after.artist;
    m_medium.videoRotated = after.videoRotated;
    const QSize shownSize = after.videoRotated ? after.videoSize : turnedByProbe(after.videoSize);

    if (m_medium.coverArt.isEmpty() && !m_medium.coverArtStarted) {
        const QImage cover = metaData.value(QMediaMetaData::CoverArtImage).value<QImage>();
        if (!cover.isNull()) {
            // Metadata can change again while the cover is being encoded; the flag keeps a second
            // job from starting.
            m_medium.coverArtStarted = true;
            const qint64 generation = m_mediaGeneration;
            runTask(
                this, [cover] { return metadatamerge::coverDataUrl(cover); },
                [generation](Backend &self, const QString &url) {
                    // After a change of medium the flag belongs to the new one, so it must not be
                    // cleared here.
                    if (generation != self.m_mediaGeneration)
                        return;
                    // Cleared on failure too, so a later metadata change can try again while
                    // coverArt is empty.
                    self.m_medium.coverArtStarted = false;
                    if (url.isEmpty())
                        return;
                    self.m_medium.coverArt = url;
                    emit self.metadataChanged();
                });
        }
    }

    if (shownSize != m_medium.videoSize) {
        m_medium.videoSize = shownSize;
        emit videoSizeChanged();
    }
    emit metadataChanged();
}
