#pragma once
// Decoding the pictures that arrive from the network, away from the UI thread: a few at a time
// on a pool of their own (a large picture takes a good part of a second and, while it is
// decoded, its full size in memory), each straight to the size it is shown at, so that a poster
// of 5,700 × 5,700 pixels never exists at that size.

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace qb {

struct DecodedImage
{
    QImage image;       // null when the bytes are no picture
    QSize sourceSize;   // the picture's own size, before it was fitted
};

// The picture in bytes, fitted within bound (its aspect ratio kept, never enlarged; no bound
// when bound is not valid), in format when one is given. Runs on any thread.
DecodedImage decodeImage(const QByteArray &bytes, QSize bound, QImage::Format format = QImage::Format_Invalid);

// The size the picture in bytes states in its header (read without decoding it); invalid when
// it states none.
QSize statedImageSize(const QByteArray &bytes);

// decodeImage on the decoding pool, awaited; the caller resumes on its own thread.
QCoro::Task<DecodedImage> decodeImageOffThread(QByteArray bytes, QSize bound, QImage::Format format = QImage::Format_Invalid);

} // namespace qb
