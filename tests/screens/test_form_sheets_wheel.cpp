// The wheel over the drop-downs of the form sheets where it used to rewrite choices while the
// user scrolled: "Prepare Promotion", "Create User", "New Appointment", the import's column
// mapper and the asset sheet. In a window low enough for each sheet to scroll, the wheel over
// an unfocused drop-down scrolls the sheet and changes nothing; over the focused one it steps
// the choice.
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/inventory_screen.h"
#include "screens/administration/inventory_sheet.h"
#include "screens/administration/school_promotion_sheet.h"
#include "screens/administration/staff_form_sheet.h"
#include "screens/administration/users_import_dialogs.h"
#include "screens/registers/front_office_registers.h"
#include "screens/screen_fixture.h"
#include "core/dialogs.h"
#include "support/environment.h"
#include "support/wait_for.h"
#include "support/wheel.h"
#include "widgets/form_builder.h"
#include "widgets/loading_page.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// The data table carries these values as int and the test casts them back with Form(form), so the
// enum needs no metatype declaration for QFETCH.
enum class Form { promotion, createUser, newAppointment, columnMapper, asset };

// Climbs from the parent, not from the widget itself, and answers the nearest enclosing scroll
// area. A null widget or one outside any scroll area gives nullptr, which the test turns into a
// failure.
QAbstractScrollArea *scrollAreaOf(QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            return area;
    }
    return nullptr;
}

} // namespace

