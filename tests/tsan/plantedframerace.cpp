// Built in ThreadSanitizer builds only, to prove that the suppressions leave
// our own races visible on GStreamer's streaming threads, whose every stack
// runs through GStreamer, GObject and GLib. Qt's player hands its frames to
// the GUI thread, so a pipeline of our own stands in for it: a probe on its
// sink, called by GStreamer itself on the streaming thread, offers each frame
// to a frame relay and then writes the size it saw without a lock, while the
// GUI thread starts a new medium on the relay and writes that size too. The
// test passes only when the sanitizer reports that race, with GStreamer as
// the probe's caller.
#include "framerelay.h"
#include "playerbackend.h"
#include "testhome.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gst/gst.h>

#include <atomic>
#include <cstdio>

namespace {

struct Stream
{
    FrameRelay relay;
    QSize lastSize;  // the planted race: written by both threads, no lock
    std::atomic<int> frames{0};
};

GstPadProbeReturn onBuffer(GstPad *, GstPadProbeInfo *, gpointer data)
{
    auto *stream = static_cast<Stream *>(data);
    const QSize size(64, 48);
    stream->relay.offer(QVideoFrame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888)));
    stream->lastSize = size;
    stream->frames.fetch_add(1, std::memory_order_relaxed);
    return GST_PAD_PROBE_OK;
}

// Lets the GUI thread run until the streaming thread has handed over a frame
// after the count seen; false when none comes.
bool waitForFrameAfter(const Stream &stream, int seen)
{
    QElapsedTimer waited;
    waited.start();
    while (stream.frames.load(std::memory_order_relaxed) <= seen) {
        if (waited.elapsed() > playerWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QGuiApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    Stream stream;

    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(
        "videotestsrc is-live=true ! video/x-raw,format=BGRA,width=64,height=48,framerate=100/1 "
        "! fakesink name=out",
        &error);
    if (!pipeline) {
        std::fprintf(stderr, "no pipeline: %s\n", error ? error->message : "?");
        return 1;
    }
    GstElement *out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    GstPad *input = gst_element_get_static_pad(out, "sink");
    gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, &stream, nullptr);
    gst_object_unref(input);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);

    bool streaming = true;
    for (int round = 0; round < 50 && streaming; ++round) {
        streaming = waitForFrameAfter(stream, stream.frames.load(std::memory_order_relaxed));
        stream.relay.newMedium(round);
        stream.lastSize = QSize(-1, -1);
        stream.relay.openGate(true);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(out);
    gst_object_unref(pipeline);
    if (!streaming) {
        std::fprintf(stderr, "no frame came from the streaming thread\n");
        return 1;
    }
    std::printf("%d frames from the streaming thread, no report\n", stream.frames.load());
    return 0;
}
