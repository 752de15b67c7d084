// The office's page of one student tried as a new user would, against the sample backend: the
// demo accountant finds Aarav Sharma in the office's student list, opens his fees, records a
// cash payment for the Transport Fee and the Annual Day Costume and adds an exam fee; the demo
// parent's fee view then shows both items completed, the new due and the desk's payment. With
// QB_SCREENSHOTS set to a folder, the page (both tabs), the payment entry, the due dialogs and
// the card menu are written there first (in dark with QB_SCREENSHOTS_DARK set), with a receipt.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/fees/fees_screen.h"
#include "screens/fees/student_fee_fixture.h"
#include "screens/sample_session.h"
#include "services/api_config.h"
#include "support/home_sandbox.h"
#include "support/sample_backend_client.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Two test slots share one sample backend, started once in initTestCase, so whatever a slot saves
// stays for the slots after it. Qt Test runs slots in the order they are declared: screenshots()
// comes first and closes its dialogs without saving, which keeps the opening figures of the second
// test true. Both slots enter through openAsAccountant(), and cleanup() takes the pages down
// between them.
class StudentFeeDetailDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    StudentFeeFixture f;
    // Created in initTestCase and dropped in cleanupTestCase. The receipt saved by the first visit
    // in screenshots() is looked up under its home() after that visit was torn down.
    std::unique_ptr<HomeSandbox> m_home;

    // Accountant and parent both sign in here, so they meet the same backend under the same clock
    // setting. It has to succeed before f.auth is dereferenced for a token or handed to a page.
    bool signIn(const QString &email, const QString &password) { return signInToSample(f, m_sample, email, password, SampleClock::fixed); }

    // The accountant opens a student's fees (Aarav Sharma's unless told) from the office's
    // student list.
    AdminStudentFeeDetail *openAsAccountant(QSize size = QSize(1000, 820), const QString &search = QStringLiteral("Aarav%20Sharma"),
                                            qint64 id = 1001)
    {
        if (!signIn(QStringLiteral("accounts@greenfield.example"), QStringLiteral("Accounts@123")))
            return nullptr;
        // The search text goes into the URL as it stands, so callers pass it percent-encoded
        // ("Aarav%20Sharma"). The row is fetched by hand because the page is constructed from a
        // student's JSON row, not from an id.
        const BackendReply list = m_sample.call("GET", QStringLiteral("/fees/students?search=") + search, nullptr, *f.auth->accessToken());
        Json student;
        const Json rows = list.data()["data"];
        // A search may return several students, so the id decides, not the position.
        for (const Json &row : rows)
            if (json::wholeNumber(json::find(row, "id")) == id)
                student = row;
        // A default-constructed Json is null, so it is an object here only if a row carried the
        // id.
        if (!student.is_object())
            return nullptr;
        // A placeholder serves as the /fees route underneath; the page under test is pushed on top
        // of it, as it would be from the list.
        if (!f.open(QStringLiteral("/fees"), [] { return standIn(QStringLiteral("/fees")); }, size))
            return nullptr;
        // Stored before the push because the wait below and cardLabelled() both reach the page
        // through f.page.
        f.page = new AdminStudentFeeDetail(*f.auth, student);
        launch(f.navigator->pushWidget(f.page, QStringLiteral("/fees/student")), QStringLiteral("student fee detail"));
        // The wait runs the event loop, so f.page is tested again on each poll. A page that ends
        // in any state other than content uses up the 20 seconds and gives nullptr.
        if (!QTest::qWaitFor([this] { return f.page && f.page->page()->state() == LoadingPage::State::content; }, 20000))
            return nullptr;
        return f.page;
    }

    // Saves the whole window, so dialogs drawn inside it are in the picture. Needs QB_SCREENSHOTS
    // to be set, which screenshots() checks before its first call. The suffix follows the theme
    // flag: "student_fees" becomes student_fees_dark.png or student_fees_light.png.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        QDir().mkpath(dir);
        // Lets queued layout and state changes run first; otherwise the grab could show the page
        // as it was before the last click.
        QCoreApplication::processEvents();
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        f.navigator->window()->grab().save(QDir(dir).filePath(name + suffix + QStringLiteral(".png")));
    }

    // Searches the navigator's current page, so the parent's fee view has to be on top and loaded.
    // The label must match exactly; without a match the result is nullptr.
    QWidget *parentRow(const QString &label) const
    {
        for (QWidget *row : f.navigator->currentPage()->findChildren<QWidget *>(QStringLiteral("feeItemRow")))
            if (row->findChild<ElidedLabel *>(QStringLiteral("feeItemLabel"))->text() == label)
                return row;
        return nullptr;
    }

    // Looks in f.page, not in the current page. Call it afresh after a change instead of keeping
    // the pointer, since a reload may replace the cards; inside QTRY_VERIFY it also serves to wait
    // for a new card.
    QWidget *cardLabelled(const QString &label) const
    {
        for (QWidget *card : f.page->findChildren<QWidget *>(QStringLiteral("feeItemCard")))
            if (card->findChild<ElidedLabel *>(QStringLiteral("feeItemLabel"))->text() == label)
                return card;
        return nullptr;
    }

    // The payment entry must be open, as f.entry() is dereferenced without a check.
    QPushButton *entryRowLabelled(const QString &label) const
    {
        for (QPushButton *row : f.entry()->findChildren<QPushButton *>(QStringLiteral("paymentItemRow")))
            if (labelOf(row, "paymentItemLabel") == label)
                return row;
        return nullptr;
    }

