// The rules of correcting one posted result as tables: what the marks entry starts from, the
// classes and subjects it offers and preselects, the body it sends (in the backend's key
// order) and the request paths, whose id is always one encoded segment.
#include "screens/academics/results_marks_rules.h"
#include "services/api_errors.h"

#include <QtTest>

using namespace qb;
using namespace qb::results;
using qb::Json;

namespace {

// Turns the text of a JSON array into the list type the rules take, copying the entries one by one
// in their order. The parsed document is the loop's own range, so it lives until the last copy is
// made. Malformed text throws from the parser, so a typing slip in a table shows up as an
// exception and not as a wrong result.
JsonList parseList(const QString &text)
{
    JsonList list;
    for (const Json &entry : Json::parse(text.toStdString()))
        list.push_back(entry);
    return list;
}

// Goes through a UTF-8 std::string, which is what the JSON parser reads. An empty text is not
// valid JSON and throws, so callers with an optional column test for that first, as body() does
// with the upload.
Json parse(const QString &text)
{
    return Json::parse(text.toStdString());
}

// -1 stands for none in the tables.
std::optional<qint64> idOrNone(qint64 id)
{
    // The second arm is spelled out as an optional because nullopt and a bare qint64 have no
    // common type for the conditional.
    return id < 0 ? std::nullopt : std::optional<qint64>(id);
}

// Flattens id and label pairs into one text such as "3:Class 3, 7:Class 7 - B", so that a single
// comparison covers the ids, the labels and their order. An empty list gives an empty text, which
// the tables use for "nothing offered".
QString joined(const std::vector<std::pair<qint64, QString>> &entries)
{
    QStringList out;
    for (const auto &[id, label] : entries)
        out << QString::number(id) + QLatin1Char(':') + label;
    return out.join(QStringLiteral(", "));
}

// The order matters: class 3 stands first and is therefore the one expected when a record names no
// class. Only class 7 has a section, which turns its label into "Class 7 - B".
const QString kClasses = QStringLiteral(R"([{"id": 3, "name": "Class 3"}, {"id": 7, "name": "Class 7", "section": "B"}])");
const QString kSubjects = QStringLiteral(R"([{"id": 19, "name": "Mathematics"}, {"id": 20, "name": "English"}])");

} // namespace

