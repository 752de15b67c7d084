// The hostel allocations tried as a new user would, against the sample backend: the demo warden
// opens the Students tab of "Hostel & Room Setup", assigns three students of Class 5 - A to a
// Boys Hostel room that holds two, confirms the capacity warning, removes one of them from the
// room's list and sees the room's occupancy follow on the Rooms tab; the demo parent sees their
// child's room.
#include "context/theme_provider.h"
#include "core/dialogs.h"
#include "screens/hostel/hostel_allocations_screen.h"
#include "screens/hostel/hostel_assign_sheet.h"
#include "screens/hostel/hostel_assigned_screens.h"
#include "screens/hostel/hostel_management_screen.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "screens/hostel/hostel_workspace_screen.h"
#include "screens/sample_program.h"
#include "screens/sample_session.h"
#include "screens/hostel/hostel_registers.h"
#include "support/workspace_fixture.h"
#include "support/app_theme_switch.h"
#include "support/environment.h"
#include "widgets/action_card_view.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"

#include <QComboBox>
#include <QListView>
#include <QStandardItemModel>
#include <QTabBar>
#include <QtTest>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

// One sample backend serves both tests: initTestCase starts it and cleanupTestCase stops it, while
// sign-in, theme and page are made anew by openSetup and dropped in cleanup. The warden test
// changes Room 103, and the parent test looks at Room 101.
class HostelAllocationsDemoTest : public QObject
{
    Q_OBJECT

    SampleProgram m_program;
    WorkspaceFixture f;
    std::unique_ptr<ThemeProvider> m_theme;

