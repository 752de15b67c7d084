// The finance documents: labels and rows of a record, the file name, the layout read from the
// display list, a written receipt read back with poppler, the school's logo fetched from the
// loopback backend, and the endings (popup, opening, a closed screen, a refused write).
#include "core/navigator.h"
#include "screens/fees/finance_pdf.h"
#include "services/api_config.h"
#include "services/pdf/pdf_renderer.h"
#include "support/temporary_home.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/images.h"
#include "support/loopback_backend.h"
#include "support/navigation.h"
#include "support/pdf_tools.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace qb;

// The record column of recordRows_data carries a Json through addColumn and QFETCH, which work on
// meta-types. The macro stands at global scope with the qualified name because it specialises a Qt
// template, which cannot be done inside the unnamed namespace below.
Q_DECLARE_METATYPE(qb::Json)

namespace {

// 2025-01-05 14:03:22.123 in local time.
const QDateTime kNow(QDate(2025, 1, 5), QTime(14, 3, 22, 123));
// The three colours are search keys: opsOf finds table cells, the header's rule and the
// placeholder's frame by exact colour. A colour changed in the drawing code has to change here
// too, or the searches come back empty.
const QColor kTableLines(0xE0, 0xE0, 0xE0);
const QColor kRule(0xBD, 0xBD, 0xBD);
const QColor kPlaceholderBorder(0x90, 0xA4, 0xAE);
// In points. The tests expect it at the left, right and top of the page and as the limit above the
// bottom edge.
constexpr qreal kMargin = 28;

// The result is dereferenced unchecked, so the text must be valid JSON. Numbers keep the form they
// were written in: 1500 and 1500.0 lead to different rows later.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

// The rows as "label=value" texts, easy to compare and to read in a failure.
QStringList flat(const FinancePdf::Table &rows)
{
    // The order of the rows is kept, so a comparison of two such lists checks the order as well as
    // the content.
    QStringList out;
    for (const FinancePdf::Row &row : rows)
        out << row.label + QLatin1Char('=') + row.value;
    return out;
}

// Finds the first text operation whose whole text equals the given one; a longer text that merely
// contains it does not match. The pointer leads into the page's own list, so the page must outlive
// it, and the caller has to handle nullptr.
const pdf::DrawOp *glyphs(const pdf::Page &page, const QString &text)
{
    for (const pdf::DrawOp &op : page.ops) {
        if (op.kind == pdf::DrawOp::Kind::glyphs && op.text == text)
            return &op;
    }
    return nullptr;
}

// Copies the matching operations in drawing order, which the table tests depend on: cells come as
// label, value, label, value. The default colour is an invalid QColor and stands for any colour.
QList<pdf::DrawOp> opsOf(const pdf::Page &page, pdf::DrawOp::Kind kind, const QColor &color = {})
{
    QList<pdf::DrawOp> out;
    for (const pdf::DrawOp &op : page.ops) {
        if (op.kind == kind && (!color.isValid() || op.color == color))
            out << op;
    }
    return out;
}

// A record of the accountant's reports: four preferred keys, so four rows each.
Json expense(int i)
{
    // The number is padded to four digits, and the amount moves with it, so no two records are
    // alike: expense(1) has EXP-0001 and 1251.5, expense(2) has EXP-0002 and 1252.5. Pages can
    // thus be told apart by their content.
    return Json{{"receipt_no", QStringLiteral("EXP-%1").arg(i, 4, 10, QLatin1Char('0')).toStdString()},
                {"title", "Stationery for the primary wing"},
                {"amount", 1250.5 + i},
                {"expense_date", "2025-01-05"}};
}

// Each record gives one table, even when it has no rows. recordWithoutRowsTakesNoSpace needs that
// empty table to reach the layout.
QList<FinancePdf::Table> tablesOf(const std::vector<Json> &records)
{
    QList<FinancePdf::Table> tables;
    for (const Json &record : records)
        tables << FinancePdf::recordRows(record);
    return tables;
}

} // namespace

// Exercises FinancePdf from the inside out: first the pure text rules, then the page layout as a
// list of drawing operations, then real files and what the user sees after saving. The slots share
// a fake platform, a loopback backend and a navigator, which init builds afresh for each data row
// and cleanup takes down. The fake clock stands at kNow, so file names and the generated line can
// be predicted exactly. The temporary home lasts for the whole run, and init empties its Downloads
// folder.
class TestFinancePdf : public QObject
{
    Q_OBJECT

    // A home of our own, so nothing is written into the user's real Downloads folder.
    test::TemporaryHome m_home;
    // Holds handles to the fakes of the current test. Tests steer them through it (the clock, the
    // opener's result, stored tokens) and read back what the code under test did, such as the list
    // of opened files.
    test::FakePlatform m_fake{};
    std::unique_ptr<test::LoopbackBackend> m_backend;
    // A QPointer, so it turns null by itself once cleanup has destroyed the navigator.
    QPointer<Navigator> m_nav;

