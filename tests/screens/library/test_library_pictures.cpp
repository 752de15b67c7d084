// The library's screens as drawn, light and dark: the desk at 1280 wide (with its rail) and at
// 800, the issue dialog, a choice sheet and My library. A few things are checked on each picture
// (its size, the rail's presence); with QB_SCREENSHOT_DIR set, each is also written there.
#include "screens/screen_fixture.h"
#include "support/pictures.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/library/library_desk_screen.h"
#include "screens/library/library_desk_widgets.h"
#include "screens/library/my_library_screen.h"
#include "widgets/loading_page.h"

#include <QDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Twelve loans, newest id first. Each has either a student_name or a staff_name. The four with
// status 1 also carry returned_on, one day before due_on, and the eight with status 0 do not. Keep
// these counts in step with the dashboard reply in serve().
const char *const kLoans = R"([
 {"id":14,"book_title":"The Jungle Book","book_code":"LIB-0001","student_name":"Aarav Sharma","issued_by_name":"Meena Iyer","due_on":"2026-12-27","status":0},
 {"id":13,"book_title":"Panchatantra Tales","book_code":"LIB-0005","student_name":"Ananya Sharma","issued_by_name":"Meena Iyer","due_on":"2026-12-31","status":0},
 {"id":12,"book_title":"Wings of Fire","book_code":"LIB-0002","staff_name":"Priya Verma","issued_by_name":"Meena Iyer","due_on":"2026-12-03","returned_on":"2026-12-02","status":1},
 {"id":11,"book_title":"Malgudi Days","book_code":"LIB-0003","student_name":"Diya Patel","issued_by_name":"Meena Iyer","due_on":"2026-12-28","status":0},
 {"id":10,"book_title":"A Brief History of Time","book_code":"LIB-0006","staff_name":"Anjali Deshpande","issued_by_name":"Meena Iyer","due_on":"2026-12-29","status":0},
 {"id":9,"book_title":"The Room on the Roof","book_code":"LIB-0008","student_name":"Arjun Menon","issued_by_name":"Meena Iyer","due_on":"2026-12-16","status":0},
 {"id":8,"book_title":"The Story of My Experiments with Truth","book_code":"LIB-0004","staff_name":"Meena Iyer","issued_by_name":"Meena Iyer","due_on":"2026-11-21","returned_on":"2026-11-20","status":1},
 {"id":7,"book_title":"Tenali Raman Stories","book_code":"LIB-0011","student_name":"Ishaan Gupta","issued_by_name":"Meena Iyer","due_on":"2026-12-30","status":0},
 {"id":6,"book_title":"Matilda","book_code":"LIB-0012","student_name":"Aarav Sharma","issued_by_name":"Meena Iyer","due_on":"2026-12-06","returned_on":"2026-12-05","status":1},
 {"id":5,"book_title":"Oxford Student Atlas for India","book_code":"LIB-0009","staff_name":"Geeta Thakur","issued_by_name":"Meena Iyer","due_on":"2026-12-26","status":0},
 {"id":4,"book_title":"Mathematics Olympiad Primer","book_code":"LIB-0010","student_name":"Kabir Singh","issued_by_name":"Meena Iyer","due_on":"2026-12-19","status":0},
 {"id":3,"book_title":"Charlottes Web","book_code":"LIB-0007","student_name":"Anika Banerjee","issued_by_name":"Meena Iyer","due_on":"2026-11-25","returned_on":"2026-11-24","status":1}
])";

// Book 2 must stay in this list, because the issue dialog test chooses it by id. Book 6 has no
// available copies, so the list also covers a title that cannot be lent at the moment.
const char *const kBooks = R"([
 {"id":1,"title":"The Jungle Book","available_copies":2},{"id":2,"title":"Wings of Fire","available_copies":4},
 {"id":3,"title":"Malgudi Days","available_copies":1},{"id":4,"title":"The Story of My Experiments with Truth","available_copies":2},
 {"id":5,"title":"Panchatantra Tales","available_copies":4},{"id":6,"title":"A Brief History of Time","available_copies":0},
 {"id":7,"title":"Charlottes Web","available_copies":3},{"id":8,"title":"The Room on the Roof","available_copies":1}
])";

} // namespace

class LibraryPicturesTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Kept as a member, not a local of the test, so that the theme is still there while cleanup()
    // takes the screens down.
    std::unique_ptr<ThemeProvider> theme;

    // Puts the replies in place on the fixture's backend. It has to run before a screen is opened,
    // so that the screen's first requests already find their answers.
    void serve()
    {
        f.backend->on("GET", QStringLiteral("/api/library/loans"), CannedReply::json(envelope(Json::parse(kLoans))));
        f.backend->on("GET", QStringLiteral("/api/books"), CannedReply::json(envelope(Json::parse(kBooks))));
        // Class 5 is the one the dialog test picks, so its id has to stay here.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(envelope(Json::parse(R"([{"id":5,"name":"Class 5","section":"A"},{"id":2,"name":"Class 2","section":"B"}])"))));
        f.backend->on("GET", QStringLiteral("/api/library/reservations"),
                      CannedReply::json(envelope(Json::parse(R"([{"student_id":1002},{"student_id":1011},{"staff_id":409},{"staff_id":102}])"))));
        // The figures follow kLoans: twelve different titles, and eight loans still with status 0.
        f.backend->on("GET", QStringLiteral("/api/library/dashboard"), CannedReply::json(envelope(Json{{"titles", 12}, {"issued", 8}})));
        // The reply is the same whatever class is asked for. Its two rows are the count that
        // dialogAndSheet() waits for, and 1005 is the student it then chooses.
        f.backend->on("GET", QStringLiteral("/api/meta/students"),
                      CannedReply::json(envelope(Json::parse(R"([{"id":1003,"name":"Diya Patel","class_name":"Class 5"},{"id":1005,"name":"Meera Nair","class_name":"Class 5"}])"))));
        // This one is a function because the answer depends on the role in the query: two rows for
        // teacher, an empty array for other roles.
        f.backend->on("GET", QStringLiteral("/api/admin/users"), [](const RecordedRequest &r) {
            const QString role = r.query.queryItemValue(QStringLiteral("role"));
            Json rows = Json::array();
            if (role == u"teacher")
                rows = Json::parse(R"([{"id":102,"name":"Priya Verma","role":"teacher"},{"id":404,"name":"Anjali Deshpande","role":"teacher"}])");
            return CannedReply::json(envelope(rows));
        });
    }

    // Returns null on failure instead of using QVERIFY, which does a plain return and so only
    // works in a void function. The callers check the result with QVERIFY.
    LibraryDeskScreen *openDesk(int width)
    {
        serve();
        f.auth = f.signedIn(nullptr, false, backendUser("librarian"));
        // The screen factory captures this plain pointer, while f.auth keeps the provider alive
        // for as long as the screen uses it.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/library"), [auth] { return new LibraryDeskScreen(*auth); }, QSize(width, 720)))
            return nullptr;
        auto *desk = qobject_cast<LibraryDeskScreen *>(f.navigator->currentPage());
        // The desk loads its data asynchronously, so a picture taken earlier could show the
        // loading state. The wait keeps the event loop running for up to 15 seconds.
        if (!QTest::qWaitFor([desk] { return desk->page()->state() == LoadingPage::State::content; }, 15000))
            return nullptr;
        return desk;
    }

private slots:
    void init() { f.setUp(); }
    // Runs after every data row. The order matters: the fixture goes first, then the theme its
    // widgets were drawn with, and last the global test theme is reset for the next row.
    void cleanup()
    {
        f.tearDown();
        theme.reset();
        resetTestTheme();
    }

    void deskAsDrawn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Two widths by two themes give four rows, named like library-desk-1280-light.
        for (int width : {1280, 800})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("library-desk-%1-%2").arg(width).arg(dark ? "dark" : "light")))
                    << width << dark;
    }
    void deskAsDrawn()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The theme is applied before the desk is opened, so the widgets are built and painted
        // with it from the start.
        theme = applyTestTheme(dark);
        LibraryDeskScreen *desk = openDesk(width);
        QVERIFY(desk);
        const QImage image = takePicture(f.navigator);
        // The image is in device pixels. Dividing by the ratio gives the logical size, so
        // 2560x1440 at ratio 2 still counts as 1280x720.
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(width, 720));
        // The rail is expected from a width of 1100 upwards, so 1280 shows it and 800 hides it.
        QCOMPARE(desk->shell()->rail()->isVisible(), width >= 1100);
        QVERIFY(desk->loanList()->isVisible());
    }

    void dialogAndSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void dialogAndSheet()
    {
        QFETCH(bool, dark);
        theme = applyTestTheme(dark);
        LibraryDeskScreen *desk = openDesk(1280);
        QVERIFY(desk);
        LibraryIssueDialog *dialog = desk->openIssueDialog();
        QVERIFY(dialog);
        dialog->chooseBook(2);
        dialog->chooseClass(5);
        // Choosing the class fetches its students asynchronously, so the list has to be filled
        // before chooseStudent() can find 1005. The size_t cast is there because QCOMPARE wants
        // the same type on both sides.
        QTRY_COMPARE(dialog->students().size(), size_t(2));
        dialog->chooseStudent(1005);
        // Taken before the click below, while the choice sheet is not yet covering the dialog.
        takePicture(f.navigator, QStringLiteral("library-issue-dialog-") + (dark ? "dark" : "light"));
        click(f.find<QWidget>(QStringLiteral("issueBookField")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("libraryChoiceSheet")).isValid());
        const QImage sheet = takePicture(f.navigator, QStringLiteral("library-choice-sheet-") + (dark ? "dark" : "light"));
        // The picture is of the whole navigator with the sheet on top, so the window's size is
        // expected, not the sheet's.
        QCOMPARE(sheet.size() / sheet.devicePixelRatio(), QSize(1280, 720));
    }

    void myLibraryAsDrawn_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void myLibraryAsDrawn()
    {
        QFETCH(bool, dark);
        theme = applyTestTheme(dark);
        serve();
        f.auth = f.signedIn(nullptr, false, backendUser("parent"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/my-library"), [auth] { return new MyLibraryScreen(*auth); }, QSize(1280, 720)));
        auto *screen = qobject_cast<MyLibraryScreen *>(f.navigator->currentPage());
        // Same 15 second limit as in openDesk(), well above the 5 seconds QTRY_COMPARE allows by
        // default.
        QTRY_COMPARE_WITH_TIMEOUT(screen->page()->state(), LoadingPage::State::content, 15000);
        const QImage image = takePicture(f.navigator, QStringLiteral("my-library-") + (dark ? "dark" : "light"));
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1280, 720));
    }
};

QTEST_MAIN(LibraryPicturesTest)
#include "test_library_pictures.moc"
