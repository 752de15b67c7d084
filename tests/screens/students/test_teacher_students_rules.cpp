// The rules of the teacher's students screen: what a tile shows, the Class field's ids and
// labels (only an absent or null value passes to the next key), the fields an edit starts from,
// the body of the add and edit sheets and every message of their checks.
#include "screens/students/teacher_students_rules.h"

#include <QtTest>

using namespace qb;
using namespace qb::teacherStudents;
using qb::Json;

// Qt Test carries table columns as QVariant, so QFETCH needs both types declared. The macro has to
// stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(qb::Json)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

StudentFields filled()
{
    StudentFields f;
    f.name = QStringLiteral("  Asha Rao ");
    f.roll = QStringLiteral("4");
    f.admission = QStringLiteral("ADM-9");
    f.aadhaar = QStringLiteral("123412341234");
    f.dateOfBirth = QStringLiteral("2012-05-04");
    f.father = QStringLiteral("Ravi Rao");
    // A null string has to appear in the body as "mother_name":"" and not as JSON null.
    f.mother = QString();
    f.email = QStringLiteral(" ravi@example.com ");
    f.phone = QStringLiteral("9123456780");
    return f;
}

} // namespace

// Tests plain functions by table: a slot ending in _data supplies the rows, and the slot of the
// same name runs once per row. No screen, session or backend takes part, so a failure here points
// at the rules themselves.
class TeacherStudentsRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void tile_data()
    {
        QTest::addColumn<Json>("row");
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The number 8 and the text "A" are joined with the roll number into one subtitle. The
        // letter is upper-cased for the avatar while the title keeps "asha" as stored.
        QTest::newRow("class, section and roll") << Json::parse(R"({"name":"asha","class_name":8,"section":"A","roll_no":12})")
                                                 << "" << "A" << "asha" << "8 - Section A - Roll #12";
        QTest::newRow("only a name") << Json::parse(R"({"name":"Ira"})") << "" << "I" << "Ira" << "";
        // With no name the title falls back to "Student", and the letter S follows from it.
        QTest::newRow("no name, no photo") << Json::parse(R"({"roll_no":"3"})") << "" << "S" << "Student" << "Roll #3";
        QTest::newRow("null name") << Json::parse(R"({"name":null,"section":"B"})") << "" << "S" << "Student" << "Section B";
        // An empty name is a present value, so the title stays empty instead of becoming
        // "Student". The letter still falls back to S.
        QTest::newRow("empty name stays empty") << Json::parse(R"({"name":""})") << "" << "S" << "" << "";
        QTest::newRow("photo trimmed") << Json::parse(R"({"name":"Kabir","profile_photo_url":"  uploads/k.jpg "})")
                                       << "uploads/k.jpg" << "K" << "Kabir" << "";
        QTest::newRow("blank photo") << Json::parse(R"({"name":"Kabir","profile_photo_url":"  "})") << "" << "K" << "Kabir" << "";
        // An empty class and a null section leave no stray separators behind. The number 7.0 keeps
        // its decimal and reads "Roll #7.0".
        QTest::newRow("empty parts left out") << Json::parse(R"({"name":"Zoya","class_name":"","section":null,"roll_no":7.0})")
                                              << "" << "Z" << "Zoya" << "Roll #7.0";
    }
    void tile()
    {
        QFETCH(Json, row);
        QFETCH(QString, photo);
        QFETCH(QString, letter);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const Tile t = tileOf(row);
        QCOMPARE(t.photo, photo);
        QCOMPARE(t.letter, letter);
        QCOMPARE(t.title, title);
        QCOMPARE(t.subtitle, subtitle);
    }

    // Only the id is compared here. Names and sections are in the rows to show that they have no
    // bearing on it.
    void classIds_data()
    {
        QTest::addColumn<Json>("row");
        QTest::addColumn<std::optional<qint64>>("id");
        using Id = std::optional<qint64>;
        QTest::newRow("name and section") << Json::parse(R"({"id":5,"name":"8","section":"A"})") << Id(5);
        QTest::newRow("empty name is not replaced") << Json::parse(R"({"id":6,"name":"","class_name":"Nine","section":"B"})")
                                                    << Id(6);
        QTest::newRow("id alone") << Json::parse(R"({"id":7})") << Id(7);
        QTest::newRow("null name passes on") << Json::parse(R"({"id":8,"name":null,"class_name":"Class 3","sec":"C"})")
                                             << Id(8);
        // Text that holds a whole number counts as an id, so "9" gives 9.
        QTest::newRow("title, no section") << Json::parse(R"({"class_id":"9","title":" Nursery "})") << Id(9);
        QTest::newRow("empty section is not replaced") << Json::parse(R"({"id":4,"name":"4","section":"","class_section":"D"})")
                                                       << Id(4);
        QTest::newRow("null id passes to class_id") << Json::parse(R"({"id":null,"class_id":11,"name":"11"})") << Id(11);
        QTest::newRow("classId last") << Json::parse(R"({"classId":"12","name":"12"})") << Id(12);
        // "7a" is present and not null, so class_id 3 is not tried and the result is no id at all.
        QTest::newRow("id not whole") << Json::parse(R"({"id":"7a","class_id":3,"name":"X"})") << Id();
        // A decimal is refused even when its fraction is zero: 5.0 gives no id.
        QTest::newRow("decimal id") << Json::parse(R"({"id":5.0,"name":"X"})") << Id();
        QTest::newRow("no id") << Json::parse(R"({"name":"X"})") << Id();
    }
    void classIds()
    {
        QFETCH(Json, row);
        QFETCH(std::optional<qint64>, id);
        QCOMPARE(classId(row), id);
    }

    // The row here is a student, so its own "id" must not be taken for a class. {"id":4} gives
    // nothing, while {"id":5,"classId":"3"} gives 3.
    void editClassId_data()
    {
        QTest::addColumn<Json>("row");
        QTest::addColumn<std::optional<qint64>>("id");
        using Id = std::optional<qint64>;
        QTest::newRow("class_id number") << Json::parse(R"({"class_id":4,"classId":9})") << Id(4);
        QTest::newRow("class_id text") << Json::parse(R"({"class_id":"4"})") << Id(4);
        QTest::newRow("null passes to classId") << Json::parse(R"({"class_id":null,"classId":9})") << Id(9);
        QTest::newRow("classId text") << Json::parse(R"({"id":5,"classId":"3"})") << Id(3);
        QTest::newRow("not whole") << Json::parse(R"({"class_id":"four"})") << Id();
        QTest::newRow("absent") << Json::parse(R"({"id":4})") << Id();
    }
    void editClassId()
    {
        QFETCH(Json, row);
        QFETCH(std::optional<qint64>, id);
        QCOMPARE(editClassIdOf(row), id);
    }

    // The expected bodies are compared as text, so key order is part of the test: class_id first,
    // the shared fields next and the password last.
    void body_data()
    {
        QTest::addColumn<std::optional<qint64>>("classId");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        using Id = std::optional<qint64>;
        // The part that the three expected bodies share, without its braces, so that class_id can
        // go before it and the password after it.
        const QString common = QStringLiteral(R"("name":"Asha Rao","roll_no":"4","admission_number":"ADM-9",)"
                                              R"("aadhaar_number":"123412341234","date_of_birth":"2012-05-04","father_name":"Ravi Rao",)"
                                              R"("mother_name":"","parent_email":"ravi@example.com","parent_phone":"9123456780")");
        QTest::newRow("a class, no password") << Id(7) << "" << (QStringLiteral(R"({"class_id":7,)") + common + "}");
        // Having no class keeps the key with a null value, while a password of three blanks leaves
        // its key out altogether.
        QTest::newRow("no class is null") << Id() << "   " << (QStringLiteral(R"({"class_id":null,)") + common + "}");
        QTest::newRow("password trimmed, last") << Id(7) << " secret1 "
                                                << (QStringLiteral(R"({"class_id":7,)") + common + R"(,"password":"secret1"})");
    }
    void body()
    {
        QFETCH(std::optional<qint64>, classId);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        StudentFields f = filled();
        f.password = password;
        QCOMPARE(QString::fromStdString(studentBody(classId, f).dump()), expected);
    }

    // One table serves five checks. The "check" column picks the function, "second" matters only
    // to the parents and document checks, and an empty message means the input passes.
    void messages_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("parents: both blank") << "parents" << " " << "" << "Father or mother name is required";
        QTest::newRow("parents: father") << "parents" << "Ravi" << "" << "";
        QTest::newRow("parents: mother") << "parents" << "" << "Rita" << "";
        QTest::newRow("add phone: empty") << "addPhone" << "  " << "" << "Parent phone is required";
        QTest::newRow("add phone: five digits") << "addPhone" << "98765" << "" << "Enter 10 digit mobile number";
        // Ten characters are not enough: "98765abcde" has only five digits and is refused.
        QTest::newRow("add phone: letters") << "addPhone" << "98765abcde" << "" << "Enter 10 digit mobile number";
        QTest::newRow("add phone: ten digits") << "addPhone" << "9876543210" << "" << "";
        // An edit may leave the phone empty, whereas the add above requires one. Once something is
        // entered, both ask for ten digits.
        QTest::newRow("edit phone: empty passes") << "editPhone" << "" << "" << "";
        QTest::newRow("edit phone: five digits") << "editPhone" << "98765" << "" << "Enter 10 digit mobile number";
        QTest::newRow("edit phone: ten digits") << "editPhone" << "9876543210" << "" << "";
        QTest::newRow("password: blank passes") << "password" << "   " << "" << "";
        QTest::newRow("password: five") << "password" << "abcde" << "" << "Password must be at least 6 characters";
        // The length is taken after trimming: nine characters were typed, but five remain and six
        // are needed.
        QTest::newRow("password: five between blanks") << "password" << "  abcde  " << "" << "Password must be at least 6 characters";
        QTest::newRow("password: six") << "password" << "abcdef" << "" << "";
        // For the document check, any non-empty "first" stands for a chosen file. A title of
        // blanks counts as no title.
        QTest::newRow("document: chosen, no title") << "document" << "chosen" << " " << "Enter a title for the chosen document";
        QTest::newRow("document: chosen, titled") << "document" << "chosen" << "Birth certificate" << "";
        QTest::newRow("document: none chosen") << "document" << "" << "" << "";
    }
    void messages()
    {
        QFETCH(QString, check);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        QString got;
        // A new check needs its own branch, because a name that matches none of these goes to the
        // document check.
        if (check == QLatin1String("parents"))
            got = parentNamesMessage(first, second);
        else if (check == QLatin1String("addPhone"))
            got = addParentPhoneMessage(first);
        else if (check == QLatin1String("editPhone"))
            got = editParentPhoneMessage(first);
        else if (check == QLatin1String("password"))
            got = editPasswordMessage(first);
        else
            got = documentTitleMessage(!first.isEmpty(), second);
        QCOMPARE(got, message);
    }
};

// The guiless main creates a QCoreApplication, which is enough since no widget is used, so the
// test needs no display.
QTEST_GUILESS_MAIN(TeacherStudentsRulesTest)
#include "test_teacher_students_rules.moc"
