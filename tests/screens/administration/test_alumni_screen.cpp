// The alumni directory driven as a user would, against the loopback backend: the year chips
// with their counts and the search sent together (reserved characters intact), the title
// counting the loaded list, only the newest of several loads shown, the alumni sheet (the
// year from the injected clock, a failure keeping the sheet, edit), removal with its question,
// and the year chip that outlives its last alumnus.
#include "screens/screen_fixture.h"

#include "core/dialogs.h"
#include "screens/administration/alumni_screen.h"
#include "screens/administration/alumni_sheet.h"
#include "support/card_clicks.h"
#include "support/environment.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "support/window_keys.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/empty_state.h"
#include "widgets/form_fields.h"
#include "widgets/record_list_model.h"
#include "widgets/top_bar.h"

#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Drives the alumni screen by clicks and typing, while a small in-memory backend answers from
// m_people and m_years. init fills both and registers the handlers; a test opens the screen and
// then replaces single routes to hold, refuse or change replies. Requests to kYears serve as the
// count of loads: 1 is the opening load, 2 means the screen reloaded once. Replies come
// asynchronously, so results are polled with the QTRY macros, and settle gives checks that nothing
// was sent a point to wait for.
const QString kAlumni = QStringLiteral("/api/alumni");
const QString kYears = QStringLiteral("/api/alumni/years");

// Gives an empty string while there is no toast or it has no message label, so a test can poll it
// before the toast appears.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Class and city are the same for everyone, and there is no phone, email or occupation; tests that
// look at card lines count on this.
Json person(int id, const char *name, int year)
{
    return Json{{"id", id}, {"name", name}, {"graduation_year", year}, {"last_class", "12-A"}, {"city", "Pune"}};
}

} // namespace

class TestAlumniScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    Json m_people;
    Json m_years;

    // The list the backend would answer: the people of the year asked for (all without one),
    // whose name holds the search text.
    Json answer(const RecordedRequest &r) const
    {
        // Fully decoded, because the default form may leave some characters percent-encoded and
        // the comparison with the typed text would then fail.
        const QString year = r.query.queryItemValue(QStringLiteral("graduation_year"), QUrl::FullyDecoded);
        const QString search = r.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
        Json rows = Json::array();
        // json::text turns the numeric year into text to compare it with the query. A missing
        // search is an empty string, which every name contains, so it filters nothing.
        for (const Json &p : m_people)
            if ((year.isEmpty() || json::text(json::find(p, "graduation_year")) == year)
                && json::text(json::find(p, "name")).contains(search, Qt::CaseInsensitive))
                rows.push_back(p);
        return rows;
    }

    // The handlers read the members when a request comes in, so editing m_people or m_years
    // changes the next reply without registering again. The years are not computed from the
    // people; a test that needs both to change edits both.
    void serve()
    {
        f.backend->on("GET", kAlumni, [this](const RecordedRequest &r) { return CannedReply::json(envelope(answer(r))); });
        f.backend->on("GET", kYears, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_years)); });
    }

    // Null when the navigator's current page is not an alumni screen.
    AlumniScreen *screen() const { return qobject_cast<AlumniScreen *>(f.navigator->currentPage()); }

    // Returns null if the page doesn't open or is still loading after 10 seconds, so callers wrap
    // it in QVERIFY. Data and clock settings meant for the first load have to be in place before
    // the call.
    AlumniScreen *open()
    {
        f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
        if (!f.open(QStringLiteral("/alumni"), [this] { return new AlumniScreen(*f.auth); }))
            return nullptr;
        AlumniScreen *s = screen();
        if (!QTest::qWaitFor([s] { return !s->isLoading(); }, 10000))
            return nullptr;
        return s;
    }

    // Goes through all requests and keeps the last match, in the order the backend recorded them.
    // The result points into the backend's list, so use it at once and don't keep it across
    // further requests. Null when nothing matches.
    const RecordedRequest *lastWith(const QByteArray &method, const QString &path) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method && r.path == path)
                found = &r;
        return found;
    }

    // The first GET of path at or after index from whose search is search (absent when empty).
    // Requests of successive keystrokes may reach the server in another order than they were sent.
    const RecordedRequest *searchedFor(const QString &path, const QString &search, int from = 0) const
    {
        const auto &all = f.backend->requests();
        for (int i = from; i < int(all.size()); ++i) {
            const RecordedRequest &r = all[i];
            // queryItemValue gives an empty string both for "search=" and for no search at all.
            // The hasQueryItem test tells them apart: an empty search only matches a request
            // without the parameter.
            if (r.method == "GET" && r.path == path
                && r.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded) == search
                && r.query.hasQueryItem(QStringLiteral("search")) == !search.isEmpty())
                return &r;
        }
        return nullptr;
    }

    // Reads the records from the screen's model, not what is painted, so rows scrolled out of view
    // count too.
    QStringList shownNames() const
    {
        QStringList names;
        for (const Json &row : screen()->records()->records())
            names << json::text(json::find(row, "name"));
        return names;
    }

    // Labels come in the order of the child buttons. The checked ones are appended to the caller's
    // list, which is not cleared here, so a list used twice must be emptied in between.
    QStringList chipLabels(QStringList *checked = nullptr) const
    {
        QStringList labels;
        for (QPushButton *chip : f.find<QWidget>(QStringLiteral("alumniYearChips"))->findChildren<QPushButton *>()) {
            labels << chip->text();
            if (checked && chip->isChecked())
                *checked << chip->text();
        }
        return labels;
    }

    QString title() const { return f.find<TopBar>(QStringLiteral("alumniTopBar"))->title(); }

    // Clicks the card in the given row, waits for its menu and triggers the action by object name.
    // The QVERIFY macros return only from this helper: after a failure here the calling test still
    // runs on.
    void chooseFromMenu(int row, const QString &action)
    {
        ActionCardView *list = screen()->list();
        QVERIFY(clickOnCard(list, row));
        QMenu *menu = nullptr;
        // The assignment inside the condition is intended: the search is repeated until the menu
        // exists, and the pointer is kept.
        QTRY_VERIFY(menu = screen()->findChild<QMenu *>(QStringLiteral("alumnusMenu")));
        menu->findChild<QAction *>(action)->trigger();
        menu->close();
    }

    AlumnusSheet *sheet() const { return f.find<AlumnusSheet>(QStringLiteral("alumnusSheet")); }

    // A barrier for checks that nothing was sent (see the inventory test).
    void settle()
    {
        // Forces one more load and waits for it to finish, which gives anything sent earlier time
        // to be recorded. The count is relative, so it works after any number of loads, but it
        // adds a request to kYears that later counts must include.
        const int before = f.requestsTo(kYears);
        screen()->reload();
        QTRY_COMPARE(f.requestsTo(kYears), before + 1);
        QTRY_VERIFY(!screen()->isLoading());
    }

