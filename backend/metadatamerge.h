#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>

class QMediaMetaData;

// What the player's metadata adds to what is already shown of a medium. The
// player reports metadata several times while it opens a file, before or
// after the probe and the first frames, so every rule here must give the
// same result whichever arrives first and however often.
namespace metadatamerge {

struct Shown
{
    QString title;
    QString artist;
    QSize videoSize{-1, -1};
    bool videoRotated = false;
};

// The new state after one metadata report. hasVideo is the player's own
// report: a song never gets a size. An empty value never clears a text.
Shown merge(const Shown &before, const QMediaMetaData &metaData, bool hasVideo);

// Degrees of an orientation value, which some players give as a number and
// others as text such as "rotate-270"; 0 when it holds no number.
int orientationDegrees(const QVariant &value);

// The cover picture as a JPEG data URL, reduced to fit inside 1024 x 1024;
// empty when it cannot be encoded. Safe on any thread.
QString coverDataUrl(const QImage &cover);

} // namespace metadatamerge
