#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The colours of the desktop family's theme file, with the names that the
// alias groups filled in, and whether the theme is light.
struct Palette
{
    QHash<QString, QColor> colors;
    bool light = false;

    friend bool operator==(const Palette &, const Palette &) = default;
};

// What the window shows for a key that no theme file names.
const QHash<QString, QColor> &defaultColors();

// Target key and the keys it is taken from, first present wins; applied in
// list order, so a target filled early can feed a later group.
const QList<QPair<QString, QStringList>> &colorAliases();

// Reads a "colors.toml"; lines it does not understand are skipped one by one,
// and a file that cannot be read gives an empty, dark palette.
Palette readPalette(const QString &path);

// Black or white, whichever reads better on the colour.
QColor readableOn(const QColor &color);
