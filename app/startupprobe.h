#pragma once

#include "cancelflag.h"
#include "mediainfo.h"

#include <QFuture>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QQuickWindow;

// Probes the first file on a worker while the QML loads, so that the window
// can take the video's shape before it shows and ffprobe's start costs no
// time of its own. The answer reaches the window's openAt through the
// application object once the window is known, and is dropped once it is
// gone. Holds no quit lock. Going away calls the probe off and waits for it,
// so that it never posts to an application object being destroyed.
class StartupProbe
{
public:
    // On the GUI thread, after the window's answer: what ffprobe said and
    // the fileKey of the version of the file it read.
    using Probed = std::function<void(const MediaInfo &info, const QString &fileKey)>;

    explicit StartupProbe(const QString &path, Probed probed = {});
    ~StartupProbe();
    StartupProbe(const StartupProbe &) = delete;
    StartupProbe &operator=(const StartupProbe &) = delete;

    // The window to answer; until then an answer waits in the event queue.
    void answer(QQuickWindow *window);

private:
    CancelFlag m_cancel = makeCancelFlag();
    // Read and written on the GUI thread only.
    std::shared_ptr<QPointer<QQuickWindow>> m_window = std::make_shared<QPointer<QQuickWindow>>();
    QFuture<void> m_done;
};