    // The cast gives null when another kind of page is on top, so a test can poll this until the
    // expected screen arrives.
    template <typename T>
    T *top() const
    {
        return qobject_cast<T *>(f.navigator->currentPage());
    }
    // Idle is excluded because a page that has not begun to load is not loading either; without
    // that check the wait could end before the first request.
    static bool settled(LoadingPage *page)
    {
        return QTest::qWaitFor([page] { return !page->isLoading() && page->state() != LoadingPage::State::idle; }, 15000);
    }
    static QStringList cards(ActionCardView *view)
    {
        QStringList list;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const ActionCard card = view->cardDelegate()->cardAt(view->model()->index(row, 0));
            list << card.title + QStringLiteral(" | ") + card.lines.join(QLatin1Char(' '));
        }
        return list;
    }
    // Gives -1 when no card has the title; callers check for that before they click.
    static int rowTitled(ActionCardView *view, const QString &title)
    {
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->cardDelegate()->cardAt(view->model()->index(row, 0)).title == title)
                return row;
        return -1;
    }
    // An item view takes its mouse events on the viewport, and visualRect is in the viewport's
    // coordinates, so the click goes there, 60 pixels left of the row's centre.
    static void clickRow(ActionCardView *view, int row)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center() - QPoint(60, 0));
    }
    static void choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        // QComboBox emits activated for a user's pick but not for setCurrentIndex, so it is
        // emitted by hand for code that listens to it.
        emit box->activated(index);
    }
    // Ticks the students whose row starts with one of names; how many it found.
    static int tick(HostelAssignSheet *s, const QStringList &names)
    {
        auto *model = qobject_cast<QStandardItemModel *>(s->studentView()->model());
        int found = 0;
        for (int row = 0; model && row < model->rowCount(); ++row) {
            QStandardItem *item = model->item(row);
            // An item's text is the name, a line break, then the subtitle; section 0 is the name
            // alone. Rows are set to checked, not flipped, so a second call would not untick them.
            if (names.contains(item->text().section(QLatin1Char('\n'), 0, 0))) {
                item->setCheckState(Qt::Checked);
                ++found;
            }
        }
        return found;
    }

    // Signs in, sets the light theme and opens the setup page, in that order. A failed sign-in or
    // page gives null, which the tests check before using it.
    HostelManagementScreen *openSetup(const char *email, const char *password)
    {
        if (!signInToSample(f, m_program.backend, email, password))
            return nullptr;
        m_theme = std::make_unique<ThemeProvider>(ThemeMode::light);
        applyAppTheme(false);
        AuthProvider *auth = f.auth.get();
        if (!f.openPage(QStringLiteral("/hostel/setup"), [auth] { return new HostelManagementScreen(*auth); }))
            return nullptr;
        return top<HostelManagementScreen>();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_program.start(&error), qPrintable(error));
        // A toast stays for 60 seconds, longer than the 15 seconds a test waits for its text, so
        // it cannot vanish between two polls.
        AppFeedback::setToastDuration(60000);
    }
    void cleanupTestCase()
    {
        m_program.stop();
        ThemeProvider::setDarkFlag(false);
    }
    void init() { Dialogs::reset(); }
    void cleanup()
    {
        f.tearDown();
        m_theme.reset();
    }

    void wardenAssignsThreeAndRemovesOne()
    {
        HostelManagementScreen *management = openSetup("warden@greenfield.example", "Warden@123");
        QVERIFY(management);
        HostelRoomsScreen *tab = management->roomsTab();
        QVERIFY(settled(tab->page()));
        // The Rooms tab counts the hostel's four rooms. The Students tab below says three for the
        // same hostel, as a room without allocations has no record to be grouped.
        QCOMPARE(cards(tab->list()).first(), QStringLiteral("Boys Hostel | 4 rooms | Occupancy 6/12"));

        management->tabs()->setCurrentIndex(1);
        QTRY_VERIFY(qobject_cast<HostelAllocationsScreen *>(management->studentsScreen()));
        auto *screen = qobject_cast<HostelAllocationsScreen *>(management->studentsScreen());
        QVERIFY(settled(screen->page()));
        QCOMPARE(cards(screen->list()), (QStringList{"Boys Hostel | 3 rooms | 6 students assigned",
                                                     "Girls Hostel | 1 rooms | 2 students assigned"}));

        screen->assignAction()->trigger();
        // Looks the sheet up again at each call, so it turns null once the sheet is gone. The
        // pointer s must not be used after that.
        const auto sheet = [this] { return f.navigator->findChild<HostelAssignSheet *>(QStringLiteral("hostelAssignSheet")); };
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && sheet()->isVisible(), 15000);
        HostelAssignSheet *s = sheet();
        choose(s->hostelPicker(), QStringLiteral("Boys Hostel"));
        // The entry's text carries the load, so finding it also proves that Room 103 starts empty
        // with a capacity of 2. Three students give 0 + 3 = 3, over the limit, hence the warning
        // banner.
        choose(s->roomPicker(), QStringLiteral("Boys Hostel - Room 103 (0/2)"));
        choose(s->classPicker(), QStringLiteral("Class 5 - A"));
        QTRY_VERIFY_WITH_TIMEOUT(!s->isLoadingStudents() && !s->loadedStudents().empty(), 15000);
        QCOMPARE(tick(s, {"Anika Banerjee", "Myra D'Souza", "Saanvi Reddy"}), 3);
        QCOMPARE(s->selectedLabel()->text(), QStringLiteral("3 selected"));
        QVERIFY(s->banner()->isWarning());

        // The answer has to be waiting before the click, because the click leads to the capacity
        // question.
        Dialogs::preload(Dialogs::Answer::yes());
        click(s->assignButton());
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), QStringLiteral("3 students assigned"), 15000);
        QCOMPARE(Dialogs::asked().last().title, QStringLiteral("Room capacity warning"));
        QTRY_VERIFY(!sheet());
        // 6 + 3 = 9 students, and Room 103 now has records, so the allocations count four rooms
        // instead of three.
        QTRY_COMPARE(cards(screen->list()).first(), QStringLiteral("Boys Hostel | 4 rooms | 9 students assigned"));

        // The room's list: one of the three leaves.
        clickRow(screen->list(), 0);
        QTRY_VERIFY(top<HostelAssignedRoomsScreen>());
        auto *rooms = top<HostelAssignedRoomsScreen>();
        const int room = rowTitled(rooms->list(), QStringLiteral("Room 103"));
        QVERIFY(room >= 0);
        clickRow(rooms->list(), room);
        QTRY_VERIFY(top<HostelAssignedStudentsScreen>());
        auto *students = top<HostelAssignedStudentsScreen>();
        QTRY_COMPARE(students->header()->text(), QStringLiteral("Boys Hostel - Room 103 - 3 students"));
        const int leaving = rowTitled(students->list(), QStringLiteral("Saanvi Reddy"));
        QVERIFY(leaving >= 0);
        QTest::mouseClick(students->list()->viewport(), Qt::LeftButton, {}, students->list()->actionButtonRect(leaving).center());
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), QStringLiteral("Hostel allocation deleted"), 15000);
        QTRY_COMPARE(students->header()->text(), QStringLiteral("Boys Hostel - Room 103 - 2 students"));

        // One Escape leaves the changed students screen and the rooms screen beneath it. The test
        // waits for the rooms screen to be gone before it looks for the management screen.
        QTest::keyClick(f.navigator, Qt::Key_Escape);
        QTRY_VERIFY(top<HostelAssignedRoomsScreen>() == nullptr);
        QTRY_VERIFY(top<HostelManagementScreen>());
        management->tabs()->setCurrentIndex(0);
        // The occupancy follows both changes: 6 + 3 - 1 = 8 of 12.
        QTRY_COMPARE(cards(tab->list()).first(), QStringLiteral("Boys Hostel | 4 rooms | Occupancy 8/12"));
    }

    void parentSeesTheirChildsRoom()
    {
        HostelManagementScreen *management = openSetup("rajesh.sharma@greenfield.example", "Parent@123");
        // A parent gets no tabs, so the allocations screen is there without switching to it,
        // unlike in the warden's test.
        QVERIFY(management && !management->showsTabs());
        auto *screen = qobject_cast<HostelAllocationsScreen *>(management->studentsScreen());
        QVERIFY(screen);
        QVERIFY(settled(screen->page()));
        QCOMPARE(cards(screen->list()), QStringList{"Boys Hostel | 1 rooms | 1 students assigned"});
        clickRow(screen->list(), 0);
        QTRY_VERIFY(top<HostelAssignedRoomsScreen>());
        QCOMPARE(cards(top<HostelAssignedRoomsScreen>()->list()), QStringList{"Room 101 | 1 students assigned"});
    }
};

QB_TEST_MAIN(HostelAllocationsDemoTest)
#include "test_hostel_allocations_demo.moc"
