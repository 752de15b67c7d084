#pragma once
// The pieces every office register's description is written with (front_office_registers and
// office_desk_registers): the fields of its sheet and the rows, badges' menu of its cards.

#include "screens/registers/front_office_frame.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace qb::office {

// A text field of a register's sheet; a required one says "Required" when left empty.
FieldDef textField(const char *key, const QString &label, bool required = false);
// A multi-line field showing lines lines.
FieldDef notesField(const char *key, const QString &label, int lines);
// A drop-down of (word sent, text shown) choices that starts on first.
FieldDef dropDown(const char *key, const QString &label, const QList<QPair<QString, QString>> &choices, const QString &first);
// Each word with the text label gives it.
QList<QPair<QString, QString>> labelledChoices(const QStringList &words, QString (*label)(const QString &));

// A body of the sheet's fields in the order of keys, the empty text for a key it left out.
Json fieldsInOrder(const Json &fields, std::initializer_list<const char *> keys);

OfficeSheetItem item(FieldDef def);
OfficeSheetItem item(OfficePickLine line);

// A row of a card: a Feather icon and its text; addRowIf adds prefix + text, and nothing when
// text is empty.
void addRow(OfficeCard &card, const char *icon, const QString &text);
void addRowIf(OfficeCard &card, const char *icon, const QString &prefix, const QString &text);
// The status menu of a record that is not in a final status: every word, the current included.
void addStatusMenu(OfficeCard &card, const QStringList &words, QString (*label)(const QString &));

} // namespace qb::office
