/*
 * Checks the translation catalogues under :/i18n against the list of keys in KEYS_FILE. The keys
 * are loaded once before the other tests; one test then compares the set of catalogue files with
 * the shipped languages, and another runs once per language. That one checks the JSON and its
 * keys, then passes every text or plural form through faultsOf, which judges placeholders, kept
 * names and script. Faults are gathered and reported together, so one run shows all that is wrong
 * with the texts of a catalogue.
 */
#include <QChar>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

// Drives both the file comparison and the per-language rows. A new language may also need an entry
// in the plural table, and in the script table if it is not written in Latin letters.
const QStringList shippedLanguages = {
    "ar", "bg", "bn", "ca", "cs", "da", "de", "el", "en", "es-MX",
    "et", "fa", "fi", "fil", "fr", "ga", "he", "hi", "hr", "hu",
    "id", "is", "it", "ja", "ko", "lt", "lv", "ms", "nl", "no",
    "pl", "pt", "pt-BR", "ro", "ru", "si", "sk", "sl", "sr", "sv",
    "sw", "ta", "th", "tr", "uk", "ur", "uz", "vi", "zh-CN", "zh-TW",
};

// Names of programs, formats and products read the same in every language.
const QStringList keptNames = {"Pelmora", "Quindle", "Brasky", "ffmpeg", "ffprobe",
                               "lp", "CUPS", "XDG", "PNG"};

// Unit texts that a language written in another script may keep in Latin letters.
const QStringList unitKeys = {"%1 MP", "%1 fps", "%1 kb/s", "%1 mm", "%1 s"};

// The plural categories the translator can pick for each catalogue; "other"
// is always allowed because it is the fallback form.
QStringList pluralCategories(const QString &language)
{
    static const QHash<QString, QStringList> table = {
        {"ja", {}}, {"ko", {}}, {"th", {}}, {"vi", {}},
        {"id", {}}, {"ms", {}}, {"zh-CN", {}}, {"zh-TW", {}},
        {"fr", {"one", "many"}}, {"pt-BR", {"one", "many"}}, {"ca", {"one", "many"}},
        {"it", {"one", "many"}}, {"pt", {"one", "many"}}, {"es-MX", {"one", "many"}},
        {"cs", {"one", "few"}}, {"sk", {"one", "few"}}, {"hr", {"one", "few"}},
        {"sr", {"one", "few"}}, {"lt", {"one", "few"}}, {"ro", {"one", "few"}},
        {"pl", {"one", "few", "many"}}, {"ru", {"one", "few", "many"}},
        {"uk", {"one", "few", "many"}}, {"sl", {"one", "two", "few"}},
        {"lv", {"zero", "one"}}, {"he", {"one", "two"}},
        {"ga", {"one", "two", "few", "many"}},
        {"ar", {"zero", "one", "two", "few", "many"}},
    };
    // The lookup returns a copy, so appending leaves the shared table alone. An unlisted language
    // such as "de" gets "one" and "other"; "ja" has an empty entry so that it gets "other" alone.
    return table.value(language, {"one"}) << "other";
}

// The script a language's own words are written in; Latin-script languages
// are absent.
QList<QChar::Script> ownScripts(const QString &language)
{
    static const QHash<QString, QList<QChar::Script>> table = {
        {"ar", {QChar::Script_Arabic}}, {"fa", {QChar::Script_Arabic}},
        {"ur", {QChar::Script_Arabic}}, {"bg", {QChar::Script_Cyrillic}},
        {"ru", {QChar::Script_Cyrillic}}, {"sr", {QChar::Script_Cyrillic}},
        {"uk", {QChar::Script_Cyrillic}}, {"bn", {QChar::Script_Bengali}},
        {"el", {QChar::Script_Greek}}, {"he", {QChar::Script_Hebrew}},
        {"hi", {QChar::Script_Devanagari}}, {"ko", {QChar::Script_Hangul}},
        {"si", {QChar::Script_Sinhala}}, {"ta", {QChar::Script_Tamil}},
        {"th", {QChar::Script_Thai}}, {"zh-CN", {QChar::Script_Han}},
        {"zh-TW", {QChar::Script_Han}},
        {"ja", {QChar::Script_Han, QChar::Script_Hiragana, QChar::Script_Katakana}},
    };
    return table.value(language);
}

// Digits, spaces and common punctuation belong to no language's script, so they never make this
// true. One matching character is enough.
bool hasScript(const QString &text, const QList<QChar::Script> &scripts)
{
    for (const QChar c : text) {
        if (scripts.contains(c.script()))
            return true;
    }
    return false;
}

// A Latin letter inside a word of another script is a look-alike typed by
// mistake, which searches and fonts treat as a different word.
bool mixesLatin(const QString &text, const QList<QChar::Script> &scripts)
{
    // Marks are included because vowel signs in scripts such as Devanagari are not letters and
    // would otherwise cut a word in two. A hyphen ends a word, so "PDF-файл" counts as two words
    // and is not mixed.
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{M}]+"));
    for (const QRegularExpressionMatch &m : word.globalMatch(text)) {
        const QString w = m.captured();
        if (hasScript(w, scripts) && hasScript(w, {QChar::Script_Latin}))
            return true;
    }
    return false;
}

QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%\\d+"));
    QStringList found;
    for (const QRegularExpressionMatch &m : pattern.globalMatch(text))
        found << m.captured();
    // Sorting lets a translation reorder its placeholders: "%2 of %1" and "%1: %2" both give "%1",
    // "%2". Repeats are kept, so using one twice instead of once still shows.
    found.sort();
    return found;
}

