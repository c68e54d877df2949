#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QJsonValue>
#include <QLocale>
#include <QReadWriteLock>
#include <QString>
#include <QTimer>
#include <QTranslator>

// Answers every translated text of the program from JSON catalogues keyed by
// the English text alone (context and disambiguation are ignored), in the
// language the desktop family's language file names, and follows that file
// while the program runs. translate(), isEmpty() and language() may be called
// from any thread; everything else belongs to the GUI thread.
class Translator : public QTranslator
{
    Q_OBJECT
    Q_PROPERTY(QString language READ language NOTIFY changed)

public:
    struct Entry
    {
        QJsonValue value;  // a non-empty string, or an object of plural forms
        QString language;  // the catalogue that supplied it; picks the plural rule
    };

    // An empty languageFile means ~/.config/tellurn/language. The constructor
    // already reads the file and the catalogues.
    explicit Translator(const QString &languageFile = QString(),
                        const QString &catalogueDir = QStringLiteral(":/i18n"),
                        QObject *parent = nullptr);
    ~Translator() override;

    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

    QString language() const;

signals:
    // The language switched; the default locale and layout direction follow it already.
    void changed();

private:
    void reload();
    void rewatch();

    QString languageFile;
    QString catalogueDir;
    mutable QReadWriteLock lock;
    QString currentLanguage;
    QHash<QString, Entry> catalogue;
    QFileSystemWatcher watcher;
    QTimer reloadTimer;
};

// The language code on the first line of the file at path, or "en" when the
// file cannot be read or that line is not a code such as "de" or "pt-BR".
QString readLanguage(const QString &path);

// The locale that numbers, sizes and dates take for the code: the family's
// locales.json may name one; else the code's own.
QLocale formatLocaleFor(const QString &code);
