// The More pages of every role: options by capability flag, descriptions and accents, the
// grid of tiles, a tap that opens a route and nothing else, and the dark-mode row.
#include "screens/home/home_fixture.h"

#include "screens/home/more_tab.h"
#include "support/environment.h"
#include "widgets/elided_label.h"
#include "widgets/icon_tile.h"

#include <QCheckBox>
#include <QDir>

using namespace qb;
using namespace qb::test;

Q_DECLARE_METATYPE(qb::MorePage)

namespace {

QString labelsOf(const QList<MoreOption> &options)
{
    QStringList labels;
    for (const MoreOption &option : options)
        labels << option.label;
    return labels.join(QLatin1Char('|'));
}

std::optional<AppUser> userWith(bool hostel, bool fees, bool payroll)
{
    AppUser user;
    user.hostelEnabled = hostel;
    user.canAccessFees = fees;
    user.canAccessPayroll = payroll;
    return user;
}

} // namespace

class MoreMenusTest : public QObject
{
    Q_OBJECT

    HomeFixture f;

private slots:
    void init() { f.setUpHome(); }
    void cleanup() { f.tearDownHome(); }

    // Every page's options in display order, by the flags that decide the conditional ones.
    void optionsByCapability_data()
    {
        QTest::addColumn<MorePage>("page");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("hostel");
        QTest::addColumn<bool>("fees");
        QTest::addColumn<bool>("payroll");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("labels");
        const QString parentHead = "Profile|Exam Results|Fee Details|Certificates|ID Cards|PTM|Announcements|Gallery|Circulars|"
                                   "Leave Request|Gatepass|Feedback|";
        const QString parentTail = "Van Tracking|Books|My Library|Study Material|Syllabus|DateSheet|Class Test Results|"
                                   "Online Tests|Resources";
        QTest::newRow("parent without hostel: 21") << MorePage::parent << true << false << true << true << "More Options"
                                                  << parentHead + parentTail;
        QTest::newRow("parent with hostel: 22") << MorePage::parent << true << true << false << false << "More Options"
                                               << parentHead + "Hostel|" + parentTail;
        QTest::newRow("no one signed in: no conditional option") << MorePage::parent << false << true << true << true
                                                                << "More Options" << parentHead + parentTail;
        QTest::newRow("teacher without fees and payroll: 20")
            << MorePage::teacher << true << true << false << false << "More Options"
            << "Profile|Exam Results|Certificates|ID Cards|PTM Sessions|Leave Requests|Timetable|Student Insights|"
               "Student Van Management|Gallery|Circulars|Books|My Library|Study Material|Syllabus|DateSheet|"
               "Class Test Results|Online Tests|Resources|Feedback";
        QTest::newRow("teacher with fees and payroll: 22")
            << MorePage::teacher << true << false << true << true << "More Options"
            << "Profile|Exam Results|Certificates|ID Cards|Fee Management|PTM Sessions|Leave Requests|Timetable|Payroll|"
               "Student Insights|Student Van Management|Gallery|Circulars|Books|My Library|Study Material|Syllabus|"
               "DateSheet|Class Test Results|Online Tests|Resources|Feedback";
        const QString adminHead = "Profile|Fee Overview|Certificate Generator|ID Card Generator|Student Management|Admissions|"
                                  "Staff Management|Class Management|Section Management|Subjects|";
        const QString adminTail = "Timetable Management|Payroll Management|Analytics & Reports|Report Center|Announcements|"
                                  "Van Management|Gallery|Circulars|Feedback|Leave Requests|Gatepass Desk|Inventory|Alumni";
        QTest::newRow("admin without hostel: 23") << MorePage::admin << true << false << false << false << "More Options"
                                                 << adminHead + adminTail;
        QTest::newRow("admin with hostel: 24") << MorePage::admin << true << true << false << false << "More Options"
                                              << adminHead + "Hostel Management|" + adminTail;
        const QString receptionHead = "Profile|Class Management|Staff Management|Student Management|Admissions|"
                                      "Fee Management|Certificate Generator|ID Card Generator|Student Van Management|"
                                      "Gatepass Desk|Leave Requests|PTM Sessions|";
        const QString receptionTail = "Timetable Management|Payroll Management|Announcements|Circulars|Gallery|Feedback|Resources";
        QTest::newRow("reception without hostel: 19") << MorePage::reception << true << false << true << true
                                                     << "Reception Tools" << receptionHead + receptionTail;
        QTest::newRow("reception with hostel: 20") << MorePage::reception << true << true << false << false
                                                  << "Reception Tools" << receptionHead + "Hostel Management|" + receptionTail;
        const QString officeHead = "Profile|Admissions & Enquiry|Student Requests|Complaint Desk|Couriers & Parcels|"
                                   "Document Management|Student Management|Admissions|Announcements|Circulars|PTM Sessions|"
                                   "Certificate Generator|ID Card Generator|Fee Support|Transport Info|Staff Directory|"
                                   "Leave Requests|Gatepass Desk|";
        const QString officeTail = "Analytics & Reports|Gallery|Resources|Feedback";
        QTest::newRow("office executive without payroll: 22") << MorePage::officeExecutive << true << true << true << false
                                                             << "Office Tools" << officeHead + officeTail;
        QTest::newRow("office executive with payroll: 23") << MorePage::officeExecutive << true << false << false << true
                                                          << "Office Tools" << officeHead + "Payroll Management|" + officeTail;
        const QString accountsHead = "Profile|Accounts Dashboard|Fee Management|Expenses|Refunds|Cash Closing|Payment Matching|"
                                     "Reports|Payroll Management|";
        QTest::newRow("accountant without hostel: 11") << MorePage::accountant << true << false << true << true
                                                      << "Accounts Tools" << accountsHead + "Announcements|Feedback";
        QTest::newRow("accountant with hostel: 12") << MorePage::accountant << true << true << true << true
                                                   << "Accounts Tools" << accountsHead + "Hostel Overview|Announcements|Feedback";
        QTest::newRow("librarian") << MorePage::librarian << true << true << true << true << "Library Tools"
                                   << "Profile|Library Desk|Library Reservations|Book Catalog|Study Material|Resources|"
                                      "Announcements|Circulars|Feedback";
        QTest::newRow("library staff: no Profile") << MorePage::libraryStaff << true << true << true << true
                                                   << "Library Staff Tools" << "Library Desk|Reservations|Book Catalog|Announcements";
        QTest::newRow("hostel warden") << MorePage::hostelWarden << true << false << false << false << "Hostel Tools"
                                       << "Profile|Hostel Management|Hostel Attendance|Student Management|Announcements|Feedback";
        QTest::newRow("security guard: the gate desk without hostel") << MorePage::securityGuard << true << false << false << false
                                                                      << "Security Tools"
                                                                      << "Profile|Gatepass Desk|Hostel Gate Desk|Announcements|Feedback";
        QTest::newRow("mess manager") << MorePage::messManager << true << false << false << false << "Mess Tools"
                                      << "Profile|Hostel Management|Announcements|Feedback";
        QTest::newRow("hostel staff") << MorePage::hostelStaff << true << false << false << false
                                      << "Hostel Maintenance Tools" << "Profile|Hostel Management|Announcements|Feedback";
        QTest::newRow("driver") << MorePage::driver << true << true << true << true << "More Options"
                                << "Profile|Announcements|Feedback";
    }
    void optionsByCapability()
    {
        QFETCH(MorePage, page);
        QFETCH(bool, signedIn);
        QFETCH(bool, hostel);
        QFETCH(bool, fees);
        QFETCH(bool, payroll);
        QFETCH(QString, title);
        QFETCH(QString, labels);
        const std::optional<AppUser> user = signedIn ? userWith(hostel, fees, payroll) : std::nullopt;
        const QList<MoreOption> options = moreOptions(page, user ? &*user : nullptr);
        QCOMPARE(moreTitle(page), title);
        QCOMPARE(labelsOf(options), labels);
        // Every option opens a route of the route table.
        for (const MoreOption &option : options)
            QVERIFY2(NotificationNavigation::routeNames().contains(option.route), qPrintable(option.route));
    }

