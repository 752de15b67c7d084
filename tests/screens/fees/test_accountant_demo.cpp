// The accountant's tools tried as a new user would, against the sample backend: the demo
// accountant opens the dashboard, goes to Expenses, adds an expense, approves it, downloads its
// bill and, back on the dashboard, sees this month's expenses grow by its amount. With
// QB_SCREENSHOTS set to a folder, the dashboard, every tool, the add sheet of every kind and
// the expense detail are also written there, light and dark.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/fees/accountant_add_sheet.h"
#include "screens/fees/accountant_cards.h"
#include "screens/fees/accountant_dashboard_screen.h"
#include "screens/fees/accountant_tool_screen.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/fake_platform.h"
#include "support/pdf_tools.h"
#include "support/sample_backend_client.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_builder.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::AccountRecordCard;
using qb::AccountantMetricTile;

// The slots share one sample backend, started once in initTestCase(), and one fixture that
// openDashboard() fills anew. Each pass therefore ends with tearDown() before the next one signs
// in.
class AccountantDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    ScreenFixture f;
    // Stands in for HOME during the run, so the downloaded bill lands in a folder that
    // QTemporaryDir deletes afterwards and not among the user's own downloads.
    QTemporaryDir m_home;
    QByteArray m_oldHome;

    // Gives null when sign-in, opening the route or the first load fails. It cannot use QVERIFY
    // itself, since that macro returns without a value, so callers must check the pointer.
    AccountantDashboardScreen *openDashboard(QSize size = QSize(1280, 860))
    {
        // The app's clock is the real one, so "today" is the backend's today.
        if (!signInToSample(f, m_sample, "accounts@greenfield.example", "Accounts@123"))
            return nullptr;
        // Taken only after the sign-in. The page builder keeps this raw pointer, so the provider
        // has to outlive the dashboard.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/accountant"), [auth] { return new AccountantDashboardScreen(*auth); }, size))
            return nullptr;
        auto *screen = dashboard();
        // qWaitFor() runs the event loop while it waits, which lets the backend's replies arrive,
        // and returns as soon as the load is over.
        if (!screen || !QTest::qWaitFor([screen] { return !screen->isLoading(); }, 15000))
            return nullptr;
        return screen;
    }

    // Searches the whole navigator by object name, so unlike tool() it does not depend on which
    // page is current.
    AccountantDashboardScreen *dashboard() const
    {
        return f.navigator ? f.navigator->findChild<AccountantDashboardScreen *>(QStringLiteral("accountantDashboardScreen")) : nullptr;
    }

    // Null while the current page is something other than a tool, such as the dashboard;
    // openTool() relies on this to notice that the page has changed.
    AccountantToolScreen *tool() const { return qobject_cast<AccountantToolScreen *>(f.navigator->currentPage()); }

    // Null when no add sheet is open, so the tests poll this one method both for the sheet's
    // opening and for its closing.
    AccountantAddSheet *sheet() const
    {
        const ModalHandle handle = modalNamed(f.navigator, QStringLiteral("accountantAddSheet"));
        return handle.isValid() ? qobject_cast<AccountantAddSheet *>(handle.content()) : nullptr;
    }

    // Returns the text the tile shows, or an empty string when no tile has the label, which then
    // fails the comparison with a money text. The dashboard must exist.
    QString metric(const QString &label) const
    {
        for (AccountantMetricTile *tile : dashboard()->metricTiles())
            if (tile->metric().label == label)
                return tile->value();
        return {};
    }

    // Opens a tool from the dashboard's action grid and waits for its records.
    AccountantToolScreen *openTool(const QString &word)
    {
        click(f.find<QWidget>(QStringLiteral("action_") + word));
        // Until the navigator has moved on, tool() is null, so it is tested before its page is
        // asked about loading.
        if (!QTest::qWaitFor([this] { return tool() && !tool()->page()->isLoading(); }, 15000))
            return nullptr;
        return tool();
    }

    // Looks in the records and not in the painted cards. Gives the first match, or -1, so
    // comparing with 0 checks both that the record is there and that it is on top.
    int rowTitled(const QString &title) const
    {
        const auto &records = tool()->records();
        for (size_t i = 0; i < records.size(); ++i)
            if (accountant::cardTitle(records[i]) == title)
                return int(i);
        return -1;
    }

    // The parts of a card are reached as points in the list and not as widgets, so the click goes
    // to the viewport at the point found. A null point means that the card does not offer that
    // part.
    void clickPart(int row, AccountRecordCard::Part part)
    {
        const QPoint at = tool()->list()->partPoint(row, part);
        QVERIFY2(!at.isNull(), "the card has no such part");
        QTest::mouseClick(tool()->list()->viewport(), Qt::LeftButton, {}, at);
    }

    // Sets the flag along with the palette and style sheet, because shoot() asks ThemeProvider
    // which theme is on when it names a picture.
    void applyTheme(bool dark)
    {
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB)) : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
    }

    // Saves the navigator's window as a PNG named after the theme: accountant_dashboard becomes
    // accountant_dashboard_light.png or accountant_dashboard_dark.png.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        QDir().mkpath(dir);
        for (int i = 0; i < 5; ++i) // layout requests that post further ones
            QCoreApplication::processEvents();
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        f.navigator->window()->grab().save(QDir(dir).filePath(name + suffix + QStringLiteral(".png")));
    }

