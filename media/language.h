#pragma once

#include <QString>

// Language codes arrive as ISO 639-2 (bibliographic or terminology), as
// two-letter codes and as remembered preferences. These make them comparable
// and presentable; both are safe on any thread.

// One canonical lower-case code: the two-letter code wherever the language
// has one. Only three-letter codes are mapped; anything else, such as a
// region tag like "pt-BR", is just lower-cased.
QString normalizeLanguage(const QString &code);

// The language's own name for itself with its first letter upper-cased, or a
// null string when the code names no language the locale database knows.
QString languageName(const QString &code);
