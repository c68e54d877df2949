#include "subtitles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Subtitle text comes from any file beside a video or inside one: the parser
// must survive anything, and its cues must keep the promises the lookup
// relies on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size < 64)
        subtitles::parseTime(text);

    const QList<subtitles::Cue> cues = subtitles::parse(text);
    qint64 maxEnd = 0;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const subtitles::Cue &cue = cues.at(i);
        maxEnd = std::max(maxEnd, cue.endMs);
        if (cue.startMs < 0 || cue.endMs <= cue.startMs || cue.text.isEmpty() || cue.maxEndMs != maxEnd)
            std::abort();
        if (i > 0 && cues.at(i - 1).startMs > cue.startMs)
            std::abort();
    }

    // Look up around every cue edge, where off-by-one faults live.
    for (qsizetype i = 0; i < cues.size() && i < 64; ++i) {
        const subtitles::Cue &cue = cues.at(i);
        for (qint64 position : {cue.startMs - 1, cue.startMs, cue.endMs - 1, cue.endMs}) {
            const QString shown = subtitles::textAt(cues, position);
            const bool inside = position >= cue.startMs && position < cue.endMs;
            if (inside && !shown.contains(cue.text))
                std::abort();
        }
    }
    return 0;
}
