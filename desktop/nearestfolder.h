#pragma once

#include <QString>

// The folder itself when it exists, else its closest existing ancestor, "/"
// at the last. Watching that folder is how a file that does not exist yet
// (nor its folders) is noticed once it appears.
QString nearestExistingFolder(const QString &folder);
