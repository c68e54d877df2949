/*
 * Turns a theme file into a Palette and supplies the built-in colours and the contrast colour used
 * beside it. readPalette collects colours and mode words line by line, fills missing names from
 * the aliases and then settles light or dark. That order matters, because the brightness test may
 * use a background that only an alias supplied. Built-in colours are never mixed into the Palette,
 * so it holds just what the theme gave.
 */
#include "palette.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace {

// Brightness of the background above which a theme without a mode word is light.
constexpr int lightSumAbove = 382;
// Luminance at which black and white contrast about equally: (0.179 + 0.05) / 0.05 and 1.05 /
// (0.179 + 0.05) both come to roughly 4.58.
constexpr double darkLuminanceUpTo = 0.179;
// Far more than any line the pattern accepts: a longer line is skipped
// without being held, so a theme file of one endless line costs no memory.
constexpr qint64 maxLineBytes = 4096;

// Undoes the sRGB curve of a channel between 0 and 1, because the luminance weights apply to
// linear light.
double linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The next line, or an empty one in place of a line longer than the bound,
// which is read to its end a piece at a time.
QByteArray readBoundedLine(QFile &file)
{
    // One byte above the bound, since this readLine ends the data with a null byte.
    char line[maxLineBytes + 1];
    const qint64 got = file.readLine(line, sizeof line);
    if (got <= 0)
        return QByteArray();
    // Data that fills the buffer is still a whole line if it ends in a newline or the file ends
    // there.
    if (got < maxLineBytes || line[got - 1] == '\n' || file.atEnd())
        return QByteArray(line, got);
    qint64 more = 0;
    while ((more = file.readLine(line, sizeof line)) > 0 && line[more - 1] != '\n') {
    }
    return QByteArray();
}

} // namespace

const QHash<QString, QColor> &defaultColors()
{
    static const QHash<QString, QColor> table{
        {QStringLiteral("accent"), QColor(QStringLiteral("#FFD60A"))},
        {QStringLiteral("background"), QColor(QStringLiteral("#0e0e10"))},
        {QStringLiteral("foreground"), QColor(QStringLiteral("#e6e6e9"))},
        {QStringLiteral("selection"), QColor(QStringLiteral("#3a3a40"))},
        {QStringLiteral("muted"), QColor(QStringLiteral("#5c5c66"))},
        {QStringLiteral("red"), QColor(QStringLiteral("#f7768e"))},
        {QStringLiteral("green"), QColor(QStringLiteral("#9ece6a"))},
        {QStringLiteral("yellow"), QColor(QStringLiteral("#e0af68"))},
        {QStringLiteral("orange"), QColor(QStringLiteral("#ff9e64"))},
        {QStringLiteral("blue"), QColor(QStringLiteral("#7aa2f7"))},
        {QStringLiteral("magenta"), QColor(QStringLiteral("#bb9af7"))},
        {QStringLiteral("cyan"), QColor(QStringLiteral("#7dcfff"))},
    };
    return table;
}

const QList<QPair<QString, QStringList>> &colorAliases()
{
    static const QList<QPair<QString, QStringList>> table{
        {QStringLiteral("background"), {QStringLiteral("bg"), QStringLiteral("color0")}},
        {QStringLiteral("foreground"), {QStringLiteral("fg"), QStringLiteral("color7")}},
        {QStringLiteral("red"), {QStringLiteral("color1")}},
        {QStringLiteral("green"), {QStringLiteral("color2")}},
        {QStringLiteral("yellow"), {QStringLiteral("color3")}},
        {QStringLiteral("blue"), {QStringLiteral("color4")}},
        {QStringLiteral("magenta"), {QStringLiteral("color5"), QStringLiteral("purple")}},
        {QStringLiteral("cyan"), {QStringLiteral("color6")}},
        {QStringLiteral("muted"), {QStringLiteral("color8"), QStringLiteral("dark_foreground")}},
        {QStringLiteral("selection"),
         {QStringLiteral("selection_background"), QStringLiteral("color8"),
          QStringLiteral("background")}},
        {QStringLiteral("orange"), {QStringLiteral("yellow")}},
    };
    return table;
}

Palette readPalette(const QString &path)
{
    Palette palette;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return palette;

    // The back-reference makes the closing quote equal the opening one, or absent if there was
    // none. A trailing # comment is allowed.
    static const QRegularExpression line(QStringLiteral(
        R"(^\s*([a-z0-9_]+)\s*=\s*(["']?)(#[0-9a-fA-F]{6}|light|dark)\2\s*(#.*)?$)"));
    QHash<QString, QString> words;
    while (!file.atEnd()) {
        const QRegularExpressionMatch match =
            line.match(QString::fromUtf8(readBoundedLine(file)).trimmed());
        if (!match.hasMatch())
            continue;
        const QString key = match.captured(1), value = match.captured(3);
        // A key given twice keeps its last value.
        if (value.startsWith(QLatin1Char('#')))
            palette.colors.insert(key, QColor::fromString(value));
        else
            words.insert(key, value);
    }

    // A theme that names only color0 gets its background from it, and then its selection from that
    // background. A colour the theme names itself is never replaced.
    for (const auto &[target, sources] : colorAliases()) {
        if (palette.colors.contains(target))
            continue;
        for (const QString &source : sources) {
            if (palette.colors.contains(source)) {
                palette.colors.insert(target, palette.colors.value(source));
                break;
            }
        }
    }

    // "mode" wins over "theme_type" when both are present.
    QString mode = words.value(QStringLiteral("mode"), words.value(QStringLiteral("theme_type")));
    // Without a word, a light.mode file beside the theme decides, then the sum of the background's
    // channels: #e0e0e0 gives 672 and is light, #0e0e10 gives 44 and is dark. With no background
    // either, the mode stays empty and counts as dark.
    if (mode.isEmpty()) {
        const QString marker = QFileInfo(path).absolutePath() + QStringLiteral("/light.mode");
        const auto background = palette.colors.constFind(QStringLiteral("background"));
        if (QFileInfo::exists(marker))
            mode = QStringLiteral("light");
        else if (background != palette.colors.cend())
            mode = background->red() + background->green() + background->blue() > lightSumAbove
                       ? QStringLiteral("light")
                       : QStringLiteral("dark");
    }
    palette.light = mode == QLatin1String("light");
    return palette;
}

// Grey #808080 has a luminance of about 0.216 and gets black; #707070, at about 0.162, gets white.
QColor readableOn(const QColor &color)
{
    const double luminance = 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF())
                             + 0.0722 * linear(color.blueF());
    return QColor(luminance > darkLuminanceUpTo ? Qt::black : Qt::white);
}
