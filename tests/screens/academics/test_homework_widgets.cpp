// The homework cards and the subject picker field as a user meets them: the parent's card with
// its subject colours, paperclip and chips; the teacher's card buttons; the picker's search,
// "No items found", "All subjects" hiding the rows at once, and a field that must not open.
#include "screens/academics/homework_cards.h"
#include "screens/academics/homework_rules.h"
#include "screens/academics/subject_picker_field.h"
#include "support/navigation.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using qb::Json;

// Drives the homework cards and the subject field as live widgets and checks their texts, their
// colours and what a click calls. The cards are built from a JSON record and lambdas that note
// each tap. The field reports taps to FieldOwner, which changes its flag or id list and hands the
// whole state back through setState. Picker tests put the field on a navigator page with
// showField, and cleanup takes the navigator down. The macro lets a Json record travel through Qt
// Test's data columns.
Q_DECLARE_METATYPE(Json)

namespace {

QStringList chipTexts(QWidget *card)
{
    QStringList texts;
    for (auto *chip : card->findChildren<HomeworkInfoChip *>())
        texts.append(chip->text());
    return texts;
}

// The last entry has no id. The picker tests expect three rows from these four entries, so a
// subject without an id must not become a row.
std::vector<Json> subjects()
{
    return {Json{{"id", 1}, {"name", "Mathematics"}}, Json{{"id", 2}, {"name", "Science"}},
            Json{{"id", 3}, {"name", "Social Science"}}, Json{{"name", "No id"}}};
}

// The caller's side of the field: it owns the flag and the set and hands them back.
struct FieldOwner
{
    std::vector<Json> items = subjects();
    bool loading = false, all = false, enabled = true;
    QList<qint64> chosen;
    HomeworkMultiSelectDropdownField *field = nullptr;

    // field has to be set before the first push(), since push() writes through it. The callbacks
    // keep this, so the owner must stay at one address for as long as the field can call back.
    HomeworkMultiSelectDropdownField *make()
    {
        field = new HomeworkMultiSelectDropdownField(
            QStringLiteral("Subject"), QStringLiteral("book-open"), {}, &homework::subjectLabel, &homework::subjectId,
            [this](bool on) {
                // Turning the flag on drops the single ids, and turning it off doesn't bring them
                // back. With ids 2 and 1 chosen, on and then off leaves an empty list.
                all = on;
                if (on)
                    chosen.clear();
                push();
            },
            [this](qint64 id) {
                if (chosen.contains(id))
                    chosen.removeAll(id);
                else
                    chosen.append(id);
                push();
            });
        push();
        return field;
    }
    void push() { field->setState(items, loading, all, chosen, enabled); }
};

// isVisibleTo(picker) leaves out rows that are hidden inside the picker but still in the widget
// tree. The name prefix keeps the "All subjects" box out of the list.
QStringList rowLabels(QWidget *picker)
{
    QStringList labels;
    for (auto *box : picker->findChildren<QCheckBox *>())
        if (box->objectName().startsWith(QStringLiteral("subjectPickerRow")) && box->isVisibleTo(picker))
            labels.append(box->text());
    return labels;
}

} // namespace

class HomeworkWidgetsTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> m_nav;
    FieldOwner *m_owner = nullptr;

    // The route's builder makes the field, so owner.field is set only once the route has opened.
    // Returns null when the navigator can't be shown.
    HomeworkMultiSelectDropdownField *showField(FieldOwner &owner)
    {
        m_owner = &owner;
        m_nav = new Navigator;
        m_nav->addRoute(QStringLiteral("/form"), [&owner](const RouteSettings &) {
            auto *page = new QWidget;
            owner.make()->setParent(page);
            // setParent moves a widget to the origin of its new parent, so the geometry has to
            // come after it.
            owner.field->setGeometry(20, 20, 400, 60);
            return page;
        });
        if (!test::showNavigator(m_nav, QStringLiteral("/form")))
            return nullptr;
        return owner.field;
    }

