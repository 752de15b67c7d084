/*
 * Checks how user and student records are built from backend JSON, written to a stored JSON form
 * and read back from it. The tests pin down two readers with different rules: fromApi takes many
 * key spellings and loose value types and fills in defaults, while fromJson refuses wrongly typed
 * colours, location ids and student lists. Most tests are tables of small JSON texts spliced into
 * a user, built into a record and compared field by field or through toJson. The round-trip test
 * joins both sides: what toJson writes, fromJson must read back as an equal record. No state is
 * shared between tests, so rows can be added or reordered freely.
 */
#include "services/session_records.h"
#include "support/environment.h"

using namespace qb;

namespace {

// For JSON literals written in this file; a text that does not parse is a mistake in the test
// itself, so it stops at the assertion instead of being reported as a test failure.
Json parsed(const char *text)
{
    auto value = parseJson(std::string_view(text));
    Q_ASSERT(value);
    return *value;
}

// Appends extraFields to a valid parent user, so a test spells out only the members it is about.
// They are bare members without braces or a leading comma: "ads_enabled":1 gives
// {"id":7,"role":"parent","name":"Asha","ads_enabled":1}. The pointer is read at once and must not
// be null.
Json apiUser(const char *extraFields)
{
    std::string text = "{\"id\":7,\"role\":\"parent\",\"name\":\"Asha\"";
    // Without this check an empty extraFields would leave a comma before the closing brace, which
    // is not valid JSON.
    if (*extraFields)
        text += std::string(",") + extraFields;
    return parsed((text + "}").c_str());
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named like another with _data added fills
// the table that the other is run over, once per row. QFETCH finds a column by its name and type,
// so both must match the addColumn call.
class SessionRecordsTest : public QObject
{
    Q_OBJECT
private slots:
    // The value column holds JSON text rather than a bare word, so the quotes belong to it. That
    // lets null and the number 3 stand in the same table as the role words.
    void roleWords_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("role"); // -1: refused
        // The role goes in as an int because the refused rows need -1, which is no UserRole.
        const auto row = [](const char *name, const char *value, UserRole role) {
            QTest::newRow(name) << QString::fromUtf8(value) << int(role);
        };
        row("parent", R"("parent")", UserRole::parent);
        row("teacher upper", R"("TEACHER")", UserRole::teacher);
        row("admin", R"("admin")", UserRole::admin);
        row("administrator", R"("Administrator")", UserRole::admin);
        row("driver", R"("driver")", UserRole::driver);
        row("reception", R"("reception")", UserRole::receptionist);
        row("receptionist", R"("receptionist")", UserRole::receptionist);
        // Letter case and outer blanks are ignored here, and the inner blank is accepted as part
        // of the role word.
        row("office executive spaced and blank-padded", R"("  Office Executive ")", UserRole::officeExecutive);
        row("office_executive", R"("office_executive")", UserRole::officeExecutive);
        // The stored form writes roles in this camel-case spelling, so the parser has to take it
        // as well as the backend's words.
        row("officeExecutive stored form", R"("officeExecutive")", UserRole::officeExecutive);
        row("librarian", R"("librarian")", UserRole::librarian);
        row("library staff", R"("library staff")", UserRole::libraryStaff);
        row("libraryStaff stored form", R"("libraryStaff")", UserRole::libraryStaff);
        row("hostel_warden", R"("hostel_warden")", UserRole::hostelWarden);
        row("security guard", R"("Security Guard")", UserRole::securityGuard);
        row("accountant", R"("accountant")", UserRole::accountant);
        row("mess_manager", R"("mess_manager")", UserRole::messManager);
        // This word has no role of its own: it shares hostelStaff, and so is stored as hostelStaff
        // afterwards.
        row("maintenance is hostel staff", R"("Maintenance")", UserRole::hostelStaff);
        row("hostelStaff stored form", R"("hostelStaff")", UserRole::hostelStaff);
        row("super_admin", R"("super_admin")", UserRole::superAdmin);
        row("superAdmin stored form", R"("superAdmin")", UserRole::superAdmin);
        QTest::newRow("student is no role") << R"("student")" << -1;
        // A blank does not stand for an underscore in every role: "library staff" is accepted
        // above, but only super_admin and superAdmin name this one.
        QTest::newRow("super admin with a blank") << R"("super admin")" << -1;
        QTest::newRow("empty") << R"("")" << -1;
        QTest::newRow("null") << "null" << -1;
        QTest::newRow("number") << "3" << -1;
    }
    void roleWords()
    {
        QFETCH(QString, value);
        QFETCH(int, role);
        const Json v = *parseJson(value.toUtf8());
        if (role < 0) {
            // Caught by hand instead of with QVERIFY_THROWS_EXCEPTION because the message is
            // checked too; every refused value, null and numbers included, gets the same one.
            try {
                parseRole(&v);
                QFAIL("role accepted");
            } catch (const RecordFormatError &e) {
                QCOMPARE(e.message(), QStringLiteral("Unrecognized user role"));
            }
            // A refused row ends here; going on would call parseRole again, outside the try block.
            return;
        }
        QCOMPARE(int(parseRole(&v)), role);
    }

    // A role has no default in either form, unlike the name or the colours: a record without one
    // is refused.
    void missingRoleFailsBothBuilds()
    {
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, AppUser::fromApi(parsed(R"({"id":1})")));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, AppUser::fromJson(parsed(R"({"id":"1"})")));
        // "user_type" stands in for "role" from the backend.
        QCOMPARE(AppUser::fromApi(parsed(R"({"user_type":"teacher"})")).role, UserRole::teacher);
    }

    void flagReading_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        // The readers themselves are tested with the JSON module; these rows show each flag
        // field reads through them.
        QTest::newRow("YES with blanks") << R"("  YES ")" << true;
        // Any number but zero should count as set; 2 guards against a comparison with 1.
        QTest::newRow("2") << "2" << true;
        QTest::newRow("text no") << R"("no")" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("null") << "null" << false;
    }
    // Each row goes through four fields at once, under snake-case, camel-case and nested keys, so
    // a field wired to a stricter reader fails on its own line.
    void flagReading()
    {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        const std::string v = value.toStdString();
        QCOMPARE(AppUser::fromApi(apiUser(("\"can_access_fees\":" + v).c_str())).canAccessFees, expected);
        QCOMPARE(AppUser::fromApi(apiUser(("\"canAccessPayroll\":" + v).c_str())).canAccessPayroll, expected);
        QCOMPARE(AppUser::fromApi(apiUser(("\"hostel_enabled\":" + v).c_str())).hostelEnabled, expected);
        // With no top-level ads key in the user, the value has to come from the school object.
        QCOMPARE(AppUser::fromApi(apiUser(("\"school\":{\"ads_enabled\":" + v + "}").c_str())).adsEnabled, expected);
    }

    // In the rows with present false the expected 0 is never compared; what counts there is that
    // the field stays empty.
    void wholeNumberReading_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("whole") << "12" << true << qint64(12);
        QTest::newRow("text") << R"("12")" << true << qint64(12);
        // Text is read only when the whole of it is an integer: "12" gives 12, while "12.5" gives
        // no value instead of being cut to 12.
        QTest::newRow("text fraction") << R"("12.5")" << false << qint64(0);
        // The JSON type decides, not the value: a number written with a fraction is refused even
        // when the fraction is zero.
        QTest::newRow("real 12.0") << "12.0" << false << qint64(0);
        QTest::newRow("null") << "null" << false << qint64(0);
    }
    void wholeNumberReading()
    {
        QFETCH(QString, value);
        QFETCH(bool, present);
        QFETCH(qint64, expected);
        const std::string v = value.toStdString();
        // One spelling is camel case and two are snake case, so the row's value also passes
        // through both key forms.
        const AppUser user = AppUser::fromApi(
            apiUser(("\"school\":{\"country_id\":" + v + ",\"stateId\":" + v + ",\"city_id\":" + v + "}").c_str()));
        for (const auto &id : {user.schoolCountryId, user.schoolStateId, user.schoolCityId}) {
            QCOMPARE(id.has_value(), present);
            if (present)
                QCOMPARE(*id, expected);
        }
        // The student's age must follow the same rows as the location ids.
        const Student student = Student::fromApi(parsed(("{\"id\":1,\"age\":" + v + "}").c_str()));
        QCOMPARE(student.age.has_value(), present);
        if (present)
            QCOMPARE(*student.age, expected);
    }

    void fromApiFields_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("id from uuid") << R"({"uuid":"u-1","role":"admin"})" << "id" << "u-1";
        QTest::newRow("numeric id as text") << R"({"id":42,"role":"admin"})" << "id" << "42";
        QTest::newRow("name fallback") << R"({"role":"admin"})" << "name" << "User";
        QTest::newRow("full_name") << R"({"role":"admin","full_name":"R. Iyer"})" << "name" << "R. Iyer";
        // A blank school_name still ends the search: the later key with "Hidden" is not consulted
        // and the product name is used.
        QTest::newRow("school name blank falls to product")
            << R"({"role":"admin","school_name":"   ","schoolName":"Hidden"})" << "schoolName" << "Quillbury";
        // Blanks matter only for deciding whether the name is empty; a name with content keeps its
        // outer blanks, unlike the logo below.
        QTest::newRow("school name kept untrimmed") << R"({"role":"admin","school_name":" Green Vale "})" << "schoolName"
                                                    << " Green Vale ";
        QTest::newRow("organization title") << R"({"role":"admin","organization":{"title":"Trust"}})"
                                            << "schoolName" << "Trust";
        // The same holds inside organization: a blank name is taken as the answer, so the title
        // "Trust" is not reached.
        QTest::newRow("organization blank name hides title")
            << R"({"role":"admin","organization":{"name":" ","title":"Trust"}})" << "schoolName" << "Quillbury";
        QTest::newRow("organization name not text") << R"({"role":"admin","organization":{"name":5}})" << "schoolName"
                                                    << "Quillbury";
        QTest::newRow("logo trimmed") << R"({"role":"admin","logo":"  /img/l.png "})" << "schoolLogoUrl" << "/img/l.png";
        // Logos differ from names here: a blank logo_url is passed over and the school's logo is
        // used.
        QTest::newRow("logo from school") << R"({"role":"admin","logo_url":" ","school":{"logo":"s.png"}})"
                                          << "schoolLogoUrl" << "s.png";
        QTest::newRow("school id") << R"({"role":"admin","schoolId":9})" << "schoolId" << "9";
        QTest::newRow("email none") << R"({"role":"admin"})" << "email" << "";
        // A missing phone is null, while a missing email is empty text; the two must stay distinct
        // in the stored form.
        QTest::newRow("phone none") << R"({"role":"admin","phone":null})" << "phone" << "<none>";
        QTest::newRow("phone number as text") << R"({"role":"admin","phone":9876543210})" << "phone" << "9876543210";
        // Stricter than the access flags, for which text such as "yes" counts: here the text
        // "true" leaves the flag off.
        QTest::newRow("must change is JSON true only") << R"({"role":"admin","must_change_password":"true"})"
                                                       << "passwordMustChange" << "false";
        QTest::newRow("camel must change") << R"({"role":"admin","passwordMustChange":true})" << "passwordMustChange"
                                           << "true";
        QTest::newRow("ads text no") << R"({"role":"admin","ads_enabled":"no"})" << "adsEnabled" << "false";
        QTest::newRow("ads top level when school says no")
            << R"({"role":"admin","school":{"ads_enabled":false},"adsEnabled":1})" << "adsEnabled" << "true";
        QTest::newRow("hostel from school") << R"({"role":"admin","school":{"hostelEnabled":"yes"}})" << "hostelEnabled"
                                            << "true";
        // Presence decides, not truth: the top-level 0 is an answer, so the school's 1 is not
        // looked at.
        QTest::newRow("hostel top level first") << R"({"role":"admin","hostel_enabled":0,"school":{"hostel_enabled":1}})"
                                                << "hostelEnabled" << "false";
    }
    void fromApiFields()
    {
        QFETCH(QString, user);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const AppUser u = AppUser::fromApi(*parseJson(user.toUtf8()));
        // Going through the stored form lets one table check text, flags and null by key name, at
        // the price that a fault in toJson shows up here too.
        const Json stored = u.toJson();
        const Json *value = json::find(stored, field.toStdString());
        // Stops a row whose field is not a stored key before the pointer is used.
        QVERIFY(value);
        QCOMPARE(value->is_null() ? QStringLiteral("<none>") : json::text(value), expected);
        // None of the rows carries a colour, so each user must have the defaults.
        QCOMPARE(u.primaryColor, 0xFF2563EBu);
        QCOMPARE(u.accentColor, 0xFFF97316u);
    }

    void studentsList()
    {
        // An empty "students" list ends the search.
        QVERIFY(AppUser::fromApi(apiUser(R"("students":[],"children":[{"id":1}])")).students.isEmpty());
        // A list under a later key is used when the earlier ones are not lists.
        const AppUser fromChildren =
            AppUser::fromApi(apiUser(R"("students":{"id":1},"children":[{"id":3,"student_name":"Ravi"},"x",{"name":"no id"},{"uuid":"s4"}])"));
        // Four entries go in and two remain: the text "x" is no object and {"name":"no id"} has no
        // id, while a uuid serves as an id.
        QCOMPARE(fromChildren.students.size(), 2);
        QCOMPARE(fromChildren.students[0].name, QStringLiteral("Ravi"));
        QCOMPARE(fromChildren.students[1].id, QStringLiteral("s4"));
        QCOMPARE(fromChildren.students[1].name, QStringLiteral("Student"));
        // The first student kept becomes the active one, its numeric id 3 held as text.
        QCOMPARE(fromChildren.activeStudentId, QStringLiteral("3"));
        // A student without an id is kept when read back from the stored form.
        const AppUser stored = AppUser::fromJson(parsed(R"({"role":"parent","students":[{"name":"No id"},7]})"));
        // The stored form is more lenient about ids: the nameable student without one stays, and
        // only the 7, which is no object, is dropped.
        QCOMPARE(stored.students.size(), 1);
        QCOMPARE(stored.students[0].name, QStringLiteral("No id"));
    }

    void studentFromApiKeys()
    {
        const Student s = Student::fromApi(parsed(
            R"({"student_id":"s1","grade":"5","section":"B","rollNo":12,"fatherName":"F","mother_name":"M","teacherName":"T","dob":"2015-02-01","profilePhotoUrl":"p.jpg","classId":4})"));
        QCOMPARE(s.id, QStringLiteral("s1"));
        QCOMPARE(s.className, QStringLiteral("5"));
        QCOMPARE(s.classId, QStringLiteral("4"));
        QCOMPARE(s.rollNo, QStringLiteral("12"));
        QCOMPARE(s.motherName, QStringLiteral("M"));
        QCOMPARE(s.dateOfBirth, QStringLiteral("2015-02-01"));
        // A date of birth alone does not produce an age.
        QVERIFY(!s.age);
    }

    // Compares the exact text, so the order of the keys, the null or empty form of unset fields
    // and the number format are all fixed. A new or moved field in toJson has to be entered here.
    void storedFormKeyOrder()
    {
        AppUser u;
        u.id = QStringLiteral("7");
        u.role = UserRole::libraryStaff;
        u.name = QStringLiteral("Asha");
        u.schoolId = QStringLiteral("3");
        u.schoolName = QStringLiteral("Green Vale");
        u.email = QStringLiteral("a@b.in");
        Student s;
        s.id = QStringLiteral("11");
        s.name = QStringLiteral("Ravi");
        s.age = 9;
        u.students = {s};
        u.canAccessFees = true;
        u.schoolCityId = 5;
        u.activeStudentId = QStringLiteral("11");
        // The colours are the defaults in decimal: 0xFF2563EB is 4280640491 and 0xFFF97316 is
        // 4294538006. Both are beyond a signed 32-bit integer, so they must be written as unsigned
        // values.
        QCOMPARE(QString::fromStdString(dumpJson(u.toJson())),
                 QStringLiteral(
                     R"({"id":"7","role":"libraryStaff","name":"Asha","schoolId":"3","schoolName":"Green Vale","schoolLogoUrl":"","email":"a@b.in","phone":null,"primaryColor":4280640491,"accentColor":4294538006,)"
                     R"("students":[{"id":"11","name":"Ravi","classId":"","className":"","section":"","rollNo":"","fatherName":"","motherName":"","teacherName":"","dateOfBirth":"","profilePhotoUrl":"","age":9}],)"
                     R"("passwordMustChange":false,"adsEnabled":false,"hostelEnabled":false,"canAccessFees":true,"canAccessPayroll":false,"schoolCountryId":null,"schoolStateId":null,"schoolCityId":5,"activeStudentId":"11"})"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("backendUser");
        // A user with nearly every field filled, in mixed types and with %1 for the role; the
        // second student has only an id and a name, so unset student fields make the trip too.
        const char *parent = R"({"id":"p1","role":"%1","name":"Meera","email":"m@x.in","phone":"98765 43210","school_id":"4",)"
                             R"("school_name":"St. Anne School","school_logo_url":"https://s/l.png","must_change_password":true,"ads_enabled":1,)"
                             R"("can_access_fees":"yes","can_access_payroll":true,"hostel_enabled":"1",)"
                             R"("school":{"country_id":91,"state_id":"12","city_id":3},)"
                             R"("students":[{"id":"s1","name":"Kabir","class_id":2,"class_name":"III","section":"A","roll_no":"4",)"
                             R"("father_name":"F","mother_name":"M","teacher_name":"T","date_of_birth":"2016-05-04","profile_photo_url":"k.jpg","age":"8"},)"
                             R"({"id":"s2","name":"Ira"}]})";
        // Walks the enumeration by number, which relies on its values running without gaps from 0
        // to superAdmin. A role added after superAdmin would not be covered until this bound is
        // moved.
        for (int r = 0; r <= int(UserRole::superAdmin); ++r) {
            const QString name = roleName(UserRole(r));
            QTest::newRow(qPrintable(name)) << r << QString::fromUtf8(parent).arg(name);
        }
        QTest::newRow("bare staff user") << int(UserRole::teacher) << R"({"role":"teacher"})";
    }
    void roundTrip()
    {
        QFETCH(int, role);
        QFETCH(QString, backendUser);
        AppUser original = AppUser::fromApi(*parseJson(backendUser.toUtf8()));
        QCOMPARE(int(original.role), role);
        // fromApi picks the first student, so choosing the second shows that the stored selection
        // is read back and not worked out again. The bare user has no students and keeps an empty
        // id.
        original.activeStudentId = original.students.size() > 1 ? QStringLiteral("s2") : QString();
        // Goes through text and not just the Json value, so the types that numbers get when parsed
        // again are tested as well.
        const std::string stored = dumpJson(original.toJson());
        const AppUser back = AppUser::fromJson(*parseJson(std::string_view(stored)));
        QVERIFY(back == original);
        // Writing the copy again must give the same text, a check that does not depend on which
        // fields operator== compares.
        QCOMPARE(dumpJson(back.toJson()), stored);
    }

    // The rows with a valid role fail for the one field they name. Types that fromApi reads or
    // passes over are errors here: it takes a country id of "12", while the stored form must hold
    // an integer.
    void fromJsonRefuses_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("colour as text") << R"({"role":"parent","primaryColor":"4280640491"})";
        // A whole value is not enough; the number has to be written as an integer.
        QTest::newRow("colour as real") << R"({"role":"parent","accentColor":4294538006.0})";
        QTest::newRow("location id as text") << R"({"role":"parent","schoolCountryId":"12"})";
        QTest::newRow("location id as real") << R"({"role":"parent","schoolCityId":3.5})";
        QTest::newRow("students not a list") << R"({"role":"parent","students":{"id":"1"}})";
        QTest::newRow("unknown role") << R"({"role":"student"})";
        QTest::newRow("not an object") << R"(["parent"])";
    }
    void fromJsonRefuses()
    {
        QFETCH(QString, stored);
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, AppUser::fromJson(*parseJson(stored.toUtf8())));
    }

    // The stored-form reader also takes the backend's snake-case keys and its nested school
    // object, but keeps its own strict rules for values.
    void fromJsonReadsBackendKeyForms()
    {
        const AppUser u = AppUser::fromJson(parsed(
            R"({"role":"Teacher","school_id":5,"school_logo_url":"l.png","must_change_password":true,"school":{"hostelEnabled":true},)"
            R"("can_access_fees":true,"can_access_payroll":"true","primaryColor":null,"students":[{"id":"1","class_id":"c","father_name":"F","date_of_birth":"d"}]})"));
        QCOMPARE(u.role, UserRole::teacher);
        QCOMPARE(u.schoolId, QStringLiteral("5"));
        QCOMPARE(u.schoolLogoUrl, QStringLiteral("l.png"));
        QVERIFY(u.passwordMustChange);
        QVERIFY(u.hostelEnabled);
        QVERIFY(u.canAccessFees);
        QVERIFY(!u.canAccessPayroll); // only the JSON true counts in the stored form
        // A null colour means the default, whereas a colour of the wrong type is refused.
        QCOMPARE(u.primaryColor, AppUser::kDefaultPrimaryColor);
        // A missing name stays empty here; the "User" fallback belongs to fromApi.
        QCOMPARE(u.name, QString());
        QCOMPARE(u.students[0].classId, QStringLiteral("c"));
        QCOMPARE(u.students[0].fatherName, QStringLiteral("F"));
        QCOMPARE(u.students[0].dateOfBirth, QStringLiteral("d"));
    }

    void activeStudent_data()
    {
        QTest::addColumn<QString>("activeId");
        QTest::addColumn<int>("studentCount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none selected") << "" << 2 << "a";
        QTest::newRow("second selected") << "b" << 2 << "b";
        QTest::newRow("unknown id falls to first") << "zz" << 2 << "a";
        QTest::newRow("no students") << "a" << 0 << "<none>";
    }
    void activeStudent()
    {
        QFETCH(QString, activeId);
        QFETCH(int, studentCount);
        QFETCH(QString, expected);
        AppUser u;
        for (int i = 0; i < studentCount; ++i) {
            Student s;
            // Gives the students the ids a, b and so on, which the table's rows refer to.
            s.id = QString(QChar('a' + i));
            u.students.append(s);
        }
        u.activeStudentId = activeId;
        const Student *s = u.activeStudent();
        QCOMPARE(s ? s->id : QStringLiteral("<none>"), expected);
    }
};

QB_TEST_MAIN(SessionRecordsTest)
#include "test_session_records.moc"
