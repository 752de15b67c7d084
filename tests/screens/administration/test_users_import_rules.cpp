// The rules of the staff and student spreadsheets: the header row, the fields a column can go
// to, the automatic mapping in both modes, the rows sent and the totals of the answers; class
// matching; the export's text; and the example files read back through the same import.
#include "support/environment.h"
#include "screens/administration/class_matching.h"
#include "screens/administration/users_export.h"
#include "screens/administration/users_import_help.h"
#include "screens/administration/users_import_rules.h"
#include "services/api_errors.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "support/fake_platform.h"
#include "support/temporary_home.h"
#include "core/work_progress.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using qb::Json;
using qb::spreadsheet::SheetRows;

namespace {

// Keeps the order and any repeats of the targets, so the tests can compare positions as well as
// names.
QStringList keysOf(const QList<ImportTarget> &targets)
{
    QStringList keys;
    for (const ImportTarget &t : targets)
        keys << t.key;
    return keys;
}

// Gives one key per header, in header order. The headers also go into importTargets, because a
// Cust- header creates a target of its own. A header without a mapping yields an empty string, and
// repeated headers share one entry since the mapping is a hash by header text.
QStringList mappedKeys(const QStringList &headers, bool studentMode, const std::vector<Json> &custom = {})
{
    const QHash<QString, QString> mapping = automaticMapping(headers, importTargets(studentMode, custom, headers));
    QStringList keys;
    for (const QString &h : headers)
        keys << mapping.value(h);
    return keys;
}

// The order matters: Class 10 A stands before B, so a text that names no section gets id 1. UKG
// has no section at all, and Class 1 is there to be confused with Class 10.
std::vector<Json> schoolClasses()
{
    return {Json{{"id", 1}, {"name", "Class 10"}, {"section", "A"}}, Json{{"id", 2}, {"name", "Class 10"}, {"section", "B"}},
            Json{{"id", 3}, {"name", "UKG"}}, Json{{"id", 4}, {"name", "Class 1"}, {"section", "A"}}};
}

} // namespace

