// The wheel rule over every kind of field of the kit: over a field without the keyboard focus
// the wheel changes nothing, gives no focus and scrolls the scroll area that holds the field;
// over the focused field it steps the value and the area stays put.
#include "widgets/account_form_parts.h"
#include "support/environment.h"
#include "support/wheel.h"
#include "widgets/form_builder.h"
#include "widgets/wheel_guard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

// Builds the field under test in parent and says which widget is the field and which signal
// tells of a changed value.
struct Built
{
    QWidget *field = nullptr;
    QObject *sender = nullptr;
    const char *signal = nullptr;
};
using Make = std::function<Built(QWidget *parent, QVBoxLayout *column)>;

// Puts the field under the page's first field.
Built add(QVBoxLayout *column, QWidget *field, const char *signal)
{
    column->insertWidget(1, field);
    return {field, field, signal};
}

// What the field shows, as one comparable value.
QVariant shownValue(QWidget *field)
{
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return combo->currentIndex();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        return spin->text();
    if (auto *slider = qobject_cast<QAbstractSlider *>(field))
        return slider->value();
    return {};
}

// A scroll area of 320 × 240 whose content is the field over a long empty stretch.
struct Page
{
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QWidget *content = new QWidget;
    QVBoxLayout *column = new QVBoxLayout(content);

    Page()
    {
        area->setWidgetResizable(true);
        area->setWidget(content);
        area->resize(320, 240);
    }
    void finish()
    {
        column->addSpacing(2000);
        column->addStretch();
    }
    int scrolled() const { return area->verticalScrollBar()->value(); }
};

} // namespace

Q_DECLARE_METATYPE(Make)

class TestWheelGuard : public QObject
{
    Q_OBJECT

private slots:
    void theRuleCoversFieldsNotScrollBars()
    {
        QComboBox combo;
        QSpinBox spin;
        QDateEdit date;
        QSlider slider;
        QScrollBar bar;
        QVERIFY(takesWheelOnlyWithFocus(&combo));
        QVERIFY(takesWheelOnlyWithFocus(&spin));
        QVERIFY(takesWheelOnlyWithFocus(&date));
        QVERIFY(takesWheelOnlyWithFocus(&slider));
        QVERIFY(!takesWheelOnlyWithFocus(&bar));
    }

    void theWheelScrollsPastFieldsWithoutFocus_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<bool>("addedWhenShown"); // the field joins a page already on screen

