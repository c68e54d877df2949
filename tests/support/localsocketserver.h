#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// A Unix stream socket server on a thread of its own, for clients that block
// the test's thread while they talk. Each connection's first chunk of bytes
// is answered with the reply (none: the server stays silent); everything the
// client sends is recorded until it closes its end.
class LocalSocketServer
{
public:
    // Listens at path, making its folder; listening() tells whether it could.
    explicit LocalSocketServer(const QString &path, std::optional<QByteArray> reply = std::nullopt);
    ~LocalSocketServer();
    LocalSocketServer(const LocalSocketServer &) = delete;
    LocalSocketServer &operator=(const LocalSocketServer &) = delete;

    bool listening() const { return m_listenFd >= 0; }
    int connections() const;
    // The bytes of connection i so far.
    QByteArray received(int i) const;
    // Waits until every connection accepted so far has been closed by its
    // client; false when one is still open after timeoutMs.
    bool waitAllClosed(int timeoutMs) const;

private:
    struct Connection
    {
        int fd = -1;
        bool answered = false;
        bool closed = false;
        QByteArray bytes;
    };

    void run();

    const QString m_path;
    const std::optional<QByteArray> m_reply;
    int m_listenFd = -1;
    int m_wakeFds[2] = {-1, -1};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QList<Connection> m_connections;
    std::thread m_thread;
};
