// Section management driven as a user would, against the loopback backend: the level list
// (rows without an id left out, missing counts as 0), the search with "Select All", the
// request on the wire with the ids in tick order, the toasts by count, the checks before
// sending, what saving disables, and the failure panel.
#include "screens/screen_fixture.h"

#include "screens/administration/admin_sections_screen.h"
#include "support/environment.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"

#include <QListWidget>
#include <QScrollBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

const QString kLevels = QStringLiteral("/api/admin/class-levels");
// Creating sections posts here, while the list of levels comes from the other path, so reloads and
// creations can be counted by path alone.
const QString kSections = QStringLiteral("/api/admin/sections");

QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

Json J(const char *text)
{
    return Json::parse(text);
}

// The rows mix the forms the screen has to read: the id "2" and the count "1" are text, 11th has
// no count and reads as 0, and the row without an id is left out. Four of the five rows remain,
// with the ids 1 to 4.
const char *const kLevelRows = R"([{"id":1,"name":"10th","section_count":2},{"id":"2","name":"11th"},{"name":"No id"},
 {"id":3,"name":"1st","section_count":"1"},{"id":4,"name":"Nursery","section_count":0}])";

} // namespace

// Every test starts with the rows set in init, and open() serves whatever m_levels holds at that
// moment. Widgets are found by object name and what went out is read from the backend's record.
class TestAdminSectionsScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    Json m_levels;

    SectionManagementScreen *screen() const { return qobject_cast<SectionManagementScreen *>(f.navigator->currentPage()); }

    // The reply is registered first because the screen loads its levels as it opens. This also
    // makes the helper unfit for a test whose first load must fail, since it would put the good
    // reply back.
    SectionManagementScreen *open()
    {
        f.backend->on("GET", kLevels, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_levels)); });
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        if (!f.open(QStringLiteral("/admin-sections"), [this] { return new SectionManagementScreen(*f.auth); }))
            return nullptr;
        SectionManagementScreen *s = screen();
        if (!QTest::qWaitFor([s] { return !s->page()->isLoading(); }, 10000))
            return nullptr;
        return s;
    }

    // An item's text is the name and the count on two lines; the line break becomes " | " so that
    // a test can write each level as one string. The change is made on a copy and does not touch
    // the list.
    QStringList listed() const
    {
        QStringList lines;
        QListWidget *list = screen()->levelList();
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text().replace(QLatin1Char('\n'), QStringLiteral(" | "));
        return lines;
    }
    // Flips the box of a level by name: a second call with the same name unticks it. It finds
    // listed levels alone, so one hidden by the search fails the test. A failure in here marks the
    // test as failed but does not stop the caller.
    void tick(const QString &name)
    {
        QListWidget *list = screen()->levelList();
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            if (item->text().section(QLatin1Char('\n'), 0, 0) == name) {
                // setCheckState works from code even on an item the user cannot tick, so the flag
                // is checked first to keep the helper to what a user could do.
                QVERIFY(item->flags() & Qt::ItemIsUserCheckable);
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                return;
            }
        }
        QFAIL("no such level");
    }
    QString counter() const { return f.find<QLabel>(QStringLiteral("sectionsCounter"))->text(); }
    int posts() const { return f.requestsTo(kSections); }

