/*
 * Loads one test through a loading page, turns the reply into question cards, and either collects
 * answers for submission or shows a stored attempt. The page runs fetch and hands the reply to
 * showDetail, which fills the question list and calls rebuild. While attempting, a chosen option
 * goes through choose, which stores the letter and rebuilds the cards, so the answer map alone
 * decides what they show as selected. Submitting combines that map with the question list into one
 * request, shows the score board and then leaves the page. The review flag, set at construction,
 * decides which button and callbacks exist.
 */
#include "screens/academics/online_test_attempt_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "screens/academics/online_test_widgets.h"
#include "screens/academics/online_tests_screen.h"
#include "services/api_errors.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qb {

using namespace onlineTests;

namespace {

constexpr char32_t kTestIcon = 0xE922; // book-open

// Gives nullopt rather than an empty string when the value counts as none, so a question left
// unanswered in the stored attempt stays distinct from one with a letter.
std::optional<QString> letterAt(const Json &question, std::string_view key)
{
    const Json *value = json::find(question, key);
    if (json::isNone(value))
        return std::nullopt;
    return json::text(value);
}

} // namespace

OnlineTestAttemptScreen::OnlineTestAttemptScreen(AuthProvider &auth, QString testId, bool review, QWidget *parent)
    : QWidget(parent)
    , m_auth(&auth)
    , m_api(auth.api())
    , m_testId(std::move(testId))
    , m_review(review)
{
    setObjectName(QStringLiteral("onlineTestAttemptScreen"));
    const bool dark = ThemeProvider::isDark();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QFrame *bar = makeTopBar(this, review ? QStringLiteral("Review Test") : QStringLiteral("Attempt Test"), true);
    // The page check keeps a click from popping some other page that lies on top, and the
    // isSubmitting check holds the screen in place while the request runs. This pop carries no
    // value, whereas the one at the end of submit passes true.
    if (auto *back = bar->findChild<QAbstractButton *>(QStringLiteral("backButton")))
        connect(back, &QAbstractButton::clicked, this, [this] {
            // Backing out discards the answers: no request, no result.
            if (Navigator *nav = Navigator::instance(); nav && nav->currentPage() == this && !isSubmitting())
                nav->pop();
        });
    layout->addWidget(bar);

    m_page = new LoadingPage(this);
    m_page->setObjectName(QStringLiteral("onlineTestAttemptStack"));
    // Both arguments go unused, so a missing login, an unusable path and a failed request all end
    // in the same panel.
    m_page->setFailurePanel([](const QString &, std::function<void()>) -> QWidget * {
        auto *failed = new ServerState(QStringLiteral("No data available"), QStringLiteral("Please try again after a moment."), kTestIcon);
        failed->setObjectName(QStringLiteral("onlineTestAttemptFailed"));
        return failed;
    });
    // The reply reaches showDetail by reference, which is what lets that method empty it after
    // taking what it needs.
    m_page->setLoad<Json>([this] { return fetch(); }, [this](Json &detail) { return showDetail(detail); });

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("onlineTestAttemptContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    m_title = new ElidedLabel({}, content);
    m_title->setObjectName(QStringLiteral("onlineTestAttemptTitle"));
    m_title->setMaxLines(2);
    m_title->setFont(Type::title.font());
    m_title->setColor(Palette::primaryText.pick(dark));
    column->addWidget(m_title);
    m_subtitle = new ElidedLabel({}, content);
    m_subtitle->setObjectName(QStringLiteral("onlineTestAttemptSubtitle"));
    m_subtitle->setFont(Type::bodyMedium.font());
    m_subtitle->setColor(Palette::secondaryText.pick(dark));
    column->addWidget(m_subtitle);
    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("onlineTestAttemptQuestions"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    column->addWidget(m_scroll, 1);
    m_button = new QPushButton(content);
    m_button->setObjectName(review ? QStringLiteral("onlineTestDoneButton") : QStringLiteral("onlineTestSubmitButton"));
    if (review) {
        m_button->setText(QStringLiteral("Done"));
        setStyleProperty(m_button, "variant", QStringLiteral("outlined"));
        connect(m_button, &QPushButton::clicked, this, [this] {
            if (Navigator *nav = Navigator::instance(); nav && nav->currentPage() == this)
                nav->pop();
        });
    } else {
        m_button->setText(QStringLiteral("Submit Test"));
        connect(m_button, &QPushButton::clicked, this, [this] { launch(submit(), QStringLiteral("submit online test")); });
        // The submission: the button says so while it runs, a failure shows as the toast
        // and the answers stay for another try.
        m_submitting = new SaveRoutine(this);
        m_submitting->setButton(m_button);
        // Rethrowing is the way to sort an exception_ptr by type. A SchoolApiException already
        // carries a message fit for the user and is shown as it is; anything else gets the "Submit
        // failed: " prefix in front of the general text.
        m_submitting->setFailureText([](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const SchoolApiException &e) {
                return e.message;
            } catch (...) {
                return QStringLiteral("Submit failed: ") + failureText(error);
            }
        });
        // The button is both the context object and the captured pointer, so the connection ends
        // with the button and the lambda never touches a deleted one.
        connect(m_submitting, &SaveRoutine::runningChanged, m_button, [button = m_button](bool running) {
            button->setText(running ? QStringLiteral("Submitting...") : QStringLiteral("Submit Test"));
        });
    }
    column->addWidget(m_button);
    m_page->setContent(content);
    layout->addWidget(m_page, 1);
    // Loading starts last because showDetail writes to the title, the subtitle and the scroll
    // area, which must all exist by then.
    m_page->load();
}

OnlineTestAttemptScreen::~OnlineTestAttemptScreen() = default;

QCoro::Task<Json> OnlineTestAttemptScreen::fetch()
{
    // A missing token and an empty path both throw before any request is sent, so the loading page
    // treats them like a failed load.
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // The local shared_ptr lives in the coroutine frame and keeps the service alive while the
    // request is pending, even if the screen is destroyed meanwhile.
    auto api = m_api;
    const QString path = OnlineTestsWorkspace::testPath(m_testId);
    if (path.isEmpty())
        throw SchoolApiException(QStringLiteral("Unable to load data"));
    co_return co_await api->getFeatureDetail(token, path);
}

bool OnlineTestAttemptScreen::showDetail(Json &detail)
{
    const Json *test = json::find(detail, "test");
    // Anything but an object is replaced by an empty object, so the lookups below need no further
    // type checks.
    m_test = test && test->is_object() ? *test : Json::object();
    const Json *attempt = json::find(detail, "attempt");
    m_attempt = attempt && attempt->is_object() ? *attempt : Json::object();
    m_questions.clear();
    if (const Json *list = json::find(detail, "questions"); list && list->is_array()) {
        for (const Json &q : *list) {
            // Entries that are not objects are skipped, so the count shown and the rows submitted
            // cover only the questions kept here.
            if (!q.is_object())
                continue;
            Json kept = q;
            // While attempting, the answer key is dropped as soon as it arrives.
            if (!m_review)
                kept.erase("correct_option");
            m_questions.push_back(std::move(kept));
        }
    }
    // Erasing correct_option above changed only the copies; the reply still holds the key until
    // this assignment drops it.
    detail = Json(); // nothing of the reply outlives this call

    const Json *title = json::find(m_test, "title");
    m_title->setText(json::isNone(title) ? QStringLiteral("Online Test") : json::text(title));
    const int count = int(m_questions.size());
    // With a score of 7 and a total of 10 the subtitle reads "Score 7/10". If both are none and 12
    // questions were kept, it reads "Score 0/12". A review without attempt data falls back to "12
    // questions", as when attempting.
    if (m_review && !m_attempt.empty()) {
        const Json *score = json::find(m_attempt, "score");
        const Json *total = json::find(m_attempt, "total_questions");
        m_subtitle->setText(QStringLiteral("Score ") + (json::isNone(score) ? QStringLiteral("0") : json::text(score)) +
                            QLatin1Char('/') + (json::isNone(total) ? QString::number(count) : json::text(total)));
    } else {
        m_subtitle->setText(QString::number(count) + QStringLiteral(" questions"));
    }
    rebuild();
    return true;
}

// Builds a fresh list of cards from the questions and answers instead of updating the old cards,
// so it can run after a load and after each choice alike.
void OnlineTestAttemptScreen::rebuild()
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("onlineTestAttemptCards"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(12);
    for (int i = 0; i < int(m_questions.size()); ++i) {
        const Json &question = m_questions[size_t(i)];
        // Answers are keyed by the text form of the id. submit looks them up with the same
        // conversion, and the two must stay alike or chosen answers would be sent as null.
        const QString id = json::text(json::find(question, "id"));
        std::optional<QString> selected;
        std::optional<QString> correct;
        std::function<void(const QString &)> onChoose;
        if (m_review) {
            selected = letterAt(question, "selected_option");
            correct = letterAt(question, "correct_option");
        } else {
            if (m_answers.contains(id))
                selected = m_answers.value(id);
            // The id is captured by value because the local goes out of scope long before the card
            // calls back. In a review onChoose stays empty.
            onChoose = [this, id](const QString &letter) { choose(id, letter); };
        }
        column->addWidget(new AttemptQuestionCard(i, question, selected, correct, m_review, std::move(onChoose), list));
    }
    column->addStretch(1);
    // The position is read before the old list is taken out and restored once the new one is in,
    // so choosing an option far down does not throw the reader back to the top.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget hands ownership to the caller, so the old list must be deleted here. It is
    // deferred because this may be running inside a callback from one of its own cards.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(list);
    if (m_scroll->verticalScrollBar())
        m_scroll->verticalScrollBar()->setValue(scrolled);
}

// In a review m_submitting stays null, so the answer is false there.
bool OnlineTestAttemptScreen::isSubmitting() const
{
    return m_submitting && m_submitting->isRunning();
}

void OnlineTestAttemptScreen::choose(const QString &questionId, const QString &letter)
{
    // Answers are frozen while the request runs, so the cards keep matching what was sent.
    // Otherwise a second choice for the same question replaces the first.
    if (isSubmitting())
        return;
    m_answers.insert(questionId, letter);
    rebuild();
}

QCoro::Task<> OnlineTestAttemptScreen::submit()
{
    const std::optional<AppUser> &user = m_auth->user();
    const Student *student = user ? user->activeStudent() : nullptr;
    const QString studentId = student ? student->id : QString();
    const QString token = m_auth->accessToken().value_or(QString());
    // These cases return without a message; isSubmitting also stops a second click from sending
    // the answers twice. A missing active student does not stop the request, which then carries an
    // empty studentId.
    if (token.isEmpty() || !m_submitting || isSubmitting() || OnlineTestsWorkspace::testPath(m_testId).isEmpty())
        co_return;
    QPointer<OnlineTestAttemptScreen> self(this);

    Json answers = Json::array();
    // Each kept question gets a row, answered or not. The id keeps its JSON type: question 12
    // answered with B gives question_id 12 and selected_option "B", and an unanswered one gives
    // selected_option null.
    for (const Json &question : m_questions) {
        const Json *id = json::find(question, "id");
        Json row = Json::object();
        row["question_id"] = id ? *id : Json();
        const QString key = json::text(id);
        row["selected_option"] = m_answers.contains(key) ? Json(ss(m_answers.value(key))) : Json();
        answers.push_back(std::move(row));
    }
    // Everything is captured by value and nothing through this, so the request does not depend on
    // the screen's lifetime.
    const auto work = [api = m_api, token, answers = std::move(answers), studentId, testId = m_testId] {
        return api->submitOnlineTest(token, answers, studentId, testId);
    };
    const std::optional<Json> result = co_await m_submitting->runFor(work);
    if (!result)
        co_return;
    // Submitted: the test is over, and the button stays off while the score board shows.
    m_button->setEnabled(false);

    // The user as it is now, for the board's names.
    const std::optional<AppUser> &now = m_auth->user();
    // The Student pointer read before the request may be stale after the wait, so it is fetched
    // again. The names are copied into strings before the next wait for the same reason.
    const Student *active = now ? now->activeStudent() : nullptr;
    const QString school = now ? now->schoolName : QString();
    const QString name = active ? active->name : (now ? now->name : QString());
    const QString className = active ? active->className : QString();
    co_await ScoreBoardDialog::open(*result, school, name, className);
    // The screen can be destroyed while the score board is open, so no member may be touched
    // before this check.
    if (!self)
        co_return;
    if (Navigator *nav = Navigator::instance(); nav && nav->currentPage() == this)
        nav->pop(true);
}

} // namespace qb
