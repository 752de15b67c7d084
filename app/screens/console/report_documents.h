#pragma once
// The three printable reports of the report centre: student strength by class, the attendance
// of one class and the students with pending fees. Each is an A4 document branded with the
// signed-in user's school (name, colour, logo): a header band and a footer on every page, a
// row of metric boxes, a section title and a table whose header row repeats on every page it
// continues on (or a grey box saying there is nothing to show). The finished pages go to the
// print dialog; nothing is written to a file by the app itself.
//
// The builders are plain functions of their inputs, so they may run on a worker; the brand is
// fetched on the UI thread first.

#include "core/json.h"
#include "services/pdf/pdf_document.h"

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QDate>
#include <QImage>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qb {

class AuthProvider;

// The branding of one document, fetched afresh for every report.
struct PdfBrand
{
    QString schoolName;
    QColor primaryColor;
    std::optional<QImage> logo;
};

// What the report filter dialog hands over. The attendance options use classId and month only.
struct ReportFilters
{
    QString classId;     // "all" or a class id
    QString month;       // "all" or "1" to "12"
    QString classLabel;
    QString periodLabel;
};

// A report run that cannot go on (a logo that is not a picture).
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

class ReportDocuments
{
public:
    ReportDocuments() = delete;

    // ---- Values read from the replies ----------------------------------------------------

    // A number rounded to the nearest whole number (halves away from zero); anything else by
    // its text form, which must be a whole number. 0 otherwise (the text 12.5 gives 0).
    static qint64 toInt(const Json &value);
    // A number as it is, a text by its number reading; 0 otherwise.
    static double toNumber(const Json &value);
    // "Rs " and the amount with two decimals, without digit grouping.
    static QString money(double amount);
    // Today (the platform clock) as dd/MM/yyyy.
    static QString dateLabel();
    static QString dateLabel(const QDate &day);
    // The entries of a list that are objects, in order; nothing for anything but a list.
    static std::vector<Json> mapRows(const Json &value);

    // The attendance figure: present / total * 100 with one decimal and "%"; "-" for no total.
    static QString attendanceFigure(qint64 present, qint64 total);
    // A pending-fee row's amount: pending_amount, else total_due (when the first is absent or
    // null), as a number.
    static double feeAmount(const Json &row);

    // ---- The brand -------------------------------------------------------------------------

    // The school's name ("Quillbury" when blank), colour and logo. The logo is fetched as a
    // plain GET of the trimmed, resolved schoolLogoUrl; any failure, a status outside 200 to
    // 299 or no answer within logoDeadlineMs() leaves it out. Throws ReportError when the
    // fetched bytes are not a picture.
    static QCoro::Task<PdfBrand> loadBrand(const AuthProvider *auth);
    static constexpr int kLogoDeadlineMs = 15000;
    static int logoDeadlineMs();
    static void setLogoDeadlineMs(int milliseconds);

    // ---- Page elements -----------------------------------------------------------------------

    static pdf::BlockPtr pdfHeader(const PdfBrand &brand, const QString &title, const QString &subtitle, const QString &date);
    static pdf::BlockPtr pdfFooter(const pdf::PageInfo &page);
    static pdf::BlockPtr sectionTitle(const QString &text);
    static pdf::BlockPtr summaryRow(const QList<pdf::BlockPtr> &metrics);
    static pdf::BlockPtr metric(const QString &label, const QString &value);
    static pdf::BlockPtr emptyPdfState(const QString &message);

    // ---- The documents, laid out; today gives the header's date ---------------------------------

    // reply: the strength report's map (its "classes" and "total").
    static pdf::Pages studentStrength(const PdfBrand &brand, const Json &reply, const ReportFilters &filters,
                                      const QDate &today);
    // reply: the attendance report's map (its "students", "class_name" and "month").
    static pdf::Pages attendance(const PdfBrand &brand, const Json &reply, const QDate &today);
    // rows: the pending-fee rows, already narrowed to the chosen class.
    static pdf::Pages feeCollection(const PdfBrand &brand, const std::vector<Json> &rows, const ReportFilters &filters,
                                    const QDate &today);

    // Hands the pages to the print dialog as the job "Document"; completes when it has closed.
    static QCoro::Task<> print(pdf::Pages pages);
};

} // namespace qb
