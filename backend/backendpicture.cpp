/*
 * Shows pictures: showPicture takes over from the player, readPicture probes the file in a task,
 * and applyPictureInfo turns the result into an error or a picture to show. When the file's watch
 * reports a change, reloadPicture sends it through the same probe again. The reload count makes
 * results of earlier probes stale and also changes the URL. A local file's URL stays empty until a
 * probe has named its format.
 */
#include "backend.h"
#include "imagelimit.h"
#include "task.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMediaPlayer>

bool Backend::animated() const
{
    // The window's player keeps every decoded frame: a file of many or huge
    // frames would take memory without bound and stall the window while it
    // decodes them. Such a file shows its first frame, decoded off the GUI
    // thread like any still picture, or when even that frame is too large,
    // an error (applyPictureInfo).
    return m_medium.pictureInfo.animated
        && imagelimit::animationFits(m_medium.pictureInfo.size, m_medium.pictureInfo.frames, QImageReader::allocationLimit());
}

QUrl Backend::pictureSource() const
{
    if (!m_medium.isPicture || m_medium.errorKind != NoError)
        return QUrl();
    if (m_source.isLocalFile() && m_medium.pictureInfo.format.isEmpty())
        return QUrl();
    QUrl url = m_source;
    // The fragment names the same file but makes the URL differ after each reload, as with #r1 and
    // #r2, so it is not taken for the one already shown.
    if (m_medium.reloadCount > 0)
        url.setFragment(QStringLiteral("r%1").arg(m_medium.reloadCount));
    return url;
}

void Backend::showPicture(const QString &path)
{
    resetMedia();
    m_source = QUrl::fromUserInput(path, QDir::currentPath(), QUrl::AssumeLocalFile);
    m_medium.isPicture = true;
    // An existing player is emptied so the earlier medium does not play on behind the picture;
    // none is created for a picture.
    if (m_player) {
        stopPlayer();
        m_player->setSource(QUrl());
    }
    m_duration = 0;
    m_seekable = false;
    m_hasVideo = false;
    if (m_source.isLocalFile()) {
        const QFileInfo file(m_source.toLocalFile());
        m_medium.errorKind = localFileError(file.filePath());
        if (m_medium.errorKind == NoError) {
            m_medium.pictureWatch = std::make_unique<PictureWatch>();
            connect(m_medium.pictureWatch.get(), &PictureWatch::reloadDue, this,
                    &Backend::reloadPicture);
            m_medium.pictureWatch->watch(file.filePath());
            readPicture();
        }
    }
    updateInfo();
    emitAllChanged();
}

void Backend::readPicture()
{
    const QString path = m_source.isLocalFile() ? m_source.toLocalFile() : QString();
    const qint64 generation = m_mediaGeneration;
    const int reload = m_medium.reloadCount;
    runTask(
        this, [path] { return probePicture(path); },
        [generation, reload](Backend &self, const PictureInfo &info) {
            if (self.m_mediaGeneration == generation && self.m_medium.reloadCount == reload
                && self.m_medium.isPicture)
                self.applyPictureInfo(info);
        });
}

void Backend::applyPictureInfo(const PictureInfo &info)
{
    m_medium.pictureInfo = info;
    // An animation too large to play falls back to its first frame, and only if that does not fit
    // either is it an error. After a reload, a good result clears the two picture errors; errors
    // of other kinds stay.
    if (!info.error.isEmpty())
        setErrorKind(PictureFormat);
    else if (info.animated && !animated()
             && !imagelimit::stillFrameFits(info.size, QImageReader::allocationLimit()))
        setErrorKind(PictureNotShown);
    else if ((m_medium.errorKind == PictureFormat || m_medium.errorKind == PictureNotShown) && m_medium.reloadCount > 0)
        setErrorKind(NoError);
    updateInfo();
    emit pictureChanged();
    emit infoChanged();
    emit metadataChanged();
}

void Backend::reloadPicture()
{
    if (!m_medium.isPicture)
        return;
    // Raised before readPicture, which notes the count to tell its own result from those of
    // earlier probes.
    ++m_medium.reloadCount;
    readPicture();
    emit pictureChanged();
}

void Backend::rotate(int degrees)
{
    if (!m_medium.isPicture)
        return;
    // Keeps the angle within 0 to 359 for turns either way: 0 - 90 gives -90, then 270, and 270 +
    // 90 gives 0. The 64-bit sum can't overflow.
    m_medium.rotation = int(((qint64(m_medium.rotation) + degrees) % 360 + 360) % 360);
    emit rotationChanged();
}

void Backend::pictureFailed()
{
    // An error already set says more about the cause and is kept.
    if (m_medium.isPicture && m_medium.errorKind == NoError)
        setErrorKind(PictureNotShown);
}
