// The report centre's documents: the value rules, the three reports read from their laid-out
// pages, a table over three pages, the school logo (found, missing, late, not a picture), a few
// painted pixels and the printed job read back with poppler.
#include "screens/console/report_documents.h"
#include "screens/screen_fixture.h"
#include "services/pdf/pdf_renderer.h"
#include "support/environment.h"
#include "support/images.h"
#include "support/pdf_tools.h"
#include "support/picture_replies.h"

#include <QTemporaryDir>

using namespace qb;

// Checks the report centre from single values up to printed bytes, mostly by comparing the text a
// report draws, in drawing order, with a full expected list. The value rules are tested first,
// since the documents' totals and cells rest on them; the documents are then built from small JSON
// replies with a fixed date, so no expected text depends on the day of the run. Layout, logo
// placement and colours are read from the page's drawing operations or from a rendered image, and
// the last test reads the print job back as a PDF. The metatype declaration lets Json values be
// stored as columns of Qt's test tables.
Q_DECLARE_METATYPE(qb::Json)

namespace {

// Day and month differ, so a swapped date would show: 5 March must print as 05/03/2025, not
// 03/05/2025.
const QDate kToday(2025, 3, 5);
// The last two strings are the ones that reach the page, joined in the header as "All classes |
// Full year (2025)".
const ReportFilters kAllYear{QStringLiteral("all"), QStringLiteral("all"), QStringLiteral("All classes"),
                             QStringLiteral("Full year (2025)")};

// Without an argument the brand has no logo, which keeps image operations out of tests that
// compare only text. The colour is written as ARGB, so the leading FF makes it opaque.
PdfBrand brand(std::optional<QImage> logo = std::nullopt)
{
    return PdfBrand{QStringLiteral("Green Vale School"), QColor::fromRgba(0xFF7C3AED), std::move(logo)};
}

// Returns the first glyph operation whose whole text is equal, so "Student" finds the table
// heading but neither "Student 1" nor "Student attendance". The pointer refers into the page's own
// list: the pages must outlive it, and callers check it for null before use.
const pdf::DrawOp *opWithText(const pdf::Page &page, const QString &text)
{
    for (const pdf::DrawOp &op : page.ops) {
        if (op.kind == pdf::DrawOp::Kind::glyphs && op.text == text)
            return &op;
    }
    return nullptr;
}

// Each row sends its own percentage, 86.9, while its counts give 20 of 23, or 86.96. The table
// prints the sent figure and the summary computes its own, so counting "86.9%" on the pages counts
// table rows and leaves the summary out. Changing either number can upset the row count in
// longTable.
Json attendanceRows(int count)
{
    Json students = Json::array();
    for (int i = 1; i <= count; ++i)
        students.push_back(Json{{"name", ss(QStringLiteral("Student %1").arg(i))},
                                {"present_count", 20},
                                {"absent_count", 2},
                                {"late_count", 1},
                                {"percentage", 86.9}});
    return students;
}

// Compares each colour channel on its own and ignores alpha; the small tolerance absorbs rounding
// in the painted image.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// Qt Test runs each private slot as a test, except the init, cleanup and _data slots it treats
// specially. A slot with a _data partner of the same name runs once per row of that table, so the
// two names must stay in step, and each QFETCH must use the column's name and exact type.
class TestReportDocuments : public QObject
{
    Q_OBJECT

    test::ScreenFixture f;

private slots:
    // Runs before every test and every data row. The fake clock is set to kToday so that the date
    // read from the clock agrees with the date the tests pass in themselves.
    void init()
    {
        f.setUp();
        f.fake.clock->current = QDateTime(kToday, QTime(9, 30));
    }
    // The logo test shortens the deadline, which is set through a static call and so outlives the
    // test object's state. Restoring it here works even when a failed check leaves the test early.
    void cleanup()
    {
        ReportDocuments::setLogoDeadlineMs(ReportDocuments::kLogoDeadlineMs);
        f.tearDown();
    }

