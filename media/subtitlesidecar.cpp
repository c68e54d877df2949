/*
 * Finds the subtitle files that belong to a video by listing its folder and filtering on
 * extension, then on name. The part of a name after the video's own supplies the language and
 * label. Sorting comes last, because the folder is listed unsorted. The subtitle files themselves
 * are not opened.
 */
#include "subtitles.h"

#include "language.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace subtitles {

namespace {

const QStringList &sidecarExtensions()
{
    static const QStringList extensions{QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("ass"),
                                        QStringLiteral("ssa"), QStringLiteral("sub"), QStringLiteral("smi"),
                                        QStringLiteral("sami")};
    return extensions;
}

} // namespace

QList<SubtitleFile> sidecarFiles(const QString &videoPath)
{
    const QFileInfo video(videoPath);
    const QString base = video.completeBaseName();
    const QString dotted = base + QLatin1Char('.');

    QList<SubtitleFile> files;
    const QFileInfoList entries = video.dir().entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (!sidecarExtensions().contains(entry.suffix().toLower()))
            continue;
        const QString name = entry.completeBaseName();
        // The dot keeps movie2.srt away from movie.mkv, while movie.srt and movie.en.srt both
        // match.
        if (name.compare(base, Qt::CaseInsensitive) != 0 && !name.startsWith(dotted, Qt::CaseInsensitive))
            continue;

        SubtitleFile file;
        file.path = entry.absoluteFilePath();
        // movie.en.forced.srt: the tail is "en.forced", its tag "en".
        const QString tail = name.mid(dotted.size());
        const QString tag = tail.section(QLatin1Char('.'), 0, 0);
        if (!tag.isEmpty()) {
            // A longer or unknown tag, as in movie.commentary.srt, leaves the language empty, and
            // the whole tail becomes the label.
            if (tag.size() <= 3 && !languageName(tag).isEmpty())
                file.language = tag.toLower();
            file.label = file.language.isEmpty() ? tail : languageName(file.language);
        }
        // Covers movie.srt, whose tail is empty.
        if (file.label.isEmpty())
            file.label = entry.fileName();
        files.append(file);
    }

    QCollator collator;
    // Compares digit runs as numbers, so that 2 sorts before 10.
    collator.setNumericMode(true);
    std::sort(files.begin(), files.end(), [&collator](const SubtitleFile &a, const SubtitleFile &b) {
        return collator.compare(a.path, b.path) < 0;
    });
    return files;
}

} // namespace subtitles
