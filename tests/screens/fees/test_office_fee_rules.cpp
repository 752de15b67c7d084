// What the office's fee view derives from the student fee rows: the class label, the class ids
// filled in from the class list, the class groups and their order, the tile and student lines,
// and the rules of the class event fee.
#include "screens/fees/office_fee_rules.h"

#include <QtTest>

using namespace qb;
using namespace qb::fees;
using qb::Json;

namespace {

// Turns a JSON array literal into the JsonList that the rules take, keeping the order of its
// elements, so the data tables can hold whole replies as plain text.
JsonList list(const char *text)
{
    JsonList rows;
    // The parsed document lives only as long as this loop, so the rows go into the list as copies
    // and not as references into it.
    for (const Json &row : Json::parse(text))
        rows.push_back(row);
    return rows;
}

// The groups as "label[class_id]:id,id" in their order.
QStringList describe(const std::vector<ClassGroup> &groups)
{
    // Flattens groups to strings so that one QCOMPARE covers their number, order, ids and
    // students, and a mismatch prints readably. The id goes through json::text, so 5 and "5" look
    // the same here; groupTakesItsFirstRowAndItsTotals checks the type.
    QStringList out;
    for (const ClassGroup &group : groups) {
        QStringList ids;
        for (const Json &row : group.group["students"])
            ids << json::text(json::find(row, "id"));
        // A group whose rows carry no class_id prints empty brackets, as in "Class 5 - A[]:2,3",
        // while an id of two blanks prints them, as in "LKG[  ]:1,2".
        out << group.label() + QLatin1Char('[') + json::text(json::find(group.group, "class_id")) + QStringLiteral("]:")
                   + ids.join(QLatin1Char(','));
    }
    return out;
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data". QFETCH finds a
// column by name and type, so a changed addColumn needs the same change in its QFETCH. Some slots
// share their name with the function they test, which hides it inside the class; those calls need
// the fees:: prefix.
class OfficeFeeRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // The label joins class_name and section with " - ", and the separator appears only when both
    // parts have text.
    void classLabel_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("label");
        QTest::newRow("name and section") << R"({"class_name":"Class 5","section":"A"})" << "Class 5 - A";
        QTest::newRow("name alone") << R"({"class_name":"Class 5"})" << "Class 5";
        QTest::newRow("section alone") << R"({"section":"B"})" << "B";
        QTest::newRow("neither") << R"({"name":"Asha"})" << "";
        QTest::newRow("a blank section is left out") << R"({"class_name":"Class 5","section":"  "})" << "Class 5";
        QTest::newRow("null parts are left out") << R"({"class_name":null,"section":null})" << "";
        // Trimming only decides whether a part is blank: a section of two spaces is dropped, but
        // "A " keeps its trailing space in the label. Labels that differ in outer spaces are
        // therefore different labels.
        QTest::newRow("parts are written as given, untrimmed") << R"({"class_name":" Class 5","section":"A "})" << " Class 5 - A ";
        QTest::newRow("a number as the name") << R"({"class_name":10,"section":"C"})" << "10 - C";
    }
    void classLabel()
    {
        QFETCH(QString, row);
        QFETCH(QString, label);
        QCOMPARE(studentRowClassLabel(Json::parse(row.toStdString())), label);
    }

    // A class record carries its name under "name", a student row under "class_name". The record
    // here has both, so reading the wrong key would give "ignored - B".
    void classRecordLabelReadsNameAndSection()
    {
        QCOMPARE(classRecordLabel(Json::parse(R"({"name":"UKG","class_name":"ignored","section":"B"})")), QStringLiteral("UKG - B"));
    }

