// The loading page: placeholder, content, empty and failure panels; Retry and Refresh (button
// and F5) run the same load; the newest load wins; nothing is applied once the page is gone.
// And the top bar it puts its Refresh button in.
#include "core/async.h"
#include "core/pending_result.h"
#include "services/api_errors.h"
#include "support/environment.h"
#include "widgets/failure_bar.h"
#include "support/settle.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/server_state.h"
#include "widgets/shimmer_loading.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace qb;

namespace {

// Loads that answer when the test says so: a count of records, or a failure text.
struct Loads
{
    // One entry is added for each request a load makes, in the order asked, and entries stay after
    // they are answered. So the size counts the requests made so far, and a test can reach an
    // older load by its index.
    QList<std::shared_ptr<PendingResult>> pending;

    // The result is taken by value, so the suspended coroutine keeps its own hold on it. It
    // touches nothing else of this object, which lets a test answer a load whose page has already
    // been deleted.
    static QCoro::Task<JsonList> answer(std::shared_ptr<PendingResult> result)
    {
        const QVariant value = co_await PendingResult::wait(result);
        // The type of the answer picks the outcome: a string is thrown as the failure text, and
        // anything else is read as a count. An answer of 3 gives records with ids 0, 1 and 2, and
        // 0 gives an empty list.
        if (value.typeId() == QMetaType::QString)
            throw SchoolApiException(value.toString());
        JsonList list;
        for (int i = 0; i < value.toInt(); ++i)
            list.push_back(Json{{"id", i}});
        co_return list;
    }
    std::function<QCoro::Task<JsonList>()> load()
    {
        // The entry is appended within the call itself, before the coroutine waits, so a test can
        // check the size of pending straight after a load starts. The function holds a plain
        // pointer to this object, which must outlive whoever may call it.
        return [this] {
            pending << std::make_shared<PendingResult>();
            return answer(pending.last());
        };
    }
    // This answers the newest request only and needs at least one to exist. Once a second load has
    // started, the older one must be answered through its own entry.
    void answerLast(const QVariant &value) { pending.last()->complete(value); }

    // A load in parts, each answered when the test says so: a count of records, a failure
    // text, or -1 for the end. What part() answered is noted in taken.
    static QCoro::Task<> parts(Loads *loads, std::function<bool(JsonList &)> part, QList<bool> *taken)
    {
        // Each round asks for one part by adding a new entry, so a test must wait for pending to
        // grow before it answers again. The loads pointer is used at the start of each round, so
        // the object must live as long as part() keeps answering true.
        while (true) {
            auto next = std::make_shared<PendingResult>();
            loads->pending << next;
            const QVariant value = co_await PendingResult::wait(next);
            if (value.typeId() == QMetaType::QString)
                throw SchoolApiException(value.toString());
            // The end marker has to be handled before the count is used as a size: -1 converted to
            // size_t would be an enormous number.
            if (value.toInt() < 0)
                co_return;
            // The records are all alike, since the tests of growing loads compare only how many
            // there are.
            JsonList list(size_t(value.toInt()), Json{{"id", 1}});
            const bool more = part(list);
            // The answer is noted before it is acted on, so the false that ends the loop is in the
            // list as well.
            if (taken)
                *taken << more;
            if (!more)
                co_return;
        }
    }
};

} // namespace

