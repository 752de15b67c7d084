// The online tests workspace against a loopback backend, driven as a teacher: a busy day paged
// ten at a time, the editor creating and editing tests (classes, questions, the body sent),
// where the list stands after a save, its refusals and failures, delete and the results sheet.
#include "screens/academics/day_pagers.h"
#include "screens/academics/online_test_editor.h"
#include "screens/academics/online_test_widgets.h"
#include "screens/academics/online_tests_screen.h"
#include "screens/screen_fixture.h"
#include "widgets/app_feedback.h"
#include "services/school_api_service.h"
#include "widgets/elided_label.h"
#include "support/in_view.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "support/sheet_head.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Lets QTest's data table carry a Json column, as editFilledFromDetail_data does: addColumn and
// QFETCH handle a column's type through Qt's meta-type system.
Q_DECLARE_METATYPE(qb::Json)

namespace {

// The text of the toast now on screen. No toast and a toast without its message label both give an
// empty string, so a test can poll this with QTRY_COMPARE until the wanted text appears.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// A local time as the backend writes it, without an offset, counted from the day of the run, so
// the rows stay today's whenever the tests run. On 4 March, moment(-1, 9) gives 3 March at
// "09:00:00".
QString moment(int dayOffset, int hour, int minute = 0)
{
    return QDateTime(QDate::currentDate().addDays(dayOffset), QTime(hour, minute)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// 23 tests today (newest has the highest number), one yesterday and one in two days.
Json busyList()
{
    Json rows = Json::array();
    // The time grows with i, ten minutes a step and four steps to the hour: test 1 is at 07:10,
    // test 3 at 07:30, test 4 at 08:00 and test 23 at 12:30. No two share a time, so newest first
    // has one possible order, Quiz 23 down to Quiz 1.
    for (int i = 1; i <= 23; ++i)
        rows.push_back(Json{{"id", i}, {"title", "Quiz " + std::to_string(i)}, {"description", "Day quiz"},
                            {"created_at", ss(moment(0, 7 + i / 4, (i % 4) * 10))}});
    // These two carry starts_at and no created_at, so the pager has to take their day from
    // starts_at. Tomorrow is left without a test, which gives busyDayPagesTenAtATime an empty day
    // in a list that is not empty.
    rows.push_back(Json{{"id", 30}, {"title", "Yesterday's quiz"}, {"starts_at", ss(moment(-1, 9))}});
    rows.push_back(Json{{"id", 31}, {"title", "Later quiz"}, {"starts_at", ss(moment(2, 9))}});
    return Json{{"success", true}, {"data", rows}};
}

// Class 9 has an empty section on purpose: its label must come out as "Class 9", where the others
// read "Class 3 - A" and "Class 7 - B".
Json classRows()
{
    return Json{{"success", true},
                {"data", Json::array({Json{{"id", 3}, {"name", "Class 3"}, {"section", "A"}},
                                      Json{{"id", 7}, {"name", "Class 7"}, {"section", "B"}},
                                      Json{{"id", 9}, {"name", "Class 9"}, {"section", ""}}})}};
}


// Scrolls the sheet or page that holds widget until it is in view, then clicks it.
void clickInView(QWidget *widget)
{
    // QVERIFY2 returns from this helper only. The test is marked as failed, but its body runs on
    // after the call.
    QVERIFY2(widget, "nothing to click");
    // Climbs the parents to the nearest scroll area and stops there; an outer one is left where it
    // is. A widget outside any scroll area is clicked where it stands.
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(widget, 0, 20);
            break;
        }
    // Lets the scrolling and any pending layout take effect first, so that the click lands on the
    // widget's new position.
    QCoreApplication::processEvents();
    click(widget);
}

} // namespace

// Each test opens the page with openAs, which must come first because it sets up the fixture and
// its replies, then drives widgets found by object name and checks both what is shown and what the
// backend recorded. Replies are registered before the press that needs them. Widgets are mostly
// looked up again through the helpers, since sheets and tiles come and go.
class OnlineTestsScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // Opens the page signed in as role, with list as the backend's answer. Returns null when the
    // page does not open or the current page is of another type, so callers verify the result
    // before going on.
    OnlineTestsScreen *openAs(const char *role, const Json &list = busyList())
    {
        f.setUp();
        // Both replies are in place before the page opens, so its first load already finds the
        // list.
        f.backend->on("GET", QStringLiteral("/api/online-tests"), CannedReply::json(list));
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(classRows()));
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        // The fixture keeps the provider in f.auth and the page is built from a reference to it,
        // so the provider has to live as long as the page does.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/online-tests"), [auth] { return new OnlineTestsScreen(*auth); }))
            return nullptr;
        return qobject_cast<OnlineTestsScreen *>(f.navigator->currentPage());
    }

    // Looks the tiles up afresh on each call, because paging and reloading change them; a pointer
    // kept from an earlier call may be stale. It is empty while the list is not there, which lets
    // QTRY checks poll it. The tests read the first tile as the top one of the list.
    QList<TestTile *> tiles() const
    {
        auto *list = f.find<QWidget>(QStringLiteral("onlineTestTiles"));
        return list ? list->findChildren<TestTile *>() : QList<TestTile *>{};
    }
    // Empty when there is no button, which is how the tests see that the whole day is shown.
    QString loadMoreText() const
    {
        auto *list = f.find<QWidget>(QStringLiteral("onlineTestTiles"));
        auto *button = list ? list->findChild<QPushButton *>(QStringLiteral("onlineTestsLoadMore")) : nullptr;
        return button ? button->text() : QString();
    }
    // The first tile with this exact title, or null. Only the tiles loaded so far are searched, so
    // a test beyond the first ten is not found until more are loaded.
    TestTile *tileTitled(const QString &title) const
    {
        for (TestTile *tile : tiles())
            if (tile->title() == title)
                return tile;
        return nullptr;
    }
    // The last request of method to path.
    const RecordedRequest *sentTo(const QByteArray &method, const QString &path) const
    {
        // Stays null until a request matches, so a QTRY check can wait on it. The path is compared
        // whole: a PUT to "/api/online-tests/5" does not count as one to "/api/online-tests".
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method && r.path == path)
                found = &r;
        return found;
    }
    // Null while no editor sheet is open, so the tests wait on editor() for its opening and on
    // !editor() for its closing.
    OnlineTestEditor *editor() const { return f.find<OnlineTestEditor>(QStringLiteral("onlineTestEditor")); }

