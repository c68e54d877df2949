/*
 * Turns bursts of file system notices about one picture into a single reload signal. Notices for
 * the file, and folder notices once the file is back after dropping out of the watch, restart one
 * single-shot countdown; if the file exists when it runs out, reloadDue goes out. An empty m_path
 * means that nothing is watched, and the handlers then return at once.
 */
#include "picturewatch.h"

#include <QFileInfo>

namespace {

constexpr int reloadDelayMs = 300;

} // namespace

PictureWatch::PictureWatch(QObject *parent) : QObject(parent)
{
    m_countdown.setSingleShot(true);
    m_countdown.setInterval(reloadDelayMs);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &PictureWatch::onFileChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &PictureWatch::onFolderChanged);
    connect(&m_countdown, &QTimer::timeout, this, &PictureWatch::onCountdown);
}

void PictureWatch::watch(const QString &path)
{
    stop();
    m_path = path;
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    m_watcher.addPath(file.filePath());
    m_watcher.addPath(file.absolutePath());
}

void PictureWatch::stop()
{
    m_countdown.stop();
    m_path.clear();
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
}

void PictureWatch::onFileChanged(const QString &path)
{
    if (m_path.isEmpty() || path != m_path)
        return;
    // Starting a running timer begins its delay again: at 300 ms, changes at 0 and 200 give one
    // reload at 500.
    m_countdown.start();
    emit fileChanged();
}

void PictureWatch::onFolderChanged()
{
    // Only a picture that dropped out of the watch matters here; changes to
    // a watched file arrive through onFileChanged.
    if (m_path.isEmpty())
        return;
    if (!m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
        m_countdown.start();
}

void PictureWatch::onCountdown()
{
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return;
    // A file replaced by renaming drops out of the watch.
    if (!m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
    emit reloadDue();
}
