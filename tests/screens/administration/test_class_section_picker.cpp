// The class and section picker: the levels and sections it offers, the text it shows, its
// validation inside a form, choosing through its two-page sheet as a user would, and the
// sheet's height from a few tiles to more than fit.
#include "screens/administration/class_section_picker.h"
#include "screens/screen_fixture.h"
#include "support/settle.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Copies the elements of a JSON array into the vector the picker takes, in the order of the text.
// "[]" gives an empty vector, which stands for a school with no classes in these tests.
std::vector<Json> rowsOf(const char *text)
{
    std::vector<Json> rows;
    // The parsed document is a temporary that the range-for keeps alive until the loop ends. The
    // rows are copied out of it, so the vector does not refer back to it.
    for (const Json &row : Json::parse(text))
        rows.push_back(row);
    return rows;
}

// "Class 2: A(4) B(3) | Class 10: A(7)"
QString describe(const std::vector<ClassSectionPicker::Level> &levels)
{
    // Flattens the nested levels into one line, so a failed comparison shows order, grouping,
    // labels and ids at once. An empty list of levels joins to an empty string.
    QStringList parts;
    for (const auto &level : levels) {
        QStringList sections;
        // The id is dereferenced without a check. That holds because levelsOf leaves out rows
        // without a numeric id, a rule that has its own row in the table below.
        for (const Json &row : level.rows)
            sections << ClassSectionPicker::rowSection(row) + QLatin1Char('(') + QString::number(*ClassSectionPicker::rowId(row)) + QLatin1Char(')');
        parts << level.name + QStringLiteral(": ") + sections.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

// The rows are out of order on purpose. Class 10 stands before Class 2, as it also would when
// sorted as plain text, and section B stands before A. Neither the input order nor a text sort of
// the levels gives the expected result.
const char *kExample = R"([{"class_name":"Class 10","section":"A","id":7},
                           {"class_name":"Class 2","section":"B","id":3},
                           {"class_name":"Class 2","section":"A","id":4}])";

} // namespace

// Tests that need a screen go through openPicker, which sets up the fixture, clears the recorded
// changes and builds the page. The table of levels calls levelsOf directly and opens nothing.
class ClassSectionPickerTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // The page is the picker's parent and deletes it. The guarded pointer then turns null, where a
    // plain one would be left dangling between tests.
    QPointer<ClassSectionPicker> picker;
    // Ids reported by the picker's callback, in order of arrival. Checking the whole list shows
    // both that a choice was reported and that it was reported once.
    QList<qint64> changes;

    // A form page holding the picker, on a navigator of its own.
    bool openPicker(const char *classes, std::optional<qint64> start, bool required, QSize window = QSize(1280, 720))
    {
        f.setUp();
        changes.clear();
        const std::vector<Json> rows = rowsOf(classes);
        // The page builder takes rows, start and required by value, so it has its own copies and
        // does not depend on the locals of this function or on the text behind `classes`.
        return f.open(QStringLiteral("/form"), [this, rows, start, required] {
            auto *page = new QWidget;
            auto *column = new QVBoxLayout(page);
            picker = new ClassSectionPicker(QStringLiteral("Class"), QStringLiteral("Select class, then section"), rows, start,
                                            [this](qint64 id) { changes << id; }, required, page);
            column->addWidget(picker);
            // The stretch takes the spare height of the page, so the picker stays at the top at
            // its own height.
            column->addStretch(1);
            return page;
        }, window);
    }

    // Looked up afresh at each call, because the sheet comes and goes during a test. A null result
    // is how the tests see that it has closed.
    QWidget *sheet() const { return f.find<QWidget>(QStringLiteral("classPickerSheet")); }
    // Goes through the picker, so it may be called only after openPicker has succeeded.
    QPushButton *fieldButton() const { return picker->findChild<QPushButton *>(QStringLiteral("classSectionPickerField")); }

    // Collects the tiles by their numbered names, prefix0, prefix1 and so on, as "title /
    // subtitle". The first number without a tile ends the walk, so this relies on numbering from 0
    // without gaps.
    QStringList tileTitles(const QString &prefix) const
    {
        QStringList titles;
        QWidget *s = sheet();
        // An empty list instead of a null access lets a polling comparison call this before the
        // sheet is there.
        if (!s)
            return titles;
        for (int i = 0;; ++i) {
            auto *tile = s->findChild<QPushButton *>(prefix + QString::number(i));
            if (!tile)
                break;
            titles << tile->findChild<QLabel *>(QStringLiteral("tileTitle"))->text() + QStringLiteral(" / ")
                          + tile->findChild<QLabel *>(QStringLiteral("tileSubtitle"))->text();
        }
        return titles;
    }

