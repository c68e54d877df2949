/*
 * Accepts clients on a Unix socket, records what they send and answers them, all in one thread
 * around poll(). The constructor listens before it starts that thread, so clients can connect as
 * soon as it returns. m_mutex guards m_connections, which the test's thread reads too, and
 * m_changed wakes waitAllClosed(). Closed connections keep their place in the list, so an index
 * stays valid for the server's whole life.
 */
#include "localsocketserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

LocalSocketServer::LocalSocketServer(const QString &path, std::optional<QByteArray> reply)
    : m_path(path), m_reply(std::move(reply))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A socket file left at the path would make bind() fail.
    QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name needs room for its closing zero, hence >=: of the 108 bytes Linux has here, a name
    // may take 107. Any early return leaves m_listenFd at -1, which listening() reports.
    if (size_t(name.size()) >= sizeof address.sun_path || pipe2(m_wakeFds, O_CLOEXEC) != 0)
        return;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return;
    }
    m_listenFd = fd;
    m_thread = std::thread([this] { run(); });
}

LocalSocketServer::~LocalSocketServer()
{
    // There is a thread only if the constructor got to its end. The byte wakes its poll(), and the
    // join comes before the closing so that run() never uses a closed descriptor.
    if (m_thread.joinable()) {
        const char stop = 's';
        [[maybe_unused]] const ssize_t written = write(m_wakeFds[1], &stop, 1);
        m_thread.join();
    }
    for (const Connection &connection : std::as_const(m_connections))
        close(connection.fd);
    for (int fd : {m_listenFd, m_wakeFds[0], m_wakeFds[1]})
        if (fd >= 0)
            close(fd);
    QFile::remove(m_path);
}

int LocalSocketServer::connections() const
{
    std::lock_guard lock(m_mutex);
    return int(m_connections.size());
}

QByteArray LocalSocketServer::received(int i) const
{
    std::lock_guard lock(m_mutex);
    return i < m_connections.size() ? m_connections.at(i).bytes : QByteArray();
}

bool LocalSocketServer::waitAllClosed(int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // True at once while no client has been accepted, since all_of holds for an empty list.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return std::all_of(m_connections.cbegin(), m_connections.cend(),
                           [](const Connection &c) { return c.closed; });
    });
}

void LocalSocketServer::run()
{
    for (;;) {
        // Rebuilt each round to take in new connections and drop closed ones, which would
        // otherwise make poll() return at once every time.
        QList<pollfd> fds{pollfd{m_wakeFds[0], POLLIN, 0}, pollfd{m_listenFd, POLLIN, 0}};
        QList<int> open; // indices into m_connections, in the order of fds after the first two
        {
            // Released before poll(), so that the test's thread can read the records while this
            // one waits.
            std::lock_guard lock(m_mutex);
            for (int i = 0; i < m_connections.size(); ++i)
                if (!m_connections.at(i).closed) {
                    fds.append(pollfd{m_connections.at(i).fd, POLLIN, 0});
                    open.append(i);
                }
        }
        if (poll(fds.data(), nfds_t(fds.size()), -1) < 0)
            continue;
        if (fds.at(0).revents)
            return;
        if (fds.at(1).revents & POLLIN) {
            const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Connection connection;
                connection.fd = fd;
                std::lock_guard lock(m_mutex);
                m_connections.append(connection);
            }
        }
        // open was filled before the accept above, so a new connection waits for the next round.
        // If connection 0 is closed and 1 is open, open is {1} and fds.at(2) belongs to connection
        // 1.
        for (int k = 0; k < open.size(); ++k) {
            if (!fds.at(k + 2).revents)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds.at(k + 2).fd, buffer, sizeof buffer);
            std::lock_guard lock(m_mutex);
            Connection &connection = m_connections[open.at(k)];
            // 0 means the client closed its end, a negative value an error. Both only mark the
            // connection; the destructor closes the descriptor.
            if (n <= 0) {
                connection.closed = true;
            } else {
                connection.bytes.append(buffer, n);
                if (m_reply && !connection.answered) {
                    connection.answered = true;
                    [[maybe_unused]] const ssize_t written = write(connection.fd, m_reply->constData(), m_reply->size());
                }
            }
            m_changed.notify_all();
        }
    }
}
