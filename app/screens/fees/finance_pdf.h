#pragma once
// The money documents of the fee and accounts screens: a fee receipt, one accountant record or
// a report of several records. Each is an A4 PDF headed with the school's logo and name, the
// title and the moment it was generated, followed by one two-column table per record, written
// into the app's downloads folder as "<cleaned title>_<milliseconds>.pdf".
//
// Nothing is kept between calls: each reads the session once, fetches the logo afresh and
// writes a new file. The public operations never throw: a document that cannot be built or
// written shows its failure as an error toast while the calling screen is shown, and leaves no
// partial file behind. Once the calling screen is gone the file is still written, but nothing
// is opened or shown.

#include "core/json.h"
#include "services/pdf/pdf_document.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace qb {

class AuthProvider;

class FinancePdf
{
public:
    FinancePdf() = delete;

    // One row of a record's table: the label and the value as printed.
    struct Row
    {
        QString label;
        QString value;
        friend bool operator==(const Row &, const Row &) = default;
    };
    using Table = QList<Row>;

    // The session values a document reads: the signed-in user's school name and logo URL
    // (both empty without a user).
    struct School
    {
        QString name;
        QString logoUrl;
        static School of(const AuthProvider *auth);
    };

    // ---- The operations the screens call ---------------------------------------------------
    // context is the calling screen; auth the session (may be null: no signed-in user).

    // Writes the record as a "Fee Receipt" and, as this platform has no share action for a
    // finished document, announces it in the saved-file popup "Fee Receipt Saved".
    static QCoro::Task<> shareRecord(QWidget *context, const AuthProvider *auth, Json record);
    // Writes the record under title, then opens the file with its application (openAfterSave)
    // or announces it in the popup "<title> Saved".
    static QCoro::Task<> saveRecord(QWidget *context, const AuthProvider *auth, Json record, QString title,
                                    bool openAfterSave = false);
    // Writes one table per record, in order, under title; then opens or announces the file like
    // saveRecord.
    static QCoro::Task<> saveReport(QWidget *context, const AuthProvider *auth, bool openAfterSave,
                                    std::vector<Json> records, QString title);

    // ---- The steps, public so each can be checked alone --------------------------------------

    // Fetches the logo, lays the document out and writes it into the downloads folder; returns
    // the file's path. Throws AttachmentError or pdf::PdfError when it cannot be written.
    static QCoro::Task<QString> writePdf(QString logoUrl, QString schoolName, QList<Table> tables, QString title);
    // The school's logo: the trimmed URL made absolute (AttachmentActions::resolveUrl) and
    // fetched as a plain GET without the backend's headers. None, silently, for an empty URL, a
    // failed transfer, a status outside 200 to 299, a body that is no picture, or no answer
    // within logoDeadlineMs().
    static QCoro::Task<std::optional<QImage>> logo(QString logoUrl);
    // The rows of one record: the preferred keys in their order, else every entry in the
    // record's own order; null values and values that are blank once trimmed are skipped.
    static Table recordRows(const Json &record);
    // "receipt_no" gives "Receipt No": "_" becomes a blank and each piece between blanks gets an
    // upper-case first letter; doubled blanks stay.
    static QString label(const QString &key);
    // A value as printed: text as it is, whole numbers as digits, reals in their shortest form
    // with ".0" for a whole value, true and false, lists as "[a, b]" and maps as "{k: v}".
    static QString textForm(const Json &value);
    // One table cell: text at size 10, bold for a label.
    static pdf::BlockPtr cell(const QString &text, bool bold = false);
    // The laid-out pages. A blank school name prints "Quillbury"; no logo draws the "Logo" box.
    static pdf::Pages pages(const std::optional<QImage> &logo, const QString &schoolName, const QList<Table> &tables,
                            const QString &title, const QDateTime &now);
    // "Generated: yyyy-MM-dd HH:mm:ss.zzz" in local time.
    static QString generatedLine(const QDateTime &now);
    // The cleaned title ("report" when nothing usable is left), "_", the milliseconds since the
    // Unix epoch and ".pdf".
    static QString fileName(const QString &title, const QDateTime &now);

    // How long the logo may take before the placeholder is drawn (tests shorten it).
    static constexpr int kLogoDeadlineMs = 15000;
    static int logoDeadlineMs();
    static void setLogoDeadlineMs(int milliseconds);
};

} // namespace qb
