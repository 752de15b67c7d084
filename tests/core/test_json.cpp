/*
 * Pins down how JSON text is parsed and written back, and how loosely typed values are read as
 * text, whole numbers, flags and class records. Most tests are tables: a row holds JSON text, the
 * test parses it, passes the value to one or more readers and compares the outcome with the row's
 * other columns. Readers that can fail return an empty optional, so a missing number stays
 * distinct from 0.
 */
#include "core/class_records.h"
#include "core/json.h"
#include "support/environment.h"

using namespace qb;

class JsonTest : public QObject
{
    Q_OBJECT
private slots:
    void roundTripKeepsOrderAndNumberForm_data()
    {
        QTest::addColumn<QString>("input");
        // The keys are deliberately out of alphabetical order, so storage that sorts them would
        // fail the comparison.
        QTest::newRow("key order") << R"({"z":1,"a":2,"m":{"y":true,"b":null}})";
        // Integers and reals must stay distinct types: 12.0 may not come back as 12.
        QTest::newRow("12 vs 12.0") << R"({"whole":12,"real":12.0,"half":12.5})";
        QTest::newRow("list of records") << R"([{"id":"7","amount":1500.0},{"id":8,"amount":0}])";
        QTest::newRow("unicode") << R"({"name":"अनन्या","fee":"₹ 1,200","emoji":"🎉"})";
        // 9007199254740993 is 2 to the power 53 plus 1, which a double cannot hold; going through
        // one would change the last digit.
        QTest::newRow("negative and big") << R"({"n":-3,"big":9007199254740993})";
    }
    void roundTripKeepsOrderAndNumberForm()
    {
        QFETCH(QString, input);
        const auto parsed = parseJson(input.toUtf8());
        QVERIFY(parsed.has_value());
        // Texts are compared exactly, so inputs are written as dumpJson writes them: no blanks
        // between tokens and non-ASCII characters unescaped.
        QCOMPARE(QString::fromStdString(dumpJson(*parsed)), input);
    }

    void notJson()
    {
        // An HTML error page or an empty body must give an empty optional, which the caller can
        // test, not an exception.
        QVERIFY(!parseJson(QByteArray("<html>Server Error</html>")).has_value());
        QVERIFY(!parseJson(QByteArray("")).has_value());
    }

