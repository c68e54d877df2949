#pragma once

#include "previews.h"

#include <QSize>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// When the seek-preview atlas of one medium is built: a while after the
// medium is first ready, or after it first plays when it was opened paused
// (a folder's first item the viewer may only glance at), and again after
// any fact the build needs changes while it is still due. The build is
// called off when the schedule goes, so a medium's schedule lives in that
// medium and a new medium or a close needs nothing more than replacing it.
// A default-made schedule is off and does nothing. GUI thread only.
class PreviewSchedule
{
public:
    // What a build needs, read when the delay has run out.
    struct Facts
    {
        QString path;           // the local file; empty for anything else
        bool seekable = false;
        bool hasVideo = false;
        qint64 durationMs = 0;
        QSize videoSize;        // as shown, turned already
    };
    using ReadFacts = std::function<Facts()>;
    using Ready = std::function<void(const QString &atlasPath, const frames::PreviewLayout &layout)>;

    PreviewSchedule();
    // ready is called on the GUI thread with the atlas, at most once, and
    // never after the schedule is gone.
    PreviewSchedule(int delayMs, bool openedPaused, ReadFacts facts, Ready ready);
    PreviewSchedule(PreviewSchedule &&) noexcept;
    PreviewSchedule &operator=(PreviewSchedule &&) noexcept;
    ~PreviewSchedule();

    // The medium's first ready status.
    void mediumReady();
    // Playback started.
    void playing();
    // A fact a build needs may have changed: a build still due is tried
    // again after the delay.
    void factsChanged();

    // A build is due and has not started.
    bool pending() const;
    // The delay before the next try is running.
    bool counting() const;

    // Whether these facts allow a build.
    static bool canBuild(const Facts &facts);

private:
    struct State;
    void schedule();
    std::unique_ptr<State> m_state;
};
