#pragma once
// The gate-pass document: one A4 landscape page with the school's logo and name, the pass,
// the student, the pickup person, the reason, the people involved and three signature lines.
// The detail page of an approved gate pass saves it as a PDF or prints it. Nothing is kept
// between calls: every call builds the document anew from the record it is given.

#include "core/json.h"
#include "services/pdf/pdf_document.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <initializer_list>
#include <optional>
#include <string_view>

class QWidget;

namespace qb {

class GatepassPdf
{
public:
    GatepassPdf() = delete;

    // Builds the document and writes it as "gatepass_<number>.pdf" into the downloads folder,
    // replacing a file of that name only once the new one is complete; then, while context is
    // shown, the saved-file popup "Gatepass Downloaded". A failure ends the operation and,
    // while context is shown, appears in the page's snack bar as
    // "Unable to download gatepass: <error>". Never throws.
    static QCoro::Task<> download(QWidget *context, Json record);
    // Builds the document and paints it on a printer set to A4 landscape through the print
    // dialog; the dialog's outcome is not used. A failure appears, while context is shown, as
    // "Unable to print gatepass: <error>". Never throws.
    static QCoro::Task<> print(QWidget *context, Json record);

    // ---- The steps, public so each can be checked alone ---------------------------------------

    // The document's bytes: the logo fetched, the footer stamped with the platform clock.
    static QCoro::Task<QByteArray> build(Json record);
    // The laid-out page for the record; without a logo the "LOGO" box takes its place.
    static pdf::Pages pages(const Json &record, const std::optional<QImage> &logo, const QDateTime &now);
    // The school's logo: the first non-empty logo key made absolute and fetched as a plain GET
    // within the backend client's request deadline. None, silently, for a missing key, a
    // failed or late request, a status outside 200 to 299 or bytes that are no picture.
    static QCoro::Task<std::optional<QImage>> logo(Json record);

    // One key's value as trimmed text, or fallback when that is empty.
    static QString text(const Json &record, std::string_view key, const QString &fallback = {});
    // The first non-empty trimmed text among keys; empty when none.
    static QString firstText(const Json &record, std::initializer_list<std::string_view> keys);
    // The printed label of a normalised relation ("brother_sister" gives "Brother / Sister").
    static QString labelRelation(const QString &normalised);
    // The relation printed for the record: its custom text for "other", else the label.
    static QString relation(const Json &record);
    // "<class> - <section>", the class alone when it already holds the section, or the section.
    static QString classLabel(const Json &record);
    // "gatepass_<number>.pdf", <number> being the cleaned id, or "pass".
    static QString fileName(const Json &record);
    // "Generated on demand - yyyy-MM-dd HH:mm:ss.zzz" in local time.
    static QString footerStamp(const QDateTime &now);
};

} // namespace qb