private slots:
    // QtTest runs this once before the tests and runs none of them if it fails, so they can count
    // on a started backend and a valid home folder.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
        AppFeedback::setToastDuration(600000);
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // Has to happen before a bill is saved, since the test later looks for the file under
        // m_home.
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    // Runs once after the last test. The override and HOME hold for the whole process, so both are
    // put back here.
    void cleanupTestCase()
    {
        ApiConfig::setOverride({}, {});
        qputenv("HOME", m_oldHome);
    }

    // One chain of steps in which each needs the one before: the expense added must be on row 0 to
    // be approved, billed and then found in the month's total.
    void accountantAddsApprovesAndPrintsAnExpense()
    {
        AccountantDashboardScreen *home = openDashboard();
        QVERIFY(home);
        // The starting total is read and not assumed, so the test holds whatever expenses the
        // sample month already has.
        const double before = accountant::dashboardNumber(home->reply(), "monthly_expenses");
        QCOMPARE(metric(QStringLiteral("Expenses")), accountant::money(before));
        QVERIFY(home->recentList()->records()->rowCount() > 0);

        // Expenses → Add.
        AccountantToolScreen *expenses = openTool(QStringLiteral("expenses"));
        QVERIFY(expenses);
        QVERIFY(expenses->records().size() >= 10);
        click(expenses->addButton());
        QTRY_VERIFY(sheet());
        AccountantAddSheet *s = sheet();
        typeInto(qobject_cast<QLineEdit *>(s->form()->fieldWidget("title")), QStringLiteral("Exam answer sheets"));
        typeInto(qobject_cast<QLineEdit *>(s->form()->fieldWidget("amount")), QStringLiteral("4250.5"));
        auto *mode = qobject_cast<QComboBox *>(s->form()->fieldWidget("payment_mode"));
        // The mode is picked by its visible text. If UPI were missing, findText() would give -1
        // and clear the choice, and the bill's payment mode check would fail.
        mode->setCurrentIndex(mode->findText(QStringLiteral("UPI")));
        typeInto(qobject_cast<QLineEdit *>(s->form()->fieldWidget("note")), QStringLiteral("Board exam stationery"));
        click(s->findChild<QPushButton *>(QStringLiteral("accountantSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet(), 15000);
        // Waits for the new expense to be on top and for the reload to finish, because the next
        // steps click cards by row number.
        QTRY_VERIFY_WITH_TIMEOUT(rowTitled(QStringLiteral("Exam answer sheets")) == 0 && !expenses->page()->isLoading(), 15000);
        // A new expense starts as pending, which is not a final code, so its card offers the
        // status menu used next.
        QCOMPARE(accountant::statusCode(expenses->records().front()), QStringLiteral("P"));

        // Approve it from its status menu.
        clickPart(0, AccountRecordCard::Part::menu);
        QMenu *menu = nullptr;
        // The macro evaluates this expression again on each try, so the lookup sits inside it and
        // picks up the menu once it exists. The null test comes before isVisible().
        QTRY_VERIFY((menu = expenses->findChild<QMenu *>(QStringLiteral("statusMenu"))) && menu->isVisible());
        QAction *approve = menu->findChild<QAction *>(QStringLiteral("statusItem_A"));
        // Clicks the middle of the item's rectangle, as a user would, instead of triggering the
        // action directly.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(approve).center());
        QTRY_VERIFY_WITH_TIMEOUT(!expenses->page()->isLoading() && accountant::statusCode(expenses->records().front()) == u"A", 15000);
        // Approval must leave the expense on row 0, as the download below is again clicked by row.
        QCOMPARE(accountant::cardTitle(expenses->records().front()), QStringLiteral("Exam answer sheets"));
        QVERIFY(expenses->list()->partPoint(0, AccountRecordCard::Part::menu).isNull()); // approved is final

        // Its bill.
        clickPart(0, AccountRecordCard::Part::download);
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid(), 20000);
        QWidget *popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content();
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("Expense Bill Saved"));
        // Only the start of the file name is known beforehand, so the full name is read from the
        // popup and used to find the file on disk.
        const QString name = popup->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text();
        QVERIFY(name.startsWith(QStringLiteral("Expense_Bill_")));
        const QString path = QDir(m_home.path()).filePath(QStringLiteral("Downloads/Quillbury/") + name);
        const QString text = pdfText(path);
        // The bill prints the raw values: the amount keeps its half and the status is the code A,
        // whereas a card rounds the amount and shows a label.
        for (const QString &expected : {QStringLiteral("Greenfield Public School"), QStringLiteral("Expense Bill"),
                                        QStringLiteral("Title Exam answer sheets"), QStringLiteral("Amount 4250.5"),
                                        QStringLiteral("Payment Mode UPI"), QStringLiteral("Status A"),
                                        QStringLiteral("Note Board exam stationery")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
        // Also turns the bill into PNG pictures at 60 dpi. The result of the command is not looked
        // at, so this step cannot fail the test.
        if (!qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), path,
                                                           QDir(qEnvironmentVariable("QB_SCREENSHOTS")).filePath(QStringLiteral("expense_bill"))});
        click(popup->findChild<QPushButton *>(QStringLiteral("fileSavedLater")));
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());

        // Back on the dashboard this month's expenses have grown by the bill.
        click(expenses->findChild<QToolButton *>(QStringLiteral("backButton")));
        // The page list must hold the dashboard alone, which shows that the tool was removed and
        // not covered by a second dashboard.
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/accountant")});
        // This is the same dashboard object as at the start, so its figure can change only if it
        // has loaded a new reply on return.
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading() && accountant::dashboardNumber(home->reply(), "monthly_expenses") == before + 4250.5,
                                 15000);
        QCOMPARE(metric(QStringLiteral("Expenses")), accountant::money(before + 4250.5));
        f.tearDown();
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QSKIP("QB_SCREENSHOTS is not set");
        // The theme is applied before the dashboard is opened, so every screen of a pass is built
        // under it.
        for (const bool dark : {false, true}) {
            applyTheme(dark);
            QVERIFY(openDashboard());
            shoot(QStringLiteral("accountant_dashboard"));
            // A scroll bar limits its value to its maximum, so an oversized number simply means
            // the end of the page.
            dashboard()->findChild<QScrollArea *>(QStringLiteral("dashboardScroll"))->verticalScrollBar()->setValue(10000);
            shoot(QStringLiteral("accountant_dashboard_end"));
            // Back to the top before the tools are opened by clicks on the dashboard.
            dashboard()->findChild<QScrollArea *>(QStringLiteral("dashboardScroll"))->verticalScrollBar()->setValue(0);
            for (const QString &kind : accountant::toolKinds()) {
                AccountantToolScreen *screen = openTool(kind);
                QVERIFY(screen);
                shoot(QStringLiteral("accountant_tool_") + kind);
                // A kind without adding, such as reports, has no button here and skips the sheet
                // pictures.
                if (screen->addButton()) {
                    click(screen->addButton());
                    QTRY_VERIFY(sheet());
                    // The refund sheet alone asks for a student, so its picture waits until the
                    // students have loaded.
                    if (kind == u"refunds")
                        QTRY_VERIFY_WITH_TIMEOUT(!sheet()->isLoadingStudents(), 15000);
                    shoot(QStringLiteral("accountant_sheet_") + kind);
                    // The messages of an empty save.
                    click(sheet()->findChild<QPushButton *>(QStringLiteral("accountantSaveButton")));
                    shoot(QStringLiteral("accountant_sheet_") + kind + QStringLiteral("_checked"));
                    modalNamed(f.navigator, QStringLiteral("accountantAddSheet")).close();
                    QTRY_VERIFY(!sheet());
                }
                if (kind == u"expenses") {
                    clickPart(0, AccountRecordCard::Part::card);
                    QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("expenseDetailDialog")).isValid());
                    shoot(QStringLiteral("accountant_expense_detail"));
                    modalNamed(f.navigator, QStringLiteral("expenseDetailDialog")).close();
                    // Approved and rejected expenses have no menu, so this looks for the first
                    // card that does: with rows 0 and 1 final and row 2 pending it stops at 2. The
                    // limit of 20 ends the search when there is none.
                    int row = 0;
                    while (screen->list()->partPoint(row, AccountRecordCard::Part::menu).isNull() && row < 20)
                        ++row;
                    clickPart(row, AccountRecordCard::Part::menu);
                    QTRY_VERIFY(screen->findChild<QMenu *>(QStringLiteral("statusMenu")));
                    // The menu is a window of its own: its picture is taken apart.
                    screen->findChild<QMenu *>(QStringLiteral("statusMenu"))->grab().save(
                        QDir(qEnvironmentVariable("QB_SCREENSHOTS"))
                            .filePath(QStringLiteral("accountant_status_menu") + (dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png"))));
                    // An open popup menu takes the mouse, so it is closed before the back button
                    // is clicked.
                    screen->findChild<QMenu *>(QStringLiteral("statusMenu"))->close();
                }
                click(screen->findChild<QToolButton *>(QStringLiteral("backButton")));
                // The next round clicks an action on the dashboard, so the tool must be gone
                // first.
                QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/accountant")});
            }
            // A narrow window.
            f.navigator->window()->resize(760, 800);
            QVERIFY(openTool(QStringLiteral("payment-matches")));
            shoot(QStringLiteral("accountant_tool_narrow"));
            f.tearDown();
        }
        // Returns to the light palette first and clears the style sheet second, because
        // applyTheme() sets a sheet of its own.
        applyTheme(false);
        qApp->setStyleSheet(QString());
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(AccountantDemoTest)
#include "test_accountant_demo.moc"
