#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Watches the picture on screen for saves by other programs and says when
// to read it again: once a burst of writes has been quiet for the delay, so
// that an editor's quick writes give one reload. The folder is watched too:
// an editor that deletes the file and writes it anew, or renames a new file
// over it, would otherwise leave it unwatched for good. GUI thread only.
class PictureWatch : public QObject
{
    Q_OBJECT

public:
    explicit PictureWatch(QObject *parent = nullptr);

    // Watches this file from now on, and nothing else.
    void watch(const QString &path);
    // Watches nothing; a countdown running is called off.
    void stop();

    void setDelay(int ms) { m_countdown.setInterval(ms); }
    // The countdown to the next reload, -1 when none runs.
    int remainingMs() const { return m_countdown.isActive() ? m_countdown.remainingTime() : -1; }

signals:
    // A change of the file was taken in; the countdown starts afresh.
    void fileChanged();
    // The file is there and has been quiet since its last change.
    void reloadDue();

private:
    void onFileChanged(const QString &path);
    void onFolderChanged();
    void onCountdown();

    QString m_path;
    QFileSystemWatcher m_watcher;
    QTimer m_countdown;
};
