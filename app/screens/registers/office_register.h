#pragma once
// What describes one front-office register: its chips, search keys, filter and sort, card, add
// sheet and actions (OfficeRegister), and the parts it is made of. The register frame
// (front_office_frame.h) turns a description into the screen.

#include "core/json.h"
#include "screens/registers/front_office_rules.h"
#include "widgets/form_builder.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qb {

// What the filter sees: the chip's word, the search text as typed, the day key of this pass and
// the follow-up-only flag of a register that has one.
struct OfficeFilter
{
    QString word;
    QString search;
    QString day;
    bool followUpOnly = false;
};

struct OfficeChip
{
    QString label;
    QString word;
};

// One value searched: the first present of keys, lower-cased unless caseSensitive.
struct OfficeSearchKey
{
    std::vector<std::string> keys;
    bool caseSensitive = false;
};

// What a card action does: send the status word, or check the visitor out.
enum class OfficeActionKind { status, checkOut };

struct OfficeAction
{
    QString label;
    QString word;
    QColor color; // the outline and label; the theme's primary colour when invalid
    OfficeActionKind kind = OfficeActionKind::status;
};

// One card, as the delegate paints it.
struct OfficeCard
{
    QString icon;
    QString title;
    QString subtitle;
    QString badge;
    office::StatusColors badgeColors;
    struct Row
    {
        QString icon;
        QString text;
        bool operator==(const Row &) const = default;
    };
    QList<Row> rows;
    QString tag;          // a small tag above the top row ("Follow-up today")
    QColor outline;       // a coloured outline when valid
    QList<OfficeAction> buttons; // outlined buttons side by side, full width
    QString menuLabel;    // a bordered control opening menu (when not empty)
    QList<OfficeAction> menu;

    // The icon tile in colours of its own (the icon in text, on background) when set; else the
    // theme's icon square with the brand colour.
    std::optional<office::StatusColors> tileColors;
    // A second badge under the first (a priority, a direction).
    QString badge2;
    office::StatusColors badge2Colors;
    bool monoSubtitle = false; // the second line in a fixed-pitch face
    int rowLines = 1;          // a row's text may wrap onto this many lines
    // At the right of the top row in place of a badge: an icon (a check mark) or a small text
    // button.
    QString cornerIcon;
    QColor cornerIconColor;
    std::optional<OfficeAction> cornerButton;
};

// A line of the add sheet that opens a date or time picker.
struct OfficePickLine
{
    enum class Kind { date, time };
    Kind kind = Kind::date;
    QString name;     // the key of the chosen value, and the line's objectName
    QString subtitle;
    // The value when the sheet opens (an invalid QVariant: none), given the moment it opens.
    std::function<QVariant(const QDateTime &now)> initial;
    // The line's title for the chosen value (invalid: none chosen yet).
    std::function<QString(const QVariant &value)> title;
    // Dates: where the picker opens, given the chosen value and the moment of the tap, and the
    // range of days offered, counted from today.
    std::function<QDate(const QVariant &value, const QDateTime &now)> pickerStart;
    int firstDay = 0;
    int lastDay = 365;
};

// A row of joined toggles choosing one word (the chosen one filled with its colour, white text;
// the others plain with text in their colour).
struct OfficeToggleRow
{
    QString name;  // the key of the chosen word among the picks, and the row's objectName
    QString label; // in front of the toggles
    struct Choice
    {
        QString word;
        QString label;
        QColor color;
    };
    QList<Choice> choices;
    QString initial;
};

// A field of the sheet, or a picker line or a toggle row in its place among them.
struct OfficeSheetItem
{
    std::optional<FieldDef> field;
    std::optional<OfficePickLine> line;
    std::optional<OfficeToggleRow> toggles = std::nullopt;
};

// The values a sheet has picked, by line name.
using OfficePicks = QHash<QString, QVariant>;

// The description of one register.
struct OfficeRegister
{
    QString objectName; // of the screen
    QString title;
    QString path;       // below the backend's address, e.g. "/office/visitors"

    QString addTooltip;      // the top bar's add action
    QString addButtonLabel;  // the extended button at the foot
    QString addButtonIcon = QStringLiteral("plus"); // Feather icon names throughout

    QList<OfficeChip> chips;
    QString initialWord;
    QString searchHint; // empty: no search field
    std::vector<OfficeSearchKey> searchKeys;

    // Whether a record passes the chip and the register's further conditions.
    std::function<bool(const Json &record, const OfficeFilter &filter)> keep;
    // Sorts the kept records where the register sorts (may also pick them), in place.
    std::function<void(std::vector<const Json *> &kept, const OfficeFilter &filter)> sort;

    std::function<QString(const OfficeFilter &filter)> emptyText;
    QString emptyIcon;

    std::function<OfficeCard(const Json &record, const OfficeFilter &filter, bool dark)> card;

    // The follow-up banner of a register that has one: the count over the loaded list (0 hides
    // it) and its text.
    std::function<int(const qb::JsonList &loaded, const QString &day)> bannerCount;
    std::function<QString(int count)> bannerText;

    // The add sheet.
    QString sheetTitle;
    QString submitLabel;
    QString submitObjectName = QStringLiteral("submitButton");
    QList<OfficeSheetItem> sheetItems;
    // The body: the sheet's fields in order (texts trimmed), completed with the fixed values.
    std::function<Json(Json fields, const OfficePicks &picks, const QDateTime &now)> completeBody;
    QString failurePrefix = QStringLiteral("Failed: ");

    // Whether the register records new entries (the add action, the extended button, the sheet).
    bool canAdd = true;
    // The list read for a chip's word, when it is not path (chosen as each load starts).
    std::function<QString(const QString &word)> listPath;
    // A chip tap loads the list again instead of only filtering the loaded one.
    bool chipsReload = false;
    // The body of a status change, given the word and the moment of the tap; {"status": word}
    // when not set.
    std::function<Json(const QString &word, const QDateTime &now)> statusBody;
};

} // namespace qb
