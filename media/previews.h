#pragma once

#include <QMetaType>
#include <QObject>
#include <QSize>
#include <QString>

#include "cancelflag.h"

class QThreadPool;

namespace frames {

// Where each tile of a seek-preview atlas sits and which time it shows:
// tile i shows (i + 0.5) * interval seconds, in row i / columns and column
// i % columns. A count of 0 means there is no atlas.
struct PreviewLayout
{
    int count = 0;
    int columns = 10;
    QSize tileSize;
    double interval = 0;
};

PreviewLayout previewLayoutFor(double duration, QSize videoSize);

// Builds a video's seek-preview atlas in the background, at most one job at
// a time, and announces it on the GUI thread. Everything here is called on
// the GUI thread.
class Previews : public QObject
{
    Q_OBJECT

public:
    explicit Previews(QObject *parent = nullptr);
    ~Previews() override;

    // videoSize is the picture's size as shown (turned already).
    void start(const QString &path, double duration, QSize videoSize);
    void cancel();

signals:
    void ready(QString atlasPath, frames::PreviewLayout layout);

private:
    CancelFlag cancelFlag;
    // Moves on every start, cancel and destruction; a job whose generation
    // is no longer current is not announced.
    qint64 generation = 0;
};

// Two or three atlas tiles at once, so that a preview build never takes
// over the machine.
QThreadPool *tilePool();

} // namespace frames

Q_DECLARE_METATYPE(frames::PreviewLayout)