    QString downloads() const { return m_home.downloads(); }
    // Native separators, because the expected path is compared as text with the one the writer
    // returns.
    QString downloaded(const QString &name) const { return QDir::toNativeSeparators(QDir(downloads()).filePath(name)); }
    QWidget *page() const { return m_nav->currentPage(); }
    // Looks the popup up afresh on each call, so the handle reflects the present moment; it is
    // invalid while no such popup is open. The helpers below use its content directly, so call
    // them only after popup().isValid() holds.
    ModalHandle popup() const { return test::modalNamed(m_nav, QStringLiteral("fileSavedContent")); }
    QString popupTitle() const { return popup().content()->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(); }
    QString popupFile() const { return popup().content()->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text(); }
    void dismissPopup() const
    {
        // Presses the popup's "Later" button, which leaves the saved file unopened; endings relies
        // on this when it expects an empty list of opened files.
        QTest::mouseClick(popup().content()->findChild<QPushButton *>(QStringLiteral("fileSavedLater")), Qt::LeftButton);
    }
    static QString toastText() { return test::currentToastText(); }

private slots:

    void init()
    {
        // The order matters. The fake platform comes first, so its clock can be set before
        // anything asks for the time. The backend becomes the API before a page exists, and the
        // routes are registered before showNavigator opens one of them.
        m_fake = test::installFakePlatform();
        m_fake.clock->current = kNow;
        m_backend = std::make_unique<test::LoopbackBackend>();
        m_backend->useAsApi();
        m_nav = new Navigator;
        m_nav->addRoute(QStringLiteral("/history"), [](const RouteSettings &) { return new QLabel(QStringLiteral("history")); });
        m_nav->addRoute(QStringLiteral("/other"), [](const RouteSettings &) { return new QLabel(QStringLiteral("other")); });
        QVERIFY(test::showNavigator(m_nav, QStringLiteral("/history")));
        // Files of the previous test would still be here, as m_home outlives it.
        // sameNameIsReplaced and refusedWriteLeavesNoFile look at everything in the folder, so
        // they need it emptied. The folder itself goes too, which leaves the writer to create it.
        QDir(downloads()).removeRecursively();
    }
    void cleanup()
    {
        // Runs after a failed test too, so nothing leaks into the next one. The page and its
        // popups go before the backend they may still be talking to.
        test::destroyNavigator(m_nav);
        m_backend.reset();
        // The deadline and the API override are static settings that outlive the test object's
        // members: logo() shortens the first, and the second points at the backend that has just
        // been destroyed.
        FinancePdf::setLogoDeadlineMs(FinancePdf::kLogoDeadlineMs);
        ApiConfig::setOverride({}, {});
    }

