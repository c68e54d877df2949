#pragma once

#include "backend.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

// The window's video output for a Backend under test, given to it as the
// QML output is: it counts the valid frames that reach it, as they reach
// it on the decoder thread, and keeps the last one and every frame's start.
// Frames themselves are not kept: each holds a buffer of the decoder's
// small pool. Needs the backend library, so only backend tests include it:
//     FrameOutput output(backend);
//     backend.open({clip});
//     QTRY_VERIFY(output.count() > 0);
class FrameOutput
{
public:
    explicit FrameOutput(Backend &backend) : m_backend(&backend)
    {
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_sink,
                         [this](const QVideoFrame &frame) {
                             if (!frame.isValid())
                                 return;
                             const QMutexLocker lock(&m_mutex);
                             m_last = frame;
                             m_startsMs << frame.startTime() / 1000;
                         },
                         Qt::DirectConnection);
        backend.setVideoSink(&m_sink);
    }
    // Taken from the Backend first, so that no decoder thread still writes
    // to the sink while it goes.
    ~FrameOutput()
    {
        if (m_backend)
            m_backend->setVideoSink(nullptr);
    }
    FrameOutput(const FrameOutput &) = delete;
    FrameOutput &operator=(const FrameOutput &) = delete;

    qsizetype count() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_startsMs.size();
    }
    QVideoFrame last() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_last;
    }
    // Whether a frame starting within toleranceMs of ms has arrived.
    bool reached(qint64 ms, qint64 toleranceMs) const
    {
        const QMutexLocker lock(&m_mutex);
        for (const qint64 start : m_startsMs) {
            if (qAbs(start - ms) <= toleranceMs)
                return true;
        }
        return false;
    }
    // Forgets what came so far. A frame already on its way may still be
    // counted after this.
    void clear()
    {
        const QMutexLocker lock(&m_mutex);
        m_last = QVideoFrame();
        m_startsMs.clear();
    }

private:
    QPointer<Backend> m_backend;
    QVideoSink m_sink;
    mutable QMutex m_mutex;
    QVideoFrame m_last;       // guarded by m_mutex
    QList<qint64> m_startsMs; // guarded by m_mutex
};
