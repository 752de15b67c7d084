// The asset inventory driven as a user would, against the loopback backend: the three loads
// starting together, a failed load keeping what was shown, the condition chips and the search,
// the asset sheet (add, edit, the busy button, a failure keeping the sheet), asset delete with
// its question, category add, rename and delete, the import through the file dialog and the
// export into the downloads folder with the saved-file popup.
#include "screens/screen_fixture.h"

#include "core/dialogs.h"
#include "screens/administration/inventory_rules.h"
#include "screens/administration/inventory_screen.h"
#include "screens/administration/inventory_sheet.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "support/window_keys.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/empty_state.h"
#include "widgets/form_fields.h"
#include "widgets/record_list_model.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Used both for the stubs and for counting requests, so the two cannot drift apart. A load asks
// for the summary once, which makes its count the number of loads in the tests below.
const QString kSummary = QStringLiteral("/api/inventory/summary");
const QString kCategories = QStringLiteral("/api/inventory/categories");
const QString kAssets = QStringLiteral("/api/inventory/assets");
const QString kImport = QStringLiteral("/api/inventory/categories/import");
const QString kExport = QStringLiteral("/api/inventory/categories/export");

// Empty when no toast is up or it has no message label, so the tests can poll this while they wait
// for a toast.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// The shape of a refused request. The screen is expected to show `message` word for word in its
// toast.
Json failureBody(const char *message)
{
    return Json{{"success", false}, {"message", message}};
}

// Wraps rows as a paged answer with one page: current and last page are both 1, so there is no
// second page to ask for, and the total is the number of rows.
Json page(const Json &rows)
{
    return envelope(Json{{"current_page", 1}, {"data", rows}, {"last_page", 1}, {"per_page", 100}, {"total", rows.size()}});
}

} // namespace

