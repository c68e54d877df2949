#include "framerelay.h"

#include <QMutexLocker>
#include <QVideoSink>

#include <utility>

void FrameRelay::offer(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    qint64 generation = 0;
    bool sizeChanged = false;
    bool turned = false;
    QSize displaySize;
    {
        const QMutexLocker lock(&m_frameMutex);
        // Between a change of medium and the player's new source the old
        // medium still decodes; such a frame must not become the new item's
        // picture, which copy and save frame would hand out under its name.
        if (!m_open)
            return;
        m_lastFrame = frame;
        generation = m_generation;
        if (frame.size() != m_lastFrameSize) {
            m_lastFrameSize = frame.size();
            sizeChanged = true;
            const int angle = int(frame.rotationAngle());
            turned = angle == 90 || angle == 270;
            displaySize = turned ? frame.size().transposed() : frame.size();
        }
    }
    bool forwarded = false;
    {
        const QMutexLocker lock(&m_outputMutex);
        if (m_output) {
            m_output->setVideoFrame(frame);
            forwarded = true;
        }
    }
    // The output has posted its own update by now, so whatever the
    // announcement changes is drawn in the same frame as the picture.
    if (forwarded && m_announce.load(std::memory_order_relaxed) && m_announce.exchange(false))
        emit frameOut();
    if (sizeChanged && displaySize.width() >= 0 && displaySize.height() >= 0)
        emit frameSizeChanged(generation, displaySize, turned);
}

void FrameRelay::newMedium(qint64 generation)
{
    const QMutexLocker lock(&m_frameMutex);
    m_generation = generation;
    m_lastFrame = QVideoFrame();
    m_lastFrameSize = QSize(-1, -1);
    m_open = false;
}

void FrameRelay::openGate(bool open)
{
    const QMutexLocker lock(&m_frameMutex);
    m_open = open;
}

void FrameRelay::announceNextFrame()
{
    m_announce.store(true);
}

bool FrameRelay::hasOutput() const
{
    const QMutexLocker lock(&m_outputMutex);
    return m_output != nullptr;
}

QVideoFrame FrameRelay::lastFrame() const
{
    const QMutexLocker lock(&m_frameMutex);
    return m_lastFrame;
}

void FrameRelay::setOutput(QVideoSink *output)
{
    const QVideoFrame frame = lastFrame();
    if (output) {
        connect(output, &QObject::destroyed, this, [this, output] {
            const QMutexLocker lock(&m_outputMutex);
            // An output replaced earlier may die later; it must not clear its successor.
            if (m_output == output)
                m_output = nullptr;
        });
    }
    const QMutexLocker lock(&m_outputMutex);
    m_output = output;
    if (output && frame.isValid())
        output->setVideoFrame(frame);
}

void FrameRelay::setPlayerSink(QVideoSink *sink)
{
    const QMutexLocker lock(&m_rhiMutex);
    // Sink and rendering interface can come in either order; whichever is second completes the
    // pair.
    m_playerSink = sink;
    if (sink)
        sink->setRhi(m_rhi);
}

QVideoSink *FrameRelay::takePlayerSink()
{
    const QMutexLocker lock(&m_rhiMutex);
    return std::exchange(m_playerSink, nullptr);
}

void FrameRelay::setRhi(QRhi *rhi)
{
    const QMutexLocker lock(&m_rhiMutex);
    m_rhi = rhi;
    if (m_playerSink)
        m_playerSink->setRhi(rhi);
}
