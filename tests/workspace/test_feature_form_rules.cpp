// The workspace form's rules as tables: the value readers, the pickers' ids and labels, which
// control a field gets, the required checks and the body that a save sends.

#include "workspace/feature_form_rules.h"
#include "workspace/feature_registers.h"
#include "support/environment.h"

#include <QRegularExpression>
#include <QTest>

using namespace qb;
using namespace qb::featureForm;

namespace {

// Turns a table's JSON text into a value. The text must be valid JSON, since the parse result is
// dereferenced right after the assertion. The tables write their literals as JSON, so a text value
// carries its own quotes: `"1"` in quotes is a string, while a bare 1 is a number.
Json jsonOf(const char *text)
{
    auto value = parseJson(std::string_view(text));
    Q_ASSERT(value);
    return *value;
}

// Writes ids with single spaces between them, in list order, so a table can state an expected list
// as plain text: 3 and 5 become "3 5". An empty list gives an empty string, which is how the rows
// say that no id was accepted.
QString idsText(const QList<qint64> &ids)
{
    QStringList parts;
    for (const qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(' '));
}

// Sets just the key and the label; the other members keep their defaults. A caller then switches
// on the one picker flag it needs, and a field left as it comes, such as the note, ends up as a
// plain text control.
FeatureField field(const char *key, const char *label)
{
    FeatureField f;
    f.key = QString::fromLatin1(key);
    f.label = QString::fromLatin1(label);
    return f;
}

// A register for every picker: a target, class, student and staff pickers, a book, a room and
// a subject, and an attachment.
FeatureScreenConfig pickerConfig(bool classTargeted = false, bool subjectTargeted = false)
{
    // The order in which fields are added here matters. The control tests list their results in
    // field order, and the expected bodies list the keys in that order too.
    FeatureScreenConfig c;
    c.title = QStringLiteral("Duty Roster");
    c.listPath = c.createPath = QStringLiteral("/duties");
    FeatureField target = field("target_type", "Assign To");
    target.targetType = true;
    FeatureField cls = field("class_id", "Class");
    cls.classPicker = true;
    FeatureField student = field("student_id", "Student");
    student.studentPicker = true;
    FeatureField staff = field("staff_id", "Staff");
    staff.staffPicker = true;
    FeatureField note = field("note", "Note");
    c.fields = {target, cls, student, staff, note};
    c.classTargeted = classTargeted;
    // The subject field exists just for subject targeting and goes last, so the first five fields
    // keep their places and the expected results of the other configurations do not shift.
    if (subjectTargeted) {
        FeatureField subject = field("subject", "Subject");
        subject.subjectPicker = true;
        c.fields << subject;
        c.subjectTargeted = true;
    }
    return c;
}

// Three shapes of class record: a name with a section, a blank section, and `class_name` in place
// of `name`. The labels that the body rows expect come from here, for example "Grade 5 - A" for id
// 1 and "Grade 7 - B" for id 3.
const std::vector<Json> kClasses = {jsonOf(R"({"id": 1, "name": "Grade 5", "section": "A"})"),
                                    jsonOf(R"({"id": 2, "name": "Grade 6", "section": ""})"),
                                    jsonOf(R"({"id": 3, "class_name": "Grade 7", "section": "B"})")};
// Id 11 has no name on purpose: its label falls back to "Subject", and the subject targeting row
// expects that word in the joined names.
const std::vector<Json> kSubjects = {jsonOf(R"({"id": 10, "name": "Maths"})"), jsonOf(R"({"id": 11})"),
                                     jsonOf(R"({"id": 12, "name": "Science"})")};

} // namespace

