#pragma once

#include <QString>
#include <QTranslator>

// Answers every text with its context in brackets ("[Pelmora] ffmpeg took too
// long."), so that a test tells the texts we translate from the ones passed on
// unchanged (an outside program's own words, a file's name). Install it with
// QCoreApplication::installTranslator and remove it before it goes.
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return QStringLiteral("[%1] %2").arg(QString::fromLatin1(context), QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};
