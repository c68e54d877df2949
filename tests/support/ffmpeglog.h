#pragma once

#include "fakeprogram.h"

// A FakeProgram named ffmpeg that runs the real ffmpeg by default; then is
// shell text to run instead ("exit 1", "exec sleep 30").
class FfmpegLog : public FakeProgram
{
public:
    explicit FfmpegLog(FakePath &fake, const QByteArray &then = FakeProgram::runReal);

    // The argument after "-ss" of every run so far, sorted by value.
    QStringList seekTimes() const;
};