// Each test slot is paired with a slot of the same name ending in _data. Qt Test runs the data
// slot first to fill the table, then the test slot once for each row, where QFETCH reads the
// columns by name and type. JSON travels through the tables as text and is parsed inside the test,
// so no JSON type has to be registered with Qt's meta types here.
class ResultsMarksRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // The class and the publish date the entry opens on.
    void startState_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("classes");
        // Values for this column are wrapped in qint64(...) because Qt Test checks the type of
        // each value against its column and aborts on a plain int.
        QTest::addColumn<qint64>("classId");
        QTest::addColumn<qint64>("subjectId");
        QTest::addColumn<QDate>("publishDate");
        // The same date is passed to marksEntryStart in startState(); change both together, or the
        // rows expecting today fail.
        const QDate today(2025, 6, 10);
        QTest::newRow("class 7") << R"({"class_id": 7, "published_at": "2025-03-05T10:00:00"})" << kClasses << qint64(7) << qint64(-1)
                                 << QDate(2025, 3, 5);
        QTest::newRow("class 7 as text") << R"({"class_id": "7", "subject_id": "19"})" << kClasses << qint64(7) << qint64(19) << today;
        // With no class in the record the first row of the class list is taken, here id 3, while
        // the subject is still read from the record.
        QTest::newRow("no class: the first class") << R"({"subject_id": 19})" << kClasses << qint64(3) << qint64(19) << today;
        // The text "7" counts as an id but "7.0" does not, so this record is treated as if it had
        // no class and gets class 3, not 7.
        QTest::newRow("class 7.0 reads as none") << R"({"class_id": "7.0"})" << kClasses << qint64(3) << qint64(-1) << today;
        // Only the first row is looked at: its missing id leaves the class unset, although the
        // second row has id 3.
        QTest::newRow("first class row without an id") << R"({})" << R"([{"name": "Class 1"}, {"id": 3}])" << qint64(-1) << qint64(-1)
                                                        << today;
        QTest::newRow("first class by class_id") << R"({})" << R"([{"class_id": "4"}])" << qint64(4) << qint64(-1) << today;
        QTest::newRow("two years ago keeps its day") << R"({"class_id": 7, "published_at": "2023-01-10"})" << kClasses << qint64(7)
                                                     << qint64(-1) << QDate(2023, 1, 10);
        // Late evening in UTC is already 6 March in zones further east. The expected day is taken
        // from the instant in UTC, so it does not depend on where the test runs.
        QTest::newRow("a UTC instant keeps its UTC day") << R"({"published_at": "2025-03-05T23:30:00.000000Z"})" << kClasses
                                                         << qint64(3) << qint64(-1) << QDate(2025, 3, 5);
        QTest::newRow("blank date: today") << R"({"published_at": "  "})" << kClasses << qint64(3) << qint64(-1) << today;
        QTest::newRow("unreadable date: today") << R"({"published_at": "next week"})" << kClasses << qint64(3) << qint64(-1) << today;
    }
    void startState()
    {
        QFETCH(QString, record);
        QFETCH(QString, classes);
        QFETCH(qint64, classId);
        QFETCH(qint64, subjectId);
        QFETCH(QDate, publishDate);
        // Today is handed in as an argument, so the fallback rows give the same result on any day
        // the test runs.
        const MarksEntryStart start = marksEntryStart(parse(record), parseList(classes), QDate(2025, 6, 10));
        QCOMPARE(start.classId, idOrNone(classId));
        QCOMPARE(start.subjectId, idOrNone(subjectId));
        QCOMPARE(start.publishDate, publishDate);
    }

    // The record's class stays chosen when the class list lacks it.
    void classesOffered_data()
    {
        QTest::addColumn<qint64>("chosen");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("offered");
        QTest::newRow("among the rows") << qint64(7) << R"({"class_name": "Class 7 - B"})" << "3:Class 3, 7:Class 7 - B";
        // Class 9 is missing from the list, so it is appended after the existing rows, labelled
        // from the record's class_name. Without this the entry could not show the class it starts
        // with.
        QTest::newRow("not among them") << qint64(9) << R"({"class_name": "Class 9 - C"})" << "3:Class 3, 7:Class 7 - B, 9:Class 9 - C";
        // The record offers no name either, so the added row falls back to the bare label "Class".
        QTest::newRow("not among them, no name") << qint64(9) << R"({})" << "3:Class 3, 7:Class 7 - B, 9:Class";
        QTest::newRow("none chosen") << qint64(-1) << R"({})" << "3:Class 3, 7:Class 7 - B";
    }
    void classesOffered()
    {
        QFETCH(qint64, chosen);
        QFETCH(QString, record);
        QFETCH(QString, offered);
        QCOMPARE(joined(marksEntryClasses(parseList(kClasses), idOrNone(chosen), parse(record))), offered);
    }

    // Which subject is chosen once the class's subjects arrive.
    void subjectPreselection_data()
    {
        QTest::addColumn<qint64>("subjectId");
        QTest::addColumn<QString>("recordSubject");
        QTest::addColumn<QString>("subjects");
        QTest::addColumn<qint64>("chosen");
        // The id decides before the name: 20 is found among the rows, so the differing name
        // "Science" plays no part.
        QTest::newRow("the record's id among the rows") << qint64(20) << "Science" << kSubjects << qint64(20);
        // Id 99 is unknown, so the name is compared next, trimmed and without regard to case: "
        // mathematics " meets "Mathematics" and gives 19.
        QTest::newRow("id not among them, name equal apart from case and blanks") << qint64(99) << "  mathematics " << kSubjects
                                                                                   << qint64(19);
        QTest::newRow("no id, the name") << qint64(-1) << "English" << kSubjects << qint64(20);
        QTest::newRow("neither") << qint64(99) << "Art" << kSubjects << qint64(-1);
        QTest::newRow("an id given as text") << qint64(19) << "" << R"([{"id": "19", "name": "Mathematics"}])" << qint64(19);
        // The name matches, yet the row's id "x" cannot be sent as a number, so nothing is chosen.
        QTest::newRow("a row without a whole-number id is never chosen") << qint64(-1) << "Art" << R"([{"id": "x", "name": "Art"}])"
                                                                         << qint64(-1);
        QTest::newRow("a class without subjects") << qint64(19) << "Mathematics" << "[]" << qint64(-1);
    }
    void subjectPreselection()
    {
        QFETCH(qint64, subjectId);
        QFETCH(QString, recordSubject);
        QFETCH(QString, subjects);
        QFETCH(qint64, chosen);
        QCOMPARE(matchedSubjectId(idOrNone(subjectId), recordSubject, parseList(subjects)), idOrNone(chosen));
    }

    // The subjects offered; none offered means the subject is typed.
    void subjectChoices_data()
    {
        QTest::addColumn<QString>("subjects");
        QTest::addColumn<QString>("offered");
        QTest::newRow("two subjects") << kSubjects << "19:Mathematics, 20:English";
        QTest::newRow("a class without subjects: typed") << "[]" << "";
        // One row lacks an id and the other has "1.5", which is not a whole number. Both are
        // dropped, leaving the list empty.
        QTest::newRow("rows without an id: typed") << R"([{"name": "Art"}, {"id": "1.5", "name": "Music"}])" << "";
        QTest::newRow("a row without a name") << R"([{"id": 4}])" << "4:Subject";
    }
    void subjectChoices()
    {
        QFETCH(QString, subjects);
        QFETCH(QString, offered);
        // The namespace has to be written out, because inside the class the plain name finds this
        // test slot and not the function under test.
        QCOMPARE(joined(results::subjectChoices(parseList(subjects))), offered);
    }

    // The update body in its key order.
    void body_data()
    {
        QTest::addColumn<QString>("record");  // the stored file of the record
        QTest::addColumn<QString>("upload");  // the upload's reply; empty: no new file
        QTest::addColumn<qint64>("subjectId");
        QTest::addColumn<QString>("body");
        // The start shared by every expected body. Its title and subject are the trimmed forms of
        // the padded texts that body() puts in the draft.
        const QString head = QStringLiteral(R"({"class_id":7,"title":"Unit Test 2","subject":"Maths",)");
        const QString stored = QStringLiteral(R"({"file_url": "/storage/results/a.pdf", "file_name": "a.pdf", "file_type": "application/pdf"})");
        // The reply's own url, name and mime come before its path and before the name and type of
        // the picked file. All three stored values are replaced.
        QTest::newRow("new file: url, name, mime")
            << stored << R"({"url": "/storage/uploads/exam-results/x/marks.pdf", "path": "uploads/x/marks.pdf", "name": "marks.pdf", "mime": "application/pdf"})"
            << qint64(19)
            << head + R"("subject_id":19,"published_at":"2025-03-05","file_url":"/storage/uploads/exam-results/x/marks.pdf","file_name":"marks.pdf","file_type":"application/pdf"})";
        // The reply has only a path, so the name and type come from the picked file, "Scan 1.PDF"
        // and "PDF". With no subject id the subject_id key is left out altogether and not sent as
        // null.
        QTest::newRow("new file: the path, the file's name and extension")
            << stored << R"({"path": "uploads/x/scan.pdf"})" << qint64(-1)
            << head + R"("published_at":"2025-03-05","file_url":"uploads/x/scan.pdf","file_name":"Scan 1.PDF","file_type":"PDF"})";
        // Blank, empty and null values in the reply count as missing, each falling back on its
        // own.
        QTest::newRow("new file: a blank url gives the path")
            << "{}" << R"({"url": " ", "path": "uploads/x/scan.pdf", "name": "", "mime": null})" << qint64(-1)
            << head + R"("published_at":"2025-03-05","file_url":"uploads/x/scan.pdf","file_name":"Scan 1.PDF","file_type":"PDF"})";
        QTest::newRow("no new file: the stored three again")
            << stored << "" << qint64(19)
            << head + R"("subject_id":19,"published_at":"2025-03-05","file_url":"/storage/results/a.pdf","file_name":"a.pdf","file_type":"application/pdf"})";
        // Unlike subject_id, the file keys stay in the body when they have no value and are sent
        // as null.
        QTest::newRow("no new file, no stored type: null")
            << R"({"file_url": "/storage/results/a.pdf", "file_name": "a.pdf", "file_type": null})" << "" << qint64(-1)
            << head + R"("published_at":"2025-03-05","file_url":"/storage/results/a.pdf","file_name":"a.pdf","file_type":null})";
        QTest::newRow("no new file, no stored name or type")
            << R"({"file_url": "/storage/results/a.pdf"})" << "" << qint64(-1)
            << head + R"("published_at":"2025-03-05","file_url":"/storage/results/a.pdf","file_name":null,"file_type":null})";
    }
    void body()
    {
        QFETCH(QString, record);
        QFETCH(QString, upload);
        QFETCH(qint64, subjectId);
        QFETCH(QString, body);
        // The class list is left empty because the class comes from the draft. Only the stored
        // file fields of this start reach the expected bodies; the publish date is the draft's
        // too.
        const MarksEntryStart stored = marksEntryStart(parse(record), {}, QDate(2025, 6, 10));
        MarksDraft draft;
        draft.classId = 7;
        draft.title = QStringLiteral("  Unit Test 2 ");
        draft.subjectText = QStringLiteral(" Maths");
        draft.subjectId = idOrNone(subjectId);
        draft.publishedAt = QStringLiteral("2025-03-05");
        std::optional<UploadedResultFile> fresh;
        if (!upload.isEmpty())
            fresh = UploadedResultFile{parse(upload), QStringLiteral("Scan 1.PDF"), QStringLiteral("PDF")};
        // Compares the serialised text and not the JSON values, so a changed key order, an extra
        // key or a null in place of a missing key makes the row fail.
        QCOMPARE(QString::fromStdString(marksEntryBody(draft, stored, fresh).dump()), body);
    }

    // The id is one encoded segment; an id that cannot be one is refused before any request.
    void paths_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("update"); // empty: refused
        QTest::addColumn<QString>("remove");
        // The mode goes through the table as an int, which Qt already knows, and is cast back to
        // the enum in paths().
        const int exam = int(ResultsScreenMode::exam);
        const int classTest = int(ResultsScreenMode::classTest);
        QTest::newRow("exam") << exam << R"({"id": 34})" << "/exam-results/34/update" << "/exam-results/34/delete";
        // A class test is updated through the exam-results path but deleted under its own path,
        // without a trailing action word.
        QTest::newRow("class test") << classTest << R"({"id": 12})" << "/exam-results/12/update" << "/class-test-results/12";
        // Each reserved character is escaped: "/" becomes %2F, "?" becomes %3F and "#" becomes
        // %23. The dots stay as they are, harmless inside a longer segment, so the whole id
        // remains one segment.
        QTest::newRow("slash, question mark and hash") << exam << R"({"id": "7/../x?a#b"})" << "/exam-results/7%2F..%2Fx%3Fa%23b/update"
                                                       << "/exam-results/7%2F..%2Fx%3Fa%23b/delete";
        QTest::newRow("class test: slash") << classTest << R"({"id": "1/2"})" << "/exam-results/1%2F2/update" << "/class-test-results/1%2F2";
        // Percent-encoding leaves dots alone, so ".." would stay a step to the parent path. It is
        // refused with an exception instead.
        QTest::newRow("..") << exam << R"({"id": ".."})" << "" << "";
        QTest::newRow("no id") << classTest << R"({"title": "Test"})" << "" << "";
    }
    void paths()
    {
        QFETCH(int, mode);
        QFETCH(QString, record);
        QFETCH(QString, update);
        QFETCH(QString, remove);
        const Json r = parse(record);
        const auto mode_ = ResultsScreenMode(mode);
        // For a refused id both builders must throw. The early return keeps the comparisons below
        // from calling them again outside the exception check.
        if (update.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(SchoolApiException, updatePath(r));
            QVERIFY_THROWS_EXCEPTION(SchoolApiException, deletePath(mode_, r));
            return;
        }
        QCOMPARE(updatePath(r), update);
        QCOMPARE(deletePath(mode_, r), remove);
    }
};

// Runs the class with a QCoreApplication, so no display is needed. The moc file included below is
// required because the Q_OBJECT class is defined in this source file, and it has to follow the
// class definition.
QTEST_GUILESS_MAIN(ResultsMarksRulesTest)
#include "test_results_marks_rules.moc"
