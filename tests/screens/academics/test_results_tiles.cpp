// The result elements on their own: what each shows for the edge cases of its record, and the
// actions it hands back.
#include "screens/academics/results_date_view.h"
#include "screens/academics/results_records.h"
#include "screens/academics/results_tiles.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using qb::Json;

// Checks the small widgets that show exam results, averages, import guidance and import previews,
// each built alone from literal JSON or plain values. Most checks come in pairs: a function ending
// in _data fills a table, and its partner of the same name runs once per row, fetching the columns
// by name. The widgets are compared through their text, icon and colour accessors, while actions
// are passed as lambdas that record into locals. Json needs the metatype declaration here because
// it travels through those tables as a column type.
Q_DECLARE_METATYPE(qb::Json)

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// Arguments of one open or download callback. The name stays optional so that a record without a
// file name can be told from one whose name is empty.
struct FileCall
{
    QString url;
    std::optional<QString> name;
};

} // namespace

class ResultsTilesTest : public QObject
{
    Q_OBJECT

private slots:
    void summaryCard_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<QString>("summary");
        // One entry per subject in the form "subject|marks/total", so a single list comparison
        // covers names, marks and order.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("buttons");
        // The marks are summed before dividing: 45 + 47 = 92 out of 50 + 50 = 100, which gives
        // 92.0% and A+.
        QTest::newRow("two subjects") << parse(R"({"title":"Unit Test","results":[{"subject":"English","marks":45,"total_marks":50},{"subject":"Maths","marks":47,"total_marks":50}]})")
                                      << "Unit Test" << "92.0%" << "92/100 - A+" << QStringList{"English|45/50", "Maths|47/50"} << false;
        QTest::newRow("no results") << parse(R"({"title":"Report"})") << "Report" << "0.0%" << "0/0 - C" << QStringList{} << false;
        QTest::newRow("no title") << parse(R"({"results":[]})") << "Exam Result" << "0.0%" << "0/0 - C" << QStringList{} << false;
        // Only a missing title falls back to "Exam Result"; one that is present but empty is kept.
        QTest::newRow("empty title stays empty") << parse(R"({"title":""})") << "" << "0.0%" << "0/0 - C" << QStringList{} << false;
        // The percentage comes from the unrounded sums, 44.5 / 99.5 = 44.7%, whereas the rounded
        // 45/100 beside it would give 45.0%. Art has no marks and counts as 0, and the entry
        // without a subject is listed as "Subject".
        QTest::newRow("halves rounded away from zero, missing as 0")
            << parse(R"({"title":"T","results":[{"marks":44.5,"total_marks":50},{"subject":"Art","total_marks":49.5}]})") << "T" << "44.7%"
            << "45/100 - C" << QStringList{"Subject|45/50", "Art|0/50"} << false;
        QTest::newRow("empty file_url: no buttons") << parse(R"({"title":"T","file_url":""})") << "T" << "0.0%" << "0/0 - C" << QStringList{}
                                                    << false;
        QTest::newRow("file_url: buttons") << parse(R"({"title":"T","file_url":"/storage/r.pdf"})") << "T" << "0.0%" << "0/0 - C"
                                           << QStringList{} << true;
    }
    void summaryCard()
    {
        QFETCH(Json, record);
        QFETCH(QString, title);
        QFETCH(QString, percentage);
        QFETCH(QString, summary);
        QFETCH(QStringList, lines);
        QFETCH(bool, buttons);
        // The percentage and the grading function are handed in, not worked out by the card alone.
        // The callbacks are left empty even for the row with a file, which shows that the buttons
        // depend on file_url and not on a handler being set.
        ExamResultSummaryCard card(record, results::examPercentage(record).value_or(0.0), &results::gradeFor, {}, {});
        QCOMPARE(card.title(), title);
        QCOMPARE(card.percentageText(), percentage);
        QCOMPARE(card.summaryLine(), summary);
        QCOMPARE(card.subjectLines(), lines);
        // A card without a file has null button pointers, so callers must check them before use.
        QCOMPARE(card.openButton() != nullptr, buttons);
        QCOMPARE(card.downloadButton() != nullptr, buttons);
    }

    // Both rows carry a file_url, so the buttons exist; they differ only in whether file_name is
    // present.
    void summaryCardButtonsPassTheFile_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<bool>("named");
        QTest::newRow("with a file name") << parse(R"({"file_url":"/storage/r.pdf","file_name":"r.pdf"})") << true;
        QTest::newRow("without a file name") << parse(R"({"file_url":"/storage/r.pdf"})") << false;
    }
    void summaryCardButtonsPassTheFile()
    {
        QFETCH(Json, record);
        QFETCH(bool, named);
        // Declared before the card because both lambdas capture it by reference and must not
        // outlive it.
        std::vector<std::pair<QString, FileCall>> calls;
        ExamResultSummaryCard card(
            record, 0, &results::gradeFor, [&](const QString &u, const std::optional<QString> &n) { calls.push_back({"open", {u, n}}); },
            [&](const QString &u, const std::optional<QString> &n) { calls.push_back({"download", {u, n}}); });
        // click() triggers the button in code, so the card need not be shown or laid out first.
        card.openButton()->click();
        card.downloadButton()->click();
        // QCOMPARE returns on a mismatch, so this also guards the two index accesses below. The
        // cast is there because both sides must have the same type.
        QCOMPARE(calls.size(), std::size_t(2));
        QCOMPARE(calls[0].first, QStringLiteral("open"));
        QCOMPARE(calls[1].first, QStringLiteral("download"));
        for (const auto &call : calls) {
            QCOMPARE(call.second.url, QStringLiteral("/storage/r.pdf"));
            // Only the presence of the name is compared: a missing file_name must arrive as
            // nullopt, not as an empty string.
            QCOMPARE(call.second.name.has_value(), named);
        }
    }

    void breadcrumb_data()
    {
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("shown");
        QTest::newRow("class level") << "3 students - Average 76.5%" << true;
        // An empty subtitle hides its label instead of showing a blank line.
        QTest::newRow("student without a class label") << "" << false;
    }
    void breadcrumb()
    {
        QFETCH(QString, subtitle);
        QFETCH(bool, shown);
        int backs = 0;
        StaffBreadcrumb crumb(QStringLiteral("Aarav Sharma"), subtitle, [&] { ++backs; });
        // Shown before the mouse click, which is sent to the centre of the button and so needs it
        // visible and laid out.
        crumb.show();
        QCOMPARE(crumb.title(), QStringLiteral("Aarav Sharma"));
        QCOMPARE(crumb.subtitleShown(), shown);
        QCOMPARE(crumb.backButton()->toolTip(), QStringLiteral("Back"));
        QTest::mouseClick(crumb.backButton(), Qt::LeftButton);
        QCOMPARE(backs, 1);
    }

    void averageCard_data()
    {
        QTest::addColumn<double>("average");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fill");
        // The text is rounded to one decimal, but the ring takes the unrounded average divided by
        // 100: 76.45 becomes 0.7645, not 0.765.
        QTest::newRow("76.45") << 76.45 << "76.5%" << 0.7645;
        QTest::newRow("nothing to average") << 0.0 << "0.0%" << 0.0;
        // Only the ring is limited to a full circle; the text still reports the 120 it was given.
        QTest::newRow("above 100 clamps") << 120.0 << "120.0%" << 1.0;
    }
    void averageCard()
    {
        QFETCH(double, average);
        QFETCH(QString, text);
        QFETCH(double, fill);
        ClassAverageCard card(average, 3);
        QCOMPARE(card.averageText(), text);
        QCOMPARE(card.studentsText(), QStringLiteral("3 students"));
        // QCOMPARE allows a tiny relative difference between doubles, so the division by 100 need
        // not be bit-exact. Against 0.0 that tolerance vanishes and the fill must be exactly zero.
        QCOMPARE(card.ringFill(), fill);
    }

    void navTiles()
    {
        int taps = 0;
        ClassResultTile tile(QStringLiteral("Class 5 - A"), QStringLiteral("3 students - 7 result records"), 76.45, [&] { ++taps; });
        // A fixed size makes sure that the point (8, 8) clicked below lies inside the tile, near
        // its corner.
        tile.resize(400, 64);
        tile.show();
        QCOMPARE(tile.value(), QStringLiteral("76.5%"));
        QCOMPARE(tile.subtitle(), QStringLiteral("3 students - 7 result records"));
        QCOMPARE(tile.icon(), QStringLiteral("users"));
        // The whole tile is the tap target, its texts included.
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(8, 8));
        // The click goes to the title label itself, which must let it through to the tile; a label
        // that kept the event would leave taps at 1.
        QTest::mouseClick(tile.findChild<QWidget *>(QStringLiteral("resultNavTitle")), Qt::LeftButton);
        QCOMPARE(taps, 2);
        // The student tile differs in its icon, and an average of 0 is still written out as
        // "0.0%". It is never clicked, so it gets no handler.
        StudentResultTile student(QStringLiteral("Aarav"), QStringLiteral("2 result records"), 0, {});
        QCOMPARE(student.value(), QStringLiteral("0.0%"));
        QCOMPARE(student.icon(), QStringLiteral("user"));
    }

    // The headings and lines come from static functions of GuideSection, so the wording is checked
    // through the same calls that supply it to a section.
    void guideSections()
    {
        GuideSection format(GuideSection::formatHeading(), GuideSection::formatLines());
        QCOMPARE(format.heading(), QStringLiteral("Best file format"));
        QCOMPARE(format.lines().size(), 4);
        QCOMPARE(format.lines().first(), QStringLiteral("Use one row per student."));
        GuideSection steps(GuideSection::stepsHeading(), GuideSection::stepsLines());
        QCOMPARE(steps.heading(), QStringLiteral("Import steps"));
        QCOMPARE(steps.lines().last(), QStringLiteral("Roll Number is the primary match. Student name is fallback."));
        ImportStatPill pill(QStringLiteral("Matched"), QStringLiteral("12"));
        QCOMPARE(pill.value(), QStringLiteral("12"));
        QCOMPARE(pill.label(), QStringLiteral("Matched"));
    }

    void previewTile_data()
    {
        QTest::addColumn<Json>("row");
        QTest::addColumn<QStringList>("texts"); // first, second, third, message
        QTest::addColumn<bool>("matched");
        QTest::newRow("matched, everything given")
            << parse(R"({"row_number":2,"matched":true,"student_name":"Aarav Sharma","class_name":"Class 5","section":"A","roll_no":"12","subject":"Math","marks":45,"total_marks":50,"message":"Ready"})")
            << QStringList{"Row 2 - Aarav Sharma", "Class 5 - Sec A - Roll 12", "Math: 45.0/50.0", "Ready"} << true;
        // Missing marks become "-" while the total keeps its decimal. With no class, section or
        // roll number the second line is empty. The row still counts as matched despite its
        // message, because the matched flag alone decides the state.
        QTest::newRow("marks missing")
            << parse(R"({"row_number":3,"matched":true,"student_name":"Diya","subject":"Math","total_marks":100,"message":"Marks invalid"})")
            << QStringList{"Row 3 - Diya", "", "Math: -/100.0", "Marks invalid"} << true;
        // Only the parts that are present are joined, so a lone roll number gives "Roll 99" with
        // no leading separator.
        QTest::newRow("not matched keeps the name from the file")
            << parse(R"({"row_number":4,"matched":false,"student_name":"Unknown Kid","roll_no":"99","subject":"Science","marks":40.5,"total_marks":50,"message":"Student not matched"})")
            << QStringList{"Row 4 - Unknown Kid", "Roll 99", "Science: 40.5/50.0", "Student not matched"} << false;
        // The string "yes" is not the boolean true, so the row counts as unmatched. A missing name
        // becomes "Student", but a missing subject stays empty and leaves the bare ": -/-".
        QTest::newRow("no name, no subject")
            << parse(R"({"row_number":5,"matched":"yes","message":"Subject missing"})")
            << QStringList{"Row 5 - Student", "", ": -/-", "Subject missing"} << false;
    }
    void previewTile()
    {
        QFETCH(Json, row);
        QFETCH(QStringList, texts);
        QFETCH(bool, matched);
        ImportPreviewTile tile(row);
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE((QStringList{tile.firstLine(), tile.secondLine(), tile.thirdLine(), tile.message()}), texts);
        QCOMPARE(tile.matched(), matched);
        const QColor green(0x05, 0x96, 0x69), red(0xDC, 0x26, 0x26);
        QCOMPARE(tile.stateColour(), matched ? green : red);
        QCOMPARE(tile.icon(), matched ? QStringLiteral("check-circle") : QStringLiteral("alert-circle"));
        // The border turns red only for an unmatched row; a matched one keeps the neutral outline
        // colour, although its state colour is green.
        QCOMPARE(tile.borderColour(), matched ? Palette::outline.pick() : red);
    }

    // The date view's pieces.
    void subjectLines_data()
    {
        QTest::addColumn<Json>("row");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QColor>("colour");
        // 27.5 / 50 = 55%. It shares grade C with the zero row below yet is amber where that one
        // is red, so the colour follows the percentage and not the grade.
        QTest::newRow("55 amber") << parse(R"({"subject":"Hindi","marks":27.5,"total_marks":50})") << "27.5/50.0" << "55.0%" << "C" << QColor(0xD9, 0x77, 0x06);
        QTest::newRow("60 blue") << parse(R"({"subject":"EVS","marks":30,"total_marks":50})") << "30.0/50.0" << "60.0%" << "B" << QColor(0x25, 0x63, 0xEB);
        QTest::newRow("80 green") << parse(R"({"subject":"Maths","marks":40,"total_marks":50})") << "40.0/50.0" << "80.0%" << "A" << QColor(0x05, 0x96, 0x69);
        // A total of 0 gives 0.0% instead of a division by zero.
        QTest::newRow("zero totals red") << parse(R"({"marks":0,"total_marks":0})") << "0.0/0.0" << "0.0%" << "C" << QColor(0xDC, 0x26, 0x26);
    }
    void subjectLines()
    {
        QFETCH(Json, row);
        QFETCH(QString, marks);
        QFETCH(QString, percentage);
        QFETCH(QString, grade);
        QFETCH(QColor, colour);
        // The line gets only the raw row and derives percentage, grade and colour from it.
        ResultSubjectLine line(row);
        QCOMPARE(line.marksText(), marks);
        QCOMPARE(line.percentageText(), percentage);
        QCOMPARE(line.grade(), grade);
        QCOMPARE(line.colour(), colour);
    }

    void scoreCard_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("percentage");
        // Marks and totals are summed over the subjects first: 45 + 0.5 = 45.5 out of 100. One
        // decimal is always written, hence "100.0".
        QTest::newRow("shortest forms") << parse(R"({"results":[{"marks":45,"total_marks":50},{"marks":0.5,"total_marks":50}]})") << "45.5/100.0"
                                        << "45.5% - C";
        QTest::newRow("zero totals") << parse(R"({"results":[{"marks":0,"total_marks":0}]})") << "0.0/0.0" << "0.0% - C";
        // 62.25 exactly: one decimal rounds the half up.
        QTest::newRow("exact half") << parse(R"({"results":[{"marks":249,"total_marks":400}]})") << "249.0/400.0" << "62.3% - B";
    }
    void scoreCard()
    {
        QFETCH(Json, record);
        QFETCH(QString, marks);
        QFETCH(QString, percentage);
        // Unlike the summary card, this one takes the record alone and works out its own
        // percentage and grade.
        ResultScoreCard card(record);
        QCOMPARE(card.marksText(), marks);
        QCOMPARE(card.percentageText(), percentage);
    }

    void attachmentDetails_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QStringList>("lines");
        // Each line is "label|value". The date is passed through exactly as the record holds it,
        // without reformatting.
        QTest::newRow("everything") << parse(R"({"class_name":"Class 5 - A","published_at":"2025-03-05T10:00:00","file_name":"card.pdf"})")
                                    << QStringList{"Class|Class 5 - A", "Date|2025-03-05T10:00:00", "File|card.pdf"};
        // A null class and a missing date are treated alike and shown as "-", while a missing file
        // name gets a readable fallback.
        QTest::newRow("nothing") << parse(R"({"class_name":null})") << QStringList{"Class|-", "Date|-", "File|Result attachment"};
    }
    void attachmentDetails()
    {
        QFETCH(Json, record);
        QFETCH(QStringList, lines);
        QCOMPARE(ResultAttachmentDetails(record).lines(), lines);
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ResultsTilesTest)
#include "test_results_tiles.moc"