    void textForm_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << "12" << "12";
        QTest::newRow("real keeps .0") << "12.0" << "12.0";
        QTest::newRow("true") << "true" << "true";
        QTest::newRow("false") << "false" << "false";
        QTest::newRow("null") << "null" << "";
        // Strings come out without quotes but with their blanks kept; trimming is left to the
        // readers that need it.
        QTest::newRow("text") << R"("  hi ")" << "  hi ";
        QTest::newRow("list") << "[1,2]" << "[1,2]";
    }
    void textForm()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The optional is dereferenced unchecked here and in the tables below, so each row must
        // hold valid JSON.
        const Json v = *parseJson(value.toUtf8());
        QCOMPARE(json::text(v), expected);
    }

    void wholeNumber_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("int") << "12" << true << qint64(12);
        QTest::newRow("text int") << R"(" 12 ")" << true << qint64(12);
        QTest::newRow("text fraction") << R"("12.5")" << false << qint64(0);
        // The text form of this number is "12.0", which is no integer, so the value is refused
        // although it has no fraction.
        QTest::newRow("real 12.0 reads by text form") << "12.0" << false << qint64(0);
        QTest::newRow("null") << "null" << false << qint64(0);
        QTest::newRow("word") << R"("twelve")" << false << qint64(0);
        QTest::newRow("negative") << "-4" << true << qint64(-4);
    }
    void wholeNumber()
    {
        QFETCH(QString, value);
        QFETCH(bool, present);
        QFETCH(qint64, expected);
        const Json v = *parseJson(value.toUtf8());
        const auto n = json::wholeNumber(&v);
        QCOMPARE(n.has_value(), present);
        // Where no number is expected, the 0 in the row is a filler and is not compared.
        if (present)
            QCOMPARE(*n, expected);
    }

    // The nullable reader cuts a JSON number toward zero, where the whole-number reader (and
    // the class id, which is that rule over `id`) takes only integers; all read text by its
    // trimmed form, and none reads a flag.
    void nullableIntAgainstWholeNumber_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("nullable");
        QTest::addColumn<QString>("whole");
        QTest::newRow("int") << "12" << "12" << "12";
        QTest::newRow("real without fraction") << "5.0" << "5" << "";
        QTest::newRow("real with fraction") << "12.7" << "12" << "";
        // Cutting toward zero gives -3, where rounding down would give -4.
        QTest::newRow("negative fraction toward zero") << "-3.9" << "-3" << "";
        QTest::newRow("text with blanks") << R"(" 12 ")" << "12" << "12";
        QTest::newRow("text with fraction") << R"("12.5")" << "" << "";
        // The same digits as a JSON number give 5, but text has to be an integer as written.
        QTest::newRow("text 5.0") << R"("5.0")" << "" << "";
        QTest::newRow("blank text") << R"("  ")" << "" << "";
        QTest::newRow("true") << "true" << "" << "";
        QTest::newRow("null") << "null" << "" << "";
        // The value does not fit in 64 bits, and converting such a double to an integer is
        // undefined in C++, so it has to be refused before the conversion.
        QTest::newRow("beyond 64 bits") << "1e300" << "" << "";
    }
    void nullableIntAgainstWholeNumber()
    {
        QFETCH(QString, value);
        QFETCH(QString, nullable);
        QFETCH(QString, whole);
        const Json v = *parseJson(value.toUtf8());
        // Turns "no number" into empty text so that one column can express both outcomes; 0 would
        // show as "0". QCOMPARE treats a null and an empty QString as equal.
        const auto shown = [](std::optional<qint64> n) { return n ? QString::number(*n) : QString(); };
        QCOMPARE(shown(json::nullableInt(&v)), nullable);
        QCOMPARE(shown(json::wholeNumber(&v)), whole);
        // The value is put under each accepted key alone, so both keys must follow the
        // whole-number rule.
        QCOMPARE(shown(classRecord::id(Json{{"id", v}})), whole);
        QCOMPARE(shown(classRecord::id(Json{{"class_id", v}})), whole);
        // A null pointer stands for an absent field and reads as no number.
        QCOMPARE(shown(json::nullableInt(nullptr)), QString());
    }

    void classRecords_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("id");
        // Name and section are trimmed before they are joined, so " Class 5 " and " A " give
        // "Class 5 - A".
        QTest::newRow("name and section") << R"({"id":5,"name":" Class 5 ","section":" A "})" << "Class 5 - A" << "5";
        QTest::newRow("class_name, class_id") << R"({"class_id":"7","class_name":"Nursery"})" << "Nursery" << "7";
        QTest::newRow("id before class_id") << R"({"id":"8","class_id":9,"name":"Class 8"})" << "Class 8" << "8";
        // A null counts as absent, so the search moves on to class_id; in the row above, a usable
        // id wins over class_id.
        QTest::newRow("null id falls to class_id") << R"({"id":null,"class_id":9,"name":"Class 9"})" << "Class 9" << "9";
        QTest::newRow("blank section") << R"({"id":2,"name":"Class 2","section":"  "})" << "Class 2" << "2";
        QTest::newRow("section without name") << R"({"id":3,"section":"B"})" << "Section B" << "3";
        // Two fallbacks in one row: without name or section the label is plain "Class", and 4.0 is
        // not accepted as an id.
        QTest::newRow("neither") << R"({"id":4.0})" << "Class" << "";
        QTest::newRow("no id") << R"({"name":"Class 1"})" << "Class 1" << "";
    }
    void classRecords()
    {
        QFETCH(QString, row);
        QFETCH(QString, label);
        QFETCH(QString, id);
        const Json record = *parseJson(row.toUtf8());
        QCOMPARE(classRecord::label(record), label);
        const auto n = classRecord::id(record);
        QCOMPARE(n ? QString::number(*n) : QString(), id);
    }

    void flag_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        // A number counts as true when it is not zero, not just when it is 1.
        QTest::newRow("2") << "2" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("0.0") << "0.0" << false;
        // Text is compared without surrounding blanks and regardless of case.
        QTest::newRow(" YES ") << R"(" YES ")" << true;
        QTest::newRow("no") << R"("no")" << false;
        QTest::newRow("1 text") << R"("1")" << true;
        QTest::newRow("null") << "null" << false;
        // A type with no yes-or-no meaning reads as false instead of raising an error.
        QTest::newRow("object") << "{}" << false;
    }
    void flag()
    {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        const Json v = *parseJson(value.toUtf8());
        QCOMPARE(json::flag(&v), expected);
    }

    void firstOfSkipsNullButTakesEmptyText()
    {
        const Json o = *parseJson(QByteArray(R"({"a":null,"b":"","c":"x"})"));
        // The empty text under "b" is a present value, so it ends the search before "c" and the
        // fallback is not used.
        QCOMPARE(json::textOf(o, {"a", "b", "c"}, QStringLiteral("fallback")), QString());
        // A null and a missing key are passed over alike, and the fallback applies once the keys
        // run out.
        QCOMPARE(json::textOf(o, {"a", "missing"}, QStringLiteral("fallback")), QStringLiteral("fallback"));
        const Json notObject = Json::array();
        // Looking up keys in an array gives a null pointer, so callers may pass a value of the
        // wrong type.
        QVERIFY(json::firstOf(notObject, {"a"}) == nullptr);
    }
};

QB_TEST_MAIN(JsonTest)
#include "test_json.moc"
