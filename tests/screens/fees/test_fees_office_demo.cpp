// The office's fee screens tried as a new user would, against the sample backend: the demo
// receptionist finds the demo parent's pending request among the school's, approves it, and the
// parent then sees it completed in the payment history with the due lowered; the demo accountant
// adds a payment option with a QR image, and the parent's pay sheet offers it with that image.
// With QB_SCREENSHOTS set to a folder, Class Fees (all classes and one class), Pay Requests, the
// payment options sheet, an option's preview and the event fee dialog are written there too (in
// dark with QB_SCREENSHOTS_DARK set).
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/fees/class_event_fee_dialog.h"
#include "screens/fees/fee_office_fixture.h"
#include "screens/fees/pay_fee_sheet.h"
#include "screens/fees/payment_options_sheet.h"
#include "screens/fees/payment_requests_tab.h"
#include "screens/sample_session.h"
#include "services/api_config.h"
#include "support/images.h"
#include "support/sample_backend_client.h"
#include "widgets/fitted_network_image.h"
#include "widgets/record_list_model.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Drives the real fee screens over a sample backend that is started once and shared by the tests,
// so what the office does in one session is still there for the next sign-in. A test signs in
// through openAs, which fills the fixture f with the session and the screen, then clicks widgets
// and polls until the screens have caught up. Calling f.tearDown in the middle of a test ends the
// office session, and openAsParent then shows the same data from the parent's side. The approval
// and the added option are not undone afterwards.
class FeesOfficeDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    FeeOfficeFixture f;
    // Holds the QR picture the accountant uploads; QTemporaryDir deletes the folder when the test
    // object goes.
    QTemporaryDir m_files;

    // Signs in with a demo account and opens "/fees".
    FeesScreen *openAs(const QString &email, const QString &password, QSize size = QSize(1100, 800))
    {
        // Signing in comes first because the screen is built on the provider in f.auth.
        if (!signInToSample(f, m_sample, email, password, SampleClock::fixed))
            return nullptr;
        // The page builder keeps this bare pointer and FeesScreen takes a reference, so f.auth has
        // to outlive the page.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/fees"), [auth] { return new FeesScreen(*auth); }, size))
            return nullptr;
        // The cast gives null when another page is on top, which callers catch with QVERIFY.
        f.screen = qobject_cast<FeesScreen *>(f.navigator->currentPage());
        return f.screen;
    }

    // Waits for the parent's own loading page to reach its content and returns null after 20
    // seconds. It does not suit office accounts, whose screen has no page().
    FeesScreen *openAsParent()
    {
        FeesScreen *screen = openAs(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        if (!screen || !QTest::qWaitFor([screen] { return screen->page() && screen->page()->state() == LoadingPage::State::content; }, 20000))
            return nullptr;
        return screen;
    }

    // Null as long as there is no office view, so code that polls has to test it before going on
    // to page().
    PaymentRequestsTab *requestsTab() const { return f.view() ? f.view()->paymentRequests() : nullptr; }

    // Clicks the second tab as a user would. The tab pointer is fetched again on each poll, so the
    // wait also covers a tab that appears only after the click.
    bool showRequests()
    {
        auto *tabs = f.find<QTabBar>(QStringLiteral("feeOfficeTabs"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        return QTest::qWaitFor([this] { return requestsTab() && requestsTab()->page()->state() == LoadingPage::State::content; }, 20000);
    }

    // Finds the first loaded request with this transaction id, or -1. The model holds what the
    // chosen filter has loaded, so -1 under the pending filter is how a test sees that a request
    // has left it.
    int requestRow(const QString &utr) const
    {
        RecordListModel *model = requestsTab()->requests();
        for (int row = 0; row < model->rowCount(); ++row)
            if (json::text(json::find(model->record(row), "transaction_id")) == utr)
                return row;
        return -1;
    }

    // The cards are painted by a delegate, so there is no button widget to find; the click goes to
    // the middle of the part's rectangle in the list's viewport.
    void clickPart(int row, RequestCardDelegate::Part part)
    {
        QVERIFY(row >= 0);
        // Scrolling has to come before partRect, as the rectangle is relative to the viewport and
        // moves with the scroll position.
        requestsTab()->list()->scrollTo(requestsTab()->requests()->index(row, 0));
        QTest::mouseClick(requestsTab()->list()->viewport(), Qt::LeftButton, {}, requestsTab()->partRect(row, part).center());
    }

    // Looked up afresh on each call, so it gives null once the sheet is closed instead of a
    // dangling pointer.
    PaymentOptionsSheet *optionsSheet() const
    {
        return qobject_cast<PaymentOptionsSheet *>(modalNamed(f.navigator, QStringLiteral("paymentOptionsSheet")).content());
    }

    // Grabs the whole window, so an open dialog is in the picture too. The theme is added to the
    // name: "office_class_fees" becomes "office_class_fees_dark.png" in the dark theme.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        QDir().mkpath(dir);
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        f.navigator->window()->grab().save(QDir(dir).filePath(name + suffix + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
        QVERIFY(m_files.isValid());
        // Ten minutes in milliseconds, far beyond the 20 second waits, so a toast cannot vanish
        // before it is read.
        AppFeedback::setToastDuration(600000);
    }
    void cleanupTestCase() { ApiConfig::setOverride({}, {}); }
    void init() { Dialogs::reset(); }
    // Qt Test calls this after failed and skipped tests as well, so tearDown has to cope with a
    // fixture that is already down or was not opened.
    void cleanup() { f.tearDown(); }

    void receptionistApprovesTheParentsRequest()
    {
        QVERIFY(openAs(QStringLiteral("reception@greenfield.example"), QStringLiteral("Reception@123")));
        QVERIFY(f.classFeesShown());
        QVERIFY(cardTexts(f.classList()).size() >= 10);
        QVERIFY(showRequests());
        click(f.find<QPushButton>(QStringLiteral("requestFilter_pending")));
        // Content state alone does not say that the request is among the rows, so both are awaited
        // together.
        QTRY_VERIFY_WITH_TIMEOUT(requestsTab()->page()->state() == LoadingPage::State::content && requestRow(QStringLiteral("512300998877")) >= 0,
                                 20000);
        const int row = requestRow(QStringLiteral("512300998877"));
        // cardAt returns the laid-out texts of the painted card, which stand in for labels. The
        // submitter line is compared by its beginning only.
        const RequestCardLayout card = requestsTab()->cardAt(row);
        QCOMPARE(card.nameText, QStringLiteral("Aarav Sharma"));
        QCOMPARE(card.subtitleText, QStringLiteral("Class 5 - A • Roll #12"));
        QCOMPARE(card.amountText, QStringLiteral("Rs 600"));
        QVERIFY(card.submitterText.startsWith(QStringLiteral("Parent: Rajesh Sharma • 9876543210")));
        // On a pending card the second button opens the approval dialog.
        clickPart(row, RequestCardDelegate::Part::secondButton);
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("approveRequestDialog")).isValid());
        click(modalNamed(f.navigator, QStringLiteral("approveRequestDialog")).content()->findChild<QPushButton *>(QStringLiteral("reviewOk")));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Payment of Rs 600 approved for Aarav Sharma!"), 20000);
        // The approved request has to leave the pending list. Content state is required as well,
        // so that a list still loading is not taken for one without the request.
        QTRY_VERIFY_WITH_TIMEOUT(requestsTab()->page()->state() == LoadingPage::State::content && requestRow(QStringLiteral("512300998877")) < 0,
                                 20000);
        // Ends the receptionist's session while the sample backend keeps running with the approval
        // in it.
        f.tearDown();

        // The parent sees it completed, and the due is 600 lower.
        FeesScreen *screen = openAsParent();
        QVERIFY(screen);
        // 4,900 before the approval, less the 600 just approved.
        QCOMPARE(f.find<QLabel>(QStringLiteral("feeDueAmount"))->text(), QStringLiteral("Rs 4,300"));
        auto *tabs = f.find<QTabBar>(QStringLiteral("feeTabs"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QStringList statuses;
        // Joins status and title into one line per card, so the check below ties the status to the
        // right payment and a failure prints the whole history.
        for (QWidget *c : f.find<QWidget>(QStringLiteral("paymentHistory"))->findChildren<QWidget *>(QStringLiteral("historyCard")))
            statuses << c->findChild<QLabel *>(QStringLiteral("historyStatus"))->text() + QStringLiteral(" ")
                            + c->findChild<ElidedLabel *>(QStringLiteral("historyTitle"))->text();
        QVERIFY2(statuses.contains(QStringLiteral("COMPLETED / APPROVED Annual Day Costume")), qPrintable(statuses.join(QLatin1Char('\n'))));
        QVERIFY(!statuses.join(QLatin1Char('\n')).contains(QStringLiteral("PENDING VERIFICATION")));
    }

    void accountantAddsAnOptionTheParentCanPayWith()
    {
        const QString qr = QDir(m_files.path()).filePath(QStringLiteral("front-desk-qr.png"));
        QFile file(qr);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A plain green square is enough: the test needs an image that loads, not a code that
        // scans.
        file.write(pngBytes(QSize(120, 120), Qt::darkGreen));
        // Closing flushes the bytes to disk before the form reads the file.
        file.close();

        QVERIFY(openAs(QStringLiteral("accounts@greenfield.example"), QStringLiteral("Accounts@123")));
        QVERIFY(f.classFeesShown());
        click(f.find<QWidget>(QStringLiteral("paymentOptionsButton")));
        QTRY_VERIFY_WITH_TIMEOUT(optionsSheet() && optionsSheet()->page()->state() == LoadingPage::State::content, 20000);
        // The sample data may already hold options, so the new one is checked against this count.
        const int before = optionsSheet()->cards().size();
        click(optionsSheet()->findChild<QWidget *>(QStringLiteral("paymentOptionsAdd")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("optionForm")).isValid());
        auto *form = qobject_cast<PaymentOptionForm *>(modalNamed(f.navigator, QStringLiteral("optionForm")).content());
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("optionTitleField")), QStringLiteral("Front Desk QR"));
        // The answer must be queued before the click, because the button asks for a file at once
        // and nobody is there to choose one.
        Dialogs::preload(Dialogs::Answer::file(qr));
        click(form->findChild<QPushButton *>(QStringLiteral("optionImageButton")));
        // The button takes on the file's name once the choice is accepted; saving waits for that.
        QTRY_COMPARE(form->findChild<QPushButton *>(QStringLiteral("optionImageButton"))->text(), QStringLiteral("front-desk-qr.png"));
        click(form->findChild<QPushButton *>(QStringLiteral("optionFormSave")));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Payment option added!"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(optionsSheet()->cards().size(), before + 1, 20000);
        // Relies on a new option being listed last.
        auto *thumb = optionsSheet()->cards().last()->findChild<FittedNetworkImage *>(QStringLiteral("optionThumbImage"));
        QVERIFY(thumb);
        QTRY_VERIFY_WITH_TIMEOUT(thumb->isLoaded(), 20000);
        f.tearDown();

        // The parent's pay sheet offers it, with its image.
        QVERIFY(openAsParent());
        click(f.find<QWidget>(QStringLiteral("feePayButton")));
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("payFeeSheet")).isValid(), 20000);
        auto *sheet = qobject_cast<PayFeeBottomSheet *>(modalNamed(f.navigator, QStringLiteral("payFeeSheet")).content());
        QPushButton *chip = nullptr;
        // A chip's number depends on how many options come before it, so the chip is found by name
        // prefix and title.
        for (QPushButton *button : sheet->findChildren<QPushButton *>())
            if (button->objectName().startsWith(QStringLiteral("payFeeOption")) && button->text() == QStringLiteral("Front Desk QR"))
                chip = button;
        QVERIFY(chip);
        click(chip);
        QCOMPARE(json::text(json::find(sheet->activeOption(), "title")), QStringLiteral("Front Desk QR"));
        // The image widget is looked up on each poll and tested for null, as it need not exist
        // right after the chip is pressed.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->findChild<QWidget *>(QStringLiteral("payFeeQrImage"))
                                     && sheet->findChild<QWidget *>(QStringLiteral("payFeeQrImage"))->property("loaded").toBool(),
                                 20000);
    }

    // A tour of the office screens for the pictures, skipped unless QB_SCREENSHOTS names a folder.
    // The steps build on each other, and each modal is closed before a click on the page beneath
    // it.
    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QSKIP("QB_SCREENSHOTS is not set");
        const bool dark = qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK");
        // The flag and the application's palette and style sheet are set before the screen is
        // built, so it appears in the chosen theme from the start.
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB)) : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());

        QVERIFY(openAs(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        QVERIFY(f.classFeesShown());
        shoot(QStringLiteral("office_class_fees"));
        clickCard(f.classList(), 4);
        // Waits for the selection first, because classFeesShown could otherwise be satisfied by
        // the list of classes still on screen.
        QVERIFY(QTest::qWaitFor([this] { return f.view()->selectedClass().has_value(); }, 5000));
        QVERIFY(f.classFeesShown());
        shoot(QStringLiteral("office_one_class"));
        click(f.find<QPushButton>(QStringLiteral("feeSelectedClassEventFee")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("eventFeeDialog")).isValid());
        auto *dialog = qobject_cast<ClassEventFeeDialog *>(modalNamed(f.navigator, QStringLiteral("eventFeeDialog")).content());
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("eventFeeName")), QStringLiteral("Science Museum Trip"));
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("eventFeeAmount")), QStringLiteral("450"));
        dialog->setTicked(1, false);
        shoot(QStringLiteral("office_event_fee"));
        // Closed without submitting, so the typed event fee is not sent.
        dialog->handle().close();
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("eventFeeDialog")).isValid());

        QVERIFY(showRequests());
        shoot(QStringLiteral("office_pay_requests"));
        click(f.find<QPushButton>(QStringLiteral("requestFilter_approved")));
        QTRY_VERIFY_WITH_TIMEOUT(requestsTab()->page()->state() == LoadingPage::State::content && requestRow(QStringLiteral("412398765432")) >= 0,
                                 20000);
        shoot(QStringLiteral("office_pay_requests_approved"));
        // On an approved card the first button saves the receipt, which the popup then names.
        clickPart(requestRow(QStringLiteral("412398765432")), RequestCardDelegate::Part::firstButton);
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid(), 20000);
        {
            QWidget *popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content();
            const QString name = popup->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text();
            const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath(QStringLiteral("Quillbury/") + name);
            // -singlefile makes pdftoppm write office_receipt.png with no page number. The call
            // blocks until it ends and its result is not checked, so without the tool the test
            // goes on and just lacks this picture.
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-singlefile"), path,
                                                           QDir(qEnvironmentVariable("QB_SCREENSHOTS")).filePath(QStringLiteral("office_receipt"))});
            modalNamed(f.navigator, QStringLiteral("fileSavedContent")).close();
        }

        click(f.find<QWidget>(QStringLiteral("paymentOptionsButton")));
        QTRY_VERIFY_WITH_TIMEOUT(optionsSheet() && optionsSheet()->page()->state() == LoadingPage::State::content, 20000);
        // A broken image counts as finished too, so one that cannot be fetched does not hold up
        // the picture.
        for (QWidget *card : optionsSheet()->cards())
            if (auto *thumb = card->findChild<FittedNetworkImage *>(QStringLiteral("optionThumbImage")))
                QTRY_VERIFY_WITH_TIMEOUT(thumb->isLoaded() || thumb->isBroken(), 20000);
        shoot(QStringLiteral("office_payment_options"));
        click(optionsSheet()->cards().first()->findChild<QWidget *>(QStringLiteral("optionPreview")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("optionPreviewDialog")).isValid());
        shoot(QStringLiteral("office_option_preview"));
        modalNamed(f.navigator, QStringLiteral("optionPreviewDialog")).close();
        // Needs at least two payment options in the sample data.
        click(optionsSheet()->cards().at(1)->findChild<QWidget *>(QStringLiteral("optionEdit")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("optionForm")).isValid());
        shoot(QStringLiteral("office_option_form"));

        f.tearDown();
        // The dark flag and the style sheet belong to the whole process, so tearing down the
        // fixture does not reset them.
        ThemeProvider::setDarkFlag(false);
        qApp->setStyleSheet(QString());
    }
};

QTEST_MAIN(FeesOfficeDemoTest)
#include "test_fees_office_demo.moc"
