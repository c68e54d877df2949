/*
 * Brings the language codes of media tracks into one short form and finds names to show for them.
 * normalizeLanguage takes a three-letter code through the table and Qt's locale database to its
 * two-letter form, and languageName builds on that. They treat an unknown code differently: the
 * first hands it back in lower case, the second gives an empty text.
 */
#include "language.h"

#include <QHash>
#include <QLocale>

namespace {

// Qt's locale database knows the terminology codes only, while ffprobe
// passes on whatever the file's muxer wrote, often the bibliographic ones.
const QHash<QString, QString> &bibliographicToTerminology()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("ger"), QStringLiteral("deu")}, {QStringLiteral("fre"), QStringLiteral("fra")},
        {QStringLiteral("dut"), QStringLiteral("nld")}, {QStringLiteral("chi"), QStringLiteral("zho")},
        {QStringLiteral("cze"), QStringLiteral("ces")}, {QStringLiteral("gre"), QStringLiteral("ell")},
        {QStringLiteral("per"), QStringLiteral("fas")}, {QStringLiteral("rum"), QStringLiteral("ron")},
        {QStringLiteral("slo"), QStringLiteral("slk")}, {QStringLiteral("ice"), QStringLiteral("isl")},
        {QStringLiteral("baq"), QStringLiteral("eus")}, {QStringLiteral("arm"), QStringLiteral("hye")},
        {QStringLiteral("geo"), QStringLiteral("kat")}, {QStringLiteral("mac"), QStringLiteral("mkd")},
        {QStringLiteral("may"), QStringLiteral("msa")}, {QStringLiteral("bur"), QStringLiteral("mya")},
        {QStringLiteral("tib"), QStringLiteral("bod")}, {QStringLiteral("wel"), QStringLiteral("cym")},
        {QStringLiteral("alb"), QStringLiteral("sqi")},
    };
    return table;
}

} // namespace

QString normalizeLanguage(const QString &code)
{
    const QString lower = code.toLower();
    // Other lengths skip the lookup: "EN" becomes "en" and "pt-BR" becomes "pt-br".
    if (code.size() != 3)
        return lower;
    // "GER" is looked up as "ger", becomes "deu" and ends as "de"; a code that is not in the table
    // stands for itself.
    const QString terminology = bibliographicToTerminology().value(lower, lower);
    const QLocale::Language language = QLocale::codeToLanguage(terminology, QLocale::ISO639Part2);
    if (language == QLocale::AnyLanguage)
        return lower;
    const QString twoLetter = QLocale::languageToCode(language, QLocale::ISO639Part1);
    // Some languages have no two-letter code, such as "fil", and keep the one they came with.
    return twoLetter.isEmpty() ? lower : twoLetter;
}

QString languageName(const QString &code)
{
    // Undetermined, no linguistic content, uncoded and multiple languages: none of these codes
    // names a language to show.
    if (code.isEmpty() || code == QLatin1String("und") || code == QLatin1String("zxx")
        || code == QLatin1String("mis") || code == QLatin1String("mul"))
        return QString();
    const QLocale::Language language =
        QLocale::codeToLanguage(normalizeLanguage(code), QLocale::AnyLanguageCode);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QString();
    // For these the database names the default territory's or script's
    // variant ("American English", "español de España", "简体中文"), which
    // would mislabel every track of the language written elsewhere.
    if (language == QLocale::English)
        return QStringLiteral("English");
    if (language == QLocale::Spanish)
        return QString::fromUtf8("Español");
    if (language == QLocale::Chinese)
        return QString::fromUtf8("中文");
    QString name = QLocale(language, QLocale::AnyScript, QLocale::AnyTerritory).nativeLanguageName();
    // Without a native name the English one from Qt serves instead.
    if (name.isEmpty())
        name = QLocale::languageToString(language);
    // The first letter is accessed below, which an empty string does not have.
    if (name.isEmpty())
        return name;
    // Many languages write their own name in lower case; "français" becomes "Français".
    name[0] = name.at(0).toUpper();
    return name;
}
