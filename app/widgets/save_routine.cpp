#include "widgets/save_routine.h"

#include "core/async.h"
#include "core/dialogs.h"
#include "services/api_errors.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace qb {

SaveRoutine::SaveRoutine(QWidget *form) : QObject(form), m_owner(form), m_form(form)
{
    // The field the user was in when a run begins is not always the focus then: a click on the
    // save button takes it, and a form may clear it. So the routine follows the keyboard.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { followFocus(now); });
}

SaveRoutine::SaveRoutine(QObject *owner) : QObject(owner), m_owner(owner) {}

SaveRoutine::~SaveRoutine() = default;

void SaveRoutine::lock(QWidget *widget)
{
    if (!widget)
        return;
    m_widgets.removeIf([](const Locked &entry) { return entry.widget.isNull(); });
    Locked entry{widget, false};
    // A widget named while a run is in flight (a form built again meanwhile) is locked at once.
    if (m_locked) {
        entry.disabledBefore = widget->testAttribute(Qt::WA_ForceDisabled);
        widget->setEnabled(false);
    }
    m_widgets.append(entry);
}

void SaveRoutine::lock(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *widget : widgets)
        lock(widget);
}

void SaveRoutine::lockChildrenOf(QWidget *container)
{
    // Disabling the container disables everything inside it, also what is added later, and
    // enabling it again gives back each child's own state.
    lock(container);
}

void SaveRoutine::setButton(QAbstractButton *button)
{
    m_button = button;
}

void SaveRoutine::setModal(const ModalHandle &handle)
{
    m_modal = handle;
}

void SaveRoutine::setFooter(FormFooter *footer)
{
    m_footer = footer;
    if (footer)
        m_button = footer->button();
}

void SaveRoutine::setErrorBox(ErrorBox *box)
{
    m_box = box;
}

void SaveRoutine::setErrorLine(QLabel *line)
{
    m_line = line;
}

namespace {

// The backend's own message of a refusal, else none.
std::optional<QString> refusalText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SchoolApiException &e) {
        return e.message;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

QString failureMessage(std::exception_ptr error)
{
    return failureMessage(error, QString());
}

QString failureMessage(std::exception_ptr error, const QString &prefix)
{
    if (std::optional<QString> refusal = refusalText(error))
        return *refusal;
    return prefix + describeException(error);
}

QString backendMessage(std::exception_ptr error)
{
    return refusalText(error).value_or(QString());
}

QString SaveRoutine::failureText(std::exception_ptr error) const
{
    return m_text ? m_text(error) : failureMessage(error);
}

void SaveRoutine::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    for (Locked &entry : m_widgets) {
        if (!entry.widget)
            continue;
        if (locked) {
            entry.disabledBefore = entry.widget->testAttribute(Qt::WA_ForceDisabled);
            entry.widget->setEnabled(false);
        } else {
            entry.widget->setEnabled(!entry.disabledBefore);
        }
    }
    if (m_button) {
        if (auto *busy = qobject_cast<BusyButton *>(m_button.data()))
            busy->setBusy(locked);
        else
            m_button->setEnabled(!locked);
    }
    // A form in a dialog or a sheet stays open while its request runs. The entry is the one
    // locked at the start, so unlocking frees the same one.
    // A dialog its caller opened undismissible stays so.
    if (locked && m_holdsModal) {
        m_lockedModal = m_modal.isValid() ? m_modal : (m_form ? Overlay::handleOf(m_form) : ModalHandle());
        m_wasDismissible = m_lockedModal.isDismissible();
    }
    if (m_lockedModal.isValid())
        m_lockedModal.setDismissible(!locked && m_wasDismissible);
    if (!locked)
        m_lockedModal = {};
    emit runningChanged(locked);
}

void SaveRoutine::abandon()
{
    if (!m_locked)
        return;
    ++m_runs;
    setLocked(false);
}

void SaveRoutine::showFailure(const QString &text)
{
    // An empty text is the form's choice to say nothing of this failure.
    if (text.isEmpty()) {
    } else if (m_failure == Failure::toast) {
        AppFeedback::showMessage(text, MessageKind::failure);
    } else if (m_failure == Failure::snackBar) {
        FloatingSnackBar::show(SnackBarRequest::plain(text, MessageKind::failure));
    } else if (m_footer) {
        m_footer->setError(text);
    } else if (m_box) {
        m_box->setText(text);
    } else if (m_line) {
        m_line->setText(text);
        m_line->setVisible(true);
    }
    emit failed(text);
}

void SaveRoutine::clearFailure()
{
    if (m_failure != Failure::footer)
        return;
    if (m_footer)
        m_footer->setError(std::nullopt);
    else if (m_box)
        m_box->setText(std::nullopt);
    else if (m_line)
        m_line->setVisible(false);
}

QCoro::Task<bool> SaveRoutine::runChecked(CheckedWork work)
{
    if (m_locked)
        co_return false;
    auto alive = guard(this);
    begin();
    const quint64 run = ++m_runs;
    std::optional<QString> failure;
    std::exception_ptr thrown;
    try {
        failure = co_await work();
    } catch (...) {
        thrown = std::current_exception();
    }
    // The routine is the form's child: gone with the form, and then nothing is touched; nor
    // after the run was abandoned.
    if (!alive || !m_owner || run != m_runs)
        co_return false;
    co_return finish(std::move(failure), thrown);
}

