/*
 * Lays out the three reports as A4 pages, loads the school's brand for them and passes finished
 * pages to printing. Each report function turns its records into a Report of plain texts and
 * metric boxes, and layOut() gives it the common header, footer, summary and table. Records come
 * from JSON whose fields may be missing or of another type, so counts and amounts go through
 * toInt() and toNumber(), which fall back to 0. The layout functions take the brand and the day as
 * arguments, so loadBrand() has to finish first. The one changeable value shared here is the logo
 * deadline.
 */
#include "screens/console/report_documents.h"

#include "context/auth_provider.h"
#include "core/app_log.h"
#include "core/app_theme.h"
#include "platform/platform.h"
#include "services/pdf/pdf_renderer.h"
#include "widgets/attachment_actions.h"

#include <QDebug>

#include <array>
#include <cmath>

namespace qb {

namespace {

using namespace pdf;

// The page and its parts, in points.
constexpr qreal kSideMargin = 32;
// Used for the bottom margin of the page as well.
constexpr qreal kTopMargin = 28;
constexpr qreal kBelowHeader = 18;
constexpr qreal kAboveFooter = 14;
constexpr qreal kBandRadius = 10;
constexpr qreal kBandPadding = 16;
constexpr qreal kLogoCircle = 48;
constexpr qreal kLogoPadding = 4;
constexpr qreal kAfterLogo = 12;
constexpr qreal kSchoolNameSize = 15;
constexpr qreal kTitleSize = 20;
constexpr qreal kSubtitleSize = 9;
constexpr qreal kDateSize = 8;
constexpr qreal kFooterSize = 8;
constexpr qreal kBelowFooterRule = 8;
constexpr qreal kMetricGap = 8;
constexpr qreal kMetricPadding = 10;
constexpr qreal kBoxRadius = 7;
constexpr qreal kMetricValueSize = 13;
constexpr qreal kMetricLabelSize = 8;
constexpr qreal kSectionTitleSize = 13;
constexpr qreal kEmptyPadding = 18;
constexpr qreal kEmptyTextSize = 10;
constexpr qreal kAfterSummary = 22;
constexpr qreal kAfterSectionTitle = 8;
constexpr qreal kGridWidth = 0.5;
constexpr qreal kCellPadding = 7;
constexpr qreal kHeaderCellSize = 10; // the documents' default size
constexpr qreal kBodyCellSize = 9;

const QColor kGridColor = QColor::fromRgba(0xFFE0E0E0);
const QColor kMetricFill = QColor::fromRgba(0xFFE3F2FD);
const QColor kMetricBorder = QColor::fromRgba(0xFFBBDEFB);
const QColor kMetricValue = QColor::fromRgba(0xFF0D47A1);
const QColor kGreyText = QColor::fromRgba(0xFF616161);
const QColor kEmptyFill = QColor::fromRgba(0xFFF5F5F5);
const QColor kFooterText = QColor::fromRgba(0xFF757575);
constexpr quint32 kDefaultBrandColor = Palette::brand.light;

// Stands in when there is no signed-in user or the user's school name is blank.
const QString kDefaultSchoolName = QStringLiteral("Quillbury");

// One value for the whole program, read anew at each logo fetch; a change therefore applies from
// the next loadBrand() that fetches a logo.
int g_logoDeadlineMs = ReportDocuments::kLogoDeadlineMs;

// A count of the row, as the totals add it up.
qint64 countOf(const Json &row, std::string_view key)
{
    // An absent field counts as 0, so one incomplete row does not spoil a total.
    const Json *value = json::find(row, key);
    return value ? ReportDocuments::toInt(*value) : 0;
}

// The sums over the rows of three counts, in the order of keys.
std::array<qint64, 3> sumsOf(const std::vector<Json> &rows, const std::array<std::string_view, 3> &keys)
{
    // The braces set the sums to zero before adding. Callers unpack the result by position, so the
    // order of their names has to match the order of their keys.
    std::array<qint64, 3> sums{};
    for (const Json &row : rows) {
        for (std::size_t k = 0; k < keys.size(); ++k)
            sums[k] += countOf(row, keys[k]);
    }
    return sums;
}

// The entries of the reply's list under key that are maps.
std::vector<Json> rowsOf(const Json &reply, std::string_view key)
{
    // A missing key gives no rows, the same as an empty list, and leads to the empty message in
    // place of a table.
    const Json *list = json::find(reply, key);
    return list ? ReportDocuments::mapRows(*list) : std::vector<Json>{};
}

// A value as a table cell prints it: its text form, 0 when absent or null.
QString cellText(const Json &row, std::string_view key)
{
    // The cell shows the value's own text, while the totals use toInt(). A count of 2.5 is
    // therefore shown as text but adds 3 to the sum.
    const Json *value = json::find(row, key);
    return json::isNone(value) ? QStringLiteral("0") : json::text(value);
}

// A text of the row, or fallback when absent or null.
// The report table: the header row in the brand colour, then one row per record.
BlockPtr reportTable(const QColor &brand, const QStringList &headers, const QList<QStringList> &rows)
{
    // The columns share the width equally and their number comes from the headers, so each row has
    // to bring as many cells, in the same order.
    Table grid;
    for (qsizetype i = 0; i < headers.size(); ++i)
        grid.columns.append(ColumnWidth::ratio(1));
    grid.headerRows = 1;
    grid.style.border = kGridColor;
    grid.style.borderWidth = kGridWidth;
    grid.style.cellPadding = QMarginsF(kCellPadding, kCellPadding, kCellPadding, kCellPadding);
    grid.style.headerFill = brand;
    grid.style.cellAlign = CrossAxis::start;
    QList<BlockPtr> head;
    for (const QString &title : headers)
        head.append(text(title, pdf::TextStyle{.size = kHeaderCellSize, .bold = true, .color = Qt::white}, TextAlign::center));
    // The titles have to be added before the records, because headerRows counts from the top of
    // the table.
    grid.rows.append(head);
    for (const QStringList &cells : rows) {
        QList<BlockPtr> line;
        line.reserve(cells.size());
        for (const QString &cell : cells)
            line.append(text(cell, pdf::TextStyle{.size = kBodyCellSize}));
        grid.rows.append(line);
    }
    return table(std::move(grid));
}

// What differs from one report to the next. The report functions fill it and layOut() does the
// rest; rows and headers must agree in their columns.
struct Report
{
    QString title;
    QString subtitle;
    QList<BlockPtr> metrics;
    QString sectionTitle;
    QString emptyMessage;
    QStringList headers;
    QList<QStringList> rows;
};

// Gives each report the same frame, so a change to margins, spacing or order here affects all
// three.
Pages layOut(const PdfBrand &brand, const Report &report, const QDate &today)
{
    PageSetup setup;
    setup.size = QPageSize(QPageSize::A4);
    setup.orientation = QPageLayout::Portrait;
    setup.margins = QMarginsF(kSideMargin, kTopMargin, kSideMargin, kTopMargin);
    setup.headerSpacing = kBelowHeader;
    setup.footerSpacing = kAboveFooter;
    Document document(setup);
    const BlockPtr header = ReportDocuments::pdfHeader(brand, report.title, report.subtitle, ReportDocuments::dateLabel(today));
    // The header is the same on each page, so it is built once and the block is shared. The footer
    // carries the page number and has to be built for the page it is asked for.
    document.setHeader([header](const PageInfo &) { return header; });
    document.setFooter([](const PageInfo &page) { return ReportDocuments::pdfFooter(page); });
    document.add({ReportDocuments::summaryRow(report.metrics), gap(kAfterSummary),
                  ReportDocuments::sectionTitle(report.sectionTitle), gap(kAfterSectionTitle)});
    // Without records the message takes the place of the table, so no lone header row is printed.
    if (report.rows.isEmpty())
        document.add(ReportDocuments::emptyPdfState(report.emptyMessage));
    else
        document.add(reportTable(brand.primaryColor, report.headers, report.rows));
    return document.layout();
}

QString position(qsizetype index)
{
    // Turns a zero-based index into the number printed in the first column: index 0 is shown as
    // "1".
    return QString::number(index + 1);
}

} // namespace

qint64 ReportDocuments::toInt(const Json &value)
{
    // A fraction is rounded to the nearest whole number: 2.5 gives 3 and -2.5 gives -3. Infinity
    // and NaN become 0, since converting them to an integer is undefined.
    if (value.is_number_float()) {
        const double rounded = std::round(value.get<double>()); // halves away from zero
        return std::isfinite(rounded) ? static_cast<qint64>(rounded) : 0;
    }
    // Has to come before the next test, because is_number_integer() is also true for unsigned
    // numbers.
    if (value.is_number_unsigned())
        return static_cast<qint64>(value.get<quint64>());
    if (value.is_number_integer())
        return value.get<qint64>();
    // Values that are not JSON numbers end here, and those that yield no whole number count as 0.
    return json::wholeNumber(&value).value_or(0);
}

double ReportDocuments::toNumber(const Json &value)
{
    return json::number(&value).value_or(0);
}

QString ReportDocuments::money(double amount)
{
    // Two decimals and no grouping of thousands: 1250.5 gives "Rs 1250.50".
    return QStringLiteral("Rs ") + QString::number(amount, 'f', 2);
}

QString ReportDocuments::dateLabel()
{
    return dateLabel(platform::clock().now().toLocalTime().date());
}

QString ReportDocuments::dateLabel(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

std::vector<Json> ReportDocuments::mapRows(const Json &value)
{
    std::vector<Json> rows;
    // Anything but an array gives no rows, and entries that are not objects are skipped below, so
    // the callers can look up keys in each row they get.
    if (!value.is_array())
        return rows;
    for (const Json &entry : value) {
        if (entry.is_object())
            rows.push_back(entry);
    }
    return rows;
}

QString ReportDocuments::attendanceFigure(qint64 present, qint64 total)
{
    // Without a recorded day there is nothing to divide by, so a dash is shown. Otherwise 18 of 20
    // gives "90.0%".
    if (total == 0)
        return QStringLiteral("-");
    return QString::number(static_cast<double>(present) / static_cast<double>(total) * 100.0, 'f', 1) + QLatin1Char('%');
}

double ReportDocuments::feeAmount(const Json &row)
{
    // pending_amount is asked for before total_due; a row with neither counts as 0.
    const Json *value = json::firstOf(row, {"pending_amount", "total_due"});
    return value ? toNumber(*value) : 0;
}

int ReportDocuments::logoDeadlineMs()
{
    return g_logoDeadlineMs;
}

void ReportDocuments::setLogoDeadlineMs(int milliseconds)
{
    g_logoDeadlineMs = milliseconds;
}

QCoro::Task<PdfBrand> ReportDocuments::loadBrand(const AuthProvider *auth)
{
    PdfBrand brand;
    // The defaults are set first, so an early return still hands back a brand that can be printed.
    brand.schoolName = kDefaultSchoolName;
    brand.primaryColor = QColor::fromRgba(kDefaultBrandColor);
    const AppUser *user = auth && auth->user() ? &*auth->user() : nullptr;
    QString address;
    // What is needed from the user is copied here, before the fetch below suspends; user is not
    // touched afterwards.
    if (user) {
        if (!user->schoolName.trimmed().isEmpty())
            brand.schoolName = user->schoolName;
        brand.primaryColor = QColor::fromRgba(user->primaryColor);
        address = user->schoolLogoUrl.trimmed();
    }
    if (address.isEmpty())
        co_return brand;
    QByteArray bytes;
    try {
        // The deadline is handed to the fetch, so that a slow logo server need not hold up the
        // report.
        QCoro::Task<QByteArray> fetching = AttachmentActions::fetchPlain(AttachmentActions::resolveUrl(address), logoDeadlineMs());
        bytes = co_await std::move(fetching);
    } catch (const std::exception &e) {
        // A logo that cannot be fetched is not worth losing the report for: the failure goes to
        // the debug log and the header is printed without a picture.
        qCDebug(qb::appLog).noquote() << "School logo left out of the report:" << e.what();
        co_return brand;
    }
    QImage picture = QImage::fromData(bytes);
    // Bytes that arrived but are no image are treated differently from a failed fetch: the error
    // goes to the caller and the report is not made.
    if (picture.isNull())
        throw ReportError(QStringLiteral("The school logo is not a readable image"));
    brand.logo = std::move(picture);
    co_return brand;
}

BlockPtr ReportDocuments::pdfHeader(const PdfBrand &brand, const QString &title, const QString &subtitle, const QString &date)
{
    QList<BlockPtr> line;
    if (brand.logo) {
        // The picture sits on a white disc so that it stands out from the brand colour. The radius
        // is half the side, which makes the box a circle, and the padding of 4 on both sides
        // leaves 48 - 8 = 40 for the picture.
        BoxStyle circle;
        circle.fill = Qt::white;
        circle.radius = kLogoCircle / 2;
        circle.width = kLogoCircle;
        circle.height = kLogoCircle;
        circle.padding = QMarginsF(kLogoPadding, kLogoPadding, kLogoPadding, kLogoPadding);
        const qreal inner = kLogoCircle - 2 * kLogoPadding;
        line << box(circle, image(*brand.logo, inner, inner)) << gap(kAfterLogo);
    }
    // The texts are wrapped in expanded(), so they take the width left by the logo and the date,
    // and the date ends up at the right edge.
    line << expanded(column({text(brand.schoolName, pdf::TextStyle{.size = kSchoolNameSize, .bold = true, .color = Qt::white}), gap(5),
                             text(title, pdf::TextStyle{.size = kTitleSize, .bold = true, .color = Qt::white}), gap(3),
                             text(subtitle, pdf::TextStyle{.size = kSubtitleSize, .color = Qt::white})},
                            CrossAxis::stretch))
         << text(date, pdf::TextStyle{.size = kDateSize, .color = Qt::white});
    BoxStyle band;
    band.fill = brand.primaryColor;
    band.radius = kBandRadius;
    band.padding = QMarginsF(kBandPadding, kBandPadding, kBandPadding, kBandPadding);
    return box(band, row(line, MainAxis::start, CrossAxis::center));
}

BlockPtr ReportDocuments::pdfFooter(const PageInfo &page)
{
    const pdf::TextStyle footer{.size = kFooterSize, .color = kFooterText};
    // A thin line, then the credit on the left and the page number on the right, pushed apart by
    // spaceBetween.
    return column({rule(kGridColor, 1), gap(kBelowFooterRule),
                   row({text(QStringLiteral("Generated by Quillbury"), footer),
                        text(QStringLiteral("Page ") + QString::number(page.number), footer)},
                       MainAxis::spaceBetween, CrossAxis::center)});
}

BlockPtr ReportDocuments::sectionTitle(const QString &content)
{
    return text(content, pdf::TextStyle{.size = kSectionTitleSize, .bold = true});
}

BlockPtr ReportDocuments::summaryRow(const QList<BlockPtr> &metrics)
{
    // One row of equal columns; every cell but the last keeps a gap on its right.
    Table grid;
    // The table's own padding is set to zero, so the gaps between the boxes come only from the
    // cells built below.
    grid.style.cellPadding = QMarginsF();
    QList<BlockPtr> cells;
    for (qsizetype i = 0; i < metrics.size(); ++i) {
        grid.columns.append(ColumnWidth::ratio(1));
        const bool last = i + 1 == metrics.size();
        // The gap lies inside the cell, so four metrics have three gaps and the last box reaches
        // the right margin.
        cells.append(last ? metrics.at(i) : row({expanded(metrics.at(i)), gap(kMetricGap)}, MainAxis::start, CrossAxis::start));
    }
    grid.rows.append(cells);
    return table(std::move(grid));
}

BlockPtr ReportDocuments::metric(const QString &label, const QString &value)
{
    BoxStyle frame;
    frame.fill = kMetricFill;
    frame.border = kMetricBorder;
    frame.borderWidth = 1;
    frame.radius = kBoxRadius;
    frame.padding = QMarginsF(kMetricPadding, kMetricPadding, kMetricPadding, kMetricPadding);
    // The value stands above its label and in larger type, as it is what the reader looks for.
    return box(frame, column({text(value, pdf::TextStyle{.size = kMetricValueSize, .bold = true, .color = kMetricValue}), gap(3),
                              text(label, pdf::TextStyle{.size = kMetricLabelSize, .color = kGreyText})},
                             CrossAxis::start));
}

BlockPtr ReportDocuments::emptyPdfState(const QString &message)
{
    BoxStyle frame;
    frame.fill = kEmptyFill;
    frame.radius = kBoxRadius;
    frame.padding = QMarginsF(kEmptyPadding, kEmptyPadding, kEmptyPadding, kEmptyPadding);
    return box(frame, text(message, pdf::TextStyle{.size = kEmptyTextSize, .color = kGreyText}));
}

Pages ReportDocuments::studentStrength(const PdfBrand &brand, const Json &reply, const ReportFilters &filters, const QDate &today)
{
    const std::vector<Json> classes = rowsOf(reply, "classes");
    // The overall figure comes from the reply, total before total_strength, and is 0 with neither.
    // The other three metrics are added up from the class rows, so they can differ from it when
    // the reply's own figures do not agree.
    const Json *total = json::firstOf(reply, {"total", "total_strength"});
    const auto [male, female, other] = sumsOf(classes, {"male", "female", "other"});
    Report report;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const Json &entry = classes[i];
        // The cells follow the order of report.headers below; a new column has to be added in both
        // places.
        report.rows.append({position(static_cast<qsizetype>(i)), json::textOf(entry, {"class_name"}, QStringLiteral("N/A")),
                            cellText(entry, "total"), cellText(entry, "male"), cellText(entry, "female"),
                            cellText(entry, "other")});
    }
    report.title = QStringLiteral("Student Strength Report");
    report.subtitle = filters.classLabel + QStringLiteral(" | ") + filters.periodLabel;
    report.metrics = {metric(QStringLiteral("Total students"), QString::number(total ? toInt(*total) : 0)),
                      metric(QStringLiteral("Male"), QString::number(male)),
                      metric(QStringLiteral("Female"), QString::number(female)),
                      metric(QStringLiteral("Other"), QString::number(other))};
    report.sectionTitle = QStringLiteral("Class-wise strength");
    report.emptyMessage = QStringLiteral("No class strength data found.");
    report.headers = {QStringLiteral("#"), QStringLiteral("Class"), QStringLiteral("Students"), QStringLiteral("Male"),
                      QStringLiteral("Female"), QStringLiteral("Other")};
    return layOut(brand, report, today);
}

Pages ReportDocuments::attendance(const PdfBrand &brand, const Json &reply, const QDate &today)
{
    // A reply without a students list gives zero sums, a dash as the attendance figure and the
    // empty message.
    const std::vector<Json> students = rowsOf(reply, "students");
    const auto [present, absent, late] = sumsOf(students, {"present_count", "absent_count", "late_count"});
    Report report;
    for (std::size_t i = 0; i < students.size(); ++i) {
        const Json &entry = students[i];
        // The percentage of a student is printed as the reply gives it, with a percent sign added,
        // and is not worked out from the counts.
        report.rows.append({position(static_cast<qsizetype>(i)), json::textOf(entry, {"name"}, QStringLiteral("N/A")),
                            cellText(entry, "present_count"), cellText(entry, "absent_count"), cellText(entry, "late_count"),
                            cellText(entry, "percentage") + QLatin1Char('%')});
    }
    report.title = QStringLiteral("Attendance Report");
    // Class and month come from the reply. Without a month the date of the report is printed in
    // its place.
    report.subtitle = json::textOf(reply, {"class_name"}, QStringLiteral("Class")) + QStringLiteral(" | ")
        + json::textOf(reply, {"month"}, dateLabel(today));
    // The overall attendance is worked out from the sums, and late entries enlarge the total
    // without counting as present: 80 present, 15 absent and 5 late give 80 of 100, so "80.0%".
    report.metrics = {metric(QStringLiteral("Present"), QString::number(present)),
                      metric(QStringLiteral("Absent"), QString::number(absent)),
                      metric(QStringLiteral("Late"), QString::number(late)),
                      metric(QStringLiteral("Attendance"), attendanceFigure(present, present + absent + late))};
    report.sectionTitle = QStringLiteral("Student attendance");
    report.emptyMessage = QStringLiteral("No attendance records found for this class and month.");
    report.headers = {QStringLiteral("#"),      QStringLiteral("Student"), QStringLiteral("Present"),
                      QStringLiteral("Absent"), QStringLiteral("Late"),    QStringLiteral("Attendance")};
    return layOut(brand, report, today);
}

Pages ReportDocuments::feeCollection(const PdfBrand &brand, const std::vector<Json> &rows, const ReportFilters &filters,
                                     const QDate &today)
{
    double pending = 0;
    Report report;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json &entry = rows[i];
        const double amount = feeAmount(entry);
        // The amount is added before money() rounds it to two decimals for the cell, so the total
        // can differ slightly from the sum of the printed cells.
        pending += amount;
        report.rows.append({position(static_cast<qsizetype>(i)), json::textOf(entry, {"student_name"}, QStringLiteral("N/A")),
                            json::textOf(entry, {"class_name"}, QStringLiteral("N/A")), json::textOf(entry, {"phone"}, QStringLiteral("-")),
                            money(amount)});
    }
    report.title = QStringLiteral("Fee Collection Report");
    report.subtitle = filters.classLabel + QStringLiteral(" | ") + filters.periodLabel;
    // The first metric counts rows, so a student listed in two rows counts twice.
    report.metrics = {metric(QStringLiteral("Defaulters"), QString::number(rows.size())),
                      metric(QStringLiteral("Pending amount"), money(pending)),
                      metric(QStringLiteral("Generated"), dateLabel(today))};
    report.sectionTitle = QStringLiteral("Students with pending fees (") + filters.periodLabel + QLatin1Char(')');
    report.emptyMessage = QStringLiteral("No pending fee records found.");
    report.headers = {QStringLiteral("#"), QStringLiteral("Student"), QStringLiteral("Class"), QStringLiteral("Parent contact"),
                      QStringLiteral("Pending")};
    return layOut(brand, report, today);
}

QCoro::Task<> ReportDocuments::print(pdf::Pages pages)
{
    // Whether anything was printed is not examined.
    QCoro::Task<bool> printing = pdf::printPages(std::move(pages), QStringLiteral("Document"));
    // Waiting here lets the caller know when printing has ended, and an exception from it passes
    // on to the caller.
    co_await std::move(printing);
}

} // namespace qb
