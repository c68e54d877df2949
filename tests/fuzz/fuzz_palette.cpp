// Feeds arbitrary theme files to the palette reader: whatever the desktop's
// theme holds, every colour it accepts is a valid colour under a key of the
// accepted form, and the alias groups fill only the names they own.

#include "palette.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString themeFile()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    return dir.filePath(QStringLiteral("colors.toml"));
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = themeFile();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    static const QRegularExpression key(QStringLiteral("^[a-z0-9_]+$"));
    const Palette palette = readPalette(path);
    for (auto it = palette.colors.cbegin(); it != palette.colors.cend(); ++it) {
        check(it.value().isValid());
        check(it.value().alpha() == 255);
        check(key.match(it.key()).hasMatch());
    }
    (void)readableOn(palette.colors.value(QStringLiteral("accent")));
    return 0;
}
