#pragma once

#include <QMutex>
#include <QObject>
#include <QSize>
#include <QVideoFrame>

#include <atomic>

class QRhi;
class QVideoSink;

// Carries the player's frames to the window. Keeps the last one for copy,
// save and the pause watch; hands each to the window's output; and holds a
// gate shut from a change of medium until the player has the new source, so
// that a frame the old medium still decodes never becomes the new item's
// picture. offer runs on a decoder thread and setRhi on the render thread;
// everything else runs on the GUI thread.
class FrameRelay : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Decoder thread: one frame of the player. Dropped while the gate is
    // shut; a frame of a new size is announced by frameSizeChanged.
    void offer(const QVideoFrame &frame);

    // A new medium, told by its generation: the last frame is forgotten and
    // the gate shut until openGate.
    void newMedium(qint64 generation);
    // The player has the new medium's source (true), or an empty source
    // on its way to it (false).
    void openGate(bool open);

    // The next frame handed to the output is announced, once, by frameOut.
    void announceNextFrame();
    bool hasOutput() const;

    // A copy, safe to keep while frames go on arriving.
    QVideoFrame lastFrame() const;

    // The window's output, or null: it is shown the last frame at once and
    // every frame from then on. An output destroyed without a word is not
    // written to.
    void setOutput(QVideoSink *output);

    // The player's own sink, which decodes into textures of the window's
    // rendering interface once there is one. Not owned.
    void setPlayerSink(QVideoSink *sink);
    QVideoSink *takePlayerSink();
    // Render thread: the window's rendering interface, or null when the
    // scene graph goes.
    void setRhi(QRhi *rhi);

signals:
    // Emitted on the decoder thread: the frames of the medium of this
    // generation now show at displaySize, turned by a quarter or not.
    void frameSizeChanged(qint64 generation, QSize displaySize, bool turned);
    // Emitted on the decoder thread, after the output has the frame that
    // announceNextFrame asked for.
    void frameOut();

private:
    mutable QMutex m_frameMutex;
    QVideoFrame m_lastFrame;          // guarded by m_frameMutex
    QSize m_lastFrameSize{-1, -1};    // guarded by m_frameMutex
    bool m_open = true;               // guarded by m_frameMutex
    qint64 m_generation = 0;          // guarded by m_frameMutex

    mutable QMutex m_outputMutex;
    QVideoSink *m_output = nullptr;   // guarded by m_outputMutex
    std::atomic<bool> m_announce{false};

    QMutex m_rhiMutex;
    QVideoSink *m_playerSink = nullptr;  // guarded by m_rhiMutex
    QRhi *m_rhi = nullptr;               // guarded by m_rhiMutex
};
