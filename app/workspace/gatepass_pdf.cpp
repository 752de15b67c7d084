/*
 * Turns one gate-pass JSON record into a one-form PDF layout, then either saves it as a file or
 * sends it to a printer. Both routes first await the school logo, which is optional, then lay out
 * the pages synchronously from the record, the logo and the current time. Saving goes on to
 * serialise the pages and write them to the downloads directory, while printing hands the laid-out
 * pages over directly. Field lookups go through a small set of helpers that trim values and try
 * alternative keys, so a blank field counts as a missing one. Failures of either route end in one
 * log line and, if the calling widget still exists, a snack bar.
 */
#include "workspace/gatepass_pdf.h"

#include "core/app_log.h"
#include "core/async.h"
#include "core/file_write.h"
#include "platform/platform.h"
#include "services/pdf/pdf_renderer.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

namespace qb {

namespace {

using namespace pdf;

// The document's own colours.
const QColor kLogoBorder(0x90, 0xA4, 0xAE);
const QColor kSubtitle(0x45, 0x5A, 0x64);
const QColor kApprovedText(0x2E, 0x7D, 0x32);
const QColor kApprovedFill(0xC8, 0xE6, 0xC9);
const QColor kPendingText(0xEF, 0x6C, 0x00);
const QColor kPendingFill(0xFF, 0xE0, 0xB2);
const QColor kRule(0x90, 0xA4, 0xAE);
const QColor kTitle(0x0D, 0x47, 0xA1);
const QColor kTableBorder(0xB0, 0xBE, 0xC5);
const QColor kNoteFill(0xEC, 0xEF, 0xF1);
const QColor kNoteText(0x37, 0x47, 0x4F);
const QColor kSignatureLine(0x60, 0x7D, 0x8B);
const QColor kSignatureName(0x61, 0x61, 0x61);
const QColor kFooter(0x75, 0x75, 0x75);

// Stands in for a name that is to be written by hand. It is not empty, so orDash() in signature()
// leaves it as it is.
const QString kBlankLine = QStringLiteral("________________");
const QString kNote = QStringLiteral(
    "This gatepass is valid only for the student and pickup person named above. Please show it at the school gate.");

TextStyle style(qreal size, bool bold = false, const QColor &color = Qt::black)
{
    TextStyle s;
    s.size = size;
    s.bold = bold;
    s.color = color;
    return s;
}

QString orDash(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("-") : value;
}

// Both outcomes take the same 54 by 54 space, so the header row does not shift when there is no
// logo. A real picture returns before the border, radius and alignment are set and is therefore
// drawn without a frame.
BlockPtr logoBox(const std::optional<QImage> &logo)
{
    BoxStyle frame;
    frame.width = 54;
    frame.height = 54;
    if (logo && !logo->isNull())
        return box(frame, image(*logo, 54, 54));
    frame.border = kLogoBorder;
    frame.radius = 8;
    frame.align = Qt::AlignCenter;
    return box(frame, text(QStringLiteral("LOGO"), style(8)));
}

BlockPtr cell(const QString &value, bool bold)
{
    return text(orDash(value), style(9, bold));
}

// The line to sign on is a filled box 130 wide and 1 high, with the caption and the name centred
// below it. An empty name prints as a dash.
BlockPtr signature(const QString &caption, const QString &name)
{
    BoxStyle line;
    line.width = 130;
    line.height = 1;
    line.fill = kSignatureLine;
    return column({box(line), gap(5), text(caption, style(8)), gap(2), text(orDash(name), style(8, false, kSignatureName))},
                  CrossAxis::center);
}

// Never empty: a record without an id gives "-", which both the table and the PDF's title then
// show.
QString passNumber(const Json &record)
{
    return GatepassPdf::text(record, "id", QStringLiteral("-"));
}

// Called from catch blocks, so it takes the exception as a pointer. The warning is logged even
// when the widget was destroyed during an await; only the snack bar depends on the guard.
void showFailure(const Guard<QWidget> &shown, const QString &prefix, std::exception_ptr error)
{
    const QString what = describeException(error);
    qWarning().noquote() << prefix + what;
    if (shown)
        FloatingSnackBar::show(SnackBarRequest::plain(prefix + what, MessageKind::failure));
}

// Writes bytes to path whole or not at all (core/file_write.h).
void writeFile(const QString &path, const QByteArray &bytes)
{
    if (const auto why = writeWholeFile(path, bytes))
        throw AttachmentError(*why);
}

} // namespace

// Trimming comes before the emptiness test, so a value of only spaces yields the fallback just as
// an empty one does. A fallback is returned untrimmed.
QString GatepassPdf::text(const Json &record, std::string_view key, const QString &fallback)
{
    const QString value = json::text(json::find(record, key)).trimmed();
    return value.isEmpty() ? fallback : value;
}

// The order of keys is their priority. A key whose value is blank is passed over, so it cannot
// hide a later key that has text. Returns an empty string when none has any.
QString GatepassPdf::firstText(const Json &record, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        const QString value = text(record, key);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Expects the form relation() produces: lower case, with underscores between words. A value not
// listed here is returned in that form, so "Family Friend" comes out as "family_friend".
QString GatepassPdf::labelRelation(const QString &normalised)
{
    if (normalised == QLatin1String("mother"))
        return QStringLiteral("Mother");
    if (normalised == QLatin1String("father"))
        return QStringLiteral("Father");
    if (normalised == QLatin1String("brother_sister") || normalised == QLatin1String("brother_or_sister")
        || normalised == QLatin1String("sibling"))
        return QStringLiteral("Brother / Sister");
    if (normalised == QLatin1String("grandfather"))
        return QStringLiteral("Grandfather");
    if (normalised == QLatin1String("grandmother"))
        return QStringLiteral("Grandmother");
    if (normalised == QLatin1String("uncle_aunt") || normalised == QLatin1String("uncle_or_aunt"))
        return QStringLiteral("Uncle / Aunt");
    if (normalised == QLatin1String("other"))
        return QStringLiteral("Other");
    if (normalised.isEmpty())
        return QStringLiteral("-");
    return normalised;
}

QString GatepassPdf::relation(const Json &record)
{
    // A whole run of spaces, slashes and hyphens becomes one underscore: "Brother / Sister" turns
    // into "brother_sister", not "brother___sister", and so matches the label table.
    static const QRegularExpression separators(QStringLiteral("[\\s/\\-]+"));
    const QString given = firstText(record, {"relation", "pickup_relation", "pickup_person_relation", "guardian_relation",
                                             "guardian_relationship", "relationship"});
    const QString custom = firstText(record, {"relation_other", "other_relation", "custom_relation", "relation_name"});
    const QString normalised = given.toLower().replace(separators, QStringLiteral("_"));
    // Free text wins only when the relation is blank or "other". With "Other" and a custom
    // "Driver" the result is "Driver"; with "Mother" and the same custom text it stays "Mother".
    if ((normalised.isEmpty() || normalised == QLatin1String("other")) && !custom.isEmpty())
        return custom;
    return labelRelation(normalised);
}

QString GatepassPdf::classLabel(const Json &record)
{
    const QString className = text(record, "class_name");
    const QString section = text(record, "section");
    if (className.isEmpty())
        return section;
    // The section is appended only if the class name does not already contain it, compared
    // case-sensitively: "Grade 10" with "B" gives "Grade 10 - B", while "Grade 10 B" with "B" is
    // left alone.
    if (!section.isEmpty() && !className.contains(section))
        return className + QStringLiteral(" - ") + section;
    return className;
}

QString GatepassPdf::fileName(const Json &record)
{
    QString number = AttachmentActions::cleanFileName(text(record, "id", QStringLiteral("pass")));
    // Cleaning can leave nothing of an id that had text, so the fallback is applied a second time
    // here. The result is then "gatepass_pass.pdf", as for a record without an id.
    if (number.isEmpty())
        number = QStringLiteral("pass");
    return QStringLiteral("gatepass_") + number + QStringLiteral(".pdf");
}

QString GatepassPdf::footerStamp(const QDateTime &now)
{
    // Times carry milliseconds here, so the microseconds are always zero and never written.
    return QStringLiteral("Generated on demand - ") + now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Reads neither the clock nor the network; the time and the logo come in as arguments. Inside this
// class the plain name text means the record lookup, which hides the PDF function of that name, so
// text blocks have to be written as pdf::text.
pdf::Pages GatepassPdf::pages(const Json &record, const std::optional<QImage> &logo, const QDateTime &now)
{
    const QString schoolName = text(record, "school_name", QStringLiteral("Quillbury"));
    const QString status = text(record, "status", QStringLiteral("pending")).toUpper();
    const QString createdAt = text(record, "created_at");
    // Keeps what stands before the first space, the date of a "date time" value. A value without a
    // space is kept whole, and an empty one becomes a dash in cell().
    const QString date = createdAt.section(QLatin1Char(' '), 0, 0);
    const QString pickupPerson = orDash(firstText(record, {"pickup_person", "pickup_person_name", "guardian_name"}));
    const QString phone = orDash(firstText(record, {"pickup_person_phone", "pickup_person_number", "pickup_phone",
                                                    "pickup_phone_number", "guardian_phone", "parent_phone",
                                                    "phone_number", "contact_number", "phone"}));
    const QString requestedBy = text(record, "parent_name", QStringLiteral("-"));
    const QString approver = text(record, "reviewer_name", kBlankLine);

    PageSetup setup;
    setup.size = QPageSize(QPageSize::A4);
    setup.orientation = QPageLayout::Landscape;
    setup.margins = QMarginsF(34, 34, 34, 34);
    setup.footerSpacing = 18;
    Document document(setup);

    // The comparison relies on the upper-casing above. Every status other than APPROVED takes the
    // amber pair, including the PENDING assumed for a record without a status.
    const bool approved = status == QLatin1String("APPROVED");
    BoxStyle badge;
    badge.fill = approved ? kApprovedFill : kPendingFill;
    badge.radius = 6;
    badge.padding = QMarginsF(10, 7, 10, 7);

    document.add(row({logoBox(logo), gap(14),
                      expanded(column({pdf::text(schoolName, style(20, true)), gap(3),
                                       pdf::text(QStringLiteral("Student Gatepass"), style(11, false, kSubtitle))})),
                      box(badge, pdf::text(status, style(10, true, approved ? kApprovedText : kPendingText)))},
                     MainAxis::start, CrossAxis::center));
    document.add({gap(16), rule(kRule), gap(14)});

    TextStyle title = style(23, true, kTitle);
    title.letterSpacing = 1.6;
    document.add(pdf::text(QStringLiteral("GATEPASS"), title, TextAlign::center));
    document.add(gap(18));

    Table details;
    // Two label and value pairs per row. The ratios add up to 7, so a label column gets 1.2/7,
    // about 17 percent of the width, and a value column 2.3/7, about 33 percent.
    details.columns = {ColumnWidth::ratio(1.2), ColumnWidth::ratio(2.3), ColumnWidth::ratio(1.2), ColumnWidth::ratio(2.3)};
    details.style.border = kTableBorder;
    details.style.cellPadding = QMarginsF(8, 8, 8, 8);
    auto detailRow = [](const QString &label, const QString &value, const QString &label2, const QString &value2) {
        return QList<BlockPtr>{cell(label, true), cell(value, false), cell(label2, true), cell(value2, false)};
    };
    details.rows = {
        detailRow(QStringLiteral("Gatepass No."), passNumber(record), QStringLiteral("Date"), date),
        detailRow(QStringLiteral("Student"), text(record, "student_name", QStringLiteral("-")), QStringLiteral("Class"),
                  orDash(classLabel(record))),
        detailRow(QStringLiteral("Relation"), relation(record), QStringLiteral("Pickup Person"), pickupPerson),
        detailRow(QStringLiteral("Phone"), phone, QStringLiteral("Reason"), text(record, "reason", QStringLiteral("-"))),
        detailRow(QStringLiteral("Requested By"), requestedBy, QStringLiteral("Teacher"),
                  text(record, "head_teacher", QStringLiteral("-"))),
    };
    document.add(table(details));

    BoxStyle note;
    note.fill = kNoteFill;
    note.radius = 7;
    note.padding = QMarginsF(12, 12, 12, 12);
    document.add({gap(26), box(note, pdf::text(kNote, style(9, false, kNoteText)))});

    // Has to stay between the note and the signatures, because it is what separates the blocks at
    // the top from those at the foot of the page.
    document.add(pushToFoot());
    document.add(row({signature(QStringLiteral("Parent / Requester"), requestedBy),
                      signature(QStringLiteral("Receptionist / Approver"), approver),
                      signature(QStringLiteral("Security Gate"), kBlankLine)},
                     MainAxis::spaceBetween, CrossAxis::start));

    const QString stamp = footerStamp(now);
    // The stamp is captured by value, so the callback does not refer to a local of this function.
    // It ignores the page information and gives the same text for each page.
    document.setFooter([stamp](const PageInfo &) { return pdf::text(stamp, style(8, false, kFooter), TextAlign::center); });
    return document.layout();
}

// A missing logo is not an error: no address, a failed download and bytes that do not decode as an
// image all give nullopt, and the placeholder is drawn instead. The record is taken by value so
// that the coroutine owns it across its suspension.
QCoro::Task<std::optional<QImage>> GatepassPdf::logo(Json record)
{
    const QString url = firstText(record, {"school_logo_url", "school_logo_path", "logo_url", "logo_path"});
    if (url.isEmpty())
        co_return std::nullopt;
    const QString address = AttachmentActions::resolveUrl(url);
    const int deadlineMs = SchoolApiService::timeouts().requestMs;
    QByteArray bytes;
    try {
        QCoro::Task<QByteArray> fetching = AttachmentActions::fetchPlain(address, deadlineMs);
        bytes = co_await std::move(fetching);
    } catch (const std::exception &e) {
        qCDebug(qb::appLog).noquote() << "Gatepass logo not loaded:" << e.what();
        co_return std::nullopt;
    }
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        co_return std::nullopt;
    co_return image;
}

QCoro::Task<QByteArray> GatepassPdf::build(Json record)
{
    QCoro::Task<std::optional<QImage>> fetching = logo(record);
    const std::optional<QImage> picture = co_await std::move(fetching);
    const pdf::Pages laidOut = pages(record, picture, platform::clock().now());
    co_return writePdf(laidOut, QStringLiteral("Gatepass ") + passNumber(record));
}

// The guard is taken before the first await, since the widget may be destroyed while the logo
// loads. The file is written even then; just the popup and the snack bar are left out.
QCoro::Task<> GatepassPdf::download(QWidget *context, Json record)
{
    const Guard<QWidget> shown = guard(context);
    const QString prefix = QStringLiteral("Unable to download gatepass: ");
    QString path;
    try {
        QCoro::Task<QByteArray> building = build(record);
        const QByteArray bytes = co_await std::move(building);
        // The name depends on the id alone, so saving the same pass again targets the same path.
        path = QDir::toNativeSeparators(QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(fileName(record)));
        writeFile(path, bytes);
    } catch (...) {
        showFailure(shown, prefix, std::current_exception());
        co_return;
    }
    // Outside the try block, so an error from the popup goes to the caller and is not reported as
    // a failed download of a file that is already written.
    if (shown) {
        const QString title = QStringLiteral("Gatepass Downloaded");
        QCoro::Task<> popup = AttachmentActions::showFileSavedPopup(context, path, QString(), title);
        co_await std::move(popup);
    }
}

QCoro::Task<> GatepassPdf::print(QWidget *context, Json record)
{
    const Guard<QWidget> shown = guard(context);
    const QString prefix = QStringLiteral("Unable to print gatepass: ");
    try {
        QCoro::Task<std::optional<QImage>> fetching = logo(record);
        const std::optional<QImage> picture = co_await std::move(fetching);
        const pdf::Pages laidOut = pages(record, picture, platform::clock().now());
        // The job is named after the file without its suffix: "gatepass_12.pdf" gives
        // "gatepass_12".
        const QString jobName = QFileInfo(fileName(record)).completeBaseName();
        QCoro::Task<bool> printing = printPages(laidOut, jobName);
        (void)co_await std::move(printing); // the dialog's outcome is not used
    } catch (...) {
        showFailure(shown, prefix, std::current_exception());
    }
}

} // namespace qb