// Each test of the page calls build(), starts a load, answers it through loads and then compares
// showing(), the model's row count and the page's signals. Answers are often taken up later by the
// event loop, hence the QTRY checks after them, while the effects of starting a load are checked
// at once.
class LoadingPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // The window owns the page through the widget tree, and one test deletes the page itself. The
    // guarded pointer turns null in both cases.
    QPointer<LoadingPage> page;
    // The model is a child of the page and goes with it, so this pointer must not be used after
    // the page is deleted.
    RecordListModel *records = nullptr;
    std::unique_ptr<Loads> loads;
    // Counts the calls of the show function that build() installs. Tests that install their own
    // load leave it at zero.
    int shown = 0;

    // What the page shows: "placeholder", "content", "empty" or "failure".
    QString showing() const
    {
        QWidget *current = nullptr;
        // The empty panel may be null, so each pointer is tested first. isVisible() is also false
        // while a parent is hidden, so the answer means something only once the window is shown.
        for (QWidget *w : {page->placeholder(), page->content(), page->emptyPanel(), page->failurePanel()}) {
            if (w && w->isVisible())
                current = w;
        }
        if (!current)
            return QStringLiteral("nothing");
        if (current == page->placeholder())
            return QStringLiteral("placeholder");
        if (current == page->content())
            return QStringLiteral("content");
        if (current == page->emptyPanel())
            return QStringLiteral("empty");
        return QStringLiteral("failure");
    }
    // Sets up a fresh window, page, model and set of loads, but starts no load: the test does
    // that, after connecting any spies it needs.
    void build(bool withEmptyPanel = true)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        page = new LoadingPage(window.get());
        layout->addWidget(page);
        records = new RecordListModel(page);
        auto *content = new QLabel(QStringLiteral("the list"));
        page->setContent(content);
        if (withEmptyPanel)
            page->setEmptyPanel(new ServerState(QStringLiteral("No homework yet"), QStringLiteral("Nothing is due."), 0xE922));
        loads = std::make_unique<Loads>();
        shown = 0;
        // The returned bool tells the page whether there is something to show. With three records
        // it is true; with none it is false, and the outcomes expect the empty panel if there is
        // one and the content otherwise.
        page->setLoad<JsonList>(loads->load(), [this](JsonList &rows) {
            ++shown;
            records->setRecords(std::move(rows));
            return records->rowCount() > 0;
        });
        window->resize(500, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Key shortcuts such as F5 are matched against the active window.
        window->activateWindow();
    }

