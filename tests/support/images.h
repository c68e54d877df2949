#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

// A picture of one colour, RGB32.
QImage solidImage(QSize size, const QColor &color);

// The image encoded in format ("PNG", "JPG", "BMP", ...) at quality (-1 is
// the writer's default); empty when Qt cannot write that format.
QByteArray imageBytes(const QImage &image, const char *format, int quality = -1);

// Blue, with its top left pixel red: where the red pixel lands shows which
// way the picture was turned.
QImage markedImage(QSize size);

// An animated GIF whose logical screen is screen and which holds frames
// frames of a single red pixel each: a few bytes a frame on disk, while every
// frame decodes at the whole screen's size. Frames show for 100 ms each.
QByteArray gifOfTinyFrames(QSize screen, int frames);
