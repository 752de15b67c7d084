/*
 * Loads student lists and runs the locked actions of a document studio as coroutines. A load takes
 * a number from m_loads and checks after each wait that the flow still lives and that its number
 * is still the newest, before it hands anything on. Publishing and file writing both go through
 * the one SaveRoutine and so share its running state. Both put their prefix in m_failurePrefix
 * before the run, because the routine's failure text is built from that member. After the run they
 * check the flow and the studio again before they show a result and emit actionEnded().
 */
#include "screens/documents/studio_flow.h"

#include "context/auth_provider.h"
#include "core/async.h"
#include "core/navigator.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"

#include <QAction>
#include <QWidget>

namespace qb {

namespace {

// The documents one after another; stops when the flow is gone (the studio closed).
QCoro::Task<> publishEach(std::shared_ptr<SchoolApiService> api, QString token, QString documentType,
                          std::vector<StudioFlow::Publication> documents, QPointer<StudioFlow> flow)
{
    // An exception from the co_await leaves the loop: if the second of three documents fails, the
    // first stays published and the third is not sent.
    for (const StudioFlow::Publication &document : documents) {
        QCoro::Task<Json> sending =
            api->publishRenderedStudentDocument(token, documentType, document.payload, document.studentId, document.title);
        co_await std::move(sending);
        if (!flow)
            co_return;
    }
}

// The file's work, its path kept in written.
QCoro::Task<> writeInto(StudioFlow::FileWork work, std::shared_ptr<QString> written)
{
    // work is a by-value parameter, so the callable and its captures stay in this coroutine's
    // frame while the task it returned is suspended.
    QCoro::Task<QString> writing = work();
    *written = co_await std::move(writing);
}

} // namespace

StudioFlow::StudioFlow(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, QWidget *studio)
    : QObject(studio), m_auth(&auth), m_api(std::move(api)), m_studio(studio), m_routine(new SaveRoutine(studio))
{
    // The text is put together when a run fails, from the prefix stored by the action that is
    // running then.
    m_routine->setFailureText([this](std::exception_ptr error) { return m_failurePrefix + describeException(error); });
    connect(m_routine, &SaveRoutine::runningChanged, this, &StudioFlow::busyChanged);
}

StudioFlow::~StudioFlow() = default;

void StudioFlow::lock(std::initializer_list<QWidget *> widgets)
{
    m_routine->lock(widgets);
}

void StudioFlow::lock(QAction *action)
{
    // An action is no widget: it follows the lock, and is enabled again when the lock goes.
    connect(m_routine, &SaveRoutine::runningChanged, action, [action](bool busy) { action->setEnabled(!busy); });
}

void StudioFlow::setButton(QAbstractButton *button)
{
    m_routine->setButton(button);
}

bool StudioFlow::isBusy() const
{
    return m_routine->isRunning();
}

QString StudioFlow::token() const
{
    // m_auth is a QPointer, so a destroyed provider gives the same empty token as a user who is
    // not signed in.
    const std::optional<QString> token = m_auth ? m_auth->accessToken() : std::nullopt;
    return token ? token->trimmed() : QString();
}

bool StudioFlow::isShown() const
{
    // Without a navigator the studio counts as not shown, and writeFile() then opens the file
    // instead of showing the popup.
    Navigator *navigator = Navigator::instance();
    return m_studio && navigator && navigator->currentPage() == m_studio;
}

// ---- the student lists ---------------------------------------------------------------------

QCoro::Task<StudioFlow::StudentLists> StudioFlow::loadStudents(QString token, ClassesArrived classesArrived)
{
    auto alive = guard(this);
    // If load 1 is waiting when load 2 takes its number, load 1 stops at its next check and
    // returns a default StudentLists, whose current is false.
    const quint64 load = m_loads.next();
    StudentLists lists;
    // The number is already taken here, so a call without a token also makes a waiting load stale.
    if (token.isEmpty()) {
        lists.current = true;
        lists.ok = true;
        co_return lists;
    }
    std::shared_ptr<SchoolApiService> api = m_api;
    try {
        QCoro::Task<JsonList> classLoad = api->getContentClasses(token);
        lists.classes = co_await std::move(classLoad);
    } catch (...) {
        lists.classes.clear(); // the class picker stays hidden; the students still load
    }
    // alive is tested first because m_loads is a member and may be gone with the flow.
    if (!alive || !m_loads.isCurrent(load))
        co_return StudentLists{};
    // This also runs after a failed class request, so the callback has to cope with an empty list.
    if (classesArrived)
        classesArrived(lists.classes);
    // The error is kept rather than shown in the handler, so that a stale load ends below without
    // a toast.
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonList> studentLoad = api->getAllTeacherStudents(token);
        lists.students = co_await std::move(studentLoad);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !m_loads.isCurrent(load))
        co_return StudentLists{};
    lists.current = true;
    lists.ok = !failure;
    if (failure) {
        lists.students.clear();
        AppFeedback::showMessage(QStringLiteral("Unable to load students: ") + describeException(failure), MessageKind::failure);
    }
    co_return lists;
}

// ---- publishing ----------------------------------------------------------------------------

QCoro::Task<bool> StudioFlow::publish(QString documentType, std::vector<Publication> documents, Texts texts)
{
    // Refusing comes before m_failurePrefix is set; otherwise a refused call would change the
    // failure text of the action still running.
    if (isBusy())
        co_return false;
    auto alive = guard(this);
    m_failurePrefix = texts.failurePrefix;
    // The token is read once here, so one run sends all its documents with the same token.
    const auto work = [api = m_api, token = token(), documentType, documents, flow = QPointer<StudioFlow>(this)] {
        return publishEach(api, token, documentType, documents, flow);
    };
    const bool published = co_await m_routine->run(work);
    if (!alive || !m_studio)
        co_return false;
    if (published)
        AppFeedback::showMessage(texts.done, MessageKind::success);
    // Emitted after a failed run as well; published carries the difference to the caller.
    emit actionEnded();
    co_return published;
}

// ---- files ---------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> StudioFlow::writeFile(FileWork work, QString failurePrefix, SavedFile saved)
{
    if (isBusy())
        co_return std::nullopt;
    auto alive = guard(this);
    m_failurePrefix = failurePrefix;
    // The path is kept apart from the run: a file written after the studio closed still opens.
    auto written = std::make_shared<QString>();
    // run() answers only whether the work succeeded, so the path travels through the string that
    // this coroutine and the work share.
    const auto writing = [work, written] { return writeInto(work, written); };
    const bool done = co_await m_routine->run(writing);
    if (!alive || !m_studio) {
        if (!written->isEmpty()) {
            try {
                AttachmentActions::openDownloadedFile(*written); // its outcome is not checked
            } catch (...) {
            }
        }
        co_return written->isEmpty() ? std::nullopt : std::optional<QString>(*written);
    }
    std::optional<QString> path;
    // Work that ends well but with an empty path shows nothing and returns none, yet still reaches
    // actionEnded().
    if (done && !written->isEmpty()) {
        path = *written;
        if (isShown()) {
            launch(AttachmentActions::showFileSavedPopup(m_studio, *written, saved.name, saved.popupTitle),
                   QStringLiteral("file saved popup"));
        } else {
            // The studio was left meanwhile: the file opens instead (its outcome is not checked).
            try {
                AttachmentActions::openDownloadedFile(*written);
            } catch (...) {
            }
        }
    }
    emit actionEnded();
    co_return path;
}

} // namespace qb
