#pragma once

#include <QFuture>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>

// The request box the window asks for a picture's first, screen-sized
// decode, in device pixels: a square on the longer side of the picture
// fitted to the screen, as the picture view computes it from the picture's
// upright size, the screen's size in logical pixels and its pixel ratio.
// Empty when the picture fits the screen and so decodes once, in full.
QSize screenfulBox(QSize upright, QSize screen, qreal devicePixelRatio);

// The size a picture stored at stored (before its orientation is applied)
// decodes at for a request box, as Qt Quick scales a stretched image: the
// tighter side's ratio, never enlarging. Empty for no scaling.
QSize scaledForBox(QSize stored, QSize box);

// Serves the first picture of the command line, under "image://first/picture",
// at the window's first decode size. Its decode starts on a pool thread when
// the provider is made, before any QML loads, so that it overlaps the loading
// of QML and the graphics driver. A request for another size decodes afresh.
// requestImage blocks until the decode is done; Qt Quick calls it on its
// image reader thread. The destructor waits for the decode.
class FirstPictureProvider : public QQuickImageProvider
{
public:
    FirstPictureProvider(const QString &path, QSize screen, qreal devicePixelRatio);
    ~FirstPictureProvider() override;

    static QUrl url();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    struct Decoded
    {
        QSize box;
        QImage image;
    };

    const QString m_path;
    QFuture<Decoded> m_decode;
};