    void routesOfOptions_data()
    {
        QTest::addColumn<MorePage>("page");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("route");
        QTest::newRow("DateSheet") << MorePage::parent << "DateSheet" << "/date-sheets";
        QTest::newRow("Student Insights") << MorePage::teacher << "Student Insights" << "/insights";
        QTest::newRow("Report Center") << MorePage::admin << "Report Center" << "/reports";
        QTest::newRow("Admissions & Enquiry") << MorePage::officeExecutive << "Admissions & Enquiry" << "/office-enquiries";
        QTest::newRow("Payment Matching") << MorePage::accountant << "Payment Matching" << "/accountant-payment-matches";
        QTest::newRow("Reservations") << MorePage::libraryStaff << "Reservations" << "/library-overview";
        QTest::newRow("Hostel Attendance") << MorePage::hostelWarden << "Hostel Attendance" << "/hostel-attendance";
        QTest::newRow("Hostel Gate Desk") << MorePage::securityGuard << "Hostel Gate Desk" << "/hostel";
    }
    void routesOfOptions()
    {
        QFETCH(MorePage, page);
        QFETCH(QString, label);
        QFETCH(QString, route);
        const AppUser user;
        for (const MoreOption &option : moreOptions(page, &user)) {
            if (option.label == label) {
                QCOMPARE(option.route, route);
                return;
            }
        }
        QFAIL("no such option");
    }

