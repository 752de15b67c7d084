// The accountant's tool screen driven as a user would, against the loopback backend: its four
// states, the status menu (the PUT and the reload, no menu on final codes or empty statuses,
// nothing sent for a record without id, a refused change as a toast), "Download PDF" on an
// empty list and after a failed reload, "Print / Open PDF" on an empty list, the reports tool's
// three cards, the expense detail dialog, and the accountant's "Reports" home tab.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/dialogs.h"
#include "screens/fees/accountant_cards.h"
#include "screens/fees/accountant_tool_screen.h"
#include "screens/home/home_tabs.h"
#include "screens/home/tab_bodies.h"
#include "support/pdf_tools.h"
#include "support/wait_for.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/top_bar.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::AccountRecordCard;
using qb::AccountRecordList;
using qb::ErrorCard;
using qb::ExpenseDetailDialog;

// The macro specialises a Qt template, so it has to stand outside the anonymous namespace below
// and before the first use that puts a Json into a QVariant.
Q_DECLARE_METATYPE(qb::Json)

namespace {

const QString kExpenses = QStringLiteral("/api/accountant/expenses");
const QString kReports = QStringLiteral("/api/accountant/reports");

// The result of the parse is dereferenced without a check, so the text passed in must be valid
// JSON. That holds for the literals in these tests.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

// Gives an empty string while no toast is up or its label isn't found, so a test can poll it with
// QTRY_COMPARE before the toast has appeared.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Tests address these records by row, so their order matters: row 0 is pending, row 1 has the
// final code A, row 2 an empty status, row 3 no id, and row 4 a status written as a lower-case
// word. A new record also changes the count of 5 expected in fourStates and belongs in the title
// list of the download test.
const char *const kRecords = R"([
 {"id":7,"title":"Electricity bill","amount":1500.5,"expense_date":"2025-01-05","payment_mode":"BANK","status":"P","note":"Block B"},
 {"id":8,"title":"Diesel","amount":1200,"status":"A"},
 {"id":9,"title":"Lab chemicals","amount":900,"status":""},
 {"title":"Without an id","amount":50,"status":"P"},
 {"id":11,"title":"Prizes","amount":700,"status":"approved"}])";

} // namespace

