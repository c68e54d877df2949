#include "pipewriter.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

PipeWriter::PipeWriter(const QString &path)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    m_made = ::mkfifo(name.constData(), 0644) == 0;
    if (!m_made)
        return;
    m_writer = std::thread([this, name] {
        const int fd = ::open(name.constData(), O_WRONLY);
        if (!m_ending.load())
            m_released.store(fd >= 0);
        if (fd >= 0)
            ::close(fd);
    });
}

PipeWriter::~PipeWriter()
{
    if (!m_made)
        return;
    m_ending.store(true);
    // A reader of our own lets the waiting open() return.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
    m_writer.join();
    if (fd >= 0)
        ::close(fd);
}

int bindSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
