// The rules of the users and students screen: the roles offered by who is signed in and the
// hostel flag, the role labels, the two class orders (the student list's and the picker's),
// the trimming, the id reader of the student form, and the list's search and student order.
#include "screens/administration/admin_summary.h"
#include "screens/administration/admin_users_rules.h"

#include <QtTest>

using namespace qb;

// Checks the plain functions behind the users and students screen with tables of input and
// expected result, without a window or a backend. Each function ending in _data fills the table
// for the test of the same name, which fetches one row at a time and makes one call or a few. The
// early tables pin down roles, class levels, trimming and ids one by one; the last two run search
// and sorting together over small JSON lists, where the class levels decide the order. The
// optional role is declared to Qt's meta types here because a test table column needs that.
Q_DECLARE_METATYPE(std::optional<qb::UserRole>)

namespace {

// Takes the text of a JSON array and copies its elements into a vector, so the rows outlive the
// parsed document.
std::vector<Json> rowsOf(const char *text)
{
    std::vector<Json> rows;
    for (const Json &row : Json::parse(text))
        rows.push_back(row);
    return rows;
}

// Turns row indices back into names, keeping their order. The indices must come from these same
// rows, as nothing checks their range.
QStringList namesAt(const std::vector<Json> &rows, const std::vector<int> &indices)
{
    QStringList names;
    for (int i : indices)
        names << json::textOf(rows[i], {"name", "student_name"});
    return names;
}

} // namespace

class AdminUsersRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // The lists are compared with their order, so moving a role fails as surely as leaving one
    // out. A new role has to be added at its exact place in the expected lists.
    void rolesOffered_data()
    {
        QTest::addColumn<bool>("studentMode");
        QTest::addColumn<std::optional<UserRole>>("signedIn");
        QTest::addColumn<bool>("hostel");
        QTest::addColumn<QStringList>("expected");
        const QStringList withHostel = {"teacher", "receptionist", "office_executive", "librarian", "hostel_warden",
                                        "security_guard", "accountant", "mess_manager", "hostel_staff", "driver", "admin"};
        // Without the hostel, three of the eleven roles drop out: hostel_warden, mess_manager and
        // hostel_staff. The other eight keep their order.
        const QStringList noHostel = {"teacher", "receptionist", "office_executive", "librarian", "security_guard",
                                      "accountant", "driver", "admin"};
        // Removing by name leaves the rest in order: ten roles with the hostel, and seven without
        // it in the list below.
        QStringList frontOfficeHostel = withHostel;
        frontOfficeHostel.removeAll("admin");
        QStringList frontOffice = noHostel;
        frontOffice.removeAll("admin");
        using R = std::optional<UserRole>;
        QTest::newRow("administrator, hostel") << false << R(UserRole::admin) << true << withHostel;
        QTest::newRow("administrator, no hostel") << false << R(UserRole::admin) << false << noHostel;
        QTest::newRow("receptionist, hostel") << false << R(UserRole::receptionist) << true << frontOfficeHostel;
        QTest::newRow("receptionist, no hostel") << false << R(UserRole::receptionist) << false << frontOffice;
        QTest::newRow("office executive, hostel") << false << R(UserRole::officeExecutive) << true << frontOfficeHostel;
        QTest::newRow("office executive, no hostel") << false << R(UserRole::officeExecutive) << false << frontOffice;
        QTest::newRow("hostel warden keeps admin") << false << R(UserRole::hostelWarden) << true << withHostel;
        // R() is an empty optional. With nobody signed in the hostel flag is true but has no
        // effect, while admin stays in the list.
        QTest::newRow("nobody signed in: no hostel roles") << false << R() << true << noHostel;
        // Student mode wins over both other inputs: the only role offered is student, whoever is
        // signed in and whatever the flag says.
        QTest::newRow("student mode") << true << R(UserRole::admin) << true << QStringList{"student"};
        QTest::newRow("student mode, receptionist") << true << R(UserRole::receptionist) << false << QStringList{"student"};
    }

    void rolesOffered()
    {
        QFETCH(bool, studentMode);
        QFETCH(std::optional<UserRole>, signedIn);
        QFETCH(bool, hostel);
        QFETCH(QStringList, expected);
        QCOMPARE(availableRoles(studentMode, signedIn, hostel), expected);
    }

    // A role word without a label comes back unchanged, so the caller still has something to show.
    void roleLabels_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("label");
        QTest::newRow("teacher") << "teacher" << "Teacher";
        QTest::newRow("driver") << "driver" << "Driver";
        QTest::newRow("receptionist") << "receptionist" << "Receptionist";
        QTest::newRow("office_executive") << "office_executive" << "Office Executive";
        QTest::newRow("librarian") << "librarian" << "Librarian";
        QTest::newRow("hostel_warden") << "hostel_warden" << "Hostel Warden";
        QTest::newRow("security_guard") << "security_guard" << "Security Guard";
        QTest::newRow("accountant") << "accountant" << "Accountant";
        QTest::newRow("mess_manager") << "mess_manager" << "Mess Manager";
        // This label cannot be had by capitalising the words of the key, so the labels need a
        // table of their own.
        QTest::newRow("hostel_staff") << "hostel_staff" << "Hostel Staff / Maintenance";
        QTest::newRow("admin") << "admin" << "Admin";
        QTest::newRow("student") << "student" << "Student";
        QTest::newRow("unknown word unchanged") << "parent" << "parent";
        QTest::newRow("letter case counts") << "Teacher" << "Teacher";
        QTest::newRow("empty") << "" << "";
    }

    void roleLabels()
    {
        QFETCH(QString, role);
        QFETCH(QString, label);
        QCOMPARE(roleLabel(role), label);
    }

    // Pre-school levels are negative so that they sort below Class 1: -4 for nursery, play group
    // and pre-primary, -3 for lower and -2 for upper kindergarten. A text with no level that can
    // be read gives 999 and sorts last.
    void classLevelOfStudents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level");
        QTest::newRow("Nursery A") << "Nursery A" << -4;
        QTest::newRow("LKG-B") << "LKG-B" << -3;
        QTest::newRow("Upper KG") << "Upper KG" << -2;
        QTest::newRow("Class 10 - A") << "Class 10 - A" << 10;
        QTest::newRow("5th") << "5th" << 5;
        // Roman numerals are not read, so this class ranks with the unknown ones and not as 9.
        QTest::newRow("Class IX") << "Class IX" << 999;
        QTest::newRow("empty") << "" << 999;
        QTest::newRow("play group") << "Play Group" << -4;
        QTest::newRow("prep") << "PREP" << -2;
        QTest::newRow("jr kg") << "Jr. KG" << -3;
        QTest::newRow("first word with digits wins") << "Grade 3 Room 12" << 3;
        // What comes first in the text decides. Here the 2 is met before the level word; in
        // "Nursery 2", further down, the word comes first and the result is -4.
        QTest::newRow("level word after a number") << "Class 2 Nursery" << 2;
        QTest::newRow("digits inside a word") << "std3rd" << 3;
        QTest::newRow("punctuation splits words") << "class_7/b" << 7;
        // The letter outside a-z splits the word into "kl" and "sse", neither of which names a
        // level, and the 4 is then found as usual.
        QTest::newRow("letters outside a-z are blanks") << "Klässe 4" << 4;
        // "Pre-Primary" ranks with nursery at -4, although the similar "PREP" above is -2.
        QTest::newRow("pre-primary") << "Pre-Primary" << -4;
    }

    void classLevelOfStudents()
    {
        QFETCH(QString, text);
        QFETCH(int, level);
        QCOMPARE(extractClassLevel(text), level);
    }

    // This order knows no level words: it takes the first run of digits anywhere in the name, and
    // 10000 when there is none. "Room B12 (3)" therefore gives 12.
    void levelOrderOfClasses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("level");
        QTest::newRow("Class 9") << "Class 9" << qint64(9);
        QTest::newRow("2nd") << "2nd" << qint64(2);
        QTest::newRow("Nursery") << "Nursery" << qint64(10000);
        QTest::newRow("first run anywhere") << "Room B12 (3)" << qint64(12);
        // The largest value a qint64 can hold. It has 19 digits and must come through exactly.
        QTest::newRow("19 digits fit") << "Class 9223372036854775807" << qint64(9223372036854775807LL);
        // Twenty digits do not fit in a qint64, so the name is treated as if it had no number,
        // instead of wrapping round to a wrong level.
        QTest::newRow("more than 19 digits") << "Class 12345678901234567890" << qint64(10000);
        QTest::newRow("empty") << "" << qint64(10000);
    }

    void levelOrderOfClasses()
    {
        QFETCH(QString, name);
        QFETCH(qint64, level);
        QCOMPARE(levelOrder(name), level);
    }

    // The level decides first, and equal levels fall back to the name without regard to case.
    // "LKG" and "Nursery" are both 10000, so L comes before N; "5th" and "Class 5" are both 5, and
    // the digit sorts before the letter.
    void levelComparison_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("2nd before 10th") << "2nd" << "10th" << -1;
        QTest::newRow("12th before Nursery") << "12th" << "Nursery" << -1;
        QTest::newRow("12th before LKG") << "12th" << "LKG" << -1;
        QTest::newRow("LKG before Nursery") << "LKG" << "Nursery" << -1;
        QTest::newRow("5th before Class 5") << "5th" << "Class 5" << -1;
        QTest::newRow("letter case ignored") << "class 5" << "Class 5" << 0;
        // 9999 is still below the 10000 given to names without digits, so the number wins even
        // though "Annex" comes first in the alphabet.
        QTest::newRow("9999 before a name without digits") << "Class 9999" << "Annex" << -1;
    }

    void levelComparison()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int got = compareLevel(a, b);
        // Only the sign of the result is part of the rule, so it is reduced to -1, 0 or 1. A
        // result of -7 becomes 0 - 1 = -1.
        QCOMPARE((got > 0) - (got < 0), sign);
        // Swapping the names must flip the sign. A comparison that breaks this cannot be used for
        // sorting, where the outcome would then depend on the starting order.
        const int back = compareLevel(b, a);
        QCOMPARE((back > 0) - (back < 0), -sign);
    }

    // The two orders are separate rules: the same names rank differently.
    void theTwoOrdersDiffer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("studentLevel");
        QTest::addColumn<qint64>("classLevel");
        QTest::newRow("Nursery: first for students, last for classes") << "Nursery" << -4 << qint64(10000);
        QTest::newRow("UKG") << "UKG" << -2 << qint64(10000);
        QTest::newRow("Class IX") << "Class IX" << 999 << qint64(10000);
        // The student order stops at the level word and gives -4, while the class order looks only
        // for digits and gives 2.
        QTest::newRow("digits in a later word") << "Nursery 2" << -4 << qint64(2);
        // This row and the next give the same number in both orders. In the rows above, the orders
        // part over a level word or a name without digits.
        QTest::newRow("glued digits") << "std3rd" << 3 << qint64(3);
        QTest::newRow("second run") << "B12 3" << 12 << qint64(12);
    }

    void theTwoOrdersDiffer()
    {
        QFETCH(QString, name);
        QFETCH(int, studentLevel);
        QFETCH(qint64, classLevel);
        QCOMPARE(extractClassLevel(name), studentLevel);
        QCOMPARE(levelOrder(name), classLevel);
    }

    void trimming_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks") << "  Asha  " << "Asha";
        // U+FEFF does not count as white space for Qt, so QString::trimmed() alone would leave it
        // in place.
        QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + "Asha" << "Asha";
        // Blanks and marks are mixed at both ends, so they have to be stripped as one set. Taking
        // off the blanks first and the marks afterwards would leave "Asha\t".
        QTest::newRow("mark and blanks both ends") << QString(" ") + QChar(0xFEFF) + "Asha\t" + QChar(0xFEFF) << "Asha";
        QTest::newRow("no-break and ideographic space") << QString(QChar(0x00A0)) + "Asha" + QChar(0x3000) << "Asha";
        QTest::newRow("inner mark kept") << QString("As") + QChar(0xFEFF) + "ha" << QString("As") + QChar(0xFEFF) + "ha";
        QTest::newRow("only blanks") << QString(QChar(0xFEFF)) + " " << "";
    }

    void trimming()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(trimText(text), expected);
    }

    // The id may be a number or a text, under id, class_id or classId. 0 is the answer when
    // nothing usable is found.
    void safeIds_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<qint64>("id");
        QTest::newRow("integer id") << R"({"id":7})" << qint64(7);
        QTest::newRow("fraction cut off") << R"({"id":7.9})" << qint64(7);
        // The fraction is cut towards zero: -2.5 gives -2, where rounding down would give -3.
        QTest::newRow("negative fraction cut off") << R"({"id":-2.5})" << qint64(-2);
        QTest::newRow("text") << R"({"id":"12"})" << qint64(12);
        QTest::newRow("text with blanks") << R"({"id":" 12 "})" << qint64(12);
        // A text must be a whole number. The number 7.9 is cut to 7, but the text "12.5" is
        // refused and gives 0.
        QTest::newRow("decimal text") << R"({"id":"12.5"})" << qint64(0);
        QTest::newRow("class_id") << R"({"class_id":4})" << qint64(4);
        QTest::newRow("classId") << R"({"classId":"5"})" << qint64(5);
        // The key decides, not its place in the row: id wins although classId is written first.
        QTest::newRow("id first") << R"({"classId":5,"id":3})" << qint64(3);
        // A null id counts as missing, so the next key is tried and gives 8.
        QTest::newRow("null id falls through") << R"({"id":null,"class_id":8})" << qint64(8);
        QTest::newRow("missing") << R"({"name":"x"})" << qint64(0);
        QTest::newRow("letters") << R"({"id":"abc"})" << qint64(0);
        // A boolean is not taken for a number, so true gives 0 and not 1.
        QTest::newRow("flag") << R"({"id":true})" << qint64(0);
    }

    void safeIds()
    {
        QFETCH(QString, row);
        QFETCH(qint64, id);
        QCOMPARE(safeClassId(Json::parse(row.toStdString())), id);
    }

    // An empty text in the expected lists is Kiran's row, which has no name key. It shows where
    // that row lands, not a missing result.
    void searchAndOrder_data()
    {
        QTest::addColumn<bool>("students");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("sortKey");
        QTest::addColumn<QStringList>("expected");
        // The sort key is passed but has no effect outside student mode; the rows keep the order
        // they came in.
        QTest::newRow("staff keep the backend's order") << false << "" << "class_asc" << QStringList{"Zoe", "Asha", "", "Bina", "Neel"};
        QTest::newRow("name, trimmed and lower-cased") << false << "  ZO " << "class_asc" << QStringList{"Zoe"};
        QTest::newRow("inside the e-mail") << false << "@north" << "class_asc" << QStringList{"Asha"};
        // The digits are Asha's phone number, so a search that looked at phones would return her.
        QTest::newRow("never the phone") << false << "98765" << "class_asc" << QStringList{};
        QTest::newRow("student_name searched") << false << "kiran" << "class_asc" << QStringList{""};
        QTest::newRow("nothing matches") << false << "xyz" << "class_asc" << QStringList{};
        // The levels are Neel -4, Bina 2, Asha and Zoe 5, Kiran 999. Bina counts by
        // class_level_name; with the 9 of her class_name she would come after Zoe.
        QTest::newRow("students by class, ascending") << true << "" << "class_asc"
                                                      << QStringList{"Neel", "Bina", "Asha", "Zoe", ""};
        // Not the ascending list turned round: the levels run downwards, but Asha still comes
        // before Zoe within Class 5.
        QTest::newRow("students by class, descending") << true << "" << "class_desc"
                                                       << QStringList{"", "Asha", "Zoe", "Bina", "Neel"};
        // The empty text stands between Bina and Neel because that row is sorted as Kiran, by its
        // student_name.
        QTest::newRow("students by name A to Z") << true << "" << "name_asc" << QStringList{"Asha", "Bina", "", "Neel", "Zoe"};
        QTest::newRow("students by name Z to A") << true << "" << "name_desc" << QStringList{"Zoe", "Neel", "", "Bina", "Asha"};
        // The letter a keeps Bina, Asha and Kiran in their sorted order. Zoe drops out although
        // her class_name contains an a, so the class is not searched.
        QTest::newRow("search after the sort") << true << "a" << "class_asc" << QStringList{"Bina", "Asha", ""};
    }

    void searchAndOrder()
    {
        QFETCH(bool, students);
        QFETCH(QString, field);
        QFETCH(QString, sortKey);
        QFETCH(QStringList, expected);
        // Zoe and Asha share Class 5; Neel is in Nursery, Bina in Class 2 (by class_level_name),
        // Kiran has only student_name and no class.
        const auto rows = rowsOf(R"([
            {"name":"Zoe","email":"zoe@x.test","phone":"1","class_name":"Class 5 - B"},
            {"name":"Asha","email":"asha@north.test","phone":"98765","class_name":"Class 5 - A"},
            {"student_name":"Kiran","email":"","phone":"2"},
            {"name":"Bina","class_level_name":"Class 2","class_name":"Class 9"},
            {"name":"Neel","class_name":"Nursery"}])");
        // The result is a list of positions in rows, in the order to be shown; rows itself is
        // neither sorted nor filtered.
        const std::vector<int> shown = visibleRowIndices(rows, students, searchQueryOf(field), sortKey);
        QStringList names;
        for (int i : shown)
            names << json::textOf(rows[i], {"name"});
        QCOMPARE(names, expected);
    }

    // Pupils of one class are listed A to Z in both class orders.
    void oneClassAlwaysAToZ_data()
    {
        QTest::addColumn<QString>("sortKey");
        QTest::newRow("class_asc") << "class_asc";
        QTest::newRow("class_desc") << "class_desc";
    }

    void oneClassAlwaysAToZ()
    {
        QFETCH(QString, sortKey);
        // "5th" and "Class 5" are both level 5, so the three pupils form one group whatever the
        // spelling. They are listed here out of order, so keeping the input order would fail.
        const auto rows = rowsOf(R"([{"name":"meera","class_name":"Class 5"},{"name":"Arjun","class_name":"Class 5"},
                                    {"name":"Kabir","class_name":"5th"}])");
        // The empty query keeps each row. The brackets round the expected list are needed because
        // QCOMPARE is a macro and would split its arguments at the commas.
        QCOMPARE(namesAt(rows, visibleRowIndices(rows, true, {}, sortKey)), (QStringList{"Arjun", "Kabir", "meera"}));
    }
};

// Runs on a QCoreApplication alone, so these tests need no display; a test that creates a widget
// cannot be added here without changing the macro.
QTEST_GUILESS_MAIN(AdminUsersRulesTest)
#include "test_admin_users_rules.moc"
