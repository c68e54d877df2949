/*
 * Probes a file on a pool thread, then posts one queued call to the GUI thread that answers the
 * window first and the callback second.
 */
#include "startupprobe.h"

#include "filekey.h"
#include "probe.h"
#include "startup.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QtConcurrent>

StartupProbe::StartupProbe(const QString &path, Probed probed)
{
    // Captures the shared window holder, not this, so an answer still queued after destruction
    // touches no dead member.
    m_done = QtConcurrent::run(QThreadPool::globalInstance(), [window = m_window, path, cancel = m_cancel,
                                                               probed = std::move(probed)] {
        // Read before ffprobe: a file written while it runs gets another key.
        const QString key = fileKey(path);
        const MediaInfo info = probeMedia(path, 3000, cancel.get());
        const OpenAtArguments size = openAtArguments(info);
        if (cancel->load())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, size, probed, info, key] {
                if (*window)
                    QMetaObject::invokeMethod(window->data(), "openAt", Q_ARG(QVariant, size.width),
                                              Q_ARG(QVariant, size.height), Q_ARG(QVariant, size.song));
                // Runs even when the window is gone or was never set.
                if (probed)
                    probed(info, key);
            },
            Qt::QueuedConnection);
    });
}

StartupProbe::~StartupProbe()
{
    // Raised before the wait, so a worker not yet past its check returns without posting.
    m_cancel->store(true);
    m_done.waitForFinished();
}

void StartupProbe::answer(QQuickWindow *window)
{
    *m_window = window;
}
