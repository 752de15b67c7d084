#pragma once
// A certificate laid out into placed items in page units, and painted from them. The layout is
// a pure function of the model, so tests read what was placed where, and the preview, the files
// and the re-drawing of published certificates paint the same items. Nothing here fetches
// anything or touches a widget.

#include "screens/documents/certificate_model.h"
#include "screens/documents/placed_items.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace qb::documents {

struct CertificatePage
{
    QSizeF size;
    QRectF contentArea;
    QList<PlacedItem> page;     // the decoration, unclipped
    QList<PlacedItem> content;  // overlays, then the certificate; clipped to contentArea

    // The content items of a role, in painting order.
    QList<PlacedItem> items(const QString &role) const;
    // Their texts (each block's lines joined with "\n").
    QStringList texts(const QString &role) const;
};

// Lays the certificate out: the display layouts for every kind but the result kind, the
// result layout for that one. Painted at text scale 1.
CertificatePage layoutCertificatePage(const CertificateModel &model);

// Paints the page with its top-left corner at the painter's origin, one page unit per unit.
void paintCertificatePage(QPainter &painter, const CertificatePage &page);

// The page painted into an image of (page size x ratio) pixels carrying that device pixel ratio.
QImage renderCertificate(const CertificateModel &model, qreal ratio);

} // namespace qb::documents
