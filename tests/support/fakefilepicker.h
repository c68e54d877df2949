#pragma once

#include "filepicker.h"

#include <QList>
#include <QUrl>

// A file chooser that only notes what it was asked; the test answers by
// emitting the FilePicker signals itself:
//     FakeFilePicker picker;
//     Backend backend({.statePath = state, .picker = &picker});
//     backend.saveFrame();
//     emit picker.saveSelected(QUrl::fromLocalFile(target));
// Needs the backend library, so only backend tests include it.
class FakeFilePicker : public FilePicker
{
public:
    void open() override { ++opens; }
    void save(const QUrl &suggested) override { saves << suggested; }

    int opens = 0;
    QList<QUrl> saves;
};
