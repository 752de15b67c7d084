// The fee screen tried as a new user would, against the sample backend: the demo parent opens
// Fees, taps an unpaid item, copies the school's UPI id, pastes the UTR the UPI app gave and
// submits; the toast confirms it, the screen reloads on "Payment History" and the backend holds
// the pending request. With QB_SCREENSHOTS set to a folder, the fee view and the pay sheet with
// a QR image, with a generated code and in custom mode are also written there (in dark with
// QB_SCREENSHOTS_DARK set), and so is the payment history. The parent also opens the history and
// shares a receipt: the PDF carries the school's logo and name, and opens from the popup.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/fees/fees_screen.h"
#include "screens/fees/pay_fee_sheet.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/home_sandbox.h"
#include "support/pdf_tools.h"
#include "support/sample_backend_client.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/qr_code_widget.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Gives an empty string while no toast is up, so that a waiting check can call it repeatedly
// before the toast appears.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace

// Each test signs in through openAsParent, finds widgets by object name and acts on them with
// clicks and typing as a user would. Most results arrive later, from the backend or from a popup
// opening, so the checks after such a step poll with a timeout. The sample backend is started once
// for the whole class, so what one test submits can be seen by the tests that run after it; Qt
// Test runs the slots in the order they are declared.
class FeesDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    ScreenFixture f;
    // Held by pointer so that the sandbox exists only from initTestCase to cleanupTestCase, not as
    // long as the test object.
    std::unique_ptr<HomeSandbox> m_home;

    // Signs in, opens the screen and waits for its content. A failure at any step returns null, so
    // callers must check the result before they look up any widget.
    FeesScreen *openAsParent(QSize size = QSize(1000, 760))
    {
        if (!signInToSample(f, m_sample, "rajesh.sharma@greenfield.example", "Parent@123", SampleClock::fixed))
            return nullptr;
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/fees"), [auth] { return new FeesScreen(*auth); }, size))
            return nullptr;
        auto *screen = qobject_cast<FeesScreen *>(f.navigator->currentPage());
        // The rows and totals the tests read come from the backend's reply, so the screen is
        // handed out only once it has left its loading state. An error state would end here as a
        // timeout.
        if (!screen || !QTest::qWaitFor([screen] { return screen->page()->state() == LoadingPage::State::content; }, 15000))
            return nullptr;
        return screen;
    }

    // Searches only inside the fee structure and returns the first row whose label matches
    // exactly, or null if there is none.
    QWidget *rowLabelled(const QString &label) const
    {
        for (QWidget *row : f.find<QWidget>(QStringLiteral("feeStructure"))->findChildren<QWidget *>(QStringLiteral("feeItemRow")))
            if (row->findChild<ElidedLabel *>(QStringLiteral("feeItemLabel"))->text() == label)
                return row;
        return nullptr;
    }

    // Looks the sheet up afresh on each call and gives null when it is not open. That lets the
    // same call wait for the sheet to open and to close.
    PayFeeBottomSheet *sheet() const
    {
        return qobject_cast<PayFeeBottomSheet *>(modalNamed(f.navigator, QStringLiteral("payFeeSheet")).content());
    }

    // Needs QB_SCREENSHOTS to be set, since the folder is read from it. The theme flag goes into
    // the file name: "fees_view" is saved as fees_view_light.png or fees_view_dark.png, so runs in
    // both themes can share a folder.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        QDir().mkpath(dir);
        // Lets pending layout and scroll changes take effect before the window is grabbed.
        QCoreApplication::processEvents();
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        f.navigator->window()->grab().save(QDir(dir).filePath(name + suffix + QStringLiteral(".png")));
    }

    // Scrolls the open sheet so that widget is in view.
    void scrollSheetTo(const QString &objectName)
    {
        PayFeeBottomSheet *s = sheet();
        auto *scroll = s->findChild<QScrollArea *>(QStringLiteral("payFeeScroll"));
        // Keeps 40 pixels free above or below the widget, so that it does not sit right at the
        // edge of the picture.
        scroll->ensureWidgetVisible(s->findChild<QWidget *>(objectName), 0, 40);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
        // Ten minutes, in milliseconds: a toast must still be there when a slow run gets round to
        // reading it.
        AppFeedback::setToastDuration(600000);
        // Receipts go into a Downloads folder of our own.
        m_home = std::make_unique<HomeSandbox>();
        QVERIFY(m_home->isValid());
    }
    void cleanupTestCase()
    {
        ApiConfig::setOverride({}, {});
        m_home.reset();
    }

    // The demo family's history: the approved requests matched to their payments (by payment id
    // and by UTR), the pending and the rejected request, then the payment made at the office.
    // Sharing the first receipt writes it with the school's logo; the popup opens it.
    void parentSharesAReceipt()
    {
        QVERIFY(openAsParent(QSize(1000, 900)));
        auto *tabs = f.find<QTabBar>(QStringLiteral("feeTabs"));
        // Clicks the middle of the second tab, so the change goes through the tab bar's own mouse
        // handling and not through a call to set the index.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QList<QWidget *> cards = f.find<QWidget>(QStringLiteral("paymentHistory"))->findChildren<QWidget *>(QStringLiteral("historyCard"));
        QStringList statuses;
        // Status and title are joined into one string per card, so a single comparison checks
        // content, pairing and order together.
        for (QWidget *card : cards)
            statuses << card->findChild<QLabel *>(QStringLiteral("historyStatus"))->text() + QStringLiteral(" ")
                            + card->findChild<ElidedLabel *>(QStringLiteral("historyTitle"))->text();
        // The list must match exactly, so one more request in the backend would fail it.
        // parentPaysOneItem adds such a request and therefore has to stay below this test.
        QCOMPARE(statuses, (QStringList{QStringLiteral("COMPLETED / APPROVED Tuition Fee (Jul - Sep)"),
                                        QStringLiteral("REJECTED Paid by Father via PhonePe"),
                                        QStringLiteral("COMPLETED / APPROVED Tuition Fee (Apr - Jun)"),
                                        QStringLiteral("PENDING VERIFICATION For: Annual Day Costume (Rs 600)"),
                                        QStringLiteral("COMPLETED / APPROVED Library Fee")}));

        click(cards.first()->findChild<QPushButton *>(QStringLiteral("historyShareReceipt")));
        // The popup opens only after the receipt has been made, which takes backend calls and
        // writing a PDF, hence the long timeout.
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid(), 20000);
        QWidget *popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content();
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("Fee Receipt Saved"));
        const QString name = popup->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text();
        // The popup shows only the file name, so the folder is added here. Native separators are
        // needed because the same string is later compared with the path handed to the file
        // opener.
        const QString path = QDir::toNativeSeparators(QDir(m_home->home()).filePath(QStringLiteral("Downloads/Quillbury/") + name));
        const QString text = pdfText(path);
        // Each phrase is checked on its own, so that a failure names the missing one and prints
        // the whole text of the PDF.
        for (const QString &expected : {QStringLiteral("Greenfield Public School"), QStringLiteral("Fee Receipt"),
                                        QStringLiteral("Receipt No GPS-RC-0232"), QStringLiteral("Reference No UPI-412398765432"),
                                        QStringLiteral("Student Name Aarav Sharma"), QStringLiteral("Amount 2000")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
        // An image leaves no text in a PDF, so the logo is checked indirectly: the word "Logo"
        // must not appear in its place.
        QVERIFY2(!text.contains(QStringLiteral("Logo")), "the school's logo is drawn");
        // Also turns the receipt into a PNG at 60 dpi. The result of the command is not checked,
        // so a machine without pdftoppm does not fail the test.
        if (!qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), path,
                                                           QDir(qEnvironmentVariable("QB_SCREENSHOTS")).filePath(QStringLiteral("fee_receipt"))});

        click(popup->findChild<QPushButton *>(QStringLiteral("fileSavedOpen")));
        // The fake opener records paths. Comparing with a list of one proves that this file was
        // opened, and only once.
        QTRY_COMPARE(f.fake.fileOpener->opened, QStringList{path});
        f.tearDown();
    }

    void parentPaysOneItem()
    {
        FeesScreen *screen = openAsParent();
        QVERIFY(screen);
        QCOMPARE(f.find<QLabel>(QStringLiteral("feeTotalPaid"))->text(), QStringLiteral("Rs 6,800"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("feeDueAmount"))->text(), QStringLiteral("Rs 4,900"));
        QWidget *transport = rowLabelled(QStringLiteral("Transport Fee"));
        QVERIFY(transport);
        QCOMPARE(transport->findChild<QLabel *>(QStringLiteral("feeItemBadge"))->text(), QStringLiteral("PAY NOW"));
        click(transport);
        QTRY_VERIFY_WITH_TIMEOUT(sheet(), 15000);
        // This pointer is good only while the sheet is open. After the submit closes it, the test
        // asks sheet() again.
        PayFeeBottomSheet *s = sheet();
        // The field is filled with the remaining amount as plain digits, without "Rs" or a comma.
        QCOMPARE(s->findChild<QLineEdit *>(QStringLiteral("payFeeAmountField"))->text(), QStringLiteral("1800"));
        // The switched-off option is not offered.
        QVERIFY(s->findChild<QPushButton *>(QStringLiteral("payFeeOption1")));
        QVERIFY(!s->findChild<QPushButton *>(QStringLiteral("payFeeOption2")));
        QVERIFY(s->findChild<QrCodeWidget *>(QStringLiteral("qrCode")));

        click(s->findChild<QWidget *>(QStringLiteral("payFeeCopyUpi")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("greenfield.fees@okaxis"));
        // Stands for the user copying the number in the UPI app. The blanks around it are
        // deliberate: the backend must end up with the bare digits, as checked below.
        QGuiApplication::clipboard()->setText(QStringLiteral(" 534567890123 "));
        click(s->findChild<QWidget *>(QStringLiteral("payFeePasteUtr")));
        click(s->findChild<QWidget *>(QStringLiteral("payFeeSubmit")));
        // Closing, toast and reload follow one another at their own pace, so each is waited for
        // separately.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(toastText(),
                                  QStringLiteral("Fee payment request of Rs 1,800 submitted! Admin will verify and deduct from fee structure."), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(screen->page()->state(), LoadingPage::State::content, 15000);
        QCOMPARE(f.find<QTabBar>(QStringLiteral("feeTabs"))->currentIndex(), 1);

        // Asks the backend directly with the parent's own token, which shows that the request was
        // stored and not merely announced on the screen.
        const BackendReply fees = m_sample.call("GET", QStringLiteral("/fees/students/1001"), nullptr, *f.auth->accessToken());
        // The request just submitted is expected at the end of the list.
        const Json request = fees.data()["payment_requests"].back();
        QCOMPARE(json::text(json::find(request, "transaction_id")), QStringLiteral("534567890123"));
        QCOMPARE(json::text(json::find(request, "status")), QStringLiteral("pending"));
        // Nothing was typed as a note, so this is the automatic one, built from the selected item
        // and its remaining amount.
        QCOMPARE(json::text(json::find(request, "notes")), QStringLiteral("For: Transport Fee (Rs 1,800)"));
        f.tearDown();
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QSKIP("QB_SCREENSHOTS is not set");
        // Being set is enough here, even to an empty value, whereas QB_SCREENSHOTS must hold text.
        const bool dark = qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK");
        // The flag, palette and style sheet are in place before the screen is built, so the
        // widgets start out in the chosen theme. shoot() reads the flag again for the file name.
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB)) : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        QVERIFY(openAsParent(QSize(1000, 900)));
        shoot(QStringLiteral("fees_view"));

        click(f.find<QWidget>(QStringLiteral("feePayButton")));
        QTRY_VERIFY_WITH_TIMEOUT(sheet(), 15000);
        scrollSheetTo(QStringLiteral("payFeeCard"));
        shoot(QStringLiteral("fees_sheet_code"));
        scrollSheetTo(QStringLiteral("payFeeSubmit"));
        shoot(QStringLiteral("fees_sheet_transaction"));
        click(sheet()->findChild<QWidget *>(QStringLiteral("payFeeOption1")));
        // The QR image loads in the background. Without waiting for its "loaded" property, the
        // picture could show an empty frame.
        QTRY_VERIFY_WITH_TIMEOUT(sheet()->findChild<QWidget *>(QStringLiteral("payFeeQrImage"))->property("loaded").toBool(), 15000);
        scrollSheetTo(QStringLiteral("payFeeCard"));
        shoot(QStringLiteral("fees_sheet_image"));
        click(sheet()->findChild<QWidget *>(QStringLiteral("payFeeCustomChoice")));
        typeInto(sheet()->findChild<QLineEdit *>(QStringLiteral("payFeeAmountField")), QStringLiteral("1,500.75"));
        // The sheet was last scrolled to the payment card, so it goes back to the top for the next
        // picture.
        sheet()->findChild<QScrollArea *>(QStringLiteral("payFeeScroll"))->verticalScrollBar()->setValue(0);
        shoot(QStringLiteral("fees_sheet_custom"));
        sheet()->handle().close();
        // The tabs lie beneath the sheet, so it has to be gone before they are clicked.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet(), 15000);
        auto *tabs = f.find<QTabBar>(QStringLiteral("feeTabs"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        shoot(QStringLiteral("fees_history"));
        // The scroll bar limits the value to its maximum, so any number larger than the content
        // goes to the end.
        f.find<QScrollArea>(QStringLiteral("paymentHistory"))->verticalScrollBar()->setValue(10000);
        shoot(QStringLiteral("fees_history_end"));
        f.tearDown();
        // The flag and the style sheet belong to the whole process and would otherwise outlast
        // this test.
        ThemeProvider::setDarkFlag(false);
        qApp->setStyleSheet(QString());
    }
};

// Creates a full QApplication, which the widgets, the clipboard and the window grabs need.
QTEST_MAIN(FeesDemoTest)
#include "test_fees_demo.moc"