private slots:
    void init()
    {
        f.setUp();
        m_levels = J(kLevelRows);
    }
    void cleanup() { f.tearDown(); }

    void listsLevelsWithIds()
    {
        QVERIFY(open());
        QCOMPARE(listed(), (QStringList{"10th | 2 section(s)", "11th | 0 section(s)", "1st | 1 section(s)", "Nursery | 0 section(s)"}));
        QCOMPARE(counter(), QStringLiteral("0 selected"));
    }

    // Many levels: the list scrolls down, and no sideways scroll bar covers its last line.
    void longListScrollsOnlyDown()
    {
        // Twelve levels are more than the list can show at once. They have to be in place before
        // open(), which makes the first load.
        Json many = Json::array();
        for (int i = 1; i <= 12; ++i)
            many.push_back(Json{{"id", i}, {"name", "Class " + std::to_string(i)}, {"section_count", 1}});
        m_levels = many;
        QVERIFY(open());
        QListWidget *list = screen()->levelList();
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        // A sideways scroll bar would take its height from the viewport. The viewport must fill
        // the list except for the frame, which is counted once at the top and once at the bottom.
        QVERIFY(list->viewport()->height() >= list->height() - 2 * list->frameWidth());
    }

    void searchWithSelectAll_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        // A search for "10" leaves 10th alone; 11th and 1st share the digit 1 but do not contain
        // the whole text.
        QTest::newRow("10 lists the levels whose names hold it") << "10" << QStringList{"10th | 2 section(s)"};
        QTest::newRow("case and blanks do not matter") << " NURS " << QStringList{"Nursery | 0 section(s)"};
        QTest::newRow("nothing matches") << "zz" << QStringList{};
    }
    void searchWithSelectAll()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QVERIFY(open());
        typeInto(f.field(QStringLiteral("sectionsSearchField")), search);
        QCOMPARE(listed(), shown);
        // "Select All" ticks every level with an id, hidden ones too, and the counter counts them.
        click(f.find<QPushButton>(QStringLiteral("sectionsSelectAll")));
        // The selection holds integers, so the id "2" is 2 here. The result is the same for "zz",
        // where no level is listed, which shows that "Select All" does not depend on the search.
        QCOMPARE(screen()->selection(), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(counter(), QStringLiteral("4 selected"));
        for (int i = 0; i < screen()->levelList()->count(); ++i)
            QCOMPARE(screen()->levelList()->item(i)->checkState(), Qt::Checked);
        // "Clear" reaches the hidden levels as well, or the counter would not return to 0 while
        // the search is still set.
        click(f.find<QPushButton>(QStringLiteral("sectionsClear")));
        QCOMPARE(counter(), QStringLiteral("0 selected"));
    }

    void create_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("sent");   // empty: nothing sent
        QTest::addColumn<QString>("toast");
        // The ids go out in the order of the ticks: 1st has id 3 and 10th has id 1, so [3,1] is
        // sent although 10th is listed first. The blanks around the name are cut off.
        QTest::newRow("two created") << " A " << QStringList{"1st", "10th"} << QByteArray(R"({"created":[{},{}],"skipped":[]})")
                                     << QByteArray(R"({"section_name":"A","class_level_ids":[3,1]})") << "2 section(s) created";
        // The toast counts the entries of both lists in the reply: one created and one skipped.
        // The second part of the text is missing when nothing was skipped.
        QTest::newRow("one already existed") << "Maple" << QStringList{"11th", "1st"} << QByteArray(R"({"created":[{}],"skipped":[{}]})")
                                             << QByteArray(R"({"section_name":"Maple","class_level_ids":[2,3]})")
                                             << "1 section(s) created, 1 already existed";
        QTest::newRow("no lists: 0 created") << "B" << QStringList{"Nursery"} << QByteArray("{}")
                                             << QByteArray(R"({"section_name":"B","class_level_ids":[4]})") << "0 section(s) created";
        // Here a level is ticked, so the name alone stops the save; in the next row the name is
        // fine and the missing tick does.
        QTest::newRow("blank name") << "   " << QStringList{"1st"} << QByteArray("{}") << QByteArray() << "Enter a section name";
        QTest::newRow("nothing ticked") << "A" << QStringList{} << QByteArray("{}") << QByteArray() << "Select at least one class";
    }
    // Fills in the form and presses the button. When a check stops the save, there is a toast and
    // no request; otherwise the held reply leaves time to look at the form while it is saving, and
    // its release leads to the toast, an empty form and one reload.
    void create()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, ticks);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, sent);
        QFETCH(QString, toast);
        QVERIFY(open());
        f.backend->on("POST", kSections, [reply](const RecordedRequest &) {
            CannedReply r = CannedReply::json(envelope(J(reply.constData())));
            r.held = true;
            return r;
        });
        typeInto(f.field(QStringLiteral("sectionNameField")), name);
        for (const QString &level : ticks)
            tick(level);
        QSignalSpy finished(screen(), &SectionManagementScreen::saveFinished);
        auto *create = f.find<BusyButton>(QStringLiteral("sectionsCreate"));
        click(create);
        if (sent.isEmpty()) {
            // saveFinished also comes when the form is not sent, so the toast can be read right
            // after it.
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(toastText(), toast);
            QVERIFY(f.backend->settle());
            QCOMPARE(posts(), 0);
            return;
        }
        QTRY_COMPARE(posts(), 1);
        QCOMPARE(f.lastTo(kSections)->json(), J(sent.constData()));
        // Saving disables the name, the boxes, "Select All", "Clear" and the button; the search
        // and the reload stay usable.
        QVERIFY(screen()->isSaving());
        QCOMPARE(create->text(), QStringLiteral("Creating..."));
        QVERIFY(!create->isEnabled());
        QVERIFY(!f.field(QStringLiteral("sectionNameField"))->isEnabled());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("sectionsSelectAll"))->isEnabled());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("sectionsClear"))->isEnabled());
        // While saving, the items lose the flag that lets the user tick them, so the selection
        // cannot change under a request already sent.
        QVERIFY(!(screen()->levelList()->item(0)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(f.field(QStringLiteral("sectionsSearchField"))->isEnabled());
        QVERIFY(f.find<QToolButton>(QStringLiteral("sectionsReload"))->isEnabled());
        // Calls save() past the disabled button. It must do nothing while another save runs, which
        // the single request counted after the release confirms.
        launch(screen()->save());
        const int loads = f.requestsTo(kLevels);
        f.backend->releaseHeld();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(toastText(), toast);
        QCOMPARE(posts(), 1);
        QCOMPARE(f.field(QStringLiteral("sectionNameField"))->text(), QString());
        QVERIFY(screen()->selection().isEmpty());
        QTRY_COMPARE(f.requestsTo(kLevels), loads + 1);
        // The reload after a save has to end first; the field and the button's text are checked in
        // their resting state.
        QTRY_VERIFY(!screen()->page()->isLoading());
        QVERIFY(f.field(QStringLiteral("sectionNameField"))->isEnabled());
        QCOMPARE(create->text(), QStringLiteral("Create Section"));
    }

    // After a refusal the user should be able to try again at once, so the name and the tick stay
    // and the levels are not loaded again: the one request is that of the opening.
    void refusalKeepsNameAndSelection()
    {
        QVERIFY(open());
        f.backend->on("POST", kSections, CannedReply::json(Json{{"success", false}, {"message", "Section names are locked"}}, 422));
        typeInto(f.field(QStringLiteral("sectionNameField")), QStringLiteral("A"));
        tick(QStringLiteral("10th"));
        QSignalSpy finished(screen(), &SectionManagementScreen::saveFinished);
        click(f.find<BusyButton>(QStringLiteral("sectionsCreate")));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(toastText(), QStringLiteral("Section names are locked"));
        QCOMPARE(f.field(QStringLiteral("sectionNameField"))->text(), QStringLiteral("A"));
        QCOMPARE(screen()->selection(), QList<qint64>{1});
        QCOMPARE(f.requestsTo(kLevels), 1);
    }

    // Opens the page by itself, because the very first load has to fail and open() would register
    // a good reply.
    void failedLoadShowsThePanel()
    {
        f.backend->on("GET", kLevels, CannedReply::json(Json{{"success", false}, {"message", "Down for upkeep"}}, 500));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(f.open(QStringLiteral("/admin-sections"), [this] { return new SectionManagementScreen(*f.auth); }));
        QWidget *panel = nullptr;
        // The panel is looked up anew on each try, as it may not be there at first; the null check
        // comes before the question whether it is visible.
        QTRY_VERIFY((panel = f.find<QWidget>(QStringLiteral("sectionsFailure"))) && panel->isVisible());
        // Title and message are the screen's own wording and do not repeat the server's "Down for
        // upkeep".
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("serverStateTitle"))->text(), QStringLiteral("Unable to load classes"));
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("serverStateMessage"))->text(), QStringLiteral("Please refresh and try again."));
        f.backend->on("GET", kLevels, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_levels)); });
        // The reload button stays usable while the panel is up, and with the good reply registered
        // it brings back the list.
        click(f.find<QToolButton>(QStringLiteral("sectionsReload")));
        QTRY_VERIFY(screen()->levelList()->isVisible());
        QCOMPARE(screen()->levelList()->count(), 4);
    }
};

QB_TEST_MAIN(TestAdminSectionsScreen)
#include "test_admin_sections_screen.moc"
