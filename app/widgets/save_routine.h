#pragma once
// The save routine of a form: what every form does while its request runs, in one place.
//
// The form names what the routine locks (widgets, or a container whose children it locks), its
// busy button and, where it is not the modal entry that holds the form, the modal handle. run()
// then:
// - does nothing while a run is in flight (no double submissions; the work is not even started);
// - locks: every named widget disabled, the busy button turned into its ring (a plain button is
//   disabled), the dialog or sheet kept from being dismissed, the footer's error cleared;
// - awaits the work; when the form is destroyed meanwhile, nothing is touched afterwards;
// - unlocks, restoring each widget as it was (one the form had disabled stays so);
// - shows a failure's text in the form's footer or as the error toast, as the form chooses;
// - after a failure, gives the keyboard back to the form: to the first field at fault (the field
//   the form's setFieldAtFault names for the failure's text, else the first field of the form
//   wearing its error mark), else where the focus was when the run began: the field the user
//   was in, also when the click on the save button took the focus from it. Locking moves Qt's
//   focus to the next enabled widget, which may be another form or the sheet's close button;
//   typing must not land there. The field takes the keyboard with no text selected, so the next
//   letter replaces nothing. After a success the form puts the focus where it means it to go;
//   the routine leaves it so.
//
//     m_saving = new SaveRoutine(this);                  // the form's routine, a child of the form
//     m_saving->lockChildrenOf(content);                 // or lock({m_name, m_phone, ...})
//     m_saving->setButton(m_save);
//     m_saving->setFailureText([](std::exception_ptr e) { return "Failed: " + failureText(e); });
//     ...
//     const Json body = ...;                             // read the fields before the request
//     const auto work = [api, token, body] { return api->create(token, body); };
//     const bool saved = co_await m_saving->run(work);
//     if (!saved)
//         co_return;                                     // failed (shown), in flight, or form gone
//     m_handle.close();                                  // the form is still there: finish
//
// The work is a plain callable (never a lambda coroutine that captures this) returning the task
// of the request; the routine keeps it alive until the task ends. Inside a coroutine, name the
// work before awaiting run() (as above): the compiler we build with destroys a lambda written
// straight into a co_await expression twice. A work that answers
// std::optional<QString> reports a failure by its text (as FormBuilder's submit action does);
// any other work fails by throwing.

#include "core/overlay.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QAbstractButton;
class QAbstractItemView;
class QLabel;
class QWidget;

namespace qb {

class ErrorBox;
class FormFooter;

// The text a form shows for a failed save: the backend's own message, else the failure's
// description (the routine's default).
QString failureMessage(std::exception_ptr error);
// The same, with a prefix before any failure that is not the backend's own message
// ("Save failed: Connection closed").
QString failureMessage(std::exception_ptr error, const QString &prefix);
// The backend's own message of a refusal, else nothing (for an action that tells only
// refusals; the routine shows nothing for an empty text).
QString backendMessage(std::exception_ptr error);

class SaveRoutine : public QObject
{
    Q_OBJECT
public:
    // Where a failure's text shows.
    enum class Failure {
        toast,  // the error toast (the default)
        footer, // the form's footer, error box or error line (see setFooter, setErrorBox, setErrorLine)
        snackBar, // the floating snack bar at the foot of the window
    };
    using FailureText = std::function<QString(std::exception_ptr)>;

    // form: the widget whose lifetime bounds the run (the routine is its child).
    explicit SaveRoutine(QWidget *form);
    // The same for an action of an object that shows nothing itself (a reporter in the
    // background): it locks only what it is given.
    explicit SaveRoutine(QObject *owner);
    ~SaveRoutine() override;

    QWidget *form() const { return m_form; }

    // ---- what it locks -------------------------------------------------------------------------
    // A widget named while a run is in flight is locked at once.
    void lock(QWidget *widget);
    void lock(std::initializer_list<QWidget *> widgets);
    // Locks container as a whole: its children (and their children) while the run lasts.
    void lockChildrenOf(QWidget *container);
    // The busy button: a BusyButton shows its ring, another button is disabled.
    void setButton(QAbstractButton *button);
    // The modal entry kept open; without one, the entry that holds the form at the run's start.
    void setModal(const ModalHandle &handle);
    // The entry stays dismissible while the run lasts: closing it ends the form, and with it
    // only the run's outcome (the request still goes). For a form whose request the user may
    // walk away from.
    void leaveDismissible() { m_holdsModal = false; }

    // ---- where a failure shows -----------------------------------------------------------------
    void showFailureIn(Failure where) { m_failure = where; }
    // The footer: its button becomes the busy button and its error shows the failure.
    void setFooter(FormFooter *footer);
    void setErrorBox(ErrorBox *box);
    void setErrorLine(QLabel *line);
    // How a thrown failure reads (default: failureMessage); an empty text shows nothing.
    void setFailureText(FailureText text) { m_text = std::move(text); }
    QString failureText(std::exception_ptr error) const;