    // Rows and classes are matched by label: class_name and section of the row against name and
    // section of the class. Only a missing or empty class_id is filled in.
    void fillClassIds_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("filled");
        QTest::newRow("a row without class_id gets the id of its label")
            << R"([{"id":1,"class_name":"LKG","section":"A"}])" << R"([{"id":8,"name":"LKG","section":"A"}])"
            << R"([{"id":1,"class_name":"LKG","section":"A","class_id":8}])";
        // Classes 5 and 6 both have the label "Class 5 - A", and the row gets 6, the one that
        // stands later in the list.
        QTest::newRow("on equal labels the later class wins")
            << R"([{"id":1,"class_name":"Class 5","section":"A"}])"
            << R"([{"id":5,"name":"Class 5","section":"A"},{"id":6,"name":"Class 5","section":"A"}])"
            << R"([{"id":1,"class_name":"Class 5","section":"A","class_id":6}])";
        QTest::newRow("an empty class_id is filled in place")
            << R"([{"id":1,"class_id":"","class_name":"UKG","section":"B"}])" << R"([{"id":10,"name":"UKG","section":"B"}])"
            << R"([{"id":1,"class_id":10,"class_name":"UKG","section":"B"}])";
        QTest::newRow("a row with a class_id keeps it")
            << R"([{"id":1,"class_id":3,"class_name":"UKG","section":"B"}])" << R"([{"id":10,"name":"UKG","section":"B"}])"
            << R"([{"id":1,"class_id":3,"class_name":"UKG","section":"B"}])";
        // The id is not trimmed here, so a single space blocks the filling. groupByClass differs:
        // it treats a blank id as none and falls back to the label.
        QTest::newRow("a class_id of blanks counts as present")
            << R"([{"id":1,"class_id":" ","class_name":"UKG","section":"B"}])" << R"([{"id":10,"name":"UKG","section":"B"}])"
            << R"([{"id":1,"class_id":" ","class_name":"UKG","section":"B"}])";
        QTest::newRow("no class of that label")
            << R"([{"id":1,"class_name":"Class 9","section":"A"}])" << R"([{"id":10,"name":"UKG","section":"B"}])"
            << R"([{"id":1,"class_name":"Class 9","section":"A"}])";
        // Both sides have an empty label. If empty labels could match, Asha, who has no class,
        // would be given class id 10.
        QTest::newRow("a class without a label matches no row without one")
            << R"([{"id":1,"name":"Asha"}])" << R"([{"id":10,"name":"","section":null}])" << R"([{"id":1,"name":"Asha"}])";
        // Row 2 gets 9 through "B" and row 3 gets 7 through "A", while row 1 keeps its 4 although
        // class "A" has id 7. No row moves, which matters because the groups list their students
        // in row order.
        QTest::newRow("the order of the rows stays")
            << R"([{"id":2,"class_name":"B"},{"id":1,"class_id":4,"class_name":"A"},{"id":3,"class_name":"A"}])"
            << R"([{"id":7,"name":"A"},{"id":9,"name":"B"}])"
            << R"([{"id":2,"class_name":"B","class_id":9},{"id":1,"class_id":4,"class_name":"A"},{"id":3,"class_name":"A","class_id":7}])";
    }
    void fillClassIds()
    {
        QFETCH(QString, rows);
        QFETCH(QString, classes);
        QFETCH(QString, filled);
        const JsonList result = fees::fillClassIds(list(rows.toUtf8().constData()), list(classes.toUtf8().constData()));
        // Comparing the dumped text is strict about types: a filled id of 8 would not equal "8".
        QCOMPARE(QString::fromStdString(Json(result).dump()), QString::fromStdString(Json::parse(filled.toStdString()).dump()));
    }

    // Uses the same notion of presence as fillClassIds: missing, null and empty count as absent, a
    // text of blanks as present. If the two disagreed, a row could be reported complete and still
    // be one that needs filling.
    void everyRowHasClassId_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("every");
        QTest::newRow("all carry one") << R"([{"class_id":1},{"class_id":"2"}])" << true;
        QTest::newRow("one missing") << R"([{"class_id":1},{"name":"x"}])" << false;
        QTest::newRow("one null") << R"([{"class_id":null}])" << false;
        QTest::newRow("one empty text") << R"([{"class_id":""}])" << false;
        QTest::newRow("blanks count, untrimmed") << R"([{"class_id":" "}])" << true;
        // With no rows there is nothing to fill in, so the answer is true.
        QTest::newRow("no rows") << "[]" << true;
    }
    void everyRowHasClassId()
    {
        QFETCH(QString, rows);
        QFETCH(bool, every);
        QCOMPARE(fees::everyRowHasClassId(list(rows.toUtf8().constData())), every);
    }

    // Groups are keyed by class_id or, without a usable one, by label, and are then ordered by
    // label. The rows below cover the key, the order and the rows that drop out.
    void grouping_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("groups");
        // Row 2 has class_id 9 but neither class_name nor section. An id alone is not enough to
        // open a group, so the student appears in none.
        QTest::newRow("rows without a label join no group")
            << R"([{"id":1,"class_id":5,"class_name":"Class 5","section":"A"},{"id":2,"class_id":9},{"id":3,"class_id":5,"class_name":"Class 5","section":"A"}])"
            << QStringList{"Class 5 - A[5]:1,3"};
        // Row 1 is keyed by 5, rows 2 and 3 by their label, so one label yields two groups. This
        // is the result when a class list could not supply the missing ids.
        QTest::newRow("the key is class_id, else the label")
            << R"([{"id":1,"class_id":5,"class_name":"Class 5","section":"A"},{"id":2,"class_name":"Class 5","section":"A"},
                  {"id":3,"class_name":"Class 5","section":"A"}])"
            << QStringList{"Class 5 - A[5]:1", "Class 5 - A[]:2,3"};
        QTest::newRow("two classes of one label give two groups")
            << R"([{"id":1,"class_id":5,"class_name":"Class 5","section":"A"},{"id":2,"class_id":6,"class_name":"Class 5","section":"A"}])"
            << QStringList{"Class 5 - A[5]:1", "Class 5 - A[6]:2"};
        // Both rows are keyed by "LKG". The group still shows the two blanks as its class_id,
        // because it takes that field from its first row as it stands.
        QTest::newRow("a blank class_id keys by the label")
            << R"([{"id":1,"class_id":"  ","class_name":"LKG"},{"id":2,"class_name":"LKG"}])" << QStringList{"LKG[  ]:1,2"};
        // After the common "Class ", the characters '1', '2' and '9' decide, so 10 comes before 2.
        // Capital 'C' and 'L' come before the small 'c', which puts "class 1" last. A locale-aware
        // or numeric sort would break this order.
        QTest::newRow("character-code order: 10 before 2, lower case after upper")
            << R"([{"id":1,"class_id":1,"class_name":"class 1"},{"id":2,"class_id":2,"class_name":"Class 9"},
                  {"id":3,"class_id":3,"class_name":"Class 2","section":"A"},{"id":4,"class_id":4,"class_name":"Class 10","section":"A"},
                  {"id":5,"class_id":5,"class_name":"LKG"}])"
            << QStringList{"Class 10 - A[4]:4", "Class 2 - A[3]:3", "Class 9[2]:2", "LKG[5]:5", "class 1[1]:1"};
        QTest::newRow("the students keep the reply's order")
            << R"([{"id":3,"class_id":7,"class_name":"UKG"},{"id":1,"class_id":7,"class_name":"UKG"},{"id":2,"class_id":7,"class_name":"UKG"}])"
            << QStringList{"UKG[7]:3,1,2"};
        QTest::newRow("no rows") << "[]" << QStringList{};
    }
    void grouping()
    {
        QFETCH(QString, rows);
        QFETCH(QStringList, groups);
        QCOMPARE(describe(groupByClass(list(rows.toUtf8().constData()))), groups);
    }

    // The id alone decides membership: row 2 joins through "5" although its name and section
    // differ. The heading fields come from row 1, so a later row cannot rename the group.
    void groupTakesItsFirstRowAndItsTotals()
    {
        // The raw string needs the delimiter x because the data contains (old) followed by a
        // quote, which would end a plain raw string there.
        const std::vector<ClassGroup> groups = groupByClass(list(R"x([
            {"id":1,"class_id":"5","class_name":"Class 5","section":"A","paid":1500,"due":500},
            {"id":2,"class_id":"5","class_name":"Class 5 (old)","section":"B","paid":250.5},
            {"id":3,"class_id":"5","class_name":"Class 5","section":"A","due":"300"}])x"));
        // QCOMPARE wants the same type on both sides, hence the explicit std::size_t.
        QCOMPARE(groups.size(), std::size_t(1));
        const Json &group = groups.front().group;
        // The id keeps the type it had in the reply: text stays text and is not turned into the
        // number 5.
        QCOMPARE(group["class_id"], Json("5"));
        QCOMPARE(group["class_name"], Json("Class 5"));
        QCOMPARE(group["section"], Json("A"));
        QCOMPARE(group["class_label"], Json("Class 5 - A"));
        QCOMPARE(group["students"].size(), std::size_t(3));
        QCOMPARE(groups.front().totals.count, 3);
        // 1500 + 250.5, and row 3, which has no paid, adds 0. The due below is 500 from row 1,
        // with nothing from row 2.
        QCOMPARE(groups.front().totals.paid, 1750.5);
        QCOMPARE(groups.front().totals.due, 500.0); // a due sent as text counts 0
        // groupTotals works from the group's own students, so a second call on the finished group
        // must agree with the totals stored beside it.
        const GroupTotals again = groupTotals(group);
        QCOMPARE(again.count, 3);
        QCOMPARE(again.paid, 1750.5);
    }

    // Two groups can share a label, and a label alone cannot tell them apart. The ids come as 6,
    // then 5, and 6 is found: equal labels stay in the order of the rows and are not sorted by id.
    void chosenLabelFindsTheFirstGroupInOrder()
    {
        const std::vector<ClassGroup> groups = groupByClass(list(R"([
            {"id":1,"class_id":6,"class_name":"Class 5","section":"A"},{"id":2,"class_id":5,"class_name":"Class 5","section":"A"}])"));
        const ClassGroup *first = groupLabelled(groups, QStringLiteral("Class 5 - A"));
        QVERIFY(first);
        QCOMPARE(first->group["class_id"], Json(6));
        // The whole label has to match; "Class 5" is only the beginning of "Class 5 - A" and gives
        // null.
        QVERIFY(!groupLabelled(groups, QStringLiteral("Class 5")));
    }

    void tileTexts_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        // The second student has neither paid nor due. They count towards the 2 students but add
        // nothing to the sums.
        QTest::newRow("money in the fee format")
            << R"([{"class_id":1,"class_name":"Class 5","section":"A","paid":45000,"due":3500},{"class_id":1,"class_name":"Class 5","section":"A"}])"
            << "Class 5 - A" << "2 students - Paid Rs 45,000 - Due Rs 3,500";
        // Amounts are shown without decimals, so 999.5 rounds up to 1,000. A missing due reads as
        // Rs 0, and the word "students" does not change for one.
        QTest::newRow("one student is still students") << R"([{"class_id":1,"class_name":"LKG","paid":999.5}])" << "LKG"
                                                        << "1 students - Paid Rs 1,000 - Due Rs 0";
    }
    void tileTexts()
    {
        QFETCH(QString, rows);
        QFETCH(QString, title);
        QFETCH(QString, line);
        const std::vector<ClassGroup> groups = groupByClass(list(rows.toUtf8().constData()));
        QCOMPARE(classTileTitle(groups.front().group), title);
        QCOMPARE(classTileLine(groups.front().totals), line);
    }

    // A group without class_label still needs a visible title, so the tile falls back to "Class".
    void classTileTitleWithoutLabel()
    {
        QCOMPARE(classTileTitle(Json::parse(R"({"class_id":3})")), QStringLiteral("Class"));
    }

    // The letter, title and line of a tile come from the same record but treat a missing or blank
    // name and a missing label separately.
    void studentTile_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::newRow("a whole row") << R"({"name":"asha verma","class_name":"Class 5","section":"A","paid":2000,"due":500})" << "A"
                                     << "asha verma" << "Class 5 - A - Paid Rs 2,000 - Due Rs 500";
        // The letter is taken from the trimmed name and put in upper case, while the title keeps
        // the outer spaces. Digits are grouped in threes, 1,234,567, and without a label the line
        // starts directly with "Paid".
        QTest::newRow("no class label") << R"({"name":"  ravi ","paid":1234567})" << "R" << "  ravi " << "Paid Rs 1,234,567 - Due Rs 0";
        QTest::newRow("no name") << R"({"class_name":"UKG"})" << "S" << "Student" << "UKG - Paid Rs 0 - Due Rs 0";
        // A name of blanks counts as no name: the title becomes "Student" and the letter its "S".
        QTest::newRow("a blank name") << R"({"name":"   "})" << "S" << "Student" << "Paid Rs 0 - Due Rs 0";
        QTest::newRow("a name in Devanagari") << R"({"name":"आरव"})" << "आ" << "आरव" << "Paid Rs 0 - Due Rs 0";
        // QString stores this letter as two UTF-16 units. Taking only the first QChar would give
        // half a character, so the letter has to be read as a whole code point.
        QTest::newRow("a letter outside the basic plane") << R"({"name":"𝒜nya"})" << "𝒜" << "𝒜nya" << "Paid Rs 0 - Due Rs 0";
    }
    void studentTile()
    {
        QFETCH(QString, row);
        QFETCH(QString, letter);
        QFETCH(QString, title);
        QFETCH(QString, line);
        const Json record = Json::parse(row.toStdString());
        QCOMPARE(studentAvatarLetter(record), letter);
        QCOMPARE(studentTileTitle(record), title);
        QCOMPARE(studentTileLine(record), line);
    }

    // ---- the class event fee ----

    void eventFeeClassId_data()
    {
        // The event fee needs a whole-number class id, so this reading is stricter than the one
        // for grouping, where any text can serve as a key.
        QTest::addColumn<QString>("group");
        QTest::addColumn<qint64>("id"); // -1: none
        QTest::newRow("a whole number") << R"({"class_id":12})" << qint64(12);
        QTest::newRow("a whole number as text") << R"({"class_id":"12"})" << qint64(12);
        QTest::newRow("missing") << R"({"class_label":"Class 5"})" << qint64(-1);
        // 12.0 is stored as a floating-point number and is refused even though its value is whole.
        QTest::newRow("a decimal") << R"({"class_id":12.0})" << qint64(-1);
        QTest::newRow("text") << R"({"class_id":"c-12"})" << qint64(-1);
        QTest::newRow("empty") << R"({"class_id":""})" << qint64(-1);
    }
    void eventFeeClassId()
    {
        QFETCH(QString, group);
        QFETCH(qint64, id);
        const auto read = fees::eventFeeClassId(Json::parse(group.toStdString()));
        // The -1 stands for an empty optional only in this comparison; the function itself reports
        // a missing id as no value.
        QCOMPARE(read.value_or(-1), id);
    }

    // Two results are checked: the students listed, and the ids that can be selected from them. A
    // student without a usable id stays in the list but cannot be selected.
    void eventFeeStudents_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QList<qint64>>("selectable");
        // All six entries are maps, so six are listed. Of their ids, 3 and the text "1" are whole
        // numbers; "x", the missing one and 2.5 are not, and the second 3 is a duplicate, which
        // leaves 3, 1.
        QTest::newRow("every whole id, in order, once")
            << R"({"students":[{"id":3},{"id":"1"},{"id":"x"},{"id":3},{"name":"no id"},{"id":2.5}]})" << 6 << QList<qint64>{3, 1};
        QTest::newRow("entries that are not maps are skipped") << R"({"students":[7,{"id":4},"x",null]})" << 1 << QList<qint64>{4};
        // A single student map in place of the list is not taken for a list of one.
        QTest::newRow("students that are not a list") << R"({"students":{"id":4}})" << 0 << QList<qint64>{};
        QTest::newRow("no students") << R"({})" << 0 << QList<qint64>{};
    }
    void eventFeeStudents()
    {
        QFETCH(QString, group);
        QFETCH(int, listed);
        QFETCH(QList<qint64>, selectable);
        const std::vector<EventFeeStudent> students = fees::eventFeeStudents(Json::parse(group.toStdString()));
        QCOMPARE(int(students.size()), listed);
        QCOMPARE(selectableIds(students), selectable);
    }

    void eventFeeStudentLine_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("line");
        QTest::newRow("both") << R"({"roll_no":12,"admission_number":"GPS/2019/0142"})" << "Roll 12 - Adm GPS/2019/0142";
        QTest::newRow("roll only") << R"({"roll_no":"7"})" << "Roll 7";
        // An empty roll_no is left out together with its "Roll" prefix and the separator, so the
        // line does not begin with " - ".
        QTest::newRow("admission only") << R"({"admission_number":"A-1","roll_no":""})" << "Adm A-1";
        QTest::newRow("neither: an empty line") << R"({"name":"Asha"})" << "";
    }
    void eventFeeStudentLine()
    {
        QFETCH(QString, row);
        QFETCH(QString, line);
        QCOMPARE(fees::eventFeeStudentLine(Json::parse(row.toStdString())), line);
    }

    // The texts must hold for incomplete input too: a group without a label falls back to "Class",
    // and a reply without created_count reads as 0.
    void eventFeeTexts()
    {
        QCOMPARE(eventFeeTitle(Json::parse(R"({"class_label":"Class 5 - A"})")), QStringLiteral("Event Fee - Class 5 - A"));
        QCOMPARE(eventFeeTitle(Json::object()), QStringLiteral("Event Fee - Class"));
        QCOMPARE(eventFeeAppliedText(Json::parse(R"({"created_count":28})")), QStringLiteral("Event fee applied to 28 students"));
        QCOMPARE(eventFeeAppliedText(Json::parse(R"({"message":"ok"})")), QStringLiteral("Event fee applied to 0 students"));
        // A default Json is null, not an object, so the count has to be looked up without assuming
        // a map.
        QCOMPARE(eventFeeAppliedText(Json()), QStringLiteral("Event fee applied to 0 students"));
    }
};

// The rules need no widgets, so the guiless main is enough and the test runs without a display.
// The .moc include has to follow the class, because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(OfficeFeeRulesTest)
#include "test_office_fee_rules.moc"