private slots:
    // QTest runs this after each test function and each data row, failed ones too, so the next
    // openAs starts from a fixture that was torn down.
    void cleanup()
    {
        // The time-outs are set on the service class and not on the fixture, so the 300 ms of
        // failedSavesAreNamed would otherwise carry over into the tests after it.
        SchoolApiService::setTimeouts({});
        f.tearDown();
    }

    // 10, 20, 23 with "Load more (13)", "Load more (3)", then none; another day and back starts
    // again at 10; none of it asks the backend again.
    void busyDayPagesTenAtATime()
    {
        OnlineTestsScreen *screen = openAs("teacher");
        QVERIFY(screen);
        // The list arrives over a real loopback connection, so the first check has to wait for it;
        // the checks right after it can then compare at once.
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
        auto *pager = f.find<OnlineDatePager>(QStringLiteral("onlineTestsPager"));
        // The line counts the whole day, not the ten tiles shown so far.
        QCOMPARE(pager->countLine(), QStringLiteral("23 tests"));
        QCOMPARE(tiles().first()->title(), QStringLiteral("Quiz 23"));
        QCOMPARE(loadMoreText(), QStringLiteral("Load more (13)"));
        click(f.find<QWidget>(QStringLiteral("onlineTestTiles"))->findChild<QPushButton *>(QStringLiteral("onlineTestsLoadMore")));
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 20, 15000);
        QCOMPARE(loadMoreText(), QStringLiteral("Load more (3)"));
        click(f.find<QWidget>(QStringLiteral("onlineTestTiles"))->findChild<QPushButton *>(QStringLiteral("onlineTestsLoadMore")));
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 23, 15000);
        QCOMPARE(loadMoreText(), QString());

        click(pager->previousButton());
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 1, 15000);
        QCOMPARE(pager->countLine(), QStringLiteral("1 test"));
        QCOMPARE(tiles().first()->title(), QStringLiteral("Yesterday's quiz"));
        click(pager->nextButton());
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
        QCOMPARE(loadMoreText(), QStringLiteral("Load more (13)"));
        // From today to tomorrow, which has no tests: the notice is the one for an empty day, not
        // the "onlineTestsEmpty" shown when the backend has no tests at all.
        click(pager->nextButton());
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("onlineTestsDayEmpty")), 15000);
        QCOMPARE(pager->countLine(), QStringLiteral("0 tests"));
        QCOMPARE(screen->workspace()->selectedDate(), QDate::currentDate().addDays(1));
        // Counts requests of any method to this path. One means that paging and both changes of
        // day worked from the list already loaded.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/online-tests")), 1);
        QVERIFY(f.find<QWidget>(QStringLiteral("onlineTestsAddButton"))->isVisible());
    }

    // Goes from an empty list to a failed refresh on one page, so the failure notice has to take
    // the place of the empty one.
    void noTestsAtAllAndFailure()
    {
        OnlineTestsScreen *screen = openAs("admin", Json{{"success", true}, {"data", Json::array()}});
        QVERIFY(screen);
        // The first half guards the second: find gives null until the widget exists, and isVisible
        // must not be called on that.
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("onlineTestsEmpty")) && f.find<QWidget>(QStringLiteral("onlineTestsEmpty"))->isVisible(), 15000);
        // Registered again for the same method and path, so the refresh gets the 500 where the
        // first load got the empty list.
        f.backend->on("GET", QStringLiteral("/api/online-tests"), CannedReply::json(Json{{"success", false}, {"message", "Server busy"}}, 500));
        click(f.find<QWidget>(QStringLiteral("onlineTestsRefreshButton")));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("onlineTestsFailed")) && f.find<QWidget>(QStringLiteral("onlineTestsFailed"))->isVisible(), 15000);
    }

    // Classes ticked 7 then 3, two questions: the body in the issue's order, then the sheet
    // closes and the list is loaded again on today.
    void createWithClassesAndQuestions()
    {
        OnlineTestsScreen *screen = openAs("teacher");
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
        // Creating posts to the same path as the list is read from, so only the method tells the
        // two apart, and requestsTo counts both.
        f.backend->on("POST", QStringLiteral("/api/online-tests"), CannedReply::json(Json{{"success", true}, {"data", {{"id", 50}}}}, 201));
        click(f.find<QWidget>(QStringLiteral("onlineTestsAddButton")));
        QTRY_VERIFY_WITH_TIMEOUT(editor(), 15000);
        QCOMPARE(f.find<QLabel>(QStringLiteral("onlineTestEditorTitle"))->text(), QStringLiteral("Create Test"));
        QCOMPARE(f.find<QPushButton>(QStringLiteral("onlineTestSaveButton"))->text(), QStringLiteral("Create"));
        auto *classes = f.find<OnlineClassTargetField>(QStringLiteral("classTargetField"));
        QCOMPARE(classes->shownText(), QStringLiteral("Select classes"));
        click(classes);
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QCheckBox>(QStringLiteral("classTargetPickerRow7")), 15000);
        // With only three classes the picker keeps its search box hidden.
        QVERIFY(!f.find<QWidget>(QStringLiteral("classTargetPickerSearch"))->isVisible());
        f.find<QCheckBox>(QStringLiteral("classTargetPickerRow7"))->click();
        // Waits for the row again after the first tick instead of using one found earlier, as the
        // picker may have changed its rows.
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QCheckBox>(QStringLiteral("classTargetPickerRow3")), 15000);
        f.find<QCheckBox>(QStringLiteral("classTargetPickerRow3"))->click();
        // The shown names follow the order of the class list, 3 before 7, although 7 was ticked
        // first. The ids in the body below keep the order of ticking.
        QTRY_COMPARE_WITH_TIMEOUT(classes->shownText(), QStringLiteral("Class 3 - A, Class 7 - B"), 15000);
        // The picker is closed before the form is used, so it no longer lies over the sheet when
        // the fields and buttons are pressed.
        classes->picker().close();

        // The spaces around the title, and around the duration below, must be gone from the body:
        // " 25 " is sent as the number 25.
        typeInto(f.field(QStringLiteral("onlineTestTitleField")), QStringLiteral(" Weekly quiz "));
        f.find<QPlainTextEdit>(QStringLiteral("onlineTestDescriptionField"))->setPlainText(QStringLiteral("Chapters 1 and 2"));
        typeInto(f.field(QStringLiteral("onlineTestDurationField")), QStringLiteral(" 25 "));
        // A new test starts with one question already there. Field names repeat in every question,
        // so each lookup goes through that question's own widget; a search of the whole page could
        // find the wrong one.
        auto *first = f.find<QWidget>(QStringLiteral("questionEditor0"));
        typeInto(first->findChild<QLineEdit *>(QStringLiteral("questionField")), QStringLiteral("2 + 2?"));
        typeInto(first->findChild<QLineEdit *>(QStringLiteral("optionAField")), QStringLiteral("3"));
        typeInto(first->findChild<QLineEdit *>(QStringLiteral("optionBField")), QStringLiteral("4"));
        first->findChild<QComboBox *>(QStringLiteral("correctOptionField"))->setCurrentText(QStringLiteral("B"));
        clickInView(f.find<QWidget>(QStringLiteral("onlineTestAddQuestion")));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("questionEditor1")), 15000);
        auto *second = f.find<QWidget>(QStringLiteral("questionEditor1"));
        // Only option C is filled in here; the body must still carry A, B and D as empty strings.
        typeInto(second->findChild<QLineEdit *>(QStringLiteral("questionField")), QStringLiteral("Capital of India?"));
        typeInto(second->findChild<QLineEdit *>(QStringLiteral("optionCField")), QStringLiteral("New Delhi"));
        second->findChild<QComboBox *>(QStringLiteral("correctOptionField"))->setCurrentText(QStringLiteral("C"));

        // Another day is shown when the save ends: it comes back to today.
        screen->workspace()->shiftSelectedDate(-1);
        clickInView(f.find<QWidget>(QStringLiteral("onlineTestSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(sentTo("POST", QStringLiteral("/api/online-tests")), 15000);
        const Json sent = sentTo("POST", QStringLiteral("/api/online-tests"))->json();
        // Compares the whole text, so the order of the keys counts as well as their values.
        // class_id is the first id ticked, 7, while class_names starts with Class 3.
        QCOMPARE(QString::fromStdString(dumpJson(sent)),
                 QStringLiteral(R"({"all_classes":false,"class_ids":[7,3],"class_names":"Class 3 - A, Class 7 - B","class_id":7,)"
                                R"("title":"Weekly quiz","description":"Chapters 1 and 2","duration_minutes":25,"questions":[)"
                                R"({"question":"2 + 2?","option_a":"3","option_b":"4","option_c":"","option_d":"","correct_option":"B"},)"
                                R"({"question":"Capital of India?","option_a":"","option_b":"","option_c":"New Delhi","option_d":"","correct_option":"C"}]})"));
        QTRY_VERIFY_WITH_TIMEOUT(!editor(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/online-tests")), 3, 15000); // list, create, list
        QCOMPARE(screen->workspace()->selectedDate(), QDate::currentDate());
    }

    // Scrolled down today's tests, the teacher creates a test: the list comes back from its top.
    void theListShowsItsTopAfterAnAdd()
    {
        // Shared by the two handlers below: the POST adds a row and the next GET returns it, as a
        // real backend would. Each handler holds its own reference, so the rows outlive this
        // function's local variable.
        auto rows = std::make_shared<Json>(busyList()["data"]);
        QVERIFY(openAs("teacher"));
        f.backend->on("GET", QStringLiteral("/api/online-tests"), [rows](const RecordedRequest &) {
            return CannedReply::json(Json{{"success", true}, {"data", *rows}});
        });
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
        auto *list = f.find<QScrollArea>(QStringLiteral("onlineTestsList"));
        // The list has to be really scrolled before the save, or finding it at the top afterwards
        // would prove nothing. The result tests as false, with a reason, when the scrolling
        // failed.
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        // The reload brings the new test, the newest of the day.
        f.backend->on("POST", QStringLiteral("/api/online-tests"), [rows](const RecordedRequest &) {
            // 23:50 is later than Quiz 23's 12:30, so the new test sorts to the top of today.
            rows->push_back(Json{{"id", 50}, {"title", "Weekly quiz"}, {"created_at", ss(moment(0, 23, 50))}});
            return CannedReply::json(Json{{"success", true}, {"data", {{"id", 50}}}}, 201);
        });
        click(f.find<QWidget>(QStringLiteral("onlineTestsAddButton")));
        QTRY_VERIFY_WITH_TIMEOUT(editor(), 15000);
        auto *classes = f.find<OnlineClassTargetField>(QStringLiteral("classTargetField"));
        click(classes);
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QCheckBox>(QStringLiteral("classTargetPickerRow7")), 15000);
        f.find<QCheckBox>(QStringLiteral("classTargetPickerRow7"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(classes->shownText(), QStringLiteral("Class 7 - B"), 15000);
        classes->picker().close();
        typeInto(f.field(QStringLiteral("onlineTestTitleField")), QStringLiteral("Weekly quiz"));
        clickInView(f.find<QWidget>(QStringLiteral("onlineTestSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!editor(), 15000);
        // The list may have no tiles for a moment while it reloads, so emptiness is checked before
        // first() is called.
        QTRY_VERIFY_WITH_TIMEOUT(!tiles().isEmpty() && tiles().first()->title() == QStringLiteral("Weekly quiz"), 15000);
        // Lets layout and scrolling that are still queued finish, so the position is measured once
        // it has settled.
        QVERIFY(drainEvents());
        // Gives an empty string when the first tile stands at the top of the list, otherwise the
        // reason for the failure message.
        const QString top = notAtTop(list, tiles().first());
        QVERIFY2(top.isEmpty(), qPrintable(top));
    }

    // A title but no class: the refusal must come before any request goes out, and the sheet must
    // stay open with what was typed.
    void noTargetSendsNothing()
    {
        OnlineTestsScreen *screen = openAs("admin");
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
        click(f.find<QWidget>(QStringLiteral("onlineTestsAddButton")));
        QTRY_VERIFY_WITH_TIMEOUT(editor(), 15000);
        typeInto(f.field(QStringLiteral("onlineTestTitleField")), QStringLiteral("Untargeted"));
        clickInView(f.find<QWidget>(QStringLiteral("onlineTestSaveButton")));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Select at least one class or All classes"), 15000);
        // Still only the request that loaded the list. It is checked after the toast, when the
        // press has been handled.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/online-tests")), 1);
        QVERIFY(editor());
        QVERIFY(!editor()->isSaving());
    }

    // Edit: the sheet is filled from the detail; the save is a PUT of the test's own path.
    void editFilledFromDetail_data()
    {
        // Each row holds a detail as the backend may send it, the text the class field must show,
        // and the start of the body that saving it unchanged must send, without the opening brace.
        QTest::addColumn<Json>("test");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("targets");
        // class_ids comes as the text "[7, 9]" and must go back as a real array, with 7, its first
        // id, as class_id.
        QTest::newRow("ids from a bracketed text")
            << Json{{"id", 5}, {"title", "Old quiz"}, {"description", "Revise"}, {"duration_minutes", 15}, {"class_ids", "[7, 9]"}}
            << "Class 7 - B, Class 9" << R"("all_classes":false,"class_ids":[7,9],"class_names":"Class 7 - B, Class 9","class_id":7)";
        // The text "yes" counts as true. The body then names no class: class_ids is empty and
        // class_id is null.
        QTest::newRow("all_classes yes")
            << Json{{"id", 5}, {"title", "Old quiz"}, {"description", "Revise"}, {"duration_minutes", 15}, {"all_classes", "yes"}, {"class_ids", Json::array()}}
            << "All Classes" << R"("all_classes":true,"class_ids":[],"class_names":"All Classes","class_id":null)";
        // With no class_ids at all, the single class_id "3" becomes both the list [3] and the
        // number 3.
        QTest::newRow("a class_id as text")
            << Json{{"id", 5}, {"title", "Old quiz"}, {"description", "Revise"}, {"duration_minutes", 15}, {"class_id", "3"}}
            << "Class 3 - A" << R"("all_classes":false,"class_ids":[3],"class_names":"Class 3 - A","class_id":3)";
    }
    void editFilledFromDetail()
    {
        QFETCH(Json, test);
        QFETCH(QString, shown);
        QFETCH(QString, targets);
        // The list row has neither duration nor classes, so the values checked in the sheet can
        // only come from the detail reply.
        OnlineTestsScreen *screen = openAs("teacher", Json{{"success", true}, {"data", Json::array({Json{{"id", 5}, {"title", "Old quiz"}, {"created_at", ss(moment(0, 8))}}})}});
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 1, 15000);
        // The correct option is a small "c" here; the sheet must show it as "C" and send it back
        // as "C".
        const Json questions = Json::array({Json{{"id", 1}, {"question", "Pick c"}, {"option_a", "a"}, {"option_b", "b"}, {"option_c", "c"}, {"option_d", "d"}, {"correct_option", "c"}}});
        f.backend->on("GET", QStringLiteral("/api/online-tests/5"), CannedReply::json(Json{{"success", true}, {"data", {{"test", test}, {"questions", questions}}}}));
        f.backend->on("PUT", QStringLiteral("/api/online-tests/5"), CannedReply::json(Json{{"success", true}, {"data", test}}));
        click(tiles().first()->editButton());
        QTRY_VERIFY_WITH_TIMEOUT(editor(), 15000);
        QCOMPARE(f.find<QLabel>(QStringLiteral("onlineTestEditorTitle"))->text(), QStringLiteral("Edit Test"));
        QCOMPARE(f.field(QStringLiteral("onlineTestTitleField"))->text(), QStringLiteral("Old quiz"));
        QCOMPARE(f.field(QStringLiteral("onlineTestDurationField"))->text(), QStringLiteral("15"));
        QCOMPARE(f.find<OnlineClassTargetField>(QStringLiteral("classTargetField"))->shownText(), shown);
        auto *question = f.find<QWidget>(QStringLiteral("questionEditor0"));
        QCOMPARE(question->findChild<QLineEdit *>(QStringLiteral("questionField"))->text(), QStringLiteral("Pick c"));
        QCOMPARE(question->findChild<QComboBox *>(QStringLiteral("correctOptionField"))->currentText(), QStringLiteral("C"));
        QCOMPARE(f.find<QPushButton>(QStringLiteral("onlineTestSaveButton"))->text(), QStringLiteral("Save"));
        clickInView(f.find<QWidget>(QStringLiteral("onlineTestSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(sentTo("PUT", QStringLiteral("/api/online-tests/5")), 15000);
        const QString body = QString::fromStdString(dumpJson(sentTo("PUT", QStringLiteral("/api/online-tests/5"))->json()));
        // Built as brace, targets, comma. The comma ends the match at a whole value: without it, a
        // class_id of 3 would also match 30.
        QVERIFY2(body.startsWith(QLatin1Char('{') + targets + QLatin1Char(',')), qPrintable(body));
        QVERIFY2(body.contains(QStringLiteral(R"("correct_option":"C")")), qPrintable(body));
        QTRY_VERIFY_WITH_TIMEOUT(!editor(), 15000);
    }

    // A save that fails other than by the backend's refusal (here a time-out) is named, and the
    // sheet can save again; the backend's refusal shows its own text.
    void failedSavesAreNamed()
    {
        OnlineTestsScreen *screen = openAs("teacher");
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
        // Set after the list has loaded, so the short limit is meant for the save alone. It keeps
        // the wait for the time-out brief.
        SchoolApiService::setTimeouts({.requestMs = 300});
        CannedReply silent;
        // The backend takes the request and does not answer, so the save can only end by its
        // time-out.
        silent.never = true;
        f.backend->on("POST", QStringLiteral("/api/online-tests"), silent);
        click(f.find<QWidget>(QStringLiteral("onlineTestsAddButton")));
        QTRY_VERIFY_WITH_TIMEOUT(editor(), 15000);
        click(f.find<OnlineClassTargetField>(QStringLiteral("classTargetField")));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QCheckBox>(QStringLiteral("classTargetPickerAll")), 15000);
        f.find<QCheckBox>(QStringLiteral("classTargetPickerAll"))->click();
        // Ticking all classes takes the rows of single classes out of the picker, so a row's
        // absence shows that the tick was handled.
        QTRY_VERIFY_WITH_TIMEOUT(!f.find<QCheckBox>(QStringLiteral("classTargetPickerRow3")), 15000);
        f.find<OnlineClassTargetField>(QStringLiteral("classTargetField"))->picker().close();
        clickInView(f.find<QWidget>(QStringLiteral("onlineTestSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(editor()->isSaving(), 15000);
        QCOMPARE(f.find<QPushButton>(QStringLiteral("onlineTestSaveButton"))->text(), QStringLiteral("Saving..."));
        // While the save is under way the sheet cannot be dismissed, so its outcome still has a
        // sheet to come back to.
        QVERIFY(!editor()->handle().isDismissible());
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->isSaving(), 10000);
        // Only that something is said is checked, as the wording for a time-out is not fixed here,
        // unlike the backend's own text below.
        QVERIFY(!toastText().isEmpty());
        QCOMPARE(f.find<QPushButton>(QStringLiteral("onlineTestSaveButton"))->text(), QStringLiteral("Create"));
        QVERIFY(editor()->handle().isDismissible());

        // Back to the normal limits before the second attempt, so that the 422 is read and not cut
        // off by the 300 ms.
        SchoolApiService::setTimeouts({});
        f.backend->on("POST", QStringLiteral("/api/online-tests"),
                      CannedReply::json(Json{{"success", false}, {"message", "The title field is required."}}, 422));
        clickInView(f.find<QWidget>(QStringLiteral("onlineTestSaveButton")));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("The title field is required."), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->isSaving(), 15000);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/online-tests")), 3); // list and two attempts to save
    }

    // Deletes from yesterday's page, so the return to today can be told apart from a view that
    // simply stayed where it was.
    void deleteBringsTheViewBackToToday()
    {
        OnlineTestsScreen *screen = openAs("teacher");
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
        f.backend->on("DELETE", QStringLiteral("/api/online-tests/30"), CannedReply::json(Json{{"success", true}, {"message", "Online test deleted successfully"}}));
        click(f.find<OnlineDatePager>(QStringLiteral("onlineTestsPager"))->previousButton());
        QTRY_VERIFY_WITH_TIMEOUT(tileTitled(QStringLiteral("Yesterday's quiz")), 15000);
        click(tileTitled(QStringLiteral("Yesterday's quiz"))->deleteButton());
        // Waits for a request to the test's own path; its method is checked next, since a detail
        // request would use the same path.
        QTRY_VERIFY_WITH_TIMEOUT(f.lastTo(QStringLiteral("/api/online-tests/30")), 15000);
        QCOMPARE(f.lastTo(QStringLiteral("/api/online-tests/30"))->method, QByteArray("DELETE"));
        // The first load and the reload that follows the delete. The delete went to another path
        // and is not counted.
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/online-tests")), 2, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(screen->workspace()->selectedDate(), QDate::currentDate(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
    }

    // A refused delete names the refusal and leaves the list as it was.
    void refusedDeleteIsNamed()
    {
        OnlineTestsScreen *screen = openAs("teacher");
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
        // Test 23 is the newest, so it is the first tile, the one pressed below.
        f.backend->on("DELETE", QStringLiteral("/api/online-tests/23"),
                      CannedReply::json(Json{{"success", false}, {"message", "This test has attempts and cannot be deleted."}}, 422));
        click(tiles().first()->deleteButton());
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("This test has attempts and cannot be deleted."), 15000);
        // A refused delete does not load the list again: the count stays at the first load.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/online-tests")), 1);
        QCOMPARE(tiles().size(), 10);
    }

    // An id from the backend is one segment of the path, whatever it holds; an id that cannot
    // be one ("..", which the request layer would fold into "/api") is not sent at all.
    void testIdsAreOneSegment_data()
    {
        // An empty rawPath means that nothing may be sent for this id. Otherwise it is the path as
        // it goes over the wire, with "/" as %2F, "?" as %3F and "=" as %3D.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("rawPath");
        QTest::newRow("a slash") << "5/results" << QByteArray("/api/online-tests/5%2Fresults");
        QTest::newRow("a question mark") << "5?x=1" << QByteArray("/api/online-tests/5%3Fx%3D1");
        QTest::newRow("two dots") << ".." << QByteArray();
        QTest::newRow("one dot") << "." << QByteArray();
    }
    void testIdsAreOneSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, rawPath);
        // The id is sent as text, not as a number, which is how it can hold such characters.
        OnlineTestsScreen *screen = openAs("teacher", Json{{"success", true}, {"data", Json::array({Json{{"id", ss(id)}, {"title", "Odd id"}, {"created_at", ss(moment(0, 8))}}})}});
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 1, 15000);
        // Answers any request that has no reply of its own, so a wrongly built path would still
        // succeed and be seen in the recorded paths instead of failing on the way.
        f.backend->otherwise([](const RecordedRequest &) { return CannedReply::json(Json{{"success", true}, {"message", "ok"}}); });
        // The paths of all requests of one method, in order. They are put in capitals, as is the
        // expected one, because the hex digits of an escape may be written either way: %2f and %2F
        // are the same.
        const auto sent = [this](const QByteArray &method) {
            QList<QByteArray> paths;
            for (const RecordedRequest &r : f.backend->requests())
                if (r.method == method)
                    paths << r.rawPath.toUpper();
            return paths;
        };
        click(tiles().first()->deleteButton());
        // The delete has been pressed already; the results and the detail are pressed here too, so
        // all three uses of the id are covered.
        if (rawPath.isEmpty()) {
            click(tiles().first());               // the results
            click(tiles().first()->editButton()); // the detail
            // Nothing is sent; a request that follows shows that the presses were handled.
            click(f.find<QWidget>(QStringLiteral("onlineTestsRefreshButton")));
            QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/online-tests")), 2, 15000);
            // Counts requests to any path, so an id folded into some other address would show up
            // as well. The two are the first load and the refresh.
            QCOMPARE(f.backend->count(), 2);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(sent("DELETE"), QList<QByteArray>{rawPath.toUpper()}, 15000);
    }

    // Three attempts with different gaps, sent out of order, show how a row is filled and sorted.
    void resultsSheet()
    {
        OnlineTestsScreen *screen = openAs("teacher");
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
        // Ira's section is blank, Kabir's name comes as user_name, and the third attempt has only
        // its score.
        const Json results = Json::array({Json{{"student_name", "Ira"}, {"class_name", "Class 5"}, {"section", " "}, {"score", 3}, {"total_questions", 10}},
                                          Json{{"user_name", "Kabir"}, {"class_name", "Class 5"}, {"section", "A"}, {"submitted_at", "2025-03-04 10:00"}, {"score", 9}, {"total_questions", 10}},
                                          Json{{"score", 5}, {"total_questions", 10}}});
        f.backend->on("GET", QStringLiteral("/api/online-tests/23/results"), CannedReply::json(Json{{"success", true}, {"data", results}}));
        click(tiles().first());
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("resultsSheet")), 15000);
        QStringList names, subtitles, scores;
        // findChildren lists children of one parent in their order there, so the names, subtitles
        // and scores gathered here line up and can be checked for order.
        for (auto *row : f.find<QWidget>(QStringLiteral("resultsSheet"))->findChildren<QWidget *>(QStringLiteral("resultRow"))) {
            names << row->findChild<ElidedLabel *>(QStringLiteral("resultRowName"))->text();
            subtitles << row->findChild<ElidedLabel *>(QStringLiteral("resultRowSubtitle"))->text();
            scores << row->findChild<ElidedLabel *>(QStringLiteral("resultRowScore"))->text();
        }
        // Highest score first: 9, 5, 3. An attempt without a name is shown as "Student".
        QCOMPARE(names, (QStringList{"Kabir", "Student", "Ira"}));
        // Missing or blank parts leave no stray separator: Ira's section " " gives "Class 5", and
        // the nameless attempt has an empty line.
        QCOMPARE(subtitles, (QStringList{"Class 5 - A - 2025-03-04 10:00", "", "Class 5"}));
        QCOMPARE(scores, (QStringList{"9/10", "5/10", "3/10"}));
        QVERIFY(!f.find<QWidget>(QStringLiteral("resultsSheetEmpty")));
        QVERIFY(f.find<QWidget>(QStringLiteral("sheetDragHandle")));
    }

    // Many attempts: the rows scroll under the head, which stays where it is; its ✕ closes.
    void resultsScrollUnderTheirHead()
    {
        OnlineTestsScreen *screen = openAs("teacher");
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
        Json results = Json::array();
        // Thirty rows are meant to be more than the sheet can show at once; the check on the
        // scroll bar below confirms it.
        for (int i = 0; i < 30; ++i)
            results.push_back(Json{{"student_name", "Pupil " + std::to_string(i)}, {"score", i % 10}, {"total_questions", 10}});
        f.backend->on("GET", QStringLiteral("/api/online-tests/23/results"), CannedReply::json(Json{{"success", true}, {"data", results}}));
        click(tiles().first());
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("resultsSheet")), 15000);
        auto *scroll = f.find<QScrollArea>(QStringLiteral("resultsSheetScroll"));
        QVERIFY(scroll);
        // A scroll range above zero is needed first: if everything fitted, the head would stay
        // still without proving anything.
        QTRY_VERIFY(scroll->isVisible() && scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(test::drainEvents());
        auto *close = f.find<QWidget>(QStringLiteral("resultsSheetClose"));
        // Scrolls the rows and watches the title and the close button. The text is empty when
        // neither moved, otherwise it says what did.
        const QString moved = test::headStaysWhileScrolling(scroll, {f.find<QWidget>(QStringLiteral("resultsSheetTitle")), close});
        QVERIFY2(moved.isEmpty(), qPrintable(moved));
        click(close);
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("resultsSheet")));
    }

    // A successful answer with no rows shows the notice for no attempts inside the sheet, rather
    // than a failure.
    void noAttemptsYet()
    {
        OnlineTestsScreen *screen = openAs("teacher");
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(tiles().size(), 10, 15000);
        f.backend->on("GET", QStringLiteral("/api/online-tests/23/results"), CannedReply::json(Json{{"success", true}, {"data", Json::array()}}));
        click(tiles().first());
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("resultsSheetEmpty")), 15000);
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("resultsSheetEmpty"))->text(), QStringLiteral("No attempts yet."));
    }
};

// Supplies main with the QApplication the widgets need. The moc file is included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(OnlineTestsScreenTest)
#include "test_online_tests_screen.moc"