private slots:
    void init()
    {
        f.setUp();
        // Prepared answers and the record of questions are static and would carry over between
        // tests; removalOnce, for one, leaves an answer unused.
        Dialogs::reset();
        // The order matters: rows 0 to 2 are ids 1 to 3, which the menu tests rely on when they
        // pick a row and expect a path such as /2.
        m_people = Json::array({person(1, "Ananya Iyer", 2019), person(2, "Rohan Mehta", 2019), person(3, "Farah Khan", 2020)});
        // 42 is far from the two people of 2019 above, so a chip that counted the loaded list
        // would show the wrong number.
        m_years = Json::array({Json{{"graduation_year", 2020}, {"count", 1}}, Json{{"graduation_year", 2019}, {"count", 42}}});
        serve();
    }
    void cleanup()
    {
        f.tearDown();
        Dialogs::reset();
    }

    void chipsAndTitle()
    {
        QVERIFY(open());
        QStringList checked;
        QCOMPARE(chipLabels(&checked), (QStringList{"All Years", "2020 (1)", "2019 (42)"}));
        QCOMPARE(checked, QStringList{"All Years"});
        QCOMPARE(title(), QStringLiteral("Alumni Directory (3)"));
        QCOMPARE(shownNames(), (QStringList{"Ananya Iyer", "Rohan Mehta", "Farah Khan"}));
        // A year chip: the list of that year, counted in the title, the chip selected.
        click(f.find<QPushButton>(QStringLiteral("alumniYear_2019")));
        // Two people of 2019 are loaded, so the title says 2 although the chip says 42.
        QTRY_COMPARE(title(), QStringLiteral("Alumni Directory (2)"));
        checked.clear();
        chipLabels(&checked);
        QCOMPARE(checked, QStringList{"2019 (42)"});
        // Tapping it again keeps it; "All Years" clears the year.
        click(f.find<QPushButton>(QStringLiteral("alumniYear_2019")));
        QTRY_VERIFY(!screen()->isLoading());
        QCOMPARE(screen()->chosenYear(), std::optional<QString>(QStringLiteral("2019")));
        click(f.find<QPushButton>(QStringLiteral("alumniYearAll")));
        QTRY_COMPARE(title(), QStringLiteral("Alumni Directory (3)"));
        // With "All Years" the parameter has to be absent, not merely empty.
        QVERIFY(!lastWith("GET", kAlumni)->query.hasQueryItem(QStringLiteral("graduation_year")));
    }

    void yearAndSearchSentTogether_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("plain") << "Ana";
        // Unescaped, & would start a new item, # would end the query, and + or % could be decoded
        // to something else.
        QTest::newRow("reserved characters") << "a&b=c+d#e%f?g/h";
        QTest::newRow("beyond ASCII") << "अनन्या ₹";
    }
    void yearAndSearchSentTogether()
    {
        QFETCH(QString, typed);
        QVERIFY(open());
        click(f.find<QPushButton>(QStringLiteral("alumniYear_2019")));
        QTRY_VERIFY(!screen()->isLoading());
        typeInto(f.field(QStringLiteral("alumniSearchField")), typed);
        QTRY_VERIFY(!screen()->isLoading());
        // Each keystroke may send its own search, and they can arrive out of order, so the request
        // for the whole text is looked for instead of the last one.
        QTRY_VERIFY(searchedFor(kAlumni, typed));
        const RecordedRequest *last = searchedFor(kAlumni, typed);
        QCOMPARE(last->query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), typed);
        QCOMPARE(last->query.queryItemValue(QStringLiteral("graduation_year")), QStringLiteral("2019"));
        // Exactly the year and the search; a third parameter would fail here.
        QCOMPARE(last->query.queryItems().size(), 2);
        // Clearing the search leaves only the year.
        const int before = int(f.backend->requests().size());
        typeInto(f.field(QStringLiteral("alumniSearchField")), QString());
        QTRY_VERIFY(searchedFor(kAlumni, QString(), before));
        QCOMPARE(searchedFor(kAlumni, QString(), before)->query.queryItemValue(QStringLiteral("graduation_year")),
                 QStringLiteral("2019"));
    }

    void onlyTheNewestReplyIsShown()
    {
        QVERIFY(open());
        // The reply to "R" is held back and comes after the reply to "Ro".
        f.backend->on("GET", kAlumni, [this](const RecordedRequest &r) {
            CannedReply reply = CannedReply::json(envelope(answer(r)));
            // Only a search of exactly "R" is held; "Ro" is answered at once and so overtakes it.
            reply.held = r.query.queryItemValue(QStringLiteral("search")) == u"R";
            return reply;
        });
        // All three names contain an r, but only Rohan Mehta contains "ro". If the late reply were
        // shown, the list would grow from one row to three.
        typeInto(f.field(QStringLiteral("alumniSearchField")), QStringLiteral("Ro"));
        QTRY_COMPARE(shownNames(), QStringList{"Rohan Mehta"});
        QTRY_VERIFY(!screen()->isLoading());
        // One released reply proves that the "R" request was made and held; without it the test
        // would show nothing.
        QCOMPARE(f.backend->releaseHeld(), 1);
        // The late answer to "R" arrives and changes nothing.
        settle();
        QCOMPARE(shownNames(), QStringList{"Rohan Mehta"});
        QCOMPARE(title(), QStringLiteral("Alumni Directory (1)"));
    }

    void failedLoadKeepsTheList()
    {
        QVERIFY(open());
        // Only the years fail, while the list route still answers. No name contains "x", so if
        // that answer were used alone, the list would come up empty; the three names remaining
        // show that both replies count as one load.
        f.backend->on("GET", kYears, CannedReply::json(Json{{"success", false}, {"message", "Directory offline"}}, 500));
        typeInto(f.field(QStringLiteral("alumniSearchField")), QStringLiteral("x"));
        QTRY_COMPARE(toastText(), QStringLiteral("Directory offline"));
        QTRY_VERIFY(!screen()->isLoading());
        QCOMPARE(shownNames(), (QStringList{"Ananya Iyer", "Rohan Mehta", "Farah Khan"}));
        QVERIFY(f.find<QWidget>(QStringLiteral("alumniList"))->isVisible());
    }

    void addAlumnus_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<int>("sent");
        QTest::newRow("a year") << "2015" << 2015;
        QTest::newRow("letters: the clock's year") << "20ab" << 2031;
        QTest::newRow("nothing: the clock's year") << "" << 2031;
    }
    void addAlumnus()
    {
        QFETCH(QString, year);
        QFETCH(int, sent);
        // Set before the screen opens, and to a year of its own, so that a year taken from the
        // system clock would show up as a mismatch.
        f.fake.clock->current = QDateTime(QDate(2031, 5, 4), QTime(10, 0));
        QVERIFY(open());
        f.backend->on("POST", kAlumni, CannedReply::json(envelope(Json{{"id", 9}}), 201));
        click(f.find<QToolButton>(QStringLiteral("alumniAddButton")));
        QTRY_VERIFY(sheet());
        QCOMPARE(f.find<QLabel>(QStringLiteral("alumnusSheetHeading"))->text(), QStringLiteral("Add Alumnus"));
        // A new alumnus starts with the clock's year. The rows then replace it with a year, with
        // letters or with nothing.
        QCOMPARE(f.field(QStringLiteral("alumnusYearField"))->text(), QStringLiteral("2031"));
        typeInto(f.field(QStringLiteral("alumnusNameField")), QStringLiteral(" Devika Menon "));
        typeInto(f.field(QStringLiteral("alumnusPhoneField")), QStringLiteral("98450 12345"));
        typeInto(f.field(QStringLiteral("alumnusYearField")), year);
        typeInto(f.field(QStringLiteral("alumnusCityField")), QStringLiteral("Chennai"));
        click(sheet()->saveButton());
        QTRY_VERIFY(lastWith("POST", kAlumni));
        // The whole body is compared: the name loses its outer spaces, the phone keeps its inner
        // one, untouched fields go out as "", and the year is a number.
        QCOMPARE(QString::fromUtf8(lastWith("POST", kAlumni)->body),
                 QStringLiteral(R"({"name":"Devika Menon","phone":"98450 12345","email":"","graduation_year":%1,)"
                                R"("last_class":"","current_occupation":"","city":"Chennai"})")
                     .arg(sent));
        QTRY_VERIFY(!sheet());
        // The opening load and one reload after saving.
        QTRY_COMPARE(f.requestsTo(kYears), 2);
    }

    // Scrolled down the list, the user adds an alumnus: the list comes back from its top, where
    // the new alumnus stands.
    void theListShowsItsTopAfterAnAdd()
    {
        // Ids 4 to 30 bring the list to 30 people, enough to scroll.
        for (int i = 4; i <= 30; ++i)
            m_people.push_back(person(i, ("Alumnus " + std::to_string(i)).c_str(), 2019));
        QVERIFY(open());
        ActionCardView *list = screen()->list();
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        // The reply carries just the id. The new person goes to the front of m_people, so her name
        // reaches row 0 through the next list request.
        f.backend->on("POST", kAlumni, [this](const RecordedRequest &) {
            m_people.insert(m_people.begin(), person(99, "Devika Menon", 2019));
            return CannedReply::json(envelope(Json{{"id", 99}}), 201);
        });
        click(f.find<QToolButton>(QStringLiteral("alumniAddButton")));
        QTRY_VERIFY(sheet());
        typeInto(f.field(QStringLiteral("alumnusNameField")), QStringLiteral("Devika Menon"));
        click(sheet()->saveButton());
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(json::text(json::find(RecordListModel::recordAt(list->model()->index(0, 0)), "name")),
                     QStringLiteral("Devika Menon"));
        // The place may still change after the new row is in, so queued events are run before
        // looking at it.
        QVERIFY(test::drainEvents());
        // An empty text means the list is at its top; otherwise it says what is wrong and becomes
        // the failure message.
        const QString top = notAtTop(list);
        QVERIFY2(top.isEmpty(), qPrintable(top));
    }

    // The user adds an alumnus with only a name and a phone: the new card shows those, as a
    // seeded card shows its facts, and no "Class:" or icon line for the fields left empty.
    void aNewCardShowsOnlyTheFactsItHas()
    {
        QVERIFY(open());
        // Stores the request's own body, so the record holds "" for email, class, occupation and
        // city, not missing keys.
        f.backend->on("POST", kAlumni, [this](const RecordedRequest &r) {
            Json stored = *parseJson(r.body); // as a backend keeps it, the empty fields too
            stored["id"] = 99;
            m_people.insert(m_people.begin(), stored);
            return CannedReply::json(envelope(Json{{"id", 99}}), 201);
        });
        click(f.find<QToolButton>(QStringLiteral("alumniAddButton")));
        QTRY_VERIFY(sheet());
        typeInto(f.field(QStringLiteral("alumnusNameField")), QStringLiteral("Devika Menon"));
        typeInto(f.field(QStringLiteral("alumnusPhoneField")), QStringLiteral("98450 12345"));
        click(sheet()->saveButton());
        QTRY_VERIFY(!sheet());
        ActionCardView *list = screen()->list();
        QTRY_COMPARE(json::text(json::find(RecordListModel::recordAt(list->model()->index(0, 0)), "name")),
                     QStringLiteral("Devika Menon"));
        const ActionCard added = list->cardDelegate()->cardAt(list->model()->index(0, 0));
        QCOMPARE(added.title, QStringLiteral("Devika Menon"));
        QCOMPARE(added.lines, QStringList{QStringLiteral("📞 98450 12345")});
        // Ananya, now in row 1, has a class. Her line shows that the missing one on the new card
        // is due to the empty field.
        const ActionCard seeded = list->cardDelegate()->cardAt(list->model()->index(1, 0));
        QVERIFY(seeded.lines.contains(QStringLiteral("Class: 12-A")));
    }

    void saveFailureKeepsTheSheet()
    {
        QVERIFY(open());
        CannedReply refused = CannedReply::json(Json{{"success", false}, {"message", "The email must be a valid email address."}}, 422);
        // Held back so that the sheet can be looked at while the save is still running.
        refused.held = true;
        f.backend->on("PUT", kAlumni + QStringLiteral("/3"), refused);
        // Row 2 is Farah Khan with id 3, matching the PUT path above.
        chooseFromMenu(2, QStringLiteral("alumnusMenuEdit"));
        QTRY_VERIFY(sheet());
        QCOMPARE(f.find<QLabel>(QStringLiteral("alumnusSheetHeading"))->text(), QStringLiteral("Edit Alumnus"));
        QCOMPARE(sheet()->saveButton()->text(), QStringLiteral("Save Changes"));
        QCOMPARE(f.field(QStringLiteral("alumnusNameField"))->text(), QStringLiteral("Farah Khan"));
        QCOMPARE(f.field(QStringLiteral("alumnusYearField"))->text(), QStringLiteral("2020"));
        typeInto(f.field(QStringLiteral("alumnusEmailField")), QStringLiteral("farah@"));
        click(sheet()->saveButton());
        QTRY_VERIFY(lastWith("PUT", kAlumni + QStringLiteral("/3")));
        // Until the reply comes, the sheet can be neither saved again nor dismissed.
        QVERIFY(!sheet()->saveButton()->isEnabled());
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("alumnusSheet")).isDismissible());
        f.backend->releaseHeld();
        QTRY_COMPARE(toastText(), QStringLiteral("The email must be a valid email address."));
        QTRY_VERIFY(sheet()->saveButton()->isEnabled());
        QCOMPARE(f.field(QStringLiteral("alumnusEmailField"))->text(), QStringLiteral("farah@"));
        // Still only the opening load: a refused save must not reload the list.
        QCOMPARE(f.requestsTo(kYears), 1);
        // A blank name sends nothing more; the name field wears its mark and has the keyboard,
        // so the name typed next lands in it.
        typeInto(f.field(QStringLiteral("alumnusNameField")), QStringLiteral("  "));
        click(sheet()->saveButton());
        QVERIFY(sheet());
        QCOMPARE(f.backend->requests().back().method, QByteArray("PUT"));
        QLineEdit *name = f.field(QStringLiteral("alumnusNameField"));
        QTRY_VERIFY(name->hasFocus());
        QVERIFY(name->property("error").toBool());
        // Typed into the window, not the field, so the letters land wherever the focus really is.
        typeInWindow(sheet(), QStringLiteral("Fa"));
        // The two spaces are still there and the letters follow them: the refusal neither cleared
        // nor selected the text. Typing also takes the mark away.
        QCOMPARE(name->text(), QStringLiteral("  Fa"));
        QVERIFY(!name->property("error").toBool());
    }

    // An empty toast stands for no error message. The status plays no part in the cancelled row,
    // where no DELETE is sent.
    void removal_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("removed") << true << 200 << "";
        QTest::newRow("cancelled") << false << 200 << "";
        QTest::newRow("refused") << true << 403 << "You are not allowed to manage alumni.";
    }
    void removal()
    {
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(QString, toast);
        QVERIFY(open());
        const QString path = kAlumni + QStringLiteral("/2");
        f.backend->on("DELETE", path, CannedReply::json(status == 200 ? envelope(nullptr) : Json{{"success", false}, {"message", ss(toast)}}, status));
        // The answer has to be ready before the menu action asks its question.
        Dialogs::preload(confirm ? Dialogs::Answer::yes() : Dialogs::Answer::no());
        chooseFromMenu(1, QStringLiteral("alumnusMenuDelete"));
        QTRY_COMPARE(Dialogs::asked().size(), 1);
        QCOMPARE(Dialogs::asked().first().title, QStringLiteral("Remove from Alumni"));
        QCOMPARE(Dialogs::asked().first().text, QStringLiteral("Remove \"Rohan Mehta\" from alumni?"));
        if (!confirm) {
            // Without a wait, the missing DELETE could simply be one that hasn't arrived yet.
            settle();
            QVERIFY(!lastWith("DELETE", path));
            return;
        }
        QTRY_VERIFY(lastWith("DELETE", path));
        if (toast.isEmpty()) {
            // A removal reloads the list, making two loads; a refusal below shows its message and
            // leaves the count at 1.
            QTRY_COMPARE(f.requestsTo(kYears), 2);
        } else {
            QTRY_COMPARE(toastText(), toast);
            QCOMPARE(f.requestsTo(kYears), 1);
        }
    }

    // A second press while a removal runs neither asks nor sends again.
    void removalOnce()
    {
        QVERIFY(open());
        const QString path = kAlumni + QStringLiteral("/2");
        CannedReply removed = CannedReply::json(envelope(nullptr));
        removed.held = true;
        f.backend->on("DELETE", path, removed);
        // Two answers are prepared, so a second question would be answered and counted, and the
        // check for one question would fail.
        Dialogs::preload(Dialogs::Answer::yes());
        Dialogs::preload(Dialogs::Answer::yes());
        chooseFromMenu(1, QStringLiteral("alumnusMenuDelete"));
        QTRY_VERIFY(lastWith("DELETE", path));
        // The first DELETE has arrived but its reply is held, so this press falls within the
        // running removal.
        chooseFromMenu(1, QStringLiteral("alumnusMenuDelete"));
        QCOMPARE(Dialogs::asked().size(), 1);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(f.requestsTo(kYears), 2);
        // Counted at the end, after the reload, so a late second DELETE has had time to arrive.
        int deletes = 0;
        for (const RecordedRequest &r : f.backend->requests())
            deletes += r.method == "DELETE" && r.path == path;
        QCOMPARE(deletes, 1);
    }

    void chosenYearOutlivesItsLastAlumnus()
    {
        QVERIFY(open());
        click(f.find<QPushButton>(QStringLiteral("alumniYear_2020")));
        QTRY_COMPARE(shownNames(), QStringList{"Farah Khan"});
        // Takes out Farah, index 2, together with the 2020 entry, index 0, so the reload brings
        // neither a person nor a chip for that year.
        f.backend->on("DELETE", kAlumni + QStringLiteral("/3"), [this](const RecordedRequest &) {
            m_people.erase(2);
            m_years.erase(0);
            return CannedReply::json(envelope(nullptr));
        });
        Dialogs::preload(Dialogs::Answer::yes());
        // The list is filtered to 2020, so Farah is in row 0 here, not in row 2.
        chooseFromMenu(0, QStringLiteral("alumnusMenuDelete"));
        QTRY_COMPARE(chipLabels(), (QStringList{"All Years", "2019 (42)"}));
        QTRY_VERIFY(!screen()->isLoading());
        QStringList checked;
        chipLabels(&checked);
        // No chip is checked, not even "All Years", because the chosen year is still 2020 and has
        // no chip any more. The reload still asks for 2020, which gives the title's 0 and the
        // empty panel.
        QCOMPARE(checked, QStringList{});
        QCOMPARE(screen()->chosenYear(), std::optional<QString>(QStringLiteral("2020")));
        QCOMPARE(title(), QStringLiteral("Alumni Directory (0)"));
        auto *empty = f.find<EmptyState>(QStringLiteral("alumniEmpty"));
        QVERIFY(empty->isVisible());
        // The empty panel's action opens the sheet.
        click(empty->actionButton());
        QTRY_VERIFY(sheet());
    }

    void avatarOfAnAlumnusWithoutName()
    {
        // A record with no name key at all. The avatar falls back to the letter A, while the title
        // stays empty and is not filled with a substitute.
        m_people = Json::array({Json{{"id", 4}, {"graduation_year", 2022}}});
        QVERIFY(open());
        const ActionCard card = screen()->list()->cardDelegate()->cardAt(screen()->records()->index(0, 0));
        QCOMPARE(card.avatarText, QStringLiteral("A"));
        QCOMPARE(card.title, QString());
        QCOMPARE(card.titleBadge, QStringLiteral("2022"));
    }
};

QB_TEST_MAIN(TestAlumniScreen)
#include "test_alumni_screen.moc"
