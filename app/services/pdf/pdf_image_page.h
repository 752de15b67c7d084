#pragma once
// A PDF of one page that holds one picture: the document images (certificates, ID cards) as
// PDF files.
//
// QPdfWriter rounds the page box to whole points (an A4 page of 595.2756 × 841.8898 points is
// written as 595 × 842) and stores pictures as JPEG. This writer writes the file itself:
//   - the page box is the page's real size, in the shortest digits that read back exactly;
//   - the picture is one lossless (Flate) image, with a soft mask when it has transparent
//     pixels;
//   - the picture covers the page, scaled by the larger of the two ratios and centred, and
//     whatever lies past the page is clipped;
//   - the page holds no text.
// Pure and thread-safe: call it on a worker for big pictures.

#include "services/pdf/pdf_renderer.h"

#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QSizeF>
#include <QString>

namespace qb::pdf {

// The file's bytes. pageSize is in points; title goes into the document's information (none
// when empty). Throws PdfError for a null picture or a page without area.
QByteArray writeImagePagePdf(const QImage &picture, const QSizeF &pageSize, const QString &title = {});

// An A4 page in points, turned for the orientation (595.275590551181 × 841.8897637795275
// upright).
QSizeF a4PagePoints(QPageLayout::Orientation orientation);

// A number as a PDF real: the shortest decimal digits that read back as the same double, never
// in exponent form ("841.8897637795275", "0", "12").
QByteArray pdfReal(double value);

} // namespace qb::pdf
