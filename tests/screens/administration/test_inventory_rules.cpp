// The asset inventory's rules: which assets are shown for a search and a condition, the total
// value from a number or a text, the condition colours and badges, the card's lines, and the
// body of the asset form with its readings of quantity and unit cost, the category rules and
// a stored condition the form does not know.
#include "core/json.h"
#include "screens/administration/inventory_rules.h"

#include <QtTest>

using namespace qb;
namespace inv = qb::inventory;

namespace {

// The result is dereferenced unchecked, so pass only literals that are valid JSON.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

// Five assets chosen so that each field can be told apart in a search: one with everything filled
// in, some without a code, location or condition, one with a null location, and "good" beside
// "Good".
const qb::JsonList &assets()
{
    // Built on the first call and kept for the rest of the run. The rows are const, so the tests
    // can share them without affecting each other.
    static const qb::JsonList rows{
        parsed(R"({"id":1,"name":"Desktop PC","asset_code":"LAB-01","location":"Computer Lab","condition":"good"})"),
        parsed(R"({"id":2,"name":"Chair","location":"Staff room","condition":"poor"})"),
        parsed(R"({"id":3,"name":"Projector","asset_code":"AV-9","condition":"Good"})"),
        parsed(R"({"id":4,"name":"Globe"})"),
        parsed(R"({"id":5,"name":"Lab stool","condition":"damaged","location":null})"),
    };
    return rows;
}

QList<int> ids(const qb::JsonList &rows)
{
    QList<int> out;
    // An id that is missing or not a whole number shows up as -1, so a damaged row fails the
    // comparison and is not silently skipped.
    for (const Json &row : rows)
        out << int(json::wholeNumber(json::find(row, "id")).value_or(-1));
    return out;
}

} // namespace

