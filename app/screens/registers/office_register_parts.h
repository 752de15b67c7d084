#pragma once
// The pieces every office register's description is written with (front_office_registers and
// office_desk_registers): the fields of its sheet, its cards as data (title and subtitle keys,
// status badge and menu, a table of rows) with the register's own touches as one small function,
// its empty texts and the fixed values its sheet's body is completed with.

#include "screens/registers/front_office_frame.h"
#include "workspace/feature_parts.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace qb::office {

// A text field of a register's sheet; a required one says "Required" when left empty.
FieldDef textField(const char *key, const QString &label, bool required = false);
// A multi-line field showing lines lines.
FieldDef notesField(const char *key, const QString &label, int lines);
// A drop-down of (word sent, text shown) choices that starts on first.
FieldDef dropDown(const char *key, const QString &label, const QList<QPair<QString, QString>> &choices, const QString &first);
// Each word with the text label gives it.
QList<QPair<QString, QString>> labelledChoices(const QStringList &words, QString (*label)(const QString &));

OfficeSheetItem item(FieldDef def);
OfficeSheetItem item(OfficePickLine line);

// One row of a card: its icon and prefix, and its text, the first present of keys (fallback when
// none) or what text makes of the record, then passed through shown when set. When that text is
// blank an optional row is left out and another shows its fallback.
struct OfficeCardRow
{
    const char *icon;
    QString prefix;
    std::vector<std::string> keys;
    QString fallback;
    bool optional = false;
    QString (*shown)(const QString &text) = nullptr;
    QString (*text)(const Json &record) = nullptr;
};

// A register's card as data. The status is the record's status word (statusDefault when it has
// none); badge and colours turn it into the badge (no badge without a label function), the
// statusTile flag paints the icon tile in the same colours, and the status menu is offered while
// isFinal says the status is not final. finish adds what is the register's own (its buttons, a
// second badge, an outline), after everything else.
struct OfficeCardLayout
{
    QString icon;
    std::vector<std::string> titleKeys;
    QString titleFallback;
    std::vector<std::string> subtitleKeys;
    QString subtitleFallback;
    QString subtitlePrefix; // put before a subtitle that is not empty
    QString statusDefault;
    QString (*badge)(const QString &status) = nullptr;
    StatusColors (*colors)(const QString &status, bool dark) = nullptr;
    bool statusTile = false;
    int rowLines = 1;
    std::vector<OfficeCardRow> rows;
    QStringList (*menuWords)() = nullptr;
    QString (*menuLabel)(const QString &word) = nullptr;
    bool (*isFinal)(const QString &word) = nullptr;
    std::function<void(OfficeCard &card, const Json &record, const QString &status, const OfficeFilter &filter, bool dark)>
        finish;
};

// The card function of a description.
std::function<OfficeCard(const Json &, const OfficeFilter &, bool)> cardOf(OfficeCardLayout layout);

// The empty text of a description: text, or wordText while the chip's word is word.
std::function<QString(const OfficeFilter &)> emptyTextOf(const QString &text, const QString &word = {},
                                                         const QString &wordText = {});

// How a register completes its sheet's body: the fields in order (as the sheet gives them when
// order is empty), then what picked adds of the sheet's picks, then the fixed status, then the
// moment of the submit under stampKey.
struct OfficeBodyRule
{
    std::vector<const char *> order;
    std::function<void(Json &body, const OfficePicks &picks)> picked;
    const char *status = nullptr;
    const char *stampKey = nullptr;
};

// The completeBody function of a description.
std::function<Json(Json, const OfficePicks &, const QDateTime &)> bodyOf(OfficeBodyRule rule);

} // namespace qb::office