private slots:
    // A failure here makes Qt Test skip the test slots, so none of them runs without a backend or
    // a home.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
        // Long enough that the toast is still up when toastText() is polled after the payment, for
        // up to 20 seconds.
        AppFeedback::setToastDuration(600000);
        m_home = std::make_unique<HomeSandbox>();
        QVERIFY(m_home->isValid());
    }
    // Runs after the last cleanup(), when the pages that used the override and the home have been
    // taken down.
    void cleanupTestCase()
    {
        ApiConfig::setOverride({}, {});
        m_home.reset();
    }
    // Runs even when a QVERIFY has left the slot early. Both slots also tear down midway to change
    // user or student, so the teardown has to bear being repeated.
    void cleanup() { f.tearDownAll(); }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QSKIP("QB_SCREENSHOTS is not set");
        const bool dark = qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK");
        // Set before the page is built, so that the widgets, the style sheet and the suffix chosen
        // in shoot() agree.
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB)) : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        AdminStudentFeeDetail *page = openAsAccountant();
        QVERIFY(page);
        shoot(QStringLiteral("student_fees"));

        click(cardLabelled(QStringLiteral("Transport Fee"))->findChild<QToolButton *>(QStringLiteral("feeItemMenu")));
        QTRY_VERIFY(page->findChild<QMenu *>(QStringLiteral("feeActionsMenu")));
        QMenu *menu = page->findChild<QMenu *>(QStringLiteral("feeActionsMenu"));
        // Existing is not enough: the menu's position, read below, counts once it is shown.
        QTRY_VERIFY(menu->isVisible());
        {
            // A popup is a window of its own: paint it onto the page's picture where it stands.
            QCoreApplication::processEvents();
            QPixmap shot = f.navigator->window()->grab();
            QPainter painter(&shot);
            // The position of a top-level menu is in screen coordinates. With the window's
            // contents starting at (100, 50) and the menu at (400, 300), it is painted at (300,
            // 250) of the picture.
            painter.drawPixmap(f.navigator->window()->mapFromGlobal(menu->pos()), menu->grab());
            // The painter would otherwise stay active on the pixmap until the end of the block,
            // after the save.
            painter.end();
            const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
            shot.save(QDir(dir).filePath(QStringLiteral("student_fees_menu") + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")) + ".png"));
        }
        // An open popup takes the mouse input, so it has to go before the page is clicked again.
        menu->close();

        click(page->findChild<QPushButton *>(QStringLiteral("feeRecordPayment")));
        QTRY_VERIFY_WITH_TIMEOUT(f.entry(), 15000);
        shoot(QStringLiteral("student_fees_payment_entry"));
        click(f.entry()->findChild<QPushButton *>(QStringLiteral("paymentModeBANK")));
        click(entryRowLabelled(QStringLiteral("Annual Day Costume")));
        shoot(QStringLiteral("student_fees_payment_entry_bank"));
        // Closed without recording: the bank mode and the ticked costume leave no trace in the
        // backend, and the next test still finds its starting figures.
        f.entry()->handle().close();
        QTRY_VERIFY(!f.entry());

        click(page->findChild<QPushButton *>(QStringLiteral("feeAddDue")));
        QTRY_VERIFY_WITH_TIMEOUT(f.dueDialog(), 15000);
        shoot(QStringLiteral("student_fees_add_due"));
        f.dueDialog()->handle().close();
        QTRY_VERIFY(!f.dueDialog());
        // Opens the dialog directly for the fourth item of the record, so this picture depends on
        // the order of the sample data.
        page->editFeeItem(page->record().feeItems.at(3));
        QTRY_VERIFY_WITH_TIMEOUT(f.dueDialog(), 15000);
        shoot(QStringLiteral("student_fees_edit_event_fee"));
        f.dueDialog()->handle().close();
        QTRY_VERIFY(!f.dueDialog());

        f.showTab(1);
        shoot(QStringLiteral("student_fees_history"));
        // The scroll bar clamps the value to its maximum, so any number beyond the content's
        // height shows the end of the list.
        page->findChild<QScrollArea *>(QStringLiteral("studentPaymentHistory"))->verticalScrollBar()->setValue(10000);
        shoot(QStringLiteral("student_fees_history_end"));
        click(page->findChildren<QWidget *>(QStringLiteral("historyCard")).first()->findChild<QPushButton *>(QStringLiteral("historyDownloadReceipt")));
        // The receipt is written after the click returns; the dialog marks the point where the
        // file exists.
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid(), 20000);
        shoot(QStringLiteral("student_fees_receipt_saved"));
        f.tearDownAll();

        // A student without any fee record yet: both tabs show their empty panels.
        QVERIFY(openAsAccountant(QSize(1000, 820), QStringLiteral("Diya%20Patel"), 1003));
        shoot(QStringLiteral("student_fees_empty"));
        f.showTab(1);
        shoot(QStringLiteral("student_fees_history_empty"));
        // The PDF comes from the first student's download above; the sandbox home outlives the
        // teardown between the two visits.
        const QStringList pdfs = QDir(QDir(m_home->home()).filePath(QStringLiteral("Downloads/Quillbury"))).entryList({QStringLiteral("*.pdf")});
        QVERIFY(!pdfs.isEmpty());
        // Blocks until pdftoppm is done. The exit code is not looked at, so a machine without the
        // tool still passes. With -singlefile the picture is student_fee_receipt.png, without a
        // page number.
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-singlefile"),
                                                       QDir(QDir(m_home->home()).filePath(QStringLiteral("Downloads/Quillbury"))).filePath(pdfs.first()),
                                                       QDir(qEnvironmentVariable("QB_SCREENSHOTS")).filePath(QStringLiteral("student_fee_receipt"))});
        ThemeProvider::setDarkFlag(false);
        qApp->setStyleSheet(QString());
    }

    // The due is followed through all steps: 4,900 at first, less the payment of 2,400 is 2,500,
    // plus the new fee of 750 is 3,250. The parent must then read the same 3,250, which shows that
    // the changes reached the backend and not just the accountant's page.
    void accountantRecordsAndTheParentSees()
    {
        AdminStudentFeeDetail *page = openAsAccountant();
        QVERIFY(page);
        QCOMPARE(page->findChild<ElidedLabel *>(QStringLiteral("feeStudentName"))->text(), QStringLiteral("Aarav Sharma"));
        QCOMPARE(labelOf(page, "feeTotalPaid"), QStringLiteral("Rs 6,800"));
        QCOMPARE(labelOf(page, "feeDueAmount"), QStringLiteral("Rs 4,900"));
        QCOMPARE(labelOf(cardLabelled(QStringLiteral("Tuition Fee (Jul - Sep)")), "feeItemPill"), QStringLiteral("PARTIAL"));

        // A cash payment for two items: "Pay" on the Transport Fee, then the costume ticked too.
        click(cardLabelled(QStringLiteral("Transport Fee"))->findChild<QPushButton *>(QStringLiteral("feeItemPay")));
        QTRY_VERIFY_WITH_TIMEOUT(f.entry(), 15000);
        click(entryRowLabelled(QStringLiteral("Annual Day Costume")));
        // The proposed amount is the sum of both ticked items, written as plain digits without
        // "Rs" or grouping.
        QCOMPARE(f.entry()->findChild<QLineEdit *>(QStringLiteral("paymentAmountField"))->text(), QStringLiteral("2400"));
        // Nothing has touched the mode, so this pins the default, which the parent later reads as
        // "Mode: CASH".
        QCOMPARE(f.entry()->mode(), QStringLiteral("CASH"));
        typeInto(f.entry()->findChild<QLineEdit *>(QStringLiteral("paymentRemarksField")), QStringLiteral("Paid at the front desk"));
        click(f.entry()->findChild<QPushButton *>(QStringLiteral("paymentRecord")));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Payment recorded successfully!"), 20000);
        // The toast and the refreshed figures need not arrive together, so the due gets its own
        // wait. Once it has changed, the pills below are compared without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(labelOf(page, "feeDueAmount"), QStringLiteral("Rs 2,500"), 20000);
        QCOMPARE(labelOf(cardLabelled(QStringLiteral("Transport Fee")), "feeItemPill"), QStringLiteral("COMPLETED"));
        QCOMPARE(labelOf(cardLabelled(QStringLiteral("Annual Day Costume")), "feeItemPill"), QStringLiteral("COMPLETED"));

        // A new due.
        click(page->findChild<QPushButton *>(QStringLiteral("feeAddDue")));
        QTRY_VERIFY_WITH_TIMEOUT(f.dueDialog(), 15000);
        typeInto(f.dueDialog()->findChild<QLineEdit *>(QStringLiteral("feeDueNameField")), QStringLiteral("Term Exam Fee"));
        // Typed with its currency on purpose: the dues accept money text, and the parent's row
        // must show the plain 750 behind it.
        typeInto(f.dueDialog()->findChild<QLineEdit *>(QStringLiteral("feeDueAmountField")), QStringLiteral("Rs 750"));
        // Read before saving, while the dialog is still there. The proposed date depends on the
        // clock, so the card and the parent's row are compared with this text instead of a fixed
        // date.
        const QString dueDate = f.dueDialog()->findChild<QPushButton *>(QStringLiteral("feeDueDateRow"))->text();
        click(f.dueDialog()->findChild<QPushButton *>(QStringLiteral("feeDueSave")));
        QTRY_VERIFY_WITH_TIMEOUT(cardLabelled(QStringLiteral("Term Exam Fee")), 20000);
        QCOMPARE(labelOf(cardLabelled(QStringLiteral("Term Exam Fee")), "feeItemDetail"), QStringLiteral("Due ") + dueDate);
        QCOMPARE(labelOf(page, "feeDueAmount"), QStringLiteral("Rs 3,250"));
        // Ends the accountant's session before the parent signs in; the payment and the new due
        // remain in the backend.
        f.tearDownAll();

        // The parent's fee view.
        QVERIFY(signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123")));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/fees"), [auth] { return new FeesScreen(*auth); }, QSize(1000, 900)));
        auto *fees = qobject_cast<FeesScreen *>(f.navigator->currentPage());
        // The rows read below come with the loaded content, and parentRow() would find nothing
        // before that.
        QTRY_COMPARE_WITH_TIMEOUT(fees->page()->state(), LoadingPage::State::content, 20000);
        QCOMPARE(labelOf(parentRow(QStringLiteral("Transport Fee")), "feeItemBadge"), QStringLiteral("COMPLETED"));
        QCOMPARE(labelOf(parentRow(QStringLiteral("Annual Day Costume")), "feeItemBadge"), QStringLiteral("COMPLETED"));
        QWidget *exam = parentRow(QStringLiteral("Term Exam Fee"));
        QVERIFY(exam);
        QCOMPARE(labelOf(exam, "feeItemBadge"), QStringLiteral("PAY NOW"));
        QCOMPARE(labelOf(exam, "feeItemAmount"), QStringLiteral("Rs 750"));
        QCOMPARE(labelOf(exam, "feeItemDetail"), QStringLiteral("Due ") + dueDate);
        QCOMPARE(labelOf(fees, "feeDueAmount"), QStringLiteral("Rs 3,250"));

        auto *tabs = fees->findChild<QTabBar *>(QStringLiteral("feeTabs"));
        // A tab is not a widget of its own, so the click is aimed at the middle of its rectangle
        // in the bar.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QWidget *desk = nullptr;
        // The title names both paid items, which tells the desk's payment from older cards.
        // Without a match desk stays null and the check below fails.
        for (QWidget *card : fees->findChildren<QWidget *>(QStringLiteral("historyCard")))
            if (card->findChild<ElidedLabel *>(QStringLiteral("historyTitle"))->text() == QStringLiteral("Fee Payment: Transport Fee, Annual Day Costume"))
                desk = card;
        QVERIFY(desk);
        QCOMPARE(labelOf(desk, "historyAmount"), QStringLiteral("Rs 2,400"));
        QCOMPARE(labelOf(desk, "historyMode"), QStringLiteral("Mode: CASH"));
    }
};

// QTEST_MAIN supplies the application object that widgets need.
QTEST_MAIN(StudentFeeDetailDemoTest)
#include "test_student_fee_detail_demo.moc"
