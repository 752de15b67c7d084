#include "screens/registers/front_office_registers.h"

#include "screens/registers/office_register_parts.h"

#include <QLocale>

namespace qb {

using namespace office;

// The short time of the current locale; English ("10:00 AM") where the locale is the plain C one.
QString shortTime(const QTime &time)
{
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
    return locale.toString(time, QLocale::ShortFormat);
}

// ---- visitors -----------------------------------------------------------------------------------

OfficeRegister visitorRegister()
{
    OfficeRegister r;
    r.objectName = QStringLiteral("officeVisitorsScreen");
    r.title = QStringLiteral("Visitor Management");
    r.path = QStringLiteral("/office/visitors");
    r.addTooltip = QStringLiteral("Add Visitor");
    r.addButtonLabel = QStringLiteral("Log Visitor");
    r.addButtonIcon = QStringLiteral("log-in");
    r.chips = {{QStringLiteral("Today"), QStringLiteral("today")}, {QStringLiteral("All Visitors"), QStringLiteral("all")}};
    r.initialWord = QStringLiteral("today");
    r.searchHint = QStringLiteral("Search visitors by name, mobile or purpose…");
    r.searchKeys = {{{"name"}}, {{"mobile", "phone"}}, {{"purpose"}}};
    r.keep = [](const Json &visitor, const OfficeFilter &f) {
        return f.word != QLatin1String("today") || isOfDay(visitor, {"check_in", "created_at"}, f.day);
    };
    r.emptyText = [](const OfficeFilter &f) {
        return f.word == QLatin1String("today") ? QStringLiteral("No visitors today") : QStringLiteral("No visitors found");
    };
    r.emptyIcon = QStringLiteral("users");
    r.card = [](const Json &visitor, const OfficeFilter &, bool dark) {
        OfficeCard card;
        const bool in = visitorIsIn(visitor);
        card.icon = QStringLiteral("user");
        card.title = read(visitor, {"name"}, QStringLiteral("Unknown"));
        card.subtitle = read(visitor, {"mobile", "phone"}, QStringLiteral("-"));
        card.badge = in ? QStringLiteral("In") : QStringLiteral("Left");
        card.badgeColors = visitorPresenceColors(in, dark);
        addRow(card, "info", read(visitor, {"purpose"}, QStringLiteral("-")));
        QString meeting = QStringLiteral("Meeting: ") + read(visitor, {"person_to_meet"}, QStringLiteral("-"));
        const QString department = read(visitor, {"department"});
        if (!department.isEmpty())
            meeting += QStringLiteral(" (") + department + QLatin1Char(')');
        addRow(card, "user-check", meeting);
        QString times = QStringLiteral("In: ") + visitorTime(read(visitor, {"check_in"}));
        if (!in)
            times += QStringLiteral("  Out: ") + visitorTime(read(visitor, {"check_out"}));
        addRow(card, "clock", times);
        if (in)
            card.buttons.append({QStringLiteral("Mark Check-out"), {}, {}, OfficeActionKind::checkOut});
        return card;
    };
    r.sheetTitle = QStringLiteral("Log New Visitor");
    r.submitLabel = QStringLiteral("Log Visitor & Check In");
    r.sheetItems = {item(textField("name", QStringLiteral("Visitor Name *"), true)),
                    item(textField("mobile", QStringLiteral("Mobile Number"))),
                    item(textField("purpose", QStringLiteral("Purpose of Visit *"), true)),
                    item(textField("person_to_meet", QStringLiteral("Person to Meet"))),
                    item(textField("department", QStringLiteral("Department")))};
    r.completeBody = [](Json fields, const OfficePicks &, const QDateTime &now) {
        fields["check_in"] = ss(sentTimestamp(now));
        return fields;
    };
    r.failurePrefix = QStringLiteral("Failed to add visitor: ");
    return r;
}

// ---- appointments -------------------------------------------------------------------------------

OfficeRegister appointmentRegister()
{
    OfficeRegister r;
    r.objectName = QStringLiteral("officeAppointmentsScreen");
    r.title = QStringLiteral("Appointments");
    r.path = QStringLiteral("/office/appointments");
    r.addTooltip = QStringLiteral("New Appointment");
    r.addButtonLabel = QStringLiteral("New Appointment");
    r.addButtonIcon = QStringLiteral("calendar");
    r.chips = {{QStringLiteral("Today"), QStringLiteral("today")},
               {QStringLiteral("Upcoming"), QStringLiteral("upcoming")},
               {QStringLiteral("All"), QStringLiteral("all")}};
    r.initialWord = QStringLiteral("today");
    r.keep = [](const Json &appointment, const OfficeFilter &f) {
        if (f.word == QLatin1String("today"))
            return !f.day.isEmpty() && read(appointment, {"appointment_date"}).startsWith(f.day);
        return true;
    };
    r.sort = [](std::vector<const Json *> &kept, const OfficeFilter &f) {
        if (f.word == QLatin1String("upcoming"))
            keepUpcoming(kept, f.day);
    };
    r.emptyText = [](const OfficeFilter &) { return QStringLiteral("No appointments found"); };
    r.emptyIcon = QStringLiteral("calendar");
    r.card = [](const Json &appointment, const OfficeFilter &, bool dark) {
        OfficeCard card;
        const QString status = statusWord(appointment, QStringLiteral("pending"));
        card.icon = QStringLiteral("calendar");
        card.title = read(appointment, {"name", "visitor_name"}, QStringLiteral("Unknown"));
        card.subtitle = read(appointment, {"mobile", "phone"});
        card.badge = appointmentStatusLabel(status);
        card.badgeColors = appointmentStatusColors(status, dark);
        addRow(card, "info", read(appointment, {"purpose"}, QStringLiteral("-")));
        addRow(card, "user-check",
               QStringLiteral("With: ") + read(appointment, {"assigned_staff", "with_person", "teacher_name"}, QStringLiteral("-")));
        addRow(card, "clock",
               appointmentDate(read(appointment, {"appointment_date"})) + QStringLiteral("  ")
                   + appointmentTime(read(appointment, {"appointment_time", "appointment_date"})));
        const QString type = read(appointment, {"type"});
        if (!type.isEmpty())
            addRow(card, "tag", type);
        if (status == QLatin1String("pending")) {
            card.buttons = {{QStringLiteral("Approve"), QStringLiteral("approved"), QColor(0x10, 0xB9, 0x81)},
                            {QStringLiteral("Reject"), QStringLiteral("rejected"), QColor(0xEF, 0x44, 0x44)},
                            {QStringLiteral("Reschedule"), QStringLiteral("rescheduled"), QColor(0xF5, 0x9E, 0x0B)}};
        }
        return card;
    };

    const FieldDef type = dropDown("type", QStringLiteral("Appointment Type"), labelledChoices(appointmentTypes(), &appointmentTypeLabel),
                                   QStringLiteral("parent"));

    OfficePickLine date;
    date.kind = OfficePickLine::Kind::date;
    date.name = QStringLiteral("appointmentDateLine");
    date.subtitle = QStringLiteral("Appointment Date");
    date.initial = [](const QDateTime &now) { return QVariant(now.toLocalTime().addSecs(24 * 3600).date()); };
    date.title = [](const QVariant &value) { return value.toDate().toString(QStringLiteral("ddd, dd MMM yyyy")); };
    date.pickerStart = [](const QVariant &value, const QDateTime &) { return value.toDate(); };
    date.firstDay = 0;
    date.lastDay = 365;

    OfficePickLine time;
    time.kind = OfficePickLine::Kind::time;
    time.name = QStringLiteral("appointmentTimeLine");
    time.subtitle = QStringLiteral("Appointment Time");
    time.initial = [](const QDateTime &) { return QVariant(QTime(10, 0)); };
    time.title = [](const QVariant &value) { return shortTime(value.toTime()); };

    r.sheetTitle = QStringLiteral("New Appointment");
    r.submitLabel = QStringLiteral("Create Appointment");
    r.sheetItems = {item(textField("name", QStringLiteral("Name *"), true)),
                    item(textField("mobile", QStringLiteral("Mobile"))),
                    item(textField("purpose", QStringLiteral("Purpose *"), true)),
                    item(textField("assigned_staff", QStringLiteral("Staff / Person to Meet"))),
                    item(type),
                    item(date),
                    item(time)};
    r.completeBody = [](Json fields, const OfficePicks &picks, const QDateTime &) {
        const QDate day = picks.value(QStringLiteral("appointmentDateLine")).toDate();
        const QTime at = picks.value(QStringLiteral("appointmentTimeLine")).toTime();
        fields["appointment_date"] = ss(sentTimestamp(QDateTime(day, QTime(at.hour(), at.minute(), 0))));
        fields["status"] = "pending";
        return fields;
    };
    return r;
}

// ---- admission enquiries ------------------------------------------------------------------------

OfficeRegister enquiryRegister()
{
    OfficeRegister r;
    r.objectName = QStringLiteral("officeEnquiryScreen");
    r.title = QStringLiteral("Admissions & Enquiries");
    r.path = QStringLiteral("/office/enquiries");
    r.addTooltip = QStringLiteral("New Enquiry");
    r.addButtonLabel = QStringLiteral("New Enquiry");
    r.addButtonIcon = QStringLiteral("user-plus");
    r.chips = {{enquiryStatusLabel(QStringLiteral("all")), QStringLiteral("all")}};
    for (const QString &word : enquiryStatuses())
        r.chips.append({enquiryStatusLabel(word), word});
    r.initialWord = QStringLiteral("all");
    r.searchHint = QStringLiteral("Search by parent name, mobile…");
    r.searchKeys = {{{"parent_name", "name"}}, {{"student_name"}}, {{"mobile", "phone"}, true}};
    r.keep = [](const Json &enquiry, const OfficeFilter &f) {
        if (f.word != QLatin1String("all") && statusWord(enquiry) != f.word)
            return false;
        return !f.followUpOnly || enquiryDueOn(enquiry, f.day);
    };
    r.emptyText = [](const OfficeFilter &) { return QStringLiteral("No enquiries found"); };
    r.emptyIcon = QStringLiteral("user-plus");
    r.bannerCount = [](const JsonList &loaded, const QString &day) { return enquiriesDueOn(loaded, day); };
    r.bannerText = &followUpBannerText;
    r.card = [](const Json &enquiry, const OfficeFilter &f, bool dark) {
        OfficeCard card;
        const QString status = statusWord(enquiry, QStringLiteral("new"));
        if (enquiryDueOn(enquiry, f.day)) {
            card.outline = QColor(0xD9, 0x77, 0x06);
            card.tag = QStringLiteral("Follow-up today");
        }
        card.icon = QStringLiteral("user-plus");
        card.title = read(enquiry, {"parent_name", "name"}, QStringLiteral("Unknown"));
        const QString student = read(enquiry, {"student_name"});
        if (!student.isEmpty())
            card.subtitle = QStringLiteral("Student: ") + student;
        card.badge = enquiryStatusLabel(status);
        card.badgeColors = enquiryStatusColors(status, dark);
        addRowIf(card, "phone", {}, read(enquiry, {"mobile", "phone"}));
        addRowIf(card, "book-open", QStringLiteral("Interested in: "), read(enquiry, {"interested_class", "class"}));
        addRowIf(card, "share-2", QStringLiteral("Source: "), read(enquiry, {"source"}));
        addRowIf(card, "calendar", QStringLiteral("Follow-up: "), followUpShown(read(enquiry, {"follow_up_date"})));
        addRowIf(card, "file-text", {}, read(enquiry, {"notes"}));
        if (!enquiryIsFinal(status))
            addStatusMenu(card, enquiryStatuses(), &enquiryMenuLabel);
        return card;
    };

    const FieldDef source = dropDown("source", QStringLiteral("Enquiry Source"), labelledChoices(enquirySources(), &enquirySourceLabel),
                                     QStringLiteral("walk_in"));

    OfficePickLine followUp;
    followUp.kind = OfficePickLine::Kind::date;
    followUp.name = QStringLiteral("followUpLine");
    followUp.subtitle = QStringLiteral("Follow-up Date (optional)");
    followUp.title = [](const QVariant &value) {
        return value.isValid() ? value.toDate().toString(QStringLiteral("dd MMM yyyy")) : QStringLiteral("Set follow-up date");
    };
    // Tomorrow (the moment of the tap plus a day), whatever was chosen before.
    followUp.pickerStart = [](const QVariant &, const QDateTime &now) { return now.toLocalTime().addSecs(24 * 3600).date(); };
    followUp.firstDay = 0;
    followUp.lastDay = 90;

    const FieldDef notes = notesField("notes", QStringLiteral("Notes"), 2);

    r.sheetTitle = QStringLiteral("New Enquiry");
    r.submitLabel = QStringLiteral("Add Enquiry");
    r.sheetItems = {item(textField("parent_name", QStringLiteral("Parent Name *"), true)),
                    item(textField("student_name", QStringLiteral("Student Name"))),
                    item(textField("mobile", QStringLiteral("Mobile *"), true)),
                    item(textField("interested_class", QStringLiteral("Interested Class/Grade"))),
                    item(source),
                    item(followUp),
                    item(notes)};
    r.completeBody = [](Json fields, const OfficePicks &picks, const QDateTime &) {
        const QVariant day = picks.value(QStringLiteral("followUpLine"));
        fields["follow_up_date"] = day.isValid() ? Json(ss(sentDay(day.toDate()))) : Json(nullptr);
        fields["status"] = "new";
        return fields;
    };
    return r;
}

} // namespace qb