QStringList readKeys()
{
    QFile file(QStringLiteral(KEYS_FILE));
    // Text mode turns CRLF into a plain newline, so no key ends in a stray carriage return. An
    // unreadable file gives an empty list, which the key count in initTestCase rejects.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every check one translated form must pass, as a list of faults.
QStringList faultsOf(const QString &language, const QString &key, const QString &form)
{
    QStringList faults;
    if (form.trimmed().isEmpty())
        return {QStringLiteral("empty")};
    if (placeholders(form) != placeholders(key))
        faults << QStringLiteral("placeholders differ: \"%1\"").arg(form);
    for (const QString &name : keptNames) {
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(name));
        // The key must hold the name as a whole word, so "help" does not ask for "lp". The
        // translation need only contain it, because an ending may be attached.
        if (key.contains(word) && !form.contains(name))
            faults << QStringLiteral("lost the name %1: \"%2\"").arg(name, form);
    }
    // English must equal its key, so it leaves before the next check, which would report every
    // longer sentence as untranslated.
    if (language == QLatin1String("en")) {
        if (form != key)
            faults << QStringLiteral("English differs from its key: \"%1\"").arg(form);
        return faults;
    }
    // Two spaces mean at least three words; shorter texts may rightly be the same in both
    // languages.
    if (form == key && key.count(QLatin1Char(' ')) >= 2)
        faults << QStringLiteral("sentence left in English");
    const QList<QChar::Script> scripts = ownScripts(language);
    if (scripts.isEmpty())
        return faults;
    // Names stay in Latin letters, and some languages attach their endings
    // to them ("Quindle에서"), so only the rest of the text is looked at.
    QString own = form;
    // Only Latin letters next to a name prevent its removal, so "Quindle에서" leaves "에서" while the
    // "lp" in "help" stays.
    for (const QString &name : keptNames)
        own.remove(QRegularExpression(QStringLiteral("(?<![A-Za-z])%1(?![A-Za-z])").arg(name)));
    const bool hasLetters = std::any_of(own.cbegin(), own.cend(), [](QChar c) { return c.isLetter(); });
    // A form with no letters left, such as "%1", has no script to judge. An untouched "%1 MP"
    // passes as a unit, but a unit changed to other Latin text is reported.
    if (hasLetters && !hasScript(own, scripts) && !(unitKeys.contains(key) && form == key))
        faults << QStringLiteral("not in the language's script: \"%1\"").arg(form);
    if (mixesLatin(own, scripts))
        faults << QStringLiteral("a word mixes Latin letters in: \"%1\"").arg(form);
    return faults;
}

} // namespace

class TestCatalogues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_keys = readKeys();
        // This number must change together with the key list. If this function fails, Qt Test
        // skips the remaining tests.
        QCOMPARE(m_keys.size(), 131);
        // A set drops repeats, so a key listed twice makes it smaller than the list.
        QCOMPARE(QSet<QString>(m_keys.cbegin(), m_keys.cend()).size(), m_keys.size());
    }

    void everyLanguageShipsOneCatalogue()
    {
        QStringList expected;
        for (const QString &language : shippedLanguages)
            expected << language + QStringLiteral(".json");
        expected.sort();
        // Both lists are sorted because they are compared position by position; an extra file
        // fails just as a missing one does.
        QCOMPARE(QDir(QStringLiteral(":/i18n")).entryList(QDir::Files, QDir::Name), expected);
    }

    // Qt Test pairs this with catalogue() by its name and runs that once per row, so a failure
    // names the language.
    void catalogue_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &language : shippedLanguages)
            QTest::newRow(qPrintable(language)) << language;
    }

    void catalogue()
    {
        QFETCH(QString, language);
        QFile file(QStringLiteral(":/i18n/%1.json").arg(language));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(document.isObject());
        const QJsonObject catalogue = document.object();

        QStringList expected = m_keys;
        expected.sort();
        QStringList actual = catalogue.keys();
        actual.sort();
        QCOMPARE(actual, expected);

        // A repeated member would silently hide one of its translations.
        const QString text = QString::fromUtf8(bytes);
        for (const QString &key : m_keys) {
            // The quotes and colon keep a key from matching inside a longer key or an ordinary
            // value. The search runs on the raw file, so a key that JSON must escape, such as one
            // holding a quote, would count zero and fail.
            const QRegularExpression member(QLatin1Char('"') + QRegularExpression::escape(key)
                                            + QStringLiteral("\"\\s*:"));
            QVERIFY2(text.count(member) == 1, qPrintable(key));
        }

        const QStringList categories = pluralCategories(language);
        QStringList faults;
        for (const QString &key : m_keys) {
            const QJsonValue value = catalogue.value(key);
            QStringList found;
            if (value.isString()) {
                found = faultsOf(language, key, value.toString());
            } else if (value.isObject() && language != QLatin1String("en")) {
                const QJsonObject forms = value.toObject();
                if (!forms.contains(QStringLiteral("other")))
                    found << QStringLiteral("plural forms without \"other\"");
                for (auto it = forms.begin(); it != forms.end(); ++it) {
                    // A category the translator cannot pick for this language would never be
                    // shown: "few" is refused for "de" but accepted for "pl".
                    if (!categories.contains(it.key()))
                        found << QStringLiteral("no plural category \"%1\"").arg(it.key());
                    else if (!it.value().isString())
                        found << QStringLiteral("plural form \"%1\" is not text").arg(it.key());
                    else
                        for (const QString &fault : faultsOf(language, key, it.value().toString()))
                            found << it.key() + QStringLiteral(": ") + fault;
                }
            } else {
                found << QStringLiteral("neither text nor plural forms");
            }
            for (const QString &fault : found)
                faults << QStringLiteral("\"%1\": %2").arg(key, fault);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

private:
    // Filled by initTestCase and kept in file order; catalogue() sorts a copy for its comparison.
    QStringList m_keys;
};

// The tests need no window system, so a main without a GUI application is enough. The moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
