#include "screens/registers/office_desk_registers.h"

#include "screens/registers/office_desk_rules.h"
#include "screens/registers/office_register_parts.h"

namespace qb {

using namespace office;

// ---- complaints ---------------------------------------------------------------------------------

OfficeRegister complaintRegister()
{
    OfficeRegister r;
    r.objectName = QStringLiteral("officeComplaintsScreen");
    r.title = QStringLiteral("Complaint Desk");
    r.path = QStringLiteral("/office/complaints");
    r.addTooltip = QStringLiteral("New Complaint");
    r.addButtonLabel = QStringLiteral("New Complaint");
    r.addButtonIcon = QStringLiteral("alert-circle");
    r.chips = {{QStringLiteral("Open"), QStringLiteral("open")},
               {QStringLiteral("Resolved"), QStringLiteral("resolved")},
               {QStringLiteral("All"), QStringLiteral("all")}};
    r.initialWord = QStringLiteral("open");
    r.searchHint = QStringLiteral("Search by title or complainant…");
    r.searchKeys = {{{"title", "subject"}}, {{"complainant_name", "name"}}};
    r.keep = [](const Json &complaint, const OfficeFilter &f) {
        const bool final = complaintIsFinal(statusWord(complaint));
        if (f.word == QLatin1String("open"))
            return !final;
        if (f.word == QLatin1String("resolved"))
            return final;
        return true;
    };
    r.emptyText = [](const OfficeFilter &) { return QStringLiteral("No complaints found"); };
    r.emptyIcon = QStringLiteral("message-square");
    r.card = [](const Json &complaint, const OfficeFilter &, bool dark) {
        OfficeCard card;
        const QString status = statusWord(complaint, QStringLiteral("new"));
        const QString priority = read(complaint, {"priority"}, QStringLiteral("normal")).toLower();
        card.icon = QStringLiteral("message-square");
        card.tileColors = complaintStatusColors(status, dark);
        card.title = read(complaint, {"title", "subject"}, QStringLiteral("Complaint"));
        card.subtitle = read(complaint, {"complainant_name", "name"}, QStringLiteral("-"));
        card.badge = capitalised(status);
        card.badgeColors = complaintStatusColors(status, dark);
        card.badge2 = capitalised(priority);
        card.badge2Colors = priorityColors(priority);
        card.rowLines = 2;
        addRowIf(card, "tag", {}, read(complaint, {"category"}));
        addRowIf(card, "briefcase", {}, read(complaint, {"assigned_department", "department"}));
        addRow(card, "calendar", dateShown(read(complaint, {"created_at"})));
        addRowIf(card, "file-text", {}, read(complaint, {"notes"}));
        if (!complaintIsFinal(status))
            addStatusMenu(card, complaintStatuses(), &complaintMenuLabel);
        return card;
    };
    r.sheetTitle = QStringLiteral("New Complaint");
    r.submitLabel = QStringLiteral("Submit Complaint");
    FieldDef mobile = textField("mobile", QStringLiteral("Mobile"));
    mobile.icon = QStringLiteral("phone");
    r.sheetItems = {item(textField("title", QStringLiteral("Complaint Title *"), true)),
                    item(textField("complainant_name", QStringLiteral("Complainant Name"))),
                    item(mobile),
                    item(dropDown("category", QStringLiteral("Category"), labelledChoices(complaintCategories(), &capitalised),
                                  QStringLiteral("academic"))),
                    item(dropDown("priority", QStringLiteral("Priority"), labelledChoices(complaintPriorities(), &capitalised),
                                  QStringLiteral("normal"))),
                    item(notesField("notes", QStringLiteral("Notes / Details"), 3))};
    r.completeBody = [](Json fields, const OfficePicks &, const QDateTime &) {
        // The four texts first, then the two choices, then the status.
        Json body = fieldsInOrder(fields, {"title", "complainant_name", "mobile", "notes", "category", "priority"});
        body["status"] = "new";
        return body;
    };
    return r;
}

// ---- couriers -----------------------------------------------------------------------------------

OfficeRegister courierRegister()
{
    OfficeRegister r;
    r.objectName = QStringLiteral("officeCourierScreen");
    r.title = QStringLiteral("Couriers & Parcels");
    r.path = QStringLiteral("/office/couriers");
    r.addTooltip = QStringLiteral("Add Courier");
    r.addButtonLabel = QStringLiteral("Add Courier");
    r.addButtonIcon = QStringLiteral("package");
    r.chips = {{QStringLiteral("All"), QStringLiteral("all")},
               {QStringLiteral("Incoming"), QStringLiteral("incoming")},
               {QStringLiteral("Outgoing"), QStringLiteral("outgoing")}};
    r.initialWord = QStringLiteral("all");
    r.searchHint = QStringLiteral("Search by sender, recipient, tracking…");
    r.searchKeys = {{{"sender", "from"}}, {{"recipient", "to"}}, {{"tracking_number", "tracking"}}, {{"company", "courier_company"}}};
    r.keep = [](const Json &courier, const OfficeFilter &f) {
        return f.word == QLatin1String("all") || courierDirection(courier) == f.word;
    };
    r.emptyText = [](const OfficeFilter &) { return QStringLiteral("No couriers found"); };
    r.emptyIcon = QStringLiteral("package");
    r.card = [](const Json &courier, const OfficeFilter &, bool dark) {
        OfficeCard card;
        const QString status = statusWord(courier, QStringLiteral("pending"));
        QString direction = courierDirection(courier);
        if (direction.isEmpty())
            direction = QStringLiteral("incoming");
        const bool incoming = direction == QLatin1String("incoming");
        card.icon = incoming ? QStringLiteral("download") : QStringLiteral("send");
        card.tileColors = courierDirectionColors(direction, dark);
        card.title = read(courier, {"company", "courier_company"}, QStringLiteral("-"));
        card.subtitle = read(courier, {"tracking_number", "tracking"}, QStringLiteral("-"));
        card.monoSubtitle = true;
        card.badge = firstUpper(status);
        card.badgeColors = courierStatusColors(status, dark);
        card.badge2 = firstUpper(direction);
        card.badge2Colors = courierDirectionColors(direction, dark);
        addRow(card, "repeat",
               QStringLiteral("From: ") + read(courier, {"sender", "from"}, QStringLiteral("-")) + QStringLiteral(" → To: ")
                   + read(courier, {"recipient", "to"}, QStringLiteral("-")));
        addRowIf(card, "user-check", QStringLiteral("Received by: "), read(courier, {"received_by"}));
        addRow(card, "calendar", dateShown(read(courier, {"created_at", "received_at"})));
        if (status == QLatin1String("pending"))
            card.buttons.append({QStringLiteral("Mark Delivered"), QStringLiteral("delivered"), QColor(0x10, 0xB9, 0x81)});
        return card;
    };
    r.statusBody = [](const QString &word, const QDateTime &now) {
        Json body = Json::object();
        body["status"] = ss(word);
        if (word == QLatin1String("delivered"))
            body["delivered_at"] = ss(sentTimestamp(now));
        return body;
    };

    OfficeToggleRow direction;
    direction.name = QStringLiteral("directionToggles");
    direction.label = QStringLiteral("Direction: ");
    direction.choices = {{QStringLiteral("incoming"), QStringLiteral("Incoming"), QColor(0x3B, 0x82, 0xF6)},
                         {QStringLiteral("outgoing"), QStringLiteral("Outgoing"), QColor(0xEA, 0x58, 0x0C)}};
    direction.initial = QStringLiteral("incoming");

    r.sheetTitle = QStringLiteral("Add Courier / Parcel");
    r.submitLabel = QStringLiteral("Add Courier");
    r.sheetItems = {OfficeSheetItem{std::nullopt, std::nullopt, direction},
                    item(textField("company", QStringLiteral("Courier Company *"), true)),
                    item(textField("tracking_number", QStringLiteral("Tracking Number"))),
                    item(textField("sender", QStringLiteral("Sender / From"))),
                    item(textField("recipient", QStringLiteral("Recipient / To *"), true)),
                    item(textField("received_by", QStringLiteral("Received By")))};
    r.completeBody = [](Json fields, const OfficePicks &picks, const QDateTime &now) {
        Json body = fieldsInOrder(fields, {"company", "tracking_number", "sender", "recipient", "received_by"});
        body["direction"] = ss(picks.value(QStringLiteral("directionToggles"), QStringLiteral("incoming")).toString());
        body["status"] = "pending";
        body["received_at"] = ss(sentTimestamp(now));
        return body;
    };
    return r;
}

// ---- student documents --------------------------------------------------------------------------

OfficeRegister documentRegister()
{
    OfficeRegister r;
    r.objectName = QStringLiteral("officeDocumentsScreen");
    r.title = QStringLiteral("Document Management");
    r.path = QStringLiteral("/office/documents");
    r.canAdd = false;
    r.chips = {{QStringLiteral("Missing"), QStringLiteral("missing")},
               {QStringLiteral("All Docs"), QStringLiteral("all")},
               {QStringLiteral("Verified"), QStringLiteral("verified")}};
    r.initialWord = QStringLiteral("missing");
    r.chipsReload = true;
    r.listPath = [](const QString &word) {
        return word == QLatin1String("missing") ? QStringLiteral("/office/documents/missing") : QStringLiteral("/office/documents");
    };
    r.searchHint = QStringLiteral("Search by student name or document type…");
    r.searchKeys = {{{"student_name", "name"}}, {{"document_type", "type"}}};
    r.keep = [](const Json &document, const OfficeFilter &f) {
        return f.word != QLatin1String("verified") || documentIsVerified(document);
    };
    r.emptyText = [](const OfficeFilter &f) {
        return f.word == QLatin1String("missing") ? QStringLiteral("No missing documents — great!") : QStringLiteral("No documents found");
    };
    r.emptyIcon = QStringLiteral("folder");
    r.card = [](const Json &document, const OfficeFilter &, bool dark) {
        OfficeCard card;
        const bool verified = documentIsVerified(document);
        card.icon = verified ? QStringLiteral("file-text") : QStringLiteral("file");
        card.tileColors = documentColors(verified, dark);
        card.title = read(document, {"student_name", "name"}, QStringLiteral("Student"));
        card.subtitle = read(document, {"document_type", "type"}, QStringLiteral("Document"));
        const QString third = documentThirdLine(read(document, {"class_name", "class"}), read(document, {"admission_number"}));
        if (!third.isEmpty())
            addRow(card, "book-open", third);
        if (verified) {
            card.cornerIcon = QStringLiteral("check-circle");
            card.cornerIconColor = QColor(0x10, 0xB9, 0x81);
        } else {
            card.cornerButton = OfficeAction{QStringLiteral("Verify"), QStringLiteral("verified"), {}};
        }
        return card;
    };
    r.statusBody = [](const QString &, const QDateTime &) {
        Json body = Json::object();
        body["status"] = "verified";
        body["verified"] = true;
        return body;
    };
    return r;
}

// ---- student requests ---------------------------------------------------------------------------

OfficeRegister studentRequestRegister()
{
    OfficeRegister r;
    r.objectName = QStringLiteral("officeStudentRequestsScreen");
    r.title = QStringLiteral("Student Requests");
    r.path = QStringLiteral("/office/student-requests");
    r.addTooltip = QStringLiteral("New Request");
    r.addButtonLabel = QStringLiteral("New Request");
    r.addButtonIcon = QStringLiteral("file-plus");
    r.chips = {{QStringLiteral("Pending"), QStringLiteral("pending")},
               {QStringLiteral("Processing"), QStringLiteral("processing")},
               {QStringLiteral("Approved"), QStringLiteral("approved")},
               {QStringLiteral("Completed"), QStringLiteral("completed")},
               {QStringLiteral("All"), QStringLiteral("all")}};
    r.initialWord = QStringLiteral("pending");
    r.searchHint = QStringLiteral("Search by student name or request type…");
    r.searchKeys = {{{"student_name", "name"}}, {{"type", "request_type"}}};
    r.keep = [](const Json &request, const OfficeFilter &f) {
        return f.word == QLatin1String("all") || statusWord(request) == f.word;
    };
    r.emptyText = [](const OfficeFilter &) { return QStringLiteral("No requests found"); };
    r.emptyIcon = QStringLiteral("inbox");
    r.card = [](const Json &request, const OfficeFilter &, bool dark) {
        OfficeCard card;
        const QString status = statusWord(request, QStringLiteral("pending"));
        const QString type = requestTypeText(read(request, {"type", "request_type"}, QStringLiteral("General")));
        card.icon = requestTypeIcon(type);
        card.tileColors = requestStatusColors(status, dark);
        card.title = read(request, {"student_name", "name"}, QStringLiteral("Student"));
        card.subtitle = type;
        card.badge = capitalised(status);
        card.badgeColors = requestStatusColors(status, dark);
        addRowIf(card, "book-open", QStringLiteral("Class: "), read(request, {"class_name", "class"}));
        addRowIf(card, "hash", QStringLiteral("Adm No: "), read(request, {"admission_number"}));
        addRowIf(card, "calendar", QStringLiteral("Requested: "), dateShown(read(request, {"created_at"})));
        addRowIf(card, "file-text", {}, read(request, {"notes", "description"}));
        if (!requestIsFinal(status))
            addStatusMenu(card, requestStatuses(), &requestMenuLabel);
        return card;
    };
    r.sheetTitle = QStringLiteral("New Student Request");
    r.submitLabel = QStringLiteral("Submit Request");
    r.sheetItems = {item(textField("student_name", QStringLiteral("Student Name *"), true)),
                    item(textField("admission_number", QStringLiteral("Admission Number"))),
                    item(dropDown("type", QStringLiteral("Request Type"), requestTypes(), QStringLiteral("bonafide_certificate"))),
                    item(notesField("notes", QStringLiteral("Notes / Details"), 2))};
    r.completeBody = [](Json fields, const OfficePicks &, const QDateTime &) {
        fields["status"] = "pending";
        return fields;
    };
    return r;
}

} // namespace qb