    // Numbers round with halves away from zero, but text must be a whole number once its blanks
    // are trimmed: the number 12.5 gives 13 while the text "12.5" gives 0. Anything else, true
    // included, counts as 0 instead of raising an error.
    void toInt_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("whole number") << Json(12) << qint64(12);
        QTest::newRow("half rounds up") << Json(12.5) << qint64(13);
        QTest::newRow("negative half away from zero") << Json(-12.5) << qint64(-13);
        QTest::newRow("below half") << Json(12.49) << qint64(12);
        QTest::newRow("whole text") << Json("12") << qint64(12);
        QTest::newRow("text with blanks") << Json(" 7 ") << qint64(7);
        QTest::newRow("real text") << Json("12.5") << qint64(0);
        QTest::newRow("word") << Json("twelve") << qint64(0);
        QTest::newRow("null") << Json(nullptr) << qint64(0);
        QTest::newRow("true") << Json(true) << qint64(0);
        QTest::newRow("list") << Json::array({1}) << qint64(0);
    }
    void toInt()
    {
        QFETCH(Json, value);
        QFETCH(qint64, expected);
        QCOMPARE(ReportDocuments::toInt(value), expected);
    }

    // Unlike toInt, this rule accepts decimal text, so " 1500.75 " keeps its fraction. Words, null
    // and containers become 0.
    void toNumber_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("real") << Json(85.5) << 85.5;
        QTest::newRow("whole") << Json(3) << 3.0;
        QTest::newRow("text") << Json(" 1500.75 ") << 1500.75;
        QTest::newRow("word") << Json("abc") << 0.0;
        QTest::newRow("null") << Json(nullptr) << 0.0;
        QTest::newRow("object") << Json::object() << 0.0;
    }
    void toNumber()
    {
        QFETCH(Json, value);
        QFETCH(double, expected);
        QCOMPARE(ReportDocuments::toNumber(value), expected);
    }

    // Amounts have two decimals and no thousands separators. The string literals fit the QString
    // column because Qt Test converts them when they are streamed into a row.
    void money_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1500.0 << "Rs 1500.00";
        QTest::newRow("no grouping") << 1234567.5 << "Rs 1234567.50";
        QTest::newRow("rounded") << 10.005 << "Rs 10.01";
        QTest::newRow("zero") << 0.0 << "Rs 0.00";
    }
    void money()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(ReportDocuments::money(amount), text);
    }

    // The label takes no argument and follows the clock, so moving the clock must change it at
    // once. The second date has a day above 12, which leaves no doubt that the day comes first.
    void dateLabel()
    {
        QCOMPARE(ReportDocuments::dateLabel(), QStringLiteral("05/03/2025"));
        f.fake.clock->current = QDateTime(QDate(2024, 12, 31), QTime(23, 59));
        QCOMPARE(ReportDocuments::dateLabel(), QStringLiteral("31/12/2024"));
    }

    // Entries that are not objects are dropped and the rest keep their order. A single object is
    // not treated as a list of one: it gives no rows, as null does.
    void mapRows_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<int>("count");
        QTest::newRow("maps only, in order") << Json::array({Json{{"a", 1}}, 5, "x", Json{{"b", 2}}, nullptr}) << 2;
        QTest::newRow("an object") << Json{{"a", 1}} << 0;
        QTest::newRow("null") << Json(nullptr) << 0;
        QTest::newRow("empty list") << Json::array() << 0;
    }
    void mapRows()
    {
        QFETCH(Json, value);
        QFETCH(int, count);
        const std::vector<Json> rows = ReportDocuments::mapRows(value);
        QCOMPARE(int(rows.size()), count);
        // Only the first data row yields two entries, so only there can the contents and order be
        // checked; indexing the empty results would be out of bounds.
        if (count == 2) {
            QCOMPARE(rows[0], (Json{{"a", 1}}));
            QCOMPARE(rows[1], (Json{{"b", 2}}));
        }
    }

    // The share is printed with one decimal: 12 of 13 is 92.307 and shows as 92.3%. A total of
    // zero gives a dash, which keeps "nobody recorded" apart from the 0.0% of a class where nobody
    // came.
    void attendanceFigure_data()
    {
        QTest::addColumn<qint64>("present");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("figure");
        QTest::newRow("one decimal") << qint64(12) << qint64(13) << "92.3%";
        QTest::newRow("all present") << qint64(5) << qint64(5) << "100.0%";
        QTest::newRow("none present") << qint64(0) << qint64(4) << "0.0%";
        QTest::newRow("no students") << qint64(0) << qint64(0) << "-";
    }
    void attendanceFigure()
    {
        QFETCH(qint64, present);
        QFETCH(qint64, total);
        QFETCH(QString, figure);
        QCOMPARE(ReportDocuments::attendanceFigure(present, total), figure);
    }

    // A missing or null pending_amount falls back to total_due, but one that is present and
    // unreadable does not: "n/a" beside a total_due of 900 gives 0, not 900.
    void feeAmount_data()
    {
        QTest::addColumn<Json>("row");
        QTest::addColumn<double>("amount");
        QTest::newRow("pending amount") << Json{{"pending_amount", 1200}, {"total_due", 5000}} << 1200.0;
        QTest::newRow("pending as text") << Json{{"pending_amount", "750.5"}} << 750.5;
        QTest::newRow("only total due") << Json{{"total_due", 900}} << 900.0;
        QTest::newRow("null pending, total due") << Json{{"pending_amount", nullptr}, {"total_due", "300"}} << 300.0;
        QTest::newRow("pending not a number") << Json{{"pending_amount", "n/a"}, {"total_due", 900}} << 0.0;
        QTest::newRow("neither") << Json::object() << 0.0;
    }
    // The document is built from this single row, so the pending total and the row's cell must
    // print the same money text. That ties the helper to what the report really shows, including
    // "Rs 0.00" when the row has neither amount.
    void feeAmount()
    {
        QFETCH(Json, row);
        QFETCH(double, amount);
        QCOMPARE(ReportDocuments::feeAmount(row), amount);
        // The pending total adds the same amount, printed with two decimals.
        const pdf::Pages pages = ReportDocuments::feeCollection(brand(), {row}, kAllYear, kToday);
        const QStringList texts = pages.texts(0);
        QCOMPARE(texts.count(ReportDocuments::money(amount)), 2); // the metric and the cell
    }

    // Cells print values as they were sent, while the sums pass them through toInt. The text
    // "12.5" therefore appears in the table yet adds 0 to the male total, and the number 12.5 adds
    // 13 to the female one. A missing class name shows as N/A and a missing count as 0.
    void strengthDocument()
    {
        const Json reply{{"total", 99},
                         {"classes",
                          Json::array({Json{{"class_name", "Class 5 - A"}, {"total", 30}, {"male", 16}, {"female", 14}},
                                       Json{{"total", 20}, {"male", "12.5"}, {"female", 12.5}, {"other", 1}}})}};
        const ReportFilters filters{QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("Class 5 - A"),
                                    QStringLiteral("March")};
        const pdf::Pages pages = ReportDocuments::studentStrength(brand(), reply, filters, kToday);
        QCOMPARE(pages.count(), 1);
        QCOMPARE(pages.setup.size.id(), QPageSize::A4);
        QCOMPARE(pages.setup.orientation, QPageLayout::Portrait);
        QCOMPARE(pages.setup.margins, QMarginsF(32, 28, 32, 28));
        // The order matters as much as the words: header, then each metric with its value before
        // its label, then the table row by row, then the footer. Adding or moving any text in the
        // report changes this list.
        const QStringList expected = {
            "Green Vale School", "Student Strength Report", "Class 5 - A | March", "05/03/2025",
            // the reply's own total; the sums: male 16 + 0 (text 12.5), female 14 + 13, other 1
            "99", "Total students", "16", "Male", "27", "Female", "1", "Other", "Class-wise strength",
            "#", "Class", "Students", "Male", "Female", "Other",
            "1", "Class 5 - A", "30", "16", "14", "0",
            "2", "N/A", "20", "12.5", "12.5", "1",
            "Generated by Quillbury", "Page 1"};
        QCOMPARE(pages.texts(0), expected);

        // total_strength stands in for an absent or null total.
        const Json fallback{{"total", nullptr}, {"total_strength", "41"}, {"classes", Json::array()}};
        const QStringList texts = ReportDocuments::studentStrength(brand(), fallback, kAllYear, kToday).texts(0);
        // A metric's value is drawn just before its label, so the slice starts one place ahead of
        // "Total students".
        QCOMPARE(texts.mid(texts.indexOf("Total students") - 1, 2), (QStringList{"41", "Total students"}));
        QVERIFY(texts.contains("All classes | Full year (2025)"));
        QVERIFY(texts.contains("No class strength data found."));
        // With no classes the message replaces the table, heading row included. The match is on
        // whole strings, so the "Total students" label does not count as "Students".
        QVERIFY(!texts.contains("Students"));
    }

    // The summary is worked out from the counts, not from the rows' percentages. Here present is
    // 10 + 2 = 12, absent 2 and late 1, so attendance is 12 of 15, or 80.0%: late students enlarge
    // the total but do not count as present. A row without a percentage shows "0%". Without a
    // class or month the header falls back to "Class" and to today's date.
    void attendanceDocument_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two students")
            << Json{{"class_name", "Class 2 - B"},
                    {"month", "March 2025"},
                    {"students", Json::array({Json{{"name", "Aarav"}, {"present_count", 10}, {"absent_count", 2},
                                                   {"late_count", 1}, {"percentage", 85.5}},
                                              Json{{"present_count", "2"}}})}}
            << QStringList{"Green Vale School", "Attendance Report", "Class 2 - B | March 2025", "05/03/2025",
                           "12", "Present", "2", "Absent", "1", "Late", "80.0%", "Attendance", "Student attendance",
                           "#", "Student", "Present", "Absent", "Late", "Attendance",
                           "1", "Aarav", "10", "2", "1", "85.5%",
                           "2", "N/A", "2", "0", "0", "0%",
                           "Generated by Quillbury", "Page 1"};
        QTest::newRow("no students, no class, no month")
            << Json{{"students", Json::array()}}
            << QStringList{"Green Vale School", "Attendance Report", "Class | 05/03/2025", "05/03/2025",
                           "0", "Present", "0", "Absent", "0", "Late", "-", "Attendance", "Student attendance",
                           "No attendance records found for this class and month.", "Generated by Quillbury", "Page 1"};
    }
    void attendanceDocument()
    {
        QFETCH(Json, reply);
        QFETCH(QStringList, expected);
        QCOMPARE(ReportDocuments::attendance(brand(), reply, kToday).texts(0), expected);
    }

    // The second row has no name, class, phone or pending amount, so it covers each fallback: N/A
    // twice, a dash for the contact and total_due for the amount. The metric is then 1500 + 250.25
    // = 1750.25. The date appears twice, once in the header and once as the "Generated" metric.
    void feeDocument()
    {
        const std::vector<Json> rows = {
            Json{{"student_name", "Diya Nair"}, {"class_name", "Class 5"}, {"phone", "9876500011"}, {"pending_amount", 1500}},
            Json{{"total_due", "250.25"}}};
        const ReportFilters filters{QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("Class 5 - A"),
                                    QStringLiteral("March")};
        const QStringList expected = {
            "Green Vale School", "Fee Collection Report", "Class 5 - A | March", "05/03/2025",
            "2", "Defaulters", "Rs 1750.25", "Pending amount", "05/03/2025", "Generated",
            "Students with pending fees (March)",
            "#", "Student", "Class", "Parent contact", "Pending",
            "1", "Diya Nair", "Class 5", "9876500011", "Rs 1500.00",
            "2", "N/A", "N/A", "-", "Rs 250.25",
            "Generated by Quillbury", "Page 1"};
        QCOMPARE(ReportDocuments::feeCollection(brand(), rows, filters, kToday).texts(0), expected);
        const QStringList empty = ReportDocuments::feeCollection(brand(), {}, filters, kToday).texts(0);
        QVERIFY(empty.contains("No pending fee records found."));
        // The four header texts come first, so the first metric's value and label stand at
        // positions 4 and 5.
        QCOMPARE(empty.mid(4, 2), (QStringList{"0", "Defaulters"}));
    }

    // A long class runs over three pages: the band, the repeated header row and the footer
    // with its page number on each.
    void longTable()
    {
        const Json reply{{"class_name", "Class 1 - A"}, {"month", "3"}, {"students", attendanceRows(50)}};
        const pdf::Pages pages = ReportDocuments::attendance(brand(), reply, kToday);
        QCOMPARE(pages.count(), 3);
        int rowsSeen = 0;
        for (int i = 0; i < pages.count(); ++i) {
            const QStringList texts = pages.texts(i);
            QCOMPARE(texts.mid(0, 4), (QStringList{"Green Vale School", "Attendance Report", "Class 1 - A | 3", "05/03/2025"}));
            const QStringList header = {"#", "Student", "Present", "Absent", "Late", "Attendance"};
            // The first text that is exactly "#" opens the heading row; indexOf gives -1 when a
            // page has none, which the next check catches before the slice is taken.
            const qsizetype at = texts.indexOf("#");
            QVERIFY(at > 0);
            QCOMPARE(texts.mid(at, 6), header);
            QCOMPARE(texts.mid(texts.size() - 2), (QStringList{"Generated by Quillbury", QStringLiteral("Page %1").arg(i + 1)}));
            // Summed over all the pages, this shows that no row is lost or drawn twice at a page
            // break.
            rowsSeen += int(texts.count("86.9%"));
            // The band in the brand colour opens every page.
            const pdf::DrawOp &band = pages.pages.at(i).ops.first();
            QCOMPARE(band.kind, pdf::DrawOp::Kind::fill);
            QCOMPARE(band.color, QColor::fromRgba(0xFF7C3AED));
            // The page margins are 32 points at the left and 28 at the top, so the band starts
            // exactly where the content area does.
            QCOMPARE(band.rect.topLeft(), QPointF(32, 28));
        }
        QCOMPARE(rowsSeen, 50);
        // The summary is on the first page only.
        QVERIFY(pages.texts(0).contains("Student attendance"));
        QVERIFY(!pages.texts(1).contains("Student attendance"));
    }

    // The logo: drawn in a white circle when it is a picture; a 404 or a host that never
    // answers leaves it out, and the text column starts at the band's inner edge; bytes that
    // are no picture fail.
    void logo_data()
    {
        // The first column picks what the fake server sends, the second what the report must do
        // with it. A logo that cannot be had is tolerated, while one that arrives but cannot be
        // decoded raises an error.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("outcome"); // drawn, left out, failed
        QTest::newRow("a picture") << "png" << "drawn";
        QTest::newRow("status 404") << "404" << "left out";
        QTest::newRow("never answers") << "never" << "left out";
        QTest::newRow("an HTML page") << "text" << "failed";
        QTest::newRow("no logo address") << "none" << "left out";
    }
    void logo()
    {
        QFETCH(QString, reply);
        QFETCH(QString, outcome);
        f.backend->on("GET", QStringLiteral("/uploads/school/logo.png"),
                      test::pictureReply(reply, QSize(120, 80), QColor(0x15, 0x65, 0xC0)));
        // Shortened so that the row whose server never answers ends after 300 ms instead of the
        // full deadline.
        ReportDocuments::setLogoDeadlineMs(300);
        Json user = test::backendUser("admin");
        // A school name of blanks only counts as missing, so the brand is expected to fall back to
        // "Quillbury". The logo address has blanks around it as well, and the request must still
        // go to the trimmed path.
        user["school_name"] = "  ";
        if (reply != QLatin1String("none"))
            user["school_logo_url"] = " /uploads/school/logo.png ";
        // The user must be complete before signing in, since loadBrand takes the school's name and
        // logo address from the signed-in session.
        f.auth = f.signedIn(nullptr, false, user);

        PdfBrand loaded;
        try {
            // The load is asynchronous; waiting here brings its error out as an exception at this
            // line.
            loaded = test::awaitTask(ReportDocuments::loadBrand(f.auth.get()));
        } catch (const ReportError &e) {
            QCOMPARE(outcome, QStringLiteral("failed"));
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The school logo is not a readable image"));
            return;
        }
        QCOMPARE(loaded.schoolName, QStringLiteral("Quillbury"));
        QCOMPARE(loaded.logo.has_value(), outcome == QLatin1String("drawn"));
        if (reply != QLatin1String("none")) {
            QCOMPARE(f.backend->last().path, QStringLiteral("/uploads/school/logo.png"));
            // The picture is fetched without the session's authorization header.
            QVERIFY(!f.backend->last().headers.contains("authorization"));
        }

        // An empty reply is enough, as the logo sits in the header band, which is drawn even when
        // there are no attendance records.
        const pdf::Pages pages = ReportDocuments::attendance(loaded, Json::object(), kToday);
        const pdf::Page &page = pages.pages.first();
        int images = 0;
        int whiteCircles = 0;
        for (const pdf::DrawOp &op : page.ops) {
            // The comparison adds 1 or 0, so both lines count the matching operations.
            images += op.kind == pdf::DrawOp::Kind::image;
            whiteCircles += op.kind == pdf::DrawOp::Kind::fill && op.color == Qt::white && op.radius == 24;
        }
        const bool drawn = outcome == QLatin1String("drawn");
        QCOMPARE(images, drawn ? 1 : 0);
        QCOMPARE(whiteCircles, drawn ? 1 : 0);
        // The text column: after the circle and its gap, else at the band's edge plus padding.
        const pdf::DrawOp *name = opWithText(page, QStringLiteral("Quillbury"));
        QVERIFY(name);
        // With a logo the name starts at 32 (margin) + 16 (padding) + 48 (circle of radius 24) +
        // 12 (gap) = 108 points; without one it starts at 48, so no empty space is left where the
        // circle would be.
        QCOMPARE(name->rect.left(), drawn ? 32.0 + 16 + 48 + 12 : 32.0 + 16);
    }

    // Painted: the band in the brand colour and a metric box in its pale blue.
    void pixels()
    {
        const Json reply{{"class_name", "Class 2"}, {"students", attendanceRows(3)}};
        const pdf::Pages pages = ReportDocuments::attendance(brand(), reply, kToday);
        // At 144 dpi a point is two pixels wide, so the point (40, 34) is read at pixel (80, 68).
        const qreal dpi = 144;
        const QImage image = pdf::renderPage(pages, 0, dpi);
        const auto pixel = [&](QPointF points) { return image.pixelColor(qFloor(points.x() * dpi / 72), qFloor(points.y() * dpi / 72)); };
        QVERIFY(near(pixel(QPointF(40, 34)), QColor(0x7C, 0x3A, 0xED)));
        // Close to the right margin, so together with the first probe it shows that the band spans
        // the page width.
        QVERIFY(near(pixel(QPointF(550, 40)), QColor(0x7C, 0x3A, 0xED)));
        // "Present" is also a table heading, but the metric boxes are drawn before the table, so
        // the first match is the metric's label.
        const pdf::DrawOp *label = opWithText(pages.pages.first(), QStringLiteral("Present"));
        QVERIFY(label);
        // Below the label, inside the box's padding.
        QVERIFY(near(pixel(QPointF(label->rect.left() + 2, label->rect.bottom() + 5)), QColor(0xE3, 0xF2, 0xFD)));
        // The header row of the table is white on the brand colour.
        const pdf::DrawOp *head = opWithText(pages.pages.first(), QStringLiteral("Student"));
        QVERIFY(head);
        // Three points left of the word and at mid-height, the probe lies in the cell's padding
        // and hits the background rather than a white letter.
        QVERIFY(near(pixel(QPointF(head->rect.left() - 3, head->rect.center().y())), QColor(0x7C, 0x3A, 0xED)));
    }

    // The printed job: "Document" on A4 portrait, the rows in what the printer received.
    void printed()
    {
        const Json reply{{"class_name", "Class 1 - A"}, {"students", attendanceRows(50)}};
        test::awaitTask(ReportDocuments::print(ReportDocuments::attendance(brand(), reply, kToday)));
        QCOMPARE(f.fake.printer->jobs, QStringList{"Document"});
        const QPageLayout layout = f.fake.printer->layouts.first();
        QCOMPARE(layout.pageSize().id(), QPageSize::A4);
        QCOMPARE(layout.orientation(), QPageLayout::Portrait);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        // The PDF helpers work on a file path, so the job's bytes are saved first; the temporary
        // directory removes them when it goes out of scope.
        QVERIFY(test::writeBytes(path, f.fake.printer->documents.first()));
        QCOMPARE(test::pdfInfo(path).pages, 3);
        const QString text = test::pdfText(path);
        // The blank after the 1 keeps this from matching Student 10 to 19. Finding both the first
        // and the last student shows that the job holds the table from end to end.
        QVERIFY(text.contains(QStringLiteral("Student 1 20 2 1 86.9%")));
        QVERIFY(text.contains(QStringLiteral("Student 50 20 2 1 86.9%")));
        QVERIFY(test::pdfText(path, 3).contains(QStringLiteral("Page 3")));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QB_TEST_MAIN(TestReportDocuments)
#include "test_report_documents.moc"