    void descriptions_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        QTest::newRow("Library Desk") << "Library Desk" << "Issue, return and track books.";
        QTest::newRow("Reservations") << "Reservations" << "Reserve books for students or staff.";
        QTest::newRow("Hostel Management") << "Hostel Management" << "Manage rooms, students and hostel work.";
        QTest::newRow("Profile") << "Profile" << "View and update your profile.";
        QTest::newRow("Announcements") << "Announcements" << "Publish updates for your school.";
        QTest::newRow("no fixed text") << "Fee Details" << "Open and manage Fee Details.";
        QTest::newRow("the match is exact") << "profile" << "Open and manage profile.";
    }
    void descriptions()
    {
        QFETCH(QString, label);
        QFETCH(QString, description);
        QCOMPARE(moreToolDescription(label), description);
    }

    void accents_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRgb>("accent");
        QTest::newRow("Profile: 721, 1") << "Profile" << QRgb(0xFF059669);
        QTest::newRow("Announcements: 1374, 0") << "Announcements" << QRgb(0xFF2563EB);
        QTest::newRow("A: 65, 5") << "A" << QRgb(0xFF0891B2);
        QTest::newRow("B: 66, 0") << "B" << QRgb(0xFF2563EB);
        QTest::newRow("empty: 0") << "" << QRgb(0xFF2563EB);
    }
    void accents()
    {
        QFETCH(QString, label);
        QFETCH(QRgb, accent);
        QCOMPARE(moreToolAccent(label).rgba(), accent);
    }

    void theParentsPageAsDrawn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("wide tiles") << 1280 << false;
        QTest::newRow("narrow tiles") << 640 << true;
    }
    void theParentsPageAsDrawn()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        QVERIFY(f.openHome(roleUser("parent"), QSize(width, 720)));
        HomeScreen *home = f.home();
        home->selectTab(3);
        auto *page = qobject_cast<MoreTab *>(home->body());
        QVERIFY(page);
        MoreTabScaffold *scaffold = page->scaffold();
        QCOMPARE(scaffold->title(), QStringLiteral("More Options"));
        const QList<OptionTile *> tiles = scaffold->grid()->tiles();
        QCOMPARE(tiles.size(), 21);
        QTRY_VERIFY(tiles.first()->width() > 0);
        // Two columns, 112 high cells, 10 apart; the last (21st) tile alone on its row.
        QCOMPARE(tiles.at(0)->geometry().top(), tiles.at(1)->geometry().top());
        QCOMPARE(tiles.at(1)->geometry().left(), tiles.at(0)->geometry().right() + 1 + 10);
        QCOMPARE(tiles.at(2)->geometry().top(), 112 + 10);
        QCOMPARE(tiles.at(0)->height(), 112);
        QCOMPARE(tiles.last()->geometry().left(), 0);
        QCOMPARE(scaffold->grid()->height(), 11 * 112 + 10 * 10);
        QCOMPARE(tiles.at(0)->isCompact(), compact);
        QCOMPARE(tiles.at(0)->iconSquare()->edge(), compact ? 36 : 40);
        QCOMPARE(tiles.at(2)->findChild<ElidedLabel *>(QStringLiteral("optionDescription"))->text(),
                 QStringLiteral("Open and manage Fee Details."));
        if (const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            f.navigator->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("parent-more-%1.png").arg(width)));
        }
    }

    void compactBelow340()
    {
        QVERIFY(!OptionTile::isCompactWidth(340));
        QVERIFY(OptionTile::isCompactWidth(339.5));
    }

    // A tap pushes the route and nothing else: no mark, no reload of the counts.
    void aTilePushesItsRoute()
    {
        f.onSummary(Json{{"gallery", 4}});
        QVERIFY(f.openHome(roleUser("parent")));
        QTRY_COMPARE(f.summaryRequests(), 1);
        HomeScreen *home = f.home();
        home->selectTab(3);
        OptionTile *gallery = nullptr;
        for (OptionTile *tile : home->body()->findChildren<OptionTile *>()) {
            if (tile->option().label == QStringLiteral("Gallery"))
                gallery = tile;
        }
        QVERIFY(gallery);
        QTest::mouseClick(gallery, Qt::LeftButton);
        QTRY_COMPARE(f.pages(), (QStringList{"/home", "/gallery"}));
        f.navigator->pop();
        QTest::keyClick(gallery, Qt::Key_Return);
        QTRY_COMPARE(f.pages(), (QStringList{"/home", "/gallery"}));
        f.navigator->pop();
        QVERIFY(f.backend->settle());
        QCOMPARE(f.marks(), QStringList{});
        QCOMPARE(f.summaryRequests(), 1);
        QCOMPARE(home->dotScope()->countForRoute(QStringLiteral("/gallery")), 4);
    }

    // The row reads the mode in force and flips it by its switch or anywhere on the row.
    void darkModeRow_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("afterTap");
        QTest::newRow("system: Off, a tap makes it dark") << int(ThemeMode::system) << "Off" << false << int(ThemeMode::dark);
        QTest::newRow("light: Off") << int(ThemeMode::light) << "Off" << false << int(ThemeMode::dark);
        QTest::newRow("dark: On, a tap makes it light") << int(ThemeMode::dark) << "On" << true << int(ThemeMode::light);
    }
    void darkModeRow()
    {
        QFETCH(int, mode);
        QFETCH(QString, subtitle);
        QFETCH(bool, on);
        QFETCH(int, afterTap);
        f.auth = f.signedIn();
        ThemeProvider theme(ThemeMode::light);
        theme.setMode(ThemeMode(mode));
        QVERIFY(f.open(QStringLiteral("/more"), [&] { return new MoreTab(MorePage::parent, *f.auth, theme); }));
        auto *scaffold = f.find<MoreTabScaffold>(QStringLiteral("moreTab"));
        QVERIFY(scaffold);
        QCOMPARE(scaffold->darkModeSubtitle(), subtitle);
        QCOMPARE(scaffold->darkModeSwitch()->isChecked(), on);
        QTest::mouseClick(scaffold->darkModeRow(), Qt::LeftButton, {}, QPoint(60, scaffold->darkModeRow()->height() / 2));
        QCOMPARE(int(theme.themeMode()), afterTap);
        QCOMPARE(scaffold->darkModeSwitch()->isChecked(), !on);
        QTest::mouseClick(scaffold->darkModeSwitch(), Qt::LeftButton);
        QCOMPARE(scaffold->darkModeSwitch()->isChecked(), on);
        // A change made elsewhere (the profile page) shows here too.
        theme.setMode(ThemeMode::dark);
        QCOMPARE(scaffold->darkModeSubtitle(), QStringLiteral("On"));
        ThemeProvider::setDarkFlag(false);
    }
};

QB_TEST_MAIN(MoreMenusTest)
#include "test_more_menus.moc"