// Qt Test runs the private slots one by one. A slot with a `_data` partner is called once for each
// row of that partner's table, and `QFETCH` reads the columns by name, so a column's name and type
// must agree in both. The slots build their own form state, so no case depends on an earlier one.
// They follow a form's life: values are read, controls chosen, required fields checked, the body
// built, and edited items and loaded lists applied.
class FeatureFormRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Pins a narrow reading of yes: the boolean true, the integer 1, and the texts yes, true and
    // 1. Everything else in the table is false, the number 2 included, so this is not the usual
    // "nonzero is true" rule.
    void truthyValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("zero") << "0" << false;
        // The raw string holds the quotes as well, so this is JSON text with a space on both
        // sides. It shows that text is trimmed and compared without regard to case.
        QTest::newRow("text yes, spaced") << R"(" Yes ")" << true;
        QTest::newRow("text TRUE") << R"("TRUE")" << true;
        QTest::newRow("text no") << R"("no")" << false;
        QTest::newRow("text 1") << R"("1")" << true;
        QTest::newRow("two") << "2" << false;
        // JSON parsing keeps 1.0 as a floating-point number, apart from the integer 1, and the
        // rule turns it down even though the two are numerically equal.
        QTest::newRow("one point zero") << "1.0" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("list") << "[1]" << false;
    }
    void truthyValues()
    {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid while `jsonOf` reads it. Storing the pointer in a variable first would leave
        // it dangling.
        QCOMPARE(truthy(jsonOf(value.toUtf8().constData())), expected);
    }

    // The same id list can arrive as a real array, as text holding a JSON array, as
    // comma-separated text or as a single value. The rows require the same ids from each form,
    // with unusable pieces dropped instead of failing the whole list.
    void parsedIds_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("json array text") << R"("[3,5]")" << "3 5";
        QTest::newRow("comma text") << R"("3,5")" << "3 5";
        QTest::newRow("mixed list") << R"([3, "5"])" << "3 5";
        QTest::newRow("single text") << R"("7")" << "7";
        QTest::newRow("single number") << "7" << "7";
        QTest::newRow("spaced pieces, junk dropped") << R"(" 3 , x, 5 ,")" << "3 5";
        // 2.5 is dropped, not cut down to 2, and neither null nor "a" leaves a zero behind. The
        // text " 4 " counts once trimmed, so five entries give two ids.
        QTest::newRow("list with junk and decimals") << R"([1, "a", 2.5, null, " 4 "])" << "1 4";
        QTest::newRow("json array of texts") << "\"[\\\"8\\\", \\\"z\\\"]\"" << "8";
        // An object is not an id list, so its text is treated like comma text. It has no comma,
        // the single piece is not a number, and the result is empty.
        QTest::newRow("json object text splits") << "\"{\\\"a\\\": 1}\"" << "";
        QTest::newRow("empty text") << R"("  ")" << "";
        QTest::newRow("null") << "null" << "";
    }
    void parsedIds()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(idsText(parseIds(jsonOf(value.toUtf8().constData()))), expected);
    }

    // Covers the fallback order for each kind of record: which key wins, what joins the parts, and
    // which word stands in when nothing usable is there. The id column is text so that an empty
    // string can mean "no id".
    void labels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("id");
        QTest::newRow("class name and section") << "class" << R"({"id": 4, "name": " Grade 5 ", "section": "A"})" << "Grade 5 - A" << "4";
        // The id comes from the second key and is text, yet it must still be read as the number 9.
        QTest::newRow("class by class_name and class_id") << "class" << R"({"class_id": "9", "class_name": "Grade 8"})" << "Grade 8" << "9";
        QTest::newRow("class section only") << "class" << R"({"id": 1, "section": "B"})" << "Section B" << "1";
        // An id that is not a number gives no id at all, while the label still falls back to a
        // word, so the two are judged separately.
        QTest::newRow("class nothing") << "class" << R"({"id": "x"})" << "Class" << "";
        QTest::newRow("user name and email") << "user" << R"({"id": 2, "name": "Asha", "email": "a@s.in"})" << "Asha - a@s.in" << "2";
        QTest::newRow("user email only") << "user" << R"({"user_id": 3, "email": "a@s.in"})" << "a@s.in" << "3";
        QTest::newRow("user nothing") << "user" << R"({"id": 2})" << "Teacher" << "2";
        // The role is trimmed and added even when the name itself is a fallback, which gives
        // "Teacher - librarian".
        QTest::newRow("staff nothing with role") << "staff" << R"({"id": 2, "role": " librarian "})" << "Teacher - librarian" << "2";
        QTest::newRow("staff role_name first") << "staff" << R"({"id": 2, "name": "Ravi", "role_name": "Warden", "role": "x"})" << "Ravi - Warden" << "2";
        // Both numbers are present, and the accession number wins; the next row shows the ISBN
        // used when it is absent.
        QTest::newRow("book title and accession") << "book" << R"({"id": 5, "title": "Ramayana", "accession_no": "AC-1", "isbn": "978"})" << "Ramayana - AC-1" << "5";
        QTest::newRow("book name and isbn") << "book" << R"({"book_id": 6, "book_name": "Gita", "isbn": "978"})" << "Gita - 978" << "6";
        QTest::newRow("book nothing") << "book" << R"({"id": 7})" << "Book" << "7";
        QTest::newRow("room number building floor") << "room" << R"({"id": 8, "room_number": "101", "building_name": "North", "floor": "1st"})" << "101 - North - 1st" << "8";
        QTest::newRow("room name and floor name") << "room" << R"({"room_id": 9, "name": "Lotus", "floor_name": "Ground"})" << "Lotus - Ground" << "9";
        QTest::newRow("room nothing") << "room" << R"({"id": 1})" << "Room" << "1";
        QTest::newRow("student with class") << "student" << R"({"id": 11, "name": "Anu", "class_name": "Grade 5"})" << "Anu • Grade 5" << "11";
        // A class name of blanks counts as missing, so the bullet is left out along with it.
        QTest::newRow("student by student_name, blank class") << "student" << R"({"id": "12", "student_name": "Bala", "class_name": " "})" << "Bala" << "12";
        QTest::newRow("student without name") << "student" << R"({"id": 13})" << "Student" << "13";
        QTest::newRow("student id not a number") << "student" << R"({"id": "s-1", "name": "C"})" << "C" << "";
        QTest::newRow("subject without name") << "subject" << R"({"id": 14})" << "Subject" << "14";
        QTest::newRow("subject") << "subject" << R"({"id": 15, "name": "Maths"})" << "Maths" << "15";
    }
    void labels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, record);
        QFETCH(QString, label);
        QFETCH(QString, id);
        const Json row = jsonOf(record.toUtf8().constData());
        std::optional<qint64> parsed;
        QString shown;
        if (kind == QLatin1String("class")) {
            shown = classLabel(row);
            parsed = classId(row);
        } else if (kind == QLatin1String("user")) {
            shown = userLabel(row);
            parsed = userId(row);
        } else if (kind == QLatin1String("staff")) {
            shown = staffLabel(row);
            // Staff records take their id from the same reader as users; only the label differs,
            // by adding the role.
            parsed = userId(row);
        } else if (kind == QLatin1String("book")) {
            shown = bookLabel(row);
            parsed = bookId(row);
        } else if (kind == QLatin1String("room")) {
            shown = roomLabel(row);
            parsed = roomId(row);
        } else if (kind == QLatin1String("student")) {
            shown = studentLabel(row);
            parsed = studentId(row);
        } else {
            // Any kind not named above is checked as a subject, so a new kind needs its own branch
            // before its rows mean anything.
            shown = subjectLabel(row);
            parsed = subjectId(row);
        }
        QCOMPARE(shown, label);
        // A missing id becomes an empty string, which keeps it apart from an id of 0, shown as
        // "0".
        QCOMPARE(parsed ? QString::number(*parsed) : QString(), id);
    }

    // An option without a usable id could not be sent, so its record is left out. Of the four
    // rows, the one with no id and the one with "2.5" go, leaving A and D.
    void optionsDropRecordsWithoutId()
    {
        const std::vector<Json> rows = {jsonOf(R"({"id": 1, "name": "A"})"), jsonOf(R"({"name": "B"})"),
                                        jsonOf(R"({"id": "2.5", "name": "C"})"), jsonOf(R"({"id": "3", "name": "D"})")};
        const QList<Option> options = optionsOf(PickerKind::subjects, rows);
        // `QCOMPARE` leaves the function when it fails, so the indexed reads below are not reached
        // with a list of another length.
        QCOMPARE(options.size(), 2);
        QCOMPARE(options.at(0).label, QStringLiteral("A"));
        // The stored id was the text "3", but the option must carry the number 3, because a JSON
        // text and a JSON number are not equal.
        QCOMPARE(options.at(1).value, Json(3));
    }

    // Which control each field gets, for a register with every picker.
    void controls_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("withOptions");
        QTest::addColumn<bool>("studentsLoading");
        QTest::addColumn<QString>("expected"); // target class student staff note
        // With no classes loaded, the class field falls back to a text box for the id. The staff
        // field is hidden because the target is a student.
        QTest::newRow("student target, no options") << "student" << false << false << "target classIdText student hidden text";
        QTest::newRow("student target, options") << "student" << true << false << "target classDropdown student hidden text";
        // While students load, the spinner takes the place of the student picker; the other
        // controls are the same as in the row above.
        QTest::newRow("students loading") << "student" << true << true << "target classDropdown studentSpinner hidden text";
        // With a staff target, class and student are hidden. The staff list is empty, so that
        // field becomes a text box rather than a picker with nothing in it.
        QTest::newRow("staff target, no staff") << "staff" << false << false << "target hidden hidden text text";
        QTest::newRow("staff target, staff") << "staff" << true << false << "target hidden hidden staff text";
    }
    void controls()
    {
        QFETCH(QString, target);
        QFETCH(bool, withOptions);
        QFETCH(bool, studentsLoading);
        QFETCH(QString, expected);
        const FeatureScreenConfig config = pickerConfig();
        FeatureFormState state = initialState(config, nullptr);
        // The target is written straight into the state, without `setTarget`, so the result
        // depends on `controlOf` and the values set here alone.
        state.target = target;
        state.studentsLoading = studentsLoading;
        if (withOptions) {
            state.classes = kClasses;
            state.staff = {jsonOf(R"({"id": 1, "name": "Ravi"})")};
        }
        // Indexed by the numeric value of `Control`, so the names must stand in the order of that
        // enum. A control added to the enum needs its name at the same position, or the later ones
        // are reported wrongly.
        static const char *names[] = {"hidden", "target", "relation", "book", "room", "studentSpinner", "student",
                                      "classDropdown", "classIdText", "staff", "subjectMulti", "subject",
                                      "subjectNameText", "attachment", "text", "date"};
        QStringList shown;
        for (const FeatureField &f : config.fields)
            shown << QString::fromLatin1(names[int(controlOf(config, state, f))]);
        QCOMPARE(shown.join(QLatin1Char(' ')), expected);
    }

    void gatepassControls_data()
    {
        QTest::addColumn<bool>("parent");
        QTest::addColumn<QString>("relation");
        QTest::addColumn<QString>("expected"); // class student relation other pickup phone reason
        // A parent gets no class field, and the field for another relation appears only once
        // "other" is chosen, as the next row shows.
        QTest::newRow("parent, no relation") << true << "" << "hidden student relation hidden text text text";
        QTest::newRow("parent, other") << true << "other" << "hidden student relation text text text text";
        QTest::newRow("receptionist, classes loaded") << false << "mother" << "classDropdown student relation hidden text text text";
    }
    void gatepassControls()
    {
        QFETCH(bool, parent);
        QFETCH(QString, relation);
        QFETCH(QString, expected);
        // Uses the real gate pass register, so changing its fields or their order changes the
        // expected lists.
        const FeatureScreenConfig config = registers::gatepass();
        FeatureFormState state = initialState(config, nullptr);
        state.parent = parent;
        state.relation = relation;
        if (!parent)
            state.classes = kClasses;
        // Loading must agree with what is shown: a parent never sees the class picker, so its
        // classes are not requested, whereas a receptionist needs them.
        QCOMPARE(loadsClasses(config, state, true), !parent);
        QStringList shown;
        for (const FeatureField &f : config.fields) {
            const Control c = controlOf(config, state, f);
            shown << (c == Control::hidden ? QStringLiteral("hidden")
                      : c == Control::student ? QStringLiteral("student")
                      : c == Control::relation ? QStringLiteral("relation")
                      : c == Control::classDropdown ? QStringLiteral("classDropdown")
                      : c == Control::text ? QStringLiteral("text") : QStringLiteral("other"));
        }
        QCOMPARE(shown.join(QLatin1Char(' ')), expected);
    }

    // Checks that a required field is reported when it is shown and has no usable value, and that
    // the error is stored under the field's key.
    void requiredChecks()
    {
        const FeatureScreenConfig config = registers::gatepass();
        FeatureFormState state = initialState(config, nullptr);
        state.parent = true;
        // Two spaces are not an answer: `pickup_person` must be among the errors, while the filled
        // reason must not.
        state.texts[QStringLiteral("pickup_person")] = QStringLiteral("  ");
        state.texts[QStringLiteral("reason")] = QStringLiteral("Doctor");
        const QHash<QString, QString> errors = requiredErrors(config, state);
        // The hidden class picker is skipped; the phone has no text.
        QStringList keys = errors.keys();
        // `QHash` returns its keys in no fixed order, so they are sorted before being compared as
        // one text.
        keys.sort();
        QCOMPARE(keys.join(QLatin1Char(' ')), QStringLiteral("pickup_person pickup_person_phone relation student_id"));
        QCOMPARE(errors.value(QStringLiteral("relation")), QStringLiteral("Relation is required"));
    }

    // The body of a save, from the state a user leaves.
    void body_data()
    {
        // The setup column is a small script: steps separated by semicolons, each a verb followed
        // by its arguments, carried out in order by `body`. A row fills either the expected body
        // or the stop message.
        QTest::addColumn<QString>("registerName");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("stop");

        // " Fever " is trimmed on its way into the body. The active student's id is held as text
        // and is sent as the text "41", unlike the gate pass rows, where a picked student goes out
        // as the number 41.
        QTest::newRow("leave, parent with active student")
            << "leave" << "texts from_date=2025-03-01 to_date=2025-03-02 reason= Fever ;active 41"
            << R"({"from_date":"2025-03-01","to_date":"2025-03-02","reason":"Fever","student_id":"41"})" << "";
        // Without an active student the `student_id` key is left out altogether, whereas the empty
        // date is still sent as an empty text.
        QTest::newRow("leave, no active student")
            << "leave" << "texts from_date=2025-03-01 to_date= reason=Trip"
            << R"({"from_date":"2025-03-01","to_date":"","reason":"Trip"})" << "";
        QTest::newRow("gate pass, parent: class text kept, relation other")
            << "gatepass" << "parent;student 41;relation other;texts relation_other= Driver  pickup_person=Raju pickup_person_phone=98 reason=Fever"
            << R"({"class_id":"","student_id":41,"relation":"other","relation_other":"Driver","pickup_person":"Raju","pickup_person_phone":"98","reason":"Fever"})"
            << "";
        // Choosing "other" and leaving its text empty stops the save with a message of its own,
        // and no body is compared.
        QTest::newRow("gate pass, relation other without its text")
            << "gatepass" << "parent;student 41;relation other" << "" << "Enter the pickup person relation";
        // The picked class adds `class_name` at the end, taken from the label of its option. The
        // text for another relation is sent even though the relation is "mother", and the missing
        // student is sent as null.
        QTest::newRow("gate pass, receptionist with a class and no student")
            << "gatepass" << "classes;class 3;relation mother;texts relation_other=left"
            << R"({"class_id":3,"student_id":null,"relation":"mother","relation_other":"left","pickup_person":"","pickup_person_phone":"","reason":"","class_name":"Grade 7 - B"})"
            << "";
        // Class 9 has no option to take a label from, so the id is sent and `class_name` is left
        // out.
        QTest::newRow("gate pass, chosen class not among the options")
            << "gatepass" << "class 9;relation father"
            << R"({"class_id":9,"student_id":null,"relation":"father","relation_other":"","pickup_person":"","pickup_person_phone":"","reason":""})"
            << "";
        // The student side applies although the target was never touched: `target_type` stays
        // empty, student 5 is sent, and staff 6 is held back as null.
        QTest::newRow("target untouched: empty text, student shown")
            << "pickers" << "student 5;staff 6;classes;class 1"
            << R"({"target_type":"","class_id":1,"student_id":5,"staff_id":null,"note":"","class_name":"Grade 5 - A"})" << "";
        QTest::newRow("target staff: class and student none")
            << "pickers" << "target staff;student 5;staff 6;class 1"
            << R"({"target_type":"staff","class_id":null,"student_id":null,"staff_id":6,"note":""})" << "";
        // Ids keep the order of selection, 3 9 1, and the first becomes `class_id`. Names follow
        // the order of the options instead, so class 1 comes before class 3. Id 9 has no option,
        // so it adds no name but is still sent.
        QTest::newRow("class targeting: selection order, names in option order, unknown id kept")
            << "classTargeted" << "classes;select 3 9 1"
            << R"({"target_type":"","class_id":3,"student_id":null,"staff_id":null,"note":"","all_classes":false,"class_ids":[3,9,1],"class_names":"Grade 5 - A, Grade 7 - B"})"
            << "";
        QTest::newRow("class targeting: all classes")
            << "classTargeted" << "classes;allClasses"
            << R"({"target_type":"","class_id":null,"student_id":null,"staff_id":null,"note":"","all_classes":true,"class_ids":[],"class_names":"All Classes"})"
            << "";
        QTest::newRow("class targeting: nothing chosen") << "classTargeted" << "classes" << ""
                                                         << "Select at least one class or All classes";
        // The ids stay as chosen, 12 then 11, with 12 as `subject_id`. The names follow the list,
        // where 11 comes first and counts as "Subject". No classes were loaded, so `class_id` is
        // an empty text instead of null.
        QTest::newRow("subject targeting: names, missing name counted as Subject")
            << "subjectTargeted" << "subjects;subject 12 11"
            << R"({"target_type":"","class_id":"","student_id":null,"staff_id":null,"note":"","subject":"Subject, Science","all_subjects":false,"subject_ids":[12,11],"subject_names":"Subject, Science","subject_id":12})"
            << "";
        QTest::newRow("subject targeting: all subjects")
            << "subjectTargeted" << "subjects;allSubjects"
            << R"({"target_type":"","class_id":"","student_id":null,"staff_id":null,"note":"","subject":"All Subjects","all_subjects":true,"subject_ids":[],"subject_names":"All Subjects","subject_id":null})"
            << "";
        QTest::newRow("subject targeting: nothing chosen") << "subjectTargeted" << "subjects" << ""
                                                           << "Select at least one subject or All subjects";
    }
    void body()
    {
        QFETCH(QString, registerName);
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        QFETCH(QString, stop);
        FeatureScreenConfig config;
        if (registerName == QLatin1String("leave"))
            config = registers::studentLeave(false);
        else if (registerName == QLatin1String("gatepass"))
            config = registers::gatepass();
        else
            config = pickerConfig(registerName == QLatin1String("classTargeted"), registerName == QLatin1String("subjectTargeted"));
        FeatureFormState state = initialState(config, nullptr);
        // Empty steps are skipped, and steps run from left to right on the state of a new item.
        for (const QString &step : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            // Everything after the first space, with later spaces kept, so a text value can still
            // hold the blanks that a row wants trimmed.
            const QString rest = step.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("texts")) {
                // Splits only at a space that stands directly before a word and an equals sign, so
                // values may contain spaces. In "relation_other= Driver  pickup_person=Raju" the
                // second space after Driver is the split, and the value keeps a blank on both
                // sides.
                for (const QString &pair : rest.split(QRegularExpression(QStringLiteral("\\s(?=\\w+=)"))))
                    state.texts[pair.section(QLatin1Char('='), 0, 0)] = pair.section(QLatin1Char('='), 1);
            } else if (verb == QLatin1String("active")) {
                state.activeStudentId = rest;
            } else if (verb == QLatin1String("parent")) {
                state.parent = true;
            } else if (verb == QLatin1String("student")) {
                state.studentId = rest.toLongLong();
            } else if (verb == QLatin1String("staff")) {
                state.staffId = rest.toLongLong();
            } else if (verb == QLatin1String("class")) {
                state.classId = rest.toLongLong();
            } else if (verb == QLatin1String("classes")) {
                state.classes = kClasses;
            } else if (verb == QLatin1String("subjects")) {
                state.subjects = kSubjects;
            } else if (verb == QLatin1String("relation")) {
                setRelation(state, QStringLiteral("relation"), rest);
            } else if (verb == QLatin1String("target")) {
                // The three picks are held across `setTarget` and put back, so this step leaves
                // them as earlier steps set them, whatever that call does to them. It is then
                // `buildBody` that has to drop the ones the target excludes.
                const auto student = state.studentId, staff = state.staffId, cls = state.classId;
                setTarget(config, state, QStringLiteral("target_type"), rest);
                state.studentId = student;
                state.staffId = staff;
                state.classId = cls;
            } else if (verb == QLatin1String("select")) {
                for (const QString &id : rest.split(QLatin1Char(' ')))
                    toggleClass(state, id.toLongLong());
            } else if (verb == QLatin1String("allClasses")) {
                // A class is selected first so that "all classes" has something to override: the
                // expected body has an empty `class_ids` list.
                toggleClass(state, 2);
                setAllClasses(state, true);
            } else if (verb == QLatin1String("subject")) {
                for (const QString &id : rest.split(QLatin1Char(' ')))
                    toggleSubject(config, state, id.toLongLong());
            } else if (verb == QLatin1String("allSubjects")) {
                // As with the classes, subject 10 is selected beforehand and must not appear in
                // the body.
                toggleSubject(config, state, 10);
                setAllSubjects(config, state, true);
            }
        }
        const BodyResult result = buildBody(config, state);
        // The stop message is compared in every row, so a row that expects a body also proves that
        // nothing stopped it. The expected text is parsed and dumped again to even out its
        // spacing. Key order counts, because a dump keeps the order in which keys were added.
        QCOMPARE(result.stop, stop);
        if (stop.isEmpty())
            QCOMPARE(QString::fromStdString(result.body.dump()), QString::fromStdString(jsonOf(expected.toUtf8().constData()).dump()));
    }

    // `file_urls` is a list in every case, while `file_url` changes its form: null for none, the
    // plain URL for one, and the text of a JSON array for several.
    void attachmentKeys_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList() << R"({"file_url":null,"file_urls":[]})";
        QTest::newRow("one") << QStringList{QStringLiteral("/u/a.pdf")} << R"({"file_url":"/u/a.pdf","file_urls":["/u/a.pdf"]})";
        QTest::newRow("several: the array's text")
            << QStringList{QStringLiteral("/u/a.pdf"), QStringLiteral("/u/b.png")}
            << "{\"file_url\":\"[\\\"/u/a.pdf\\\",\\\"/u/b.png\\\"]\",\"file_urls\":[\"/u/a.pdf\",\"/u/b.png\"]}";
    }
    void attachmentKeys()
    {
        QFETCH(QStringList, urls);
        QFETCH(QString, expected);
        Json body = Json::object();
        putAttachmentUrls(body, urls);
        QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(jsonOf(expected.toUtf8().constData()).dump()));
    }

    // What an edited item starts with.
    void editedItem_data()
    {
        QTest::addColumn<QString>("item");
        // Six parts separated by bars, in the order named here; an empty part means that the state
        // holds no value for it.
        QTest::addColumn<QString>("expected"); // class classIds allClasses target relation urls
        // The single class id, stored as text, fills both the class and the class list. A relation
        // of blanks reads as empty, and the array text in `file_url` is taken apart into two URLs.
        QTest::newRow("class id text, ids from it")
            << "{\"id\": 4, \"class_id\": \"3\", \"relation\": \"  \", \"file_url\": \"[\\\"/a.pdf\\\",\\\"/b.png\\\"]\"}" << "3|3|no|student||/a.pdf,/b.png";
        // A list of class ids does not choose a single class, so the first part is empty. The
        // staff id is what turns the target to staff.
        QTest::newRow("class ids as comma text, all flag text")
            << R"({"id": 4, "class_ids": "1, 2", "all_classes": "yes", "staff_id": 7, "relation": "uncle_aunt", "url": "/link.pdf"})"
            << "|1 2|yes|staff|uncle_aunt|/link.pdf";
        // The key is present but null, which must not count as a staff member, so the target stays
        // student.
        QTest::newRow("null staff keeps student, file_urls list")
            << R"({"id": 4, "staff_id": null, "file_urls": ["/x.pdf"]})" << "||no|student||/x.pdf";
    }
    void editedItem()
    {
        QFETCH(QString, item);
        QFETCH(QString, expected);
        const FeatureScreenConfig config = pickerConfig();
        const Json record = jsonOf(item.toUtf8().constData());
        // Passing a record makes this an edit; the other tests pass a null pointer for a new item.
        const FeatureFormState state = initialState(config, &record);
        const QString shown = QStringList{state.classId ? QString::number(*state.classId) : QString(),
                                          idsText(state.classIds),
                                          state.allClasses ? QStringLiteral("yes") : QStringLiteral("no"),
                                          state.target,
                                          state.relation,
                                          state.keptUrls.join(QLatin1Char(','))}
                                  .join(QLatin1Char('|'));
        QCOMPARE(shown, expected);
        // The numeric id of the record is held as text in the state.
        QCOMPARE(state.itemId, QStringLiteral("4"));
    }

    // A configuration without an attachment field sends the stored URLs back unchanged.
    void storedUrlsSentBack()
    {
        const FeatureScreenConfig config = registers::feedback();
        const Json item = jsonOf(R"({"id": 1, "subject": "Bus", "message": "Late", "file_url": "/u/a.pdf"})");
        const FeatureFormState state = initialState(config, &item);
        // Not const, because the URLs are added to this body afterwards.
        BodyResult result = buildBody(config, state);
        // The body is built first and the URLs are added second, which puts the two file keys at
        // the end, as the expected text has them. Without this step the save would not carry the
        // stored file.
        putAttachmentUrls(result.body, state.keptUrls);
        QCOMPARE(QString::fromStdString(result.body.dump()),
                 QStringLiteral(R"({"subject":"Bus","message":"Late","file_url":"/u/a.pdf","file_urls":["/u/a.pdf"]})"));
    }

    // Follows one edited item through its loads in order: classes first, then students, then a
    // change of class. Each step relies on the state left by the one before.
    void afterLoads()
    {
        const FeatureScreenConfig config = registers::gatepass();
        // Class 99 is not in the list, but the stored name equals the label "Grade 7 - B" once
        // trimmed and compared without regard to case, so the class becomes 3.
        const Json item = jsonOf(R"({"id": 2, "class_id": 99, "class_name": " grade 7 - b ", "student_id": 5})");
        FeatureFormState state = initialState(config, &item);
        state.classes = kClasses;
        afterClassesLoaded(state);
        QCOMPARE(state.classId, std::optional<qint64>(3)); // matched by its label
        state.students = {jsonOf(R"({"id": 8, "name": "Only"})")};
        afterStudentsLoaded(config, state);
        // The stored student is not among them, so the single candidate is chosen.
        QCOMPARE(state.studentId, std::optional<qint64>(8));
        // The choice is also written to the field's text, so the id and the text must change
        // together; the class change below has to clear both.
        QCOMPARE(state.texts.value(QStringLiteral("student_id")), QStringLiteral("8"));
        // A class change clears the student and waits for the new list.
        QVERIFY(setClass(config, state, QStringLiteral("class_id"), 1));
        QVERIFY(!state.studentId);
        QVERIFY(state.studentsLoading);
        QCOMPARE(state.texts.value(QStringLiteral("student_id")), QString());
    }

    // The module name comes from the register's title, in lower case with underscores for spaces,
    // so renaming a title changes the module as well.
    void uploadModules_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("module");
        QTest::newRow("one word") << "Circulars" << "circulars";
        QTest::newRow("three words") << "Teacher Leave Request" << "teacher_leave_request";
    }
    void uploadModules()
    {
        QFETCH(QString, title);
        QFETCH(QString, module);
        QCOMPARE(uploadModule(title), module);
    }

    void keptNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        // The name is the last part of the path, and its space becomes an underscore.
        QTest::newRow("file name") << "/storage/uploads/circulars/ab/Exam Plan.pdf" << "Exam_Plan.pdf";
        // Dots alone leave nothing usable after cleaning, so a numbered name takes its place; a
        // path ending in a slash has no last part and gets the same.
        QTest::newRow("cleans to nothing") << "/storage/uploads/..." << "Attachment 2";
        QTest::newRow("ends in a slash") << "/storage/uploads/" << "Attachment 2";
    }
    void keptNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        // The 2 is the number that appears in the fallback "Attachment 2"; a usable file name
        // ignores it.
        QCOMPARE(keptUrlName(url, 2), name);
    }
};

// The generated moc file is included after this because the `Q_OBJECT` class is declared in a
// source file and not in a header.
QB_TEST_MAIN(FeatureFormRulesTest)
#include "test_feature_form_rules.moc"
