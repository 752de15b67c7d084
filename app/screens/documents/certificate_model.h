#pragma once
// What a certificate page is drawn from: the kind, the design, the page ratio, the issue date,
// the sixteen fields named by their payload keys, the mark rows of the result kind, the
// signature and logo images, the school name and the dark flag. Plain data, no widget: the
// studio's preview, the files and the re-drawing of published certificates all paint from it,
// on the GUI thread or a worker. The vocabulary (kinds, designs, ratios, field keys, default
// mark rows), the designs' themes and page decorations and the texts chosen by kind and design
// live here too.

#include <QColor>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace qb::documents {

// The six kinds, in the order the studio offers them; the first is the default.
QStringList certificateKinds();
// The ten designs, in order; the first is the default.
QStringList certificateDesigns();
// "Landscape" (default) and "Portrait".
QStringList certificateRatios();
// The sixteen field keys, in the studio's order.
QStringList certificateFieldKeys();

inline const QString kResultKind = QStringLiteral("Exam Result Certificate");
inline const QString kLandscape = QStringLiteral("Landscape");

// One subject of the result kind: its three texts as typed.
struct MarkRow
{
    QString subject;
    QString maxMarks;
    QString obtainedMarks;
};

// English, Mathematics, Science, Social Studies, Punjabi/Hindi; each out of "100", no marks.
QList<MarkRow> defaultMarkRows();

struct CertificateModel
{
    QString kind = certificateKinds().first();
    QString design = certificateDesigns().first();
    QString ratio = kLandscape;
    QDate issuedOn;
    QHash<QString, QString> fields; // by payload key
    QList<MarkRow> markRows = defaultMarkRows();
    QImage signature;                // the cleaned signature; null: none picked
    QString schoolName = QStringLiteral("School");
    QImage logo;                     // null: the placeholder
    bool dark = false;

    // A field's text, trimmed.
    QString field(const QString &key) const { return fields.value(key).trimmed(); }
    bool landscape() const { return ratio == kLandscape; }
    bool resultKind() const { return kind == kResultKind; }
    // 842 x 595 for exactly "Landscape", else 595 x 842.
    QSizeF pageSize() const;
    // The issue date as "dd MMM yyyy" (05 Mar 2026), English whatever the locale.
    QString issueDateText() const;
};

// The six colours a design's layouts use by role.
struct CertificateTheme
{
    QColor primary; // title, student name, summary values, marks header, footer rule, principal
    QColor accent;  // the kind line, the rule under the name
    QColor text;    // body, marks cells
    QColor muted;   // small labels, lead-in, remarks, footer text
    QColor panel;   // fill of the information panels
    QColor line;    // their borders, the marks grid
};

// The page's own box: a fill (or a gradient from the top-left to the bottom-right corner,
// colours evenly spaced), a border drawn inside the edge (width 0: none) and a corner radius.
struct PageDecoration
{
    QColor fill;
    QList<QColor> gradient;
    qreal borderWidth = 0;
    QColor borderColor;
    qreal radius = 6;
};

// A shape painted under the content, in the content area's coordinates (already anchored to
// the area's size) and clipped to it. Rotated shapes turn about their own centre, clockwise
// for a positive angle in radians.
struct PageOverlay
{
    enum class Kind { block, frame, corner, seal };
    Kind kind = Kind::block;
    QRectF rect;
    qreal angle = 0;
    QColor color;
    qreal lineWidth = 0;
    bool top = false;  // corner marks: which edges carry the lines
    bool left = false;
};

// Unknown ids (the empty one included) take "Classic Gold" and no overlays.
CertificateTheme certificateTheme(const QString &design);
PageDecoration pageDecoration(const QString &design);
// The content area's inset from every page edge: 28 plus the border's width.
qreal contentInset(const QString &design);
QList<PageOverlay> pageOverlays(const QString &design, const QSizeF &contentArea);

// "Kids Colorful", "Corporate Blue Triangle", "Sports Achievement", "Elegant Award".
bool isImportedDesign(const QString &design);
// The title of a display kind ("Certificate" for an unknown kind).
QString displayCertificateTitle(const QString &kind);
// The body field, or when it is empty the sentence built from the other fields by kind.
QString displayCertificateBody(const CertificateModel &model);
// The result kind's title by design.
QString resultCertificateTitle(const QString &design);
// The student name on the page ("Student Name" when blank).
QString pageStudentName(const CertificateModel &model);

} // namespace qb::documents
