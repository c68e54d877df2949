#pragma once

#include "backend.h"
#include "fakefilepicker.h"
#include "files.h"
#include "images.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A Backend of its own, without sound or previews, showing photo.png: a
// markedImage of the given size, read and ready for the file actions.
// Needs the backend library, so only backend tests include it:
//     ShownPicture shown(QSize(40, 20));
//     QTRY_VERIFY(shown.ready());
//     shown.backend->print();
struct ShownPicture
{
    explicit ShownPicture(QSize size)
        : path(writeIn(dir, QStringLiteral("photo.png"), imageBytes(markedImage(size), "PNG")))
        , backend(std::make_unique<Backend>(
              Backend::Options{.statePath = dir.filePath(QStringLiteral("positions.json")),
                               .audio = false,
                               .picker = &picker,
                               .previews = false}))
    {
        backend->open({path});
    }

    bool ready() const { return !backend->pictureSource().isEmpty(); }

    QTemporaryDir dir;
    FakeFilePicker picker;
    QString path;
    std::unique_ptr<Backend> backend;
};
