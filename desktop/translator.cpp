/*
 * Serves translations from a table in memory that is rebuilt when the language file names another
 * language. File events pass through a delay timer to reload(), which renews the watches, reads
 * the code, layers the catalogues and swaps the finished table in, then sets locale and layout
 * direction and emits changed(). translate() only reads; the lock keeps the table and its language
 * code consistent for readers on other threads during the swap.
 */
#include "translator.h"

#include "nearestfolder.h"
#include "pluralcategory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QReadLocker>
#include <QRegularExpression>
#include <QWriteLocker>

namespace {

constexpr int reloadDelayMs = 80;
// A language code is a few letters; a first line longer than this is no code,
// and reading further would let any huge file stall the GUI thread.
constexpr qint64 firstLineLimitBytes = 4096;

// "de", "fil" and "pt-BR" pass, "en_US" does not. The code becomes part of a file name, and the
// pattern admits no slash or dot.
bool isLanguageCode(const QString &text)
{
    static const QRegularExpression code(QStringLiteral("^[a-z]{2,3}(-[A-Za-z]{2})?$"));
    return code.match(text).hasMatch();
}

// Least specific first: "pt-BR" gives en, pt, pt-BR, and "en" gives just en. English thus lies
// beneath every language and fills its gaps.
QStringList candidateCodes(const QString &code)
{
    QStringList codes{QStringLiteral("en")};
    for (const QString &candidate : {code.section(QLatin1Char('-'), 0, 0), code}) {
        if (!codes.contains(candidate))
            codes << candidate;
    }
    return codes;
}

// Later candidates replace earlier ones text by text, so a regional catalogue
// only needs the texts where it differs from its base.
void addCatalogue(QHash<QString, Translator::Entry> &catalogue, const QString &path,
                  const QString &code)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Malformed JSON gives an empty object and, like a missing file, leaves the earlier layers as
    // they are.
    const QJsonObject members = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = members.begin(); it != members.end(); ++it) {
        const QJsonValue value = it.value();
        // An empty string is passed over so that the text beneath it shows. An object replaces the
        // earlier entry whole, not form by form.
        const bool usable = (value.isString() && !value.toString().isEmpty()) || value.isObject();
        if (usable)
            catalogue.insert(it.key(), Translator::Entry{value, code});
    }
}

} // namespace

Translator::Translator(const QString &languageFile, const QString &catalogueDir, QObject *parent)
    : QTranslator(parent)
    , languageFile(languageFile.isEmpty()
                       ? QDir::homePath() + QStringLiteral("/.config/tellurn/language")
                       : languageFile)
    , catalogueDir(catalogueDir)
{
    reloadTimer.setSingleShot(true);
    reloadTimer.setInterval(reloadDelayMs);
    const auto restart = [this] { reloadTimer.start(); };
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, restart);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, restart);
    connect(&reloadTimer, &QTimer::timeout, this, &Translator::reload);
    // The current language is still empty and readLanguage() never returns an empty code, so this
    // first call does load the catalogues.
    reload();
}

Translator::~Translator()
{
    // Qt would otherwise keep asking a translator that no longer exists.
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(this);
}

QString Translator::language() const
{
    QReadLocker locker(&lock);
    return currentLanguage;
}

bool Translator::isEmpty() const
{
    QReadLocker locker(&lock);
    return catalogue.isEmpty();
}

QString Translator::translate(const char *, const char *sourceText, const char *, int n) const
{
    QReadLocker locker(&lock);
    const auto found = catalogue.constFind(QString::fromUtf8(sourceText));
    // A null string sends Qt on to its other translators and finally to the source text.
    if (found == catalogue.cend())
        return QString();
    const Entry entry = *found;
    if (entry.value.isString())
        return entry.value.toString();
    if (!entry.value.isObject())
        return QString();
    const QJsonObject forms = entry.value.toObject();
    // Qt passes -1 for a text without a count. The rule is that of the entry's own catalogue: an
    // English text filling a gap in Polish takes "other" for 2, not "few".
    const QString category = n < 0 ? QStringLiteral("other") : pluralCategory(entry.language, n);
    const QString form = forms.value(category).toString();
    // A form the catalogue lacks falls back to "other", and to an empty string if that is missing
    // too.
    return form.isEmpty() ? forms.value(QStringLiteral("other")).toString() : form;
}

void Translator::rewatch()
{
    const QStringList watched = watcher.files() + watcher.directories();
    if (!watched.isEmpty())
        watcher.removePaths(watched);
    // The folder reveals a file that is created or replaced by renaming; the file's own watch
    // reveals writes in place.
    watcher.addPath(nearestExistingFolder(QFileInfo(languageFile).absolutePath()));
    if (QFileInfo::exists(languageFile))
        watcher.addPath(languageFile);
}

void Translator::reload()
{
    // Done before reading, so that a change in between triggers another reload.
    rewatch();
    const QString code = readLanguage(languageFile);
    // An unchanged code rebuilds nothing, so edited catalogues are not read until the language
    // switches. language() takes the lock itself, so it must not be held here.
    if (code == language())
        return;

    // Filled without the lock, so readers wait only for the swap. Afterwards it holds the old
    // table, which is freed once the lock is released.
    QHash<QString, Entry> next;
    for (const QString &candidate : candidateCodes(code))
        addCatalogue(next, catalogueDir + QLatin1Char('/') + candidate + QStringLiteral(".json"),
                     candidate);
    {
        QWriteLocker locker(&lock);
        currentLanguage = code;
        catalogue.swap(next);
    }
    // Outside the lock: both calls may ask this translator for texts.
    const QLocale locale = formatLocaleFor(code);
    QLocale::setDefault(locale);
    QGuiApplication::setLayoutDirection(locale.textDirection());
    emit changed();
}

QString readLanguage(const QString &path)
{
    const QString fallback = QStringLiteral("en");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return fallback;
    const QByteArray line = file.readLine(firstLineLimitBytes);
    // No newline before the end of the file means the line was cut at the limit. A last line
    // without a newline is accepted.
    if (!line.endsWith('\n') && !file.atEnd())
        return fallback;
    const QString code = QString::fromUtf8(line).trimmed();
    return isLanguageCode(code) ? code : fallback;
}

QLocale formatLocaleFor(const QString &code)
{
    // Without TELLURN_PATH there is no family folder: a locales.json at the
    // root of the file system is nobody's to decide the format locale.
    const QString root = qEnvironmentVariable("TELLURN_PATH");
    if (!root.isEmpty()) {
        QFile file(root + QStringLiteral("/default/i18n/locales.json"));
        if (file.open(QIODevice::ReadOnly)) {
            // Broken JSON, an unknown code or a value of the wrong type each end in an empty name,
            // which leads to the code's own locale.
            const QString name = QJsonDocument::fromJson(file.readAll())
                                     .object()
                                     .value(code)
                                     .toObject()
                                     .value(QStringLiteral("formatLocale"))
                                     .toString();
            if (!name.isEmpty())
                return QLocale(name);
        }
    }
    return QLocale(code);
}