private slots:
    void cleanup() { test::destroyNavigator(m_nav); }

    void parentCard_data()
    {
        QTest::addColumn<Json>("homework");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<uint>("colour");
        QTest::addColumn<bool>("clip");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("due");
        QTest::newRow("full") << Json::parse("{\"subject\":\"MATH\",\"title\":\"Sums\",\"class_name\":\"Class 5 - A\",\"teacher\":\"Priya Verma\",\"has_attachment\":true,\"file_url\":\"/a.pdf\",\"due_date\":\"2026-12-05\"}")
                              << "MATH" << 0xFFEF4444u << true << QStringList{"Class 5 - A", "Priya Verma", "Attachment"} << "Due 2026-12-05";
        QTest::newRow("no subject, no due") << Json::parse("{\"title\":\"x\"}") << "General" << 0xFF8B5CF6u << false << QStringList{} << "Due ";
        // The paperclip and the chip follow different fields: the flag alone brings the paperclip,
        // while the empty file_url brings no chip.
        QTest::newRow("flag without url") << Json::parse("{\"subject\":\"Science\",\"has_attachment\":true,\"file_url\":\"\"}")
                                          << "Science" << 0xFF10B981u << true << QStringList{} << "Due ";
        // The number 1 doesn't count as the boolean true, so there is no paperclip, yet the url
        // brings the chip. An empty teacher gives no chip. "Maths" isn't matched like "MATH" in
        // the first row and takes the same colour as "General".
        QTest::newRow("url without flag") << Json::parse("{\"subject\":\"Maths\",\"has_attachment\":1,\"file_url\":\"/a.png\",\"teacher\":\"\"}")
                                          << "Maths" << 0xFF8B5CF6u << false << QStringList{"Attachment"} << "Due ";
    }
    void parentCard()
    {
        QFETCH(Json, homework);
        QFETCH(QString, pill);
        QFETCH(uint, colour);
        QFETCH(bool, clip);
        QFETCH(QStringList, chips);
        QFETCH(QString, due);
        int taps = 0;
        HomeworkCard card(homework, [&] { ++taps; });
        card.resize(420, card.sizeHint().height());
        card.show();
        auto *subjectPill = card.findChild<HomeworkPill *>(QStringLiteral("homeworkSubjectPill"));
        QVERIFY(subjectPill);
        QCOMPARE(subjectPill->text(), pill);
        QCOMPARE(subjectPill->ink().rgba(), colour);
        // 0.12 * 255 is 30.6, which rounds to 31; cutting the fraction off would expect 30.
        QCOMPARE(subjectPill->fill().alpha(), qRound(0.12 * 255));
        QCOMPARE(subjectPill->fill().rgb(), subjectPill->ink().rgb());
        QCOMPARE(card.findChild<QWidget *>(QStringLiteral("homeworkClip")) != nullptr, clip);
        QCOMPARE(chipTexts(&card), chips);
        QCOMPARE(card.findChild<HomeworkPill *>(QStringLiteral("homeworkDuePill"))->text(), due);
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(card.width() / 2, card.height() - 4));
        QCOMPARE(taps, 1);
    }

    void teacherCard()
    {
        QStringList ran;
        const Json homework = Json::parse("{\"title\":\"Fractions\",\"has_attachment\":false,\"file_url\":\" /a.pdf \"}");
        TeacherHomeworkCard card(homework, [&] { ran << "open"; }, [&] { ran << "edit"; }, [&] { ran << "delete"; });
        card.resize(480, card.sizeHint().height());
        card.show();
        // With no class and no subject in the record, the chips fall back to "Class" and
        // "General". The attachment chip appears though the flag is false, because file_url isn't
        // blank.
        QCOMPARE(chipTexts(&card), (QStringList{"Class", "General", "Attachment"}));
        QTest::mouseClick(card.editButton(), Qt::LeftButton);
        QTest::mouseClick(card.deleteButton(), Qt::LeftButton);
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(card.width() / 2, 6));
        // The exact list also shows that a click on a button doesn't open the card as well, which
        // would put an "open" after "edit".
        QCOMPARE(ran, (QStringList{"edit", "delete", "open"}));
    }

    void infoChipIsCutToTheWindow()
    {
        QWidget window;
        window.resize(300, 100);
        auto *chip = new HomeworkInfoChip(QStringLiteral("user"), QString(80, QLatin1Char('W')), &window);
        window.show();
        QVERIFY(chip->sizeHint().width() <= 300 - 64);
        chip->resize(chip->sizeHint());
        QVERIFY(chip->shownText().endsWith(QChar(0x2026)));
    }

    void fieldText_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<qint64>>("chosen");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dimmed");
        // The flag wins over the ids: id 1 is chosen, but the field doesn't name Mathematics.
        QTest::newRow("all with ids") << true << QList<qint64>{1} << "All subjects" << false;
        // The names follow the item list and not the order of choice, so 3 before 1 still reads
        // Mathematics first.
        QTest::newRow("list order") << false << QList<qint64>{3, 1} << "Mathematics, Social Science" << false;
        QTest::newRow("nothing") << false << QList<qint64>{} << "Select subjects" << true;
    }
    void fieldText()
    {
        QFETCH(bool, all);
        QFETCH(QList<qint64>, chosen);
        QFETCH(QString, text);
        QFETCH(bool, dimmed);
        FieldOwner owner;
        owner.all = all;
        owner.chosen = chosen;
        owner.make();
        QCOMPARE(owner.field->shownText(), text);
        QCOMPARE(owner.field->isDimmed(), dimmed);
        delete owner.field;
    }

    void pickerSearchTicksAndAll()
    {
        FieldOwner owner;
        auto *field = showField(owner);
        QVERIFY(field);
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->picker().isOpen());
        QWidget *picker = field->picker().content();
        QCOMPARE(rowLabels(picker), (QStringList{"Mathematics", "Science", "Social Science"}));

        auto *search = picker->findChild<QLineEdit *>(QStringLiteral("subjectPickerSearch"));
        // The search ignores case and outer spaces and matches inside the name: "  SCI " is found
        // in Science and in the second word of Social Science.
        QTest::keyClicks(search, QStringLiteral("  SCI "));
        QTRY_COMPARE(rowLabels(picker), (QStringList{"Science", "Social Science"}));
        search->clear();
        QTRY_COMPARE(rowLabels(picker).size(), 3);
        QTest::keyClicks(search, QStringLiteral("geo"));
        QTRY_VERIFY(rowLabels(picker).isEmpty());
        // A search without hits leaves the list bare; the empty notice belongs to an item list
        // that is empty itself.
        QVERIFY(!picker->findChild<QWidget *>(QStringLiteral("subjectPickerEmpty")));
        search->clear();

        // Ticking rows goes through the owner's toggle; the field names them in list order.
        QTRY_VERIFY(picker->findChild<QCheckBox *>(QStringLiteral("subjectPickerRow2")));
        picker->findChild<QCheckBox *>(QStringLiteral("subjectPickerRow2"))->click();
        QTRY_VERIFY(picker->findChild<QCheckBox *>(QStringLiteral("subjectPickerRow1")));
        picker->findChild<QCheckBox *>(QStringLiteral("subjectPickerRow1"))->click();
        // The ids stand in click order, 2 then 1, while the field's text follows the items.
        QCOMPARE(owner.chosen, (QList<qint64>{2, 1}));
        QCOMPARE(field->shownText(), QStringLiteral("Mathematics, Science"));

        // "All subjects" hides the search and the rows at once; unticking shows the owner's ticks.
        auto *all = picker->findChild<QCheckBox *>(QStringLiteral("subjectPickerAll"));
        all->click();
        QVERIFY(owner.all);
        // Checked without waiting, because the search and the rows must be gone as soon as click()
        // returns.
        QVERIFY(!search->isVisibleTo(picker));
        QVERIFY(rowLabels(picker).isEmpty());
        QCOMPARE(field->shownText(), QStringLiteral("All subjects"));
        all->click();
        QVERIFY(search->isVisibleTo(picker));
        QTRY_COMPARE(rowLabels(picker).size(), 3);
        // Turning "All subjects" on had cleared the owner's ids, so the rows come back without the
        // ticks for 2 and 1.
        for (auto *box : picker->findChildren<QCheckBox *>())
            if (box->objectName().startsWith(QStringLiteral("subjectPickerRow")))
                QVERIFY(!box->isChecked());
    }

    void noItemsFoundOnlyForAnEmptyList_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty list") << true << true;
        QTest::newRow("subjects present") << false << false;
    }
    void noItemsFoundOnlyForAnEmptyList()
    {
        QFETCH(bool, empty);
        QFETCH(bool, shown);
        FieldOwner owner;
        if (empty)
            owner.items.clear();
        auto *field = showField(owner);
        QVERIFY(field);
        QVERIFY(field->openPicker().isValid());
        QTRY_VERIFY(field->picker().content());
        QCOMPARE(field->picker().content()->findChild<QWidget *>(QStringLiteral("subjectPickerEmpty")) != nullptr, shown);
    }

    void disabledOrLoadingFieldDoesNotOpen_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("loading");
        QTest::newRow("disabled") << false << false;
        QTest::newRow("loading") << true << true;
    }
    void disabledOrLoadingFieldDoesNotOpen()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, loading);
        FieldOwner owner;
        owner.enabled = enabled;
        owner.loading = loading;
        auto *field = showField(owner);
        QVERIFY(field);
        QTest::mouseClick(field, Qt::LeftButton);
        field->setFocus();
        // The keyboard is tried as well as the mouse, since a guard in the mouse handling alone
        // would let Space open the picker.
        QTest::keyClick(field, Qt::Key_Space);
        QVERIFY(!field->picker().isValid());
        QVERIFY(!m_nav->overlay()->hasModal());
        QCOMPARE(field->findChild<QWidget *>(QStringLiteral("subjectFieldProgress"))->isVisibleTo(field), loading);
    }

    void addSubjectRunsAndRedraws()
    {
        FieldOwner owner;
        auto *field = showField(owner);
        QVERIFY(field);
        int added = 0;
        // The action has no co_await, so once it starts it runs to its end without suspending.
        // When added reads 1, the push is done too and the field's text can be checked without
        // another wait.
        field->setAddAction([&]() -> QCoro::Task<> {
            ++added;
            owner.items.push_back(Json{{"id", 9}, {"name", "Computer"}});
            owner.chosen = {9};
            owner.all = false;
            owner.push();
            co_return;
        });
        QVERIFY(field->openPicker().isValid());
        auto *add = field->picker().content()->findChild<QPushButton *>(QStringLiteral("subjectPickerAdd"));
        QVERIFY(add);
        QCOMPARE(add->text(), QStringLiteral("Add New Subject"));
        add->click();
        QTRY_COMPARE(added, 1);
        QCOMPARE(field->shownText(), QStringLiteral("Computer"));
    }
};

QTEST_MAIN(HomeworkWidgetsTest)
#include "test_homework_widgets.moc"