namespace {

// A widget of a form that takes what the user types or chooses: whatever takes the keyboard,
// save for a button (the save button, a toggle, a picker's row, the sheet's close button).
bool isField(const QWidget *widget)
{
    return widget && !qobject_cast<const QAbstractButton *>(widget);
}

// No text of field selected, its cursor where the selection ended: a field that took the
// keyboard back by Tab's rule (Qt selects all of a line on a Tab focus, also the one it moves
// there when a locked field loses the focus) must not have its text replaced by the next letter.
void deselect(QWidget *field)
{
    auto *line = qobject_cast<QLineEdit *>(field);
    // A number or date box, or an editable drop-down, types into a line of its own.
    if (!line && field)
        line = field->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    if (line && line->hasSelectedText())
        line->deselect();
}

} // namespace

void SaveRoutine::followFocus(QWidget *now)
{
    if (!m_locked && isField(now) && holds(now))
        m_lastField = now;
}

void SaveRoutine::begin()
{
    // Remembered before the lock moves it: where the keyboard goes back after a failure. That is
    // the field the user was in, also when the click on the save button took the focus from it.
    QWidget *focus = QApplication::focusWidget();
    if (isField(focus) && holds(focus))
        m_focusBefore = focus;
    else if (m_lastField && holds(m_lastField))
        m_focusBefore = m_lastField;
    else
        m_focusBefore = holds(focus) ? focus : nullptr;
    setLocked(true);
    clearFailure();
}

bool SaveRoutine::holds(const QWidget *widget) const
{
    if (!widget)
        return false;
    const auto within = [widget](const QWidget *part) { return part && (part == widget || part->isAncestorOf(widget)); };
    if (within(m_form) || within(m_button))
        return true;
    return std::any_of(m_widgets.cbegin(), m_widgets.cend(), [&within](const Locked &entry) { return within(entry.widget); });
}

namespace {

// A widget that can take the keyboard now.
bool canTakeFocus(const QWidget *widget)
{
    return widget && widget->isEnabled() && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus);
}

// The first widget of the form, in the order Tab walks, that wears its error mark.
QWidget *firstMarked(QWidget *form)
{
    if (!form)
        return nullptr;
    for (QWidget *w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        if (form->isAncestorOf(w) && w->property("error").toBool() && canTakeFocus(w))
            return w;
    }
    return nullptr;
}

} // namespace

void SaveRoutine::giveBackFocus(const QString &text, const QWidget *focusShown)
{
    QWidget *atFault = m_fieldAtFault ? m_fieldAtFault(text) : nullptr;
    if (!canTakeFocus(atFault))
        atFault = firstMarked(m_form);
    if (canTakeFocus(atFault)) {
        showRefusedField(atFault);
        deselect(atFault);
        return;
    }
    // The failure's own handling (a message under a field) may have put it in a field of the
    // form. Where the lock or the overlay left it (the next enabled widget, the close button)
    // is not that: there the keyboard goes back where it was.
    QWidget *now = QApplication::focusWidget();
    if (now != focusShown && isField(now) && holds(now))
        return;
    if (canTakeFocus(m_focusBefore)) {
        m_focusBefore->setFocus(Qt::OtherFocusReason);
        deselect(m_focusBefore);
    }
}

bool SaveRoutine::finish(std::optional<QString> failure, std::exception_ptr thrown)
{
    // No failure is silent: a work that throws shows its text.
    if (thrown)
        failure = failureText(thrown);
    setLocked(false);
    if (failure) {
        const QPointer<SaveRoutine> self(this);
        const QPointer<QWidget> focusShown = QApplication::focusWidget();
        showFailure(*failure);
        // A handler of the failure may have ended the form.
        if (self && m_owner)
            giveBackFocus(*failure, focusShown);
        return false;
    }
    return true;
}

QCoro::Task<bool> confirmThen(Confirmation question, std::function<QCoro::Task<>()> request)
{
    const bool yes = co_await Dialogs::confirm(question.title, question.text, question.yes, question.no, question.destructive);
    if (!yes)
        co_return false;
    QCoro::Task<> sent = request();
    co_await std::move(sent);
    co_return true;
}

// ==== RowRoutine ===================================================================================

RowRoutine::RowRoutine(QObject *owner) : QObject(owner) {}

RowRoutine::~RowRoutine() = default;

bool RowRoutine::isBusy(const QString &id) const
{
    return m_rows.contains(id);
}

void RowRoutine::repaintOnChange(QAbstractItemView *view)
{
    connect(this, &RowRoutine::busyChanged, view, [view] { view->viewport()->update(); });
}

SaveRoutine *RowRoutine::start(const QString &id, FailureText text)
{
    if (id.isEmpty() || m_rows.contains(id))
        return nullptr;
    // A routine of the row's own: it guards the owner's lifetime and shows the failure. It
    // locks nothing; the row's delegate paints it busy.
    auto *row = new SaveRoutine(static_cast<QObject *>(this));
    row->showFailureIn(m_failure);
    row->setFailureText(text ? std::move(text) : m_text);
    connect(row, &SaveRoutine::failed, this, [this, id](const QString &shown) { emit failed(id, shown); });
    m_rows.insert(id, row);
    emit busyChanged(id, true);
    return row;
}

void RowRoutine::release(const QString &id, SaveRoutine *row)
{
    if (row)
        row->deleteLater();
    // An abandoned row may be running anew by now, under a routine of its own.
    if (!row || m_rows.value(id) != row)
        return;
    m_rows.remove(id);
    emit busyChanged(id, false);
}

void RowRoutine::abandon(const QString &id)
{
    SaveRoutine *row = m_rows.take(id);
    if (!row)
        return;
    row->abandon();
    emit busyChanged(id, false);
}

} // namespace qb