// Checks the import and export rules as plain functions, without a window or a backend. The import
// side follows the data's own path: findImportSheet picks the header, importTargets and
// automaticMapping assign the columns, importPayloadRows builds the rows to send and
// normalizeImportPayload adds the class. Most rules are data tables with one row per case. Two
// tests close the circle by feeding the exported text and the example text back through the CSV
// reader and the same mapping.
class UsersImportRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void headerRow_data()
    {
        QTest::addColumn<SheetRows>("rows");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<int>("dataRows");
        // The first two rows have one and two filled cells, so the third, with three, becomes the
        // header. Its names come back trimmed, and one data row is left.
        QTest::newRow("two title lines above the header")
            << SheetRows{{"Greenfield School"}, {"Staff list", "2026"}, {" Name ", "Role", "Phone"}, {"Asha", "teacher", "1"}}
            << QStringList{"Name", "Role", "Phone"} << 1;
        // With at most two filled cells per row no header qualifies, so row 0 serves and the two
        // rows below it are data.
        QTest::newRow("no row with three cells: the first row")
            << SheetRows{{"Name", "Class"}, {"Asha", "5"}, {"Ravi", ""}} << QStringList{"Name", "Class"} << 2;
        // The first row has four cells but two filled ones, which is below the three a header
        // needs.
        QTest::newRow("blank cells do not count")
            << SheetRows{{"x", " ", "", "y"}, {"a", "b", "c"}, {"1", "2", "3"}} << QStringList{"a", "b", "c"} << 1;
        QTest::newRow("byte-order mark trimmed off a header")
            << SheetRows{{QString(QChar(0xFEFF)) + "name", "class_name", "roll_number"}, {"Asha", "5", "1"}}
            << QStringList{"name", "class_name", "roll_number"} << 1;
    }
    void headerRow()
    {
        QFETCH(SheetRows, rows);
        QFETCH(QStringList, headers);
        QFETCH(int, dataRows);
        const ImportSheet sheet = findImportSheet(rows);
        QCOMPARE(sheet.headers, headers);
        // The kept rows begin with the header itself, hence the subtraction; title lines above it
        // are gone.
        QCOMPARE(sheet.rows.size() - 1, dataRows);
    }

    // The three ways to end up without data: nothing below the header, no rows at all, and a
    // header found beneath a title but at the very end.
    void noDataRows_data()
    {
        QTest::addColumn<SheetRows>("rows");
        QTest::newRow("header only") << SheetRows{{"name", "class", "roll"}};
        QTest::newRow("empty sheet") << SheetRows{};
        QTest::newRow("header is the last row") << SheetRows{{"title"}, {"name", "class", "roll"}};
    }
    void noDataRows()
    {
        QFETCH(SheetRows, rows);
        try {
            findImportSheet(rows);
            // Reached when no exception is thrown; without it a sheet that was wrongly accepted
            // would pass.
            QFAIL("should fail");
        } catch (const SchoolApiException &e) {
            QCOMPARE(e.message, QStringLiteral("Excel file has no usable data rows."));
        }
    }

    void targets()
    {
        // Two collisions are set up here: gender repeats a built-in key, and blood_group is
        // defined twice with different labels.
        const std::vector<Json> custom = {Json{{"field_key", "blood_group"}, {"label", "Blood Group"}},
                                          Json{{"field_key", "gender"}, {"label", "Sex"}},
                                          Json{{"field_key", "blood_group"}, {"label", "Blood Type"}}};
        const QStringList headers{"Name", "Cust-House", "cust-house", "Cust-House", "gender"};
        const QList<ImportTarget> student = importTargets(true, custom, headers);
        // The 22 targets are 19 built-in ones, one for blood_group and two for the Cust- headers.
        // Those are told apart by case, so Cust-House and cust-house both count, while the second
        // Cust-House adds nothing.
        QCOMPARE(student.size(), 19 + 1 + 2);
        QCOMPARE(student.at(16).key, QStringLiteral("gender"));
        // A custom field with a built-in key adds no target; it relabels the existing one in its
        // place.
        QCOMPARE(student.at(16).label, QStringLiteral("Sex (Custom)"));
        QCOMPARE(student.at(19).key, QStringLiteral("blood_group"));
        // Of two definitions with one key the later label wins, but they still take a single
        // position.
        QCOMPARE(student.at(19).label, QStringLiteral("Blood Type (Custom)"));
        QCOMPARE(student.at(20).label, QStringLiteral("Cust-House (Dynamic Custom)"));
        QCOMPARE(student.at(21).key, QStringLiteral("cust-house"));

        const QList<ImportTarget> staff = importTargets(false, custom, headers);
        // Staff have eleven built-in targets. Neither class_name nor can_access_fees is among
        // them, which is why those columns are ignored in the mapping cases below.
        QCOMPARE(keysOf(staff).mid(0, 11), (QStringList{"name", "role", "email", "phone", "gender", "address", "date_of_birth",
                                                        "subject", "qualification", "vehicle_number", "password"}));
        QVERIFY(!keysOf(staff).contains(QStringLiteral("blood_group")));
        // Custom fields of the school are left out for staff, but Cust- columns found in the sheet
        // are still offered, straight after the built-in targets.
        QCOMPARE(keysOf(staff).mid(11), (QStringList{"Cust-House", "cust-house"}));
    }

    void mapping_data()
    {
        QTest::addColumn<bool>("studentMode");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("keys");
        // Mobile reaches parent_phone by a word rule, while Father Name matches its key once
        // normalised and so is not affected by the name already being taken.
        QTest::newRow("student name and mobile, later guardian name ignored, exact key kept")
            << true << QStringList{"Student Name", "Mobile", "Guardian Name", "Father Name"}
            << QStringList{"name", "parent_phone", "", "father_name"};
        // Two headers may lead to the same key here: both PEN and UID give aadhaar_number. Phone
        // columns behave differently, as a later case shows.
        QTest::newRow("PEN is a national ID, PEN Number the registry number")
            << true << QStringList{"PEN", "PEN Number", "UID"} << QStringList{"aadhaar_number", "pen_number", "aadhaar_number"};
        // Surrounding blanks are dropped, case is ignored, and inner spaces and hyphens count as
        // underscores, so father-name equals father_name.
        QTest::newRow("normalised exact keys") << true << QStringList{"Roll Number", "father-name", "  Date of Birth "}
                                               << QStringList{"roll_number", "father_name", "date_of_birth"};
        // A dynamic column keeps its header, capitals and space included, as the key.
        QTest::newRow("dynamic custom column") << true << QStringList{"Cust-Blood Group"} << QStringList{"Cust-Blood Group"};
        QTest::newRow("password words") << true << QStringList{"Login Pwd", "PASSWORD"} << QStringList{"password", "password"};
        // Once parent_phone is taken, a second column that merely sounds like a phone is left
        // unmapped instead of replacing the first.
        QTest::newRow("second phone column ignored") << true << QStringList{"Phone", "Alt Mobile"} << QStringList{"parent_phone", ""};
        QTest::newRow("unknown columns ignored") << true << QStringList{"country", "state", "city"} << QStringList{"", "", ""};
        // The key phone exists for staff and matches exactly; E-mail does not match the key email
        // and stays unmapped.
        QTest::newRow("staff: phone and role exact") << false << QStringList{"Role", "Full Name", "Phone", "E-mail"}
                                                     << QStringList{"role", "name", "phone", ""};
        // The word rules give parent_phone and aadhaar_number, neither of which is a staff target,
        // so the result is dropped rather than sent under an unknown key.
        QTest::newRow("staff: mobile and national ID rules give fields staff lack, so ignored")
            << false << QStringList{"Mobile", "Aadhaar", "Teacher Name"} << QStringList{"", "", "name"};
        QTest::newRow("staff: class name and fee access ignored")
            << false << QStringList{"name", "class_name", "can_access_fees"} << QStringList{"name", "", ""};
    }
    void mapping()
    {
        QFETCH(bool, studentMode);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, keys);
        QCOMPARE(mappedKeys(headers, studentMode), keys);
    }

    void payloadRows()
    {
        // The data rows are, in order, longer than the header, entirely blank, shorter than the
        // header, and complete with an empty last cell.
        const SheetRows rows{{"Name", "Phone", "Cust-Blood Group", "Name"},
                             {" Asha ", "98765", "O+", "Asha K", "extra"},
                             {"", " ", "", ""},
                             {"Ravi"},
                             {"Meena", "1", "B+", ""}};
        const ImportSheet sheet = findImportSheet(rows);
        QHash<QString, QString> mapping = automaticMapping(sheet.headers, importTargets(true, {}, sheet.headers));
        const std::vector<Json> payload = importPayloadRows(sheet, mapping);
        // Four data rows give three payload rows because the blank one, which holds nothing but
        // empty cells and a space, is left out.
        QCOMPARE(payload.size(), size_t(3));
        // Of two columns of one header the right one wins, even when empty; extra cells go.
        QCOMPARE(qs(dumpJson(payload.at(0))), QStringLiteral(R"({"name":"Asha K","parent_phone":"98765","Cust-Blood Group":"O+"})"));
        // A cell beyond the end of a short row adds no key, so the second Name column does not
        // wipe Ravi out.
        QCOMPARE(qs(dumpJson(payload.at(1))), QStringLiteral(R"({"name":"Ravi"})"));
        // An empty cell that is present does count: it overwrites Meena with an empty name. The
        // comparison is on the dumped text, so the order of the keys is checked too.
        QCOMPARE(qs(dumpJson(payload.at(2))), QStringLiteral(R"({"name":"","parent_phone":"1","Cust-Blood Group":"B+"})"));
    }

    void totals()
    {
        ImportTotals totals;
        // Counts may arrive as text, so "7" adds 7.
        addImportAnswer(totals, Json{{"imported", "7"}, {"skipped", 2}, {"errors", Json::array({"Row 3: the name is missing."})}});
        // A missing count adds 0, and errors that are not a list are passed over without failing.
        addImportAnswer(totals, Json{{"imported", 5}, {"errors", "not a list"}});
        // Text that is no number adds 0, while " 1 " is read as 1. The sums are 7 + 5 + 0 = 12
        // imported and 2 + 0 + 1 = 3 skipped.
        addImportAnswer(totals, Json{{"imported", "many"}, {"skipped", " 1 "}});
        QCOMPARE(totals.imported, 12);
        QCOMPARE(totals.skipped, 3);
        QCOMPARE(totals.errors.size(), size_t(1));
    }

    void classMatching_data()
    {
        QTest::addColumn<QString>("classText");
        QTest::addColumn<QString>("sectionText");
        QTest::addColumn<int>("classId"); // 0: no class
        QTest::newRow("exact label") << "Class 10 - A" << "" << 1;
        QTest::newRow("case and blanks") << "class 10  -  a" << "" << 1;
        // The ordinal gives level 10 and the letter gives section B, which together pick id 2
        // rather than the first Class 10.
        QTest::newRow("ordinal and section") << "10th B" << "" << 2;
        QTest::newRow("roman numeral") << "X-B" << "" << 2;
        QTest::newRow("section from its own column") << "Class 10" << "B" << 2;
        // The numeral is read as level 10; with no section to go by, the first such class in the
        // list is taken, id 1.
        QTest::newRow("no section: first of the level") << "X" << "" << 1;
        QTest::newRow("number word") << "Tenth" << "" << 1;
        // This and the next two cases are other names for the same level, so they all find the
        // class named UKG.
        QTest::newRow("upper kg") << "Upper KG" << "" << 3;
        QTest::newRow("sr. kg") << "Sr. KG" << "" << 3;
        QTest::newRow("prep") << "Prep" << "" << 3;
        // Grade 1 finds nothing although Class 1 in the next row finds id 4, so the two wordings
        // are not interchangeable.
        QTest::newRow("unknown section") << "Grade 1" << "" << 0;
        QTest::newRow("level with its only section") << "Class 1" << "" << 4;
        // The text is not split into level 1 and section A, so it stays unmatched even though
        // Class 1 - A exists.
        QTest::newRow("digit and letter run together") << "Class 1A" << "" << 0;
        QTest::newRow("loose pass on whole words") << "ukg" << "" << 3;
    }
    void classMatching()
    {
        QFETCH(QString, classText);
        QFETCH(QString, sectionText);
        QFETCH(int, classId);
        Json row{{"name", "Asha"}, {"class_name", ss(classText)}};
        // The key is added just when there is a section, so the other cases test a row that lacks
        // it, not one where it is empty.
        if (!sectionText.isEmpty())
            row["section"] = ss(sectionText);
        const std::vector<Json> classes = schoolClasses();
        const Json *found = findClassSmartly(classes, row);
        // Null means no match and becomes 0; a class found without a whole-number id would give
        // -1, so the two failures stay distinct.
        QCOMPARE(found ? json::wholeNumber(json::find(*found, "id")).value_or(-1) : 0, classId);
    }

    // The loose pass never takes another level, and compares whole words.
    void loosePass_data()
    {
        QTest::addColumn<QString>("classText");
        QTest::addColumn<int>("classId");
        // The list has Class 10, whose name begins with the text Class 1; a plain substring search
        // would wrongly return id 20.
        QTest::newRow("class 1 without a class 1 stays unmatched") << "Class 1" << 0;
        // Prim is the beginning of Primrose but not a word of its own, so id 22 must not come
        // back.
        QTest::newRow("letters inside a word do not match") << "Prim" << 0;
        QTest::newRow("whole word of a label") << "Nursery Rose" << 21;
        // Class 12 shares the word Class with id 20, yet its level is 12 and the loose pass may
        // not trade it for 10.
        QTest::newRow("level read from the text is kept") << "Class 12" << 0;
    }
    void loosePass()
    {
        QFETCH(QString, classText);
        QFETCH(int, classId);
        const std::vector<Json> classes = {Json{{"id", 20}, {"name", "Class 10"}, {"section", "A"}},
                                           Json{{"id", 21}, {"name", "Nursery"}, {"section", "Rose"}},
                                           Json{{"id", 22}, {"name", "Primrose"}}};
        const Json *found = findClassSmartly(classes, Json{{"class_name", ss(classText)}});
        QCOMPARE(found ? json::wholeNumber(json::find(*found, "id")).value_or(-1) : 0, classId);
    }

    void normalize()
    {
        // The id is deliberately not a number, to show what a matched class with an unusable id
        // leads to.
        const std::vector<Json> classes = {Json{{"id", "abc"}, {"name", "Class 10"}, {"section", "A"}}};
        // The three rows stand for a class that matches, a class text that matches nothing
        // although ids are given, and a blank class text.
        const std::vector<Json> rows = {Json{{"class_name", "Class 10 - A"}, {"student_name", "Asha"}},
                                        Json{{"class_name", "Grade 1"}, {"class_id", 9}, {"school_class_id", 9}, {"name", "Ravi"}},
                                        Json{{"class_name", "  "}, {"class_id", 5}}};
        const std::vector<Json> out = normalizeImportPayload(rows, classes);
        // The class matches but its id cannot be read, so class_id is written as null. The name is
        // filled from student_name, which itself stays in the row.
        QCOMPARE(qs(dumpJson(out.at(0))), QStringLiteral(R"({"class_name":"Class 10 - A","student_name":"Asha","class_id":null,"name":"Asha"})"));
        // When the class text matches nothing, both given ids are removed, so a stale 9 is not
        // sent beside a text that contradicts it.
        QCOMPARE(qs(dumpJson(out.at(1))), QStringLiteral(R"({"class_name":"Grade 1","name":"Ravi"})"));
        // A blank class text starts no matching, and the given class_id of 5 is kept.
        QCOMPARE(qs(dumpJson(out.at(2))), QStringLiteral(R"({"class_name":"  ","class_id":5})"));
        // The input rows are unchanged; the additions above were made on copies.
        QCOMPARE(qs(dumpJson(rows.at(0))), QStringLiteral(R"({"class_name":"Class 10 - A","student_name":"Asha"})"));
    }

    void classWordsAndLevels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("section");
        // KG by itself could be the lower or the upper year, so no level is guessed.
        QTest::newRow("kg alone has no level") << "KG" << "" << "";
        QTest::newRow("jr kg") << "Jr KG" << "lkg" << "";
        // Play Group shares the level of Nursery, and neither of its words is taken for a section.
        QTest::newRow("play group") << "Play Group" << "nur" << "";
        QTest::newRow("nursery rose") << "Nursery Rose" << "nur" << "rose";
        // V is used up as the numeral for level 5, so it is not also reported as a one-letter
        // section.
        QTest::newRow("v is never a section") << "Class V" << "5" << "";
        // 13 is not accepted as a level, so it falls through and is reported as the section.
        QTest::newRow("13 is a section word") << "Class 13" << "" << "13";
        QTest::newRow("empty") << "" << "" << "";
    }
    void classWordsAndLevels()
    {
        QFETCH(QString, text);
        QFETCH(QString, level);
        QFETCH(QString, section);
        QCOMPARE(parseClassLevel(text), level);
        QCOMPARE(parseClassSection(text), section);
    }

    void exportValues_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("column");
        // The marker keeps a value that is absent apart from one that is present but empty.
        QTest::addColumn<QString>("value"); // "<none>" when there is none
        QTest::newRow("class with section") << QByteArray(R"({"class_name":"Class 10","section":"A"})") << "class_name" << "Class 10 - A";
        // The section is compared without regard to case, so "a" is recognised in "Class 10 - A"
        // and not appended a second time.
        QTest::newRow("section already in the class") << QByteArray(R"({"class_name":"Class 10 - A","section":"a"})") << "class_name"
                                                      << "Class 10 - A";
        QTest::newRow("class under camel case") << QByteArray(R"({"className":" 5 "})") << "class_name" << "5";
        // Once a parent map exists it alone is asked: the phone on the row is not used as a
        // fallback. Without the map, as in the phone case below, the row's own value counts.
        QTest::newRow("parent map without phone") << QByteArray(R"({"parent":{"email":"p@example.com"},"parent_phone":"1"})")
                                                  << "parent_phone" << "<none>";
        QTest::newRow("parent e-mail") << QByteArray(R"({"parent":{"email":"p@example.com"}})") << "parent_email" << "p@example.com";
        QTest::newRow("phone on the row without a parent map") << QByteArray(R"({"parent_phone":"98"})") << "parent_phone" << "98";
        QTest::newRow("vehicle under its short key") << QByteArray(R"({"vehicle_no":"DL-1"})") << "vehicle_number" << "DL-1";
        QTest::newRow("camel case key") << QByteArray(R"({"rollNo":12})") << "roll_no" << "12";
        QTest::newRow("flag") << QByteArray(R"({"canAccessFees":true})") << "can_access_fees" << "true";
        QTest::newRow("missing") << QByteArray(R"({})") << "subject" << "<none>";
    }
    void exportValues()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, column);
        QFETCH(QString, value);
        // The rows are given as JSON text, so numbers and flags reach exportValue with their own
        // types and must come out as text.
        QCOMPARE(exportValue(*parseJson(row), column).value_or(QStringLiteral("<none>")), value);
    }

    void camelCase_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("camel");
        QTest::newRow("roll_no") << "roll_no" << "rollNo";
        QTest::newRow("date_of_birth") << "date_of_birth" << "dateOfBirth";
        QTest::newRow("can_access_fees") << "can_access_fees" << "canAccessFees";
        // An underscore is removed just when a letter follows it, since a digit has no upper case
        // that could mark the joint.
        QTest::newRow("underscore before a digit stays") << "class_2" << "class_2";
        // The first underscore is followed by another one and stays, the second turns b into B,
        // and the last has nothing after it and stays.
        QTest::newRow("trailing and doubled underscores") << "a__b_" << "a_B_";
    }
    void camelCase()
    {
        QFETCH(QString, key);
        QFETCH(QString, camel);
        QCOMPARE(snakeToCamel(key), camel);
    }

    void exportTextLines()
    {
        // An empty list still gives the header line with its line break; the header is written
        // without quotes.
        QCOMPARE(exportText(true, {}),
                 QStringLiteral("name,class_name,section,roll_no,admission_number,aadhaar_number,date_of_birth,father_name,"
                                "mother_name,parent_phone,parent_email\n"));
        // The phone is a ten-digit number, too large for 32 bits, and must come out in full
        // digits.
        const QString staff = exportText(false, {Json{{"role", "teacher"}, {"name", "Asha \"AK\" Rao"}, {"phone", 9876500001LL}}});
        // Data cells are quoted, empty ones included, and inner quotes are doubled. Fields the row
        // lacks become empty cells, so the line keeps its nine columns.
        QCOMPARE(staff, QStringLiteral("role,name,email,phone,subject,date_of_birth,class_name,vehicle_number,can_access_fees\n"
                                       "\"teacher\",\"Asha \"\"AK\"\" Rao\",\"\",\"9876500001\",\"\",\"\",\"\",\"\",\"\"\n"));
        QCOMPARE(exportFileName(true, 1766000000123), QStringLiteral("students_export_1766000000123.csv"));
        QCOMPARE(exportFileName(false, 5), QStringLiteral("staff_export_5.csv"));
    }

    // The export's file counts its rows as it writes them, up to the whole list; cancelled, it
    // stops and leaves the older file of its name as it was, and nothing else.
    void exportFileProgress_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("cancelled");
        // With nothing to write, both the total and the done count must be 0.
        QTest::newRow("no rows") << 0 << false;
        QTest::newRow("more rows than a step of the count") << 10'000 << false;
        QTest::newRow("cancelled") << 10'000 << true;
    }
    void exportFileProgress()
    {
        QFETCH(int, rows);
        QFETCH(bool, cancelled);
        std::vector<Json> staff;
        for (int i = 0; i < rows; ++i)
            staff.push_back(Json{{"role", "teacher"}, {"name", "Teacher " + std::to_string(i)}});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("staff_export.csv"));
        // An older file of the same name is put in place first, so both outcomes can be seen:
        // replaced as a whole, or left alone.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old\n") == 4);
        old.close();
        WorkProgress progress;
        if (cancelled) {
            // Cancelling before the call makes the outcome independent of timing; the export has
            // to notice it and throw WorkCancelled.
            progress.cancel();
            QVERIFY_THROWS_EXCEPTION(WorkCancelled, writeExportFile(path, false, staff, &progress));
            QCOMPARE(test::fileBytes(path), QByteArray("old\n"));
            // Listing the folder shows that a cancelled export leaves no partial or temporary file
            // beside the old one.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("staff_export.csv")});
            return;
        }
        writeExportFile(path, false, staff, &progress);
        QCOMPARE(progress.total(), rows);
        QCOMPARE(progress.done(), rows);
        // The file must equal the text built in memory, which also proves that nothing of the
        // older content remains.
        QCOMPARE(QString::fromUtf8(test::fileBytes(path)), exportText(false, staff));
    }

    // A staff list exported and imported again sends the same names, e-mails, phones and roles.
    void exportReadsBackAsImport()
    {
        // The comma and the quotes in the first name test the quoting in both directions, and the
        // empty e-mail must come back as empty.
        const std::vector<Json> staff = {
            Json{{"role", "teacher"}, {"name", "Asha, \"AK\" Rao"}, {"email", "asha@example.com"}, {"phone", "9876500001"}},
            Json{{"role", "driver"}, {"name", "Harjit Singh"}, {"email", ""}, {"phone", "9876500002"}, {"vehicle_no", "DL-9"}}};
        const SheetRows rows = spreadsheet::readCsv(exportText(false, staff).toUtf8());
        const ImportSheet sheet = findImportSheet(rows);
        // No custom fields are passed. The class_name and can_access_fees columns of the export
        // have no staff target and drop out at this step.
        const std::vector<Json> payload =
            importPayloadRows(sheet, automaticMapping(sheet.headers, importTargets(false, {}, sheet.headers)));
        QCOMPARE(payload.size(), staff.size());
        for (size_t i = 0; i < staff.size(); ++i) {
            for (const char *key : {"role", "name", "email", "phone"})
                QCOMPARE(json::textOf(payload.at(i), {key}), json::textOf(staff.at(i), {key}));
        }
        // The value left under vehicle_no but was written to the vehicle_number column, so that is
        // the key it returns under.
        QCOMPARE(json::textOf(payload.at(1), {"vehicle_number"}), QStringLiteral("DL-9"));
    }

    void exampleFiles_data()
    {
        QTest::addColumn<bool>("studentMode");
        QTest::addColumn<QString>("header");
        // Holds the number of cells in each data row; the header is not counted.
        QTest::addColumn<QList<int>>("cellCounts");
        QTest::addColumn<QStringList>("keys");
        // The file has one data row that fills all 21 columns. The three address columns after the
        // password map to nothing, and the cust- column keeps its own header as key.
        QTest::newRow("student")
            << true
            << "class_name,student_name,roll_number,admission_number,aadhaar_number,national_id_name,national_id_validation_status,"
               "pen_number,social_category,date_of_birth,father_name,mother_name,parent_name,guardian_type,parent_phone,parent_email,"
               "password,country,state,city,cust-(filed_name)"
            << QList<int>{21}
            << QStringList{"class_name", "name", "roll_number", "admission_number", "aadhaar_number", "national_id_name",
                           "national_id_validation_status", "pen_number", "social_category", "date_of_birth", "father_name",
                           "mother_name", "parent_name", "guardian_type", "parent_phone", "parent_email", "password", "", "", "",
                           "cust-(filed_name)"};
        // Of the eleven data rows the first fills all 14 columns; the others stop after
        // can_access_fees with 11 cells, so readers must cope with rows shorter than the header.
        QTest::newRow("staff")
            << false
            << "role,name,email,phone,password,date_of_birth,subject,qualification,class_name,vehicle_number,can_access_fees,country,"
               "state,city"
            << QList<int>{14, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11}
            << QStringList{"role", "name", "email", "phone", "password", "date_of_birth", "subject", "qualification", "",
                           "vehicle_number", "", "", "", ""};
    }
    void exampleFiles()
    {
        QFETCH(bool, studentMode);
        QFETCH(QString, header);
        QFETCH(QList<int>, cellCounts);
        QFETCH(QStringList, keys);
        test::FakeRandom random;
        const QString text = importExampleText(studentMode, random);
        QVERIFY(text.endsWith(u'\n'));
        QCOMPARE(text.section(u'\n', 0, 0), header);
        const SheetRows rows = spreadsheet::readCsv(text.toUtf8());
        QList<int> counts;
        for (qsizetype i = 1; i < rows.size(); ++i)
            counts << int(rows.at(i).size());
        QCOMPARE(counts, cellCounts);
        // Imported unchanged, every intended column maps without the mapper.
        const ImportSheet sheet = findImportSheet(rows);
        // The expected keys line up with the header one by one; an empty one marks a column that
        // the import ignores on purpose.
        QCOMPARE(mappedKeys(sheet.headers, studentMode), keys);
        // One capital, at least one small letter, an at sign and exactly three digits: Brimzol@840
        // would match.
        const QRegularExpression form(QStringLiteral("^[A-Z][a-z]+@[0-9]{3}$"));
        // The position differs by mode, 16 for students and 4 for staff; both lie within even the
        // 11-cell staff rows.
        const int passwordColumn = int(sheet.headers.indexOf(QStringLiteral("password")));
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY2(form.match(rows.at(i).at(passwordColumn)).hasMatch(), qPrintable(rows.at(i).at(passwordColumn)));
        if (!studentMode) {
            // Row 0 is the header, so row 1 is the first example person and row 11 the last.
            QCOMPARE(rows.at(1).at(0), QStringLiteral("teacher"));
            QCOMPARE(rows.at(11).at(1), QStringLiteral("Admin User"));
            QCOMPARE(rows.at(10).at(9), QStringLiteral("DL-1234"));
            // The phone is in column 3, and the second person's number must be one above the
            // first's. A 64-bit conversion leaves room for ten digits.
            QCOMPARE(rows.at(2).at(3).toLongLong(), rows.at(1).at(3).toLongLong() + 1);
        }
    }

    // Both texts draw on the same random source, so the second continues where the first stopped.
    // The passwords change with it, while the header line must stay the same.
    void examplePasswordsDiffer()
    {
        test::FakeRandom random;
        const QString first = importExampleText(false, random);
        const QString second = importExampleText(false, random);
        QVERIFY(first != second);
        QCOMPARE(first.section(u'\n', 0, 0), second.section(u'\n', 0, 0));
    }
};

QB_TEST_MAIN(UsersImportRulesTest)
#include "test_users_import_rules.moc"
