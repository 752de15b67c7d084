/*
 * Describes the three front-office registers (visitors, appointments and admission enquiries) as
 * plain OfficeRegister values for the shared screen to run. Each builder fills one description
 * with texts, a backend path, chips, a keep rule, a card layout and the fields of an add sheet.
 * The callbacks take the record, the filter or the picked values as arguments and hold no state
 * between calls. Two kinds of word tie the parts together: chip and status words reappear in the
 * keep and card rules, and the name of a date or time line is the key under which the body builder
 * finds its picked value, so each must be spelled the same in both places.
 */
#include "screens/registers/front_office_registers.h"

#include "screens/registers/office_register_parts.h"

#include <QLocale>

namespace qb {

using namespace office;

// The short time of the current locale; English ("10:00 AM") where the locale is the plain C one.
QString shortTime(const QTime &time)
{
    // Qt treats the C locale as a language of its own, so testing the language is enough to
    // recognise it. The default locale is read on each call, so a later change of it shows in the
    // next text made.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
    return locale.toString(time, QLocale::ShortFormat);
}

namespace {

// A date line of the add sheet offering firstDay to lastDay days from today.
OfficePickLine dateLine(const char *name, const QString &subtitle, int lastDay)
{
    // The title, initial value and picker start are left for the caller to set. The days count
    // from today, so 0 to 90 offers today up to the ninetieth day after it, and no day in the
    // past.
    OfficePickLine line;
    line.kind = OfficePickLine::Kind::date;
    line.name = QString::fromLatin1(name);
    line.subtitle = subtitle;
    line.firstDay = 0;
    line.lastDay = lastDay;
    return line;
}

// "Meeting: <person>", with the department in brackets when there is one.
QString visitorMeeting(const Json &visitor)
{
    // A visitor with no person recorded still gets the line, as "Meeting: -"; with "Principal" and
    // the department "Office" it reads "Meeting: Principal (Office)".
    QString meeting = QStringLiteral("Meeting: ") + read(visitor, {"person_to_meet"}, QStringLiteral("-"));
    const QString department = read(visitor, {"department"});
    if (!department.isEmpty())
        meeting += QStringLiteral(" (") + department + QLatin1Char(')');
    return meeting;
}

// "In: <time>", and "  Out: <time>" once the visitor has left.
QString visitorTimes(const Json &visitor)
{
    // The test that adds the "Out" part is the same visitorIsIn that picks the badge and the
    // check-out button in the card's finish step, so the times and the badge cannot disagree about
    // whether the visitor has left.
    QString times = QStringLiteral("In: ") + visitorTime(read(visitor, {"check_in"}));
    if (!visitorIsIn(visitor))
        times += QStringLiteral("  Out: ") + visitorTime(read(visitor, {"check_out"}));
    return times;
}

QString appointmentWhen(const Json &appointment)
{
    // appointment_date is also named as a source for the time because the add sheet sends day and
    // time together in that one field and writes no appointment_time.
    return appointmentDate(read(appointment, {"appointment_date"})) + QStringLiteral("  ")
           + appointmentTime(read(appointment, {"appointment_time", "appointment_date"}));
}

} // namespace

// ---- visitors -----------------------------------------------------------------------------------

OfficeRegister visitorRegister()
{
    // These are designated initialisers, so the members must stay in the order in which
    // OfficeRegister declares them; a new entry in the wrong place does not compile. The initial
    // word is one of the chip words, which is what the keep rule below compares against.
    return {
        .objectName = QStringLiteral("officeVisitorsScreen"),
        .title = QStringLiteral("Visitor Management"),
        .path = QStringLiteral("/office/visitors"),
        .addTooltip = QStringLiteral("Add Visitor"),
        .addButtonLabel = QStringLiteral("Log Visitor"),
        .addButtonIcon = QStringLiteral("log-in"),
        .chips = {{QStringLiteral("Today"), QStringLiteral("today")}, {QStringLiteral("All Visitors"), QStringLiteral("all")}},
        .initialWord = QStringLiteral("today"),
        .searchHint = QStringLiteral("Search visitors by name, mobile or purpose…"),
        .searchKeys = {{{"name"}}, {{"mobile", "phone"}}, {{"purpose"}}},
        .keep = [](const Json &visitor, const OfficeFilter &f) {
            // Only the word "today" narrows the list; with any other word every visitor is kept.
            // The day comes from the filter and not from the clock, so one pass judges all records
            // by the same day.
            return f.word != QLatin1String("today") || isOfDay(visitor, {"check_in", "created_at"}, f.day);
        },
        .emptyText = emptyTextOf(QStringLiteral("No visitors found"), QStringLiteral("today"), QStringLiteral("No visitors today")),
        .emptyIcon = QStringLiteral("users"),
        .card = cardOf({
            .icon = QStringLiteral("user"),
            .titleKeys = {"name"},
            .titleFallback = QStringLiteral("Unknown"),
            .subtitleKeys = {"mobile", "phone"},
            .subtitleFallback = QStringLiteral("-"),
            .rows = {{.icon = "info", .keys = {"purpose"}, .fallback = QStringLiteral("-")},
                     {.icon = "user-check", .text = &visitorMeeting},
                     {.icon = "clock", .text = &visitorTimes}},
            .finish = [](OfficeCard &card, const Json &visitor, const QString &, const OfficeFilter &, bool dark) {
                const bool in = visitorIsIn(visitor);
                card.badge = in ? QStringLiteral("In") : QStringLiteral("Left");
                card.badgeColors = visitorPresenceColors(in, dark);
                // The status word and the colour stay empty here: the button is told apart by its
                // checkOut kind, which takes the check-out route and not that of a status change.
                // A visitor who has left gets no button.
                if (in)
                    card.buttons.append({QStringLiteral("Mark Check-out"), {}, {}, OfficeActionKind::checkOut});
            },
        }),
        .sheetTitle = QStringLiteral("Log New Visitor"),
        .submitLabel = QStringLiteral("Log Visitor & Check In"),
        .sheetItems = {item(textField("name", QStringLiteral("Visitor Name *"), true)),
                       item(textField("mobile", QStringLiteral("Mobile Number"))),
                       item(textField("purpose", QStringLiteral("Purpose of Visit *"), true)),
                       item(textField("person_to_meet", QStringLiteral("Person to Meet"))),
                       item(textField("department", QStringLiteral("Department")))},
        .completeBody = bodyOf({.stampKey = "check_in"}),
        .failurePrefix = QStringLiteral("Failed to add visitor: "),
    };
}

// ---- appointments -------------------------------------------------------------------------------

OfficeRegister appointmentRegister()
{
    OfficePickLine date = dateLine("appointmentDateLine", QStringLiteral("Appointment Date"), 365);
    // The moment is turned into local time before the day is taken, as the date in UTC can be a
    // different one. At UTC+5:30, 20:00 UTC on 3 March is already 01:30 on 4 March, so the line
    // starts at 5 March.
    date.initial = [](const QDateTime &now) { return QVariant(now.toLocalTime().addSecs(24 * 3600).date()); };
    date.title = [](const QVariant &value) { return value.toDate().toString(QStringLiteral("ddd, dd MMM yyyy")); };
    // Opens the picker at the day already chosen, unlike the follow-up line of the enquiries,
    // which ignores the earlier choice.
    date.pickerStart = [](const QVariant &value, const QDateTime &) { return value.toDate(); };

    OfficePickLine time;
    time.kind = OfficePickLine::Kind::time;
    time.name = QStringLiteral("appointmentTimeLine");
    time.subtitle = QStringLiteral("Appointment Time");
    // The start value is a fixed 10:00 whatever the time is now. Since both lines start with a
    // value, the body builder below can read them without checking for an unset one.
    time.initial = [](const QDateTime &) { return QVariant(QTime(10, 0)); };
    time.title = [](const QVariant &value) { return shortTime(value.toTime()); };

    // No search hint or search keys are given, so this register is narrowed by its chips alone.
    return {
        .objectName = QStringLiteral("officeAppointmentsScreen"),
        .title = QStringLiteral("Appointments"),
        .path = QStringLiteral("/office/appointments"),
        .addTooltip = QStringLiteral("New Appointment"),
        .addButtonLabel = QStringLiteral("New Appointment"),
        .addButtonIcon = QStringLiteral("calendar"),
        .chips = {{QStringLiteral("Today"), QStringLiteral("today")},
                  {QStringLiteral("Upcoming"), QStringLiteral("upcoming")},
                  {QStringLiteral("All"), QStringLiteral("all")}},
        .initialWord = QStringLiteral("today"),
        .keep = [](const Json &appointment, const OfficeFilter &f) {
            // The day is compared as the start of the text, so the day "2026-03-04" matches
            // "2026-03-04T10:00:00" with no time zone conversion. The check for an empty day is
            // needed because every string starts with the empty string, and all appointments would
            // then count as today's.
            if (f.word == QLatin1String("today"))
                return !f.day.isEmpty() && read(appointment, {"appointment_date"}).startsWith(f.day);
            // "upcoming" passes every record here, just as "all" does; its own handling is left to
            // the sort step, which gets the kept records as a whole.
            return true;
        },
        .sort = [](std::vector<const Json *> &kept, const OfficeFilter &f) {
            // The list holds pointers to the records, so changing it leaves the records themselves
            // untouched. For the other words the kept list stays as it came.
            if (f.word == QLatin1String("upcoming"))
                keepUpcoming(kept, f.day);
        },
        .emptyText = emptyTextOf(QStringLiteral("No appointments found")),
        .emptyIcon = QStringLiteral("calendar"),
        .card = cardOf({
            .icon = QStringLiteral("calendar"),
            .titleKeys = {"name", "visitor_name"},
            .titleFallback = QStringLiteral("Unknown"),
            .subtitleKeys = {"mobile", "phone"},
            .statusDefault = QStringLiteral("pending"),
            .badge = &appointmentStatusLabel,
            .colors = &appointmentStatusColors,
            .rows = {{.icon = "info", .keys = {"purpose"}, .fallback = QStringLiteral("-")},
                     {.icon = "user-check",
                      .prefix = QStringLiteral("With: "),
                      .keys = {"assigned_staff", "with_person", "teacher_name"},
                      .fallback = QStringLiteral("-")},
                     {.icon = "clock", .text = &appointmentWhen},
                     {.icon = "tag", .keys = {"type"}, .optional = true}},
            .finish = [](OfficeCard &card, const Json &, const QString &status, const OfficeFilter &, bool) {
                // The buttons belong to the pending state alone, so an appointment with any other
                // status shows none. The second entry of each is the status word that is sent, not
                // a display text. The theme argument is ignored, so the button colours are the
                // same in light and dark.
                if (status == QLatin1String("pending")) {
                    card.buttons = {{QStringLiteral("Approve"), QStringLiteral("approved"), statusGreen(false).text},
                                    {QStringLiteral("Reject"), QStringLiteral("rejected"), statusRed(false).text},
                                    {QStringLiteral("Reschedule"), QStringLiteral("rescheduled"), statusAmber(false).text}};
                }
            },
        }),
        .sheetTitle = QStringLiteral("New Appointment"),
        .submitLabel = QStringLiteral("Create Appointment"),
        .sheetItems = {item(textField("name", QStringLiteral("Name *"), true)),
                       item(textField("mobile", QStringLiteral("Mobile"))),
                       item(textField("purpose", QStringLiteral("Purpose *"), true)),
                       item(textField("assigned_staff", QStringLiteral("Staff / Person to Meet"))),
                       item(dropDown("type", QStringLiteral("Appointment Type"),
                                     labelledChoices(appointmentTypes(), &appointmentTypeLabel), QStringLiteral("parent"))),
                       item(date),
                       item(time)},
        .completeBody = bodyOf({
            .picked = [](Json &body, const OfficePicks &picks) {
                // The keys must equal the names given to the two lines above; under another name
                // the lookup returns an invalid value, and with it an invalid date or time.
                const QDate day = picks.value(QStringLiteral("appointmentDateLine")).toDate();
                const QTime at = picks.value(QStringLiteral("appointmentTimeLine")).toTime();
                // Day and time are joined into one local timestamp with the seconds set to zero: 4
                // March and 10:00 become 4 March, 10:00:00.
                body["appointment_date"] = ss(sentTimestamp(QDateTime(day, QTime(at.hour(), at.minute(), 0))));
            },
            .status = "pending",
        }),
    };
}

// ---- admission enquiries ------------------------------------------------------------------------

OfficeRegister enquiryRegister()
{
    // "all" is put first by hand, as it is a filter word and not a status. The other chips come
    // from the same enquiryStatuses list that fills the card's status menu, so a word added there
    // appears in both.
    QList<OfficeChip> chips = {{enquiryStatusLabel(QStringLiteral("all")), QStringLiteral("all")}};
    for (const QString &word : enquiryStatuses())
        chips.append({enquiryStatusLabel(word), word});

    // No initial value is set, so the line stays unset until a day is picked. The title below and
    // the body builder both have to cope with an invalid value for that reason.
    OfficePickLine followUp = dateLine("followUpLine", QStringLiteral("Follow-up Date (optional)"), 90);
    followUp.title = [](const QVariant &value) {
        return value.isValid() ? value.toDate().toString(QStringLiteral("dd MMM yyyy")) : QStringLiteral("Set follow-up date");
    };
    // Tomorrow (the moment of the tap plus a day), whatever was chosen before.
    followUp.pickerStart = [](const QVariant &, const QDateTime &now) { return now.toLocalTime().addSecs(24 * 3600).date(); };

    return {
        .objectName = QStringLiteral("officeEnquiryScreen"),
        .title = QStringLiteral("Admissions & Enquiries"),
        .path = QStringLiteral("/office/enquiries"),
        .addTooltip = QStringLiteral("New Enquiry"),
        .addButtonLabel = QStringLiteral("New Enquiry"),
        .addButtonIcon = QStringLiteral("user-plus"),
        .chips = chips,
        .initialWord = QStringLiteral("all"),
        .searchHint = QStringLiteral("Search by parent name, mobile…"),
        .searchKeys = {{{"parent_name", "name"}}, {{"student_name"}}, {{"mobile", "phone"}, true}},
        .keep = [](const Json &enquiry, const OfficeFilter &f) {
            // Any chip but "all" asks for an exact match with the record's status word, so a
            // record whose status is none of the chip words is seen under "all" only.
            if (f.word != QLatin1String("all") && statusWord(enquiry) != f.word)
                return false;
            // The follow-up switch narrows the chip's choice further and does not replace it: with
            // the chip "new" and the switch on, only new enquiries that are due on the filter's
            // day remain.
            return !f.followUpOnly || enquiryDueOn(enquiry, f.day);
        },
        .emptyText = emptyTextOf(QStringLiteral("No enquiries found")),
        .emptyIcon = QStringLiteral("user-plus"),
        .card = cardOf({
            .icon = QStringLiteral("user-plus"),
            .titleKeys = {"parent_name", "name"},
            .titleFallback = QStringLiteral("Unknown"),
            .subtitleKeys = {"student_name"},
            .subtitlePrefix = QStringLiteral("Student: "),
            .statusDefault = QStringLiteral("new"),
            .badge = &enquiryStatusLabel,
            .colors = &enquiryStatusColors,
            .rows = {{.icon = "phone", .keys = {"mobile", "phone"}, .optional = true},
                     {.icon = "book-open", .prefix = QStringLiteral("Interested in: "), .keys = {"interested_class", "class"}, .optional = true},
                     {.icon = "share-2", .prefix = QStringLiteral("Source: "), .keys = {"source"}, .optional = true},
                     {.icon = "calendar",
                      .prefix = QStringLiteral("Follow-up: "),
                      .keys = {"follow_up_date"},
                      .optional = true,
                      .shown = &followUpShown},
                     {.icon = "file-text", .keys = {"notes"}, .optional = true}},
            .menuWords = &enquiryStatuses,
            .menuLabel = &enquiryMenuLabel,
            .isFinal = &enquiryIsFinal,
            .finish = [](OfficeCard &card, const Json &enquiry, const QString &, const OfficeFilter &f, bool) {
                // Uses the same test and the same day as the follow-up switch in the keep rule, so
                // with that switch on every card shown carries the outline and the tag.
                if (enquiryDueOn(enquiry, f.day)) {
                    card.outline = followUpAmber();
                    card.tag = QStringLiteral("Follow-up today");
                }
            },
        }),
        .bannerCount = [](const JsonList &loaded, const QString &day) { return enquiriesDueOn(loaded, day); },
        .bannerText = &followUpBannerText,
        .sheetTitle = QStringLiteral("New Enquiry"),
        .submitLabel = QStringLiteral("Add Enquiry"),
        .sheetItems = {item(textField("parent_name", QStringLiteral("Parent Name *"), true)),
                       item(textField("student_name", QStringLiteral("Student Name"))),
                       item(textField("mobile", QStringLiteral("Mobile *"), true)),
                       item(textField("interested_class", QStringLiteral("Interested Class/Grade"))),
                       item(dropDown("source", QStringLiteral("Enquiry Source"), labelledChoices(enquirySources(), &enquirySourceLabel),
                                     QStringLiteral("walk_in"))),
                       item(followUp),
                       item(notesField("notes", QStringLiteral("Notes"), 2))},
        .completeBody = bodyOf({
            .picked = [](Json &body, const OfficePicks &picks) {
                const QVariant day = picks.value(QStringLiteral("followUpLine"));
                // An enquiry without a follow-up day still sends the field, as null. Both branches
                // are made Json so that the conditional has a single type. Only the day is sent
                // here, whereas an appointment sends a full timestamp.
                body["follow_up_date"] = day.isValid() ? Json(ss(sentDay(day.toDate()))) : Json(nullptr);
            },
            .status = "new",
        }),
    };
}

} // namespace qb
