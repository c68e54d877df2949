/*
 * Checks how language codes are normalized to a short lower-case form and how a code is turned
 * into the language's own name. Qt Test runs each table-driven slot once per row of the function
 * with the same name plus "_data", and QFETCH reads the columns by name and type. Other slots walk
 * the locale database of Qt or repeat the calls on several threads and compare the results with
 * plain calls. Expected names are those of the locale database, so they depend on the Qt in use.
 */
#include "language.h"
#include "onthreads.h"

#include <QLocale>
#include <QTest>

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void normalize_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("two-letter in capitals") << "EN" << "en";
        QTest::newRow("three-letter") << "eng" << "en";
        QTest::newRow("three-letter in capitals") << "ENG" << "en";
        QTest::newRow("bibliographic german") << "ger" << "de";
        QTest::newRow("bibliographic german in capitals") << "GER" << "de";
        QTest::newRow("terminology german") << "deu" << "de";
        QTest::newRow("two-letter german") << "de" << "de";
        QTest::newRow("bibliographic french") << "fre" << "fr";
        QTest::newRow("bibliographic chinese") << "chi" << "zh";
        QTest::newRow("bibliographic welsh") << "wel" << "cy";
        QTest::newRow("bibliographic albanian") << "alb" << "sq";
        // Five characters, so there is no lookup: the tag is only put in small letters and keeps
        // its region.
        QTest::newRow("region tag") << "pt-BR" << "pt-br";
        QTest::newRow("undetermined") << "und" << "und";
        QTest::newRow("no linguistic content") << "zxx" << "zxx";
        QTest::newRow("no two-letter code") << "gsw" << "gsw";
        QTest::newRow("no two-letter code in capitals") << "GSW" << "gsw";
        QTest::newRow("no language") << "QQX" << "qqx";
        // Only exactly three characters are looked up; nothing is trimmed.
        QTest::newRow("padded") << " ger" << " ger";
        // Three characters long, so unlike the row above it does reach the lookup; the space keeps
        // it from matching "de", and it comes back unchanged.
        QTest::newRow("two chars with space") << "de " << "de ";
    }

    void normalize()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(normalizeLanguage(code), expected);
    }

    void namesForNoLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("empty") << "";
        QTest::newRow("null") << QString();
        QTest::newRow("und") << "und";
        QTest::newRow("zxx") << "zxx";
        QTest::newRow("mis") << "mis";
        QTest::newRow("mul") << "mul";
        QTest::newRow("und in capitals") << "UND";
        // Normalizing keeps this tag as "pt-br", but it gets no name, not even that of plain "pt".
        QTest::newRow("region tag") << "pt-BR";
        QTest::newRow("unknown three letters") << "qqx";
        QTest::newRow("unknown two letters") << "qq";
    }

    void namesForNoLanguage()
    {
        QFETCH(QString, code);
        const QString name = languageName(code);
        // Stricter than isEmpty(): an empty string that is not null fails too. The message shows
        // the name that came back.
        QVERIFY2(name.isNull(), qPrintable(name));
    }

    void names_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en" << "English";
        QTest::newRow("eng") << "eng" << "English";
        QTest::newRow("ENG") << "ENG" << "English";
        QTest::newRow("EN") << "EN" << "English";
        QTest::newRow("ger") << "ger" << "Deutsch";
        QTest::newRow("deu") << "deu" << "Deutsch";
        QTest::newRow("de") << "de" << "Deutsch";
        // Both written in small letters by the locale database.
        QTest::newRow("fre") << "fre" << QString::fromUtf8("Français");
        // The default territory's variant would be "español de España".
        QTest::newRow("spa") << "spa" << QString::fromUtf8("Español");
        QTest::newRow("es") << "es" << QString::fromUtf8("Español");
        QTest::newRow("por") << "por" << QString::fromUtf8("Português");
        // A script without case passes unchanged.
        QTest::newRow("jpn") << "jpn" << QString::fromUtf8("日本語");
        // The default variant would be "简体中文", wrong for a Traditional
        // Chinese track.
        QTest::newRow("zh") << "zh" << QString::fromUtf8("中文");
        QTest::newRow("chi") << "chi" << QString::fromUtf8("中文");
        QTest::newRow("zho") << "zho" << QString::fromUtf8("中文");
    }

    void names()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(languageName(code), expected);
    }

    void nameOfLanguageWithoutTwoLetterCode()
    {
        const QString name = languageName(QStringLiteral("gsw"));
        QVERIFY(!name.isEmpty());
        // Needs the check above, since at(0) must not be called on an empty string.
        QVERIFY(name.at(0).isUpper());
    }

    void everyNameStartsUpperCaseWhereCaseExists()
    {
        // Every language the database knows: a name is never handed back with
        // a small first letter that has a capital.
        for (int i = QLocale::C + 1; i <= QLocale::LastLanguage; ++i) {
            // The loop starts past C, which leaves out AnyLanguage and C, as neither is a real
            // language. A value without a code or without a name is skipped rather than failed.
            const auto language = QLocale::Language(i);
            const QString code = QLocale::languageToCode(language);
            if (code.isEmpty())
                continue;
            const QString name = languageName(code);
            if (name.isEmpty())
                continue;
            // Comparing with toUpper() instead of asking isUpper() lets scripts without case pass:
            // "日" is its own capital, while "f" would fail against "F".
            QVERIFY2(name.at(0).toUpper() == name.at(0), qPrintable(code + QLatin1Char(' ') + name));
        }
    }

    void concurrentCalls()
    {
        // The codes mix lookups that succeed with one that yields a null name: "ger" gives
        // "Deutsch|de", "pt-BR" gives "|pt-br".
        const QStringList codes{QStringLiteral("ger"), QStringLiteral("fre"), QStringLiteral("eng"),
                                QStringLiteral("chi"), QStringLiteral("pt-BR"), QStringLiteral("jpn")};
        QStringList many;
        for (int i = 0; i < 200; ++i)
            many += codes;
        // 1200 inputs, six codes 200 times over. Results must come back in input order, because
        // the loop below compares them by index with calls made on this thread.
        const QStringList names = mappedOnThreads(many, [](const QString &code) {
            return languageName(code) + QLatin1Char('|') + normalizeLanguage(code);
        });
        for (int i = 0; i < many.size(); ++i)
            QCOMPARE(names.at(i), languageName(many.at(i)) + QLatin1Char('|') + normalizeLanguage(many.at(i)));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
