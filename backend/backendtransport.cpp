/*
 * Turns the viewer's transport commands (play, pause, stop, seek, frame step, rate, loop, chapter
 * jump) into calls on the player. Seeks, steps and chapter jumps end in seekTo, which limits the
 * target, moves the player and then brings the clock, pause check, tracks and chapter title in
 * line. They share m_medium, whose position seekTo sets at once, without waiting for the player's
 * report, so a second relative seek adds to the first.
 */
#include "backend.h"
#include "framestep.h"

#include <QMediaPlayer>

#include <algorithm>
#include <cmath>

namespace {

// A forward jump passes over a chapter that starts just ahead, and a
// backward jump soon after a chapter's start goes to the one before.
constexpr qint64 chapterAheadMs = 500;
constexpr qint64 chapterBehindMs = 3000;
constexpr double minRate = 0.25;
constexpr double maxRate = 4.0;

} // namespace

void Backend::togglePlay()
{
    if (!m_player)
        return;
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        pause();
    else
        play();
}

void Backend::play()
{
    if (!m_player || m_medium.isPicture)
        return;
    m_medium.stopped = false;
    // A seek back from the end has already cleared ended, so only a medium left at its end starts
    // again from 0.
    if (m_medium.ended) {
        m_medium.ended = false;
        emit statusChanged();
        m_player->setPosition(0);
    }
    m_player->play();
}

void Backend::pause()
{
    if (!m_player)
        return;
    m_player->pause();
    watchPause();
}

void Backend::watchPause()
{
    // A fresh Medium has no pause check, so the first pause of each medium builds it; later pauses
    // reuse it.
    if (!m_medium.pauseCheck) {
        m_medium.pauseCheck = PauseCheck(
            [this] {
                const QVideoFrame frame = frameOnScreen();
                return frame.isValid() ? frame.startTime() : qint64(-1);
            },
            [this] { return m_player && m_player->playbackState() == QMediaPlayer::PausedState; },
            [this](qint64 ms) {
                m_player->setPosition(ms);
                m_medium.position = ms;
                emit positionChanged();
            });
    }
    const QVideoFrame frame = frameOnScreen();
    // The check counts in microseconds, the position in milliseconds: position 2000 and a frame
    // stamped 1960000 start it at 2000000.
    m_medium.pauseCheck.start(
        std::max<qint64>(frame.isValid() ? frame.startTime() : 0, m_medium.position * 1000));
}

void Backend::stop()
{
    if (!m_player)
        return;
    // The place is taken first, since seekTo(0) below overwrites the position.
    m_resume.leave(place());
    m_medium.stopped = true;
    pause();
    seekTo(0);
    emit playingChanged();
}

void Backend::seek(qint64 ms)
{
    seekTo(ms);
}

void Backend::seekBy(qint64 ms)
{
    seekTo(m_medium.position + ms);
}

void Backend::seekFraction(double fraction)
{
    // NaN would pass through clamp, and its conversion to an integer is undefined.
    if (m_duration <= 0 || std::isnan(fraction))
        return;
    seekTo(qint64(std::clamp(fraction, 0.0, 1.0) * double(m_duration)));
}

void Backend::startOver()
{
    seekTo(0);
    m_resume.startedOver();
}

void Backend::stepFrame(int direction)
{
    if (!m_player || !m_seekable || !m_hasVideo)
        return;
    pause();
    const QVideoFrame frame = frameOnScreen();
    const MediaStream *stream = firstVideoStream(m_medium.mediaInfo);
    FrameStep step;
    step.positionMs = m_medium.position;
    step.lastTargetMs = m_medium.stepTarget;
    if (frame.isValid() && frame.startTime() >= 0) {
        step.frameStartUs = frame.startTime();
        step.frameEndUs = frame.endTime();
    }
    step.frameRate = stream ? stream->frameRate : 0;
    step.direction = direction;
    const qint64 target = frameStepTarget(step);
    // Only a step counted from the rate is remembered; it is what quick
    // presses add up from.
    if (step.frameRate > 0)
        m_medium.stepTarget = target;
    seekTo(target);
}

void Backend::changeRate(double delta)
{
    if (!std::isfinite(delta))
        return;
    // Snaps to quarter steps: 1.0 plus 0.3 is 1.3, times 4 is 5.2, rounded to 5, so 1.25. From a
    // quarter step, a delta under 0.125 changes nothing.
    m_rate = std::clamp(std::round((m_rate + delta) * 4) / 4, minRate, maxRate);
    if (m_player)
        m_player->setPlaybackRate(m_rate);
    emit rateChanged();
}

void Backend::resetRate()
{
    m_rate = 1.0;
    if (m_player)
        m_player->setPlaybackRate(m_rate);
    emit rateChanged();
}

void Backend::toggleLoop()
{
    m_looping = !m_looping;
    if (m_player)
        m_player->setLoops(m_looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
    emit loopingChanged();
}

void Backend::jumpChapter(int direction)
{
    if (m_medium.chapterList.isEmpty())
        return;
    if (direction > 0) {
        for (const Chapter &chapter : std::as_const(m_medium.chapterList)) {
            if (chapter.startMs > m_medium.position + chapterAheadMs) {
                seekTo(chapter.startMs);
                return;
            }
        }
        return;
    }
    for (auto it = m_medium.chapterList.crbegin(); it != m_medium.chapterList.crend(); ++it) {
        // Relies on ascending starts. With chapters at 0, 60000 and 120000, position 121000 goes
        // to 60000, while 125000 goes to 120000.
        if (it->startMs < m_medium.position - chapterBehindMs) {
            seekTo(std::max<qint64>(0, it->startMs));
            return;
        }
    }
    seekTo(0);
}

QString Backend::chapterAt(qint64 ms) const
{
    QString title;
    for (const Chapter &chapter : m_medium.chapterList) {
        // The list must be in ascending order, or this break would miss a later match. Before the
        // first chapter the title stays empty.
        if (chapter.startMs > ms)
            break;
        title = chapter.title;
    }
    return title;
}

void Backend::seekTo(qint64 ms)
{
    if (!m_player || !m_seekable)
        return;
    // An unknown duration, 0, leaves the target without an upper limit.
    qint64 target = std::max<qint64>(0, ms);
    if (m_duration > 0)
        target = std::min(target, m_duration);
    if (m_medium.ended && target < m_duration) {
        m_medium.ended = false;
        emit statusChanged();
    }
    // A pipeline that has reached its end stays on its last frame after a
    // seek until it plays again; pausing makes it show the new position.
    const bool atEnd = m_player->mediaStatus() == QMediaPlayer::EndOfMedia
                       && m_player->playbackState() != QMediaPlayer::PlayingState;
    m_player->setPosition(target);
    m_medium.clock.seeked(target);
    m_medium.pauseCheck.moveMark(target * 1000);
    if (atEnd && target < m_duration)
        m_player->pause();
    m_medium.position = target;
    emit positionChanged();
    emit seeked(target);
    m_tracks.setPosition(target);
    // Reads m_medium.position, so it must follow the assignment above.
    updateChapter();
}

void Backend::updateChapter()
{
    const QString title = chapterAt(m_medium.position);
    if (title == m_medium.chapterTitle)
        return;
    m_medium.chapterTitle = title;
    emit chapterChanged();
}
