/*
 * Turns JSON records into PDF files in the app's downloads folder, then opens the file or says
 * where it is. recordRows makes a table of labels and values from a record; writePdf fetches the
 * school logo, has build lay out the pages on a worker thread, and writes the bytes to disk. The
 * public save and share functions go through writeOrReport, which turns a failure into a message
 * and an empty result. A school without a usable logo gets a placeholder box. The logo deadline is
 * one value for the whole process.
 */
#include "screens/fees/finance_pdf.h"

#include "context/auth_provider.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/file_write.h"
#include "platform/platform.h"
#include "services/pdf/pdf_renderer.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"

#include <qcoro/qcorofuture.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <string_view>

namespace qb {

namespace {

using namespace pdf;

// Page and text constants of the documents, in points.
constexpr qreal kMargin = 28;
constexpr qreal kLogoSize = 44;
constexpr qreal kLogoGap = 12;
constexpr qreal kSchoolNameSize = 18;
constexpr qreal kRuleBand = 16;
constexpr qreal kGapAfterRule = 10;
constexpr qreal kTitleSize = 22;
constexpr qreal kGapAfterTitle = 8;
constexpr qreal kGeneratedSize = 10;
constexpr qreal kGapAfterGenerated = 18;
constexpr qreal kCellTextSize = 10;
constexpr qreal kCellPadding = 7;
constexpr qreal kGapAfterTable = 14;
// The two are used as ratios: 1.2 to 2.0 gives the labels 1.2 parts of 3.2, or 37.5 percent of the
// width.
constexpr qreal kLabelColumn = 1.2;
constexpr qreal kValueColumn = 2.0;
constexpr qreal kPlaceholderRadius = 8;
constexpr qreal kPlaceholderTextSize = 9;

const QColor kRuleColor(0xBD, 0xBD, 0xBD);
const QColor kGeneratedColor(0x9E, 0x9E, 0x9E);
const QColor kTableLines(0xE0, 0xE0, 0xE0);
const QColor kPlaceholderBorder(0x90, 0xA4, 0xAE);

const QString kDefaultSchoolName = QStringLiteral("Quillbury");
const QString kFeeReceipt = QStringLiteral("Fee Receipt");

// The order here is the order of the rows. The array size has to match the list: a spare slot
// would be an empty key that recordRows looks up as well.
constexpr std::array<std::string_view, 15> kPreferredKeys = {
    "receipt_no", "reference_no", "student_name", "admission_number", "title",       "amount",
    "net_amount", "payment_mode", "status",       "paid_at",          "expense_date", "closing_date",
    "reason",     "note",         "provider_reference"};

int g_logoDeadlineMs = FinancePdf::kLogoDeadlineMs;

pdf::TextStyle style(qreal size, bool bold = false, const QColor &color = Qt::black)
{
    pdf::TextStyle s;
    s.size = size;
    s.bold = bold;
    s.color = color;
    s.typeface = DocumentTypeface::helvetica;
    return s;
}

// The picture cut to a centred square, so that fitting it into the square box covers the box.
QImage squareCrop(const QImage &picture)
{
    // An image of 300 by 200 gives a side of 200 and offsets of 50 and 0, so 50 pixels go from the
    // left and from the right.
    const int side = std::min(picture.width(), picture.height());
    return picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
}

BlockPtr logoBox(const std::optional<QImage> &logo)
{
    BoxStyle frame;
    frame.width = kLogoSize;
    frame.height = kLogoSize;
    // A picture fills the box without a frame. With no picture or a null one, a bordered box with
    // the word "Logo" takes the same size, so the school name beside it does not shift.
    if (logo && !logo->isNull())
        return box(frame, image(squareCrop(*logo), kLogoSize, kLogoSize));
    frame.border = kPlaceholderBorder;
    frame.radius = kPlaceholderRadius;
    frame.align = Qt::AlignCenter;
    return box(frame, text(QStringLiteral("Logo"), style(kPlaceholderTextSize)));
}

// Writes bytes to path whole or not at all (core/file_write.h).
void writeFile(const QString &path, const QByteArray &bytes)
{
    // A reason returned by writeWholeFile becomes an AttachmentError, which passes through
    // writePdf to the catch in writeOrReport.
    if (const auto why = writeWholeFile(path, bytes))
        throw AttachmentError(*why);
}

// What the worker hands back: the document's bytes, or why there are none.
struct Built
{
    QByteArray bytes;
    QString failure;
};

// Runs on the worker, so it takes its arguments by value and does not refer to data of the caller.
// An exception becomes text here, and FinancePdf::writePdf throws it again as a PdfError after its
// wait.
Built build(std::optional<QImage> logo, QString schoolName, QList<FinancePdf::Table> tables, QString title, QDateTime now)
{
    try {
        return {writePdf(FinancePdf::pages(logo, schoolName, tables, title, now), title), {}};
    } catch (const std::exception &e) {
        return {{}, QString::fromUtf8(e.what())};
    }
}

// Writes the document, reporting a failure while the screen is shown; the path, or none.
QCoro::Task<std::optional<QString>> writeOrReport(Guard<QWidget> shown, FinancePdf::School school, QList<FinancePdf::Table> tables,
                                                  QString title)
{
    try {
        // title is copied, not moved, because the message in the catch below still needs it.
        QCoro::Task<QString> writing = FinancePdf::writePdf(school.logoUrl, school.name, std::move(tables), title);
        co_return co_await std::move(writing);
    } catch (...) {
        const QString what = describeException(std::current_exception());
        qWarning().noquote() << "Finance document not written:" << what;
        if (shown)
            AppFeedback::showMessage(QStringLiteral("Unable to save ") + title + QStringLiteral(": ") + what, MessageKind::failure);
    }
    co_return std::nullopt;
}

// The ending of saveRecord and saveReport.
QCoro::Task<> openOrAnnounce(QWidget *context, Guard<QWidget> shown, QString path, QString title, bool openAfterSave)
{
    // The screen may have gone while the file was being written. context is a bare pointer, so it
    // may be used only after this test.
    if (!shown)
        co_return;
    if (openAfterSave) {
        try {
            AttachmentActions::openDownloadedFile(path);
        } catch (const AttachmentError &e) {
            AppFeedback::showMessage(QStringLiteral("Unable to open file: ") + e.text(), MessageKind::failure);
        }
        co_return;
    }
    QCoro::Task<> popup = AttachmentActions::showFileSavedPopup(context, path, QString(), title + QStringLiteral(" Saved"));
    co_await std::move(popup);
}

} // namespace

FinancePdf::School FinancePdf::School::of(const AuthProvider *auth)
{
    // Without a user both fields are empty: pages then prints kDefaultSchoolName and logo gives no
    // picture, so the document can still be made.
    if (!auth || !auth->user())
        return {};
    return {auth->user()->schoolName, auth->user()->schoolLogoUrl};
}

int FinancePdf::logoDeadlineMs()
{
    return g_logoDeadlineMs;
}

void FinancePdf::setLogoDeadlineMs(int milliseconds)
{
    g_logoDeadlineMs = milliseconds;
}

QString FinancePdf::label(const QString &key)
{
    // "receipt_no" splits into "receipt" and "no" and comes back as "Receipt No". Letters after
    // the first stay as they are, and doubled underscores leave doubled spaces.
    QStringList pieces = QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString &piece : pieces) {
        if (!piece.isEmpty())
            piece = piece.left(1).toUpper() + piece.mid(1);
    }
    return pieces.join(QLatin1Char(' '));
}

