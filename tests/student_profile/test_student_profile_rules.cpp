// The reading rules of the student profile sheet: the text, map and list readers, the info
// rows and their edge cases, custom-attribute labels, report percentages, marks texts and bar
// colours, month bars, what a document tile derives from its record, and that a file on this
// computer is never turned into a backend address.
#include "context/auth_provider.h"
#include "student_profile/student_profile_documents.h"
#include "student_profile/student_profile_sections.h"
#include "student_profile/student_profile_sheet.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::studentProfile;
using qb::Json;

// Needed for Json to travel through QVariant in addColumn<Json>() and QFETCH. The macro has to
// stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(qb::Json)

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// Reduces a list to its "t" values, so one comparison checks both which rows are left and their
// order.
QStringList titlesOf(const JsonList &rows)
{
    QStringList titles;
    for (const Json &row : rows)
        titles << json::text(json::find(row, "t"));
    return titles;
}

} // namespace

// Most tests come in pairs: the _data slot fills a table and the slot of the same name runs once
// per row. Several feed the same record to a free function and to the widget built on it, so a
// rule changed in only one of them is noticed.
class StudentProfileRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void textReader_data()
    {
        QTest::addColumn<Json>("map");
        QTest::addColumn<QString>("expected");
        // Keys read: "a", then "b"; fallback "F".
        QTest::newRow("first key") << parse(R"({"a":"x","b":"y"})") << "x";
        QTest::newRow("null passed over") << parse(R"({"a":null,"b":"y"})") << "y";
        // The word is compared after trimming and without regard to case; the lower-case "null"
        // further down is passed over too.
        QTest::newRow("text NULL passed over") << parse(R"({"a":" NULL ","b":"y"})") << "y";
        QTest::newRow("blanks passed over") << parse(R"({"a":" \t ","b":" y "})") << "y";
        // An ordinary literal, because a raw one would leave the \x escapes undecoded. The z also
        // ends the escape before it; a letter from a to f in its place would be read as another
        // hex digit.
        QTest::newRow("byte-order mark and no-break space trimmed") << parse("{\"a\":\"\xEF\xBB\xBF\xC2\xA0z\xC2\xA0\"}") << "z";
        // The number keeps its decimal form: 12.0 is not shortened to "12".
        QTest::newRow("number as text") << parse(R"({"a":12.0})") << "12.0";
        // Only null and blank values are passed over; false is a real value and is shown.
        QTest::newRow("false is a text") << parse(R"({"a":false})") << "false";
        QTest::newRow("nothing usable: fallback") << parse(R"({"a":"null","b":""})") << "F";
        // A list has no keys to look up, so the reader must give the fallback and not throw.
        QTest::newRow("not a map: fallback") << parse(R"([1,2])") << "F";
        QTest::newRow("a null word inside stays") << parse(R"({"a":"nullable"})") << "nullable";
    }

    void textReader()
    {
        QFETCH(Json, map);
        QFETCH(QString, expected);
        QCOMPARE(text(map, {"a", "b"}, QStringLiteral("F")), expected);
    }

    void mapAndListReaders_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<bool>("isMap");
        QTest::addColumn<QStringList>("listTitles");
        QTest::newRow("map") << parse(R"({"t":"m"})") << true << QStringList{};
        // Only the maps survive, in their order: the number, the text, the null and the nested
        // list are dropped, leaving a and b.
        QTest::newRow("list of maps and others") << parse(R"([{"t":"a"},1,"x",null,[],{"t":"b"}])") << false << QStringList{"a", "b"};
        // A string that happens to hold JSON stays a string; it is not parsed into a list.
        QTest::newRow("text") << Json("[{\"t\":\"a\"}]") << false << QStringList{};
        QTest::newRow("null") << Json() << false << QStringList{};
    }

    void mapAndListReaders()
    {
        QFETCH(Json, value);
        QFETCH(bool, isMap);
        QFETCH(QStringList, listTitles);
        const Json m = map(value);
        QVERIFY(m.is_object());
        // Anything but a map is read as an empty map, so callers can look up keys without checking
        // first. Emptiness stands for "was not a map" here, so a map row needs at least one key.
        QCOMPARE(!m.empty(), isMap);
        QCOMPARE(titlesOf(list(value)), listTitles);
        QCOMPARE(titlesOf(list(nullptr)), QStringList{});
    }

    void infoRows_data()
    {
        QTest::addColumn<Json>("student");
        QTest::addColumn<QStringList>("rows");
        // The name row is present even for an empty record, with "Student" as its text; the other
        // rows appear only when they have a usable value.
        QTest::newRow("nothing but a fallback name") << parse("{}") << QStringList{"Student Name=Student"};
        // The word "null" and the empty text both count as no parent. Only then is the name in the
        // parent map shown, as guardian.
        QTest::newRow("father null, mother empty: guardian") << parse(R"({"name":"Ira","father_name":"null","mother_name":"","parent":{"name":"Asha"}})")
                                                            << QStringList{"Student Name=Ira", "Guardian Name=Asha"};
        QTest::newRow("a mother: no guardian") << parse(R"({"name":"Ira","mother_name":"Sunita","parent":{"name":"Asha"}})")
                                               << QStringList{"Student Name=Ira", "Mother Name=Sunita"};
        // The value is cut at its first space and is not parsed as a date, which is why the form
        // with a T in the next row stays whole.
        QTest::newRow("birth day cut at a space") << parse(R"({"date_of_birth":"2012-04-09 00:00:00"})")
                                                  << QStringList{"Student Name=Student", "Date of Birth=2012-04-09"};
        QTest::newRow("birth day with T shown whole") << parse(R"({"date_of_birth":"2012-04-09T00:00:00Z"})")
                                                      << QStringList{"Student Name=Student", "Date of Birth=2012-04-09T00:00:00Z"};
        QTest::newRow("age") << parse(R"({"age":11})") << QStringList{"Student Name=Student", "Age=11 years"};
        QTest::newRow("age null text") << parse(R"({"age":"null"})") << QStringList{"Student Name=Student"};
        // These keys are read when roll_no and national_id_number are missing.
        QTest::newRow("second keys") << parse(R"({"roll_number":"7","aadhaar_number":"1234"})")
                                     << QStringList{"Student Name=Student", "Roll Number=7", "National ID=1234"};
        QTest::newRow("parent contact, not a map parent") << parse(R"({"parent":{"phone":"98","email":"p@x"}})")
                                                          << QStringList{"Student Name=Student", "Parent Phone=98", "Parent Email=p@x"};
        QTest::newRow("parent not a map") << parse(R"({"parent":"Asha"})") << QStringList{"Student Name=Student"};
        // Custom attributes follow their own rule: a JSON null and blank text are dropped, but the
        // word "null" is kept, unlike in the fixed fields. z_last comes first, so the record's own
        // order has to survive parsing.
        QTest::newRow("custom attributes in their order, null text kept")
            << parse(R"({"custom_attributes":{"z_last":"1","blood_group":" O+ ","empty":"  ","gone":null,"note":"null","n":5}})")
            << QStringList{"Student Name=Student", "Z Last=1", "Blood Group=O+", "Note=null", "N=5"};
        // The record lists its keys in exactly the reverse of the expected rows, so the order
        // shown cannot come from the record.
        QTest::newRow("full order")
            << parse(R"({"social_category":"OBC","pen_number":"P1","national_id_validation_status":"ok","national_id_name":"A S",
                        "national_id_number":"N1","admission_number":"AD","address":"Lane 1","gender":"male",
                        "father_name":"R","roll_no":"12","name":"A"})")
            << QStringList{"Student Name=A",  "Roll Number=12",  "Father Name=R",  "Gender=male",        "Address=Lane 1",
                           "Admission No.=AD", "National ID=N1", "Name on ID=A S", "ID Status=ok",       "PEN Number=P1",
                           "Social Category=OBC"};
    }

    void infoRows()
    {
        QFETCH(Json, student);
        QFETCH(QStringList, rows);
        QStringList shown;
        // The qualifier is needed because this slot has the same name and would hide the free
        // function.
        for (const auto &[label, value] : qb::infoRows(student))
            shown << label + QLatin1Char('=') + value;
        QCOMPARE(shown, rows);
    }

    void attributeLabels_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("snake case") << "blood_group" << "Blood Group";
        // Only the first letter of each word is raised and the rest is left as it is, so "nUMBER"
        // becomes "NUMBER" and not "Number".
        QTest::newRow("rest unchanged") << "pEN_nUMBER" << "PEN NUMBER";
        // Each underscore becomes one space, and the empty word between two of them must not break
        // the capitalising.
        QTest::newRow("double underscore keeps two spaces") << "a__b" << "A  B";
        QTest::newRow("digits") << "house_2" << "House 2";
        QTest::newRow("one word") << "allergies" << "Allergies";
    }

    void attributeLabels()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(attributeLabel(key), label);
    }

    void reportNumbers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("percent"); // rounded, "" for none
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("colour"); // "green", "amber", "red", "" for no bar
        // The report type travels as an int and is cast back in the test, so the enum needs no
        // metatype of its own.
        const int exam = int(ReportType::exam), test = int(ReportType::classTest), online = int(ReportType::onlineTest);
        // A given percentage wins over the marks: 30 of 50 would be 60, but 72 is shown. It is
        // amber, the band from 40 up to but not including 75.
        QTest::newRow("exam: given percentage and marks") << exam << parse(R"({"percentage":72,"marks":30,"total_marks":50})") << "72" << "30/50" << "amber";
        // 44.5 / 50 is 89 %. Exam marks are rounded for display, so 44.5 reads 45, whereas a class
        // test shows its marks as sent.
        QTest::newRow("exam: from marks") << exam << parse(R"({"marks":"44.5","total_marks":50})") << "89" << "45/50" << "green";
        // A total of 0 must not be divided by; an exam then shows neither a percentage nor a marks
        // text.
        QTest::newRow("exam: total 0, no percentage") << exam << parse(R"({"marks":3,"total_marks":0})") << "" << "" << "";
        QTest::newRow("exam: percentage as text") << exam << parse(R"({"percentage":" 39.6 "})") << "40" << "" << "red";
        // Unreadable percentage text counts as missing, so 15 / 20 gives 75, which is also the
        // lowest green value.
        QTest::newRow("exam: bad percentage text falls back to marks") << exam << parse(R"({"percentage":"n/a","marks":15,"total_marks":20})") << "75" << "15/20" << "green";
        // 18.5 / 20 is 92.5, shown as 93, while the marks text keeps the 18.5.
        QTest::newRow("class test: marks as sent") << test << parse(R"({"marks_obtained":"18.5","max_marks":20})") << "93" << "18.5/20" << "green";
        // Unlike an exam, a class test still shows its marks when the maximum is 0; only the
        // percentage and the bar are left out.
        QTest::newRow("class test: max 0") << test << parse(R"({"marks_obtained":9,"max_marks":0})") << "" << "9/0" << "";
        QTest::newRow("class test: percentage ignored") << test << parse(R"({"percentage":90})") << "" << "" << "";
        // 8 / 20 is exactly 40, which already belongs to amber.
        QTest::newRow("class test: 40 exactly") << test << parse(R"({"marks_obtained":8,"max_marks":20})") << "40" << "8/20" << "amber";
        // 39.6 is shown as 40 but lies below the limit of 40, so the bar is red. The score of 7
        // out of 10 does not replace the given percentage.
        QTest::newRow("online: colour by the unrounded value") << online << parse(R"({"percentage":39.6,"score":7,"total_questions":10})") << "40" << "7/10" << "red";
        QTest::newRow("online: 74.6 rounds to 75, still amber") << online << parse(R"({"percentage":74.6})") << "75" << "" << "amber";
        // 44.5 becomes 45; rounding halves to the even number would give 44.
        QTest::newRow("online: half away from zero") << online << parse(R"({"percentage":44.5})") << "45" << "" << "amber";
        QTest::newRow("online: score null") << online << parse(R"({"score":"null","total_questions":10})") << "" << "" << "";
    }

    void reportNumbers()
    {
        QFETCH(int, type);
        QFETCH(Json, record);
        QFETCH(QString, percent);
        QFETCH(QString, marks);
        QFETCH(QString, colour);
        const auto value = percentage(record, ReportType(type));
        QCOMPARE(value.has_value(), !percent.isEmpty());
        QCOMPARE(marksText(record, ReportType(type)), marks);
        ReportTile tile(record, ReportType(type));
        auto *shown = tile.findChild<QWidget *>(QStringLiteral("reportPercentage"));
        QCOMPARE(shown != nullptr, !percent.isEmpty());
        if (!percent.isEmpty()) {
            QCOMPARE(tile.findChild<ElidedLabel *>(QStringLiteral("reportPercentage"))->text(), percent + QLatin1Char('%'));
            const QHash<QString, PaletteColor> colours{{"green", kGreen}, {"amber", kAmber}, {"red", kRed}};
            // A missing colour becomes an invalid QColor, so the comparison fails with a message
            // and an empty optional is not read.
            QCOMPARE(tile.barColour().value_or(QColor()), colours.value(colour).pick());
        } else {
            // Without a percentage the tile must leave the bar out altogether, not draw an empty
            // one.
            QVERIFY(!tile.barColour());
            QVERIFY(!tile.findChild<QWidget *>(QStringLiteral("reportBar")));
        }
    }

    void detailLine_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("line");
        QTest::newRow("all parts, day cut at a space") << parse(R"({"subject":"Maths","marks":45,"total_marks":50,"grade":"A","published_at":"2025-03-05 10:00:00"})")
                                                       << "Maths - 45/50 - Grade A - 2025-03-05";
        // The grade "null" is dropped together with its separator, and test_date supplies the day
        // because published_at is missing.
        QTest::newRow("second day key") << parse(R"({"test_date":"2025-03-06","grade":"null"})") << "2025-03-06";
        QTest::newRow("nothing") << parse("{}") << "";
    }

    void detailLine()
    {
        QFETCH(Json, record);
        QFETCH(QString, line);
        QCOMPARE(qb::detailLine(record, ReportType::exam), line);
    }

    void monthBars_data()
    {
        QTest::addColumn<Json>("month");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("blue");
        // A total of 0 means nothing was marked that month, so the percentage of 60 is ignored and
        // a stub 8 high in the track colour is drawn.
        QTest::newRow("total 0 with a percentage") << parse(R"({"total":0,"percentage":60})") << "-" << 8.0 << false;
        QTest::newRow("no percentage") << parse(R"({"total":20})") << "0%" << 24.0 << true;
        // The rows fit a height of 24 + 72 * p / 100 with p held between 0 and 100: 50 gives 60,
        // 150 gives 96 and -5 gives 24. The text shows the percentage unclamped.
        QTest::newRow("150 %: text not clamped, bar is") << parse(R"({"total":20,"percentage":150})") << "150%" << 96.0 << true;
        QTest::newRow("half") << parse(R"({"total":"20","percentage":"50"})") << "50%" << 60.0 << true;
        QTest::newRow("negative") << parse(R"({"total":3,"percentage":-5})") << "-5%" << 24.0 << true;
        // The total is cut to a whole number before the test for 0, so 0.6 counts as an unmarked
        // month despite its 70 %.
        QTest::newRow("total as a decimal truncates to 0") << parse(R"({"total":0.6,"percentage":70})") << "-" << 8.0 << false;
    }

    void monthBars()
    {
        QFETCH(Json, month);
        QFETCH(QString, text);
        QFETCH(double, height);
        QFETCH(bool, blue);
        QCOMPARE(monthText(month), text);
        QCOMPARE(monthBarHeight(month), height);
        MonthBar bar(month);
        // The bar is never shown, so no layout gives it a size; it is set by hand before its
        // rectangle is read.
        bar.resize(60, 126);
        QCOMPARE(bar.barRect().height(), height);
        QCOMPARE(bar.barColour(), (blue ? kBlue : kTrack).pick());
    }

    void markedMonths_data()
    {
        QTest::addColumn<Json>("attendance");
        QTest::addColumn<bool>("marked");
        // The summary has no say: only the monthly totals decide, and a total sent as the text "0"
        // counts as 0.
        QTest::newRow("every total 0 despite a summary") << parse(R"({"summary":{"present":5,"total":5},"monthly":[{"total":0},{"total":"0"}]})") << false;
        QTest::newRow("empty months") << parse(R"({"monthly":[]})") << false;
        QTest::newRow("months not a list") << parse(R"({"monthly":{"total":4}})") << false;
        QTest::newRow("one marked") << parse(R"({"monthly":[{"total":0},{"total":4}]})") << true;
    }

    void markedMonths()
    {
        QFETCH(Json, attendance);
        QFETCH(bool, marked);
        QCOMPARE(hasMarkedMonths(attendance), marked);
        AttendanceSection section(attendance);
        // The section shows either the empty note or the month bars. Both are checked, so showing
        // both or neither fails.
        QCOMPARE(section.findChild<QWidget *>(QStringLiteral("attendanceEmpty")) == nullptr, marked);
        QCOMPARE(section.findChildren<MonthBar *>().isEmpty(), !marked);
    }

    void documentFacts_data()
    {
        QTest::addColumn<Json>("document");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("actionable");
        QTest::addColumn<QString>("fileName");
        // The address has no extension here, so the PDF is recognised by the file name, in any
        // letter case.
        QTest::newRow("upper-case PDF file name") << parse(R"({"title":"Marks","file_name":"marks.PDF","file_url":"/storage/x/marks"})")
                                                  << "file-text" << true << "marks.PDF";
        // The extension has to be found in front of the query. The \/ in the record is JSON's
        // escaped slash and is parsed to a plain one.
        QTest::newRow("PDF address with a query") << parse(R"({"title":"T","url":"https:\/\/files.example/a.pdf?sig=1"})") << "file-text" << true << "T";
        QTest::newRow("PDF by mime type") << parse(R"({"title":"T","file_url":"/f/1","mime_type":"Application/PDF"})") << "file-text" << true << "T";
        QTest::newRow("picture") << parse(R"({"title":"Photo","file_url":"/f/p.jpg"})") << "image" << true << "Photo";
        // The type decides before the title: a certificate without file or payload has nothing to open.
        QTest::newRow("titled Student ID Card, no address") << parse(R"({"title":"Student ID Card","document_type":"certificate"})")
                                                            << "award" << false << "Student ID Card";
        // The document type decides the icon before the file does: the address ends in .pdf, yet
        // the card icon is shown.
        QTest::newRow("id_card type with an address") << parse(R"({"title":"Card","document_type":"id_card","file_url":"/f/c.pdf"})")
                                                      << "credit-card" << true << "Card";
        // There is no address, but a payload with a template can be rendered, so the tile still
        // has something to open.
        QTest::newRow("design with a template") << parse(R"({"title":"X","type":"other","render_payload":{"template":"a"}})")
                                                << "credit-card" << true << "X";
        // A payload with only a side does not count as a design, which leaves the tile with
        // nothing to act on.
        QTest::newRow("design without its keys") << parse(R"({"title":"X","render_payload":{"side":"front"}})") << "image" << false << "X";
        // The word "null" is no title, so the file name falls back to "Document".
        QTest::newRow("nothing to act on") << parse(R"({"title":"null"})") << "image" << false << "Document";
    }

    void documentFacts()
    {
        QFETCH(Json, document);
        QFETCH(QString, icon);
        QFETCH(bool, actionable);
        QFETCH(QString, fileName);
        DocumentTile tile(document, QStringLiteral("5"), true, nullptr, {});
        QCOMPARE(tile.kindIcon(), icon);
        QCOMPARE(tile.facts().actionable, actionable);
        QCOMPARE(tile.facts().fileName, fileName);
        // The three file actions are switched together by the same flag. Deleting needs no file,
        // so its button stays enabled in every row.
        for (const char *name : {"documentOpen", "documentDownload", "documentShare"})
            QCOMPARE(tile.findChild<QWidget *>(QLatin1String(name))->isEnabled(), actionable);
        QVERIFY(tile.findChild<QWidget *>(QStringLiteral("documentDelete"))->isEnabled());
    }

    void cleanedTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("blanks") << "ID Card 2024" << "ID_Card_2024";
        // " / " and ".." each become a single underscore, not one for every character.
        QTest::newRow("runs become one") << "a / b..c" << "a_b_c";
        QTest::newRow("kept characters") << "x_y-z" << "x_y-z";
        // Letters outside ASCII are replaced too, even though they are letters.
        QTest::newRow("non-ASCII") << "Ärzte Card" << "_rzte_Card";
    }

    void cleanedTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, cleaned);
        QCOMPARE(cleanedTitle(title), cleaned);
    }

    // A card rendered on this computer is shown from its file; only a path that exists stays a path.
    void localFilesAreNotBackendFiles()
    {
        // Fixes the backend address so the expected results can be written out. They carry only
        // its host and port, not the /api part.
        ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:9/api"), QStringLiteral("test-client-key-0123456789abcd"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ID_Card_20250101_101010.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        QCOMPARE(AttachmentActions::resolveUrl(path), path);
        // Blanks around the path are trimmed before the file is looked for; otherwise this would
        // become a backend address.
        QCOMPARE(AttachmentActions::resolveUrl(QStringLiteral(" ") + path + QStringLiteral(" ")), path);
        // The folder exists as well but is not a file, so it is treated like any other backend
        // path.
        QCOMPARE(AttachmentActions::resolveUrl(dir.path()), QStringLiteral("http://127.0.0.1:9") + dir.path());
        QCOMPARE(AttachmentActions::resolveUrl(QStringLiteral("/storage/students/a.pdf")),
                 QStringLiteral("http://127.0.0.1:9/storage/students/a.pdf"));
    }
};

QB_TEST_MAIN(StudentProfileRulesTest)
#include "test_student_profile_rules.moc"
