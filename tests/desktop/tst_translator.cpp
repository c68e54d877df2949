/*
 * Tests how a Translator picks its language from a one-line file and its texts from JSON
 * catalogues. Before each test, init() makes a new home folder and a new set of catalogues; a test
 * then writes the language file, builds a Translator on both and compares its answers. Most texts
 * name the catalogue they came from, so a result shows which step of the fallback answered. Later
 * tests rewrite the file under a living Translator, wait for its changed signal and check the
 * locale, the layout direction and reads from other threads.
 */
#include "envvar.h"
#include "files.h"
#include "guitestmain.h"
#include "translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <atomic>
#include <optional>

namespace {

// The code becomes the file name as it stands, upper and lower case included, which the tests with
// "pt-BR" and "pt-br" depend on.
void writeCatalogue(const QTemporaryDir &dir, const QString &code, const QJsonObject &members)
{
    writeIn(dir, code + QStringLiteral(".json"), QJsonDocument(members).toJson());
}

// Catalogues whose texts tell which file answered: English, German, French,
// Arabic, Portuguese with a Brazilian variant, and Chinese without its base.
void writeCatalogues(const QTemporaryDir &dir)
{
    // Neither form holds a %1, so an English plural cannot be mistaken for the German "%1
    // Dateien".
    const QJsonObject plural{{"one", "one file"}, {"other", "many files"}};
    writeCatalogue(dir, "en",
                   {{"Open", "Open"}, {"Only English", "Only English"}, {"Which", "en"},
                    {"%1 files", plural}});
    // Besides real texts, this holds one member of each kind that is no translation: an empty
    // string, a number, an array, a boolean and a null. "Only English" is a number here but a text
    // in en.json, so a lookup has to pass over this one.
    writeCatalogue(dir, "de",
                   {{"Open", QString::fromUtf8("Öffnen")}, {"Which", "de"},
                    {"%1 files", QJsonObject{{"one", "eine Datei"}, {"other", "%1 Dateien"}}},
                    {"Only other", QJsonObject{{"other", "nur andere"}}},
                    {"No forms", QJsonObject{{"few", ""}}},
                    {"Empty", ""}, {"Only English", 5}, {"Array", QJsonArray{"x"}},
                    {"Boolean", true}, {"Null", QJsonValue()}});
    writeCatalogue(dir, "fr", {{"Open", "Ouvrir"}, {"Which", "fr"}});
    writeCatalogue(dir, "ar", {{"Open", QString::fromUtf8("فتح")}, {"Which", "ar"}});
    writeCatalogue(dir, "pt",
                   {{"Open", "Abrir"}, {"Which", "pt"}, {"Only Portuguese", "Só em pt"},
                    {"%1 files", QJsonObject{{"one", "pt one"}, {"other", "pt other"}}}});
    // "Open" and "%1 files" are left out on purpose, so that they are answered by pt.json; "%1
    // items" exists here alone.
    writeCatalogue(dir, "pt-BR",
                   {{"Which", "pt-BR"},
                    {"%1 items", QJsonObject{{"one", "br one"}, {"other", "br other"}}}});
    writeCatalogue(dir, "zh-CN", {{"Open", QString::fromUtf8("打开")}, {"Which", "zh-CN"}});
    // Text that does not parse as JSON, for the case where a catalogue exists but cannot be used.
    writeIn(dir, "it.json", "{ not json");
}

// An n of -1 means that the text has no count, as in Qt's own translate().
QString translated(const Translator &translator, const char *text, int n = -1)
{
    return translator.translate("Context", text, nullptr, n);
}

} // namespace

class TestTranslator : public QObject
{
    Q_OBJECT

private:
    QString languageFile() const { return m_home->path() + "/.config/tellurn/language"; }
    void setLanguage(const QByteArray &content) { QVERIFY(writeFile(languageFile(), content)); }

    // Both are optional so that init() can build them anew and cleanup() can destroy them between
    // tests of the same object.
    std::optional<TestHome> m_home;
    std::optional<QTemporaryDir> m_catalogues;

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the language file of the one before.
    void init()
    {
        m_home.emplace();
        m_catalogues.emplace();
        writeCatalogues(*m_catalogues);
    }

