/*
 * Runs ffmpeg to make test media and reference pictures, and copies files under fresh names.
 * Generated media lands in one temporary folder for the whole process, where the file name alone
 * is the cache key, so testVideo puts its length, size and rate into the name.
 */
#include "fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtDebug>

#include <atomic>

QString fixtureFolder()
{
    // Static, so the first call makes the folder and a normal exit of the process removes it with
    // its contents.
    static QTemporaryDir dir;
    return dir.path();
}

QString fixture(const QString &name, const QStringList &args)
{
    const QString path = fixtureFolder() + QLatin1Char('/') + name;
    // Only the name is compared, not args: a name must stand for one set of arguments.
    if (QFileInfo::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                             QStringLiteral("-y")}
                     + args + QStringList{path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed for" << name << ffmpeg.readAllStandardError();
        return QString();
    }
    return path;
}

QString testVideo(double seconds, const QString &size, int rate)
{
    // 2.0 becomes "2", so the defaults give video-2s-320x240-25.mp4.
    const QString length = QString::number(seconds);
    return fixture(QStringLiteral("video-%1s-%2-%3.mp4").arg(length, size).arg(rate),
                   {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(length),
                    QStringLiteral("-g"), QString::number(rate), QStringLiteral("-pix_fmt"),
                    QStringLiteral("yuv420p")});
}

QImage referenceFrame(const QString &video, const QString &at)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("reference.png"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                  QStringLiteral("-ss"), at, QStringLiteral("-i"), video, QStringLiteral("-frames:v"),
                  QStringLiteral("1"), out});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed for a reference frame" << ffmpeg.readAllStandardError();
        return QImage();
    }
    // The picture is loaded into memory here, before dir goes and deletes the file.
    return QImage(out);
}

QString freshCopy(const QString &source, const QString &folder)
{
    static std::atomic<int> copies = 0;
    // QFile::copy does not overwrite, so the counter keeps names apart: copy1-a.mp4, then
    // copy2-a.mp4.
    const QString target = folder + QStringLiteral("/copy%1-").arg(++copies) + QFileInfo(source).fileName();
    return QFile::copy(source, target) ? target : QString();
}
