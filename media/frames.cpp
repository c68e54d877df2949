#include "frames.h"

#include "ffmpeg.h"
#include "findtool.h"
#include "toolprocess.h"
#include "translate.h"
#include "umask.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace frames {

namespace {

constexpr int grabTimeoutMs = 60000;
constexpr int copyStartMs = 2000;
constexpr int copyFinishMs = 5000;

// Read and write for whoever the mask lets through; never execute. Qt has two
// names for the owner bits and checks either, so both are set.
QFileDevice::Permissions newFilePermissions()
{
    const int mask = processUmask();
    if (mask < 0)
        return QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::WriteOwner
               | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const int mode = 0666 & ~mask;
    QFileDevice::Permissions permissions;
    if (mode & 0400)
        permissions |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & 0200)
        permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & 0040)
        permissions |= QFileDevice::ReadGroup;
    if (mode & 0020)
        permissions |= QFileDevice::WriteGroup;
    if (mode & 0004)
        permissions |= QFileDevice::ReadOther;
    if (mode & 0002)
        permissions |= QFileDevice::WriteOther;
    return permissions;
}

// wl-copy, when it is found and there is a Wayland display; else empty.
QString waylandCopier()
{
    return qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? QString() : findTool(QStringLiteral("wl-copy"));
}

} // namespace

QImage grabFrame(const QString &path, QString *error, double seconds)
{
    const QString at = QString::number(std::max(seconds, 0.0), 'f', 3);
    const QString input = localFileArgument(path);
    // Seeking before the input makes ffmpeg decode forward to the exact time;
    // "V" passes over cover art.
    const QByteArray png = ffmpeg({QStringLiteral("-ss"), at, QStringLiteral("-i"), input,
                                   QStringLiteral("-map"), QStringLiteral("0:V:0"),
                                   QStringLiteral("-frames:v"), QStringLiteral("1"),
                                   QStringLiteral("-f"), QStringLiteral("image2pipe"),
                                   QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-")},
                                  grabTimeoutMs, error, ChildPriority::Normal, nullptr);
    if (png.isEmpty()) {
        // Past the end ffmpeg succeeds without writing anything.
        if (error && error->isEmpty())
            *error = pelmoraTr("There is no frame at that time.");
        return QImage();
    }
    QImage image = QImage::fromData(png, "PNG");
    if (image.isNull() && error)
        *error = pelmoraTr("ffmpeg gave a frame that could not be read.");
    return image;
}

bool savePng(const QImage &image, const QString &path, QString *error)
{
    QSaveFile file(path);
    // Writing in place would leave a torn file behind on failure.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG", -1)) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    file.setPermissions(QFileInfo::exists(path) ? QFile::permissions(path) : newFilePermissions());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool canCopyPng()
{
    return !waylandCopier().isEmpty();
}

bool copyPng(const QByteArray &png)
{
    const QString program = waylandCopier();
    if (program.isEmpty())
        return false;
    QProcess process;
    process.start(program, {QStringLiteral("--type"), QStringLiteral("image/png")}, QIODevice::ReadWrite);
    if (!process.waitForStarted(copyStartMs))
        return false;
    process.write(png);
    process.closeWriteChannel();
    if (!process.waitForFinished(copyFinishMs)) {
        // Ended here rather than by the process object's destructor, which
        // would warn about it.
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace frames