QString FinancePdf::textForm(const Json &value)
{
    // recordRows drops a top-level null before it gets here, so in its tables this word stands for
    // nulls inside lists and objects: {"a": [1, null]} reads "{a: [1, null]}".
    if (value.is_null())
        return QStringLiteral("null");
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    if (value.is_array()) {
        QStringList items;
        for (const Json &item : value)
            items << textForm(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.is_object()) {
        QStringList entries;
        for (auto it = value.begin(); it != value.end(); ++it)
            entries << QString::fromStdString(it.key()) + QStringLiteral(": ") + textForm(it.value());
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    // Numbers and booleans: the JSON writer gives digits, the shortest round-trip form of a
    // real with ".0" for a whole value, and true or false.
    return json::text(value);
}

// Works in two passes: the preferred keys first, and the whole record only if those gave no row.
// {"amount": 500, "id": 7} therefore yields just the Amount row, while {"id": 7} alone yields Id.
// A value that is not an object gives no rows.
FinancePdf::Table FinancePdf::recordRows(const Json &record)
{
    Table rows;
    if (!record.is_object())
        return rows;
    const auto add = [&rows](const std::string &key, const Json &value) {
        if (value.is_null())
            return;
        const QString shown = textForm(value);
        // Blank text counts as missing, yet text that is kept is shown untrimmed.
        if (shown.trimmed().isEmpty())
            return;
        rows.append({label(QString::fromStdString(key)), shown});
    };
    for (std::string_view key : kPreferredKeys) {
        if (const Json *value = json::find(record, key))
            add(std::string(key), *value);
    }
    if (!rows.isEmpty())
        return rows;
    for (auto it = record.begin(); it != record.end(); ++it)
        add(it.key(), it.value());
    return rows;
}

BlockPtr FinancePdf::cell(const QString &content, bool bold)
{
    return text(content, style(kCellTextSize, bold));
}

QString FinancePdf::generatedLine(const QDateTime &now)
{
    // The clock gives milliseconds, so there are never microseconds to append.
    return QStringLiteral("Generated: ") + now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString FinancePdf::fileName(const QString &title, const QDateTime &now)
{
    // The time in milliseconds gives later saves of the same title names of their own. A title
    // that cleans to nothing gives, at 1700000000000, "report_1700000000000.pdf".
    QString base = AttachmentActions::cleanFileName(title);
    if (base.isEmpty())
        base = QStringLiteral("report");
    return base + QLatin1Char('_') + QString::number(now.toMSecsSinceEpoch()) + QStringLiteral(".pdf");
}

// Must stay free of widgets, since build calls it off the window's thread. Blocks are added in
// reading order: heading, title, time, then the tables.
pdf::Pages FinancePdf::pages(const std::optional<QImage> &logo, const QString &schoolName, const QList<Table> &tables,
                             const QString &title, const QDateTime &now)
{
    PageSetup setup;
    setup.size = QPageSize(QPageSize::A4);
    setup.orientation = QPageLayout::Portrait;
    setup.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    Document document(setup);

    const QString name = schoolName.trimmed().isEmpty() ? kDefaultSchoolName : schoolName.trimmed();
    document.add(row({logoBox(logo), gap(kLogoGap), expanded(text(name, style(kSchoolNameSize, true)))}, MainAxis::start,
                     CrossAxis::center));
    // The rule is 1 point thick, so (16 - 1) / 2 leaves 7.5 points above and below it and the band
    // is 16 in all.
    const qreal aroundRule = (kRuleBand - 1) / 2;
    document.add(column({gap(aroundRule), rule(kRuleColor, 1), gap(aroundRule)}));
    document.add({gap(kGapAfterRule), text(title, style(kTitleSize, true)), gap(kGapAfterTitle),
                  text(generatedLine(now), style(kGeneratedSize, false, kGeneratedColor)), gap(kGapAfterGenerated)});

    for (const Table &rows : tables) {
        if (!rows.isEmpty()) {
            // The pdf:: is needed: inside FinancePdf a plain Table is the list of label and value
            // rows.
            pdf::Table grid;
            grid.columns = {ColumnWidth::ratio(kLabelColumn), ColumnWidth::ratio(kValueColumn)};
            grid.style.border = kTableLines;
            grid.style.borderWidth = 1;
            grid.style.cellPadding = QMarginsF(kCellPadding, kCellPadding, kCellPadding, kCellPadding);
            grid.style.cellAlign = CrossAxis::start;
            for (const Row &entry : rows)
                grid.rows.append({cell(entry.label, true), cell(entry.value)});
            document.add(table(std::move(grid)));
        }
        document.add(gap(kGapAfterTable));
    }
    return document.layout();
}

QCoro::Task<std::optional<QImage>> FinancePdf::logo(QString logoUrl)
{
    const QString trimmed = logoUrl.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    const QString address = AttachmentActions::resolveUrl(trimmed);
    QByteArray bytes;
    // A failed fetch is logged at debug level and gives no picture, so a missing logo does not
    // stop the document.
    try {
        QCoro::Task<QByteArray> fetching = AttachmentActions::fetchPlain(address, logoDeadlineMs());
        bytes = co_await std::move(fetching);
    } catch (const std::exception &e) {
        qCDebug(qb::appLog).noquote() << "School logo not loaded:" << e.what();
        co_return std::nullopt;
    }
    const QImage picture = QImage::fromData(bytes);
    if (picture.isNull())
        co_return std::nullopt;
    co_return picture;
}

QCoro::Task<QString> FinancePdf::writePdf(QString logoUrl, QString schoolName, QList<Table> tables, QString title)
{
    QCoro::Task<std::optional<QImage>> fetching = logo(logoUrl);
    std::optional<QImage> picture = co_await std::move(fetching);
    // Read once, after the wait for the logo, so the printed time and the time in the file name
    // agree.
    const QDateTime now = platform::clock().now();
    // A long report is laid out and written on a worker, so the window stays responsive.
    QFuture<Built> work = QtConcurrent::run(&build, std::move(picture), schoolName, std::move(tables), title, now);
    const Built built = co_await work;
    // The file is written after this test, so a failed layout leaves no file behind.
    if (!built.failure.isEmpty())
        throw PdfError(built.failure);
    const QString path = QDir::toNativeSeparators(QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(fileName(title, now)));
    writeFile(path, built.bytes);
    co_return path;
}

QCoro::Task<> FinancePdf::shareRecord(QWidget *context, const AuthProvider *auth, Json record)
{
    // The guard is taken before the first wait. auth is read while the arguments below are formed,
    // also before any wait, and is not touched afterwards.
    const Guard<QWidget> shown = guard(context);
    QCoro::Task<std::optional<QString>> writing = writeOrReport(shown, School::of(auth), {recordRows(record)}, kFeeReceipt);
    const std::optional<QString> path = co_await std::move(writing);
    // No path means writeOrReport has dealt with the failure, so nothing more is said here.
    if (!path || !shown)
        co_return;
    // This platform has no share action for a finished document: the popup says where it is.
    QCoro::Task<> popup = AttachmentActions::showFileSavedPopup(context, *path, QString(), QStringLiteral("Fee Receipt Saved"));
    co_await std::move(popup);
}

QCoro::Task<> FinancePdf::saveRecord(QWidget *context, const AuthProvider *auth, Json record, QString title, bool openAfterSave)
{
    const Guard<QWidget> shown = guard(context);
    QCoro::Task<std::optional<QString>> writing = writeOrReport(shown, School::of(auth), {recordRows(record)}, title);
    const std::optional<QString> path = co_await std::move(writing);
    if (!path)
        co_return;
    QCoro::Task<> ending = openOrAnnounce(context, shown, *path, title, openAfterSave);
    co_await std::move(ending);
}

QCoro::Task<> FinancePdf::saveReport(QWidget *context, const AuthProvider *auth, bool openAfterSave, std::vector<Json> records,
                                     QString title)
{
    const Guard<QWidget> shown = guard(context);
    QList<Table> tables;
    tables.reserve(static_cast<qsizetype>(records.size()));
    // Makes one table per record, in the given order. An empty list leaves a document with just
    // the heading, which is still written.
    for (const Json &record : records)
        tables.append(recordRows(record));
    QCoro::Task<std::optional<QString>> writing = writeOrReport(shown, School::of(auth), std::move(tables), title);
    const std::optional<QString> path = co_await std::move(writing);
    if (!path)
        co_return;
    QCoro::Task<> ending = openOrAnnounce(context, shown, *path, title, openAfterSave);
    co_await std::move(ending);
}

} // namespace qb
