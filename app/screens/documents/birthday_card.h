#pragma once
// The festive birthday card: its content read from the day's card record and the signed-in
// user, laid out as placed items 360 units wide (narrower only when the window is), and
// painted into the screen's widget and into the PNG at ratio 3 from the same layout.

#include "core/json.h"
#include "screens/documents/placed_items.h"
#include "services/session_records.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace qb::documents {

inline constexpr qreal kBirthdayCardWidth = 360;
inline constexpr qreal kBirthdayCardMinHeight = 520;
inline constexpr qreal kBirthdayCardRatio = 3;

// What the card shows.
struct BirthdayCardContent
{
    QString schoolName;      // "Quillbury" when there is no user or the name is blank
    QString logoUrl;         // the user's school logo reference (empty: none)
    QImage logo;             // the fetched logo; null shows the placeholder
    QString studentName;     // "Student" when absent
    struct Pill
    {
        QString icon;        // Feather name
        QString text;
    };
    QList<Pill> pills;       // class, "Roll " + number, age + " years"; only the non-blank ones
    QString wish;
    bool dark = false;
};

BirthdayCardContent birthdayCardContent(const Json &card, const AppUser *user, bool dark);

// The card's items in its own units at width (at most kBirthdayCardWidth); the group's height
// is at least kBirthdayCardMinHeight.
ItemGroup layoutBirthdayCard(const BirthdayCardContent &content, qreal width = kBirthdayCardWidth);
void paintBirthdayCard(QPainter &painter, const ItemGroup &layout);
// The card alone (no shadow) at ratio: 1080 pixels wide at ratio 3.
QImage renderBirthdayCard(const BirthdayCardContent &content, qreal ratio = kBirthdayCardRatio,
                          qreal width = kBirthdayCardWidth);

// A capture that gave nothing; its text is shown after "Exception: ".
class BirthdayCardError : public std::runtime_error
{
public:
    explicit BirthdayCardError(const QString &text) : std::runtime_error(("Exception: " + text).toStdString()) {}
};

// PNG bytes of a rendered card; throws BirthdayCardError("Unable to render birthday card")
// when the image is null or encoding gives nothing.
QByteArray encodeBirthdayCard(const QImage &image);

// "birthday_card_" + the cleaned student name ("student" when absent or nothing is left) + ".png".
QString birthdayCardFileName(const Json &card);
// The share caption: "Happy Birthday " + the student name ("student" when absent).
QString birthdayShareText(const Json &card);

} // namespace qb::documents
