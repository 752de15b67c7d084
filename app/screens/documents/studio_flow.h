#pragma once
// The flow the two document studios (certificates, ID cards) share, on the kit's SaveRoutine:
//
// - the student lists a studio draws from: the classes (a class list that fails leaves none),
//   then the students; a student list that fails shows "Unable to load students: <text>"; only
//   the newest load is applied;
// - the actions: a file written or documents published, one at a time under one lock (the
//   controls the studio names disabled, its busy button's ring, a second action refused), the
//   failure's toast as "<the action's prefix><text>", and afterwards every control as the studio
//   left it (one it had disabled stays so) and actionEnded();
// - a written file: the saved popup while the studio is the page shown, else the file opens.
//
// Each studio keeps its own drawing, its checks before an action and its texts:
//
//     m_flow = new StudioFlow(auth, api, this);
//     m_flow->lock(m_listAction);
//     m_flow->lock({m_download});
//     m_flow->setButton(m_publish);
//     ...
//     const StudioFlow::StudentLists lists = co_await m_flow->loadStudents(token);
//     if (!alive || !lists.current) co_return;
//     ...
//     co_await m_flow->publish(u"certificate"_s, {{studentId, title, payload}},
//                              {"Certificate content published.", "Unable to publish certificate: "});

#include "core/async.h"
#include "core/json.h"
#include "widgets/save_routine.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QWidget;

namespace qb {

class AuthProvider;
class SchoolApiService;

class StudioFlow : public QObject
{
    Q_OBJECT
public:

    // studio: the studio's page; it bounds every run (the flow is its child).
    StudioFlow(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, QWidget *studio);
    ~StudioFlow() override;

    // ---- the lock ------------------------------------------------------------------------------
    // Controls disabled while an action runs; each is given back as the studio left it.
    void lock(std::initializer_list<QWidget *> widgets);
    void lock(QAction *action);
    // The busy button: a BusyButton shows its ring, another button is disabled.
    void setButton(QAbstractButton *button);
    bool isBusy() const;
    SaveRoutine *routine() const { return m_routine; }

    // The signed-in user's access token, trimmed ("" when none).
    QString token() const;
    const std::shared_ptr<SchoolApiService> &api() const { return m_api; }

    // ---- the student lists ---------------------------------------------------------------------
    struct StudentLists
    {
        bool current = false; // the newest load, and the studio is still there
        bool ok = false;      // the student list arrived (its failure's toast shows otherwise)
        JsonList classes;
        JsonList students;
    };
    // Called with the classes of the newest load before the students are asked for.
    using ClassesArrived = std::function<void(const JsonList &classes)>;
    // Without a token nothing is asked for and both lists are empty.
    QCoro::Task<StudentLists> loadStudents(QString token, ClassesArrived classesArrived = {});

    // ---- publishing ----------------------------------------------------------------------------
    struct Publication
    {
        QString studentId;
        QString title;
        Json payload;
    };
    struct Texts
    {
        QString done;          // the success toast
        QString failurePrefix; // before the failure's own text
    };
    // Publishes the documents one request at a time under the lock, stopping at the first
    // failure. True when every one was published and the studio is still there.
    QCoro::Task<bool> publish(QString documentType, std::vector<Publication> documents, Texts texts);

    // ---- files ---------------------------------------------------------------------------------
    struct SavedFile
    {
        QString name;       // the file's name in the saved popup
        QString popupTitle; // "Certificate Saved"
    };
    // The work writes the file and answers its path; an empty path means it stopped without
    // writing anything and there is nothing to show.
    using FileWork = std::function<QCoro::Task<QString>()>;
    // Runs work under the lock; a failure shows as failurePrefix + its text. Then the saved
    // popup while the studio is the page shown, else the file opens. The written path, or none.
    QCoro::Task<std::optional<QString>> writeFile(FileWork work, QString failurePrefix, SavedFile saved);

signals:
    void busyChanged(bool busy);
    // An action ended while the studio is there: the lock is gone, its toast or popup shows.
    void actionEnded();

private:
    bool isShown() const;

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QPointer<QWidget> m_studio;
    SaveRoutine *m_routine;
    QString m_failurePrefix;
    Generation m_loads;
};

} // namespace qb
