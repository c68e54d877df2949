/*
 * Builds playlists from the files of one folder and puts them in the order people expect.
 * folderSiblings starts from an opened file and folderMedia from a folder; both list the folder
 * unsorted, choose entries by mediaKind and finish with sortNaturally. The collator is made afresh
 * for each sort, so a changed default locale takes effect at the next one.
 */
#include "playlist.h"

#include "mediakind.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace {

QCollator naturalCollator()
{
    QLocale locale;
    // The C locale collates by bytes and ignores numeric mode; English gives
    // people the order they expect there too.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    // Digits compare by value, so "clip2" comes before "clip10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QFileInfoList listFiles(const QDir &dir)
{
    // Hidden files and broken links stay out; the natural sort is the only one.
    return dir.entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
}

} // namespace

void sortNaturally(QStringList &paths)
{
    if (paths.size() < 2)
        return;
    const QCollator collator = naturalCollator();

    struct Entry
    {
        QCollatorSortKey key;
        // Position in the unsorted list, which therefore must stay untouched until the sorted copy
        // is complete.
        qsizetype index;
    };
    // Keys are made once per path; comparing keys is far cheaper than
    // collating the two names again at every comparison of the sort.
    std::vector<Entry> entries;
    entries.reserve(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // Without a slash lastIndexOf gives -1, and the whole path is taken as the name.
        entries.push_back({collator.sortKey(path.mid(slash + 1)), i});
    }
    std::sort(entries.begin(), entries.end(), [&paths](const Entry &a, const Entry &b) {
        const int order = a.key.compare(b.key);
        if (order != 0)
            return order < 0;
        // "a/x.jpg" and "b/X.jpg" have equal keys, so the full paths decide. std::sort is not
        // stable and could otherwise leave such pairs in either order.
        return paths.at(a.index) < paths.at(b.index);
    });

    QStringList sorted;
    sorted.reserve(paths.size());
    for (const Entry &entry : entries)
        sorted.append(paths.at(entry.index));
    paths = std::move(sorted);
}

QStringList folderSiblings(const QString &file)
{
    const QFileInfo opened(file);
    const MediaKind kind = mediaKind(opened.fileName());
    const QString openedPath = opened.absoluteFilePath();

    QStringList list;
    for (const QFileInfo &entry : listFiles(opened.dir())) {
        const MediaKind entryKind = mediaKind(entry.fileName());
        if (entryKind == MediaKind::None)
            continue;
        // Only pictures and songs exclude each other. Videos suit both, and an opened video or
        // unknown file accepts all three kinds.
        if (kind == MediaKind::Picture && entryKind == MediaKind::Audio)
            continue;
        if (kind == MediaKind::Audio && entryKind == MediaKind::Picture)
            continue;
        list.append(entry.absoluteFilePath());
    }
    // The listing lacks the opened file when it is hidden or its extension is unknown, so it is
    // added before the sort.
    if (!list.contains(openedPath))
        list.append(openedPath);
    sortNaturally(list);
    return list;
}

QStringList folderMedia(const QString &folder)
{
    QStringList pictures, songs, videos;
    for (const QFileInfo &entry : listFiles(QDir(folder))) {
        switch (mediaKind(entry.fileName())) {
        case MediaKind::Picture:
            pictures.append(entry.absoluteFilePath());
            break;
        case MediaKind::Audio:
            songs.append(entry.absoluteFilePath());
            break;
        case MediaKind::Video:
            videos.append(entry.absoluteFilePath());
            break;
        case MediaKind::None:
            break;
        }
    }
    // Three covers beside twelve songs give the songs. The strict comparison lets songs win a tie,
    // and with neither present only the videos remain.
    QStringList list = pictures.size() > songs.size() ? pictures : songs;
    list.append(videos);
    sortNaturally(list);
    return list;
}
