// Class management tried as a new user would, against the sample backend: the demo
// administrator creates the default levels, adds the level 11th and follows its card to section
// management, gives sections A and B to several levels, refreshes the classes screen, assigns a
// class teacher and deletes two sections together. With QB_SCREENSHOTS set the pages are
// written there (in dark with QB_SCREENSHOTS_DARK).
#include "context/theme_provider.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "screens/administration/admin_classes_list.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/admin_sections_screen.h"
#include "screens/administration/class_form_sheets.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Plays one long scenario through the class and section screens against a sample backend. Helpers
// turn visible titles into model rows and click points, and the scenario drives the widgets with
// mouse clicks and typed text. Requests finish asynchronously, so the steps poll for the toast and
// then for the reloaded list before going on; toastText() returns an empty string while no toast
// is up, which lets it be polled. The steps depend on their order: the sections created in step 3
// are the ones listed, edited and deleted later.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace

class AdminClassesDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Declared after the sample backend, so it is destroyed before it and the screens never
    // outlive the server they talk to.
    ScreenFixture f;
    // A QPointer turns null when the screen is deleted, which classesLoaded() relies on.
    QPointer<AdminClassesScreen> classes;

    // Put this first in a combined condition: it checks that the screen exists, while model() and
    // the lookups built on it dereference the pointer directly.
    bool classesLoaded() const { return classes && !classes->page()->isLoading(); }
    ClassListModel *model() const { return classes->list()->classModel(); }

    // Does nothing unless QB_SCREENSHOTS names a directory, so the calls can stay in the scenario
    // for ordinary runs. A name such as "seeded" is saved as classes-demo-seeded-light.png.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // Lets pending layout and paint events run, so the picture shows the state just reached.
        QCoreApplication::processEvents();
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("-dark") : QStringLiteral("-light");
        f.navigator->window()->grab().toImage().save(QDir(dir).filePath(QStringLiteral("classes-demo-") + name + suffix + QStringLiteral(".png")));
    }

    // Returns the row of the section tile with this title, or -1. The kind is checked because
    // tiles and level cards share one model. Rows can shift when the list reloads, so look the
    // title up again instead of keeping the number.
    int tileOf(const QString &title) const
    {
        for (int i = 0; i < model()->rowCount(); ++i)
            if (model()->item(i).kind == ClassListModel::Kind::tile && model()->data(model()->index(i), Qt::DisplayRole) == title)
                return i;
        return -1;
    }
    // Same lookup for level cards. A level has a card only while it has no sections, so -1 can
    // also mean that sections were added.
    int cardOf(const QString &name) const
    {
        for (int i = 0; i < model()->rowCount(); ++i)
            if (model()->item(i).kind == ClassListModel::Kind::level && model()->data(model()->index(i), Qt::DisplayRole) == name)
                return i;
        return -1;
    }
    QPoint pointOf(int index, bool menu = false) const
    {
        // The scroll must come before visualRect(), whose result is relative to the viewport and
        // changes with the scroll position.
        classes->list()->scrollTo(model()->index(index));
        const QRect rect = classes->list()->visualRect(model()->index(index));
        // Gives either the centre of the row's menu area or a point 40 pixels in from its left
        // edge, both in viewport coordinates, which is why the clicks are sent to viewport().
        return menu ? ClassListDelegate::menuRect(rect).center() : QPoint(rect.left() + 40, rect.center().y());
    }

    void fromMenu(QWidget *button, const char *menuName, const char *action)
    {
        click(button);
        QMenu *menu = nullptr;
        // The assignment inside the macro is repeated on every try, so the search goes on until
        // the menu exists.
        QTRY_VERIFY(menu = classes->findChild<QMenu *>(QString::fromLatin1(menuName)));
        QAction *entry = menu->findChild<QAction *>(QString::fromLatin1(action));
        QVERIFY(entry);
        // The popup is closed before the action runs, so it no longer holds the mouse when the
        // action opens a sheet or dialog.
        menu->close();
        entry->trigger();
    }

    void tickLevel(SectionManagementScreen *sections, const QString &name)
    {
        QListWidget *list = sections->levelList();
        for (int i = 0; i < list->count(); ++i) {
            // An item's text holds more lines below the level name, so only the first is compared.
            // The match is exact: "1st" does not pick "11th".
            if (list->item(i)->text().section(QLatin1Char('\n'), 0, 0) == name) {
                const QRect rect = list->visualItemRect(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
                return;
            }
        }
        // Reached only when no item matched, since the loop returns after its click.
        QFAIL(qPrintable(QStringLiteral("no level ") + name));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    // Runs once after the last test function, unlike cleanup(), which runs after each one.
    void cleanupTestCase()
    {
        ApiConfig::setOverride({}, {});
    }
    // Runs even when the scenario stops at a failed check, so prepared dialog answers, open
    // screens and the dark flag do not carry over into another test.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
        ThemeProvider::setDarkFlag(false);
    }

    void administratorSetsUpClasses()
    {
        // Set before any screen is built, so all of them are created in the chosen theme. The
        // variable only has to exist; its value is not read.
        ThemeProvider::setDarkFlag(qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK"));
        QVERIFY(signInToSample(f, m_sample, "admin@greenfield.example", "Admin@123", SampleClock::fixed));
        AuthProvider *auth = f.auth.get();
        // The builder stores the new screen in classes while returning it to the fixture, so the
        // helpers and the navigator work on the same object.
        QVERIFY(f.open(QStringLiteral("/admin-classes"), [this, auth] { return classes = new AdminClassesScreen(*auth); }));
        // Registered before any card is clicked, because opening a level card navigates to this
        // route by name.
        f.navigator->addRoute(QStringLiteral("/admin-sections"),
                              [auth](const RouteSettings &) { return new SectionManagementScreen(*auth); });
        QTRY_VERIFY_WITH_TIMEOUT(classesLoaded() && tileOf(QStringLiteral("Class 5 - A")) >= 0, 15000);
        shoot(QStringLiteral("seeded"));

        // 1. The default levels: primary is ticked from the start.
        fromMenu(f.find<QToolButton>(QStringLiteral("adminClassesMenuButton")), "adminClassesOverflow", "classesMenuDefaults");
        DefaultLevelsSheet *defaults = nullptr;
        QTRY_VERIFY(defaults = f.find<DefaultLevelsSheet>(QStringLiteral("defaultLevelsSheet")));
        shoot(QStringLiteral("defaults"));
        // The ticks are left as the sheet sets them, so the five created levels are 1st to 5th.
        click(defaults->createButton());
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Created 5, skipped 0"), 15000);
        // The toast alone does not prove that the list was reloaded, so the new cards are awaited
        // as well.
        QTRY_VERIFY_WITH_TIMEOUT(classesLoaded() && cardOf(QStringLiteral("1st")) >= 0 && cardOf(QStringLiteral("5th")) >= 0, 15000);

        // 2. "Add Class" 11th, then its card leads to section management.
        click(f.find<QPushButton>(QStringLiteral("adminClassesAddClass")));
        AddClassLevelDialog *add = nullptr;
        QTRY_VERIFY(add = f.find<AddClassLevelDialog>(QStringLiteral("addClassDialog")));
        typeInto(add->nameField(), QStringLiteral("11th"));
        shoot(QStringLiteral("add-class"));
        click(add->addButton());
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Class added. Add sections from Section Management."), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(classesLoaded() && cardOf(QStringLiteral("11th")) >= 0, 15000);
        shoot(QStringLiteral("level-added"));
        // The row is looked up only now, after the reload that added the card.
        QTest::mouseClick(classes->list()->viewport(), Qt::LeftButton, {}, pointOf(cardOf(QStringLiteral("11th"))));
        SectionManagementScreen *sections = nullptr;
        // The cast gives null while the classes screen is still the current page, so this waits
        // for the navigation to finish.
        QTRY_VERIFY(sections = qobject_cast<SectionManagementScreen *>(f.navigator->currentPage()));
        QTRY_VERIFY_WITH_TIMEOUT(!sections->page()->isLoading() && sections->levelList()->count() > 0, 15000);

        // 3. Section A for 11th, 1st and 2nd (found by search), then B for 1st and 2nd.
        typeInto(sections->findChild<QLineEdit *>(QStringLiteral("sectionNameField")), QStringLiteral("A"));
        tickLevel(sections, QStringLiteral("11th"));
        // Searching "nd" keeps 2nd in the list and filters out 11th and 1st. The tick already set
        // on 11th has to survive this, as the counter of 3 confirms further down.
        typeInto(sections->findChild<QLineEdit *>(QStringLiteral("sectionsSearchField")), QStringLiteral("nd"));
        tickLevel(sections, QStringLiteral("2nd"));
        // Clearing the search brings 1st back into the list so that it can be ticked.
        typeInto(sections->findChild<QLineEdit *>(QStringLiteral("sectionsSearchField")), QString());
        tickLevel(sections, QStringLiteral("1st"));
        QCOMPARE(sections->findChild<QLabel *>(QStringLiteral("sectionsCounter"))->text(), QStringLiteral("3 selected"));
        shoot(QStringLiteral("sections"));
        click(sections->findChild<QPushButton *>(QStringLiteral("sectionsCreate")));
        // One section is created per ticked level: three for A here, then two for B.
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("3 section(s) created"), 15000);
        // Waits until the selection has been emptied, so the ticks for section B start from
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!sections->page()->isLoading() && sections->selection().isEmpty(), 15000);
        typeInto(sections->findChild<QLineEdit *>(QStringLiteral("sectionNameField")), QStringLiteral("B"));
        tickLevel(sections, QStringLiteral("1st"));
        tickLevel(sections, QStringLiteral("2nd"));
        click(sections->findChild<QPushButton *>(QStringLiteral("sectionsCreate")));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("2 section(s) created"), 15000);
        f.navigator->pop();
        // The cast gives both sides the same pointer type, as QCOMPARE requires. The popped page
        // must reveal the original classes screen, not a new one.
        QTRY_COMPARE(f.navigator->currentPage(), static_cast<QWidget *>(classes.data()));

        // 4. Refresh: the new sections are listed under their levels.
        fromMenu(f.find<QToolButton>(QStringLiteral("adminClassesMenuButton")), "adminClassesOverflow", "classesMenuRefresh");
        // Tiles are titled "level - section", so these two stand for one section from each of the
        // two create rounds.
        QTRY_VERIFY_WITH_TIMEOUT(classesLoaded() && tileOf(QStringLiteral("11th - A")) >= 0 && tileOf(QStringLiteral("1st - B")) >= 0, 15000);
        shoot(QStringLiteral("refreshed"));

        // 5. A class teacher for 11th - A.
        QTest::mouseClick(classes->list()->viewport(), Qt::LeftButton, {}, pointOf(tileOf(QStringLiteral("11th - A")), true));
        QMenu *menu = nullptr;
        // fromMenu() needs a button to click, but this menu opens from an area painted inside a
        // list row, so the same steps are written out here.
        QTRY_VERIFY(menu = classes->findChild<QMenu *>(QStringLiteral("classActionsMenu")));
        QAction *edit = menu->findChild<QAction *>(QStringLiteral("classActionEdit"));
        menu->close();
        edit->trigger();
        ClassEditSheet *sheet = nullptr;
        QTRY_VERIFY(sheet = f.find<ClassEditSheet>(QStringLiteral("classEditSheet")));
        // The sheet loads its data first; the teacher list is read only after that.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), 15000);
        QComboBox *teachers = sheet->teacherField();
        QVERIFY(teachers->isVisible());
        QVERIFY(!sheet->offeredTeachers().contains(QStringLiteral("Priya Verma"))); // she has Class 5
        const int lakshmi = teachers->findText(QStringLiteral("Lakshmi Rao"));
        QVERIFY(lakshmi >= 0);
        teachers->setCurrentIndex(lakshmi);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex(), so the
        // signal is sent by hand to reach whatever listens for it.
        emit teachers->activated(lakshmi);
        typeInto(sheet->roomField(), QStringLiteral("305"));
        typeInto(sheet->capacityField(), QStringLiteral("40"));
        shoot(QStringLiteral("edit-sheet"));
        click(sheet->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Class updated successfully"), 15000);
        // Checks the reloaded record and not just the toast. The row test comes before record(),
        // so that is never asked for row -1.
        QTRY_VERIFY_WITH_TIMEOUT(classesLoaded() && tileOf(QStringLiteral("11th - A")) >= 0
                                     && json::textOf(model()->record(tileOf(QStringLiteral("11th - A"))), {"teacher_name"}) == QLatin1String("Lakshmi Rao"),
                                 15000);

        // 6. Two sections deleted together.
        QTest::mouseClick(classes->list()->viewport(), Qt::LeftButton, Qt::ControlModifier, pointOf(tileOf(QStringLiteral("1st - A"))));
        // The Ctrl click on 1st - A started the selection; from then on a plain click adds a
        // section instead of opening it, giving the count of 2.
        QTest::mouseClick(classes->list()->viewport(), Qt::LeftButton, {}, pointOf(tileOf(QStringLiteral("1st - B"))));
        QCOMPARE(f.find<QLabel>(QStringLiteral("adminClassesSelectionCount"))->text(), QStringLiteral("2 section(s) selected"));
        shoot(QStringLiteral("selected"));
        // The answer has to be in place before the delete button is clicked, because the
        // confirmation is asked during that action.
        Dialogs::preload(Dialogs::Answer::yes());
        click(f.find<QToolButton>(QStringLiteral("adminClassesDeleteSelected")));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("2 section(s) deleted"), 15000);
        // A negative row means that the tile is gone; both must have disappeared from the reloaded
        // list.
        QTRY_VERIFY_WITH_TIMEOUT(classesLoaded() && tileOf(QStringLiteral("1st - A")) < 0 && tileOf(QStringLiteral("1st - B")) < 0, 15000);
        // 1st has no section again, so its card is back.
        QVERIFY(cardOf(QStringLiteral("1st")) >= 0);
        shoot(QStringLiteral("deleted"));
    }
};

QB_TEST_MAIN(AdminClassesDemoTest)
#include "test_admin_classes_demo.moc"
