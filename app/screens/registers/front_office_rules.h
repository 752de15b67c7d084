#pragma once
// The rules the front-office registers share and those of each register: how a record's values
// are read, which records belong to today, the form of the timestamps the screens send, how
// times and dates are written on the cards, and the labels and colours of the status words.
// Everything here is plain functions of their inputs ("now" is passed in), so the rules are
// tested without a screen.

#include "core/json.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace qb::office {


// ---- shared -------------------------------------------------------------------------------------

// The reading rule: the text form of the first of keys present and not null; fallback when none.
QString read(const Json &record, std::initializer_list<std::string_view> keys, const QString &fallback = {});
// The status word of a record, lower-cased; fallback when it has none.
QString statusWord(const Json &record, const QString &fallback = {});

// Today's date on the device's clock in local time, "yyyy-MM-dd".
QString dayKey(const QDateTime &now);
// True when the text of the first present key begins with the day key (a missing key never does).
bool isOfDay(const Json &record, std::initializer_list<std::string_view> keys, const QString &day);

// A local time as the screens send it: "yyyy-MM-ddTHH:mm:ss.zzz", without a zone.
QString sentTimestamp(const QDateTime &local);
// Midnight of a chosen day, in the same form.
QString sentDay(const QDate &day);

// An ISO-8601 date or date and time as the backend writes them ("2024-05-07",
// "2024-05-07T09:30:00", "2024-05-07 09:30:00.000000Z", "…+05:30"): without a zone the time is
// local. std::nullopt for anything else (a bare clock time, free text).
std::optional<QDateTime> parseDateTime(const QString &text);

// Badge colours: the text colour on the background.
struct StatusColors
{
    QColor text;
    QColor background;
};

// The badge colours the registers' words share.
StatusColors statusBlue(bool dark);
StatusColors statusGreen(bool dark);
StatusColors statusRed(bool dark);
StatusColors statusAmber(bool dark);
StatusColors statusGrey(bool dark);
// The follow-up's amber: the outline of an enquiry due today and the bell of its tag, and the
// tag's text and ground.
QColor followUpAmber();
StatusColors followUpTagColors();

// ---- visitors -----------------------------------------------------------------------------------

// The time of day of a check-in or check-out: "9:07 PM" in local time; "-" for no text; the text
// as stored when it cannot be read.
QString visitorTime(const QString &text);
// Still in while check_out is absent or empty text.
bool visitorIsIn(const Json &visitor);
StatusColors visitorPresenceColors(bool in, bool dark);

// ---- appointments -------------------------------------------------------------------------------

// The date on the card: "07 May 2024"; a text with a zone shows its UTC date; "-" for no text;
// the part before the first "T" when it cannot be read.
QString appointmentDate(const QString &text);
// The time on the card: "3:05 PM" in local time; empty for no text or one that cannot be read.
QString appointmentTime(const QString &text);
// The badge text: the first character in upper case, the rest unchanged.
QString appointmentStatusLabel(const QString &word);
StatusColors appointmentStatusColors(const QString &word, bool dark);
// "Upcoming": the appointments whose date text is not below the day key, by date text.
JsonList upcomingAppointments(const JsonList &records, const QString &day);
// The same over pointers to the records, in place (no record is copied).
void keepUpcoming(std::vector<const Json *> &records, const QString &day);
// The types of the add sheet, in order, and their labels (the first letter in upper case).
QStringList appointmentTypes();
QString appointmentTypeLabel(const QString &word);

// ---- admission enquiries ------------------------------------------------------------------------

// The six status words, in the order of the chips and the menu.
QStringList enquiryStatuses();
// The chip and badge label ("Admitted" for admission_done); an unknown word shows itself.
QString enquiryStatusLabel(const QString &word);
// The label in the status menu ("Admission Done").
QString enquiryMenuLabel(const QString &word);
StatusColors enquiryStatusColors(const QString &word, bool dark);
bool enquiryIsFinal(const QString &word);
// Due today: the follow-up date begins with the day key, whatever the status.
bool enquiryDueOn(const Json &enquiry, const QString &day);
int enquiriesDueOn(const JsonList &records, const QString &day);
// "3 enquiries need follow-up today — tap to view".
QString followUpBannerText(int count);
// The sources of the add sheet, in order, and their labels ("walk_in" → "Walk In").
QStringList enquirySources();
QString enquirySourceLabel(const QString &word);
// The follow-up row: the part of the date before its first "T".
QString followUpShown(const QString &text);

} // namespace qb::office
