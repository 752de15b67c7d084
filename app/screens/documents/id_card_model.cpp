/*
 * Resolves a design id and a student or staff record into the colours, texts and rows that the
 * card layouts draw. Design questions go through one constant table whose first row answers for
 * unknown ids, so the colours and the layout family of one id agree. Record questions go through
 * idCardField, which treats null, missing and blank values alike; names, subtitles and rows are
 * built on it. Nothing is kept between calls, so a result depends on the arguments alone.
 */
#include "screens/documents/id_card_model.h"

namespace qb::documents {

namespace {

QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

struct DesignRow
{
    const char *id;
    // Colours are 0xAARRGGBB. Opaque ones begin with 0xFF, which leaves 0 free to mean that a row
    // has no such colour.
    quint32 background, accent, text, muted;
    IdLayout layout;
    quint32 header;  // standard portrait only (0: that layout is not used)
    quint32 primary; // standard landscape only
};

// The ten designs: theme, layout family and the colours of the standard layouts.
constexpr DesignRow kDesigns[] = {
    {"Classic Blue", 0xFFF8FAFC, 0xFF2563EB, 0xFF0F172A, 0xFF64748B, IdLayout::standard, 0xFF1D4ED8, 0xFF2563EB},
    {"Classic Blue-Orange", 0xFFFFFFFF, 0xFF1F4FA3, 0xFF1F2937, 0xFF64748B, IdLayout::classicBlueOrange, 0, 0},
    {"Modern Rounded", 0xFFFFFDF8, 0xFFFF8A1E, 0xFF7C2D12, 0xFFC85A00, IdLayout::modernRounded, 0, 0},
    {"Navy Diagonal", 0xFFFFFFFF, 0xFF122F52, 0xFF1F2937, 0xFF64748B, IdLayout::navyDiagonal, 0, 0},
    {"Green Geometric", 0xFFFFFFFF, 0xFF1C6B3F, 0xFF1F2937, 0xFF64748B, IdLayout::greenGeometric, 0, 0},
    {"Lanyard Blue", 0xFFFFFFFF, 0xFF1560BD, 0xFF1F2937, 0xFF64748B, IdLayout::lanyardBlue, 0, 0},
    {"Pastel Kids", 0xFFFFF8EF, 0xFFFF6F91, 0xFF4A4A4A, 0xFF64748B, IdLayout::pastelKids, 0, 0},
    {"Premium Dark", 0xFF111827, 0xFFF59E0B, 0xFFF9FAFB, 0xFFD1D5DB, IdLayout::premiumDark, 0xFF7F1D1D, 0xFFF59E0B},
    {"Emerald Modern", 0xFFF0FDF4, 0xFF047857, 0xFF064E3B, 0xFF64748B, IdLayout::standard, 0xFF047857, 0xFF047857},
    {"Kids Bright", 0xFFFFFBEB, 0xFFEC4899, 0xFF374151, 0xFF6B7280, IdLayout::standard, 0xFF2563EB, 0xFFE11D48},
};

// The match is exact, case included. An unknown or empty id gives the first row, so a caller can
// pass QString() to ask for the default design's colours.
const DesignRow &designRow(const QString &design)
{
    for (const DesignRow &row : kDesigns) {
        if (design == QLatin1String(row.id))
            return row;
    }
    return kDesigns[0];
}

QString orDash(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("-") : value;
}

QString birthDate(const Json &record)
{
    return idCardField(record, {"date_of_birth", "dob"});
}

} // namespace

QStringList idCardDesigns()
{
    QStringList ids;
    for (const DesignRow &row : kDesigns)
        ids.append(QString::fromLatin1(row.id));
    return ids;
}

IdTheme idCardTheme(const QString &design)
{
    const DesignRow &r = designRow(design);
    return {argb(r.background), argb(r.accent), argb(r.text), argb(r.muted)};
}

IdLayout idCardLayout(const QString &design)
{
    return designRow(design).layout;
}

QColor portraitHeaderColor(const QString &design)
{
    const DesignRow &r = designRow(design);
    // The 0 of a row without this colour becomes an invalid QColor, not a transparent black, and
    // callers test it with isValid().
    return r.header ? argb(r.header) : QColor();
}

QColor landscapePrimaryColor(const QString &design)
{
    const DesignRow &r = designRow(design);
    return r.primary ? argb(r.primary) : QColor();
}

QColor backSideColor(const QString &design)
{
    const DesignRow &r = designRow(design);
    // Premium Dark is the exception to the accent: its back takes the dark red of its portrait
    // header, 0xFF7F1D1D, instead of 0xFFF59E0B.
    return r.layout == IdLayout::premiumDark ? argb(0xFF7F1D1D) : argb(r.accent);
}

QString idCardField(const Json &record, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    for (const std::string_view key : keys) {
        const Json *value = json::find(record, key);
        if (json::isNone(value))
            continue;
        // Blank text counts as missing, so the search goes on to the next key: with
        // "date_of_birth" holding two spaces and "dob" holding "2012-04-01", birthDate gives the
        // latter.
        const QString text = json::text(value).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

bool isStaffCard(const Json &record)
{
    return !json::isNone(json::find(record, "role"));
}

QString personName(const Json &record)
{
    return idCardField(record, {"name"}, isStaffCard(record) ? QStringLiteral("Staff Name") : QStringLiteral("Student Name"));
}

QString cardSubtitle(const Json &record)
{
    if (isStaffCard(record))
        return idCardField(record, {"role"}).toUpper().replace(u'_', u' ');
    QStringList parts;
    // Blank parts are dropped before joining, so class "5" without a section reads "5" and not "5
    // - ".
    for (const QString &part : {idCardField(record, {"class_name"}), idCardField(record, {"section"})}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" - "));
}

QString cardPhotoUrl(const IdCardModel &model)
{
    return model.showPhoto ? idCardField(model.person, {"profile_photo_url"}) : QString();
}

PhotoContent photoContent(const IdCardModel &model)
{
    // The picked photo wins over the record's. With showPhoto off this test fails and cardPhotoUrl
    // is empty, so the placeholder is chosen.
    if (model.showPhoto && !model.cardPhoto.isNull())
        return PhotoContent::cardPhoto;
    if (cardPhotoUrl(model).isEmpty())
        return PhotoContent::placeholder;
    // A photo URL without a picture means that none was loaded for it, and the frame then shows
    // its fill without the glyph.
    return model.profilePhoto.isNull() ? PhotoContent::fillOnly : PhotoContent::profilePhoto;
}

QImage photoImage(const IdCardModel &model)
{
    switch (photoContent(model)) {
    case PhotoContent::cardPhoto:
        return model.cardPhoto;
    case PhotoContent::profilePhoto:
        return model.profilePhoto;
    case PhotoContent::placeholder:
    case PhotoContent::fillOnly:
        break;
    }
    return {};
}

QList<InfoRow> infoRows(const IdCardModel &model, RowSet set)
{
    const Json &r = model.person;
    const bool compactLabels = set == RowSet::landscapeRows || set == RowSet::compactRows;
    QList<InfoRow> rows;
    if (!isStaffCard(r)) {
        const bool longNames = set == RowSet::portraitTable || set == RowSet::miniRows;
        rows.append({longNames ? QStringLiteral("Father's Name") : QStringLiteral("Father"), idCardField(r, {"father_name"})});
        rows.append({longNames ? QStringLiteral("Mother's Name") : QStringLiteral("Mother"), idCardField(r, {"mother_name"})});
        // The landscape and compact sets have a class row that the other two lack, which makes
        // five student rows there and four in portraitTable and miniRows.
        if (set == RowSet::landscapeRows)
            rows.append({QStringLiteral("Class."), idCardField(r, {"class_name"})});
        else if (set == RowSet::compactRows)
            rows.append({QStringLiteral("Class"), idCardField(r, {"class_name"})});
        rows.append({set == RowSet::miniRows ? QStringLiteral("DOB") : QStringLiteral("D.O.B."), birthDate(r)});
        const QString phoneLabel = set == RowSet::portraitTable ? QStringLiteral("Contact No.")
            : set == RowSet::miniRows                           ? QStringLiteral("Mobile No")
                                                                : QStringLiteral("Mob");
        rows.append({phoneLabel, model.parentPhone.trimmed()});
    } else {
        rows.append({QStringLiteral("Role"), idCardField(r, {"role"})});
        // These staff rows vanish when their value is empty, while role and phone stay and read
        // "-". A staff card therefore has two rows at least and seven at most.
        auto optional = [&rows](bool shown, const char *label, const QString &value) {
            if (shown && !value.isEmpty())
                rows.append({QString::fromLatin1(label), value});
        };
        optional(model.showStaffSubject, "Subject", idCardField(r, {"subject"}));
        optional(model.showStaffClass, "Class", idCardField(r, {"class_name"}));
        optional(model.showStaffQualification, "Qual.", idCardField(r, {"qualification"}));
        optional(true, "Vehicle", idCardField(r, {"vehicle_number"}));
        const InfoRow dob{set == RowSet::miniRows ? QStringLiteral("DOB") : QStringLiteral("D.O.B."), birthDate(r)};
        const InfoRow phone{set == RowSet::portraitTable ? QStringLiteral("Contact No.")
                                : compactLabels         ? QStringLiteral("Mob")
                                                        : QStringLiteral("Mobile No"),
                            idCardField(r, {"phone"})};
        // The mini rows put the phone before the birth date.
        if (set == RowSet::miniRows) {
            rows.append(phone);
            if (model.showStaffDob)
                rows.append(dob);
        } else {
            if (model.showStaffDob)
                rows.append(dob);
            rows.append(phone);
        }
    }
    // The dashes go in last, so that the emptiness tests above still see the real values.
    for (InfoRow &row : rows)
        row.value = orDash(row.value);
    return rows;
}

QString backSidePhone(const IdCardModel &model)
{
    const QString parent = model.parentPhone.trimmed();
    if (!parent.isEmpty())
        return parent;
    return orDash(model.schoolPhone.trimmed());
}

QSizeF idCardFrontSize(bool portrait)
{
    return portrait ? QSizeF(242, 384) : QSizeF(384, 242);
}

QSizeF idCardSize(bool portrait, bool includeBackSide)
{
    const QSizeF front = idCardFrontSize(portrait);
    // With a back side a portrait card is 242 * 2 + 12 = 496 wide and a landscape one 780. The 12
    // has to equal kGap of the page layout, which places the back side by it.
    return includeBackSide ? QSizeF(front.width() * 2 + 12, front.height()) : front;
}

SchoolNameFit fitCardSchoolName(const IdCardModel &model, const PaintedTextStyle &style, qreal width, TextAlign align,
                                bool uppercase)
{
    SchoolNameRequest request;
    request.name = model.schoolName;
    request.style = style;
    // The weight is set after the copy, so a caller's own weight has no effect on the school name.
    request.style.weight = 900;
    request.align = align;
    request.uppercase = uppercase;
    request.unboundedWidth = model.portrait ? 210 : 300;
    return autoFitSchoolName(request, width);
}

} // namespace qb::documents
