#pragma once

#include <QString>

#include <atomic>
#include <thread>

// A writer waiting at a named pipe that it makes. Opening a pipe for writing
// blocks until some reader opens it, so the writer is released exactly when
// the code under test opened the pipe, however briefly: a test can prove
// that nothing opened it.
//     PipeWriter pipe(dir.filePath("clip.mp4"));
//     ... run the program on it ...
//     QVERIFY(!pipe.released());
class PipeWriter
{
public:
    explicit PipeWriter(const QString &path);
    // Releases a writer still waiting (by opening the pipe itself) and joins it.
    ~PipeWriter();
    PipeWriter(const PipeWriter &) = delete;
    PipeWriter &operator=(const PipeWriter &) = delete;

    bool made() const { return m_made; }
    // True once a reader opened the pipe.
    bool released() const { return m_released.load(); }

private:
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_ending{false};
    std::thread m_writer;
};

// Makes a Unix socket bound at path (as a service would), kept until closed;
// -1 when it could not be made.
int bindSocket(const QString &path);