class TestFormSheetsWheel : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Holds the CSV that the column mapper case imports. The directory and its contents go when
    // the test object is destroyed.
    QTemporaryDir files;

    // May answer nullptr while the sheet is not up, so callers either poll it inside a wait or
    // check the result before using it.
    QWidget *modal(const QString &name) const { return modalNamed(f.navigator, name).content(); }

    // Gives nullptr both when the fixture cannot open the route and when the page now current is
    // not a Screen, so one null check at the caller covers both.
    template <typename Screen>
    Screen *openScreen(const QString &route, std::function<QWidget *()> build, QSize size)
    {
        if (!f.open(route, std::move(build), size))
            return nullptr;
        return qobject_cast<Screen *>(f.navigator->currentPage());
    }

    // The administrator's staff list, loaded (an empty list and no classes).
    AdminUsersScreen *openStaffList(QSize size)
    {
        // The replies are registered before the screen is built, so that its first requests
        // already find them.
        for (const char *path : {"/api/admin/users", "/api/admin/classes", "/api/school/custom-fields"})
            f.backend->on("GET", QString::fromLatin1(path), CannedReply::json(envelope(Json::array())));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        AuthProvider *auth = f.auth.get();
        auto *screen = openScreen<AdminUsersScreen>(QStringLiteral("/admin-users"), [auth] {
            return new AdminUsersScreen(*auth, QStringLiteral("teacher"), false);
        }, size);
        // The add and import buttons are clicked right after this returns, so the page must have
        // reached its content state by then; a page still loading after ten seconds counts as a
        // failure.
        if (!screen || !QTest::qWaitFor([screen] { return screen->page()->state() == LoadingPage::State::content; }, 10000))
            return nullptr;
        return screen;
    }

    // Opens the form in a window of size and returns its drop-down under test.
    QComboBox *open(Form form, QSize size)
    {
        // Takes any Json despite its name: the inventory case also passes a plain object and a
        // page object through it.
        const auto list = [](Json rows) { return CannedReply::json(envelope(std::move(rows))); };
        switch (form) {
        case Form::promotion: {
            f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                          list(Json::parse(R"([{"id":11,"name":"11th","section":"A","student_count":3},
                                               {"id":12,"name":"12th","section":"A","student_count":30},
                                               {"id":13,"name":"12th","section":"B","student_count":4}])")));
            f.backend->on("GET", QStringLiteral("/api/admin/class-levels"), list(Json::array()));
            f.backend->on("GET", QStringLiteral("/api/admin/academic-sessions"), list(Json::array()));
            f.backend->on("GET", QStringLiteral("/api/meta/students"), list(Json::array()));
            Json user = backendUser("admin");
            user["school_id"] = 1;
            f.auth = f.signedIn(nullptr, false, user);
            auto *screen = openScreen<AdminClassesScreen>(QStringLiteral("/admin-classes"),
                                                          [this] { return new AdminClassesScreen(*f.auth); }, size);
            if (!screen || !QTest::qWaitFor([screen] { return !screen->page()->isLoading(); }, 10000))
                return nullptr;
            // The dialog is started and not waited for, because the test has to go on working
            // while the sheet stays open.
            launch(showPromotionDialog(QPointer<AdminClassesScreen>(screen)), QStringLiteral("test"));
            SchoolPromotionSheet *sheet = nullptr;
            // The predicate assigns sheet on every poll, so once the wait succeeds the pointer is
            // the sheet that was just found.
            if (!test::waitOrFail([&] { return (sheet = qobject_cast<SchoolPromotionSheet *>(modal(QStringLiteral("schoolPromotionSheet")))); },
                                  "the school promotion sheet to open", 10000))
                return nullptr;
            return sheet->choiceField(12);
        }
        case Form::createUser: {
            if (!openStaffList(size))
                return nullptr;
            f.find<QPushButton>(QStringLiteral("adminUsersAddButton"))->click();
            StaffFormSheet *sheet = nullptr;
            // Finding the sheet is not enough: its classes come from the backend, so the wait also
            // holds until they are loaded before the gender field is handed out.
            if (!test::waitOrFail([&] {
                    sheet = f.find<StaffFormSheet>(QStringLiteral("staffFormSheet"));
                    return sheet && sheet->classesLoaded();
                }, "the staff form to open with its classes loaded", 10000))
                return nullptr;
            return sheet->findChild<QComboBox *>(QStringLiteral("staffGenderField"));
        }
        case Form::newAppointment: {
            f.backend->on("GET", QStringLiteral("/api/office/appointments"), list(Json::array()));
            f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
            AuthProvider *auth = f.auth.get();
            auto *screen = openScreen<OfficeRegisterScreen>(QStringLiteral("/office-appointments"),
                                                                [auth] { return new OfficeRegisterScreen(appointmentRegister(), *auth); }, size);
            if (!screen || !QTest::qWaitFor([screen] { return !screen->isLoading(); }, 10000))
                return nullptr;
            f.find<QPushButton>(QStringLiteral("addFab"))->click();
            // The sheet is looked up right after the click, without a wait, so the click itself
            // must have put it up; otherwise the null checks below end in nullptr.
            auto *sheet = modal(QStringLiteral("registerSheet"));
            auto *form = sheet ? sheet->findChild<FormBuilder *>() : nullptr;
            return form ? qobject_cast<QComboBox *>(form->fieldWidget("type")) : nullptr;
        }
        case Form::columnMapper: {
            if (!openStaffList(size))
                return nullptr;
            const QString path = files.filePath(QStringLiteral("staff.csv"));
            QFile csv(path);
            if (!csv.open(QIODevice::WriteOnly))
                return nullptr;
            csv.write("Name,Mobile,Email,Role,Subject,Gender,Qualification,Address\n"
                      "Asha,9876500001,asha@example.com,teacher,Maths,female,M.Sc,Pune\n");
            // Closing flushes the buffered bytes; the import opens the same path through a handle
            // of its own and could otherwise read an incomplete file.
            csv.close();
            // The answer is laid ready before the click, since the import asks for its file as a
            // result of that click and a real file dialog would stop the test.
            Dialogs::preload(Dialogs::Answer::file(path));
            f.find<QPushButton>(QStringLiteral("adminUsersImport"))->click();
            ColumnMapperDialog *mapper = nullptr;
            if (!test::waitOrFail([&] { return (mapper = qobject_cast<ColumnMapperDialog *>(modal(QStringLiteral("columnMapperDialog")))); },
                                  "the column mapper to open", 10000))
                return nullptr;
            return mapper->selectorOf(1);
        }
        case Form::asset: {
            f.backend->on("GET", QStringLiteral("/api/inventory/summary"), list(Json::object()));
            f.backend->on("GET", QStringLiteral("/api/inventory/categories"), list(Json::parse(R"([{"id":1,"name":"Lab"},{"id":2,"name":"Sports"}])")));
            f.backend->on("GET", QStringLiteral("/api/inventory/assets"),
                          list(Json{{"current_page", 1}, {"data", Json::array()}, {"last_page", 1}, {"per_page", 100}, {"total", 0}}));
            f.auth = f.signedIn(nullptr, false, backendUser("admin"));
            auto *screen = openScreen<InventoryScreen>(QStringLiteral("/inventory"),
                                                       [this] { return new InventoryScreen(*f.auth); }, size);
            if (!screen || !QTest::qWaitFor([screen] { return !screen->isLoading(); }, 10000))
                return nullptr;
            // Opened without an existing asset. There is no wait before the lookup that follows,
            // so this call has to put the sheet up before it returns.
            AssetSheet::open(screen, std::nullopt);
            auto *sheet = modal(QStringLiteral("assetSheet"));
            return sheet ? sheet->findChild<QComboBox *>(QStringLiteral("assetCategoryField")) : nullptr;
        }
        }
        return nullptr;
    }