    void label_data()
    {
        // The rule behind the rows: underscores and blanks separate pieces, each piece gets a
        // capital first letter and keeps the rest, and the pieces are joined with one blank.
        // "net__amount" has the pieces "net", "" and "amount", so the empty one leaves two blanks;
        // "_id" starts with an empty piece, hence " Id".
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("two words") << "receipt_no" << "Receipt No";
        QTest::newRow("provider reference") << "provider_reference" << "Provider Reference";
        QTest::newRow("paid at") << "paid_at" << "Paid At";
        QTest::newRow("camel case kept") << "netAmount" << "NetAmount";
        QTest::newRow("rest of a piece kept") << "UPI_id" << "UPI Id";
        QTest::newRow("doubled underscore keeps two blanks") << "net__amount" << "Net  Amount";
        QTest::newRow("leading underscore") << "_id" << " Id";
        QTest::newRow("blanks in the key") << "class name" << "Class Name";
        QTest::newRow("empty") << "" << "";
    }
    void label()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(FinancePdf::label(key), label);
    }

    void recordRows_data()
    {
        // Two stages are covered. A fixed list of preferred keys is tried first, in its own order
        // and not the record's. Only if that gives no row at all are all entries shown, in the
        // order of the record. Both stages skip null and blank values.
        QTest::addColumn<Json>("record");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("preferred keys in their order, others ignored")
            << parsed(R"({"id": 9, "amount": 1500, "paid_at": "2025-01-05", "class_name": "5 A", "receipt_no": "REC-9",
                          "title": "Tuition", "student_name": "Anaya Sharma"})")
            << QStringList{"Receipt No=REC-9", "Student Name=Anaya Sharma", "Title=Tuition", "Amount=1500", "Paid At=2025-01-05"};
        // A single preferred key with a value suppresses the fallback, so id and class_name stay
        // out.
        QTest::newRow("one preferred key is enough") << parsed(R"({"id": 3, "amount": 250, "class_name": "5 A"})")
                                                     << QStringList{"Amount=250"};
        // zone comes before id, as in the text: the Json type must keep the order of insertion,
        // since sorting by key would put batch first. The null batch gives no row.
        QTest::newRow("no preferred key: every entry in the record's order")
            << parsed(R"({"zone": "North", "id": 7, "class_name": "Class 5", "batch": null})")
            << QStringList{"Zone=North", "Id=7", "Class Name=Class 5"};
        // receipt_no is present but blank, so it does not count as a hit and the fallback runs.
        // There the blank and the null are skipped again, and only id is left.
        QTest::newRow("preferred keys all blank: every entry")
            << parsed(R"({"receipt_no": "  ", "id": 5, "note": null})") << QStringList{"Id=5"};
        // Trimming decides only whether a value is blank; the value printed keeps its own blanks.
        QTest::newRow("blank value skipped, surrounding blanks kept")
            << parsed(R"({"receipt_no": "   ", "title": "  Tuition  "})") << QStringList{"Title=  Tuition  "};
        // Emptiness is judged on the text and not on truth: 0 and false are real values in a
        // finance record and must not vanish.
        QTest::newRow("0 and false shown, null skipped")
            << parsed(R"({"amount": 0, "status": false, "note": null, "reason": ""})") << QStringList{"Amount=0", "Status=false"};
        // No money formatting takes place. 1500.0 was parsed as a floating-point number and keeps
        // its ".0", the string "1500.00" passes through untouched, and the integer 42 gets no
        // decimals.
        QTest::newRow("numbers as the record holds them")
            << parsed(R"({"amount": 1500.0, "net_amount": 1500.5, "reference_no": "1500.00", "receipt_no": 42})")
            << QStringList{"Receipt No=42", "Reference No=1500.00", "Amount=1500.0", "Net Amount=1500.5"};
        // Inside a list or map, null is written out as "null", unlike a null at the top level,
        // which drops its row. Strings stand without quotes, and an empty list is still shown as
        // [].
        QTest::newRow("a list and a map")
            << parsed(R"({"items": [1, "Tuition", null, 2.0, true], "meta": {"term": "II", "n": 2, "tags": []}})")
            << QStringList{"Items=[1, Tuition, null, 2.0, true]", "Meta={term: II, n: 2, tags: []}"};
        QTest::newRow("an empty record") << Json::object() << QStringList{};
        // Anything that is not an object gives no rows and no error.
        QTest::newRow("not a record") << Json("text") << QStringList{};
    }
    void recordRows()
    {
        QFETCH(Json, record);
        QFETCH(QStringList, rows);
        QCOMPARE(flat(FinancePdf::recordRows(record)), rows);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // The name is the cleaned title, an underscore, the time in milliseconds since the epoch
        // and ".pdf".
        QTest::newRow("fee receipt") << "Fee Receipt" << "Fee_Receipt_1736085802123.pdf";
        QTest::newRow("report") << "Cash Closing Report" << "Cash_Closing_Report_1736085802123.pdf";
        // When cleaning leaves nothing of the title, "report" takes its place, so the name cannot
        // start with a bare underscore or consist of dots.
        QTest::newRow("cleans to nothing") << "  " << "report_1736085802123.pdf";
        QTest::newRow("only dots") << ".." << "report_1736085802123.pdf";
        QTest::newRow("a slash cannot name a folder") << "Fee/Receipt" << "Fee_Receipt_1736085802123.pdf";
    }
    void fileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        // Built from the epoch value and not from kNow: kNow is local time, so its milliseconds
        // depend on the machine's time zone, while the expected names hold a fixed number.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1736085802123);
        const QString made = FinancePdf::fileName(title, at);
        QCOMPARE(made, name);
    }

    // The header: the logo or its placeholder, the school's name beside it, the rule, the
    // title and the generated line, at the given sizes and gaps.
    void header_data()
    {
        // printed is what must appear on the page: the school's name without its surrounding
        // blanks, or "Quillbury" when nothing is left of it.
        QTest::addColumn<bool>("withLogo");
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("printed");
        QTest::newRow("logo") << true << "Greenfield Public School" << "Greenfield Public School";
        QTest::newRow("placeholder") << false << "  Greenfield Public School " << "Greenfield Public School";
        QTest::newRow("blank school name") << false << "   " << "Quillbury";
        QTest::newRow("no school name") << true << "" << "Quillbury";
    }
    // Measures the header from top to bottom, each part against the one before it. At the end the
    // texts are counted: school, title and generated line make three, and the placeholder's "Logo"
    // makes a fourth.
    void header()
    {
        QFETCH(bool, withLogo);
        QFETCH(QString, school);
        QFETCH(QString, printed);
        std::optional<QImage> logo;
        if (withLogo)
        {
            QImage wide(120, 60, QImage::Format_RGB32);
            // Twice as wide as high, so a picture squeezed into the square box instead of being
            // cut would still be 2:1 and fail the check on its sides below.
            wide.fill(Qt::blue);
            logo = wide;
        }
        const pdf::Pages pages = FinancePdf::pages(logo, school, {}, QStringLiteral("Fee Receipt"), kNow);
        QCOMPARE(pages.count(), 1);
        const pdf::Page &first = pages.pages.first();

        const QList<pdf::DrawOp> images = opsOf(first, pdf::DrawOp::Kind::image);
        const pdf::DrawOp *placeholder = glyphs(first, QStringLiteral("Logo"));
        QCOMPARE(images.size(), withLogo ? 1 : 0);
        QCOMPARE(placeholder != nullptr, !withLogo);
        QRectF logoBox;
        if (withLogo) {
            // A wide logo covers the box: cut to a square, so it fills all 44 by 44.
            logoBox = images.first().rect;
            QCOMPARE(images.first().picture.width(), images.first().picture.height());
        } else {
            const QList<pdf::DrawOp> frames = opsOf(first, pdf::DrawOp::Kind::stroke, kPlaceholderBorder);
            QCOMPARE(frames.size(), 1);
            // The line is drawn inside the box: its outer edge makes the 44-point box with
            // corners of radius 8.
            const qreal half = frames.first().width / 2;
            // With a width of 1, half is 0.5: the stroke's rectangle starts at 28.5, measures 43
            // by 43 and has a radius of 7.5. Grown by half on each side, it gives the 44-point box
            // at 28.
            QCOMPARE(frames.first().width, 1.0);
            QCOMPARE(frames.first().radius + half, 8.0);
            logoBox = frames.first().rect.adjusted(-half, -half, half, half);
            QVERIFY(logoBox.contains(placeholder->rect.center()));
            QVERIFY(std::abs(placeholder->rect.center().x() - logoBox.center().x()) < 0.5);
        }
        QCOMPARE(logoBox.topLeft(), QPointF(kMargin, kMargin));
        QCOMPARE(logoBox.size(), QSizeF(44, 44));

        const pdf::DrawOp *name = glyphs(first, printed);
        QVERIFY2(name, qPrintable(pages.texts(0).join(QLatin1Char('|'))));
        // Left margin, logo box and a gap of 12: 28 + 44 + 12 = 84.
        QCOMPARE(name->rect.left(), kMargin + 44 + 12);
        QVERIFY(std::abs(name->rect.center().y() - logoBox.center().y()) < 1); // centred on the row

        const QList<pdf::DrawOp> rules = opsOf(first, pdf::DrawOp::Kind::fill, kRule);
        QCOMPARE(rules.size(), 1);
        const qreal headerBottom = kMargin + 44;
        // The header ends at 28 + 44 = 72. A band of 16 points follows, with the 1-point rule in
        // its middle, from 79.5 to 80.5. It spans the page between the two margins.
        QCOMPARE(rules.first().rect, QRectF(kMargin, headerBottom + 7.5, pages.pointSize().width() - 2 * kMargin, 1));

        const pdf::DrawOp *title = glyphs(first, QStringLiteral("Fee Receipt"));
        QVERIFY(title);
        // Below the 16-point band comes a gap of 10, so the title starts at 72 + 16 + 10 = 98.
        QCOMPARE(title->rect.top(), headerBottom + 16 + 10);
        const pdf::DrawOp *generated = glyphs(first, QStringLiteral("Generated: 2025-01-05 14:03:22.123"));
        QVERIFY2(generated, qPrintable(pages.texts(0).join(QLatin1Char('|'))));
        QCOMPARE(generated->rect.top(), title->rect.bottom() + 8);
        QCOMPARE(generated->color, QColor(0x9E, 0x9E, 0x9E));

        // An empty report holds the header only.
        QCOMPARE(pages.texts(0).size(), withLogo ? 3 : 4);
        // Strokes in this colour are cell borders, so an empty list means that no table was begun.
        QVERIFY(opsOf(first, pdf::DrawOp::Kind::stroke, kTableLines).isEmpty());
    }

    // A receipt's table: a label column of 1.2 parts and a value column of 2, bold labels,
    // 7 points of padding, and the first row 18 points under the generated line.
    void receiptTable()
    {
        const Json record = parsed(R"({"receipt_no": "REC-7", "amount": 1500, "payment_mode": "UPI"})");
        const pdf::Pages pages = FinancePdf::pages(std::nullopt, QStringLiteral("Greenfield"), {FinancePdf::recordRows(record)},
                                                   QStringLiteral("Fee Receipt"), kNow);
        const pdf::Page &first = pages.pages.first();
        const QList<pdf::DrawOp> cells = opsOf(first, pdf::DrawOp::Kind::stroke, kTableLines);
        // Three rows with two cells each. Every cell is one stroke, which is what lets the tests
        // count rows through strokes.
        QCOMPARE(cells.size(), 6);
        const qreal width = pages.pointSize().width() - 2 * kMargin;
        // The parts add up to 3.2, so the label column takes 0.375 of the printable width and the
        // value column 0.625. The small tolerance absorbs rounding.
        QVERIFY(std::abs(cells.at(0).rect.width() - width * 1.2 / 3.2) < 0.01);
        QVERIFY(std::abs(cells.at(1).rect.width() - width * 2.0 / 3.2) < 0.01);
        const pdf::DrawOp *generated = glyphs(first, QStringLiteral("Generated: 2025-01-05 14:03:22.123"));
        QCOMPARE(cells.at(0).rect.top(), generated->rect.bottom() + 18);
        const pdf::DrawOp *label = glyphs(first, QStringLiteral("Receipt No"));
        const pdf::DrawOp *value = glyphs(first, QStringLiteral("REC-7"));
        QCOMPARE(label->rect.topLeft(), cells.at(0).rect.topLeft() + QPointF(7, 7));
        QCOMPARE(value->rect.topLeft(), cells.at(1).rect.topLeft() + QPointF(7, 7));
        // The weight is read from the font that was actually resolved for the glyphs, so a bold
        // face missing on the machine is noticed.
        QVERIFY(label->runs.first().rawFont().weight() >= QFont::Bold);
        QVERIFY(value->runs.first().rawFont().weight() < QFont::Bold);
        // The typeface with Helvetica's metrics.
        QCOMPARE(value->runs.first().rawFont().familyName(), QStringLiteral("Nimbus Sans"));
    }

    // A long report flows over three pages and breaks only between rows: every row's label and
    // value stand inside their cells on one page, and no cell crosses the bottom margin.
    void longReportBreaksBetweenRows()
    {
        std::vector<Json> records;
        for (int i = 1; i <= 15; ++i)
            records.push_back(expense(i));
        // 15 records of four rows each, 60 rows, which is enough to need two page breaks.
        const pdf::Pages pages = FinancePdf::pages(std::nullopt, QStringLiteral("Greenfield"), tablesOf(records),
                                                   QStringLiteral("Expense Report"), kNow);
        QCOMPARE(pages.count(), 3);
        // Only when QB_SCREENSHOTS names a folder is the report also written there for a look by
        // eye; the checks do not depend on it.
        if (const QString shots = qEnvironmentVariable("QB_SCREENSHOTS"); !shots.isEmpty())
            test::writeBytes(QDir(shots).filePath(QStringLiteral("expense_report.pdf")), pdf::writePdf(pages, QStringLiteral("Expense Report")));
        const qreal bottom = pages.pointSize().height() - kMargin;
        int rows = 0;
        for (const pdf::Page &page : pages.pages) {
            const QList<pdf::DrawOp> cells = opsOf(page, pdf::DrawOp::Kind::stroke, kTableLines);
            // An odd number of cells would mean that a row's label and value were put on different
            // pages, and the pairing by twos below would slip.
            QCOMPARE(cells.size() % 2, 0);
            for (int c = 0; c < cells.size(); c += 2) {
                const QRectF labelCell = cells.at(c).rect;
                const QRectF valueCell = cells.at(c + 1).rect;
                QVERIFY(labelCell.bottom() <= bottom + 0.01);
                QCOMPARE(labelCell.top(), valueCell.top());
                // Whole glyph rectangles are tested, so text sticking out of its cell is not
                // counted. A label must fit in one piece, while a value may wrap into several.
                int inLabel = 0, inValue = 0;
                for (const pdf::DrawOp &op : opsOf(page, pdf::DrawOp::Kind::glyphs)) {
                    inLabel += labelCell.contains(op.rect) ? 1 : 0;
                    inValue += valueCell.contains(op.rect) ? 1 : 0;
                }
                QCOMPARE(inLabel, 1);
                QVERIFY(inValue >= 1);
                ++rows;
            }
        }
        // Taken together with the checks for each row, the total shows that no row was lost or
        // repeated at a page break.
        QCOMPARE(rows, 15 * 4);
        // The header is on the first page only; later pages start with a row at the margin.
        QVERIFY(glyphs(pages.pages.at(0), QStringLiteral("Expense Report")));
        // At least one record's table goes on over a page break, between two of its rows.
        bool continued = false;
        // Page 0 carries the header; the loop looks at the two pages after it.
        for (int p = 1; p < 3; ++p) {
            QVERIFY(!glyphs(pages.pages.at(p), QStringLiteral("Expense Report")));
            QCOMPARE(opsOf(pages.pages.at(p), pdf::DrawOp::Kind::stroke, kTableLines).first().rect.top(), kMargin);
            // Each expense record starts with its receipt number. A page whose first text is
            // something else therefore opens in the middle of a record.
            continued = continued || opsOf(pages.pages.at(p), pdf::DrawOp::Kind::glyphs).first().text != QLatin1String("Receipt No");
        }
        QVERIFY(continued);
    }

    // A record without rows takes no space: only the gap after its table stays.
    void recordWithoutRowsTakesNoSpace()
    {
        // Returns the top of the second record's first cell. The first record has four rows of two
        // cells, so its strokes are 0 to 7, and number 8 is the one wanted. Everything has to fit
        // on the first page for this to hold.
        const auto firstCellOfLast = [](const std::vector<Json> &records) {
            const pdf::Pages pages =
                FinancePdf::pages(std::nullopt, QStringLiteral("Greenfield"), tablesOf(records), QStringLiteral("Report"), kNow);
            return opsOf(pages.pages.first(), pdf::DrawOp::Kind::stroke, kTableLines).at(8).rect.top();
        };
        const qreal together = firstCellOfLast({expense(1), expense(2)});
        // The record in the middle has only a blank and a null value, so its table is empty. The
        // last table then sits one more gap lower: 14 + 0 + 14 instead of 14.
        const qreal apart = firstCellOfLast({expense(1), parsed(R"({"note": "  ", "id": null})"), expense(2)});
        QCOMPARE(apart - together, 14.0);
    }

    // A written receipt, read back: one A4 page with the school, the title, the labels and the
    // values as the record holds them, a name in an Indian script included.
    void writtenReceiptReadsBack()
    {
        const Json record = parsed(R"({"receipt_no": "REC-12", "reference_no": "UPI-412398765432", "student_name": "अनाया शर्मा",
                                       "admission_number": "GPS-2019-044", "amount": 2000.0, "paid_at": "2025-01-05 10:20:00"})");
        // The empty logo address leaves the placeholder, whose "Logo" is among the texts expected
        // below.
        const QString path = test::awaitTask(FinancePdf::writePdf(QString(), QStringLiteral("Greenfield Public School"),
                                                                  {FinancePdf::recordRows(record)}, QStringLiteral("Fee Receipt")));
        // The same rows are laid out a second time in memory, because the font chosen for a text
        // is visible on the drawing operation and not in the text read back from the file.
        const pdf::Pages pages = FinancePdf::pages(std::nullopt, QString(), {FinancePdf::recordRows(record)}, QStringLiteral("Fee Receipt"), kNow);
        const pdf::DrawOp *name = glyphs(pages.pages.first(), QStringLiteral("अनाया शर्मा"));
        QVERIFY(name);
        QVERIFY2(name->runs.first().rawFont().familyName().contains(QLatin1String("Devanagari")),
                 qPrintable(name->runs.first().rawFont().familyName()));
        // The writer takes the time from the fake clock, so the name carries kNow to the
        // millisecond.
        QCOMPARE(path, downloaded(QStringLiteral("Fee_Receipt_") + QString::number(kNow.toMSecsSinceEpoch()) + QStringLiteral(".pdf")));
        const test::PdfFacts facts = test::pdfInfo(path);
        QCOMPARE(facts.pages, 1);
        QCOMPARE(facts.paperName, QStringLiteral("A4"));
        // The paper name does not tell the orientation, so portrait is checked by the sides.
        QVERIFY(facts.pageSize.height() > facts.pageSize.width());
        const QString text = test::pdfText(path);
        // A label and its value are expected on one line with a blank between them, which also
        // shows that they stand side by side in the document.
        for (const QString &expected :
             {QStringLiteral("Greenfield Public School"), QStringLiteral("Fee Receipt"), QStringLiteral("Generated: 2025-01-05 14:03:22.123"),
              QStringLiteral("Receipt No REC-12"), QStringLiteral("Reference No UPI-412398765432"),
              QStringLiteral("Admission Number GPS-2019-044"), QStringLiteral("Amount 2000.0"), QStringLiteral("Paid At 2025-01-05 10:20:00"), QStringLiteral("Logo"),
              // Characters Nimbus Sans lacks come from the Noto fonts, as text (a conjunct's
              // letters may come back reordered, so only the first word is compared).
              QStringLiteral("Student Name अनाया")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
    }

    // The logo: an absolute and a relative URL are both fetched and drawn, without the
    // backend's headers; a refusal, a body that is no picture and a server that never answers
    // all give the placeholder, and the document is written all the same.
    void logo_data()
    {
        QTest::addColumn<QString>("url");   // "<origin>" is replaced by the backend's origin
        QTest::addColumn<QString>("reply"); // png, 404, text, never
        QTest::addColumn<bool>("drawn");
        QTest::newRow("absolute") << "<origin>/storage/schools/logo.png" << "png" << true;
        QTest::newRow("relative") << "/storage/schools/logo.png" << "png" << true;
        // Surrounding blanks are removed and the missing slash is added: the backend must see
        // /storage/schools/logo.png, as for the other forms.
        QTest::newRow("storage path with blanks") << "  storage/schools/logo.png " << "png" << true;
        QTest::newRow("status 404") << "/storage/schools/logo.png" << "404" << false;
        QTest::newRow("not a picture") << "/storage/schools/logo.png" << "text" << false;
        QTest::newRow("never answers") << "/storage/schools/logo.png" << "never" << false;
    }
    void logo()
    {
        QFETCH(QString, url);
        QFETCH(QString, reply);
        QFETCH(bool, drawn);
        // The origin is filled in here because init creates a new backend for each row, after
        // logo_data has already built the table.
        url.replace(QStringLiteral("<origin>"), m_backend->origin());
        test::CannedReply canned = test::CannedReply::text(test::pngBytes(QSize(64, 64), QColor(0x15, 0x65, 0xC0)), 200, "image/png");
        if (reply == QLatin1String("404"))
            canned = test::CannedReply::json(Json{{"message", "Not found"}}, 404);
        else if (reply == QLatin1String("text"))
            canned = test::CannedReply::text("<html>logo</html>");
        else if (reply == QLatin1String("never"))
            canned.never = true;
        // Keeps the "never" row short: the logo is fetched twice, once directly and once by
        // writePdf, and each fetch runs into the deadline. cleanup puts the normal value back.
        FinancePdf::setLogoDeadlineMs(300);
        m_backend->on("GET", QStringLiteral("/storage/schools/logo.png"), canned);
        // A stored token makes the header checks meaningful. Without one, a request would lack the
        // authorization header anyway.
        m_fake.secureStore->values.insert(QStringLiteral("school_app_access_token"), QStringLiteral("access-1"));

        const std::optional<QImage> picture = test::awaitTask(FinancePdf::logo(url));
        QCOMPARE(picture.has_value(), drawn);
        // Checked before writePdf fetches the logo again; one request means that a failed fetch is
        // not retried.
        QCOMPARE(m_backend->count(), 1);
        QCOMPARE(m_backend->last().path, QStringLiteral("/storage/schools/logo.png"));
        QVERIFY(!m_backend->last().headers.contains("authorization"));
        QVERIFY(!m_backend->last().headers.contains("x-quillby-client-key"));

        const QString path = test::awaitTask(
            FinancePdf::writePdf(url, QStringLiteral("Greenfield"),
                                 QList<FinancePdf::Table>{FinancePdf::Table{FinancePdf::Row{QStringLiteral("Amount"), QStringLiteral("10")}}},
                                 QStringLiteral("Fee Receipt")));
        QVERIFY(QFile::exists(path));
        // The placeholder prints the word "Logo" while a drawn picture adds no text, so the word
        // tells which of the two the file holds.
        QCOMPARE(test::pdfText(path).contains(QStringLiteral("Logo")), !drawn);
    }

    void noLogoUrlSendsNothing()
    {
        // An address of blanks counts as none: the answer is empty and the backend sees no
        // request.
        QVERIFY(!test::awaitTask(FinancePdf::logo(QStringLiteral("   "))).has_value());
        QCOMPARE(m_backend->count(), 0);
    }

    // The endings: the popup "<title> Saved" naming the file, or the file opened and no popup.
    void endings_data()
    {
        // With openAfterSave the file goes straight to the opener; otherwise the popup offers it.
        // An empty popup column marks the first kind.
        QTest::addColumn<QString>("operation"); // share, save, report
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("openAfterSave");
        QTest::addColumn<QString>("popup");     // empty: opened, no popup
        QTest::newRow("share a receipt") << "share" << "Fee Receipt" << false << "Fee Receipt Saved";
        QTest::newRow("save a record") << "save" << "Expense Bill" << false << "Expense Bill Saved";
        QTest::newRow("save and open a record") << "save" << "Expense Bill" << true << "";
        QTest::newRow("save a report") << "report" << "Daily Cash Closing" << false << "Daily Cash Closing Saved";
        QTest::newRow("save and open a report") << "report" << "Daily Cash Closing" << true << "";
    }
    void endings()
    {
        QFETCH(QString, operation);
        QFETCH(QString, title);
        QFETCH(bool, openAfterSave);
        QFETCH(QString, popup);
        const Json record = expense(1);
        // Only the chosen operation is started. shareRecord is given no title, and the expected
        // "Fee Receipt" is its own. The task is kept unawaited, so that the popup can be handled
        // while it is under way.
        QCoro::Task<> task = operation == QLatin1String("share") ? FinancePdf::shareRecord(page(), nullptr, record)
                             : operation == QLatin1String("save")
                                 ? FinancePdf::saveRecord(page(), nullptr, record, title, openAfterSave)
                                 : FinancePdf::saveReport(page(), nullptr, openAfterSave, {record, expense(2)}, title);
        // Rebuilt from the same cleaning function and clock as the document's own name, for
        // instance Expense_Bill_ followed by kNow in milliseconds.
        const QString name = AttachmentActions::cleanFileName(title) + QLatin1Char('_') + QString::number(kNow.toMSecsSinceEpoch())
                             + QStringLiteral(".pdf");
        if (popup.isEmpty()) {
            test::awaitTask(std::move(task));
            QCOMPARE(m_fake.fileOpener->opened, QStringList{downloaded(name)});
            QVERIFY(m_nav->overlay()->modals().isEmpty());
        } else {
            // this-> is needed because the fetched column popup hides the member function of that
            // name. The wait goes on until the popup shows, for at most 15 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(this->popup().isValid(), 15000);
            QCOMPARE(popupTitle(), popup);
            QCOMPARE(popupFile(), name);
            dismissPopup();
            test::awaitTask(std::move(task));
            QVERIFY(m_fake.fileOpener->opened.isEmpty());
        }
        // A PDF file starts with these bytes, so a file that is empty or holds something else
        // fails here, whichever way the operation ended.
        QVERIFY(test::fileBytes(downloaded(name)).startsWith("%PDF"));
        QVERIFY(!AppFeedback::currentToast());
    }

    // A file that cannot be opened after saving says so, as the saved-file popup's "Open" does.
    void failedOpenIsReported()
    {
        // The fake opener still records the path but reports failure.
        m_fake.fileOpener->result = false;
        test::awaitTask(FinancePdf::saveRecord(page(), nullptr, expense(1), QStringLiteral("Expense Bill"), true));
        const QString path = downloaded(QStringLiteral("Expense_Bill_") + QString::number(kNow.toMSecsSinceEpoch()) + QStringLiteral(".pdf"));
        QCOMPARE(m_fake.fileOpener->opened, QStringList{path});
        QCOMPARE(toastText(), QStringLiteral("Unable to open file: Exception: there are some errors when open ") + path);
        QVERIFY(AppFeedback::currentToast()->property("isError").toBool());
        // The failure concerns only the opening; the document already saved stays on disk.
        QVERIFY(QFile::exists(path));
    }

    // Two documents written at the same millisecond share a name: the second replaces the first.
    void sameNameIsReplaced()
    {
        // Opening after saving avoids a popup that would have to be dismissed. The fake clock
        // stands still, so both calls form the same name.
        test::awaitTask(FinancePdf::saveRecord(page(), nullptr, expense(1), QStringLiteral("Expense Bill"), true));
        const QString path = m_fake.fileOpener->opened.value(0);
        // The bytes have to be read before the second save, which writes to the same path.
        const QByteArray first = test::fileBytes(path);
        test::awaitTask(FinancePdf::saveRecord(page(), nullptr, expense(2), QStringLiteral("Expense Bill"), true));
        QCOMPARE(m_fake.fileOpener->opened, (QStringList{path, path}));
        QVERIFY(test::fileBytes(path) != first);
        QVERIFY(test::pdfText(path).contains(QStringLiteral("EXP-0002")));
        // Exactly one file: no numbered copy and no leftover of the first document.
        QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }

    // A write the system refuses shows its failure as an error toast and leaves no file behind.
    void refusedWriteLeavesNoFile()
    {
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write returns the error "File too large" instead, the text
        // expected in the toast.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // The document is larger than 4096 bytes, so its write is cut short. Only the soft limit
        // is lowered; the hard limit stays, and so the old value can be restored without
        // privileges.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QCoro::Task<> task = FinancePdf::shareRecord(page(), nullptr, expense(1));
        // Waits for either ending, so an unexpected popup stops the wait as well. The result is
        // only stored, because a failing QVERIFY would leave the function before the process-wide
        // limit and signal handler are put back.
        const bool answered = QTest::qWaitFor([&] { return AppFeedback::currentToast() != nullptr || popup().isValid(); }, 15000);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        test::awaitTask(std::move(task));
        QVERIFY2(answered, "the refused write to show its toast or the saved-file popup");

        QCOMPARE(toastText(), QStringLiteral("Unable to save Fee Receipt: File too large"));
        QCOMPARE(AppFeedback::currentToast()->property("isError").toBool(), true);
        QVERIFY(!popup().isValid());
        // Hidden files count too, so a temporary file with a leading dot would also be noticed.
        QVERIFY(QDir(downloads()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

QB_TEST_MAIN(TestFinancePdf)
#include "test_finance_pdf.moc"
