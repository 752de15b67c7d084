#pragma once
// What an ID card is drawn from, and the values every layout derives from it: the design's
// theme and colours, staff or student card, the person's name and subtitle, which picture
// the photo frame shows, the information rows of each row set, the back side's phone, the
// card's sizes and the school name fitted with the card's default widths. Plain data: the
// caller preloads the pictures, nothing here fetches anything or touches a widget.

#include "core/json.h"
#include "screens/documents/school_name_fitter.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

namespace qb::documents {

// The ten designs, in the designer's order; the first is the default.
QStringList idCardDesigns();

struct IdCardModel
{
    QString design = idCardDesigns().first();
    bool portrait = true;
    QString schoolName = QStringLiteral("School");
    Json person = Json::object();  // a student's or a staff member's record
    QString address;
    QString schoolPhone;
    QString parentPhone;
    bool showPhoto = true;
    QImage cardPhoto;      // a photo picked in the designer; null: none
    QImage profilePhoto;   // the record's photo, preloaded; null: none, or it failed to load
    QImage logo;           // null: the placeholder
    bool includeBackSide = false;
    bool showStaffSubject = false;
    bool showStaffClass = false;
    bool showStaffQualification = false;
    bool showStaffDob = false;
    bool dark = false;
};

struct IdTheme
{
    QColor background; // card fill
    QColor accent;     // border, photo frame, placeholder, pattern, most back sides
    QColor text;       // person name and rows of several layouts
    QColor muted;      // row labels of the standard landscape
};

// Any id outside the ten is drawn exactly as "Classic Blue".
IdTheme idCardTheme(const QString &design);
// Which layout family a design takes in each orientation.
enum class IdLayout { standard, premiumDark, classicBlueOrange, modernRounded, navyDiagonal, greenGeometric, lanyardBlue, pastelKids };
IdLayout idCardLayout(const QString &design);
// The standard portrait's header colour; the standard landscape's primary colour; the back side.
QColor portraitHeaderColor(const QString &design);
QColor landscapePrimaryColor(const QString &design);
QColor backSideColor(const QString &design);

// A record field: the first key whose value, as trimmed text, is not empty; else fallback.
QString idCardField(const Json &record, std::initializer_list<std::string_view> keys, const QString &fallback = {});
// A staff card when the record's role is present and not null (an empty role included).
bool isStaffCard(const Json &record);
// "Staff Name" / "Student Name" when the record has no name.
QString personName(const Json &record);
// Staff: the role upper-cased, "_" as blanks. Student: class and section joined by " - ".
QString cardSubtitle(const Json &record);
// The record's profile_photo_url when the photo is shown, else empty.
QString cardPhotoUrl(const IdCardModel &model);

// What the photo frame shows.
enum class PhotoContent { cardPhoto, profilePhoto, placeholder, fillOnly };
PhotoContent photoContent(const IdCardModel &model);
QImage photoImage(const IdCardModel &model);

// The four row sets and their (label, value) pairs; empty values read "-".
enum class RowSet { portraitTable, miniRows, landscapeRows, compactRows };
struct InfoRow
{
    QString label;
    QString value;
};
QList<InfoRow> infoRows(const IdCardModel &model, RowSet set);

// parent_phone, else school_phone, else "-".
QString backSidePhone(const IdCardModel &model);

// The front alone: 242 x 384 or 384 x 242.
QSizeF idCardFrontSize(bool portrait);
// The element: the front, or the front, a 12 gap and the back side.
QSizeF idCardSize(bool portrait, bool includeBackSide);

// The school name fitted from startSize; an unbounded width stands for 210 on a portrait card
// and 300 on a landscape one.
SchoolNameFit fitCardSchoolName(const IdCardModel &model, const PaintedTextStyle &style, qreal width,
                                TextAlign align = TextAlign::start, bool uppercase = false);

} // namespace qb::documents
