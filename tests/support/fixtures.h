#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Small media made by ffmpeg on first use and kept for the rest of the test
// process. args are ffmpeg's arguments before the output file, typically
// lavfi sources; name is the output's file name, whose extension picks the
// container. Returns the path, or empty when ffmpeg failed (the test then
// fails with ffmpeg's message through QVERIFY2 in the caller).
QString fixture(const QString &name, const QStringList &args);

// The folder that holds the fixtures of this process.
QString fixtureFolder();

// A video of the given length in seconds, size and frame rate, with a key
// frame every second.
QString testVideo(double seconds = 2.0, const QString &size = QStringLiteral("320x240"), int rate = 25);

// The frame that plain "ffmpeg -ss at -i video -frames:v 1 out.png" writes:
// the reference that exact frames are held against. Null when ffmpeg failed.
QImage referenceFrame(const QString &video, const QString &at);

// A copy of a fixture under a new name in folder. A new path has a new file
// key, so that nothing the process remembers about the fixture (failures,
// strips in memory, cache files) applies to the copy. Empty on failure.
QString freshCopy(const QString &source, const QString &folder);
