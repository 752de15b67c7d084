// The class management rules as tables: merging levels into the section list, grouping and
// its order, the search, the reads of a tile, the selection, the bulk delete ids, the teacher
// offer and the body of the edit sheet, and the toasts of the default levels and the sections.
#include "screens/administration/admin_classes_rules.h"

#include <QtTest>

using namespace qb;
using namespace qb::classes;

namespace {

// Gives one value for a single record or body; list() below is for arrays of rows.
Json J(const char *text)
{
    return Json::parse(text);
}

// Copies each element out of the parsed array, so the rows don't depend on the temporary value.
// "[]" gives an empty list.
JsonList list(const char *text)
{
    JsonList rows;
    for (const Json &row : J(text))
        rows.push_back(row);
    return rows;
}

// The groups as "key:row,row|key:row".
QString groupsText(const std::vector<Group> &groups)
{
    QStringList parts;
    // Each part also ends in a slash and the group's sectionCount. "8th:0,1/1" is the group 8th
    // with rows 0 and 1, of which one counts as a section. The rows are positions in the list
    // given to groupRows(), not ids.
    for (const Group &g : groups) {
        QStringList rows;
        for (int r : g.rows)
            rows << QString::number(r);
        parts << g.key + QLatin1Char(':') + rows.join(QLatin1Char(',')) + QLatin1Char('/') + QString::number(g.sectionCount);
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace

// Each slot ending in _data fills a table and the slot of the same name without it runs once per
// row, passing literal JSON to the functions in qb::classes. The class has no members, so no test
// depends on another having run.
class TestAdminClassesRules : public QObject
{
    Q_OBJECT

private slots:
    void mergeRows_data()
    {
        QTest::addColumn<QByteArray>("sections");
        QTest::addColumn<QByteArray>("levels");
        QTest::addColumn<QStringList>("placeholders"); // the class_level_id of each placeholder, in order
        // The section names level 1, so only level 2 is left to get a placeholder.
        QTest::newRow("a level without section gets a placeholder")
            << QByteArray(R"([{"id":1,"name":"10th","class_level_id":1}])")
            << QByteArray(R"([{"id":1,"name":"10th"},{"id":2,"name":"11th"}])") << QStringList{"2"};
        QTest::newRow("ids compare as text, so \"2\" names the level 2")
            << QByteArray(R"([{"id":1,"class_level_id":"2"}])")
            << QByteArray(R"([{"id":1,"name":"1st"},{"id":2,"name":"2nd"}])") << QStringList{"1"};
        // The section's id is empty and the level has none, yet the two don't count as a match.
        // The placeholder is still made, and its class_level_id reads as empty text.
        QTest::newRow("a level without id is never used")
            << QByteArray(R"([{"id":1,"class_level_id":""}])")
            << QByteArray(R"([{"name":"Nursery"}])") << QStringList{""};
        QTest::newRow("no levels") << QByteArray(R"([{"id":1}])") << QByteArray("[]") << QStringList{};
    }
    void mergeRows()
    {
        QFETCH(QByteArray, sections);
        QFETCH(QByteArray, levels);
        QFETCH(QStringList, placeholders);
        const JsonList given = list(sections.constData());
        // The qualifier is required: inside this class the plain name finds the test slot, not the
        // function under test. The same holds for bulkDeleteIds, classBody and formValues below.
        const JsonList rows = classes::mergeRows(given, list(levels.constData()));
        QCOMPARE(int(rows.size()), int(given.size()) + placeholders.size());
        // The sections keep their place and content and the placeholders follow, so an index into
        // the given list stays valid after the merge.
        for (size_t i = 0; i < given.size(); ++i)
            QCOMPARE(rows[i], given[i]);
        QStringList made;
        for (size_t i = given.size(); i < rows.size(); ++i) {
            QVERIFY(isPlaceholder(rows[i]));
            // With an empty section id, a placeholder can't be mistaken for a section that can be
            // ticked or deleted.
            QCOMPARE(sectionId(rows[i]), QString());
            QCOMPARE(rows[i]["name"], rows[i]["class_level_name"]);
            made << json::text(json::find(rows[i], "class_level_id"));
        }
        QCOMPARE(made, placeholders);
    }

    void grouping_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("groups");
        // Ids run one ahead of positions: the 1st has id 3 but appears as row 2 in the expected
        // texts.
        const QByteArray keyed = R"([{"id":1,"class_level_name":"10th","section":"A"},
                                     {"id":2,"class_level_name":"2nd","section":"A"},
                                     {"id":3,"class_level_name":"1st","section":"B"},
                                     {"id":4,"class_level_name":"Class"},
                                     {"id":5,"class_level_name":"12th","section":"A"}])";
        // The order is by number, not by text, which would put 10th before 2nd. Class has no
        // number and comes last.
        QTest::newRow("ascending order") << keyed << "" << true << "1st:2/1|2nd:1/1|10th:0/1|12th:4/1|Class:3/1";
        // Class moves to the front too; it isn't pinned to the end.
        QTest::newRow("12 to 1 is the exact reverse") << keyed << "" << false << "Class:3/1|12th:4/1|10th:0/1|2nd:1/1|1st:2/1";
        // Row 0 takes name over class_name, row 1 has only class_name, and row 2 takes
        // class_level_name over name. All three give 5th, so they form one group.
        QTest::newRow("level name, else name, else class name")
            << QByteArray(R"([{"id":1,"name":"5th","class_name":"x"},{"id":2,"class_name":"5th"},{"id":3,"class_level_name":"5th","name":"y"}])")
            << "" << true << "5th:0,1,2/3";
        // Row 2 has a usable class_name, 9th, but the null and empty keys ahead of it keep it from
        // being reached, so it joins Class.
        QTest::newRow("blank or missing names group under Class")
            << QByteArray(R"([{"id":1,"class_level_name":"  "},{"id":2},{"id":3,"class_level_name":null,"name":"","class_name":"9th"}])")
            << "" << true << "Class:0,1,2/3";
        // The placeholder is listed as a row of its group but not counted, hence 7th:1/0.
        QTest::newRow("a placeholder sits alone until a section names its level")
            << QByteArray(R"([{"id":1,"class_level_name":"6th"},{"is_class_level_only":true,"class_level_id":7,"class_level_name":"7th","name":"7th"}])")
            << "" << true << "6th:0/1|7th:1/0";
        // The group holds rows 0 and 1 but its count stays 1, because only row 0 is a section.
        QTest::newRow("a placeholder joins a group with an equal key")
            << QByteArray(R"([{"id":1,"name":"8th","section":"A"},{"is_class_level_only":true,"class_level_id":8,"class_level_name":"8th","name":"8th"}])")
            << "" << true << "8th:0,1/1";
        // The lower-case "a" finds section "A", so case is ignored. Row 1 is in section B and the
        // placeholder 3rd has no "a" in it, so both drop out.
        QTest::newRow("a section search shows that section in every level")
            << QByteArray(R"([{"id":1,"name":"1st","section":"A"},{"id":2,"name":"1st","section":"B"},{"id":3,"name":"2nd","section":"A"},
                              {"is_class_level_only":true,"class_level_id":9,"class_level_name":"3rd","name":"3rd"}])")
            << "a" << true << "1st:0/1|2nd:2/1";
        // Row 2 has the word only as its teacher's name and is hidden, while the placeholder is
        // found by its level name. Maple 4 comes before Maple, which plain text order would
        // reverse.
        QTest::newRow("the search reads the level or class name and the section, nothing else")
            << QByteArray(R"([{"id":1,"name":"Maple 4","section":"B"},{"id":2,"name":"4th","section":"Maple"},{"id":3,"name":"5th","teacher_name":"Maple"},
                              {"is_class_level_only":true,"class_level_id":9,"class_level_name":"Maple","name":"Maple"}])")
            << "maple" << true << "4th:1/1|Maple 4:0/1|Maple:3/0";
        // Read as a pattern, "1." would also match the "10" in 10th.
        QTest::newRow("the search is a plain substring test, not a pattern")
            << QByteArray(R"([{"id":1,"name":"10th","section":"A"},{"id":2,"name":"1.0","section":"A"}])")
            << "1." << true << "1.0:1/1";
    }
    void grouping()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QString, query);
        QFETCH(bool, ascending);
        QFETCH(QString, groups);
        // The rows go straight to groupRows() without a merge, so the placeholders are written out
        // in the data with is_class_level_only.
        QCOMPARE(groupsText(groupRows(list(rows.constData()), query, ascending)), groups);
    }

    void tileReads_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("display");
        // The values in the rows need the qint64 cast, because QtTest wants the exact column type
        // and a bare 31 is an int.
        QTest::addColumn<qint64>("students");
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("id");
        // The spaces around the section are trimmed before it is joined to the name.
        QTest::newRow("plain") << QByteArray(R"({"id":7,"name":"10th","section":" A ","student_count":31,"capacity":40,"teacher_name":"Priya","room_no":"204"})")
                               << "10th - A" << "10th - A" << qint64(31) << qint64(40) << "Priya" << "Room 204" << "7";
        // The title reads className but the display name doesn't, so that falls back to Class. The
        // teacher text "null" counts as no teacher and the next key is used, the students are
        // counted from the list, and the id loses its spaces.
        QTest::newRow("other keys, texts and the students list")
            << QByteArray(R"({"class_id":" 8 ","className":"Nursery","class_section":"Rose","students":[1,2,3],"class_capacity":"25","teacher":"null","assigned_teacher":"Anu","roomNo":"G1"})")
            << "Nursery - Rose" << "Class" << qint64(3) << qint64(25) << "Anu" << "Room G1" << "8";
        // "many" is passed over for students_count, where 12.9 gives 12. Truncation is toward
        // zero, so -1.5 gives -1 and not -2. The id stays as text and need not be a number.
        QTest::newRow("numbers truncate, a text that is no number is skipped")
            << QByteArray(R"({"id":"x","student_count":"many","students_count":12.9,"capacity":-1.5})")
            << "Class" << "Class" << qint64(12) << qint64(-1) << "Not assigned" << "Room -" << "x";
        // An empty section adds no dash to the title.
        QTest::newRow("the display name keeps a name as written, falls back on a blank one")
            << QByteArray(R"({"name":"  ","class_name":"LKG","section":""})")
            << "LKG" << "LKG" << qint64(0) << qint64(0) << "Not assigned" << "Room -" << "";
        // The record does carry an id, 3, but the flag makes sectionId() return empty text.
        QTest::newRow("a placeholder has no section id") << QByteArray(R"({"is_class_level_only":true,"id":3,"name":"3rd"})")
                                                         << "3rd" << "3rd" << qint64(0) << qint64(0) << "Not assigned" << "Room -" << "";
    }
    // One record goes through all the reads, so each row also fixes the fallbacks for the keys it
    // leaves out.
    void tileReads()
    {
        QFETCH(QByteArray, row);
        const Json record = J(row.constData());
        QTEST(tileTitle(record), "title");
        QTEST(classDisplayName(record), "display");
        QTEST(studentCount(record), "students");
        QTEST(capacity(record), "capacity");
        QTEST(teacherText(record), "teacher");
        QTEST(roomText(record), "room");
        QTEST(sectionId(record), "id");
    }

    void selection_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("afterSelectAll");
        QTest::addColumn<QStringList>("afterClear");
        // 9 is ticked but not visible. Selecting all appends only 2, as 1 is already there;
        // clearing removes 1 and leaves 9.
        QTest::newRow("hidden ticks survive both") << QStringList{"9", "1"} << QStringList{"1", "2"} << false
                                                   << QStringList{"9", "1", "2"} << QStringList{"9"};
        // The test for all ticked ignores order, and selecting all leaves the existing order 2, 1
        // alone.
        QTest::newRow("all visible ticked") << QStringList{"2", "1"} << QStringList{"1", "2"} << true
                                            << QStringList{"2", "1"} << QStringList{};
        // A plain "every visible id is ticked" would be true for an empty list, so this case has
        // to be ruled out separately.
        QTest::newRow("nothing visible is never all ticked") << QStringList{"3"} << QStringList{} << false
                                                             << QStringList{"3"} << QStringList{"3"};
    }
    void selection()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, visible);
        QTEST(allVisibleSelected(visible, selected), "all");
        // selectAll() and clearVisible() change the list they are given, so each works on its own
        // copy of the same start.
        QStringList picked = selected;
        selectAll(picked, visible);
        QTEST(picked, "afterSelectAll");
        QStringList cleared = selected;
        clearVisible(cleared, visible);
        QTEST(cleared, "afterClear");
    }

    void visibleIdsAndReloads()
    {
        // Two rows can give no id: the second has none and the last is a placeholder. Its
        // class_level_id 4 isn't a section id, so the "4" in the selection below is dropped along
        // with the unknown "2".
        const JsonList rows = list(R"([{"id":1,"name":"1st","section":"A"},{"name":"1st","section":"B"},{"id":3,"name":"2nd","section":"A"},
                                      {"is_class_level_only":true,"class_level_id":4,"name":"1st"}])");
        QCOMPARE(visibleSectionIds(rows, QStringLiteral("1st")), (QStringList{"1"}));
        // An empty level name stands for all levels, not for a level without a name.
        QCOMPARE(visibleSectionIds(rows, QString()), (QStringList{"1", "3"}));
        // After a load, ids that are gone leave the selection; the order of the rest stays.
        QCOMPARE(keepLoaded(QStringList{"3", "2", "1", "4"}, rows), (QStringList{"3", "1"}));
        // The first toggle appends 3 and the second finds 1 already ticked and removes it.
        QStringList picked{"1"};
        toggle(picked, QStringLiteral("3"));
        toggle(picked, QStringLiteral("1"));
        QCOMPARE(picked, QStringList{"3"});
    }

    void bulkDeleteIds_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QList<qint64>>("ids");
        // The ids keep the order of ticking and are not sorted.
        QTest::newRow("whole numbers in order") << QStringList{"5", "2"} << QList<qint64>{5, 2};
        // "2.5" is dropped whole, not cut down to 2, so no other section can be hit by rounding.
        QTest::newRow("non-integers left out") << QStringList{"5", "x", "2.5", "", "3"} << QList<qint64>{5, 3};
        // Duplicates are found after conversion: the three texts differ, but each reads as 5.
        QTest::newRow("the same number twice is sent once") << QStringList{"5", " 5", "05"} << QList<qint64>{5};
        // With nothing usable the result is an empty list, so a caller has to expect one.
        QTest::newRow("nothing left") << QStringList{"a", "b"} << QList<qint64>{};
    }
    void bulkDeleteIds()
    {
        QFETCH(QStringList, selected);
        QTEST(classes::bulkDeleteIds(selected), "ids");
    }

    void teacherOffer_data()
    {
        QTest::addColumn<QString>("choice"); // "<none>" for no choice
        QTest::addColumn<QStringList>("offered");
        // Priya is taken, but by the section being edited, so she stays on offer. Meena is taken
        // elsewhere and left out.
        QTest::newRow("the section's own teacher is offered, others' are not") << "Priya" << QStringList{"Priya", "Anu", " Ravi "};
        QTest::newRow("once another is chosen, the first is no longer offered") << "Anu" << QStringList{"Anu", " Ravi "};
        QTest::newRow("no choice: only free teachers") << "<none>" << QStringList{"Anu", " Ravi "};
        // Meena keeps her place from the teacher list, between Anu and Ravi, and isn't moved to
        // either end.
        QTest::newRow("a teacher taken elsewhere is offered while chosen") << "Meena" << QStringList{"Anu", "Meena", " Ravi "};
    }
    void teacherOffer()
    {
        QFETCH(QString, choice);
        // The blank name and the record without one are never offered. " Ravi " is offered with
        // its spaces, as the expected lists show.
        const JsonList teachers = list(R"([{"name":"Priya"},{"name":"Anu"},{"name":"Meena"},{"name":"  "},{"id":9},{"name":" Ravi "}])");
        // Names are trimmed on the way in, so " Meena " is stored as Meena; empty and missing
        // names add nothing.
        const QSet<QString> taken = takenTeachers(list(R"([{"teacher_name":"Priya"},{"teacher_name":" Meena "},{"teacher_name":""},{}])"));
        QCOMPARE(taken, (QSet<QString>{"Priya", "Meena"}));
        const std::optional<QString> current = choice == QLatin1String("<none>") ? std::nullopt : std::optional(choice);
        QTEST(offeredTeachers(teachers, taken, current), "offered");
    }

    void classBody_data()
    {
        QTest::addColumn<QString>("capacity");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a number") << " 40 "
                                  << QByteArray(R"({"name":"11th","class_name":"11th","section":"A","teacher_name":"Anu","room_no":"204","capacity":40})");
        QTest::newRow("blank reads 0") << ""
                                       << QByteArray(R"({"name":"11th","class_name":"11th","section":"A","teacher_name":"Anu","room_no":"204","capacity":0})");
        // The leading 4 isn't used: text that is not a whole number in full counts as 0.
        QTest::newRow("not a whole number reads 0") << "4o"
                                                    << QByteArray(R"({"name":"11th","class_name":"11th","section":"A","teacher_name":"Anu","room_no":"204","capacity":0})");
    }
    void classBody()
    {
        QFETCH(QString, capacity);
        QFETCH(QByteArray, body);
        // The non-breaking space after 11th must be trimmed like an ordinary one. The trimmed name
        // is sent under both name and class_name.
        const Json sent = classes::classBody(QStringLiteral(" 11th\u00a0"), QStringLiteral(" A"), QStringLiteral("Anu"),
                                             QStringLiteral("204 "), capacity);
        // Comparing the dumped texts also tells 40 from 40.0, which a comparison by value could
        // treat as equal.
        QCOMPARE(QString::fromStdString(sent.dump()), QString::fromStdString(J(body.constData()).dump()));
        QVERIFY(sent["capacity"].is_number_integer());
        // Without a teacher the key is still sent, as empty text and not as null.
        QCOMPARE(classes::classBody({}, {}, std::nullopt, {}, {})["teacher_name"], Json(""));
    }

    void formValues()
    {
        // The record uses the fallback keys class_id and class_name. Numbers become text, as the
        // form's fields need, and the null section becomes an empty string.
        const ClassFormValues v = classes::formValues(J(R"({"class_id":12,"class_name":"9th","section":null,"room_no":101,"capacity":30})"));
        QCOMPARE(v.id, QStringLiteral("12"));
        QCOMPARE(v.name, QStringLiteral("9th"));
        QCOMPARE(v.section, QString());
        QCOMPARE(v.room, QStringLiteral("101"));
        QCOMPARE(v.capacity, QStringLiteral("30"));
        // A missing teacher stays an empty optional, the same "no choice" that offeredTeachers()
        // accepts.
        QVERIFY(!v.teacher);
        QCOMPARE(classes::formValues(J(R"({"teacher_name":"Anu"})")).teacher, std::optional<QString>(QStringLiteral("Anu")));
    }

    void toasts_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("defaults");
        QTest::addColumn<QString>("sections"); // "<none>" when the reply is not understood
        // A missing created list counts as 0 sections, unlike one of the wrong type, which gives
        // no toast text at all.
        QTest::newRow("empty reply") << QByteArray("{}") << "Created 0, skipped 0" << "0 section(s) created";
        // The two toasts read different keys of the same reply. The defaults use the counts, 5 and
        // the text "2"; the sections use the length of the created list, 2. The empty skipped list
        // adds no second part.
        QTest::newRow("counts and lists") << QByteArray(R"({"created_count":5,"skipped_count":"2","created":[{},{}],"skipped":[]})")
                                          << "Created 5, skipped 2" << "2 section(s) created";
        // The lists alone don't move the defaults toast, which stays at 0 without the count keys.
        QTest::newRow("some already existed") << QByteArray(R"({"created":[{}],"skipped":[{}]})") << "Created 0, skipped 0"
                                              << "1 section(s) created, 1 already existed";
        QTest::newRow("created is not a list") << QByteArray(R"({"created":3})") << "Created 0, skipped 0" << "<none>";
    }
    void toasts()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, sections);
        const Json body = J(reply.constData());
        QTEST(defaultsToast(body), "defaults");
        QCOMPARE(sectionsToast(body).value_or(QStringLiteral("<none>")), sections);
    }

    void levelIds_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<qint64>("id"); // -1: none
        QTest::newRow("number") << QByteArray(R"({"id":4})") << qint64(4);
        // An id sent as text is accepted once its spaces are trimmed.
        QTest::newRow("text") << QByteArray(R"({"id":" 12 "})") << qint64(12);
        QTest::newRow("missing") << QByteArray(R"({"name":"x"})") << qint64(-1);
        QTest::newRow("not a number") << QByteArray(R"({"id":"abc"})") << qint64(-1);
    }
    void levelIds()
    {
        QFETCH(QByteArray, row);
        // -1 stands in for an empty result, so no row may use -1 as a real id.
        QTEST(levelId(J(row.constData())).value_or(-1), "id");
    }
};

// No application object is created, so the rules tested here must work without widgets or an event
// loop.
QTEST_APPLESS_MAIN(TestAdminClassesRules)
#include "test_admin_classes_rules.moc"
