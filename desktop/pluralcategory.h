#pragma once

#include <QString>

// The plural category ("zero", "one", "two", "few", "many" or "other") that
// the catalogue of the given code uses for the count n. Codes are compared
// exactly as the catalogue file is named ("pt-BR" has its own row, "pt-br"
// falls to the common one-or-other rule); a negative n counts by its size.
QString pluralCategory(const QString &language, qint64 n);