        const Make formDropDown = [](QWidget *parent, QVBoxLayout *column) {
            auto *form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("saveButton"), parent);
            form->addField({.kind = FieldKind::dropDown, .key = "gender", .label = QStringLiteral("GENDER"),
                            .options = {{"male", QStringLiteral("Male")}, {"female", QStringLiteral("Female")},
                                        {"other", QStringLiteral("Other")}}});
            column->insertWidget(1, form);
            return Built{form->fieldWidget("gender"), form, SIGNAL(valueChanged(QString))};
        };
        const Make accountChoice = [](QWidget *parent, QVBoxLayout *column) {
            return add(column, choiceField(parent, QStringLiteral("genderField"),
                                           {{QStringLiteral("Male"), QStringLiteral("male")}, {QStringLiteral("Female"), QStringLiteral("female")}},
                                           std::nullopt),
                       SIGNAL(activated(int)));
        };
        const Make editableCombo = [](QWidget *parent, QVBoxLayout *column) {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->addItems({QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Email")});
            return add(column, combo, SIGNAL(activated(int)));
        };
        const Make spin = [](QWidget *parent, QVBoxLayout *column) {
            auto *box = new QSpinBox(parent);
            box->setRange(0, 100);
            box->setValue(50);
            box->setValue(50);
            return add(column, box, SIGNAL(valueChanged(int)));
        };
        const Make decimal = [](QWidget *parent, QVBoxLayout *column) {
            auto *box = new QDoubleSpinBox(parent);
            box->setRange(0, 100);
            box->setValue(50);
            box->setValue(50);
            return add(column, box, SIGNAL(valueChanged(double)));
        };
        const Make date = [](QWidget *parent, QVBoxLayout *column) {
            return add(column, new QDateEdit(QDate(2026, 6, 15), parent), SIGNAL(dateChanged(QDate)));
        };
        const Make time = [](QWidget *parent, QVBoxLayout *column) {
            return add(column, new QTimeEdit(QTime(10, 30), parent), SIGNAL(timeChanged(QTime)));
        };
        const Make slider = [](QWidget *parent, QVBoxLayout *column) {
            auto *s = new QSlider(Qt::Horizontal, parent);
            s->setRange(0, 100);
            s->setValue(50);
            return add(column, s, SIGNAL(valueChanged(int)));
        };
        QTest::newRow("form builder drop-down") << formDropDown << false;
        QTest::newRow("form builder drop-down, added later") << formDropDown << true;
        QTest::newRow("account form choice") << accountChoice << false;
        QTest::newRow("editable drop-down") << editableCombo << false;
        QTest::newRow("number box") << spin << false;
        QTest::newRow("number box, added later") << spin << true;
        QTest::newRow("decimal box") << decimal << false;
        QTest::newRow("date box") << date << false;
        QTest::newRow("time box") << time << false;
        QTest::newRow("slider") << slider << false;
    }
    void theWheelScrollsPastFieldsWithoutFocus()
    {
        QFETCH(Make, make);
        QFETCH(bool, addedWhenShown);
        Page page;
        auto *before = new QLineEdit(page.content); // somewhere else to keep the focus
        page.column->addWidget(before);
        Built built;
        if (addedWhenShown) {
            page.finish();
            page.area->show();
            QVERIFY(QTest::qWaitForWindowExposed(page.area.get()));
            built = make(page.content, page.column);
        } else {
            built = make(page.content, page.column);
            page.finish();
            page.area->show();
            QVERIFY(QTest::qWaitForWindowExposed(page.area.get()));
        }
        QWidget *field = built.field;
        QTRY_VERIFY(field->isVisible() && page.area->viewport()->rect().contains(field->mapTo(page.area->viewport(), field->rect().center())));
        before->setFocus();
        QTRY_VERIFY(before->hasFocus());

        QSignalSpy changed(built.sender, built.signal);
        const QVariant shown = shownValue(field);
        turnWheel(field, -1);
        QCOMPARE(shownValue(field), shown);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!field->hasFocus());
        QVERIFY(page.scrolled() > 0);

        // Focused (a click or Tab), the field steps and the page stays where it is.
        page.area->verticalScrollBar()->setValue(0);
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasFocus());
        turnWheel(field, -1);
        QVERIFY(shownValue(field) != shown);
        QVERIFY(changed.count() > 0);
        QCOMPARE(page.scrolled(), 0);
    }

    // Only focus the user gives counts: the focus a sheet puts in its first field on opening
    // (or any focus set by code) leaves the wheel to the page until the user clicks the field or
    // presses a key in it; a field the user focused keeps the wheel while its own list is open
    // and closed again, and loses it when the focus goes to another field.
    void onlyTheUsersFocusTakesTheWheel_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("touched"); // a key pressed, or a click, in the focused field
        QTest::addColumn<bool>("steps");
        QTest::newRow("opened with the focus in it") << int(Qt::PopupFocusReason) << false << false;
        QTest::newRow("focused by code") << int(Qt::OtherFocusReason) << false << false;
        QTest::newRow("focused by code, then a key") << int(Qt::OtherFocusReason) << true << true;
        QTest::newRow("opened with the focus in it, then clicked") << int(Qt::PopupFocusReason) << true << true;
        QTest::newRow("clicked") << int(Qt::MouseFocusReason) << false << true;
        QTest::newRow("Tab") << int(Qt::TabFocusReason) << false << true;
        QTest::newRow("Shift+Tab") << int(Qt::BacktabFocusReason) << false << true;
        QTest::newRow("shortcut") << int(Qt::ShortcutFocusReason) << false << true;
    }
    // The user picks from a drop-down, then scrolls the page on from elsewhere: the notches
    // that find the focused drop-down under the pointer scroll the page too and the choice
    // stays. The drop-down takes the wheel again once the user clicks it.
    void aScrollBegunElsewhereStaysWithThePage_data()
    {
        QTest::addColumn<bool>("spin");
        QTest::newRow("a drop-down") << false;
        QTest::newRow("a number box") << true;
    }
    void aScrollBegunElsewhereStaysWithThePage()
    {
        QFETCH(bool, spin);
        Page page;
        auto *above = new QLineEdit(page.content);
        page.column->addWidget(above);
        page.column->addSpacing(180);
        QWidget *field = nullptr;
        if (spin) {
            auto *box = new QSpinBox(page.content);
            box->setRange(0, 100);
            box->setValue(50);
            field = box;
        } else {
            auto *combo = new QComboBox(page.content);
            combo->addItems({QStringLiteral("Farah Siddiqui"), QStringLiteral("Mohan Patel"), QStringLiteral("Neha Rao"),
                             QStringLiteral("Vikram Shah")});
            field = combo;
        }
        page.column->addWidget(field);
        page.finish();
        page.area->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.area.get()));
        // Chosen by a click: the field is the user's, and the wheel over it steps it.
        if (spin) {
            QTest::mouseClick(static_cast<QSpinBox *>(field)->findChild<QLineEdit *>(), Qt::LeftButton);
        } else {
            auto *combo = static_cast<QComboBox *>(field);
            QTest::mouseClick(combo, Qt::LeftButton);
            QTRY_VERIFY(combo->view()->isVisible());
            QTest::keyClick(combo->view(), Qt::Key_Escape);
            QTRY_VERIFY(!combo->view()->isVisible());
        }
        QTRY_VERIFY(field->hasFocus());
        const QVariant chosen = shownValue(field);

        // The pointer stands above the field; the page scrolls from there, the field comes up
        // under the pointer and passes it, and the wheel goes on.
        QWidget *window = page.area->window();
        const QPoint pointer(field->mapTo(window, field->rect().center()).x(), above->mapTo(window, QPoint(0, above->height())).y() + 30);
        bool passed = false;
        for (int notch = 0; notch < 12 && page.scrolled() < page.area->verticalScrollBar()->maximum(); ++notch) {
            const int before = page.scrolled();
            passed = passed || window->childAt(pointer) == field || field->isAncestorOf(window->childAt(pointer));
            turnWheelAt(window, pointer, -1);
            QCOMPARE(shownValue(field), chosen);
            QVERIFY2(page.scrolled() > before, qPrintable(QString::number(page.scrolled())));
        }
        QVERIFY2(passed, "the field never came under the pointer");
        QVERIFY(field->hasFocus());

        // Used again, it takes the wheel.
        page.area->ensureWidgetVisible(field);
        if (spin)
            QTest::mouseClick(static_cast<QSpinBox *>(field)->findChild<QLineEdit *>(), Qt::LeftButton);
        else
            QTest::keyClick(field, Qt::Key_Shift);
        const int scrolled = page.scrolled();
        turnWheel(field, -1);
        QVERIFY(shownValue(field) != chosen);
        QCOMPARE(page.scrolled(), scrolled);
    }

    void onlyTheUsersFocusTakesTheWheel()
    {
        QFETCH(int, reason);
        QFETCH(bool, touched);
        QFETCH(bool, steps);
        Page page;
        auto *other = new QLineEdit(page.content);
        page.column->addWidget(other);
        auto *combo = new QComboBox(page.content);
        combo->addItems({QStringLiteral("Parent"), QStringLiteral("Vendor"), QStringLiteral("Other")});
        page.column->insertWidget(1, combo);
        page.finish();
        page.area->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.area.get()));
        combo->setFocus(Qt::FocusReason(reason));
        QTRY_VERIFY(combo->hasFocus());
        if (touched && reason == Qt::PopupFocusReason) {
            // The click opens the list; Esc closes it again, choosing nothing.
            QTest::mouseClick(combo, Qt::LeftButton);
            QTRY_VERIFY(combo->view()->isVisible());
            QTest::keyClick(combo->view(), Qt::Key_Escape);
            QTRY_VERIFY(!combo->view()->isVisible());
            QTRY_VERIFY(combo->hasFocus());
        } else if (touched) {
            QTest::keyClick(combo, Qt::Key_Shift);
        }
        turnWheel(combo, -1);
        QCOMPARE(combo->currentIndex(), steps ? 1 : 0);
        QCOMPARE(page.scrolled() > 0, !steps);
        if (!steps)
            return;
        // Its own list opened and closed again: still the user's field.
        page.area->verticalScrollBar()->setValue(0);
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        combo->hidePopup();
        QTRY_VERIFY(!combo->view()->isVisible());
        QTRY_VERIFY(combo->hasFocus());
        turnWheel(combo, -1);
        QCOMPARE(combo->currentIndex(), 2);
        // Left for another field, it is a field under the pointer like any other.
        other->setFocus(Qt::TabFocusReason);
        combo->setFocus(Qt::OtherFocusReason);
        turnWheel(combo, 1);
        QCOMPARE(combo->currentIndex(), 2);
    }
};

QB_TEST_MAIN(TestWheelGuard)
#include "test_wheel_guard.moc"
