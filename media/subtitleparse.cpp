/*
 * Turns WebVTT text into cues sorted by start time and finds the text showing at a position. parse
 * scans the lines, reads times with parseTime and text with cleanLine, drops unusable cues, then
 * sorts the rest and fills maxEndMs. textAt relies on both that order and maxEndMs, so a list
 * changed after parse needs both restored first.
 */
#include "subtitles.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace subtitles {

namespace {

// No medium runs for anything near this long; it keeps the arithmetic of a
// hostile timestamp far away from overflow.
constexpr qint64 maxTimeMs = qint64(1) << 53;

const QRegularExpression &timingLine()
{
    // The pattern is not anchored at the end, so cue settings after the second time are ignored.
    static const QRegularExpression re(QStringLiteral("^\\s*([\\d:.,]+)\\s*-->\\s*([\\d:.,]+)"));
    return re;
}

const QRegularExpression &markup()
{
    // Tags in angle brackets and positioning overrides such as {\an8}.
    static const QRegularExpression re(QStringLiteral("<[^>]*>|\\{\\\\[^}]*\\}"));
    return re;
}

QString cleanLine(QString line)
{
    // Tags go before entities are decoded, so an escaped "&lt;i&gt;" stays visible as "<i>".
    line.remove(markup());
    // &amp; last, so that an escaped entity stays as written.
    line.replace(QLatin1String("&lt;"), QLatin1String("<"));
    line.replace(QLatin1String("&gt;"), QLatin1String(">"));
    line.replace(QLatin1String("&nbsp;"), QString(QChar(0x00A0)));
    line.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return line.trimmed();
}

} // namespace

// Takes "m:s" or "h:m:s" with a comma or point before the fraction: "00:01:02,500" gives 60000 +
// 2500 = 62500. A part that is no number counts as 0; a wrong number of parts or a value out of
// range gives -1.
qint64 parseTime(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2 && parts.size() != 3)
        return -1;
    const bool withHours = parts.size() == 3;
    const qint64 hours = withHours ? parts.at(0).toLongLong() : 0;
    const qint64 minutes = parts.at(withHours ? 1 : 0).toLongLong();
    QString secondsText = parts.last();
    secondsText.replace(QLatin1Char(','), QLatin1Char('.'));
    double seconds = secondsText.toDouble();
    if (std::isnan(seconds))
        seconds = 0;

    const double secondsMs = seconds * 1000.0;
    const auto fits = [](qint64 value, qint64 limit) { return value <= limit && value >= -limit; };
    // Each part is limited before it is multiplied, so no product exceeds maxTimeMs and the sum of
    // three stays well inside 64 bits.
    if (!fits(hours, maxTimeMs / 3600000) || !fits(minutes, maxTimeMs / 60000)
        || !(std::abs(secondsMs) <= double(maxTimeMs)))
        return -1;
    return hours * 3600000 + minutes * 60000 + std::llround(secondsMs);
}

QList<Cue> parse(const QString &text)
{
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));

    QList<Cue> cues;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QRegularExpressionMatch timing = timingLine().match(lines.at(i));
        ++i;
        if (!timing.hasMatch())
            continue;
        const qint64 start = parseTime(timing.captured(1));
        const qint64 end = parseTime(timing.captured(2));

        QStringList textLines;
        for (; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (line.trimmed().isEmpty())
                break;
            const QString cleaned = cleanLine(line);
            if (!cleaned.isEmpty())
                textLines.append(cleaned);
        }
        // The blank line that ended the text is never a timing line.
        ++i;

        // With start known to be at least 0, end <= start also catches an end of -1. The cue's
        // text lines are already consumed, so a dropped cue leaves nothing behind.
        if (start < 0 || end <= start || textLines.isEmpty())
            continue;
        Cue cue;
        cue.startMs = start;
        cue.endMs = end;
        cue.text = textLines.join(QLatin1Char('\n'));
        cues.append(std::move(cue));
    }

    // The stable sort keeps cues with the same start in file order, which is the order textAt
    // shows them in.
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Cue &a, const Cue &b) { return a.startMs < b.startMs; });
    // Each cue stores the latest end among itself and those before it: ends of 5000, 2000 and 7000
    // give 5000, 5000 and 7000.
    qint64 maxEnd = 0;
    for (Cue &cue : cues) {
        maxEnd = std::max(maxEnd, cue.endMs);
        cue.maxEndMs = maxEnd;
    }
    return cues;
}

QString textAt(const QList<Cue> &cues, qint64 positionMs)
{
    // Every cue before the first one that starts later has started by now.
    auto it = std::upper_bound(cues.cbegin(), cues.cend(), positionMs,
                               [](qint64 position, const Cue &cue) { return position < cue.startMs; });
    QStringList showing;
    while (it != cues.cbegin()) {
        --it;
        // No cue from here back ends later than maxEndMs, so the walk can stop. Testing endMs
        // instead would miss a long early cue behind a short one.
        if (positionMs >= it->maxEndMs)
            break;
        // The end is exclusive. The walk runs backwards, so prepending restores start order.
        if (positionMs < it->endMs)
            showing.prepend(it->text);
    }
    return showing.join(QLatin1Char('\n'));
}

} // namespace subtitles
