#pragma once

#include <QProcess>
#include <QString>

// Reads the X pointer's shape on a display (such as ":93") as the server
// shows it now: "blank", "hand", "arrow", or "other ..." for any other
// shape; empty when it cannot be read. One reader process serves every
// question, so that asking is cheap enough to poll.
class PointerShape
{
public:
    explicit PointerShape(const QString &display);
    ~PointerShape();
    PointerShape(const PointerShape &) = delete;
    PointerShape &operator=(const PointerShape &) = delete;

    QString now();

private:
    QProcess m_reader;
};
