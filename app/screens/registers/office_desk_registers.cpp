/*
 * Describes four office registers as data: complaints, couriers, student documents and student
 * requests. Each function returns an OfficeRegister with the list's path, its filter chips, the
 * recipe for a card and, where adding is allowed, the sheet's fields and the body made from them.
 * The lambdas capture nothing and work from their arguments alone, so they can run long after the
 * function has returned. Plain strings tie the parts together: a chip's word is what keep
 * compares, and a field's name is what a body's order lists, so both ends must change together.
 */
#include "screens/registers/office_desk_registers.h"

#include "screens/registers/office_desk_rules.h"
#include "screens/registers/office_register_parts.h"

namespace qb {

using namespace office;

namespace {

// "From: <sender> → To: <recipient>".
QString courierRoute(const Json &courier)
{
    // Each side is read under either of two keys and falls back to a dash, so a courier with only
    // a recipient named Office reads "From: - → To: Office".
    return QStringLiteral("From: ") + read(courier, {"sender", "from"}, QStringLiteral("-")) + QStringLiteral(" → To: ")
           + read(courier, {"recipient", "to"}, QStringLiteral("-"));
}

QString documentClassLine(const Json &document)
{
    // Adapts documentThirdLine(), which takes two strings, to the form a card row's text function
    // needs, which takes the whole record.
    return documentThirdLine(read(document, {"class_name", "class"}), read(document, {"admission_number"}));
}

} // namespace

// ---- complaints ---------------------------------------------------------------------------------

OfficeRegister complaintRegister()
{
    // Built ahead of the description because its icon has to be set before item() takes the field
    // into the sheet's list.
    FieldDef mobile = textField("mobile", QStringLiteral("Mobile"));
    mobile.icon = QStringLiteral("phone");
    // Designated initialisers must follow the order in which the members are declared, so a new
    // entry cannot go just anywhere. Members left out keep their defaults.
    return {
        .objectName = QStringLiteral("officeComplaintsScreen"),
        .title = QStringLiteral("Complaint Desk"),
        .path = QStringLiteral("/office/complaints"),
        .addTooltip = QStringLiteral("New Complaint"),
        .addButtonLabel = QStringLiteral("New Complaint"),
        .addButtonIcon = QStringLiteral("alert-circle"),
        .chips = {{QStringLiteral("Open"), QStringLiteral("open")},
                  {QStringLiteral("Resolved"), QStringLiteral("resolved")},
                  {QStringLiteral("All"), QStringLiteral("all")}},
        .initialWord = QStringLiteral("open"),
        .searchHint = QStringLiteral("Search by title or complainant…"),
        .searchKeys = {{{"title", "subject"}}, {{"complainant_name", "name"}}},
        .keep = [](const Json &complaint, const OfficeFilter &f) {
            // The chips split complaints by whether the status is final, not by comparing the
            // chip's word with the status. The Resolved chip therefore shows whatever
            // complaintIsFinal() accepts, and the Open chip shows the rest, a complaint in
            // progress included as long as its status is not final.
            const bool final = complaintIsFinal(statusWord(complaint));
            if (f.word == QLatin1String("open"))
                return !final;
            if (f.word == QLatin1String("resolved"))
                return final;
            // Reached for the word "all", and for a word this register does not know, which then
            // hides nothing.
            return true;
        },
        .emptyText = emptyTextOf(QStringLiteral("No complaints found")),
        .emptyIcon = QStringLiteral("message-square"),
        .card = cardOf({
            .icon = QStringLiteral("message-square"),
            .titleKeys = {"title", "subject"},
            .titleFallback = QStringLiteral("Complaint"),
            .subtitleKeys = {"complainant_name", "name"},
            .subtitleFallback = QStringLiteral("-"),
            .statusDefault = QStringLiteral("new"),
            .badge = &capitalised,
            .colors = &complaintStatusColors,
            .statusTile = true,
            .rowLines = 2,
            .rows = {{.icon = "tag", .keys = {"category"}, .optional = true},
                     {.icon = "briefcase", .keys = {"assigned_department", "department"}, .optional = true},
                     {.icon = "calendar", .keys = {"created_at"}, .shown = &dateShown},
                     {.icon = "file-text", .keys = {"notes"}, .optional = true}},
            .menuWords = &complaintStatuses,
            .menuLabel = &complaintMenuLabel,
            .isFinal = &complaintIsFinal,
            .finish = [](OfficeCard &card, const Json &complaint, const QString &, const OfficeFilter &, bool) {
                // A complaint without a priority counts as normal, the same choice the add sheet
                // starts on, so the second badge has a word to show. Lower case comes first so
                // that the label and the colours start from one spelling: "HIGH" and "high" give
                // the same badge.
                const QString priority = read(complaint, {"priority"}, QStringLiteral("normal")).toLower();
                card.badge2 = capitalised(priority);
                card.badge2Colors = priorityColors(priority);
            },
        }),
        .sheetTitle = QStringLiteral("New Complaint"),
        .submitLabel = QStringLiteral("Submit Complaint"),
        .sheetItems = {item(textField("title", QStringLiteral("Complaint Title *"), true)),
                       item(textField("complainant_name", QStringLiteral("Complainant Name"))),
                       item(mobile),
                       item(dropDown("category", QStringLiteral("Category"), labelledChoices(complaintCategories(), &capitalised),
                                     QStringLiteral("academic"))),
                       item(dropDown("priority", QStringLiteral("Priority"), labelledChoices(complaintPriorities(), &capitalised),
                                     QStringLiteral("normal"))),
                       item(notesField("notes", QStringLiteral("Notes / Details"), 3))},
        // The four texts first, then the two choices, then the status.
        .completeBody = bodyOf({.order = {"title", "complainant_name", "mobile", "notes", "category", "priority"}, .status = "new"}),
    };
}

// ---- couriers -----------------------------------------------------------------------------------

OfficeRegister courierRegister()
{
    // The row's name is the key under which the choice is looked up in the picks when the body is
    // made, so it must stay equal to the one read in picked below.
    OfficeToggleRow direction;
    direction.name = QStringLiteral("directionToggles");
    direction.label = QStringLiteral("Direction: ");
    // The first string of a choice is the word sent and compared, the second is the label shown.
    // The colours are asked for with false in the place where the card passes its dark flag, as
    // this function is not given one.
    direction.choices = {{QStringLiteral("incoming"), QStringLiteral("Incoming"), courierDirectionColors(QStringLiteral("incoming"), false).text},
                         {QStringLiteral("outgoing"), QStringLiteral("Outgoing"), courierDirectionColors(QStringLiteral("outgoing"), false).text}};
    // The same word is the fallback when the body is made and when a card's direction is empty, so
    // the three places should change together.
    direction.initial = QStringLiteral("incoming");

    // The search reads the same key pairs as the card's title, its second line and courierRoute(),
    // so a text seen in those places can also be searched for. A key added to one of them belongs
    // in the other as well.
    return {
        .objectName = QStringLiteral("officeCourierScreen"),
        .title = QStringLiteral("Couriers & Parcels"),
        .path = QStringLiteral("/office/couriers"),
        .addTooltip = QStringLiteral("Add Courier"),
        .addButtonLabel = QStringLiteral("Add Courier"),
        .addButtonIcon = QStringLiteral("package"),
        .chips = {{QStringLiteral("All"), QStringLiteral("all")},
                  {QStringLiteral("Incoming"), QStringLiteral("incoming")},
                  {QStringLiteral("Outgoing"), QStringLiteral("outgoing")}},
        .initialWord = QStringLiteral("all"),
        .searchHint = QStringLiteral("Search by sender, recipient, tracking…"),
        .searchKeys = {{{"sender", "from"}}, {{"recipient", "to"}}, {{"tracking_number", "tracking"}}, {{"company", "courier_company"}}},
        .keep = [](const Json &courier, const OfficeFilter &f) {
            // Apart from "all", the chip's word must equal the direction exactly. A courier whose
            // direction comes back empty passes only under All.
            return f.word == QLatin1String("all") || courierDirection(courier) == f.word;
        },
        .emptyText = emptyTextOf(QStringLiteral("No couriers found")),
        .emptyIcon = QStringLiteral("package"),
        .card = cardOf({
            .titleKeys = {"company", "courier_company"},
            .titleFallback = QStringLiteral("-"),
            .subtitleKeys = {"tracking_number", "tracking"},
            .subtitleFallback = QStringLiteral("-"),
            .statusDefault = QStringLiteral("pending"),
            .badge = &firstUpper,
            .colors = &courierStatusColors,
            .rows = {{.icon = "repeat", .text = &courierRoute},
                     {.icon = "user-check", .prefix = QStringLiteral("Received by: "), .keys = {"received_by"}, .optional = true},
                     {.icon = "calendar", .keys = {"created_at", "received_at"}, .shown = &dateShown}},
            .finish = [](OfficeCard &card, const Json &courier, const QString &status, const OfficeFilter &, bool dark) {
                // Settled first, because the icon, the tile's colours and the second badge all
                // follow from this one word.
                QString direction = courierDirection(courier);
                if (direction.isEmpty())
                    direction = QStringLiteral("incoming");
                // Only "incoming" gets the download icon; another word, "outgoing" among them,
                // gets the send icon.
                card.icon = direction == QLatin1String("incoming") ? QStringLiteral("download") : QStringLiteral("send");
                card.tileColors = courierDirectionColors(direction, dark);
                card.monoSubtitle = true;
                card.badge2 = firstUpper(direction);
                card.badge2Colors = courierDirectionColors(direction, dark);
                // The button is there only while the courier is pending, so a delivered one offers
                // no further step. The action's word, "delivered", is the one statusBody below
                // looks for when it adds the delivery time, so the two must stay the same.
                if (status == QLatin1String("pending"))
                    card.buttons.append({QStringLiteral("Mark Delivered"), QStringLiteral("delivered"), statusGreen(false).text});
            },
        }),
        .sheetTitle = QStringLiteral("Add Courier / Parcel"),
        .submitLabel = QStringLiteral("Add Courier"),
        .sheetItems = {OfficeSheetItem{std::nullopt, std::nullopt, direction},
                       item(textField("company", QStringLiteral("Courier Company *"), true)),
                       item(textField("tracking_number", QStringLiteral("Tracking Number"))),
                       item(textField("sender", QStringLiteral("Sender / From"))),
                       item(textField("recipient", QStringLiteral("Recipient / To *"), true)),
                       item(textField("received_by", QStringLiteral("Received By")))},
        .completeBody = bodyOf({
            .order = {"company", "tracking_number", "sender", "recipient", "received_by"},
            .picked = [](Json &body, const OfficePicks &picks) {
                // The direction is not a text field, so it is missing from order and is added from
                // the picks here. If the picks hold no entry for the toggles, the body still gets
                // "incoming", which is also the choice the sheet starts on.
                body["direction"] = ss(picks.value(QStringLiteral("directionToggles"), QStringLiteral("incoming")).toString());
            },
            .status = "pending",
            .stampKey = "received_at",
        }),
        .statusBody = [](const QString &word, const QDateTime &now) {
            // Builds the body of a status change. The word "delivered" gives both status and
            // delivered_at, while another word gives status alone. The time comes in as an
            // argument, so the lambda does not read the clock itself.
            Json body = Json::object();
            body["status"] = ss(word);
            if (word == QLatin1String("delivered"))
                body["delivered_at"] = ss(sentTimestamp(now));
            return body;
        },
    };
}

// ---- student documents --------------------------------------------------------------------------

OfficeRegister documentRegister()
{
    // Documents are verified here but not created: canAdd is off, so there are no add texts, sheet
    // fields or create body. The register opens on the Missing chip, which has a list path of its
    // own.
    return {
        .objectName = QStringLiteral("officeDocumentsScreen"),
        .title = QStringLiteral("Document Management"),
        .path = QStringLiteral("/office/documents"),
        .chips = {{QStringLiteral("Missing"), QStringLiteral("missing")},
                  {QStringLiteral("All Docs"), QStringLiteral("all")},
                  {QStringLiteral("Verified"), QStringLiteral("verified")}},
        .initialWord = QStringLiteral("missing"),
        .searchHint = QStringLiteral("Search by student name or document type…"),
        .searchKeys = {{{"student_name", "name"}}, {{"document_type", "type"}}},
        .keep = [](const Json &document, const OfficeFilter &f) {
            // Only the Verified chip filters on this side. Missing needs no test because listPath
            // asks for a separate list for it, and All Docs shows the full list as it comes.
            return f.word != QLatin1String("verified") || documentIsVerified(document);
        },
        .emptyText = emptyTextOf(QStringLiteral("No documents found"), QStringLiteral("missing"),
                                 QStringLiteral("No missing documents — great!")),
        .emptyIcon = QStringLiteral("folder"),
        .card = cardOf({
            .titleKeys = {"student_name", "name"},
            .titleFallback = QStringLiteral("Student"),
            .subtitleKeys = {"document_type", "type"},
            .subtitleFallback = QStringLiteral("Document"),
            .rows = {{.icon = "book-open", .optional = true, .text = &documentClassLine}},
            .finish = [](OfficeCard &card, const Json &document, const QString &, const OfficeFilter &, bool dark) {
                // One flag decides the icon, the tile's colours and the corner, so a card cannot
                // show the check mark and the Verify button together.
                const bool verified = documentIsVerified(document);
                card.icon = verified ? QStringLiteral("file-text") : QStringLiteral("file");
                card.tileColors = documentColors(verified, dark);
                if (verified) {
                    // Drawn as a plain icon: the delegate reports corner clicks only for a corner
                    // button, so a verified document has nothing to press.
                    card.cornerIcon = QStringLiteral("check-circle");
                    card.cornerIconColor = statusGreen(false).text;
                } else {
                    // The empty colour is not valid, so the delegate paints the label in the brand
                    // colour. A click on it is reported with the delegate's cornerButton index
                    // instead of a position in the buttons list.
                    card.cornerButton = OfficeAction{QStringLiteral("Verify"), QStringLiteral("verified"), {}};
                }
            },
        }),
        .canAdd = false,
        .listPath = [](const QString &word) {
            // The path depends on the chip, which is why chipsReload is set below: moving from
            // Missing to All Docs needs another list, not just another filter over the loaded one.
            // Verified shares the full list's path and is narrowed down by keep.
            return word == QLatin1String("missing") ? QStringLiteral("/office/documents/missing") : QStringLiteral("/office/documents");
        },
        .chipsReload = true,
        .statusBody = [](const QString &, const QDateTime &) {
            // Both arguments are ignored, since Verify is the only action these cards offer. The
            // body sets the status word and the flag together, so the two cannot disagree after
            // the change.
            Json body = Json::object();
            body["status"] = "verified";
            body["verified"] = true;
            return body;
        },
    };
}

// ---- student requests ---------------------------------------------------------------------------

OfficeRegister studentRequestRegister()
{
    // A new request is sent with the status "pending", the word of the chip this register opens
    // on. The sheet's type starts on "bonafide_certificate", so a request can be submitted without
    // touching that list.
    return {
        .objectName = QStringLiteral("officeStudentRequestsScreen"),
        .title = QStringLiteral("Student Requests"),
        .path = QStringLiteral("/office/student-requests"),
        .addTooltip = QStringLiteral("New Request"),
        .addButtonLabel = QStringLiteral("New Request"),
        .addButtonIcon = QStringLiteral("file-plus"),
        .chips = {{QStringLiteral("Pending"), QStringLiteral("pending")},
                  {QStringLiteral("Processing"), QStringLiteral("processing")},
                  {QStringLiteral("Approved"), QStringLiteral("approved")},
                  {QStringLiteral("Completed"), QStringLiteral("completed")},
                  {QStringLiteral("All"), QStringLiteral("all")}},
        .initialWord = QStringLiteral("pending"),
        .searchHint = QStringLiteral("Search by student name or request type…"),
        .searchKeys = {{{"student_name", "name"}}, {{"type", "request_type"}}},
        .keep = [](const Json &request, const OfficeFilter &f) {
            // Unlike the complaint desk, each chip but All stands for exactly one status, so the
            // chip words must be spelled as statusWord() returns them. With "approved" chosen, a
            // completed request is hidden.
            return f.word == QLatin1String("all") || statusWord(request) == f.word;
        },
        .emptyText = emptyTextOf(QStringLiteral("No requests found")),
        .emptyIcon = QStringLiteral("inbox"),
        .card = cardOf({
            .titleKeys = {"student_name", "name"},
            .titleFallback = QStringLiteral("Student"),
            .statusDefault = QStringLiteral("pending"),
            .badge = &capitalised,
            .colors = &requestStatusColors,
            .statusTile = true,
            .rows = {{.icon = "book-open", .prefix = QStringLiteral("Class: "), .keys = {"class_name", "class"}, .optional = true},
                     {.icon = "hash", .prefix = QStringLiteral("Adm No: "), .keys = {"admission_number"}, .optional = true},
                     {.icon = "calendar", .prefix = QStringLiteral("Requested: "), .keys = {"created_at"}, .optional = true, .shown = &dateShown},
                     {.icon = "file-text", .keys = {"notes", "description"}, .optional = true}},
            .menuWords = &requestStatuses,
            .menuLabel = &requestMenuLabel,
            .isFinal = &requestIsFinal,
            .finish = [](OfficeCard &card, const Json &request, const QString &, const OfficeFilter &, bool) {
                // The second line is set here and not through subtitleKeys, because the stored
                // type has to pass through requestTypeText() first. A request with neither key is
                // treated as "General".
                card.subtitle = requestTypeText(read(request, {"type", "request_type"}, QStringLiteral("General")));
                // Picks the icon from the finished text and not from the stored word, so it has to
                // come after the line that sets the subtitle. A change to the wording in
                // requestTypeText() can therefore change the icon too.
                card.icon = requestTypeIcon(card.subtitle);
            },
        }),
        .sheetTitle = QStringLiteral("New Student Request"),
        .submitLabel = QStringLiteral("Submit Request"),
        .sheetItems = {item(textField("student_name", QStringLiteral("Student Name *"), true)),
                       item(textField("admission_number", QStringLiteral("Admission Number"))),
                       item(dropDown("type", QStringLiteral("Request Type"), requestTypes(), QStringLiteral("bonafide_certificate"))),
                       item(notesField("notes", QStringLiteral("Notes / Details"), 2))},
        .completeBody = bodyOf({.status = "pending"}),
    };
}

} // namespace qb
