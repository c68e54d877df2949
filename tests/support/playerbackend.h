#pragma once

#include "backend.h"
#include "fakefilepicker.h"

#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

// How long a test waits for the player to open, seek or end a generated
// clip: a second or two here, much longer under the sanitizers.
constexpr int playerWaitMs = 30000;

// A Backend for playback tests, made fresh for each test function: its own
// state file in a new folder, a chooser that only takes notes, and previews
// only when asked for. GStreamer is chosen before any player exists.
// Needs the backend library, so only backend tests include it.
class PlayerBackend
{
public:
    PlayerBackend() { qputenv("QT_MEDIA_BACKEND", "gstreamer"); }
    ~PlayerBackend() { reset(); }
    PlayerBackend(const PlayerBackend &) = delete;
    PlayerBackend &operator=(const PlayerBackend &) = delete;

    Backend &make(bool previews = false, int previewDelayMs = 200)
    {
        Backend::Options options;
        options.statePath = statePath();
        options.picker = &picker;
        options.previews = previews;
        options.previewDelay = previewDelayMs;
        backend = std::make_unique<Backend>(options);
        return *backend;
    }

    // Destroys the Backend, then waits for the work it left running.
    void reset()
    {
        backend.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    QString statePath() const { return dir.filePath(QStringLiteral("positions.json")); }

    QTemporaryDir dir;
    FakeFilePicker picker;
    std::unique_ptr<Backend> backend;
};