    void cleanup()
    {
        m_catalogues.reset();
        m_home.reset();
    }

    // A valid code is two or three lower-case letters, with or without a hyphen and a two-letter
    // region. Whatever else the first line holds gives "en".
    void readsFirstLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two letters") << QByteArray("de") << "de";
        QTest::newRow("three letters") << QByteArray("fil\n") << "fil";
        QTest::newRow("blanks and more lines") << QByteArray("  fr \t\nde\n") << "fr";
        QTest::newRow("region") << QByteArray("pt-BR\n") << "pt-BR";
        // Accepted as a code and kept as written: reading the file does not correct the case of
        // the region.
        QTest::newRow("lower-case region") << QByteArray("pt-br\n") << "pt-br";
        QTest::newRow("crlf") << QByteArray("de\r\n") << "de";
        QTest::newRow("upper case") << QByteArray("EN\n") << "en";
        QTest::newRow("underscore") << QByteArray("de_DE\n") << "en";
        QTest::newRow("a word") << QByteArray("english\n") << "en";
        QTest::newRow("long region") << QByteArray("pt-BRA\n") << "en";
        QTest::newRow("four letters") << QByteArray("deut\n") << "en";
        QTest::newRow("empty") << QByteArray() << "en";
        // The first line decides even when it is empty; the "de" below it is not looked for.
        QTest::newRow("empty first line") << QByteArray("\nde\n") << "en";
        QTest::newRow("code after a blank line") << QByteArray("\n\nfr") << "en";
        // The byte 0xff cannot occur in UTF-8, so this line is no code although it starts with a
        // letter.
        QTest::newRow("not utf-8") << QByteArray("d\xff\n") << "en";
        // A code followed by more blanks than a line may hold is no code, and
        // the rest of such a file is never read.
        QTest::newRow("huge line") << QByteArray("fr" + QByteArray(20000, ' ') + "x") << "en";
        // The code is on the first line and blanks around a code are normally dropped, but 20000
        // of them put it beyond what is read.
        QTest::newRow("huge blank line")
            << QByteArray(QByteArray(20000, ' ') + "fr\n") << "en";
        QTest::newRow("huge file after the first line")
            << QByteArray("fr\n" + QByteArray(20000, 'x')) << "fr";
    }

    // Checks the plain function and the class on the same file, so the two cannot come to differ
    // in what they accept.
    void readsFirstLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        setLanguage(content);
        QCOMPARE(readLanguage(languageFile()), expected);
        QCOMPARE(Translator(languageFile(), m_catalogues->path()).language(), expected);
    }

    void missingFileGivesEnglish()
    {
        // init() has just made the home folder and no language file was written, so both the
        // explicit path and the empty one lead to English.
        QCOMPARE(readLanguage(languageFile()), QStringLiteral("en"));
        QCOMPARE(readLanguage(QString()), QStringLiteral("en"));
        // An empty path stands for the file in the home folder.
        setLanguage("fr\n");
        const Translator translator(QString(), m_catalogues->path());
        QCOMPARE(translator.language(), QStringLiteral("fr"));
        QCOMPARE(translated(translator, "Open"), QStringLiteral("Ouvrir"));
    }

    // The lookup goes from the full code to its base to English. For "pt-BR" that is pt-BR.json,
    // pt.json, en.json, and the first one with a usable text wins.
    void fallsBackFromCodeToBaseToEnglish_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English only") << QByteArray("en") << "Open" << -1 << "Open";
        // A null string, not an empty one, tells Qt that this translator has no answer, so that it
        // goes on to the next translator or to the source text.
        QTest::newRow("unknown text") << QByteArray("de") << "Nowhere" << -1 << QString();
        QTest::newRow("null text") << QByteArray("de") << QString() << -1 << QString();
        QTest::newRow("German") << QByteArray("de") << "Open" << -1 << QString::fromUtf8("Öffnen");
        QTest::newRow("English behind German")
            << QByteArray("de") << "Only English" << -1 << "Only English";
        QTest::newRow("region over base") << QByteArray("pt-BR") << "Which" << -1 << "pt-BR";
        QTest::newRow("base over English")
            << QByteArray("pt-BR") << "Open" << -1 << "Abrir";
        QTest::newRow("only in the base")
            << QByteArray("pt-BR") << "Only Portuguese" << -1 << QString::fromUtf8("Só em pt");
        // The plural row follows the catalogue that holds the text: Brazilian
        // Portuguese calls 0 "one", European Portuguese "other".
        QTest::newRow("base entry uses the base's plural row")
            << QByteArray("pt-BR") << "%1 files" << 0 << "pt other";
        // The same count as in the row above, but the text is found in pt-BR.json, whose rule puts
        // 0 under "one".
        QTest::newRow("region entry uses the region's plural row")
            << QByteArray("pt-BR") << "%1 items" << 0 << "br one";
        // File names are matched exactly, so "pt-br" does not find pt-BR.json, but its base "pt"
        // is still tried.
        QTest::newRow("lower-case region has no file of its own")
            << QByteArray("pt-br") << "Which" << -1 << "pt";
        // There is no zh.json in the folder, and its absence must not stop the lookup or lose what
        // zh-CN.json holds.
        QTest::newRow("missing base is skipped")
            << QByteArray("zh-CN") << "Open" << -1 << QString::fromUtf8("打开");
        QTest::newRow("broken catalogue adds nothing") << QByteArray("it") << "Which" << -1 << "en";
        QTest::newRow("no catalogue for the code") << QByteArray("sv") << "Which" << -1 << "en";
    }

    void fallsBackFromCodeToBaseToEnglish()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        setLanguage(code);
        const Translator translator(languageFile(), m_catalogues->path());
        // The language stays the code that was asked for even when no catalogue exists for it, as
        // with "sv".
        QCOMPARE(translator.language(), QString::fromUtf8(code));
        // Kept in a variable because constData() points into it and the call below needs the bytes
        // alive.
        const QByteArray utf8 = text.toUtf8();
        // A null QString turns into an empty byte array whose constData() is not null, so the null
        // pointer has to be passed explicitly.
        const QString result = translator.translate("ctx", text.isNull() ? nullptr : utf8.constData(),
                                                    nullptr, n);
        QCOMPARE(result, expected);
        // QString treats null and empty as equal, so the comparison above would accept an empty
        // string where null is needed.
        QCOMPARE(result.isNull(), expected.isNull());
    }

    void skipsBadMembers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Members that are no translation never erase an earlier catalogue's.
        QTest::newRow("number") << "Only English" << "Only English";
        // For this row and those below, en.json has no such text either, so nothing is left to
        // answer.
        QTest::newRow("empty string") << "Empty" << QString();
        QTest::newRow("array") << "Array" << QString();
        QTest::newRow("boolean") << "Boolean" << QString();
        QTest::newRow("null") << "Null" << QString();
    }

    void skipsBadMembers()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        setLanguage("de");
        const Translator translator(languageFile(), m_catalogues->path());
        QCOMPARE(translated(translator, text.toUtf8().constData()), expected);
    }

    // German has the two categories "one" and "other". The expected texts keep their %1, since
    // translate() chooses a form and leaves filling it in to the caller.
    void pluralForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << "%1 files" << 1 << "eine Datei";
        QTest::newRow("other") << "%1 files" << 5 << "%1 Dateien";
        QTest::newRow("zero") << "%1 files" << 0 << "%1 Dateien";
        // -1 is taken as "no count" and gives "other". Treated as a negative number it would count
        // by its size, 1, and give "eine Datei".
        QTest::newRow("no count") << "%1 files" << -1 << "%1 Dateien";
        // The count 1 asks for "one", which this entry lacks, so its "other" form stands in.
        QTest::newRow("category missing, other used") << "Only other" << 1 << "nur andere";
        // The single form is an empty string, which counts as missing, and there is no "other" to
        // fall back on.
        QTest::newRow("no usable form") << "No forms" << 3 << QString();
        QTest::newRow("a string ignores the count") << "Open" << 2 << QString::fromUtf8("Öffnen");
    }

    void pluralForms()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        setLanguage("de");
        const Translator translator(languageFile(), m_catalogues->path());
        QCOMPARE(translated(translator, text.toUtf8().constData(), n), expected);
    }

    // Catalogues are keyed by the source text alone, so neither the context nor the disambiguation
    // "button" changes the answer. This test goes through the application, as tr() does, instead
    // of calling the translator.
    void answersEveryContextAlike()
    {
        setLanguage("de");
        {
            Translator translator(languageFile(), m_catalogues->path());
            QVERIFY(QCoreApplication::installTranslator(&translator));
            QCOMPARE(QCoreApplication::translate("Main", "Open"), QString::fromUtf8("Öffnen"));
            QCOMPARE(QCoreApplication::translate("Pelmora", "Open", "button"),
                     QString::fromUtf8("Öffnen"));
            QCOMPARE(QCoreApplication::translate("Main", "%1 files", nullptr, 1),
                     QStringLiteral("eine Datei"));
        }
        // The destroyed translator took itself out of the application.
        QCOMPARE(QCoreApplication::translate("Main", "Open"), QStringLiteral("Open"));
    }

    // The program's own catalogues, from the resources.
    void shippedCatalogues()
    {
        // Without a second argument the translator reads the built-in catalogues, so these checks
        // use texts that the program really has.
        setLanguage("de");
        const Translator german(languageFile());
        QVERIFY(!german.isEmpty());
        // A translation that lost its %1, or repeated it, would show a wrong sentence once the
        // values are filled in.
        QCOMPARE(translated(german, "%1 of %2").count(QStringLiteral("%1")), 1);
        QVERIFY(translated(german, "Open files") != QStringLiteral("Open files"));
        setLanguage("en");
        QCOMPARE(translated(Translator(languageFile()), "Open files"), QStringLiteral("Open files"));
    }

    // Emptiness depends on the catalogues and not on the language file: "de" is set throughout,
    // and the folder alone makes the difference.
    void emptyWithoutCatalogues()
    {
        setLanguage("de");
        QTemporaryDir none;
        QVERIFY(Translator(languageFile(), none.path()).isEmpty());
        QVERIFY(!Translator(languageFile(), m_catalogues->path()).isEmpty());
        QVERIFY(!Translator(QString(), m_catalogues->path()).isEmpty());
    }

    // One Translator lives through all the steps, so each builds on the language and the signal
    // count left by the one before.
    void followsTheLanguageFile()
    {
        setLanguage("de\n");
        Translator translator(languageFile(), m_catalogues->path());
        QSignalSpy changed(&translator, &Translator::changed);
        QCOMPARE(translator.language(), QStringLiteral("de"));

        setLanguage("fr\n");
        QVERIFY(changed.wait());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(translator.language(), QStringLiteral("fr"));
        QCOMPARE(translated(translator, "Open"), QStringLiteral("Ouvrir"));
        // The switch also replaces the default locale. The names are compared through QLocale so
        // that the region Qt adds to "fr" need not be spelled out.
        QCOMPARE(QLocale().name(), QLocale(QStringLiteral("fr")).name());

        // Several writes within the quiet period: one reload, one switch.
        setLanguage("de\n");
        setLanguage("ar\n");
        setLanguage("de\n");
        QVERIFY(changed.wait());
        // Another signal within 400 ms would mean that the writes were handled one by one. The
        // count of 2 below is the switch to French plus this one.
        QVERIFY(!changed.wait(400));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(translator.language(), QStringLiteral("de"));

        // The same code again, with blanks and more lines: nothing switches.
        setLanguage(" de \nfr\n");
        // The file did change, but its first line still gives "de", so a reload must compare codes
        // before it announces anything.
        QVERIFY(!changed.wait(400));
        QCOMPARE(changed.count(), 2);

        // Gone, even with its folder: English. Made again: noticed through
        // the nearest folder that still exists.
        QVERIFY(QDir(m_home->path() + "/.config/tellurn").removeRecursively());
        QVERIFY(changed.wait());
        QCOMPARE(translator.language(), QStringLiteral("en"));
        QCOMPARE(translated(translator, "Open"), QStringLiteral("Open"));
        // The language is already English here, so removing the parent folder as well announces
        // nothing; the next signal belongs to the new file.
        QVERIFY(QDir(m_home->path() + "/.config").removeRecursively());
        setLanguage("fr");
        QVERIFY(changed.wait());
        QCOMPARE(translator.language(), QStringLiteral("fr"));

        // Replaced by a rename, as editors save.
        const QString next = m_home->path() + "/language.new";
        // Written outside the watched folder, so that the new content arrives in a single rename.
        QVERIFY(writeFile(next, "ar\n"));
        // QFile::rename() does not overwrite an existing file, so the old one has to go first.
        QVERIFY(QFile::remove(languageFile()));
        QVERIFY(QFile::rename(next, languageFile()));
        // Waits for the final language rather than for one signal, as the file is missing for a
        // moment between the two steps.
        QTRY_COMPARE(translator.language(), QStringLiteral("ar"));
        // A plain write after the rename shows that the new file is being followed, not just the
        // one it replaced.
        setLanguage("de");
        QTRY_COMPARE(translator.language(), QStringLiteral("de"));
    }

    void setsLocaleAndDirection_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("locales");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("open");
        // Only "de" and "pt-BR" have a usable mapping. The others have the wrong shape, each in
        // its own way: an empty name, a number, and a string in place of the object.
        const QByteArray locales =
            R"({"de": {"formatLocale": "fr_CH"}, "fr": {"formatLocale": ""},
                "ar": {"formatLocale": 7}, "he": "en_US", "pt-BR": {"formatLocale": "ar_EG"}})";
        QTest::newRow("mapped") << QByteArray("de") << locales << "fr_CH" << Qt::LeftToRight
                                << QString::fromUtf8("Öffnen");
        // An unusable mapping counts as none, so the locale comes from the code itself: "fr" gives
        // fr_FR.
        QTest::newRow("empty mapping") << QByteArray("fr") << locales << "fr_FR" << Qt::LeftToRight
                                       << "Ouvrir";
        QTest::newRow("not a string")
            << QByteArray("ar") << locales << "ar_EG" << Qt::RightToLeft << QString::fromUtf8("فتح");
        // No he.json exists, so the text is English while the locale and the direction are still
        // those of Hebrew.
        QTest::newRow("not an object")
            << QByteArray("he") << locales << "he_IL" << Qt::RightToLeft << "Open";
        // The direction follows the mapped locale and not the language: Portuguese texts are laid
        // out from right to left here.
        QTest::newRow("mapped to right-to-left")
            << QByteArray("pt-BR") << locales << "ar_EG" << Qt::RightToLeft << "Abrir";
        QTest::newRow("no mapping") << QByteArray("en") << locales << "en_US" << Qt::LeftToRight
                                    << "Open";
        QTest::newRow("no file") << QByteArray("ar") << QByteArray() << "ar_EG" << Qt::RightToLeft
                                 << QString::fromUtf8("فتح");
        QTest::newRow("broken file") << QByteArray("de") << QByteArray("{") << "de_DE"
                                     << Qt::LeftToRight << QString::fromUtf8("Öffnen");
    }

    void setsLocaleAndDirection()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, locales);
        QFETCH(QString, locale);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, open);
        QTemporaryDir family;
        // Empty bytes stand for "no file", which is a different case from a file that does not
        // parse.
        if (!locales.isEmpty())
            QVERIFY(writeFile(family.filePath("default/i18n/locales.json"), locales));
        // Has to be set before the Translator is built, as the mapping is looked up below this
        // folder.
        const EnvVar tellurn("TELLURN_PATH", QFile::encodeName(family.path()));
        setLanguage(code);
        // Starts from the opposite direction, so the check below cannot pass just because nothing
        // was changed.
        QGuiApplication::setLayoutDirection(direction == Qt::LeftToRight ? Qt::RightToLeft
                                                                         : Qt::LeftToRight);
        const Translator translator(languageFile(), m_catalogues->path());
        // The function and the default locale set by the constructor must agree on the same
        // mapping.
        QCOMPARE(formatLocaleFor(QString::fromUtf8(code)).name(), locale);
        QCOMPARE(QLocale().name(), locale);
        QCOMPARE(QGuiApplication::layoutDirection(), direction);
        QCOMPARE(translated(translator, "Open"), open);
    }

    // Without TELLURN_PATH there is no family folder, so a locales.json at
    // the root of the file system must not decide anything.
    void ignoresLocalesAtTheRoot()
    {
        const QString root = QStringLiteral("/default");
        // This check comes before anything is written, since the clean-up below deletes the whole
        // folder.
        if (QFileInfo::exists(root))
            QSKIP("/default exists on this machine");
        if (!writeFile(root + "/i18n/locales.json", R"({"de": {"formatLocale": "ar_EG"}})"))
            QSKIP("cannot write at the root of the file system");
        const auto removeRoot = qScopeGuard([root] { QDir(root).removeRecursively(); });
        // Two ways to have no folder: the variable is not set, or it is set to nothing. Put in
        // front of "/default/i18n/locales.json", an empty value would give exactly the file
        // written above.
        const std::optional<QByteArray> unset, empty = QByteArray("");
        for (const std::optional<QByteArray> &value : {unset, empty}) {
            const EnvVar tellurn("TELLURN_PATH", value);
            // The file at the root maps "de" to ar_EG, so de_DE shows that it was not read.
            QCOMPARE(formatLocaleFor(QStringLiteral("de")).name(), QStringLiteral("de_DE"));
        }
    }

    // Readers on other threads see either the old language with the old
    // catalogue or the new with the new, never a mix, while the GUI thread
    // switches back and forth.
    void translatesDuringReloads()
    {
        setLanguage("de");
        Translator translator(languageFile(), m_catalogues->path());
        QSignalSpy changed(&translator, &Translator::changed);
        std::atomic<bool> stop = false;
        std::atomic<int> mixed = 0, checked = 0;
        // As many readers as the pool has threads, and at least two, so that lookups overlap with
        // the switches and with each other.
        const int readers = qMax(2, QThreadPool::globalInstance()->maxThreadCount());
        QList<QFuture<void>> futures;
        for (int i = 0; i < readers; ++i) {
            futures << QtConcurrent::run([&] {
                while (!stop) {
                    const QString before = translator.language();
                    const QString which = translator.translate("Any", "Which", nullptr, -1);
                    const QString plural = translator.translate("Any", "%1 files", nullptr, 1);
                    const QString after = translator.language();
                    // The language changed between the two reads, so the texts may rightly come
                    // from either side; such a pass proves nothing and is not counted.
                    if (before != after)
                        continue;
                    const bool german = before == QLatin1String("de");
                    // "Which" holds the code of its own catalogue, so it must equal the language.
                    // fr.json has no "%1 files", so under French the plural comes from English:
                    // "one file".
                    if (which != before
                        || plural != (german ? QStringLiteral("eine Datei") : QStringLiteral("one file")))
                        ++mixed;
                    ++checked;
                }
            });
        }
        // Begins with "fr" because the start is "de": every round is then a real change and brings
        // one signal, six in all.
        for (int round = 0; round < 6; ++round) {
            setLanguage(round % 2 ? "de" : "fr");
            QVERIFY(changed.wait());
        }
        // The readers must have finished before their counters are compared.
        stop = true;
        for (QFuture<void> &future : futures)
            future.waitForFinished();
        QCOMPARE(changed.count(), 6);
        // Without this, a run in which no pass was counted would look like a success.
        QVERIFY(checked > 0);
        QCOMPARE(mixed.load(), 0);
    }
};

PELMORA_GUI_TEST_MAIN(TestTranslator)
#include "tst_translator.moc"