    // ---- where the keyboard goes after a failure -----------------------------------------------
    // The field a failure's text is about ("An account with this email already exists." names
    // the e-mail field), or none: it takes the focus after that failure and comes into view.
    using FieldAtFault = std::function<QWidget *(const QString &text)>;
    void setFieldAtFault(FieldAtFault find) { m_fieldAtFault = std::move(find); }

    // ---- running -------------------------------------------------------------------------------
    bool isRunning() const { return m_locked; }
    // Locks or unlocks by hand (a form that is busy for a reason of its own).
    void setLocked(bool locked);
    // Lets go of the run in flight (its owner stopped what it was for): unlocks now, and that
    // run ends as false without touching anything; the next run may start at once.
    void abandon();

    // Runs work as described above. True when the work ended without failure and the form is
    // still there; false when it failed (the failure shown), a run was in flight, or the form
    // was destroyed meanwhile.
    template <typename Work>
    QCoro::Task<bool> run(Work &&work)
    {
        // The work is held on the heap, where its captures outlive the task it starts.
        using Held = std::decay_t<Work>;
        auto held = std::make_shared<Held>(std::forward<Work>(work));
        if constexpr (std::is_same_v<std::invoke_result_t<Held &>, QCoro::Task<std::optional<QString>>>)
            return runChecked(CheckedWork([held] { return (*held)(); }));
        else
            return runChecked(CheckedWork([held] { return noFailure((*held)()); }));
    }

    // The same for work that answers a value: the value when it succeeded and the form is
    // still there, else none.
    template <typename Work, typename T = typename std::invoke_result_t<std::decay_t<Work> &>::value_type>
    QCoro::Task<std::optional<T>> runFor(Work &&work)
    {
        auto held = std::make_shared<std::decay_t<Work>>(std::forward<Work>(work));
        auto slot = std::make_shared<std::optional<T>>();
        QCoro::Task<bool> ran = runChecked(CheckedWork([held, slot] { return storeInto<T>(slot, (*held)()); }));
        return valueOf<T>(std::move(ran), slot);
    }

signals:
    void runningChanged(bool running);
    // A run failed; text is what was shown.
    void failed(const QString &text);

private:
    using CheckedWork = std::function<QCoro::Task<std::optional<QString>>()>;
    QCoro::Task<bool> runChecked(CheckedWork work);
    template <typename T>
    static QCoro::Task<std::optional<QString>> noFailure(QCoro::Task<T> task)
    {
        co_await std::move(task);
        co_return std::nullopt;
    }
    template <typename T>
    static QCoro::Task<std::optional<QString>> storeInto(std::shared_ptr<std::optional<T>> slot, QCoro::Task<T> task)
    {
        T value = co_await std::move(task);
        *slot = std::move(value);
        co_return std::nullopt;
    }
    template <typename T>
    static QCoro::Task<std::optional<T>> valueOf(QCoro::Task<bool> ran, std::shared_ptr<std::optional<T>> slot)
    {
        const bool ok = co_await std::move(ran);
        if (!ok)
            co_return std::nullopt;
        co_return std::move(*slot);
    }
    // The start of a run: locks, clears the footer's error.
    void begin();
    // The end of a run that the form outlived: unlocks, shows the failure (a thrown one by its
    // text). True when there was none.
    bool finish(std::optional<QString> failure, std::exception_ptr thrown);
    void showFailure(const QString &text);
    void clearFailure();
    // Whether widget is part of the form: the form itself, what it locks, or its busy button.
    bool holds(const QWidget *widget) const;
    // After a failure shown as text: the keyboard back in the form (see above). focusShown is
    // where the focus was before the failure was shown, so a handler that moved it is seen.
    void giveBackFocus(const QString &text, const QWidget *focusShown);
    // Follows the keyboard while no run is in flight: the last field of the form it was in.
    void followFocus(QWidget *now);

    struct Locked
    {
        QPointer<QWidget> widget;
        bool disabledBefore = false; // the form had disabled it itself
    };

