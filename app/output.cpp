/*
 * Adds the newline to text lines, so callers pass none at the end.
 */
#include "output.h"

#include <QJsonDocument>

#include <cstdio>

void printLine(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
}

void printError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void printJson(const QJsonObject &object)
{
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // toJson gives UTF-8 that already ends in a newline.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}