// Each test first registers canned replies on the loopback backend, then opens the screen, acts on
// it with real mouse clicks or action triggers, and checks both what is shown and which requests
// the backend recorded. The order matters because opening the screen starts its load at once.
// Since the work is asynchronous, results are polled for. Documents are really written and read
// back, in a temporary home folder shared by the whole run, while the fixture is set up and torn
// down around each test.
class TestAccountantToolScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Takes the place of HOME for the run, so the PDFs land here and not in the user's own
    // downloads. The folder is removed when the test object is destroyed.
    QTemporaryDir m_home;
    QByteArray m_oldHome;

    // Null when there is no navigator yet or when the current page is some other kind of widget,
    // because qobject_cast passes null through.
    AccountantToolScreen *screen() const { return qobject_cast<AccountantToolScreen *>(f.navigator ? f.navigator->currentPage() : nullptr); }

    // Signs in as an accountant and shows the tool for the given kind. Returns null if the route
    // can't be opened or the load doesn't end in 10 seconds, so callers check the result before
    // using it. Pass false for waitForLoad when the reply is held back, or the wait would run into
    // its timeout.
    AccountantToolScreen *open(const QString &kind, bool waitForLoad = true)
    {
        f.auth = f.signedIn(nullptr, false, backendUser("accountant"));
        // The factory captures a plain pointer, while f.auth keeps ownership. The provider must
        // outlive the screen, which is given a reference to it.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/tool"), [auth, kind] { return new AccountantToolScreen(kind, *auth); }))
            return nullptr;
        AccountantToolScreen *s = screen();
        // The end of loading also covers the error and empty states, so a non-null result does not
        // mean that records arrived.
        if (waitForLoad && !QTest::qWaitFor([s] { return !s->page()->isLoading(); }, 10000))
            return nullptr;
        return s;
    }

    // Can be called again in the middle of a test: the retry in fourStates relies on the newer
    // reply taking the place of the error served first.
    void serveExpenses(const Json &rows)
    {
        f.backend->on("GET", kExpenses, CannedReply::json(envelope(rows)));
    }

    int count(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // The methods and paths of the requests so far, for comparing what went out in order.
    QStringList sent() const
    {
        QStringList out;
        for (const RecordedRequest &r : f.backend->requests())
            out << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        return out;
    }

    // Clicks a part of a painted card, which has no child widget to look up, at the point the list
    // reports for it. A null point means the card doesn't offer that part. A failed check here
    // returns from this helper alone; the calling test is marked as failed but runs on.
    void clickPart(int row, AccountRecordCard::Part part)
    {
        AccountRecordList *list = screen()->list();
        const QPoint at = list->partPoint(row, part);
        QVERIFY2(!at.isNull(), "the card has no such part");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    // Polls until a menu with this object name exists and is visible, since it may open some time
    // after the click. On timeout the result is null, which choose() and the callers check for.
    QMenu *openMenu(const QString &name)
    {
        QMenu *menu = nullptr;
        if (!test::waitOrFail([&] { return (menu = screen()->findChild<QMenu *>(name)) && menu->isVisible(); },
                              qPrintable(QStringLiteral("the menu %1 to open").arg(name))))
            return nullptr;
        return menu;
    }

    // Clicks the middle of the entry rather than triggering its action, so the menu's own mouse
    // handling is covered too. The menu must already be visible, as openMenu() ensures, for the
    // geometry to be laid out.
    static void choose(QMenu *menu, const QString &actionName)
    {
        QVERIFY(menu);
        QAction *action = menu->findChild<QAction *>(actionName);
        QVERIFY2(action, qPrintable(actionName));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // Empty until the popup is there, which lets tests poll it as the sign that a document has
    // been written.
    QString savedPopupTitle() const
    {
        const ModalHandle popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent"));
        auto *title = popup.isValid() ? popup.content()->findChild<QLabel *>(QStringLiteral("fileSavedTitle")) : nullptr;
        return title ? title->text() : QString();
    }

    // The file the saved-file popup names, in the downloads folder.
    QString savedFile() const
    {
        // No validity check here, unlike in savedPopupTitle(): call this after that title has been
        // seen, while the popup is still open.
        const ModalHandle popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent"));
        const QString name = popup.content()->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text();
        return QDir(m_home.path()).filePath(QStringLiteral("Downloads/Quillbury/") + name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The environment belongs to the whole process, so the old value is kept for
        // cleanupTestCase() to put back.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void cleanupTestCase() { qputenv("HOME", m_oldHome); }

    // QtTest runs this before each test function and, for data-driven ones, before each row, so
    // requests and replies do not carry over between rows.
    void init()
    {
        f.setUp();
        // One minute is longer than the waits in these tests, so a toast can't expire before its
        // text is compared.
        AppFeedback::setToastDuration(60000);
        Dialogs::reset();
    }
    void cleanup() { f.tearDown(); }

    // The four states: the spinner while the load runs, then the error card, the empty text or
    // the cards.
    void fourStates_data()
    {
        QTest::addColumn<CannedReply>("reply");
        QTest::addColumn<QString>("shown");
        // Its meaning follows the "shown" column: the error message, the text of the empty state,
        // or the number of rows as a string.
        QTest::addColumn<QString>("text");
        QTest::newRow("error") << CannedReply::json(parsed(R"({"success":false,"message":"The books are closed for audit"})"), 500)
                               << "error" << "The books are closed for audit";
        // No status code is passed here, unlike the 500 above, so the "success" flag in the body
        // has to be enough to bring up the error card.
        QTest::newRow("success false") << CannedReply::json(parsed(R"({"success":false,"message":"Not allowed"})"))
                                       << "error" << "Not allowed";
        QTest::newRow("empty") << CannedReply::json(envelope(Json::array())) << "empty" << "No expense management records yet";
        QTest::newRow("list") << CannedReply::json(envelope(parsed(kRecords))) << "list" << "5";
    }
    void fourStates()
    {
        QFETCH(CannedReply, reply);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        // The backend keeps the reply until releaseHeld(). Without this the load could finish
        // before the loading state and the spinner are looked at.
        reply.held = true;
        f.backend->on("GET", kExpenses, reply);
        AccountantToolScreen *s = open(QStringLiteral("expenses"), false);
        QVERIFY(s);
        QCOMPARE(s->topBar()->title(), QStringLiteral("Expense Management"));
        // Makes sure the GET has reached the backend, so that there is a held reply to release
        // further down.
        QVERIFY(f.backend->waitForRequests(1));
        QCOMPARE(s->page()->state(), LoadingPage::State::loading);
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("toolSpinner")) && f.find<QWidget>(QStringLiteral("toolSpinner"))->isVisible());
        f.backend->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!s->page()->isLoading(), 10000);
        if (shown == u"error") {
            QCOMPARE(s->page()->state(), LoadingPage::State::failed);
            auto *card = f.find<ErrorCard>(QStringLiteral("errorCard"));
            QVERIFY(card && card->isVisible());
            QCOMPARE(card->message(), text);
            // "Retry" loads again.
            serveExpenses(parsed(kRecords));
            click(card->findChild<QPushButton *>(QStringLiteral("errorCardRetry")));
            QTRY_COMPARE(s->page()->state(), LoadingPage::State::content);
            // One request for the failed load and one for the retry.
            QCOMPARE(count("GET", kExpenses), 2);
        } else if (shown == u"empty") {
            QCOMPARE(s->page()->state(), LoadingPage::State::empty);
            QCOMPARE(f.find<QLabel>(QStringLiteral("emptyText"))->text(), text);
            QVERIFY(f.find<QLabel>(QStringLiteral("emptyText"))->isVisible());
        } else {
            QCOMPARE(s->page()->state(), LoadingPage::State::content);
            QCOMPARE(s->list()->records()->rowCount(), text.toInt());
            QVERIFY(s->list()->isVisible());
        }
        // Checked after all branches: the add button is there on the error card and the empty text
        // as well as over a list.
        QVERIFY(s->addButton() && s->addButton()->isVisible());
    }

    // A choice of the status menu sends the PUT with {"status": code} and loads again.
    void aStatusChoiceSendsThePutAndReloads()
    {
        serveExpenses(parsed(kRecords));
        f.backend->on("PUT", kExpenses + QStringLiteral("/7"), CannedReply::json(envelope(parsed(R"({"id":7,"status":"A"})"))));
        AccountantToolScreen *s = open(QStringLiteral("expenses"));
        QVERIFY(s);
        clickPart(0, AccountRecordCard::Part::menu);
        QMenu *menu = openMenu(QStringLiteral("statusMenu"));
        QVERIFY(menu);
        QStringList items;
        for (QAction *action : menu->actions())
            items << action->text();
        QCOMPARE(items, (QStringList{"Approve", "Reject", "Pending"}));
        // The spy has to exist before the choice is made, or a quick reply could emit the signal
        // unseen.
        QSignalSpy finished(s, &AccountantToolScreen::statusChangeFinished);
        choose(menu, QStringLiteral("statusItem_A"));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        const RecordedRequest *put = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == "PUT")
                put = &r;
        QVERIFY(put);
        QCOMPARE(put->path, kExpenses + QStringLiteral("/7"));
        // Compared byte for byte, so the body may hold no other field of the record and no extra
        // spaces.
        QCOMPARE(put->body, QByteArray(R"({"status":"A"})"));
        // Polled, because the signal may come before the reload has reached the backend.
        QTRY_COMPARE(count("GET", kExpenses), 2);
        // The log holds three entries: the first GET, the PUT and the second GET. Taking the last
        // two shows that the reload follows the change and doesn't run ahead of it.
        QCOMPARE(sent().mid(sent().size() - 2), (QStringList{"PUT " + kExpenses + "/7", "GET " + kExpenses}));
    }

    // Final codes and empty statuses have no menu; a lower-case word keeps it.
    void finalAndEmptyStatusesHaveNoMenu()
    {
        serveExpenses(parsed(kRecords));
        AccountantToolScreen *s = open(QStringLiteral("expenses"));
        QVERIFY(s);
        // partPoint() gives a null point for a part the card doesn't have, which shows the missing
        // menus without clicking.
        QVERIFY(!s->list()->partPoint(0, AccountRecordCard::Part::menu).isNull()); // P
        QVERIFY(s->list()->partPoint(1, AccountRecordCard::Part::menu).isNull());  // A
        QVERIFY(s->list()->partPoint(2, AccountRecordCard::Part::menu).isNull());  // ""
        QVERIFY(!s->list()->partPoint(3, AccountRecordCard::Part::menu).isNull()); // no id, P
        QVERIFY(!s->list()->partPoint(4, AccountRecordCard::Part::menu).isNull()); // approved
        // A click where the menu button of a final record would be opens nothing.
        QVERIFY(!s->findChild<QMenu *>(QStringLiteral("statusMenu")));
    }

    // A record without id offers its menu, but a choice sends nothing.
    void aRecordWithoutIdSendsNothing()
    {
        serveExpenses(parsed(kRecords));
        AccountantToolScreen *s = open(QStringLiteral("expenses"));
        QVERIFY(s);
        clickPart(3, AccountRecordCard::Part::menu);
        choose(openMenu(QStringLiteral("statusMenu")), QStringLiteral("statusItem_A"));
        // What goes out next is the refresh, not a status change.
        s->page()->refreshAction()->trigger();
        QTRY_COMPARE(count("GET", kExpenses), 2);
        // That nothing was sent can't be waited for, so the refresh serves as a marker. The whole
        // log is compared: a PUT made by the choice would stand as an extra entry between the two
        // GETs.
        QCOMPARE(sent(), (QStringList{"GET " + kExpenses, "GET " + kExpenses}));
    }

    // A refused change shows its text; the list is not loaded again.
    void aRefusedStatusChangeShowsItsText()
    {
        serveExpenses(parsed(kRecords));
        f.backend->on("PUT", kExpenses + QStringLiteral("/7"),
                      CannedReply::json(parsed(R"({"success":false,"message":"The selected status is invalid."})"), 422));
        AccountantToolScreen *s = open(QStringLiteral("expenses"));
        QVERIFY(s);
        QSignalSpy finished(s, &AccountantToolScreen::statusChangeFinished);
        clickPart(0, AccountRecordCard::Part::menu);
        choose(openMenu(QStringLiteral("statusMenu")), QStringLiteral("statusItem_R"));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QTRY_COMPARE(toastText(), QStringLiteral("The selected status is invalid."));
        // Checked once the toast is up, when the refusal has been handled. The single GET is the
        // one from opening the screen.
        QCOMPARE(count("GET", kExpenses), 1);
        QCOMPARE(s->page()->state(), LoadingPage::State::content);
    }

    void downloadPdfIsDisabledOnAnEmptyList()
    {
        serveExpenses(Json::array());
        AccountantToolScreen *s = open(QStringLiteral("expenses"));
        QVERIFY(s);
        // The action and the tool button in the bar are checked separately, as the button is what
        // the user sees and it has to follow the action's state.
        QVERIFY(!s->downloadAction()->isEnabled());
        auto *button = s->topBar()->findChild<QToolButton *>(QStringLiteral("downloadPdfButton"));
        QVERIFY(button && !button->isEnabled());
    }

    // After a failed reload the error card shows, yet "Download PDF" writes the records of the
    // last good load.
    void downloadAfterAFailedReloadWritesThePreviousRecords()
    {
        serveExpenses(parsed(kRecords));
        AccountantToolScreen *s = open(QStringLiteral("expenses"));
        QVERIFY(s);
        // Registered after the first load has ended, so that load gets the five records and the
        // refresh gets the error.
        f.backend->on("GET", kExpenses, CannedReply::json(parsed(R"({"success":false,"message":"Server busy"})"), 503));
        click(s->topBar()->findChild<QToolButton *>(QStringLiteral("refreshButton")));
        QTRY_COMPARE(s->page()->state(), LoadingPage::State::failed);
        QCOMPARE(f.find<ErrorCard>(QStringLiteral("errorCard"))->message(), QStringLiteral("Server busy"));
        // A failed load leaves the earlier records in place, and the action's state follows those
        // records, not the error card on the page.
        QVERIFY(s->downloadAction()->isEnabled());
        click(s->topBar()->findChild<QToolButton *>(QStringLiteral("downloadPdfButton")));
        // Writing the PDF runs on after the click, hence the longer limit of 20 seconds. The
        // popup's title is the document's title followed by "Saved".
        QTRY_COMPARE_WITH_TIMEOUT(savedPopupTitle(), QStringLiteral("Expense Management Saved"), 20000);
        const QString file = savedFile();
        // Spaces in the title become underscores in the file name, and more text follows the
        // prefix, so the start alone is compared.
        QVERIFY2(QFileInfo(file).fileName().startsWith(QStringLiteral("Expense_Management_")), qPrintable(file));
        const QString text = pdfText(file);
        for (const char *title : {"Electricity bill", "Diesel", "Lab chemicals", "Without an id", "Prizes"})
            QVERIFY2(text.contains(QString::fromLatin1(title)), title);
        // The document keeps the amount as the record holds it, whereas the card shows the same
        // amount rounded to "Rs 1501".
        QVERIFY(text.contains(QStringLiteral("1500.5")));
    }

    // "Print / Open PDF" on an empty list writes a document with no tables and opens it.
    void printOpenOnAnEmptyList()
    {
        serveExpenses(Json::array());
        AccountantToolScreen *s = open(QStringLiteral("expenses"));
        QVERIFY(s);
        s->moreAction()->trigger();
        QMenu *menu = openMenu(QStringLiteral("moreOptionsMenu"));
        QVERIFY(menu);
        QVERIFY(menu->findChild<QAction *>(QStringLiteral("addRecord")));
        choose(menu, QStringLiteral("printPdf"));
        // The fake opener notes the path instead of starting a viewer, which also gives the test
        // the file to read back.
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.fileOpener->opened.size(), 1, 20000);
        const QString file = f.fake.fileOpener->opened.first();
        QVERIFY(QFileInfo(file).fileName().startsWith(QStringLiteral("Expense_Management_")));
        const QString text = pdfText(file);
        QVERIFY(text.contains(QStringLiteral("Expense Management")));
        QVERIFY(text.contains(QStringLiteral("Generated: ")));
        QVERIFY2(!text.contains(QStringLiteral("Title")), qPrintable(text)); // no table row
        // Printing opens the file directly; the saved-file popup belongs to the download path.
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());
    }

    // The reports tool: three cards from the account report, without tags, menus or taps, no
    // add button; its documents are titled "Account Report" and "Account Reports".
    void theReportsToolShowsThreeCards()
    {
        // The report is one object, not a list, and its six numbers make three cards. Cash, UPI
        // and bank add up to 14500.5 here while "collection" is 15000, so the test would notice a
        // total that was summed up instead of read from its own field.
        f.backend->on("GET", kReports,
                      CannedReply::json(envelope(parsed(R"({"collection":15000,"cash":5000,"upi":7000.5,"bank":2500,"expenses":3200,"refunds":600})"))));
        AccountantToolScreen *s = open(QStringLiteral("reports"));
        QVERIFY(s);
        QCOMPARE(s->topBar()->title(), QStringLiteral("Account Reports"));
        QCOMPARE(s->list()->records()->rowCount(), 3);
        QStringList cards;
        // Title, subtitle, amount and status are joined so that one comparison covers the whole
        // card. Nothing after the last bar means an empty status, and therefore no tag.
        for (const Json &record : s->records())
            cards << accountant::cardTitle(record) + QLatin1Char('|') + accountant::cardSubtitle(record) + QLatin1Char('|')
                         + accountant::money(accountant::cardAmount(record)) + QLatin1Char('|') + accountant::statusCode(record);
        QCOMPARE(cards, (QStringList{"Collection|Cash 5000 | UPI 7000.5 | Bank 2500|Rs 15000|",
                                     "Expenses|Selected month expense total|Rs 3200|",
                                     "Refunds|Processed refunds|Rs 600|"}));
        for (int row = 0; row < 3; ++row)
            QVERIFY(s->list()->partPoint(row, AccountRecordCard::Part::menu).isNull());
        QVERIFY(!s->addButton());
        // A tap on a card opens nothing.
        clickPart(1, AccountRecordCard::Part::card);
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("expenseDetailDialog")).isValid());
        // The card's document.
        clickPart(0, AccountRecordCard::Part::download);
        QTRY_COMPARE_WITH_TIMEOUT(savedPopupTitle(), QStringLiteral("Account Report Saved"), 20000);
        // The next popup has the same object name, so this one is closed first to keep the later
        // look-ups on the second document.
        modalNamed(f.navigator, QStringLiteral("fileSavedContent")).close();
        // The app bar's report; "More options" has no "Add record".
        s->moreAction()->trigger();
        QMenu *menu = openMenu(QStringLiteral("moreOptionsMenu"));
        QVERIFY(menu && !menu->findChild<QAction *>(QStringLiteral("addRecord")));
        menu->close();
        s->downloadAction()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(savedPopupTitle(), QStringLiteral("Account Reports Saved"), 20000);
        const QString text = pdfText(savedFile());
        QVERIFY(text.contains(QStringLiteral("Cash 5000 | UPI 7000.5 | Bank 2500")));
        // Both documents were made from the records already loaded; neither caused another
        // request.
        QCOMPARE(count("GET", kReports), 1);
    }

    // The dialog shows the amount as the record holds it; its documents are "Expense Bill"s and
    // it stays open while one is written.
    void theExpenseDetailShowsTheUnroundedAmount()
    {
        serveExpenses(parsed(kRecords));
        AccountantToolScreen *s = open(QStringLiteral("expenses"));
        QVERIFY(s);
        // The first record's 1500.5 is rounded to 1501 on the card, while the dialog below has to
        // show 1500.5. This pins down both sides of the difference.
        QCOMPARE(accountant::money(accountant::cardAmount(s->records().front())), QStringLiteral("Rs 1501"));
        clickPart(0, AccountRecordCard::Part::card);
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("expenseDetailDialog")).isValid());
        // The pointer is used again after the download, which works because the dialog stays open
        // until its close button is clicked.
        QWidget *dialog = modalNamed(f.navigator, QStringLiteral("expenseDetailDialog")).content();
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("detailTitle"))->text(), QStringLiteral("Electricity bill"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("detailValue_Amount"))->text(), QStringLiteral("Rs 1500.5"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("detailValue_Status"))->text(), QStringLiteral("Pending"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("detailValue_Note"))->text(), QStringLiteral("Block B"));
        click(dialog->findChild<QPushButton *>(QStringLiteral("detailDownload")));
        QTRY_COMPARE_WITH_TIMEOUT(savedPopupTitle(), QStringLiteral("Expense Bill Saved"), 20000);
        QVERIFY(modalNamed(f.navigator, QStringLiteral("expenseDetailDialog")).isValid());
        QVERIFY(QFileInfo(savedFile()).fileName().startsWith(QStringLiteral("Expense_Bill_")));
        // The popup was opened on top of the dialog, so it goes first, before the dialog's own
        // close button is used.
        modalNamed(f.navigator, QStringLiteral("fileSavedContent")).close();
        click(dialog->findChild<QPushButton *>(QStringLiteral("detailClose")));
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("expenseDetailDialog")).isValid());
        // Only expenses open a detail: a refund card's tap does nothing.
    }

    void aRecordCardWritesItsOwnDocument_data()
    {
        // The kind serves twice: as the last part of the backend path and as the argument that
        // selects the tool.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("popup");
        QTest::newRow("refund") << "refunds" << "Refund Receipt Saved";
        QTest::newRow("closing") << "cash-closings" << "Cash Closing Report Saved";
        QTest::newRow("match") << "payment-matches" << "Payment Match Record Saved";
    }
    void aRecordCardWritesItsOwnDocument()
    {
        QFETCH(QString, kind);
        QFETCH(QString, popup);
        f.backend->on("GET", QStringLiteral("/api/accountant/") + kind,
                      CannedReply::json(envelope(parsed(R"([{"id":1,"student_name":"Aarav","amount":250,"status":"P"}])"))));
        AccountantToolScreen *s = open(kind);
        QVERIFY(s);
        clickPart(0, AccountRecordCard::Part::card);
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("expenseDetailDialog")).isValid());
        // Print comes before download, so the popup awaited at the end can be put down to the
        // download alone.
        clickPart(0, AccountRecordCard::Part::print);
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.fileOpener->opened.size(), 1, 20000);
        clickPart(0, AccountRecordCard::Part::download);
        QTRY_COMPARE_WITH_TIMEOUT(savedPopupTitle(), popup, 20000);
    }

    // The accountant's "Reports" tab is the reports tool, in place without a way back.
    void theReportsTabIsTheReportsTool()
    {
        // Just one of the report's fields is served; the check for three records further down
        // shows that absent ones still get their cards.
        f.backend->on("GET", kReports, CannedReply::json(envelope(parsed(R"({"collection":1})"))));
        f.auth = f.signedIn(nullptr, false, backendUser("accountant"));
        ThemeProvider theme(ThemeMode::light);
        const QList<HomeTab> tabs = tabsFor(UserRole::accountant);
        QCOMPARE(tabs.size(), 4);
        // The unique_ptr takes ownership of the widget. It is declared after the theme, so it is
        // destroyed first and doesn't outlive the theme it was built with.
        std::unique_ptr<QWidget> body(buildTabBody(tabs.at(2).body, *f.auth, theme));
        auto *tool = qobject_cast<AccountantToolScreen *>(body.get());
        QVERIFY(tool);
        QCOMPARE(tool->kind().kind, QStringLiteral("reports"));
        // The body is built directly, with no navigator route to go back to, and so has to hide
        // the back button that the tool screen can show elsewhere.
        QVERIFY(!tool->topBar()->isBackVisible());
        // The tab starts its load by itself; nothing in this test asks for it.
        QTRY_COMPARE(tool->records().size(), size_t(3));
        // And "Home" is the dashboard.
        QCOMPARE(tabs.at(0).body.screen, TabScreen::accountantDashboard);
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests. The moc output is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestAccountantToolScreen)
#include "test_accountant_tool_screen.moc"
