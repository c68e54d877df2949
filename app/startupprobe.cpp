/*
 * Runs the probe on a pool thread and posts its answer to the GUI thread, where the window is
 * looked up only on delivery.
 */
#include "startupprobe.h"

#include "probe.h"
#include "startup.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QtConcurrent>

StartupProbe::StartupProbe(const QString &path)
{
    // The job copies both shared pointers, so a call still queued after this object has gone can
    // read the window pointer.
    m_done = QtConcurrent::run(QThreadPool::globalInstance(), [window = m_window, path, cancel = m_cancel] {
        const OpenAtArguments size = openAtArguments(probeMedia(path, 3000, cancel.get()));
        if (cancel->load())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, size] {
                if (*window)
                    QMetaObject::invokeMethod(window->data(), "openAt", Q_ARG(QVariant, size.width),
                                              Q_ARG(QVariant, size.height), Q_ARG(QVariant, size.song));
            },
            Qt::QueuedConnection);
    });
}

StartupProbe::~StartupProbe()
{
    // Set before the wait, so that a probe just ending skips its post.
    m_cancel->store(true);
    m_done.waitForFinished();
}

void StartupProbe::answer(QQuickWindow *window)
{
    *m_window = window;
}
