#pragma once

#include "mediainfo.h"
#include "picture.h"
#include "subtitles.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// The info card's rows and the small display texts that the rows, the track
// labels and the file actions share. Rows are maps with "label" and "value",
// in display order, and a row is only there when its value is not empty.
// Labels and units are translated; numbers, sizes and dates follow the
// default QLocale at the time of the call.
namespace inforows {

// Appends one row when value is not empty.
void addRow(QVariantList &rows, const QString &label, const QString &value);

// The rows of a picture: only "File" when it could not be read.
QVariantList pictureRows(const QString &fileName, const PictureInfo &picture);

// The rows of a video or song: "File" and "Problem" when the probe failed.
QVariantList mediaRows(const QString &fileName, const MediaInfo &media,
                       const QList<subtitles::SubtitleFile> &subtitleFiles);

// The familiar name of a stream's codec ("H.264"), else ffprobe's name in
// upper case.
QString codecName(const MediaStream &stream);

// "mono", "stereo", a layout such as "5.1", a bare channel count or "".
QString channelLabel(const MediaStream &stream);

// The parts that are not blank, trimmed, joined by " · ".
QString joinLabelParts(const QStringList &parts);

// "MM:SS" below an hour, "H:MM:SS" from there; anything below a second,
// negative times included, is "00:00".
QString clockText(qint64 ms);

} // namespace inforows