private slots:
    void cleanup() { f.tearDown(); }

    void levelsAndSections_data()
    {
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("levels");
        QTest::newRow("numbered levels ascending, sections A to Z") << kExample << "Class 2: A(4) B(3) | Class 10: A(7)";
        // Numbered levels come first, then the named ones by name: Nursery precedes UKG although
        // UKG is the first row of the input.
        QTest::newRow("named levels after every numbered one")
            << R"([{"class_name":"UKG","section":"A","id":1},{"class_name":"Nursery","section":"A","id":2},{"class_name":"Class 12","section":"A","id":3}])"
            << "Class 12: A(3) | Nursery: A(2) | UKG: A(1)";
        QTest::newRow("no section reads Section, no level reads Class")
            << R"([{"class_name":"Class 1","id":1},{"section":"C","id":2}])" << "Class 1: Section(1) | Class: C(2)";
        // class_level_name wins over class_name and name, and blanks around the level and the
        // section are trimmed: " Class 3 " and " a " read "Class 3" and "a".
        QTest::newRow("the level name comes first from class_level_name")
            << R"([{"class_level_name":" Class 3 ","class_name":"3-A","name":"x","section":" a ","id":5}])" << "Class 3: a(5)";
        // The id "x" and the missing id drop their rows. The third row has no id but a class_id,
        // whose text "9" is read as the number 9.
        QTest::newRow("rows without a numeric id are never offered")
            << R"([{"class_name":"Class 1","section":"A","id":"x"},{"class_name":"Class 1","section":"B"},{"class_name":"Class 1","section":"C","class_id":"9"}])"
            << "Class 1: C(9)";
        QTest::newRow("sections by lower-cased names") << R"([{"class_name":"Class 4","section":"b","id":1},{"class_name":"Class 4","section":"A","id":2}])"
                                                       << "Class 4: A(2) b(1)";
        QTest::newRow("nothing offered") << "[]" << "";
    }

    void levelsAndSections()
    {
        QFETCH(QString, classes);
        QFETCH(QString, levels);
        QCOMPARE(describe(ClassSectionPicker::levelsOf(rowsOf(qPrintable(classes)))), levels);
    }

    void shownTextAndValidation_data()
    {
        QTest::addColumn<QString>("classes");
        QTest::addColumn<qint64>("start"); // 0: none
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("error");
        QTest::newRow("a known value") << kExample << qint64(3) << true << "Class 2 - B" << "";
        // A start that matches no row shows the placeholder, yet the required check passes, since
        // a value is set. Only the display falls back.
        QTest::newRow("a value no row has") << kExample << qint64(99) << true << "Select class, then section" << "";
        QTest::newRow("required and untouched") << kExample << qint64(0) << true << "Select class, then section" << "Class is required";
        QTest::newRow("optional and untouched") << kExample << qint64(0) << false << "Select class, then section" << "";
        // The text id "12" has to match the numeric start 12, or the field would show the
        // placeholder.
        QTest::newRow("a row with a text id") << R"([{"class_name":"Class 1","section":"A","id":"12"}])" << qint64(12) << true << "Class 1 - A" << "";
    }

    void shownTextAndValidation()
    {
        QFETCH(QString, classes);
        QFETCH(qint64, start);
        QFETCH(bool, required);
        QFETCH(QString, error);
        // 0 in the table becomes an empty optional here, so a row cannot use 0 as a real id.
        QVERIFY(openPicker(qPrintable(classes), start ? std::optional<qint64>(start) : std::nullopt, required));
        QTEST(picker->shownText(), "shown");
        // validate both returns the failure and leaves it in errorText. The two are compared with
        // the same expected text, where an empty string stands for no failure.
        const std::optional<QString> failure = picker->validate();
        QCOMPARE(failure.value_or(QString()), error);
        QCOMPARE(picker->errorText(), error);
    }

    void choosingThroughTheSheet()
    {
        QVERIFY(openPicker(kExample, std::nullopt, true));
        // Puts the "is required" message up before anything is chosen, so the last check of this
        // test has a message to find.
        picker->validate();
        fieldButton()->click();
        QTRY_VERIFY(sheet());
        QCOMPARE(f.find<QLabel>(QStringLiteral("classPickerTitle"))->text(), QStringLiteral("Select Class"));
        QCOMPARE(tileTitles(QStringLiteral("classLevel_")),
                 (QStringList{"Class 2 / 2 section(s)", "Class 10 / 1 section(s)"}));
        sheet()->findChild<QPushButton *>(QStringLiteral("classLevel_0"))->click();
        QTRY_COMPARE(f.find<QLabel>(QStringLiteral("classPickerSectionTitle"))->text(), QStringLiteral("Select Section — Class 2"));
        QTRY_COMPARE(tileTitles(QStringLiteral("classSection_")), (QStringList{"A / Class 2 - A", "B / Class 2 - B"}));
        // Back to the levels and in again.
        sheet()->findChild<QToolButton *>(QStringLiteral("classPickerBack"))->click();
        // Both pages stay in the sheet and going back only switches which one is visible, so
        // visibility is checked and not existence.
        QVERIFY(sheet()->findChild<QWidget *>(QStringLiteral("classPickerLevels"))->isVisible());
        QVERIFY(!sheet()->findChild<QWidget *>(QStringLiteral("classPickerSections"))->isVisible());
        sheet()->findChild<QPushButton *>(QStringLiteral("classLevel_0"))->click();
        QTRY_VERIFY(sheet()->findChild<QPushButton *>(QStringLiteral("classSection_0")));
        sheet()->findChild<QPushButton *>(QStringLiteral("classSection_0"))->click();
        QTRY_VERIFY(!sheet());
        // classLevel_0 is Class 2 and classSection_0 its section A, which has id 4 in kExample.
        QTRY_COMPARE(picker->value(), std::optional<qint64>(4));
        QCOMPARE(changes, QList<qint64>{4});
        QCOMPARE(picker->shownText(), QStringLiteral("Class 2 - A"));
        // The message stays until the enclosing form checks its fields again.
        QCOMPARE(picker->errorText(), QStringLiteral("Class is required"));
    }

    // The sheet opens as high as its tiles, at most 74 % of the window, in a low and a high
    // window: its list scrolls only when the tiles do not fit, and nothing but the sheet's margin
    // lies under the last tile or the list. The sections take the height of their own tiles.
    void sheetIsAsHighAsItsTiles_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("windowHeight");
        QTest::newRow("three levels, 720") << 3 << 720;
        QTest::newRow("three levels, 1080") << 3 << 1080;
        QTest::newRow("ten levels, 1080") << 10 << 1080;
        QTest::newRow("twenty levels, 720") << 20 << 720;
        QTest::newRow("twenty levels, 1080") << 20 << 1080;
    }
    void sheetIsAsHighAsItsTiles()
    {
        QFETCH(int, levels);
        QFETCH(int, windowHeight);
        Json rows = Json::array();
        // Ids and level numbers run from 1 to `levels`, one section each. The levels sort by
        // number, so the last tile is classLevel_ followed by levels - 1.
        for (int i = 1; i <= levels; ++i)
            rows.push_back({{"class_name", "Class " + std::to_string(i)}, {"section", "A"}, {"id", i}});
        // Gives Class 1 a second section, so its section page has two tiles. Id 100 lies beyond
        // the highest generated id, 20.
        rows.push_back({{"class_name", "Class 1"}, {"section", "B"}, {"id", 100}});
        const std::string classes = rows.dump();
        QVERIFY(openPicker(classes.c_str(), std::nullopt, true, QSize(1280, windowHeight)));
        QTest::mouseClick(fieldButton(), Qt::LeftButton);
        QTRY_VERIFY(sheet() && sheet()->isVisible());
        // Pending layout work has to be finished before heights are read, or the checks would
        // measure a sheet that is still settling.
        QVERIFY(test::drainEvents());
        QWidget *card = sheet()->parentWidget();
        // Whole-number division rounds down: 720 * 74 / 100 is 532 and 1080 * 74 / 100 is 799. The
        // card may be higher than this by the margin above and below the sheet.
        const int tallest = windowHeight * 74 / 100;
        const int margin = 16;
        // What lies under a widget inside the card, down to the card's bottom edge.
        const auto below = [card](QWidget *w) { return card->height() - w->mapTo(card, QPoint(0, w->height())).y(); };
        auto *scroll = sheet()->findChild<QScrollArea *>(QStringLiteral("classLevelScroll"));
        QVERIFY(scroll);
        QVERIFY(card->height() <= tallest + 2 * margin);
        QVERIFY(sheet()->height() <= tallest);
        auto *last = sheet()->findChild<QPushButton *>(QStringLiteral("classLevel_%1").arg(levels - 1));
        QVERIFY(last);
        if (scroll->verticalScrollBar()->maximum() == 0) {
            // Every tile in view, the sheet no higher than they are.
            QVERIFY(last->visibleRegion().boundingRect() == last->rect());
            // Two pixels of slack on top of the margin. The measured gap is printed when the check
            // fails.
            QVERIFY2(below(last) <= margin + 2, qPrintable(QString::number(below(last))));
        } else {
            // Too many to fit: the sheet takes its whole height and the list scrolls in it.
            QCOMPARE(sheet()->height(), tallest);
            QVERIFY(below(scroll) <= margin + 2);
        }
        // At most a fifth of the window goes unused while there are tiles out of view.
        QVERIFY(scroll->verticalScrollBar()->maximum() == 0 || card->height() >= windowHeight * 7 / 10);

        // The first level's two sections: the sheet takes their height.
        QTest::mouseClick(sheet()->findChild<QPushButton *>(QStringLiteral("classLevel_0")), Qt::LeftButton);
        // Assigned inside the polled condition below, so each try looks the tile up again until it
        // exists and is visible. classSection_1 is the last of the two tiles.
        QPushButton *section = nullptr;
        QTRY_VERIFY((section = sheet()->findChild<QPushButton *>(QStringLiteral("classSection_1"))) && section->isVisible());
        QVERIFY(test::drainEvents());
        QVERIFY(section->visibleRegion().boundingRect() == section->rect());
        QVERIFY2(below(section) <= margin + 2, qPrintable(QString::number(below(section))));
    }

    void closingBeforeASectionKeepsTheValue()
    {
        QVERIFY(openPicker(kExample, 7, true));
        fieldButton()->click();
        QTRY_VERIFY(sheet());
        sheet()->findChild<QPushButton *>(QStringLiteral("classLevel_0"))->click();
        QTRY_VERIFY(sheet()->findChild<QPushButton *>(QStringLiteral("classSection_0")));
        // Escape on the section page closes the whole sheet. By then a level of another class has
        // been chosen, and that half-made choice must not reach the value.
        QTest::keyClick(sheet(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet());
        QCOMPARE(picker->value(), std::optional<qint64>(7));
        QVERIFY(changes.isEmpty());
        QCOMPARE(picker->shownText(), QStringLiteral("Class 10 - A"));
    }

    void emptyClassesIgnoreTaps()
    {
        QVERIFY(openPicker("[]", std::nullopt, true));
        QCOMPARE(picker->shownText(), QStringLiteral("Select class, then section"));
        fieldButton()->click();
        // click() emits its signal before it returns, so a sheet opened directly from it would
        // already show here.
        QVERIFY(!f.navigator->overlay()->hasModal());
        QCOMPARE(picker->validate().value_or(QString()), QStringLiteral("Class is required"));
    }
};

QTEST_MAIN(ClassSectionPickerTest)
#include "test_class_section_picker.moc"
