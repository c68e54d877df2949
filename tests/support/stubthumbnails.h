#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

// Stands in for the thumbnail provider: answers every request with a plain
// picture of the size asked for (64 x 48 when none) and records what was
// asked, in order. Qt Quick calls it from its loader threads; the engine
// owns it once added, so tests keep a plain pointer.
class StubThumbnails : public QQuickImageProvider
{
public:
    struct Request
    {
        QString id;
        QSize size;
        qint64 atMs; // since the provider was made
    };

    StubThumbnails();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    QList<Request> requests() const;
    // The ids asked for, in order.
    QStringList ids() const;
    void clear();
    // Milliseconds since the provider was made, the clock of Request::atMs.
    qint64 elapsed() const { return m_clock.elapsed(); }

private:
    mutable QMutex m_mutex;
    QList<Request> m_requests;
    QElapsedTimer m_clock;
};
