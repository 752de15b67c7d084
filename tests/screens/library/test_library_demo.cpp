// The library tried as a new user would, against the sample backend: the demo librarian issues
// a book to a student and one to a staff member, finds both by search and returns one; the
// demo parent sees a child's loan in My library.
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/library/library_desk_screen.h"
#include "screens/library/library_desk_widgets.h"
#include "screens/library/my_library_screen.h"
#include "screens/sample_session.h"
#include "services/api_config.h"
#include "support/painted_box.h"
#include "support/sample_backend_client.h"
#include "widgets/loading_page.h"

#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Signs in with a sample account, opens one library screen per test and works it by clicks and
// typing, then reads the outcome from the screen's models. The sample backend is started once and
// serves both tests, while the screen fixture is torn down after each. A loan is made by issue,
// then pick for each field, then submit, which waits until the desk has reloaded. The search and
// the return in the librarian's test rest on the two loans made before them.
class LibraryDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Serves as HOME during the run, so that whatever is kept under the home directory stays out
    // of the user's own; the old value is put back at the end.
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    ScreenFixture f;

    bool signIn(const char *email, const char *password) { return signInToSample(f, m_sample, email, password); }

    // Null when the current page is another screen, so it is for use once the desk has been
    // opened.
    LibraryDeskScreen *desk() const { return qobject_cast<LibraryDeskScreen *>(f.navigator->currentPage()); }

    // Null both before the sheet opens and after it has closed, which lets pick wait for either.
    LibraryChoiceSheet *sheet() const
    {
        ModalHandle handle = modalNamed(f.navigator, QStringLiteral("libraryChoiceSheet"));
        return handle.isValid() ? qobject_cast<LibraryChoiceSheet *>(handle.content()) : nullptr;
    }

    // Opens the field's sheet, searches, takes the first row and compares the field's new text
    // with label. That last check is what proves the first match was the intended one. A failed
    // check leaves pick alone, not the test that called it.
    void pick(const char *fieldName, const QString &search, const QString &label)
    {
        auto *field = f.find<LibrarySelectField>(QString::fromUtf8(fieldName));
        QVERIFY(field);
        // A field may not be ready at once. Its current text, such as a placeholder, goes into the
        // failure message and tells what it was waiting for.
        QTRY_VERIFY2_WITH_TIMEOUT(field->isEnabled(), qPrintable(field->text()), 15000);
        click(field);
        LibraryChoiceSheet *choices = nullptr;
        // The assignment is intended: the macro evaluates it again until the sheet exists, and
        // choices then holds it.
        QTRY_VERIFY(choices = sheet());
        typeInto(choices->searchField(), search);
        QVERIFY2(!choices->shownLabels().isEmpty(), qPrintable(search));
        QListView *list = choices->list();
        // An item view takes its mouse events on the viewport, and visualRect is in the viewport's
        // coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(f.find<LibrarySelectField>(QString::fromUtf8(fieldName))->text(), label);
    }

    // Waits for loading to end and then compares the state once, so a desk that ends in another
    // state fails there and does not use up the timeout.
    void waitForDesk()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!desk()->page()->isLoading(), 20000);
        QCOMPARE(desk()->page()->state(), LoadingPage::State::content);
    }

    // Joins title and subtitle of each visible row, as in "Wings of Fire / Meera Nair - Due ", so
    // that one comparison covers both the book and the borrower.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (int row = 0; row < desk()->loans()->rowCount(); ++row)
            titles << desk()->loans()->index(row).data().toString() + QStringLiteral(" / ")
                          + desk()->loans()->index(row).data(LibraryLoanModel::SubtitleRole).toString();
        return titles;
    }

    void issue()
    {
        click(f.find<QWidget>(QStringLiteral("toolIssue")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("libraryIssueDialog")).isValid());
    }

    // The dialog closes first and the desk reloads after it. Content must be showing with no load
    // under way, or the next step could read the list from before the loan.
    void submit()
    {
        click(f.find<QPushButton>(QStringLiteral("issueSubmit")));
        QTRY_VERIFY_WITH_TIMEOUT(!modalNamed(f.navigator, QStringLiteral("libraryIssueDialog")).isValid(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(desk()->page()->state() == LoadingPage::State::content && !desk()->page()->isLoading(), 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Read before it is overwritten, as cleanupTestCase restores it from here.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    void librarianIssuesFindsAndReturns()
    {
        QVERIFY(signIn("library@greenfield.example", "Library@123"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/library"), [auth] { return new LibraryDeskScreen(*auth); }));
        waitForDesk();

        // To a student: the book, the class, the student.
        issue();
        pick("issueBookField", QStringLiteral("wings"), QStringLiteral("Wings of Fire (4 available)"));
        // The class comes before the student, since the student field offers nothing until a class
        // is chosen. The student's label below carries the class name without the section, hence
        // "Class 5" and not "Class 5 A".
        pick("issueClassField", QStringLiteral("class 5 a"), QStringLiteral("Class 5 A"));
        pick("issueStudentField", QStringLiteral("meera"), QStringLiteral("Meera Nair Class 5"));
        submit();

        // To a member of staff.
        issue();
        pick("issueBookField", QStringLiteral("panchatantra"), QStringLiteral("Panchatantra Tales (4 available)"));
        // Switches the borrower to staff before pick looks for the staff field.
        click(f.find<QPushButton>(QStringLiteral("borrowerStaff")));
        pick("issueStaffField", QStringLiteral("mahesh"), QStringLiteral("Mahesh Patil security_guard"));
        submit();

        // Both found by search, newest first.
        typeInto(desk()->searchBar()->field(), QStringLiteral("meera nair"));
        // The comparison stops at "Due " because the date depends on the day of the run.
        QVERIFY2(shownTitles().first().startsWith(QStringLiteral("Wings of Fire / Meera Nair - Due ")), qPrintable(shownTitles().join('|')));
        typeInto(desk()->searchBar()->field(), QStringLiteral("Mahesh"));
        // A single match makes row 0 the loan just issued, which the steps below return.
        QCOMPARE(desk()->searchBar()->foundText(), QStringLiteral("1 found"));
        QVERIFY(shownTitles().first().startsWith(QStringLiteral("Panchatantra Tales / Mahesh Patil - Due ")));

        // Returned: the row says so after the desk reloads.
        LibraryLoanView *list = desk()->loanList();
        const QRect row = list->visualRect(list->model()->index(0, 0));
        // Return is painted by the list and is no widget of its own, so it is located by its brand
        // colour within the strip of the viewport that the row takes up.
        const QRect button = paintedBox(list->viewport(), QRect(0, row.top(), list->viewport()->width(), row.height()),
                                        Palette::brand.pick(), 40);
        QVERIFY2(!button.isEmpty(), "no Return painted");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
        // The row count of 1 shows that the search still filters the reloaded list, and the open
        // flag must have gone from that row.
        QTRY_VERIFY_WITH_TIMEOUT(!desk()->page()->isLoading() && desk()->loans()->rowCount() == 1
                                     && !desk()->loans()->index(0).data(LibraryLoanModel::OpenRole).toBool(),
                                 20000);
        QCOMPARE(desk()->searchBar()->field()->text(), QStringLiteral("Mahesh"));
    }

    void parentSeesTheChildsLoan()
    {
        QVERIFY(signIn("rajesh.sharma@greenfield.example", "Parent@123"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/my-library"), [auth] { return new MyLibraryScreen(*auth); }));
        auto *screen = qobject_cast<MyLibraryScreen *>(f.navigator->currentPage());
        QTRY_COMPARE_WITH_TIMEOUT(screen->page()->state(), LoadingPage::State::content, 20000);
        QStringList titles;
        for (int row = 0; row < screen->shown()->rowCount(); ++row)
            titles << screen->shown()->index(row).data().toString();
        QVERIFY2(titles.contains(QStringLiteral("The Jungle Book")), qPrintable(titles.join('|')));
        QVERIFY(!titles.contains(QStringLiteral("Malgudi Days"))); // another child's
        // Typed in capitals to show that case does not matter in this search.
        typeInto(screen->searchField(), QStringLiteral("JUNGLE"));
        QCOMPARE(screen->shown()->rowCount(), 1);
        QVERIFY(screen->shown()->index(0).data(MyLibraryLoanModel::IssuedRole).toBool());
    }
};

QTEST_MAIN(LibraryDemoTest)
#include "test_library_demo.moc"