// The three JSON members are what the backend holds. Its handlers read them at each request, so a
// test changes a member and reloads to play a change on the server. init puts them back before
// each data row.
class TestInventoryScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Holds the file picked for the import; the directory and its content go with the test object.
    QTemporaryDir m_dir;
    Json m_summary;
    Json m_categories;
    Json m_assets;

    // The handlers capture `this` and build the answer when asked, not when registered. A test
    // that needs a failure or a held answer registers another reply for the same path afterwards.
    void serve()
    {
        f.backend->on("GET", kSummary, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_summary)); });
        f.backend->on("GET", kCategories, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_categories)); });
        f.backend->on("GET", kAssets, [this](const RecordedRequest &) { return CannedReply::json(page(m_assets)); });
    }

    // Null when the current page is not an inventory screen, so open the screen before using the
    // helpers that go through this.
    InventoryScreen *screen() const { return qobject_cast<InventoryScreen *>(f.navigator->currentPage()); }

    // Signs in as an admin, opens the page and waits up to ten seconds for the first load. It
    // returns null when either step fails, so callers wrap it in QVERIFY. After it the summary has
    // been requested once, which later counts build on.
    InventoryScreen *open()
    {
        // Has to come before the page is opened: the builder below dereferences f.auth.
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        if (!f.open(QStringLiteral("/inventory"), [this] { return new InventoryScreen(*f.auth); }))
            return nullptr;
        InventoryScreen *s = screen();
        if (!QTest::qWaitFor([s] { return !s->isLoading(); }, 10000))
            return nullptr;
        return s;
    }

    // The last request with this method and path, or null when there was none. It points at the
    // backend's own record of the request and is not a copy.
    const RecordedRequest *lastWith(const QByteArray &method, const QString &path) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method && r.path == path)
                found = &r;
        return found;
    }
    // Counts one method on a path. f.requestsTo counts by path alone, so for the assets it takes
    // in the POST of a save as well as the loads.
    int countWith(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // Opens the card menu of a shown row and triggers one of its entries.
    void chooseFromMenu(int row, const QString &action)
    {
        ActionCardView *list = screen()->assetList();
        // The menu button is painted by the list and is no widget of its own, so the click goes to
        // the viewport at the centre of the button's rectangle. The row must be in view for that
        // rectangle to be valid.
        const QRect button = list->menuButtonRect(row);
        QVERIFY(button.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
        // Filled in by the polled condition below, as the menu is looked up again until it exists.
        QMenu *menu = nullptr;
        QTRY_VERIFY(menu = screen()->findChild<QMenu *>(QStringLiteral("assetMenu")));
        QAction *entry = menu->findChild<QAction *>(action);
        QVERIFY(entry);
        entry->trigger();
        // Triggering an action from code does not close its menu, which a click by the user would
        // do.
        menu->close();
    }

    // A barrier for checks that nothing was sent: a reload asked for after the action has
    // come back, so anything the action would have sent went out before it.
    void settle()
    {
        // The summary count is taken before the reload, so the wait is for exactly this one and
        // not for an earlier load.
        const int before = f.requestsTo(kSummary);
        screen()->reload();
        QTRY_COMPARE(f.requestsTo(kSummary), before + 1);
        QTRY_VERIFY(!screen()->isLoading());
    }

    AssetSheet *sheet() const { return f.find<AssetSheet>(QStringLiteral("assetSheet")); }

    // Reads the names from the model behind the list, in the order shown and after search and chip
    // have been applied.
    QStringList shownNames() const
    {
        QStringList names;
        for (const Json &row : screen()->shownAssets()->records())
            names << json::text(json::find(row, "name"));
        return names;
    }

private slots:
    void init()
    {
        f.setUp();
        // Answers and asked questions are kept behind static functions and outlive a test. They
        // are reset before and after each one, so an unused answer does not serve the next dialog.
        Dialogs::reset();
        m_summary = Json{{"total_assets", 3}, {"total_value", 99.5}, {"pending_maintenance", 1}};
        // The third category has no name on purpose: the tab shows it with an empty title and the
        // sheet offers it as "Unknown".
        m_categories = Json::array({Json{{"id", 1}, {"name", "Computers"}}, Json{{"id", 2}, {"name", "Furniture"}}, Json{{"id", 3}}});
        // One asset with all fields, one with a condition of its own and its category as the text
        // "2", and one with only a name. The ids are the row plus one, which the edit tests use to
        // build their paths.
        m_assets = Json::array({
            Json{{"id", 1}, {"name", "Desktop PC"}, {"asset_code", "LAB-01"}, {"location", "Computer Lab"}, {"quantity", 4},
                 {"unit_cost", 38500}, {"condition", "good"}, {"category_id", 1}},
            Json{{"id", 2}, {"name", "Staff chair"}, {"location", "Staff room"}, {"condition", "under repair"}, {"category_id", "2"}},
            Json{{"id", 3}, {"name", "Globe"}},
        });
        serve();
    }
    void cleanup()
    {
        f.tearDown();
        Dialogs::reset();
    }

    void threeLoadsStartTogether()
    {
        // Does not go through open(), which waits for the load to end; here the load cannot end
        // until the held answers are released.
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        // No load answers until all three have been asked for.
        for (const QString &path : {kSummary, kCategories, kAssets})
            f.backend->on("GET", path, [path, this](const RecordedRequest &) {
                CannedReply reply = path == kAssets ? CannedReply::json(page(m_assets)) : CannedReply::json(envelope(path == kSummary ? m_summary : m_categories));
                // With the answers held, loads sent one after another would stop at the first, and
                // the wait below for one request to each path would time out.
                reply.held = true;
                return reply;
            });
        QVERIFY(f.open(QStringLiteral("/inventory"), [this] { return new InventoryScreen(*f.auth); }));
        QTRY_VERIFY(f.requestsTo(kSummary) == 1 && f.requestsTo(kCategories) == 1 && f.requestsTo(kAssets) == 1);
        QVERIFY(screen()->isLoading());
        QVERIFY(f.find<QWidget>(QStringLiteral("inventoryLoading"))->isVisible());
        f.backend->releaseHeld();
        QTRY_VERIFY(!screen()->isLoading());
        QCOMPARE(f.find<QLabel>(QStringLiteral("totalAssetsChipValue"))->text(), QStringLiteral("3"));
        // The total of 99.5 from init, rounded up.
        QCOMPARE(f.find<QLabel>(QStringLiteral("totalValueChipValue"))->text(), QStringLiteral("₹100"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("maintenanceChipValue"))->text(), QStringLiteral("1"));
        QCOMPARE(shownNames(), (QStringList{"Desktop PC", "Staff chair", "Globe"}));
        // The categories tab lists every category, one without a name with an empty title.
        screen()->tabs()->setCurrentIndex(1);
        QStringList names;
        for (QLabel *label : f.find<QWidget>(QStringLiteral("categoriesTab"))->findChildren<QLabel *>(QStringLiteral("categoryName")))
            names << label->text();
        QCOMPARE(names, (QStringList{"Computers", "Furniture", ""}));
    }

    void failedLoadKeepsListsAndShowsToast_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("summary") << kSummary;
        QTest::newRow("categories") << kCategories;
        QTest::newRow("assets") << kAssets;
    }
    void failedLoadKeepsListsAndShowsToast()
    {
        QFETCH(QString, failing);
        QVERIFY(open());
        f.backend->on("GET", failing, CannedReply::json(failureBody("Inventory is busy"), 500));
        // The loads that still succeed now bring an empty asset list. The three assets must stay
        // all the same, so one failed load keeps the results of the others from being shown as
        // well.
        m_assets = Json::array();
        click(f.find<QToolButton>(QStringLiteral("inventoryReloadButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Inventory is busy"));
        QTRY_VERIFY(!screen()->isLoading());
        QCOMPARE(int(screen()->assets().size()), 3);
        QCOMPARE(f.find<QLabel>(QStringLiteral("totalValueChipValue"))->text(), QStringLiteral("₹100"));
        QVERIFY(f.find<QWidget>(QStringLiteral("assetList"))->isVisible());
    }

    void firstLoadFailureShowsZerosAndNoAssets()
    {
        // Registered before the screen opens, so the very first load fails and there are no
        // earlier lists to keep.
        f.backend->on("GET", kAssets, CannedReply::json(failureBody("Unable to load assets"), 500));
        QVERIFY(open());
        QTRY_COMPARE(toastText(), QStringLiteral("Unable to load assets"));
        // The summary request succeeded with 3 assets, yet 0 is shown: a load is taken over as a
        // whole or not at all.
        QCOMPARE(f.find<QLabel>(QStringLiteral("totalAssetsChipValue"))->text(), QStringLiteral("0"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("totalValueChipValue"))->text(), QStringLiteral("₹0"));
        QVERIFY(f.find<QWidget>(QStringLiteral("assetsEmpty"))->isVisible());
    }

    void chipsAndSearch_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all") << "all" << "" << QStringList{"Desktop PC", "Staff chair", "Globe"};
        QTest::newRow("good: an asset without condition is left out") << "good" << "" << QStringList{"Desktop PC"};
        QTest::newRow("damaged: none") << "damaged" << "" << QStringList{};
        // The search ignores case and finds "Staff chair", whose name and location both hold the
        // word; it is listed once.
        QTest::newRow("search by location") << "all" << "STAFF" << QStringList{"Staff chair"};
        // Part of a code is enough: "lab-0" lies within "LAB-01".
        QTest::newRow("search by code") << "all" << "lab-0" << QStringList{"Desktop PC"};
        QTest::newRow("search and chip") << "good" << "globe" << QStringList{};
    }
    void chipsAndSearch()
    {
        QFETCH(QString, chip);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QVERIFY(open());
        click(f.find<QPushButton>(QStringLiteral("conditionChip_") + chip));
        typeInto(f.field(QStringLiteral("assetSearchField")), search);
        // The chip's own word is the filter, so the object names of the chips and the filter
        // values have to stay the same words.
        QCOMPARE(screen()->conditionFilter(), chip);
        QCOMPARE(shownNames(), shown);
        QVERIFY(f.find<QPushButton>(QStringLiteral("conditionChip_") + chip)->isChecked());
        // Tapping the selected chip keeps it.
        click(f.find<QPushButton>(QStringLiteral("conditionChip_") + chip));
        // A checkable button would normally switch off on the second click, which would leave no
        // condition selected.
        QVERIFY(f.find<QPushButton>(QStringLiteral("conditionChip_") + chip)->isChecked());
        auto *empty = f.find<EmptyState>(QStringLiteral("assetsEmpty"));
        QCOMPARE(empty->isVisible(), shown.isEmpty());
        // Filters live through a reload.
        click(f.find<QToolButton>(QStringLiteral("inventoryReloadButton")));
        // The first load and this reload. Waiting for the request first matters, because isLoading
        // is still false until the reload has begun.
        QTRY_COMPARE(f.requestsTo(kAssets), 2);
        QTRY_VERIFY(!screen()->isLoading());
        QCOMPARE(shownNames(), shown);
    }

    void addAsset()
    {
        QVERIFY(open());
        f.backend->on("POST", kAssets, CannedReply::json(envelope(Json{{"id", 9}}), 201));
        click(f.find<QToolButton>(QStringLiteral("inventoryAddButton")));
        QTRY_VERIFY(sheet());
        QCOMPARE(f.find<QLabel>(QStringLiteral("assetSheetHeading"))->text(), QStringLiteral("Add Asset"));
        QCOMPARE(sheet()->saveButton()->text(), QStringLiteral("Add Asset"));
        QCOMPARE(f.field(QStringLiteral("assetQuantityField"))->text(), QStringLiteral("1"));
        QCOMPARE(f.field(QStringLiteral("assetUnitCostField"))->text(), QStringLiteral("0"));
        QCOMPARE(sheet()->conditionField()->currentText(), QStringLiteral("GOOD"));
        QCOMPARE(sheet()->categoryField()->currentText(), QStringLiteral("No Category"));
        // The category without a name is offered as "Unknown".
        QCOMPARE(sheet()->categoryField()->itemText(3), QStringLiteral("Unknown"));
        // A blank name sends nothing and keeps the sheet; the name field wears its mark and has
        // the keyboard, so the name typed next lands in it.
        typeInto(f.field(QStringLiteral("assetNameField")), QStringLiteral("   "));
        // Three blanks count as no name, so the required check has to look at the trimmed text.
        click(sheet()->saveButton());
        QVERIFY(sheet());
        QTRY_VERIFY(f.field(QStringLiteral("assetNameField"))->hasFocus());
        QVERIFY(f.field(QStringLiteral("assetNameField"))->property("error").toBool());
        // The letters go to the window and not to a named field, so they reach the name field only
        // if it really has the focus. They are appended to the three blanks, and typing takes the
        // error mark away.
        typeInWindow(sheet(), QStringLiteral("Ab"));
        QCOMPARE(f.field(QStringLiteral("assetNameField"))->text(), QStringLiteral("   Ab"));
        QVERIFY(!f.field(QStringLiteral("assetNameField"))->property("error").toBool());
        // The blanks around the name must be gone in the body sent below, as must the one after
        // "Room 7".
        typeInto(f.field(QStringLiteral("assetNameField")), QStringLiteral(" Smart board "));
        // A quantity that is no whole number of 1 or more, or a negative cost, sends nothing.
        typeInto(f.field(QStringLiteral("assetQuantityField")), QStringLiteral("two"));
        click(sheet()->saveButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Enter a valid quantity"));
        typeInto(f.field(QStringLiteral("assetQuantityField")), QStringLiteral("2"));
        typeInto(f.field(QStringLiteral("assetUnitCostField")), QStringLiteral("-12.5"));
        click(sheet()->saveButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Enter a valid unit cost"));
        QVERIFY(sheet());
        // Lets requests that may still be on their way arrive, so that a count of 0 means nothing
        // was sent.
        QVERIFY(f.backend->settle());
        QCOMPARE(countWith("POST", kAssets), 0);
        typeInto(f.field(QStringLiteral("assetUnitCostField")), QStringLiteral("12.5"));
        // The box shows the conditions in capitals, while the body below has "damaged" in lower
        // case. The entry is therefore found by its shown text and the sent word checked
        // separately.
        sheet()->conditionField()->setCurrentIndex(sheet()->conditionField()->findText(QStringLiteral("DAMAGED")));
        sheet()->categoryField()->setCurrentIndex(sheet()->categoryField()->findText(QStringLiteral("Furniture")));
        typeInto(f.field(QStringLiteral("assetLocationField")), QStringLiteral("Room 7 "));
        click(sheet()->saveButton());
        QTRY_VERIFY(lastWith("POST", kAssets));
        // The body is compared as text, including the order of keys. The empty code is sent as "",
        // and the category as the text "2" although the backend lists its id as a number.
        QCOMPARE(QString::fromUtf8(lastWith("POST", kAssets)->body),
                 QStringLiteral(R"({"name":"Smart board","asset_code":"","quantity":2,"unit_cost":12.5,"condition":"damaged","location":"Room 7","category_id":"2"})"));
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(f.requestsTo(kAssets), 3); // the first load, the POST and the reload
    }

    // Scrolled down the list, the user adds an asset: the list comes back from its top, where the
    // new asset stands; an edit leaves the list where the user was.
    void theListAfterASave_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("an add shows the top") << true;
        QTest::newRow("an edit keeps the place") << false;
    }
    void theListAfterASave()
    {
        QFETCH(bool, adding);
        // Thirty assets in all, enough to scroll. The new ids go on from 4, so with no filter the
        // row plus one is still the id.
        for (int i = 4; i <= 30; ++i)
            m_assets.push_back(Json{{"id", i}, {"name", "Asset " + std::to_string(i)}, {"location", "Store"}});
        QVERIFY(open());
        ActionCardView *list = screen()->assetList();
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        f.backend->on("POST", kAssets, CannedReply::json(envelope(Json{{"id", 99}}), 201));
        // The row in the middle of the view, which is surely visible for the menu click. That it
        // is not row 0 confirms that the list has moved.
        const int shown = list->indexAt(QPoint(list->viewport()->width() / 2, list->viewport()->height() / 2)).row();
        QVERIFY(shown > 0);
        // Rows count from 0 and ids from 1, so row 12 is the asset with id 13.
        const QString id = QString::number(shown + 1);
        f.backend->on("PUT", kAssets + QLatin1Char('/') + id, CannedReply::json(envelope(Json{{"id", shown + 1}})));
        // The backend lists the newest first.
        m_assets.insert(m_assets.begin(), Json{{"id", 99}, {"name", "Smart board"}});
        // The new asset is at the front on the backend in both cases. The reload after an edit
        // therefore also brings one more row on top, and the old rows move down by one index.
        if (adding) {
            click(f.find<QToolButton>(QStringLiteral("inventoryAddButton")));
            QTRY_VERIFY(sheet());
            typeInto(f.field(QStringLiteral("assetNameField")), QStringLiteral("Smart board"));
        } else {
            chooseFromMenu(shown, QStringLiteral("assetMenuEdit"));
            QTRY_VERIFY(sheet());
        }
        // Taken just before the save, so the wait below is for the one reload that the save
        // causes.
        const int loads = f.requestsTo(kSummary);
        click(sheet()->saveButton());
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(f.requestsTo(kSummary), loads + 1);
        QTRY_VERIFY(!screen()->isLoading());
        QTRY_COMPARE(shownNames().first(), QStringLiteral("Smart board"));
        // On a loaded machine the cards come in batches; the place is given back once they reach it.
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLayingOut(), 60000);
        QVERIFY(drainEvents());
        // Both helpers answer with words for what is wrong, or with nothing, so the text doubles
        // as the failure message.
        const QString wrong = adding ? notAtTop(list) : placeNotKept(list, scrolled);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The user adds an asset and leaves the code or the location empty: the new card shows the
    // facts it has, as a seeded card does, with no empty "Code:" line and no bare pin.
    void aNewCardShowsOnlyTheFactsItHas_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("lines");
        const QString quantity = QStringLiteral("Qty: 1  •  ₹0.0"); // the cost as the form sends it
        QTest::newRow("code and location") << "PRJ-2" << "Hall" << QStringList{"Code: PRJ-2", "📍 Hall", quantity};
        QTest::newRow("code alone") << "PRJ-2" << "" << QStringList{"Code: PRJ-2", quantity};
        QTest::newRow("location alone") << "" << "Hall" << QStringList{"📍 Hall", quantity};
        QTest::newRow("neither") << "" << "" << QStringList{quantity};
        // Blanks are trimmed before sending, so the backend stores empty texts and the card comes
        // out as in the row above.
        QTest::newRow("blanks typed") << "  " << " " << QStringList{quantity};
    }
    void aNewCardShowsOnlyTheFactsItHas()
    {
        QFETCH(QString, code);
        QFETCH(QString, location);
        QFETCH(QStringList, lines);
        QVERIFY(open());
        // Stores what the form really sent and puts it in front, so the reload shows a card built
        // from the form's own values, such as the cost 0.0, and not from a hand-written record.
        f.backend->on("POST", kAssets, [this](const RecordedRequest &r) {
            Json stored = r.json(); // as a backend keeps it, the empty texts too
            stored["id"] = 99;
            m_assets.insert(m_assets.begin(), stored);
            return CannedReply::json(envelope(Json{{"id", 99}}), 201);
        });
        click(f.find<QToolButton>(QStringLiteral("inventoryAddButton")));
        QTRY_VERIFY(sheet());
        typeInto(f.field(QStringLiteral("assetNameField")), QStringLiteral("Projector"));
        typeInto(f.field(QStringLiteral("assetCodeField")), code);
        typeInto(f.field(QStringLiteral("assetLocationField")), location);
        click(sheet()->saveButton());
        QTRY_VERIFY(!sheet());
        ActionCardView *list = screen()->assetList();
        // value(0) gives an empty string for an empty list, so polling does not fail on an index
        // while the list is being refilled.
        QTRY_COMPARE(shownNames().value(0), QStringLiteral("Projector"));
        // Asks the delegate for the card's content, so the lines are compared as text and nothing
        // has to be read from pixels.
        const ActionCard added = list->cardDelegate()->cardAt(list->model()->index(0, 0));
        QCOMPARE(added.lines, lines);
        // The seeded "Desktop PC" has moved from row 0 to row 1, because the new asset went in
        // before it.
        const ActionCard seeded = list->cardDelegate()->cardAt(list->model()->index(1, 0));
        QCOMPARE(seeded.lines.value(0), QStringLiteral("Code: LAB-01"));
    }

    void saveFailureKeepsTheSheet()
    {
        QVERIFY(open());
        CannedReply refused = CannedReply::json(failureBody("The asset code is already used."), 422);
        // Holding the refusal keeps the save running for as long as the test needs to look at the
        // busy state.
        refused.held = true;
        f.backend->on("POST", kAssets, refused);
        screen()->openAssetForm();
        QTRY_VERIFY(sheet());
        typeInto(f.field(QStringLiteral("assetNameField")), QStringLiteral("Printer"));
        typeInto(f.field(QStringLiteral("assetCodeField")), QStringLiteral("PR-1"));
        click(sheet()->saveButton());
        // Once the request has arrived the save is surely under way, and it stays so until
        // releaseHeld.
        QTRY_VERIFY(lastWith("POST", kAssets));
        // While the save runs: the button is busy, a second press sends nothing, Esc keeps the sheet.
        QVERIFY(sheet()->isSaving());
        QVERIFY(!sheet()->saveButton()->isEnabled());
        // While saving, the modal itself refuses to be dismissed. Otherwise Escape would close the
        // sheet and what was typed would be lost when the answer turns out to be a refusal.
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("assetSheet")).isDismissible());
        QTest::keyClick(sheet(), Qt::Key_Escape);
        QVERIFY(sheet());
        f.backend->releaseHeld();
        QTRY_COMPARE(toastText(), QStringLiteral("The asset code is already used."));
        QTRY_VERIFY(!sheet()->isSaving());
        QVERIFY(sheet()->saveButton()->isEnabled());
        // The typed values survive the refusal, so the user can correct the code and save again
        // without filling in the form anew.
        QCOMPARE(f.field(QStringLiteral("assetNameField"))->text(), QStringLiteral("Printer"));
        QCOMPARE(f.field(QStringLiteral("assetCodeField"))->text(), QStringLiteral("PR-1"));
        QCOMPARE(countWith("POST", kAssets), 1);
        QCOMPARE(f.requestsTo(kSummary), 1); // no reload
    }

    void editAsset_data()
    {
        QTest::addColumn<int>("row");
        // The sheet is opened on an existing row, 0 to 2. The preset columns are read before
        // anything is changed, and the body after saving.
        QTest::addColumn<QString>("category"); // chosen in the sheet; empty: left as preset
        QTest::addColumn<QString>("presetCategory");
        QTest::addColumn<QString>("presetCondition");
        QTest::addColumn<QString>("body");
        // The asset has no cost or quantity of its own, so the presets 1 and 0 go out, the cost as
        // 0.0. Its category was stored as the text "2" and still presets Furniture, whose id is
        // the number 2.
        QTest::newRow("untouched: the condition of its own is kept") << 1 << "" << "Furniture" << "UNDER REPAIR"
            << R"({"name":"Staff chair","asset_code":"","quantity":1,"unit_cost":0.0,"condition":"under repair","location":"Staff room","category_id":"2"})";
        // The stored cost 38500 passes through the text field and comes back as the decimal
        // 38500.0. Choosing "No Category" sends null, so the asset leaves Computers.
        QTest::newRow("no category clears it") << 0 << "No Category" << "Computers" << "GOOD"
            << R"({"name":"Desktop PC","asset_code":"LAB-01","quantity":4,"unit_cost":38500.0,"condition":"good","location":"Computer Lab","category_id":null})";
        QTest::newRow("never filed: sent as null") << 2 << "" << "No Category" << "GOOD"
            << R"({"name":"Globe","asset_code":"","quantity":1,"unit_cost":0.0,"condition":"good","location":"","category_id":null})";
    }
    void editAsset()
    {
        QFETCH(int, row);
        QFETCH(QString, category);
        QFETCH(QString, presetCategory);
        QFETCH(QString, presetCondition);
        QFETCH(QString, body);
        QVERIFY(open());
        // Follows from the seeds in init: row 1 is the asset with id 2, so its PUT goes to the
        // path ending in /2.
        const QString id = QString::number(row + 1);
        f.backend->on("PUT", kAssets + QLatin1Char('/') + id, CannedReply::json(envelope(Json{{"id", row + 1}})));
        chooseFromMenu(row, QStringLiteral("assetMenuEdit"));
        QTRY_VERIFY(sheet());
        QCOMPARE(f.find<QLabel>(QStringLiteral("assetSheetHeading"))->text(), QStringLiteral("Edit Asset"));
        QCOMPARE(sheet()->saveButton()->text(), QStringLiteral("Save Changes"));
        QCOMPARE(sheet()->categoryField()->currentText(), presetCategory);
        QCOMPARE(sheet()->conditionField()->currentText(), presetCondition);
        // An empty column leaves the box alone, so the preset itself is what gets saved.
        if (!category.isEmpty())
            sheet()->categoryField()->setCurrentIndex(sheet()->categoryField()->findText(category));
        click(sheet()->saveButton());
        QTRY_VERIFY(lastWith("PUT", kAssets + QLatin1Char('/') + id));
        QCOMPARE(QString::fromUtf8(lastWith("PUT", kAssets + QLatin1Char('/') + id)->body), body);
        QTRY_VERIFY(!sheet());
        // The first load and one reload after the save.
        QTRY_COMPARE(f.requestsTo(kSummary), 2);
    }

    void deleteAsset_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("deleted") << true << 200 << "";
        QTest::newRow("cancelled") << false << 200 << "";
        QTest::newRow("refused") << true << 403 << "Not allowed";
    }
    void deleteAsset()
    {
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(QString, toast);
        QVERIFY(open());
        const QString path = kAssets + QStringLiteral("/1");
        f.backend->on("DELETE", path, CannedReply::json(status == 200 ? envelope(nullptr) : failureBody("Not allowed"), status));
        // The answer has to be waiting before the menu entry is triggered, because the question is
        // answered from what was preloaded and not by a user.
        Dialogs::preload(confirm ? Dialogs::Answer::yes() : Dialogs::Answer::no());
        chooseFromMenu(0, QStringLiteral("assetMenuDelete"));
        QTRY_COMPARE(Dialogs::asked().size(), 1);
        QCOMPARE(Dialogs::asked().first().title, QStringLiteral("Delete Asset"));
        QCOMPARE(Dialogs::asked().first().text, QStringLiteral("Delete \"Desktop PC\"?"));
        if (!confirm) {
            // Without this wait a count of 0 would prove little, as a wrongly sent DELETE might
            // not have arrived yet.
            settle();
            QCOMPARE(countWith("DELETE", path), 0);
            return;
        }
        QTRY_COMPARE(countWith("DELETE", path), 1);
        if (toast.isEmpty()) {
            QTRY_COMPARE(f.requestsTo(kSummary), 2);
        } else {
            QTRY_COMPARE(toastText(), toast);
            // A refused delete changed nothing on the backend, so the screen is expected to show
            // the message without loading again.
            QCOMPARE(f.requestsTo(kSummary), 1);
        }
    }

    // A second press while a delete runs neither asks nor sends again; the list reloads once
    // the held delete comes back.
    void deleteOnce_data()
    {
        QTest::addColumn<bool>("category"); // a category's delete button, else an asset's menu
        QTest::newRow("asset") << false;
        QTest::newRow("category") << true;
    }
    void deleteOnce()
    {
        QFETCH(bool, category);
        QVERIFY(open());
        const QString path = (category ? kCategories : kAssets) + QStringLiteral("/1");
        CannedReply deleted = CannedReply::json(envelope(nullptr));
        // The held answer keeps the first delete running while the second press is made.
        deleted.held = true;
        f.backend->on("DELETE", path, deleted);
        // Two answers are loaded although one question is expected. If the second press did ask,
        // it would be answered and sent, and the counts below would show it.
        Dialogs::preload(Dialogs::Answer::yes());
        Dialogs::preload(Dialogs::Answer::yes());
        // One press of the delete control. It is looked up at each press, so the second one works
        // on whatever the screen shows by then.
        const auto press = [this, category] {
            if (!category) {
                chooseFromMenu(0, QStringLiteral("assetMenuDelete"));
                return;
            }
            click(f.find<QWidget>(QStringLiteral("categoryCard_0"))->findChild<QToolButton *>(QStringLiteral("deleteCategoryButton")));
        };
        if (category)
            screen()->tabs()->setCurrentIndex(1);
        press();
        // The second press must come while the first delete is running, so the test first waits
        // for it to reach the backend.
        QTRY_COMPARE(countWith("DELETE", path), 1);
        press();
        QCOMPARE(Dialogs::asked().size(), 1);
        // releaseHeld tells how many answers it let go. One means that a single delete was
        // waiting.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(f.requestsTo(kSummary), 2);
        QCOMPARE(countWith("DELETE", path), 1);
    }

    void categoryActions_data()
    {
        QTest::addColumn<QString>("button");     // what is clicked
        QTest::addColumn<QString>("typed");      // the dialog's answer; "<cancel>" cancels, "<yes>" confirms
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("request");    // "METHOD path body"; empty: nothing sent
        QTest::addColumn<QString>("toast");
        // An added name is sent as typed, with its leading blank, while a rename is trimmed, as
        // the row "rename trimmed" shows. A name of nothing but blanks sends nothing in either
        // case.
        QTest::newRow("add") << "addCategoryButton" << " Library" << 201
                             << R"(POST /api/inventory/categories {"name":" Library","icon":"package"})" << "";
        QTest::newRow("add blank sends nothing") << "addCategoryButton" << "   " << 201 << "" << "";
        QTest::newRow("add cancelled") << "addCategoryButton" << "<cancel>" << 201 << "" << "";
        QTest::newRow("add refused") << "addCategoryButton" << "Computers" << 422
                                     << R"(POST /api/inventory/categories {"name":"Computers","icon":"package"})"
                                     << "A category with this name already exists.";
        QTest::newRow("rename trimmed") << "editCategoryButton" << "  Laptops  " << 200
                                        << R"(PUT /api/inventory/categories/1 {"name":"Laptops"})" << "";
        QTest::newRow("rename to blanks sends nothing") << "editCategoryButton" << "  " << 200 << "" << "";
        QTest::newRow("rename refused") << "editCategoryButton" << "Labs" << 500
                                        << R"(PUT /api/inventory/categories/1 {"name":"Labs"})" << "A category with this name already exists.";
        // A delete has no body, so the expected text ends in the blank that stands between path
        // and body.
        QTest::newRow("delete") << "deleteCategoryButton" << "<yes>" << 200 << "DELETE /api/inventory/categories/1 " << "";
        QTest::newRow("delete cancelled") << "deleteCategoryButton" << "<cancel>" << 200 << "" << "";
        QTest::newRow("delete refused") << "deleteCategoryButton" << "<yes>" << 404 << "DELETE /api/inventory/categories/1 "
                                        << "A category with this name already exists.";
    }
    void categoryActions()
    {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QString, request);
        QFETCH(QString, toast);
        QVERIFY(open());
        // The same refusal text is used for add, rename and delete. What matters is that the
        // backend's message reaches the toast, not what it says.
        const Json reply = status < 300 ? envelope(Json{{"id", 1}}) : failureBody("A category with this name already exists.");
        // Registered with an empty method, so this one stub answers both the PUT of a rename and
        // the DELETE of the same category.
        f.backend->on("", kCategories + QStringLiteral("/1"), CannedReply::json(reply, status));
        f.backend->on("POST", kCategories, CannedReply::json(reply, status));
        // The marker words choose the kind of answer; any other text is given as if typed into the
        // dialog, blanks included.
        if (typed == u"<cancel>")
            Dialogs::preload(Dialogs::Answer::cancel());
        else if (typed == u"<yes>")
            Dialogs::preload(Dialogs::Answer::yes());
        else
            Dialogs::preload(Dialogs::Answer::text(typed));
        screen()->tabs()->setCurrentIndex(1);
        auto *first = f.find<QWidget>(QStringLiteral("categoryCard_0"));
        // The add button belongs to the tab, while edit and delete sit on each card and share
        // their names between cards, so those are looked up within the first card. The cast gives
        // both branches one type.
        QAbstractButton *target = button == u"addCategoryButton" ? static_cast<QAbstractButton *>(f.find<QPushButton>(button))
                                                                   : first->findChild<QToolButton *>(button);
        click(target);
        QTRY_COMPARE(Dialogs::asked().size(), 1);
        const Dialogs::Asked asked = Dialogs::asked().first();
        if (button == u"addCategoryButton") {
            QCOMPARE(asked.title, QStringLiteral("Add Category"));
            QCOMPARE(asked.text, QStringLiteral("Category Name"));
        } else if (button == u"editCategoryButton") {
            QCOMPARE(asked.title, QStringLiteral("Edit Category"));
            QCOMPARE(asked.text, QStringLiteral("Category Name"));
        } else {
            QCOMPARE(asked.title, QStringLiteral("Delete Category"));
            QCOMPARE(asked.text, QStringLiteral("Delete \"Computers\"?"));
        }
        if (request.isEmpty()) {
            // The reload inside settle sends requests of its own, but these are all GETs. The
            // check below can therefore demand that nothing else was recorded.
            settle();
            for (const RecordedRequest &r : f.backend->requests())
                QVERIFY2(r.method == "GET", r.method.constData());
            return;
        }
        const RecordedRequest *sent = nullptr;
        // Called again at each try until a request other than a GET turns up; the loads before it
        // are passed over.
        QTRY_VERIFY(sent = [this] {
            for (const RecordedRequest &r : f.backend->requests())
                if (r.method != "GET")
                    return &r;
            // A bare nullptr would have another type than the pointer returned above, and the
            // lambda's return type could not be deduced.
            return static_cast<const RecordedRequest *>(nullptr);
        }());
        // Method, path and body in one text, so a failure shows the whole request.
        QCOMPARE(QString::fromLatin1(sent->method) + u' ' + sent->path + u' ' + QString::fromUtf8(sent->body), request);
        if (toast.isEmpty()) {
            QTRY_COMPARE(f.requestsTo(kSummary), 2);
        } else {
            QTRY_COMPARE(toastText(), toast);
            QCOMPARE(f.requestsTo(kSummary), 1);
        }
    }

    void importCategories_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("imported") << true << 200 << "Categories imported successfully";
        QTest::newRow("cancelled") << false << 200 << "";
        QTest::newRow("refused") << true << 422 << "Only CSV and text files can be imported; save the sheet as CSV first.";
    }
    void importCategories()
    {
        QFETCH(bool, pick);
        QFETCH(int, status);
        QFETCH(QString, toast);
        QVERIFY(open());
        // The file is written in the cancelled case too, so that nothing is sent because of the
        // cancelled dialog and not for want of a file.
        const QString path = m_dir.filePath(QStringLiteral("categories.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("name\nLibrary\n");
        // Closing flushes the content to disk before the screen reads the file by its path.
        file.close();
        f.backend->on("POST", kImport,
                      CannedReply::json(status == 200 ? envelope(Json{{"imported", 1}})
                                                      : failureBody("Only CSV and text files can be imported; save the sheet as CSV first."),
                                        status));
        // Stands in for the file dialog of the platform, which a test could not operate.
        Dialogs::preload(pick ? Dialogs::Answer::file(path) : Dialogs::Answer::cancel());
        screen()->tabs()->setCurrentIndex(1);
        click(f.find<QToolButton>(QStringLiteral("importCategoriesButton")));
        QTRY_COMPARE(Dialogs::asked().size(), 1);
        QCOMPARE(Dialogs::asked().first().question, Dialogs::Question::openFiles);
        QCOMPARE(Dialogs::asked().first().title, QStringLiteral("Import Categories (CSV/Excel)"));
        if (!pick) {
            settle();
            QCOMPARE(countWith("POST", kImport), 0);
            return;
        }
        QTRY_COMPARE(countWith("POST", kImport), 1);
        const RecordedRequest *sent = lastWith("POST", kImport);
        // Only the start is compared, since a boundary that is not known beforehand follows in the
        // header.
        QVERIFY(sent->header("content-type").startsWith("multipart/form-data"));
        QVERIFY(sent->body.contains("name=\"file\"; filename=\"categories.csv\""));
        // The content has to arrive unchanged, and the line before shows that the file goes by its
        // bare name, without the local directory.
        QVERIFY(sent->body.contains("name\nLibrary\n"));
        QTRY_COMPARE(toastText(), toast);
        QTRY_VERIFY(!screen()->isLoading());
        // An import adds categories, so success loads again and makes two requests; a refusal
        // stays at the first one.
        QCOMPARE(f.requestsTo(kSummary), status == 200 ? 2 : 1);
    }

    void exportCategories_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("saved") << 200 << "";
        QTest::newRow("refused") << 404 << "Exception: Export failed: 404";
    }
    void exportCategories()
    {
        QFETCH(int, status);
        QFETCH(QString, toast);
        QVERIFY(open());
        // The saved file's name holds the time in milliseconds. Setting the clock makes the name
        // known, so the test can look for it on disk.
        f.fake.clock->current = QDateTime::fromMSecsSinceEpoch(1765000000123);
        f.backend->on("GET", kExport, CannedReply::text("id,name,icon\r\n1,Computers,package\r\n", status, "text/csv"));
        screen()->tabs()->setCurrentIndex(1);
        click(f.find<QToolButton>(QStringLiteral("exportCategoriesButton")));
        QTRY_COMPARE(f.requestsTo(kExport), 1);
        const QString path = QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(QStringLiteral("inventory_categories_1765000000123.csv"));
        if (!toast.isEmpty()) {
            QTRY_COMPARE(toastText(), toast);
            // The error answer has a body too, and it must not end up on disk as if it were the
            // export.
            QVERIFY(!QFile::exists(path));
            return;
        }
        ModalHandle popup;
        // The handle is assigned anew at each try until the popup is there; an invalid handle
        // means not yet.
        QTRY_VERIFY((popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent"))).isValid());
        QCOMPARE(popup.content()->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text(),
                 QStringLiteral("inventory_categories_1765000000123.csv"));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Read without text mode and compared as bytes, so a change to the \r\n line ends would be
        // noticed.
        QCOMPARE(saved.readAll(), QByteArray("id,name,icon\r\n1,Computers,package\r\n"));
        // In test mode the standard paths point to locations set apart for tests, which keeps the
        // export out of the user's own folders.
        QVERIFY(QStandardPaths::isTestModeEnabled());
        click(popup.content()->findChild<QPushButton *>(QStringLiteral("fileSavedOpen")));
        // The opener is a fake that records the path, so no program is started on the machine.
        QTRY_COMPARE(f.fake.fileOpener->opened, QStringList{path});
        // The downloads folder is not part of the temporary directory, so the file has to be
        // removed by hand. The clock is the same in each row, and the refused case, which runs
        // next, checks that a file of this very name does not exist.
        QFile::remove(path);
    }
};

QB_TEST_MAIN(TestInventoryScreen)
#include "test_inventory_screen.moc"
