#pragma once
// The rules of the complaint desk, the courier register, the student documents and the student
// requests: status words with their labels and colours, the texts a card shows and the choices
// of the add sheets. Plain functions of their inputs, tested without a screen.

#include "screens/registers/front_office_rules.h"

#include <QPair>

namespace qb::office {

// An empty word stays empty; else its first character in upper case and the rest with every
// "_" as a blank ("in_progress" → "In progress").
QString capitalised(const QString &word);
// The first character in upper case, the rest unchanged ("id_card" → "Id_card").
QString firstUpper(const QString &word);
// The part of a date text before its first "T" (the whole text without one).
QString dateShown(const QString &text);

// ---- complaints ---------------------------------------------------------------------------------

// The five status words, in the order of the status menu.
QStringList complaintStatuses();
// The menu label ("In Progress"); the badge shows capitalised(word) ("In progress").
QString complaintMenuLabel(const QString &word);
StatusColors complaintStatusColors(const QString &word, bool dark);
bool complaintIsFinal(const QString &word);
// A priority's colour on the same colour at 10 % opacity.
StatusColors priorityColors(const QString &priority);
QStringList complaintCategories();
QStringList complaintPriorities();

// ---- couriers -----------------------------------------------------------------------------------

StatusColors courierStatusColors(const QString &word, bool dark);
StatusColors courierDirectionColors(const QString &direction, bool dark);
// The direction a courier is counted under by the chips: direction, else type, lower-cased;
// empty when neither is present.
QString courierDirection(const Json &courier);

// ---- student documents --------------------------------------------------------------------------

// Verified when "verified" is the JSON boolean true or the status, lower-cased, is "verified".
bool documentIsVerified(const Json &document);
StatusColors documentColors(bool verified, bool dark);
// "8-A · #1042", "8-A", "#1042" or empty.
QString documentThirdLine(const QString &className, const QString &admissionNumber);

// ---- student requests ---------------------------------------------------------------------------

// The five status words, in the order of the status menu.
QStringList requestStatuses();
QString requestMenuLabel(const QString &word);
StatusColors requestStatusColors(const QString &word, bool dark);
bool requestIsFinal(const QString &word);
// The types of the add sheet, in order: the word sent and the label shown.
QList<QPair<QString, QString>> requestTypes();
// The card's type text: the word split at "_", each part's first character in upper case.
QString requestTypeText(const QString &type);
// The Feather icon of the card's tile for a type text.
QString requestTypeIcon(const QString &typeText);

} // namespace qb::office
