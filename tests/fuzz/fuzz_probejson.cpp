#include "mediainfo.h"
#include "probe.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

// Whatever ffprobe (or anything in its place on the PATH) prints must not
// bring the reader down, nor anything that reads the record afterwards.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray output(reinterpret_cast<const char *>(data), qsizetype(size));
    const MediaInfo info = parseProbeJson(output, QStringLiteral("/fuzz/input.mkv"));
    (void)firstVideoStream(info);
    (void)streamsOfType(info, QStringLiteral("video"));
    for (const MediaStream &stream : info.streams)
        (void)isTextSubtitle(stream);
    (void)QJsonDocument(mediaInfoJson(info)).toJson();
    return 0;
}