private slots:
    // Qt Test runs this after each test function and each data row. The window goes first, because
    // the functions given to the page point into loads.
    void cleanup()
    {
        window.reset();
        loads.reset();
    }

    void outcomes_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("withEmptyPanel");
        QTest::addColumn<QString>("showing");
        QTest::addColumn<QString>("failure");
        QTest::newRow("records") << QVariant(3) << true << "content" << "";
        QTest::newRow("nothing to show") << QVariant(0) << true << "empty" << "";
        QTest::newRow("nothing, without an empty panel") << QVariant(0) << false << "content" << "";
        QTest::newRow("failure") << QVariant(QStringLiteral("Server said no")) << true << "failure" << "Server said no";
    }
    void outcomes()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, withEmptyPanel);
        // This local hides the method of the same name, which is why the method is called through
        // this-> below.
        QFETCH(QString, showing);
        QFETCH(QString, failure);
        build(withEmptyPanel);
        QSignalSpy finished(page.data(), &LoadingPage::loadFinished);
        page->load();
        // Checked with no wait in between: the placeholder must be up and Refresh disabled by the
        // time load() returns.
        QCOMPARE(this->showing(), QStringLiteral("placeholder"));
        QVERIFY(qobject_cast<ShimmerList *>(page->placeholder()));
        QCOMPARE(page->state(), LoadingPage::State::loading);
        QVERIFY(!page->refreshAction()->isEnabled());
        loads->answerLast(answer);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(this->showing(), showing);
        // A failed load must announce its end too, and exactly once, as the failure row goes
        // through here as well.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(page->failureText(), failure);
        QVERIFY(page->refreshAction()->isEnabled());
        if (!failure.isEmpty()) {
            // A failed load never shows the (empty) list: the panel says what went wrong.
            QCOMPARE(shown, 0);
            QCOMPARE(page->failurePanel()->findChild<QLabel *>(QStringLiteral("serverStateTitle"))->text(),
                     QStringLiteral("Unable to load"));
            QCOMPARE(page->failurePanel()->findChild<QLabel *>(QStringLiteral("serverStateMessage"))->text(), failure);
        }
    }

    // A load in parts (pages): the first part takes the placeholder's place at once and the
    // content grows as the others come, the page loading until the last; a part that fails
    // keeps the parts shown with the failure bar, or shows the failure panel when none came.
    void growingLoad_data()
    {
        QTest::addColumn<QVariantList>("parts"); // a count of records, or a failure text, each in turn
        QTest::addColumn<QString>("showing");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("failureBar");
        // The last number is the sum of the parts, 3 + 2 + 4 = 9, as the show function adds each
        // part to those before it.
        QTest::newRow("three parts") << QVariantList{3, 2, 4} << "content" << 9 << false;
        QTest::newRow("an empty first part, then records") << QVariantList{0, 2} << "content" << 2 << false;
        QTest::newRow("no records at all") << QVariantList{0} << "empty" << 0 << false;
        // The two parts that came, 3 + 2 = 5 records, stay on show beside the failure bar. In the
        // next row nothing came before the failure, so the panel is expected instead of the bar.
        QTest::newRow("a part that fails after two") << QVariantList{3, 2, QStringLiteral("Page offline")} << "content" << 5 << true;
        QTest::newRow("the first part fails") << QVariantList{QStringLiteral("Page offline")} << "failure" << 0 << false;
    }
    void growingLoad()
    {
        QFETCH(QVariantList, parts);
        QFETCH(QString, showing);
        QFETCH(int, rows);
        QFETCH(bool, failureBar);
        build();
        // Gathers the parts, as each call brings only its own records. It is captured by
        // reference, so the load must have ended before this test returns.
        JsonList held;
        page->setGrowingLoad<JsonList>(
            [this](std::function<bool(JsonList &)> part) { return Loads::parts(loads.get(), std::move(part), nullptr); },
            [this, &held](JsonList &list, bool first) {
                // The first part of a load starts the list afresh, so loading again would not add
                // to the records of the load before.
                if (first)
                    held.clear();
                held.insert(held.end(), list.begin(), list.end());
                records->setRecords(held);
                return records->rowCount() > 0;
            });
        page->load();
        QCOMPARE(this->showing(), QStringLiteral("placeholder"));
        int given = 0;
        int sum = 0;
        for (const QVariant &part : std::as_const(parts)) {
            // The next part is asked for only after the previous one was taken. Answering sooner
            // would complete the old entry a second time. For three parts the sizes waited for are
            // 1, 2 and 3, and then 4 for the end marker.
            QTRY_COMPARE(loads->pending.size(), given + 1);
            loads->answerLast(part);
            ++given;
            // given has already been raised, so this skips the last part, whose result is compared
            // after the loop. A failure text is skipped too, as it adds no rows.
            if (part.typeId() == QMetaType::Int && given < parts.size()) {
                // Shown at once, the rest still coming.
                sum += part.toInt();
                QTRY_VERIFY(this->showing() != QStringLiteral("placeholder") && records->rowCount() == sum);
                // With the parts 0 and 2, the empty panel shows after the first part although the
                // page is still loading, and the second part then replaces it with the content.
                QCOMPARE(this->showing(), sum > 0 ? QStringLiteral("content") : QStringLiteral("empty"));
                QVERIFY(page->isLoading());
                QVERIFY(!page->refreshAction()->isEnabled());
            }
        }
        // A failure text has already ended the load by throwing, so no further request would come
        // to be answered. Only a count needs the end marker after it.
        if (parts.last().typeId() == QMetaType::Int) {
            QTRY_COMPARE(loads->pending.size(), given + 1);
            loads->answerLast(-1); // the end of the list
        }
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(this->showing(), showing);
        QCOMPARE(records->rowCount(), rows);
        QCOMPARE(page->failureBar()->isVisible(), failureBar);
        QVERIFY(page->refreshAction()->isEnabled());
    }

    // A newer load while a growing one runs: the older one's next part is not shown, and its
    // load is told to stop.
    void aNewerLoadStopsAGrowingOne()
    {
        build();
        QList<bool> taken; // what part() answered, in turn
        page->setGrowingLoad<JsonList>(
            [this, &taken](std::function<bool(JsonList &)> part) { return Loads::parts(loads.get(), std::move(part), &taken); },
            [this](JsonList &list, bool) {
                // Each part replaces the rows instead of adding to them, so the row count tells
                // which part was shown last.
                records->setRecords(list);
                return true;
            });
        page->load();
        loads->answerLast(2);
        QTRY_COMPARE(taken, QList<bool>{true});
        QTRY_COMPARE(loads->pending.size(), 2);
        // Kept aside because the newer load's request becomes the last entry.
        std::shared_ptr<PendingResult> older = loads->pending.last();
        page->load();
        QTRY_COMPARE(loads->pending.size(), 3);
        older->complete(7);
        // The older load's second part is refused with false, and its coroutine returns without
        // asking again.
        QTRY_COMPARE(taken, (QList<bool>{true, false}));
        // These are still the 2 rows of the first part: the older load's 7 were refused, and the
        // newer load has not been answered.
        QCOMPARE(records->rowCount(), 2);
    }

    void aShowThatThrowsIsAFailure()
    {
        build();
        // Replaces the load from build(). The return type is spelled out because the body only
        // throws, so it would otherwise be deduced as void. The exception's text is expected as
        // the failure text.
        page->setLoad<JsonList>(loads->load(), [](JsonList &) -> bool { throw std::runtime_error("bad record"); });
        page->load();
        loads->answerLast(2);
        QTRY_COMPARE(showing(), QStringLiteral("failure"));
        QCOMPARE(page->failureText(), QStringLiteral("bad record"));
    }

    void newerLoadWins_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older answers with records") << false;
        QTest::newRow("older fails") << true;
    }
    void newerLoadWins()
    {
        QFETCH(bool, olderFails);
        build();
        QSignalSpy finished(page.data(), &LoadingPage::loadFinished);
        QSignalSpy stale(page.data(), &LoadingPage::staleLoadDropped);
        page->load();
        // Calling load() directly while one is running starts another request, unlike F5, which
        // does nothing until the running load ends.
        page->load();
        QCOMPARE(loads->pending.size(), 2);
        loads->pending.at(1)->complete(2);
        QTRY_COMPARE(showing(), QStringLiteral("content"));
        QCOMPARE(records->rowCount(), 2);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(stale.size(), 0);
        // The older load answers later: it is dropped, and says so.
        loads->pending.at(0)->complete(olderFails ? QVariant(QStringLiteral("late failure")) : QVariant(5));
        // The signal gives a definite moment to wait for. Without it, the checks below could pass
        // merely because the late answer had not been handled yet.
        QTRY_COMPARE(stale.size(), 1);
        QCOMPARE(showing(), QStringLiteral("content"));
        QCOMPARE(records->rowCount(), 2);
        // Only the newer load reached the show function, so the older records were never applied,
        // not even briefly.
        QCOMPARE(shown, 1);
        QCOMPARE(finished.size(), 1);
    }

    void retryLoadsAgain()
    {
        build();
        page->load();
        loads->answerLast(QStringLiteral("No connection"));
        QTRY_COMPARE(showing(), QStringLiteral("failure"));
        auto *retry = page->failurePanel()->findChild<QPushButton *>(QStringLiteral("serverStateAction"));
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        retry->click();
        QCOMPARE(loads->pending.size(), 2);
        QCOMPARE(showing(), QStringLiteral("placeholder"));
        loads->answerLast(4);
        QTRY_COMPARE(showing(), QStringLiteral("content"));
        QCOMPARE(records->rowCount(), 4);
    }

    void refreshKeepsTheContentUntilTheNewDataArrive()
    {
        build();
        // refreshStarting comes before the load is asked for its data, and only for a refresh.
        QList<qsizetype> asked;
        // Notes how many requests existed when the signal came. For the first F5 that is 1, the
        // initial load's; a signal sent after the new request would note 2.
        connect(page.data(), &LoadingPage::refreshStarting, this, [this, &asked] { asked << loads->pending.size(); });
        page->load();
        loads->answerLast(3);
        QTRY_COMPARE(showing(), QStringLiteral("content"));
        QVERIFY(asked.isEmpty());
        // F5 runs the same load; the content stays meanwhile, and a second F5 sends nothing more.
        QTest::keyClick(window.get(), Qt::Key_F5);
        QCOMPARE(loads->pending.size(), 2);
        QCOMPARE(asked, QList<qsizetype>{1});
        QCOMPARE(showing(), QStringLiteral("content"));
        QVERIFY(page->isLoading());
        QTest::keyClick(window.get(), Qt::Key_F5);
        QCOMPARE(loads->pending.size(), 2);
        QCOMPARE(asked, QList<qsizetype>{1});
        loads->answerLast(6);
        QTRY_COMPARE(records->rowCount(), 6);
        QCOMPARE(showing(), QStringLiteral("content"));
        // A refresh that fails keeps the list (marked by the failure bar, see test_list_failures).
        QSignalSpy finished(page.data(), &LoadingPage::loadFinished);
        page->refreshAction()->trigger();
        loads->answerLast(QStringLiteral("Session expired"));
        // The content shows both before and after this failure, so the end of the load is the only
        // thing to wait for. The spy was made after the earlier loads and counts this one alone.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(showing(), QStringLiteral("content"));
        QCOMPARE(page->state(), LoadingPage::State::content);
        QCOMPARE(records->rowCount(), 6);
        QVERIFY(page->refreshAction()->isEnabled());
    }

    // The failure bar's row takes room only while the bar shows: with no failure the content
    // (a screen's own top bar, usually) starts at the page's top edge, with no strip above it.
    void theContentStartsAtTheTopUnlessTheBarShows_data()
    {
        QTest::addColumn<bool>("refreshFails");
        QTest::newRow("loaded") << false;
        QTest::newRow("refresh failed") << true;
    }
    void theContentStartsAtTheTopUnlessTheBarShows()
    {
        QFETCH(bool, refreshFails);
        build();
        auto *content = qobject_cast<QLabel *>(page->content());
        // A label does not paint its own background unless told to. Filled with plain red, its
        // area can be recognised in the grabbed picture.
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, QColor(0xFF0000));
        content->setPalette(palette);
        page->load();
        loads->answerLast(3);
        QTRY_COMPARE(showing(), QStringLiteral("content"));
        if (refreshFails) {
            QSignalSpy finished(page.data(), &LoadingPage::loadFinished);
            page->refreshAction()->trigger();
            loads->answerLast(QStringLiteral("Session expired"));
            QTRY_COMPARE(finished.size(), 1);
            QTRY_VERIFY(page->failureBar()->isVisible());
        }
        const QImage shot = page->grab().toImage();
        // Looks one pixel below the top edge, in the middle of the width. Red there means that
        // nothing lies above the content; with the bar showing, another colour is expected.
        const bool contentAtTop = shot.pixelColor(shot.width() / 2, 1) == QColor(0xFF0000);
        QCOMPARE(contentAtTop, !refreshFails);
        // The content is drawn somewhere either way.
        QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() - 2), QColor(0xFF0000));
    }

    void refreshButtonInTheTopBar()
    {
        build();
        auto *bar = new TopBar(QStringLiteral("Homework"), true, {}, window.get());
        // The cast holds because build() gives the window a QVBoxLayout. Index 0 places the bar
        // above the page.
        static_cast<QVBoxLayout *>(window->layout())->insertWidget(0, bar);
        QToolButton *button = bar->addAction(page->refreshAction(), QStringLiteral("refresh-cw"));
        QCOMPARE(button->objectName(), QStringLiteral("refreshButton"));
        QCOMPARE(button->toolTip(), QStringLiteral("Refresh (F5)"));
        page->load();
        QVERIFY(!button->isEnabled());
        loads->answerLast(1);
        QTRY_VERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // The click must have asked for the second load by the time it returns, and the button
        // follows the action's disabled state at once.
        QCOMPARE(loads->pending.size(), 2);
        QVERIFY(!button->isEnabled());
    }

    void nothingIsAppliedOnceThePageIsGone()
    {
        build();
        page->load();
        QSignalSpy states(page.data(), &LoadingPage::stateChanged);
        // Takes the model with it, while loads and the waiting request live on, so the load can
        // still be answered afterwards.
        delete page.data();
        loads->answerLast(3);
        // Gives the resumed load its chance to run. Without this, the zeros below would only show
        // that nothing had happened yet.
        QVERIFY(qb::test::drainEvents());
        QCOMPARE(shown, 0);
        QCOMPARE(states.size(), 0);
        QCOMPARE(detachedFailureCount(), 0);
    }

    void topBarBack()
    {
        // These bars stand alone, without build() or a shown window, as click() works on a hidden
        // button too.
        TopBar withBack(QStringLiteral("Profile"), true);
        QSignalSpy back(&withBack, &TopBar::backRequested);
        QVERIFY(withBack.backButton());
        withBack.backButton()->click();
        QCOMPARE(back.size(), 1);
        withBack.setBackVisible(false);
        QVERIFY(!withBack.isBackVisible());
        TopBar without(QStringLiteral("Change Password"), false);
        // A bar made without a back button has none at all, not a hidden one, so callers must
        // check for null.
        QVERIFY(!without.backButton());
        QVERIFY(!without.findChild<QToolButton *>(QStringLiteral("backButton")));
        QCOMPARE(without.findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Change Password"));
    }
};

QB_TEST_MAIN(LoadingPageTest)
#include "test_loading_page.moc"
