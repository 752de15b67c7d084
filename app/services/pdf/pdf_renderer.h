#pragma once
// Output of laid-out pages (pdf_document.h): PDF bytes, a printer through the printing
// facility, or an image of one page. Every output paints the same display lists.

#include "services/pdf/pdf_document.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <stdexcept>

class QPagedPaintDevice;
class QPainter;

namespace qb::pdf {

// A document that could not be written.
class PdfError : public std::runtime_error
{
public:
    explicit PdfError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// Paints one page on a painter whose unit is the point, from the page's top-left corner.
void paintPage(QPainter &painter, const Page &page);

// The pages as a PDF document (one PDF page per page, of the document's paper and
// orientation). Throws PdfError when the writer cannot start.
QByteArray writePdf(const Pages &pages, const QString &title);

// Paints the pages on a paged device (a printer), one sheet each, every page scaled to fit the
// device's printable area and centred; the layout is not redone for the device's paper.
// False when painting could not start.
bool paintPages(QPagedPaintDevice &device, const Pages &pages);

// One page as an image at dpi dots per inch, on white.
QImage renderPage(const Pages &pages, int index, qreal dpi = 96);

// Hands the pages to the printing facility, which starts on the document's paper and
// orientation. True when they were printed, false when the dialog was cancelled.
QCoro::Task<bool> printPages(Pages pages, QString jobName);

} // namespace qb::pdf
