#include "backend.h"
#include "filepicker.h"
#include "frames.h"
#include "inforows.h"
#include "picture.h"
#include "printing.h"
#include "task.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>

namespace {

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QByteArray();
    return bytes;
}

struct CopyResult
{
    QImage image;
    bool copied = false; // reached the Wayland clipboard
};

// On a worker thread: the Wayland clipboard through wl-copy when there is
// one; otherwise the image is left for the application's own clipboard.
CopyResult copyImage(const QImage &image)
{
    CopyResult result{image};
    if (!image.isNull() && frames::canCopyPng()) {
        const QByteArray png = pngBytes(image);
        result.copied = !png.isEmpty() && frames::copyPng(png);
    }
    return result;
}

// On the GUI thread, also after the Backend is gone: what the user copied
// still reaches a clipboard, though only a living Backend says so.
void finishCopy(Backend *self, const CopyResult &result, const QString &done, const QString &failed)
{
    if (!result.copied && !result.image.isNull()) {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            app->clipboard()->setImage(result.image, QClipboard::Clipboard);
    }
    if (self)
        emit self->notice(result.image.isNull() ? failed : done);
}

struct Editors
{
    bool quindle = false;
    bool brasky = false;
};

// Looked up once for the whole process: the controls ask on every change of
// item, and a search of the PATH each time is not worth what it would catch.
const Editors &editorsOnPath()
{
    static const Editors editors{
        !QStandardPaths::findExecutable(QStringLiteral("quindle")).isEmpty(),
        !QStandardPaths::findExecutable(QStringLiteral("brasky")).isEmpty()};
    return editors;
}

struct SaveResult
{
    bool ok = false;
    QString reason;
};

} // namespace

void Backend::openDialog()
{
    // The chooser gives up a pending save for this request, and its answer
    // will never come: the frame held for it would stay pinned until then.
    m_heldFrame = QVideoFrame();
    m_picker->open();
}

QVideoFrame Backend::frameOnScreen()
{
    // Copied at once: the frame thread replaces it while the work runs.
    return m_frames.lastFrame();
}

void Backend::copy()
{
    if (!m_medium.isPicture) {
        copyFrame();
        return;
    }
    if (!m_source.isLocalFile() || m_medium.errorKind != NoError)
        return;
    const QString path = m_source.toLocalFile();
    const int rotation = m_medium.rotation;
    runTaskToEnd(
        this, [path, rotation] { return copyImage(loadPicture(path, rotation, nullptr)); },
        [](Backend *self, const CopyResult &result) {
            finishCopy(self, result, tr("Copied the picture"), tr("Could not copy this picture."));
        });
}

void Backend::copyFrame()
{
    const QVideoFrame frame = frameOnScreen();
    if (!frame.isValid())
        return;
    const QString clock = inforows::clockText(m_medium.position);
    runTaskToEnd(
        this,
        [frame] { return copyImage(frame.toImage()); },
        [clock](Backend *self, const CopyResult &result) {
            finishCopy(self, result, tr("Copied the frame at %1").arg(clock),
                       tr("Could not copy this frame."));
        });
}

void Backend::saveFrame()
{
    const QVideoFrame frame = frameOnScreen();
    if (!frame.isValid())
        return;
    m_heldFrame = frame;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString folder = !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures
                                                                               : QDir::homePath();
    const QString base = m_source.isLocalFile()
        ? QFileInfo(m_source.toLocalFile()).completeBaseName()
        : QStringLiteral("pelmora");
    const QString time = inforows::clockText(m_medium.position).replace(QLatin1Char(':'), QLatin1Char('-'));
    // One arg() for both, so that a "%2" in the file's own name stays as it is.
    const QString name = QStringLiteral("%1-%2.png").arg(base, time);
    m_picker->save(QUrl::fromLocalFile(folder + QLatin1Char('/') + name));
}

void Backend::onSaveSelected(const QUrl &url)
{
    const QVideoFrame frame = std::exchange(m_heldFrame, QVideoFrame());
    if (!frame.isValid())
        return;
    const QString path = url.toLocalFile();
    runTask(
        this,
        [frame, path] {
            SaveResult result;
            const QImage image = frame.toImage();
            if (image.isNull())
                result.reason = tr("Could not save this frame.");
            else
                result.ok = frames::savePng(image, path, &result.reason);
            return result;
        },
        [path](Backend &self, const SaveResult &result) {
            if (result.ok)
                emit self.notice(tr("Saved %1").arg(QFileInfo(path).fileName()));
            else
                emit self.notice(tr("Could not save the frame: %1").arg(result.reason));
        });
}

void Backend::onPickerCancelled()
{
    m_heldFrame = QVideoFrame();
}

void Backend::onPickerFailed(const QString &message)
{
    m_heldFrame = QVideoFrame();
    emit notice(message);
}

void Backend::print()
{
    if (!m_medium.isPicture || !m_source.isLocalFile() || m_medium.errorKind != NoError)
        return;
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) {
        emit notice(tr("Printing needs lp, from CUPS."));
        return;
    }
    const QString path = m_source.toLocalFile();
    const QString name = fileName();
    const int rotation = m_medium.rotation;
    runTask(
        this, [lp, path, rotation] { return printing::printPicture(lp, path, rotation); },
        [name](Backend &self, const printing::Outcome &outcome) {
            if (outcome.ok)
                emit self.notice(tr("Sent %1 to the printer").arg(name));
            else
                emit self.notice(tr("Could not print: %1").arg(outcome.reason));
        });
}

void Backend::edit()
{
    const QString name = m_medium.isPicture ? QStringLiteral("Quindle") : QStringLiteral("Brasky");
    // Looked up anew, unlike canEdit: a tool installed meanwhile is found.
    const QString exe = QStandardPaths::findExecutable(name.toLower());
    if (exe.isEmpty() || !m_source.isLocalFile())
        return;
    // The clip tool takes over from here; the player stops where it is.
    if (m_player)
        m_player->pause();
    if (QProcess::startDetached(exe, {m_source.toLocalFile()}))
        emit notice(tr("Opened in %1").arg(name));
    else
        emit notice(tr("%1 could not be started.").arg(name));
}

bool Backend::canEdit() const
{
    const Editors &editors = editorsOnPath();
    if (!m_source.isLocalFile())
        return false;
    return m_medium.isPicture ? editors.quindle : editors.brasky;
}
