// The register frame with a small register of the test's own, against a loopback backend:
// the body's spinner, failure, empty and card states, chips and search together, reloads, the
// status change, the add sheet's body and failures, late replies, and paged replies read page by
// page into a list that grows.
#include "screens/registers/front_office_frame.h"
#include "screens/registers/office_register_fixture.h"

#include "core/dialogs.h"
#include "widgets/failure_bar.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "support/wheel.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

const QString kList = QStringLiteral("/api/office/tests");

// A register with two chips, a search over the name (lower-cased) and the code (as stored),
// one status button while a record is open, and a sheet of a required name and a note.
OfficeRegister testRegister()
{
    OfficeRegister r;
    r.objectName = QStringLiteral("testRegister");
    r.title = QStringLiteral("Test Register");
    r.path = QStringLiteral("/office/tests");
    r.addButtonLabel = QStringLiteral("Add Test");
    r.chips = {{QStringLiteral("Open"), QStringLiteral("open")}, {QStringLiteral("All"), QStringLiteral("all")}};
    r.initialWord = QStringLiteral("open");
    r.searchHint = QStringLiteral("Search");
    r.searchKeys = {{{"name"}}, {{"code"}, true}};
    r.keep = [](const Json &record, const OfficeFilter &f) {
        return f.word != QLatin1String("open") || office::statusWord(record) != QLatin1String("closed");
    };
    r.emptyText = [](const OfficeFilter &f) { return QStringLiteral("Nothing ") + f.word; };
    r.card = [](const Json &record, const OfficeFilter &, bool) {
        OfficeCard card;
        card.title = office::read(record, {"name"}, QStringLiteral("Unknown"));
        card.badge = office::statusWord(record, QStringLiteral("open"));
        if (card.badge != QLatin1String("closed"))
            card.buttons.append({QStringLiteral("Close"), QStringLiteral("closed")});
        return card;
    };
    r.sheetTitle = QStringLiteral("New Test");
    r.submitLabel = QStringLiteral("Save");
    r.submitObjectName = QStringLiteral("submitButton");
    FieldDef name;
    name.key = "name";
    name.label = QStringLiteral("Name *");
    name.required = true;
    name.requiredText = QStringLiteral("Required");
    FieldDef note;
    note.key = "note";
    note.label = QStringLiteral("Note");
    r.sheetItems = {{name, std::nullopt}, {note, std::nullopt}};
    r.completeBody = [](Json fields, const OfficePicks &, const QDateTime &now) {
        fields["stamp"] = ss(office::sentTimestamp(now));
        fields["status"] = "open";
        return fields;
    };
    r.failurePrefix = QStringLiteral("Failed to add test: ");
    return r;
}

Json records()
{
    Json rows = Json::array();
    rows.push_back(Json{{"id", 1}, {"name", "Alpha"}, {"code", "AB-1"}, {"status", "open"}});
    rows.push_back(Json{{"id", 2}, {"name", "Beta"}, {"code", "ab-2"}, {"status", "Closed"}});
    rows.push_back(Json{{"id", 3}, {"name", "Gamma"}, {"code", "AB-3"}});
    rows.push_back(Json{{"name", "No id"}, {"code", "X"}, {"status", "open"}});
    return rows;
}

Json pageOf(const Json &rows, int current, int last)
{
    return Json{{"success", true}, {"data", Json{{"current_page", current}, {"last_page", last}, {"data", rows}}}};
}

} // namespace

class FrontOfficeFrameTest : public QObject
{
    Q_OBJECT

    OfficeRegisterFixture f;

    OfficeRegisterScreen *open(bool withToken = true, const OfficeRegister &desc = testRegister(),
                               QSize size = QSize(1280, 720))
    {
        if (withToken)
            f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
        else
            f.auth = f.restored();
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/office-tests"), [auth, desc] { return new OfficeRegisterScreen(desc, *auth); }, size))
            return nullptr;
        return qobject_cast<OfficeRegisterScreen *>(f.navigator->currentPage());
    }