    QPointer<QObject> m_owner;
    QPointer<QWidget> m_form;
    quint64 m_runs = 0; // counts the runs begun and abandoned, so an abandoned one knows it
    QList<Locked> m_widgets;
    QPointer<QAbstractButton> m_button;
    ModalHandle m_modal;
    ModalHandle m_lockedModal;
    bool m_wasDismissible = true;
    bool m_holdsModal = true;
    QPointer<FormFooter> m_footer;
    QPointer<ErrorBox> m_box;
    QPointer<QLabel> m_line;
    Failure m_failure = Failure::toast;
    FailureText m_text;
    FieldAtFault m_fieldAtFault;
    QPointer<QWidget> m_focusBefore; // where the keyboard was in the form when the run began
    QPointer<QWidget> m_lastField;   // the last field of the form that had the keyboard
    bool m_locked = false;
};

// The question an action asks before its request (Dialogs::confirm's).
struct Confirmation
{
    QString title;
    QString text;
    QString yes = QStringLiteral("Delete");
    QString no = QStringLiteral("Cancel");
    bool destructive = false;
};

// The work of a run that asks first: true once request (the request's task) went through,
// false when the user said no. The run, and so the row's busy state, spans the question too,
// so a second press meanwhile neither asks nor sends again.
QCoro::Task<bool> confirmThen(Confirmation question, std::function<QCoro::Task<>()> request);

// The save routine of a list's rows: the action of one row (a return, a review, a delete, a
// resend) runs through a routine of its own, keyed by the row's id, so other rows are acted on
// meanwhile while one row's action never runs twice. run(id, work):
// - does nothing while that row's action is in flight (nor for a row without an id);
// - marks the row busy (busyChanged; the row's delegate paints it from isBusy(id)) until the
//   work ends, whatever the outcome; the mark follows the id, not the row's place, so a list
//   reloaded meanwhile shows the same record busy until its request ends;
// - shows a failure as the error toast or the snack bar, by the routine's text or the run's own;
// - when the owner is destroyed meanwhile, touches nothing afterwards.
// The work may span more than the request (a question first): a work that answers a value
// (runFor) tells "asked and cancelled" from "sent".
//
//     m_rows = new RowRoutine(this);
//     m_rows->repaintOnChange(m_list);                   // the busy rows are painted anew
//     ...
//     const auto work = [api, token, id] { return api->returnLoan(token, id); };
//     if (co_await m_rows->run(id, work))                // failed (shown), in flight, or gone
//         refresh();
class RowRoutine : public QObject
{
    Q_OBJECT
public:
    using FailureText = SaveRoutine::FailureText;
    // How much of a busy row's paint shows (its buttons, or the whole row).
    static constexpr qreal kBusyOpacity = 0.45;

    // owner: the screen or object whose lifetime bounds the runs (the routine is its child).
    explicit RowRoutine(QObject *owner);
    ~RowRoutine() override;

    // Where a failure shows: the toast (the default) or the snack bar.
    void showFailureIn(SaveRoutine::Failure where) { m_failure = where; }
    // How a thrown failure reads (default: failureMessage).
    void setFailureText(FailureText text) { m_text = std::move(text); }

    bool isBusy(const QString &id) const;
    bool isBusy(qint64 id) const { return isBusy(QString::number(id)); }
    bool isAnyBusy() const { return !m_rows.isEmpty(); }
    // Repaints view's rows whenever a row turns busy or idle.
    void repaintOnChange(QAbstractItemView *view);
    // Lets go of the row's action (its row was taken away): the row is idle now, and that run
    // ends as false without touching anything.
    void abandon(const QString &id);

    // Runs work for the row id as described above; text, when given, is how this run's thrown
    // failure reads. True when the work ended without failure and the owner is still there.
    template <typename Work>
    QCoro::Task<bool> run(const QString &id, Work &&work, FailureText text = {})
    {
        SaveRoutine *row = start(id, std::move(text));
        if (!row)
            return refused<bool>();
        return settle<bool>(this, row, id, row->run(std::forward<Work>(work)));
    }
    template <typename Work>
    QCoro::Task<bool> run(qint64 id, Work &&work, FailureText text = {})
    {
        return run(QString::number(id), std::forward<Work>(work), std::move(text));
    }

    // The same for work that answers a value: the value when it succeeded, else none.
    template <typename Work, typename T = typename std::invoke_result_t<std::decay_t<Work> &>::value_type>
    QCoro::Task<std::optional<T>> runFor(const QString &id, Work &&work, FailureText text = {})
    {
        SaveRoutine *row = start(id, std::move(text));
        if (!row)
            return refused<std::optional<T>>();
        return settle<std::optional<T>>(this, row, id, row->runFor(std::forward<Work>(work)));
    }
    template <typename Work, typename T = typename std::invoke_result_t<std::decay_t<Work> &>::value_type>
    QCoro::Task<std::optional<T>> runFor(qint64 id, Work &&work, FailureText text = {})
    {
        return runFor(QString::number(id), std::forward<Work>(work), std::move(text));
    }

signals:
    void busyChanged(const QString &id, bool busy);
    // A row's action failed; text is what was shown.
    void failed(const QString &id, const QString &text);

private:
    // The routine of a run that may start for the row, or none.
    SaveRoutine *start(const QString &id, FailureText text);
    // The end of the run of row: its routine goes, the row is idle.
    void release(const QString &id, SaveRoutine *row);

    template <typename R>
    static QCoro::Task<R> refused()
    {
        co_return R{};
    }
    template <typename R>
    static QCoro::Task<R> settle(QPointer<RowRoutine> self, QPointer<SaveRoutine> row, QString id, QCoro::Task<R> run)
    {
        R outcome = co_await std::move(run);
        if (self)
            self->release(id, row);
        co_return outcome;
    }

    QHash<QString, SaveRoutine *> m_rows; // the rows with an action in flight
    SaveRoutine::Failure m_failure = SaveRoutine::Failure::toast;
    FailureText m_text;
};

} // namespace qb
