// Feeds arbitrary files to the positions store as if another copy of the
// program, an older one or a damaged disk had left them: every write must
// still keep what it stores, stay within the entry limit, keep members it
// does not know, and forgetting must remove.

#include "store.h"
#include "storewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Every write syncs the file to disk: in memory where the machine has that.
QString scratch()
{
    const QString memory = QStringLiteral("/dev/shm");
    return QFileInfo(memory).isWritable() ? memory + QStringLiteral("/fuzz_positions-XXXXXX")
                                          : QString();
}

struct Place
{
    QTemporaryDir dir = scratch().isEmpty() ? QTemporaryDir() : QTemporaryDir(scratch());
    QString store = dir.filePath(QStringLiteral("state/positions.json"));
    QString media = dir.filePath(QStringLiteral("clip.mkv"));
    QString key;

    Place()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("state")));
        QFile file(media);
        if (!file.open(QIODevice::WriteOnly) || file.write("a clip") != 6)
            std::abort();
        file.close();
        key = fileKey(media);
        if (key.isEmpty())
            std::abort();
    }
};

Place &place()
{
    static Place p;
    return p;
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

int entries(const QJsonObject &root)
{
    return int(root.value(QLatin1String("files")).toObject().size());
}

// The root without "files": what a position write must leave as it was.
QJsonObject rest(QJsonObject root)
{
    root.remove(QLatin1String("files"));
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Place &p = place();
    {
        QFile file(p.store);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QJsonObject before = readStore(p.store);
    (void)loadPosition(p.store, p.media);
    (void)loadPreferences(p.store);

    // The position comes from the input too, so odd values are tried.
    qint64 position = 1;
    if (size >= sizeof position)
        std::memcpy(&position, data + size - sizeof position, sizeof position);
    if (position < 0)
        position = -(position + 1);

    storePosition(p.store, p.key, position);
    const QJsonObject stored = readStore(p.store);
    check(entries(stored) <= maxStoredFiles);
    check(rest(stored) == rest(before));
    // Pruning keeps the newest; the new entry is of now, so it goes only
    // when the input holds the limit's worth of entries from the future.
    if (entries(before) < maxStoredFiles)
        check(loadPosition(p.store, p.media) == position);

    forgetPosition(p.store, p.media);
    const QJsonObject forgotten = readStore(p.store);
    check(loadPosition(p.store, p.media) == -1);
    check(!forgotten.value(QLatin1String("files")).toObject().contains(p.key));
    check(entries(forgotten) <= maxStoredFiles);

    const QJsonValue volume(double(position % 1000) / 10.0);
    savePreference(p.store, QStringLiteral("volume"), volume);
    const QJsonObject merged = readStore(p.store);
    check(loadPreferences(p.store).value(QLatin1String("volume")) == volume);
    check(entries(merged) <= maxStoredFiles);
    return 0;
}