private slots:
    // Runs before each row. The dialog answers live outside the fixture, so they are reset here
    // and in cleanup; a file answer left over by one row could otherwise be taken by the next.
    void init()
    {
        f.setUp();
        Dialogs::reset();
    }
    void cleanup()
    {
        f.tearDown();
        Dialogs::reset();
    }

    // Qt Test calls this once, by its name, and then runs the test function for each row. The
    // heights differ because each sheet needs its own to overflow: 700 for the appointment, 320
    // for the asset.
    void theWheelScrollsTheSheetPastItsDropDowns_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QSize>("window"); // low enough for the sheet to scroll
        QTest::newRow("Prepare Promotion") << int(Form::promotion) << QSize(1000, 420);
        QTest::newRow("Create User") << int(Form::createUser) << QSize(1000, 420);
        QTest::newRow("New Appointment") << int(Form::newAppointment) << QSize(1000, 700);
        QTest::newRow("column mapper") << int(Form::columnMapper) << QSize(1000, 360);
        QTest::newRow("asset sheet") << int(Form::asset) << QSize(1000, 320);
    }
    void theWheelScrollsTheSheetPastItsDropDowns()
    {
        QFETCH(int, form);
        QFETCH(QSize, window);
        QComboBox *field = open(Form(form), window);
        QVERIFY(field);
        QAbstractScrollArea *area = scrollAreaOf(field);
        QVERIFY(area);
        QScrollBar *bar = area->verticalScrollBar();
        // With a maximum of 0 the bar could not move and the check for scrolling would mean
        // nothing. The range is set only once the layout has run, hence the retry.
        QTRY_VERIFY2(bar->maximum() > 0, "the sheet does not scroll in this window");
        // Only QScrollArea offers ensureWidgetVisible; another kind of scroll area is left where
        // it stands.
        if (auto *scroll = qobject_cast<QScrollArea *>(area))
            scroll->ensureWidgetVisible(field, 0, 0);
        QTRY_VERIFY(field->isVisible());
        // The keyboard focus stays where the sheet put it on opening.

        QSignalSpy activated(field, &QComboBox::activated);
        // Both signals are watched because activated reports a choice made by the user, while
        // currentIndexChanged also reports one set by code.
        QSignalSpy changed(field, &QComboBox::currentIndexChanged);
        const int choice = field->currentIndex();
        const int from = bar->value();
        // Turns towards the side with room left. With a maximum of 120, a bar at 0 gets -1 and
        // scrolls down; a bar already at 120 gets 1 and scrolls up.
        const int notches = from < bar->maximum() ? -1 : 1;
        turnWheel(field, notches);
        QCOMPARE(field->currentIndex(), choice);
        QCOMPARE(activated.count(), 0);
        QCOMPARE(changed.count(), 0);
        // Guards the premise of this half: had the field held or taken the focus, the wheel would
        // have been entitled to step it.
        QVERIFY(!field->hasFocus());
        QVERIFY2(bar->value() != from, "the sheet did not scroll");

        // Focused by the user (Tab), the drop-down takes the wheel and the sheet stays put.
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasFocus());
        const int at = bar->value();
        // Steps to the next entry, or back from the last one. With three entries, choice 0 turns
        // by -1 to reach 1, and choice 2 turns by 1 to reach 1. The drop-down needs at least two
        // entries.
        turnWheel(field, choice < field->count() - 1 ? -1 : 1);
        QVERIFY(field->currentIndex() != choice);
        // One notch must count as exactly one choice by the user.
        QCOMPARE(activated.count(), 1);
        QCOMPARE(bar->value(), at);
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included at the end,
// after the class is complete.
QB_TEST_MAIN(TestFormSheetsWheel)
#include "test_form_sheets_wheel.moc"
