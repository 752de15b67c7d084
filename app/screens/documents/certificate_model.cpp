/*
 * Supplies the fixed choices of the certificate form and, for a chosen design or kind, the
 * colours, page border, decorative shapes and wording. Designs and kinds are plain strings matched
 * exactly, so the names in the lists are also the keys of the lookups further down. A name without
 * an entry of its own falls through to a default instead of failing. Shapes and insets are
 * computed from the design name and the area passed in, with nothing remembered between calls.
 */
#include "screens/documents/certificate_model.h"

#include <QLocale>

namespace qb::documents {

namespace {

// Takes 0xAARRGGBB. fromRgba() keeps the alpha byte, which the translucent overlays depend on; the
// QColor constructor taking a QRgb would ignore it.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

const QString kClassicGold = QStringLiteral("Classic Gold");

} // namespace

// displayCertificateTitle() and displayCertificateBody() compare against these exact strings, so a
// renamed kind would drop to their general wording unless changed there too.
QStringList certificateKinds()
{
    return {QStringLiteral("Bonafide Certificate"), QStringLiteral("Character Certificate"),
            QStringLiteral("Achievement Certificate"), kResultKind,
            QStringLiteral("Fee Clearance Certificate"), QStringLiteral("Transfer Certificate")};
}

// The same spellings are keys in certificateTheme(), pageDecoration(), pageOverlays(),
// isImportedDesign() and resultCertificateTitle(). Classic Gold has no branch in any of them and
// takes their final fallback values.
QStringList certificateDesigns()
{
    return {kClassicGold,
            QStringLiteral("Modern Minimal"),
            QStringLiteral("Academic Maroon"),
            QStringLiteral("Corporate Blue"),
            QStringLiteral("Traditional Indian"),
            QStringLiteral("Premium Emerald"),
            QStringLiteral("Kids Colorful"),
            QStringLiteral("Corporate Blue Triangle"),
            QStringLiteral("Sports Achievement"),
            QStringLiteral("Elegant Award")};
}

QStringList certificateRatios()
{
    return {kLandscape, QStringLiteral("Portrait")};
}

// displayCertificateBody() and pageStudentName() read some of these keys as literals, so a key has
// to be changed in both places.
QStringList certificateFieldKeys()
{
    return {QStringLiteral("certificate_no"), QStringLiteral("student_name"), QStringLiteral("class"),
            QStringLiteral("roll"),           QStringLiteral("admission"),    QStringLiteral("father"),
            QStringLiteral("mother"),         QStringLiteral("dob"),          QStringLiteral("session"),
            QStringLiteral("principal"),      QStringLiteral("exam_name"),    QStringLiteral("class_rank"),
            QStringLiteral("class_average"),  QStringLiteral("class_students"), QStringLiteral("body"),
            QStringLiteral("remarks")};
}

// The marks are left blank and the maximum is "100", as text, since a row holds what is typed.
// Blank marks read as 0 in the sums.
QList<MarkRow> defaultMarkRows()
{
    QList<MarkRow> rows;
    for (const char *subject : {"English", "Mathematics", "Science", "Social Studies", "Punjabi/Hindi"})
        rows.append({QString::fromLatin1(subject), QStringLiteral("100"), QString()});
    return rows;
}

// Both orientations have the same two sides, only swapped, so they must be changed together.
QSizeF CertificateModel::pageSize() const
{
    return landscape() ? QSizeF(842, 595) : QSizeF(595, 842);
}

QString CertificateModel::issueDateText() const
{
    // The C locale keeps the month names English whatever the system language; "dd" pads the day
    // to two digits.
    return QLocale::c().toString(issuedOn, QStringLiteral("dd MMM yyyy"));
}

CertificateTheme certificateTheme(const QString &design)
{
    struct Row
    {
        const char *id;
        quint32 primary, accent, text, muted, panel, line;
    };
    // Colours stand in the order of the Row members, and the returned theme is filled in that same
    // order, so a swapped column would compile and only show as wrong colours.
    static const Row rows[] = {
        {"Modern Minimal", 0xFF000000, 0xFF000000, 0xFF222222, 0xFF888888, 0xFFF4F4F4, 0xFFDDDDDD},
        {"Academic Maroon", 0xFF7A1C1C, 0xFFD4AF37, 0xFF2A2A2A, 0xFF8A7860, 0xFFFBF3E4, 0xFFEADFC4},
        {"Corporate Blue", 0xFF0D3B66, 0xFF2874A6, 0xFF222222, 0xFF888888, 0xFFEEF4FA, 0xFFD8E6F2},
        {"Traditional Indian", 0xFF7A1C1C, 0xFFC9A227, 0xFF3A2F1E, 0xFF9A7C4F, 0xFFFFF3D6, 0xFFEEDDB0},
        {"Premium Emerald", 0xFFC9A227, 0xFFC9A227, 0xFFE4DED0, 0xFFCBB98A, 0xFF123A2E, 0xFF2A4C3F},
        {"Kids Colorful", 0xFFFF6B6B, 0xFF4ECDC4, 0xFF555555, 0xFF777777, 0xFFFFFDF5, 0xFFFF6B6B},
        {"Corporate Blue Triangle", 0xFF0D3B66, 0xFF2874A6, 0xFF444444, 0xFF888888, 0xFFEEF4FA, 0xFFD8E6F2},
        {"Sports Achievement", 0xFF1B7A3D, 0xFFD4AF37, 0xFF333333, 0xFF666666, 0xFFEEF7EE, 0xFF1B7A3D},
        {"Elegant Award", 0xFF2C241A, 0xFFB8A68B, 0xFF5A4F42, 0xFF8A7A66, 0xFFF5F0E8, 0xFFD4C9B8},
    };
    for (const Row &r : rows) {
        // The comparison is exact and case-sensitive, so "Corporate Blue" does not match
        // "Corporate Blue Triangle" and the order of the rows is free.
        if (design == QLatin1String(r.id))
            return {argb(r.primary), argb(r.accent), argb(r.text), argb(r.muted), argb(r.panel), argb(r.line)};
    }
    // Used for Classic Gold and for any name not in the table.
    return {argb(0xFF0B1F3A), argb(0xFFC9A04E), argb(0xFF222222), argb(0xFF7A7A7A), argb(0xFFFAF6EC), argb(0xFFE6DCC4)};
}

// Page fills belong with the colours in certificateTheme(): Premium Emerald has a dark page here
// and light text there, so changing one alone can make the text unreadable.
PageDecoration pageDecoration(const QString &design)
{
    // Covers designs with a single fill: the colour list stays empty, and the last value is 6
    // unless a design gives its own.
    auto plain = [](quint32 fill, qreal width, quint32 border, qreal radius = 6) {
        return PageDecoration{argb(fill), {}, width, argb(border), radius};
    };
    if (design == u"Modern Minimal")
        return plain(0xFFFFFFFF, 1.5, 0xFF000000);
    if (design == u"Academic Maroon")
        return plain(0xFFFFFDF8, 2.4, 0xFF7A1C1C);
    if (design == u"Corporate Blue")
        return plain(0xFFFFFFFF, 1.6, 0xFF2874A6);
    if (design == u"Traditional Indian")
        return plain(0xFFFFF8EA, 2.4, 0xFFC9A227);
    // A design with several colours also sets the single fill, here equal to the first colour of
    // its list.
    if (design == u"Premium Emerald")
        return {argb(0xFF0E2D24), {argb(0xFF0E2D24), argb(0xFF123A2E)}, 1.4, argb(0xFFC9A227), 6};
    if (design == u"Kids Colorful")
        return {argb(0xFFFFE29F), {argb(0xFFFFE29F), argb(0xFFFFA8A8), argb(0xFFA0E7E5)}, 0, {}, 6};
    // No border: the width is 0 and the border colour is fully transparent.
    if (design == u"Corporate Blue Triangle")
        return plain(0xFFFFFFFF, 0, 0);
    if (design == u"Sports Achievement")
        return plain(0xFFFFFFFF, 4.0, 0xFF1B7A3D, 3);
    if (design == u"Elegant Award")
        return plain(0xFFFEFCF8, 2.0, 0xFFD4C9B8, 8);
    return plain(0xFFFDFAF3, 2.0, 0xFFC9A04E);
}

// Grows with the border so that the content keeps its 28 from the border's inner side: 32 for
// Sports Achievement with its border of 4, and 28 for a design without one.
qreal contentInset(const QString &design)
{
    return 28 + pageDecoration(design).borderWidth;
}

// Coordinates are relative to the given area with the origin at its top left. Many offsets are
// negative on purpose, so those blocks reach past the edges and only part of them lies inside the
// area.
QList<PageOverlay> pageOverlays(const QString &design, const QSizeF &area)
{
    using Kind = PageOverlay::Kind;
    const qreal w = area.width();
    const qreal h = area.height();
    // A block by its left/top or right/bottom offsets from the area's edges.
    auto fromLeftTop = [](qreal left, qreal top, qreal bw, qreal bh) { return QRectF(left, top, bw, bh); };
    // Turns distances from the right and bottom edges into a left/top rectangle. In an area 842 by
    // 595, offsets of -28 and -28 with a size of 150 by 52 give x 720 and y 571, so the block ends
    // 28 beyond both edges.
    auto fromRightBottom = [w, h](qreal right, qreal bottom, qreal bw, qreal bh) {
        return QRectF(w - right - bw, h - bottom - bh, bw, bh);
    };
    if (design == u"Corporate Blue Triangle") {
        return {{Kind::block, fromLeftTop(-86, -58, 540, 154), -0.42, argb(0xFF0D3B66)},
                {Kind::block, fromRightBottom(-70, -48, 300, 112), -0.42, argb(0xFF2874A6)}};
    }
    if (design == u"Sports Achievement") {
        // Subtracting a negative offset pushes the block outwards: at a width of 842, x is 842 +
        // 95 - 275 = 662 and the right side lies at 937. The low alpha bytes, 0x14 and 0x1A, leave
        // both blocks at about 8 and 10 percent opacity.
        return {{Kind::block, QRectF(w - (-95) - 275, -70, 275, 275), 0.78, argb(0x141B7A3D)},
                {Kind::block, QRectF(-95, h - (-75) - 275, 275, 275), 0.78, argb(0x1AD4AF37)}};
    }
    if (design == u"Elegant Award") {
        // The frames are inset evenly, so 12 on each side takes 24 off the width and height. The
        // four corners are 36 square and 26 from the edges; their first flag is true for the top
        // pair, the second for the left pair. At a width of 842 the seal spans x 584 to 658, which
        // leaves 24 before the 160 column begins at 682.
        QList<PageOverlay> shapes = {
            {Kind::frame, QRectF(12, 12, w - 24, h - 24), 0, argb(0x80D4C9B8), 1.5},
            {Kind::frame, QRectF(22, 22, w - 44, h - 44), 0, argb(0x66E8DFD4), 1.0},
            {Kind::corner, QRectF(26, 26, 36, 36), 0, argb(0x66B8A68B), 3, true, true},
            {Kind::corner, QRectF(w - 26 - 36, 26, 36, 36), 0, argb(0x66B8A68B), 3, true, false},
            {Kind::corner, QRectF(26, h - 26 - 36, 36, 36), 0, argb(0x66B8A68B), 3, false, true},
            {Kind::corner, QRectF(w - 26 - 36, h - 26 - 36, 36, 36), 0, argb(0x66B8A68B), 3, false, false},
            // Left of the signature column (160 wide at the right), so it never covers the signature.
            {Kind::seal, fromRightBottom(160 + 24, 42, 74, 74), 0, argb(0xCCF5F0E8), 3},
        };
        return shapes;
    }
    if (design == u"Corporate Blue") {
        return {{Kind::block, fromLeftTop(-28, -28, 180, 72), 0, argb(0xFF0D3B66)},
                {Kind::block, fromRightBottom(-28, -28, 150, 52), 0, argb(0xFF2874A6)}};
    }
    // The remaining designs have no overlays, Kids Colorful among them.
    return {};
}

// A fixed list of names; a design added to certificateDesigns() counts as not imported until it is
// named here too.
bool isImportedDesign(const QString &design)
{
    return design == u"Kids Colorful" || design == u"Corporate Blue Triangle" || design == u"Sports Achievement"
        || design == u"Elegant Award";
}

QString displayCertificateTitle(const QString &kind)
{
    if (kind == u"Achievement Certificate")
        return QStringLiteral("Certificate of Achievement");
    // These kinds already read as a title and are returned unchanged; the others are reworded or
    // get the plain "Certificate".
    if (kind == u"Character Certificate" || kind == u"Fee Clearance Certificate" || kind == u"Transfer Certificate")
        return kind;
    if (kind == u"Bonafide Certificate")
        return QStringLiteral("Certificate of Bonafide");
    return QStringLiteral("Certificate");
}

QString displayCertificateBody(const CertificateModel &model)
{
    const QString body = model.field(QStringLiteral("body"));
    // A body entered by the user replaces the generated sentence entirely, so the other fields no
    // longer show in it.
    if (!body.isEmpty())
        return body;
    QString n = model.field(QStringLiteral("student_name"));
    if (n.isEmpty())
        n = QStringLiteral("the student");
    const QString father = model.field(QStringLiteral("father"));
    // Each optional part carries its own leading space or comma, so an empty field disappears
    // without leaving a gap or stray punctuation. With only a class of 8, the bonafide text reads
    // "the student is a bonafide student of class 8 of this school."
    const QString f = father.isEmpty() ? QString() : QStringLiteral(", son/daughter of ") + father + u',';
    const QString cls = model.field(QStringLiteral("class"));
    const QString c = cls.isEmpty() ? QString() : QStringLiteral(" of class ") + cls;
    const QString session = model.field(QStringLiteral("session"));
    const QString s = session.isEmpty() ? QString() : QStringLiteral(" during academic session ") + session;
    const QString &kind = model.kind;
    if (kind == u"Achievement Certificate")
        return QStringLiteral("This certificate is proudly awarded to ") + n + f + c
            + QStringLiteral(" for outstanding achievement, sincere participation, and dedication") + s + u'.';
    if (kind == u"Character Certificate")
        return QStringLiteral("This is to certify that ") + n + f + c
            + QStringLiteral(" has maintained good conduct, discipline, and character as per school records") + s + u'.';
    if (kind == u"Fee Clearance Certificate")
        return QStringLiteral("This is to certify that ") + n + f + c
            + QStringLiteral(" has cleared the applicable school dues as per records") + s + u'.';
    // Here the class and session follow "was enrolled", and the full stop opens the next fixed
    // sentence instead of ending the text.
    if (kind == u"Transfer Certificate")
        return QStringLiteral("This is to certify that ") + n + f + QStringLiteral(" was enrolled") + c + s
            + QStringLiteral(". This certificate is issued on request for school transfer purposes.");
    // Serves the bonafide kind and also any kind not matched above.
    return QStringLiteral("This is to certify that ") + n + f + QStringLiteral(" is a bonafide student") + c
        + QStringLiteral(" of this school") + s + QStringLiteral(". This certificate is issued on request for official use.");
}

QString resultCertificateTitle(const QString &design)
{
    if (design == u"Modern Minimal" || design == u"Corporate Blue Triangle")
        return QStringLiteral("Result Certificate");
    if (design == u"Academic Maroon")
        return QStringLiteral("Certificate of Excellence");
    if (design == u"Traditional Indian")
        return QStringLiteral("Certificate of Merit");
    if (design == u"Kids Colorful")
        return QStringLiteral("Super Star Result");
    if (design == u"Sports Achievement")
        return QStringLiteral("Sports Result");
    // Classic Gold, Corporate Blue, Premium Emerald and Elegant Award share this title.
    return QStringLiteral("Certificate of Result");
}

QString pageStudentName(const CertificateModel &model)
{
    const QString name = model.field(QStringLiteral("student_name"));
    // The placeholder stands where a name is printed by itself; the body text uses "the student"
    // instead, to fit into its sentence.
    return name.isEmpty() ? QStringLiteral("Student Name") : name;
}

} // namespace qb::documents
