/*
 * Checks pluralCategory() against a table of language codes, counts and expected category names.
 * category_data() fills the table, and Qt Test then runs category() once for each row. The counts
 * sit at the edges of the rules: the last digit, the last two digits, whole millions, zero,
 * negative numbers and both ends of qint64.
 */
#include "pluralcategory.h"

#include <QTest>

#include <limits>

class TestPluralCategory : public QObject
{
    Q_OBJECT

private slots:
    void category_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // Builds the row name from the code and the count, so a failure reads as "ru 21". The
        // values must be streamed in the order in which the columns were added.
        const auto row = [](const char *language, qint64 n, const char *expected) {
            QTest::addRow("%s %lld", language, qlonglong(n)) << language << n << expected;
        };
        for (const char *code : {"ja", "ko", "th", "vi", "id", "ms", "zh-CN", "zh-TW"}) {
            row(code, 1, "other");
            row(code, 0, "other");
        }
        for (const char *code : {"hi", "bn", "fa", "si"}) {
            row(code, 0, "one");
            row(code, 1, "one");
            row(code, 2, "other");
        }
        // Only whole millions are "many": 2000000 is, 1000001 is not.
        for (const char *code : {"fr", "pt-BR"}) {
            row(code, 0, "one");
            row(code, 1, "one");
            row(code, 2, "other");
            row(code, 1000000, "many");
            row(code, 2000000, "many");
            row(code, 1000001, "other");
        }
        // Differs from the group above at 0, which is "other" here; 1000 shows that a round number
        // is not enough for "many".
        for (const char *code : {"ca", "it", "pt", "es-MX"}) {
            row(code, 0, "other");
            row(code, 1, "one");
            row(code, 1000000, "many");
            row(code, 1000, "other");
        }
        // The last digit decides: 4, 6 and 9 give "other", so 14 does too, while 10 ends in 0 and
        // gives "one".
        row("fil", 0, "one");
        row("fil", 1, "one");
        row("fil", 4, "other");
        row("fil", 6, "other");
        row("fil", 9, "other");
        row("fil", 14, "other");
        row("fil", 10, "one");
        row("is", 1, "one");
        row("is", 21, "one");
        row("is", 11, "other");
        row("is", 111, "other");
        row("is", 2, "other");
        // "few" covers the counts 2 to 4 themselves, not their last digits, so 22 is "other".
        for (const char *code : {"cs", "sk"}) {
            row(code, 1, "one");
            row(code, 2, "few");
            row(code, 4, "few");
            row(code, 5, "other");
            row(code, 22, "other");
            row(code, 0, "other");
        }
        // "one" is 1 alone, so 21 is "many"; 22 is "few" by its last digit, but 12 and 14 are
        // excepted.
        row("pl", 1, "one");
        row("pl", 2, "few");
        row("pl", 22, "few");
        row("pl", 12, "many");
        row("pl", 14, "many");
        row("pl", 5, "many");
        row("pl", 21, "many");
        row("pl", 0, "many");
        // Here 21 is "one" by its last digit, while 111 leaves 11 as its last two digits and is
        // "many".
        for (const char *code : {"ru", "uk"}) {
            row(code, 1, "one");
            row(code, 21, "one");
            row(code, 2, "few");
            row(code, 3, "few");
            row(code, 4, "few");
            row(code, 22, "few");
            row(code, 5, "many");
            row(code, 11, "many");
            row(code, 12, "many");
            row(code, 14, "many");
            row(code, 111, "many");
            row(code, 0, "many");
        }
        for (const char *code : {"hr", "sr"}) {
            row(code, 1, "one");
            row(code, 21, "one");
            row(code, 3, "few");
            row(code, 11, "other");
            row(code, 5, "other");
        }
        // The last two digits decide: 101, 102 and 104 act like 1, 2 and 4, but 11 does not act
        // like 1.
        row("sl", 1, "one");
        row("sl", 101, "one");
        row("sl", 2, "two");
        row("sl", 102, "two");
        row("sl", 3, "few");
        row("sl", 104, "few");
        row("sl", 5, "other");
        row("sl", 11, "other");
        row("lt", 1, "one");
        row("lt", 21, "one");
        row("lt", 2, "few");
        row("lt", 29, "few");
        row("lt", 11, "other");
        row("lt", 19, "other");
        row("lt", 10, "other");
        row("lv", 0, "zero");
        row("lv", 10, "zero");
        row("lv", 11, "zero");
        row("lv", 19, "zero");
        row("lv", 1, "one");
        row("lv", 21, "one");
        row("lv", 2, "other");
        // 101 is "few" because its last two digits fall in 1 to 19; the count 1 itself is "one".
        row("ro", 1, "one");
        row("ro", 0, "few");
        row("ro", 2, "few");
        row("ro", 19, "few");
        row("ro", 101, "few");
        row("ro", 20, "other");
        row("ro", 100, "other");
        // 103 and 111 follow their last two digits, 3 and 11, but 100 and 102 are "other" although
        // 0 and 2 have categories of their own.
        row("ar", 0, "zero");
        row("ar", 1, "one");
        row("ar", 2, "two");
        row("ar", 3, "few");
        row("ar", 103, "few");
        row("ar", 11, "many");
        row("ar", 111, "many");
        row("ar", 100, "other");
        row("ar", 102, "other");
        row("he", 1, "one");
        row("he", 2, "two");
        row("he", 0, "other");
        row("he", 10, "other");
        row("ga", 1, "one");
        row("ga", 2, "two");
        row("ga", 3, "few");
        row("ga", 6, "few");
        row("ga", 7, "many");
        row("ga", 10, "many");
        row("ga", 11, "other");
        row("ga", 0, "other");
        for (const char *code : {"bg", "da", "de", "el", "en", "et", "fi", "hu", "nl", "no", "sv",
                                 "sw", "ta", "tr", "ur", "uz"}) {
            row(code, 1, "one");
            row(code, 0, "other");
            row(code, 2, "other");
        }
        // Codes match the catalogue's name exactly.
        row("pt-br", 0, "other");
        // "fr" gives "one" for 0, so "other" shows that the upper-case code gets the plain
        // one/other rule.
        row("FR", 0, "other");
        row("zh", 1, "one");
        // A negative count counts by its size, the smallest one included.
        row("ru", -21, "one");
        row("ar", -2, "two");
        // The size of this number, 9223372036854775808, does not fit in a qint64. It ends in 08,
        // hence "many".
        row("ru", std::numeric_limits<qint64>::min(), "many");
        row("fr", std::numeric_limits<qint64>::max(), "other");
    }

    void category()
    {
        QFETCH(QString, language);
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(pluralCategory(language, n), expected);
    }
};

QTEST_APPLESS_MAIN(TestPluralCategory)
#include "tst_pluralcategory.moc"