// Pairs of a table and a test over plain functions. Nothing is kept between tests, and the rules
// take their input as arguments, so rows can be added or reordered freely.
class TestInventoryRules : public QObject
{
    Q_OBJECT

private slots:
    void shownAssets_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("expected");
        // An empty search matches everything, and "all" also lets through asset 4, which has no
        // condition.
        QTest::newRow("everything") << "" << "all" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("name, any case") << "CHAIR" << "all" << QList<int>{2};
        QTest::newRow("asset code") << "av-9" << "all" << QList<int>{3};
        QTest::newRow("location") << "staff" << "all" << QList<int>{2};
        // Asset 1 matches by code and by location but is listed once; asset 5 matches by its name,
        // "Lab stool".
        QTest::newRow("name and location both hold it") << "lab" << "all" << QList<int>{1, 5};
        // The search text is not trimmed. A single blank finds "Desktop PC", "Staff room" and "Lab
        // stool", but neither "Projector" nor "Globe", which have no blank in name, code or
        // location.
        QTest::newRow("blanks are searched as typed") << " " << "all" << QList<int>{1, 2, 5};
        QTest::newRow("no match") << "piano" << "all" << QList<int>{};
        // Conditions are compared exactly, so asset 3 with "Good" is left out here. The search
        // text, by contrast, ignores case.
        QTest::newRow("exact condition") << "" << "good" << QList<int>{1};
        QTest::newRow("a capital is another word") << "" << "Good" << QList<int>{3};
        // "globe" finds asset 4, but it has no condition, and a missing one does not count as
        // "good" in the filter, although its card wears a GOOD badge.
        QTest::newRow("no condition shows only under all") << "globe" << "good" << QList<int>{};
        // "lab" alone finds assets 1 and 5; the condition then leaves only 5. Both tests have to
        // pass.
        QTest::newRow("search and condition") << "lab" << "damaged" << QList<int>{5};
    }
    void shownAssets()
    {
        QFETCH(QString, search);
        QFETCH(QString, filter);
        QFETCH(QList<int>, expected);
        // Compares the ids as a list, so the order of the input has to survive the filtering too.
        QCOMPARE(ids(inv::shownAssets(assets(), search, filter)), expected);
    }

    void totalValue_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number") << R"({"total_value":12345.6})" << "₹12346";
        QTest::newRow("half up") << R"({"total_value":99.5})" << "₹100";
        QTest::newRow("half as text") << R"({"total_value":"99.5"})" << "₹100";
        QTest::newRow("down") << R"({"total_value":12.4})" << "₹12";
        // Halves round away from zero on both sides: 99.5 gives 100 and -2.5 gives -3. Adding a
        // half and rounding down would give -2 here.
        QTest::newRow("negative half away from zero") << R"({"total_value":-2.5})" << "₹-3";
        QTest::newRow("whole number") << R"({"total_value":500})" << "₹500";
        QTest::newRow("no separators") << R"({"total_value":"1234567"})" << "₹1234567";
        // Blanks around the number are accepted: " 7.5 " is read as 7.5 and rounds up to 8.
        QTest::newRow("text with blanks") << R"({"total_value":" 7.5 "})" << "₹8";
        QTest::newRow("absent") << R"({})" << "₹0";
        QTest::newRow("null") << R"({"total_value":null})" << "₹0";
        QTest::newRow("not a number") << R"({"total_value":"lots"})" << "₹0";
        // Number readers commonly accept "NaN" and "inf" as valid text, so a value that parses
        // still has to be finite before it is rounded.
        QTest::newRow("not finite") << R"({"total_value":"NaN"})" << "₹0";
        QTest::newRow("infinite") << R"({"total_value":"inf"})" << "₹0";
        // A boolean is not taken for the number 1.
        QTest::newRow("a flag") << R"({"total_value":true})" << "₹0";
    }
    void totalValue()
    {
        QFETCH(QString, summary);
        QFETCH(QString, expected);
        QCOMPARE(inv::totalValueText(*parseJson(summary.toUtf8())), expected);
    }

    void summaryFigures()
    {
        // Covers a number, a null and, with the empty object below, an absent key. The last two
        // both read "0", so a chip is not left blank.
        const Json summary = parsed(R"({"total_assets":42,"pending_maintenance":null})");
        QCOMPARE(inv::summaryFigure(summary, "total_assets"), QStringLiteral("42"));
        QCOMPARE(inv::summaryFigure(summary, "pending_maintenance"), QStringLiteral("0"));
        QCOMPARE(inv::summaryFigure(Json::object(), "total_assets"), QStringLiteral("0"));
    }

    void conditionColours_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<uint>("argb");
        QTest::newRow("good") << "good" << false << 0xFF4CAF50u;
        QTest::newRow("fair") << "fair" << false << 0xFFFF9800u;
        QTest::newRow("poor") << "poor" << false << 0xFFE57373u;
        QTest::newRow("damaged") << "damaged" << true << 0xFFF44336u;
        // A word outside the four known ones gets a neutral grey, and this grey depends on the
        // theme: a darker one on light, a lighter one on dark.
        QTest::newRow("other, light") << "under repair" << false << 0xFF64748Bu;
        QTest::newRow("other, dark") << "under repair" << true << 0xFF94A3B8u;
        // The match is by exact case, so "Good" falls through to the same grey as an unknown word.
        QTest::newRow("a capital") << "Good" << false << 0xFF64748Bu;
    }
    void conditionColours()
    {
        QFETCH(QString, word);
        QFETCH(bool, dark);
        QFETCH(uint, argb);
        // rgba() includes the alpha byte, so a translucent colour would fail as well; the expected
        // values are 0xAARRGGBB with full opacity.
        QCOMPARE(inv::conditionColor(word, dark).rgba(), QRgb(argb));
    }

    void badgeAndCard_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QStringList>("lines");
        // A cost sent as a number loses its trailing zero, 1200.50 becoming 1200.5, because the
        // number keeps no record of how it was written. The text "99.90" two rows down keeps its
        // digits.
        QTest::newRow("complete") << R"({"name":"PC","asset_code":"L-1","location":"Lab","quantity":3,"unit_cost":1200.50,"condition":"fair"})"
                                  << "FAIR" << QStringList{"Code: L-1", "📍 Lab", "Qty: 3  •  ₹1200.5"};
        // Shows the defaults: a missing condition reads GOOD, a missing quantity 1 and a missing
        // cost 0. The code and location lines are left out altogether.
        QTest::newRow("nothing but a name") << R"({"name":"Globe"})" << "GOOD" << QStringList{"Qty: 1  •  ₹0"};
        QTest::newRow("values as sent") << R"({"quantity":"2","unit_cost":"99.90","condition":"under repair"})"
                                        << "UNDER REPAIR" << QStringList{"Qty: 2  •  ₹99.90"};
        QTest::newRow("null lines hidden") << R"({"asset_code":null,"location":null,"quantity":null})" << "GOOD"
                                           << QStringList{"Qty: 1  •  ₹0"};
        QTest::newRow("empty texts hidden") << R"({"asset_code":"","location":"","condition":"damaged"})" << "DAMAGED"
                                            << QStringList{"Qty: 1  •  ₹0"};
        QTest::newRow("blanks hidden") << R"({"asset_code":"  ","location":" ","quantity":2})" << "GOOD"
                                       << QStringList{"Qty: 2  •  ₹0"};
        // A code sent as the number 7 is shown as text and does not count as empty.
        QTest::newRow("a number as code") << R"({"asset_code":7,"location":"Store"})" << "GOOD"
                                          << QStringList{"Code: 7", "📍 Store", "Qty: 1  •  ₹0"};
    }
    void badgeAndCard()
    {
        QFETCH(QString, asset);
        QFETCH(QString, badge);
        QFETCH(QStringList, lines);
        const Json record = *parseJson(asset.toUtf8());
        QCOMPARE(inv::conditionBadge(record), badge);
        QCOMPARE(inv::cardLines(record), lines);
    }

    void formPresets()
    {
        const qb::JsonList categories{parsed(R"({"id":1,"name":"Computers"})"), parsed(R"({"id":"7","name":"Sports"})")};
        // The asset refers to category 7 by number while the list has it as the text "7". The two
        // must match, or the form would open on no category and saving would clear it.
        const Json filed = parsed(R"({"id":9,"category_id":7,"condition":"under repair","quantity":4,"unit_cost":12.0})");
        QCOMPARE(inv::presetCategory(&filed, categories), QStringLiteral("7"));
        QCOMPARE(inv::quantityField(&filed), QStringLiteral("4"));
        // The cost keeps its decimal point, 12.0, as the JSON number was a decimal one.
        QCOMPARE(inv::unitCostField(&filed), QStringLiteral("12.0"));
        // A stored condition of its own is offered after the four words.
        QCOMPARE(inv::conditionChoices(&filed), (QStringList{"good", "fair", "poor", "damaged", "under repair"}));
        QCOMPARE(inv::conditionChoices(nullptr), (QStringList{"good", "fair", "poor", "damaged"}));
        // A category that is not loaded, or none: "No Category".
        const Json gone = parsed(R"({"category_id":3})");
        // An id that is not among the loaded categories presets nothing, the same as a new asset,
        // for which the record pointer is null.
        QCOMPARE(inv::presetCategory(&gone, categories), QString());
        QCOMPARE(inv::presetCategory(nullptr, categories), QString());
        QCOMPARE(inv::quantityField(nullptr), QStringLiteral("1"));
        QCOMPARE(inv::unitCostField(nullptr), QStringLiteral("0"));
    }

    void assetBody_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("unitCost");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("expected");
        // The bodies are compared as text, so the order of keys matters: the head, then quantity
        // and cost, then the tail, then category_id when there is one.
        const QString head = QStringLiteral(R"({"name":"Desk","asset_code":"D-1",)");
        const QString tail = QStringLiteral(R"("condition":"under repair","location":"Room 2")");
        QTest::newRow("whole quantity, decimal cost")
            << "12" << "12.5" << "" << false << head + R"("quantity":12,"unit_cost":12.5,)" + tail + "}";
        QTest::newRow("whole cost is sent as a decimal")
            << "3" << "450" << "" << false << head + R"("quantity":3,"unit_cost":450.0,)" + tail + "}";
        QTest::newRow("letters in quantity save 1") << "ten" << "5" << "" << false
                                                    << head + R"("quantity":1,"unit_cost":5.0,)" + tail + "}";
        QTest::newRow("a decimal quantity saves 1") << "2.5" << "5" << "" << false
                                                    << head + R"("quantity":1,"unit_cost":5.0,)" + tail + "}";
        // An empty cost is sent as the whole number 0, while a typed "0" is sent as 0.0, as the
        // category rows below show. " 4 " is trimmed before it is read.
        QTest::newRow("empty cost saves 0") << " 4 " << "" << "" << false << head + R"("quantity":4,"unit_cost":0,)" + tail + "}";
        QTest::newRow("cost not finite saves 0") << "1" << "NaN" << "" << false
                                                 << head + R"("quantity":1,"unit_cost":0,)" + tail + "}";
        QTest::newRow("category chosen") << "1" << "0" << "7" << false
                                         << head + R"("quantity":1,"unit_cost":0.0,)" + tail + R"(,"category_id":"7"})";
        // When adding, no category means the key is left out. When editing, it is sent as null,
        // because leaving it out would not tell the backend to clear the old one.
        QTest::newRow("editing, no category clears it") << "1" << "0" << "" << true
                                                        << head + R"("quantity":1,"unit_cost":0.0,)" + tail + R"(,"category_id":null})";
        QTest::newRow("editing, category chosen") << "1" << "0" << "2" << true
                                                  << head + R"("quantity":1,"unit_cost":0.0,)" + tail + R"(,"category_id":"2"})";
    }
    void assetBody()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, unitCost);
        QFETCH(QString, category);
        QFETCH(bool, editing);
        QFETCH(QString, expected);
        // Name, code and location have blanks around them, while the expected body has "Desk",
        // "D-1" and "Room 2": assetBody trims all three.
        const inv::AssetForm form{.name = QStringLiteral("  Desk "),
                                  .assetCode = QStringLiteral(" D-1"),
                                  .quantity = quantity,
                                  .unitCost = unitCost,
                                  .condition = QStringLiteral("under repair"),
                                  .location = QStringLiteral("Room 2  "),
                                  .categoryId = category};
        QCOMPARE(QString::fromStdString(dumpJson(inv::assetBody(form, editing))), expected);
    }

    // What the form refuses before anything is sent: the books hold no negative cost and no
    // quantity below one.
    void assetFormChecks_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("unitCost");
        QTest::addColumn<QString>("error");
        const QString quantity = QStringLiteral("Enter a valid quantity");
        const QString cost = QStringLiteral("Enter a valid unit cost");
        QTest::newRow("one at no cost") << "1" << "0" << "";
        // A blank cost is accepted, and assetBody sends 0 for an empty one. A blank quantity is
        // refused a few rows down.
        QTest::newRow("blank cost") << "4" << "  " << "";
        QTest::newRow("quantity with blanks") << " 12 " << "12.5" << "";
        QTest::newRow("cost of 0.00") << "2" << "0.00" << "";
        QTest::newRow("quantity 0") << "0" << "5" << quantity;
        QTest::newRow("negative quantity") << "-3" << "5" << quantity;
        // Refused here, although assetBody would turn the same text into 1. The check therefore
        // has to run before the body is built, or a typing slip would be stored as one piece.
        QTest::newRow("decimal quantity") << "2.5" << "5" << quantity;
        QTest::newRow("letters in quantity") << "ten" << "5" << quantity;
        QTest::newRow("blank quantity") << "" << "5" << quantity;
        QTest::newRow("negative cost") << "1" << "-5" << cost;
        QTest::newRow("tiny negative cost") << "1" << "-0.01" << cost;
        QTest::newRow("cost not a number") << "1" << "abc" << cost;
        QTest::newRow("cost not finite") << "1" << "inf" << cost;
        // Quantity is checked first, and only one error is returned at a time.
        QTest::newRow("both wrong: quantity first") << "0" << "-1" << quantity;
    }
    void assetFormChecks()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, unitCost);
        const inv::AssetForm form{.name = QStringLiteral("Desk"), .quantity = quantity, .unitCost = unitCost};
        QTEST(inv::assetFormError(form), "error");
    }
};

// The rules need no widgets, so a core application is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestInventoryRules)
#include "test_inventory_rules.moc"