    static bool showsCards(OfficeRegisterScreen *screen)
    {
        return !screen->isLoading() && screen->list()->isVisible();
    }

    OfficeAddSheet *openSheet()
    {
        auto *fab = f.find<QPushButton>(QStringLiteral("addFab"));
        if (!fab)
            return nullptr;
        fab->click();
        const ModalHandle handle = modalNamed(f.navigator, QStringLiteral("registerSheet"));
        return handle.isValid() ? qobject_cast<OfficeAddSheet *>(handle.content()) : nullptr;
    }

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    // What the body shows for each kind of list reply.
    void body_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("cards") << 200 << QString::fromStdString(dumpJson(listOf(records()))) << "cards" << "Alpha,Gamma,No id";
        QTest::newRow("no records: the empty panel") << 200 << R"({"success":true,"data":[]})" << "empty" << "Nothing open";
        QTest::newRow("refused: the failure panel") << 500 << R"({"success":false,"message":"Register offline"})" << "failed"
                                                    << "Register offline";
    }
    void body()
    {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        CannedReply held = CannedReply::json(*parseJson(reply.toUtf8()), status);
        held.held = true;
        f.backend->on("GET", kList, held);
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QVERIFY(f.backend->waitForRequests(1));
        QVERIFY(screen->isLoading());
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("loadingSpinner")) && f.find<QWidget>(QStringLiteral("loadingSpinner"))->isVisible());
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!screen->isLoading());
        if (shown == QLatin1String("cards")) {
            QTRY_VERIFY(screen->list()->isVisible());
            QCOMPARE(f.titles(screen).join(QLatin1Char(',')), text);
        } else if (shown == QLatin1String("empty")) {
            QTRY_VERIFY(f.find<QWidget>(QStringLiteral("emptyPanel"))->isVisible());
            QCOMPARE(f.find<QLabel>(QStringLiteral("emptyText"))->text(), text);
        } else {
            QCOMPARE(screen->errorText(), text);
            auto *panel = qobject_cast<ServerState *>(screen->findChild<LoadingPage *>()->failurePanel());
            QVERIFY(panel);
            QTRY_VERIFY(panel->isVisible());
            QCOMPARE(panel->actionButton()->text(), QStringLiteral("Retry"));
            f.backend->on("GET", kList, CannedReply::json(listOf(records())));
            click(panel->actionButton());
            QTRY_VERIFY(showsCards(screen));
            QCOMPARE(f.titles(screen).size(), 3);
        }
    }

    // Chips and the search combine, in either order, and never reload.
    void chipsAndSearchCombine()
    {
        f.backend->on("GET", kList, CannedReply::json(listOf(records())));
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("ab-"));
        // "ab-" matches the name of none and the code (as stored) of Beta only, which is closed.
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("emptyPanel"))->isVisible());
        QCOMPARE(f.find<QLabel>(QStringLiteral("emptyText"))->text(), QStringLiteral("Nothing open"));
        click(f.find<QPushButton>(QStringLiteral("chip_all")));
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Beta")});
        QCOMPARE(f.field(QStringLiteral("searchField"))->text(), QStringLiteral("ab-"));
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("GAM"));
        QCOMPARE(f.titles(screen), QStringList{QStringLiteral("Gamma")});
        QVERIFY(f.find<QPushButton>(QStringLiteral("chip_all"))->isChecked());
        QCOMPARE(f.requestsTo(kList), 1);
    }

    // A failed reload after a good one shows the failure panel; a good retry shows the cards again
    // with the same chip and search.
    void failedReloadAfterGood()
    {
        f.backend->on("GET", kList, CannedReply::json(listOf(records())));
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        click(f.find<QPushButton>(QStringLiteral("chip_all")));
        typeInto(f.field(QStringLiteral("searchField")), QStringLiteral("a"));
        f.backend->on("GET", kList, CannedReply::json(failure("Gateway timeout"), 504));
        screen->load();
        QTRY_COMPARE(screen->errorText(), QStringLiteral("Gateway timeout"));
        QVERIFY(!screen->list()->isVisible());
        f.backend->on("GET", kList, CannedReply::json(listOf(records())));
        click(qobject_cast<ServerState *>(screen->findChild<LoadingPage *>()->failurePanel())->actionButton());
        QTRY_VERIFY(showsCards(screen));
        QCOMPARE(screen->filterWord(), QStringLiteral("all"));
        QCOMPARE(f.field(QStringLiteral("searchField"))->text(), QStringLiteral("a"));
        QCOMPARE(f.titles(screen), (QStringList{"Alpha", "Beta", "Gamma"}));
    }

    void withoutTokenTheSpinnerStays()
    {
        f.backend->on("GET", kList, CannedReply::json(listOf(records())));
        OfficeRegisterScreen *screen = open(false);
        QVERIFY(screen);
        QVERIFY(f.find<QWidget>(QStringLiteral("firstSpinner"))->isVisible());
        screen->load();
        screen->updateStatus(records()[0], QStringLiteral("closed"));
        QVERIFY(f.find<QWidget>(QStringLiteral("firstSpinner"))->isVisible());
        QVERIFY(screen->isLoading());
        QCOMPARE(f.requestsTo(kList), 0);
        QCOMPARE(f.requestsTo(kList + QStringLiteral("/1")), 0);
    }

    // A status button sends the word to the record's path and reloads; a refusal shows
    // "Failed: " and the text in the snack bar and changes nothing.
    // A status change: its card is painted faded and deaf to a second press until the reply;
    // accepted, the list reloads; refused, the snack bar says why and the card is as before.
    void statusChange_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("accepted: reload") << 200 << "";
        QTest::newRow("refused: the snack bar") << 422 << "Failed: Record is locked";
    }
    void statusChange()
    {
        QFETCH(int, status);
        QFETCH(QString, snack);
        f.backend->on("GET", kList, CannedReply::json(listOf(records())));
        CannedReply reply = CannedReply::json(status == 200 ? Json{{"success", true}} : failure("Record is locked"), status);
        reply.held = true;
        f.backend->on("PUT", kList + QStringLiteral("/3"), reply);
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        const auto card = [screen] {
            QListView *list = screen->list();
            return list->viewport()->grab(list->visualRect(list->model()->index(1, 0))).toImage();
        };
        const QImage idle = card();
        QSignalSpy finished(screen, &OfficeRegisterScreen::actionFinished);
        f.clickAction(screen, 1, 0); // Gamma
        QTRY_COMPARE(f.requestsTo(kList + QStringLiteral("/3")), 1);
        QTRY_VERIFY(card() != idle);
        f.clickAction(screen, 1, 0);
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kList + QStringLiteral("/3")), 1);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(finished.size(), 1);
        const RecordedRequest *put = f.lastTo(kList + QStringLiteral("/3"));
        QVERIFY(put);
        QCOMPARE(put->method, QByteArray("PUT"));
        QCOMPARE(put->json(), (Json{{"status", "closed"}}));
        if (status == 200) {
            QTRY_COMPARE(f.requestsTo(kList), 2);
            QTRY_VERIFY(showsCards(screen));
            QCOMPARE(snackBarText(), QString());
        } else {
            QTRY_COMPARE(snackBarText(), snack);
            QCOMPARE(f.requestsTo(kList), 1);
            QCOMPARE(f.titles(screen).size(), 3);
            QTRY_COMPARE(card(), idle);
        }
    }

    // A record without an id ignores its buttons: nothing is sent, nothing shown.
    void recordWithoutIdIgnoresItsButton()
    {
        f.backend->on("GET", kList, CannedReply::json(listOf(records())));
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        const int before = f.backend->count();
        f.clickAction(screen, 2, 0); // "No id"
        screen->updateStatus(Json{{"name", "x"}}, QStringLiteral("closed"));
        QVERIFY(f.backend->settle());
        QCOMPARE(f.backend->count(), before);
        QCOMPARE(snackBarText(), QString());
    }

    // The add body: the fields in their order, trimmed, empty texts kept, then the fixed values.
    void addBody()
    {
        f.backend->on("GET", kList, CannedReply::json(listOf(records())));
        f.backend->on("POST", kList, CannedReply::json(Json{{"success", true}}, 201));
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        OfficeAddSheet *sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(f.find<QLabel>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("New Test"));
        typeInto(f.field(QStringLiteral("nameField")), QStringLiteral("  Delta  "));
        typeInto(f.field(QStringLiteral("noteField")), QStringLiteral("   "));
        click(f.find<QPushButton>(QStringLiteral("submitButton")));
        QTRY_VERIFY(f.lastRequest("POST", kList));
        const Json body = f.lastRequest("POST", kList)->json();
        QCOMPARE(QString::fromStdString(dumpJson(body)),
                 QStringLiteral(R"({"name":"Delta","note":"","stamp":"2026-12-17T10:00:00.000","status":"open"})"));
        // The sheet closes and the screen reloads.
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("registerSheet")).isValid());
        QTRY_COMPARE(f.requestsTo(kList), 3); // the first load, the create, the reload
    }

    // Scrolled down the list, the user adds a record: the list comes back from its top, where the
    // new record stands.
    void theListShowsItsTopAfterAnAdd()
    {
        auto listed = std::make_shared<Json>(Json::array());
        for (int i = 1; i <= 30; ++i)
            listed->push_back(Json{{"id", i}, {"name", "Record " + std::to_string(i)}, {"status", "open"}});
        f.backend->on("GET", kList, [listed](const RecordedRequest &) { return CannedReply::json(listOf(*listed)); });
        f.backend->on("POST", kList, [listed](const RecordedRequest &) {
            listed->insert(listed->begin(), Json{{"id", 99}, {"name", "Delta"}, {"status", "open"}});
            return CannedReply::json(Json{{"success", true}}, 201);
        });
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        QListView *list = screen->list();
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        QVERIFY(openSheet());
        typeInto(f.field(QStringLiteral("nameField")), QStringLiteral("Delta"));
        click(f.find<QPushButton>(QStringLiteral("submitButton")));
        QTRY_COMPARE(f.requestsTo(kList), 3); // the first load, the create, the reload
        QTRY_VERIFY(showsCards(screen) && list->model()->rowCount() == 31);
        QVERIFY(test::drainEvents());
        const QString top = notAtTop(list);
        QVERIFY2(top.isEmpty(), qPrintable(top));
    }

    // The sheet is as tall as its form up to the window: a form that fits shows whole, one taller
    // than the window scrolls its fields between the head (heading and ✕) and the submit button,
    // which stay in view while the user scrolls to the last field.
    void sheetFitsItsFormAndTheWindow_data()
    {
        QTest::addColumn<int>("extras");
        QTest::addColumn<int>("height");
        QTest::newRow("a short form, 720") << 0 << 720;
        QTest::newRow("eight more fields, 1080") << 8 << 1080;
        QTest::newRow("twelve more fields, 720") << 12 << 720;
        QTest::newRow("twelve more fields, 600") << 12 << 600;
        QTest::newRow("twelve more fields, 480") << 12 << 480;
    }
    void sheetFitsItsFormAndTheWindow()
    {
        QFETCH(int, extras);
        QFETCH(int, height);
        OfficeRegister tall = testRegister();
        for (int i = 0; i < extras; ++i) {
            FieldDef extra;
            extra.key = "extra" + std::to_string(i);
            extra.label = QStringLiteral("Extra %1").arg(i);
            tall.sheetItems.push_back({extra, std::nullopt});
        }
        f.backend->on("GET", kList, CannedReply::json(listOf(records())));
        f.backend->on("POST", kList, CannedReply::json(Json{{"success", true}}, 201));
        OfficeRegisterScreen *screen = open(true, tall, QSize(1280, height));
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        OfficeAddSheet *sheet = openSheet();
        QVERIFY(sheet);
        QWidget *window = f.navigator->window();
        QTRY_VERIFY(sheet->isVisible() && sheet->height() > 0);
        QVERIFY(test::drainEvents());
        QVERIFY(sheet->mapTo(window, QPoint(0, sheet->height())).y() <= window->height());
        auto *heading = f.find<QLabel>(QStringLiteral("sheetTitle"));
        auto *close = f.find<QToolButton>(QStringLiteral("registerSheetClose"));
        auto *submit = f.find<QPushButton>(QStringLiteral("submitButton"));
        QVERIFY(heading && close && submit);
        // Wholly painted inside the window.
        const auto inView = [window](QWidget *w) {
            return w->isVisible() && w->visibleRegion().boundingRect() == w->rect()
                && window->rect().contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
        };
        const auto where = [window](QWidget *w) { return w->mapTo(window, QPoint(0, 0)); };
        QVERIFY(inView(heading) && inView(close) && inView(submit));
        QWidget *last = f.field(extras > 0 ? QStringLiteral("extra%1Field").arg(extras - 1) : QStringLiteral("nameField"));
        QVERIFY(last);
        auto *scroll = sheet->findChild<QScrollArea *>(QStringLiteral("sheetFitScroll"));
        if (!scroll || scroll->verticalScrollBar()->maximum() == 0) {
            QVERIFY(inView(last));
        } else {
            // Taller than the window: the sheet takes the window's height less the gap at its top.
            QVERIFY(sheet->mapTo(window, QPoint(0, 0)).y() <= 48 + 1);
            const QPoint headAt = where(heading);
            const QPoint submitAt = where(submit);
            for (int turn = 0; turn < 40 && !inView(last); ++turn)
                QVERIFY(turnWheel(scroll->viewport(), -1));
            QVERIFY(inView(last));
            QCOMPARE(where(heading), headAt);
            QCOMPARE(where(submit), submitAt);
            QVERIFY(inView(heading) && inView(close) && inView(submit));
        }
        typeInto(f.field(QStringLiteral("nameField")), QStringLiteral("Delta"));
        click(submit);
        QTRY_VERIFY(f.lastRequest("POST", kList));
    }

    // The sheet's close button beside its heading closes it, and nothing is sent.
    void closeButtonClosesTheSheet()
    {
        f.backend->on("GET", kList, CannedReply::json(listOf(records())));
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        QVERIFY(openSheet());
        auto *close = f.find<QToolButton>(QStringLiteral("registerSheetClose"));
        QVERIFY(close);
        QTRY_VERIFY(close->isVisible());
        click(close);
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("registerSheet")).isValid());
        QCOMPARE(f.requestsTo(kList), 1);
    }

    // A required field of only blanks fails "Required" and nothing is sent.
    void blankRequiredFieldFails()
    {
        f.backend->on("GET", kList, CannedReply::json(listOf(records())));
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        OfficeAddSheet *sheet = openSheet();
        QVERIFY(sheet);
        typeInto(f.field(QStringLiteral("nameField")), QStringLiteral("   "));
        click(f.find<QPushButton>(QStringLiteral("submitButton")));
        QCOMPARE(sheet->form()->fieldError("name"), QStringLiteral("Required"));
        QCOMPARE(f.requestsTo(kList), 1);
    }

    // A refused create shows the register's prefix and the text; the sheet stays open with what
    // was typed. While the create runs the sheet cannot be dismissed.
    void addFailureKeepsTheSheet()
    {
        f.backend->on("GET", kList, CannedReply::json(listOf(records())));
        CannedReply refused = CannedReply::json(failure("Name already used"), 422);
        refused.held = true;
        f.backend->on("POST", kList, refused);
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        QVERIFY(openSheet());
        typeInto(f.field(QStringLiteral("nameField")), QStringLiteral("Alpha"));
        click(f.find<QPushButton>(QStringLiteral("submitButton")));
        QTRY_VERIFY(f.lastRequest("POST", kList));
        const ModalHandle handle = modalNamed(f.navigator, QStringLiteral("registerSheet"));
        QVERIFY(!handle.isDismissible());
        QTest::keyClick(f.field(QStringLiteral("nameField")), Qt::Key_Escape);
        QVERIFY(handle.isOpen());
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(snackBarText(), QStringLiteral("Failed to add test: Name already used"));
        QTRY_VERIFY(handle.isDismissible());
        QVERIFY(handle.isOpen());
        QCOMPARE(f.field(QStringLiteral("nameField"))->text(), QStringLiteral("Alpha"));
        QCOMPARE(f.requestsTo(kList), 2);
    }

    // Loads overlap: a reply to an older load that arrives after a newer one is never shown.
    void olderReplyIsDropped()
    {
        int calls = 0;
        f.backend->on("GET", kList, [&calls](const RecordedRequest &) {
            ++calls;
            if (calls == 2) {
                CannedReply old = CannedReply::json(listOf(Json::array({Json{{"id", 9}, {"name", "Stale"}}})));
                old.held = true;
                return old;
            }
            return CannedReply::json(listOf(records()));
        });
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        screen->load(); // held
        QVERIFY(f.backend->waitForRequests(2));
        screen->load(); // answered at once
        QTRY_COMPARE(calls, 3);
        QTRY_VERIFY(showsCards(screen));
        QSignalSpy filtered(screen, &OfficeRegisterScreen::filtered);
        QSignalSpy dropped(screen->findChild<LoadingPage *>(), &LoadingPage::staleLoadDropped);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(dropped.size(), 1);
        QCOMPARE(f.titles(screen), (QStringList{"Alpha", "Gamma", "No id"}));
        QCOMPARE(filtered.size(), 0);
    }

    // A page object whose last page is above its current one: the following pages are asked
    // for and every record is listed.
    void everyPageIsListed()
    {
        f.backend->on("GET", kList, [](const RecordedRequest &r) {
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            Json rows = Json::array();
            const int first = page <= 1 ? 1 : (page - 1) * 2 + 1;
            for (int id = first; id < first + 2; ++id)
                rows.push_back(Json{{"id", id}, {"name", "Record " + std::to_string(id)}});
            return CannedReply::json(pageOf(rows, page <= 1 ? 1 : page, 3));
        });
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(showsCards(screen));
        QCOMPARE(f.titles(screen), (QStringList{"Record 1", "Record 2", "Record 3", "Record 4", "Record 5", "Record 6"}));
        QStringList asked;
        for (const RecordedRequest &r : f.backend->requests())
            asked << QString::fromLatin1(r.rawQuery);
        QCOMPARE(asked, (QStringList{"per_page=100", "page=2&per_page=100", "page=3&per_page=100"}));
    }

    // A register of thousands of records from a backend that pages them (per_page up to 100,
    // 10 rows a page when not asked): the first page's cards show while the later pages are still
    // held back, before the last page is asked for; then the list grows to every record, each
    // once, or keeps what came before a page that failed, marked with the failure bar.
    void pagesGrowTheList_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("failingPage"); // 0: none
        QTest::addColumn<bool>("addedAtTop");  // a record added at the top once the first page is out
        QTest::addColumn<int>("shown");
        QTest::newRow("20,006 records") << 20006 << 0 << false << 20006;
        QTest::newRow("a record added at the top between pages") << 850 << 0 << true << 850;
        QTest::newRow("a page that fails") << 1200 << 4 << false << 300;
    }
    void pagesGrowTheList()
    {
        QFETCH(int, records);
        QFETCH(int, failingPage);
        QFETCH(bool, addedAtTop);
        QFETCH(int, shown);
        // The backend's list, newest first; ids count down from records.
        auto ids = std::make_shared<std::vector<int>>();
        for (int id = records; id >= 1; --id)
            ids->push_back(id);
        auto holding = std::make_shared<bool>(true);
        f.backend->on("GET", kList, [ids, holding, failingPage, addedAtTop](const RecordedRequest &r) {
            const int per = r.query.hasQueryItem(QStringLiteral("per_page")) ? r.query.queryItemValue(QStringLiteral("per_page")).toInt() : 10;
            if (per < 1 || per > 100)
                return CannedReply::json(Json{{"success", false}, {"message", "The per page must be from 1 to 100."}}, 422);
            const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
            if (page == failingPage)
                return CannedReply::json(Json{{"success", false}, {"message", "Register offline"}}, 500);
            const int total = int(ids->size());
            Json rows = Json::array();
            for (int i = (page - 1) * per; i < std::min(total, page * per); ++i)
                rows.push_back(Json{{"id", (*ids)[size_t(i)]}, {"name", "Record " + std::to_string((*ids)[size_t(i)])}});
            CannedReply reply = CannedReply::json(pageOf(rows, page, (total + per - 1) / per));
            reply.held = page > 1 && *holding;
            if (page == 1 && addedAtTop)
                ids->insert(ids->begin(), total + 1);
            return reply;
        });
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        const int lastPage = (records + 99) / 100;
        QTRY_VERIFY_WITH_TIMEOUT(screen->list()->isVisible() && screen->cards()->rowCount() == 100, 20000);
        QCOMPARE(screen->cards()->card(0).title, QStringLiteral("Record %1").arg(records));
        QVERIFY(screen->isLoading()); // the rest still coming
        for (const RecordedRequest &r : f.backend->requests()) {
            QCOMPARE(r.query.queryItemValue(QStringLiteral("per_page")), QStringLiteral("100"));
            QVERIFY2(r.query.queryItemValue(QStringLiteral("page")).toInt() < lastPage, r.rawQuery.constData());
        }
        *holding = false;
        f.backend->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 120000);
        QCOMPARE(screen->cards()->rowCount(), shown);
        QSet<QString> titles;
        for (int row = 0; row < screen->cards()->rowCount(); ++row)
            titles.insert(screen->cards()->card(row).title);
        QCOMPARE(int(titles.size()), shown);
        QCOMPARE(screen->cards()->card(shown - 1).title, QStringLiteral("Record %1").arg(records - shown + 1));
        auto *page = screen->findChild<LoadingPage *>();
        QCOMPARE(page->state(), LoadingPage::State::content);
        QCOMPARE(page->failureBar()->isVisible(), failingPage != 0);
        QVERIFY(screen->list()->isVisible());
    }

    // A newer load while the pages of one are coming: the older one's pages are not shown and it
    // asks for no more, and the newer one lists its own records.
    void aNewerLoadEndsTheOlder()
    {
        auto round = std::make_shared<int>(1);
        auto holding = std::make_shared<bool>(true);
        f.backend->on("GET", kList, [round, holding](const RecordedRequest &r) {
            const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
            Json rows = Json::array();
            for (int i = 0; i < 100; ++i)
                rows.push_back(Json{{"id", page * 1000 + i}, {"name", "Round " + std::to_string(*round) + " record " + std::to_string(page * 1000 + i)}});
            CannedReply reply = CannedReply::json(pageOf(rows, page, 12));
            reply.held = page > 1 && *holding;
            return reply;
        });
        OfficeRegisterScreen *screen = open();
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->cards()->rowCount() == 100, 20000);
        QVERIFY(f.backend->waitForRequests(5));
        const int olderAsked = f.backend->count();
        *round = 2;
        screen->load();
        QTRY_VERIFY_WITH_TIMEOUT(screen->cards()->rowCount() == 100 && screen->cards()->card(0).title.startsWith(QStringLiteral("Round 2")), 20000);
        *holding = false;
        f.backend->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 60000);
        QCOMPARE(screen->cards()->rowCount(), 1200);
        for (int row = 0; row < screen->cards()->rowCount(); ++row)
            QVERIFY2(screen->cards()->card(row).title.startsWith(QStringLiteral("Round 2")), qPrintable(screen->cards()->card(row).title));
        // The older load asked for nothing after it was overtaken: its first page and the pages
        // it had in flight, and the newer load's twelve.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.backend->count(), olderAsked + 12);
    }
};

QTEST_MAIN(FrontOfficeFrameTest)
#include "test_front_office_frame.moc"
