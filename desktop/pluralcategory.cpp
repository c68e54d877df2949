/*
 * Maps a language code to a plural rule and applies that rule to the size of a count. The code is
 * looked up in a table, and a switch then picks the category from the number itself or its last
 * digits. A code without a row takes the one-or-other rule, so a new Rule needs both a row and a
 * case to have an effect.
 */
#include "pluralcategory.h"

#include <QHash>

namespace {

enum class Rule {
    Other,
    ZeroOrOne,
    ZeroOrOneMillions,
    OneMillions,
    Filipino,
    Icelandic,
    Czech,
    Polish,
    Russian,
    Croatian,
    Slovenian,
    Lithuanian,
    Latvian,
    Romanian,
    Arabic,
    Hebrew,
    Irish,
    OneOther,
};

// Built on the first call; C++ makes other threads wait meanwhile, which matters because
// Translator::translate() may run on any thread.
const QHash<QString, Rule> &rules()
{
    static const QHash<QString, Rule> table = [] {
        QHash<QString, Rule> t;
        const auto add = [&t](std::initializer_list<const char *> codes, Rule rule) {
            for (const char *code : codes)
                t.insert(QString::fromLatin1(code), rule);
        };
        add({"ja", "ko", "th", "vi", "id", "ms", "zh-CN", "zh-TW"}, Rule::Other);
        add({"hi", "bn", "fa", "si"}, Rule::ZeroOrOne);
        add({"fr", "pt-BR"}, Rule::ZeroOrOneMillions);
        add({"ca", "it", "pt", "es-MX"}, Rule::OneMillions);
        add({"fil"}, Rule::Filipino);
        add({"is"}, Rule::Icelandic);
        add({"cs", "sk"}, Rule::Czech);
        add({"pl"}, Rule::Polish);
        add({"ru", "uk"}, Rule::Russian);
        add({"hr", "sr"}, Rule::Croatian);
        add({"sl"}, Rule::Slovenian);
        add({"lt"}, Rule::Lithuanian);
        add({"lv"}, Rule::Latvian);
        add({"ro"}, Rule::Romanian);
        add({"ar"}, Rule::Arabic);
        add({"he"}, Rule::Hebrew);
        add({"ga"}, Rule::Irish);
        return t;
    }();
    return table;
}

bool within(quint64 value, quint64 low, quint64 high) { return value >= low && value <= high; }

// The Slavic rows share their "one" and "few" tests and differ only in what
// the remaining counts are called.
QString eastSlavic(quint64 n, const QString &rest)
{
    // 21 is "one" and 22 is "few", while 11 and 12 to 14 go to the rest despite their last digits.
    if (n % 10 == 1 && n % 100 != 11)
        return QStringLiteral("one");
    if (within(n % 10, 2, 4) && !within(n % 100, 12, 14))
        return QStringLiteral("few");
    return rest;
}

} // namespace

QString pluralCategory(const QString &language, qint64 count)
{
    // The magnitude of the smallest qint64 only fits unsigned.
    const quint64 n = count < 0 ? quint64(0) - quint64(count) : quint64(count);
    // Zero is a multiple of a million too, but must not count as one.
    const bool millions = n != 0 && n % 1000000 == 0;
    const QString one = QStringLiteral("one"), other = QStringLiteral("other");
    const QString few = QStringLiteral("few"), many = QStringLiteral("many");
    const QString two = QStringLiteral("two"), zero = QStringLiteral("zero");

    switch (rules().value(language, Rule::OneOther)) {
    case Rule::Other:
        return other;
    case Rule::ZeroOrOne:
        return n <= 1 ? one : other;
    case Rule::ZeroOrOneMillions:
        return n <= 1 ? one : millions ? many : other;
    case Rule::OneMillions:
        return n == 1 ? one : millions ? many : other;
    case Rule::Filipino:
        // Only the last digit matters: 14 is "other", 15 is "one".
        return (n % 10 == 4 || n % 10 == 6 || n % 10 == 9) ? other : one;
    case Rule::Icelandic:
        return (n % 10 == 1 && n % 100 != 11) ? one : other;
    case Rule::Czech:
        // Tests the whole number, not its last digit: 22 is "other" here but "few" in Polish.
        return n == 1 ? one : within(n, 2, 4) ? few : other;
    case Rule::Polish:
        // Only 1 itself is "one"; 21 ends up as "many".
        if (n == 1)
            return one;
        return (within(n % 10, 2, 4) && !within(n % 100, 12, 14)) ? few : many;
    case Rule::Russian:
        return eastSlavic(n, many);
    case Rule::Croatian:
        return eastSlavic(n, other);
    case Rule::Slovenian:
        // The last two digits decide: 101 is "one", 102 "two", 103 and 104 "few".
        return n % 100 == 1 ? one : n % 100 == 2 ? two : within(n % 100, 3, 4) ? few : other;
    case Rule::Lithuanian:
        // Must come before the last-digit tests, or 11 would be "one" and 12 "few".
        if (within(n % 100, 11, 19))
            return other;
        return n % 10 == 1 ? one : within(n % 10, 2, 9) ? few : other;
    case Rule::Latvian:
        // "zero" also covers 10, 20 and 11 to 19, so 21 is "one" but 11 is not.
        if (n % 10 == 0 || within(n % 100, 11, 19))
            return zero;
        return n % 10 == 1 ? one : other;
    case Rule::Romanian:
        // 0, 2 to 19 and 101 to 119 are "few"; 20 and 100 are "other".
        return n == 1 ? one : (n == 0 || within(n % 100, 1, 19)) ? few : other;
    case Rule::Arabic:
        if (n <= 2)
            return n == 0 ? zero : n == 1 ? one : two;
        // 103 is "few" and 111 "many"; 100 to 102 match neither range and are "other".
        return within(n % 100, 3, 10) ? few : within(n % 100, 11, 99) ? many : other;
    case Rule::Hebrew:
        return n == 1 ? one : n == 2 ? two : other;
    case Rule::Irish:
        return n == 1 ? one : n == 2 ? two : within(n, 3, 6) ? few : within(n, 7, 10) ? many : other;
    case Rule::OneOther:
        break;
    }
    return n == 1 ? one : other;
}
