/*
 * Shows the academic sessions as a page of cards and carries out the adding, editing, activating
 * and deleting of them. A load moves a three-page stack from the spinner to either a failure text
 * or the cards, which are rebuilt from m_sessions. Activation and deletion share one SaveRoutine,
 * so they exclude each other, while the form has its own and asks its owner to reload after a
 * save. The backend's list is the one source: a successful change triggers a new load instead of
 * an edit in place. The member coroutines check that their widget still exists after each wait,
 * because it can be closed meanwhile.
 */
#include "screens/administration/session_management_dialog.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/promotion_rules.h"
#include "screens/administration/school_promotion_sheet.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// The comparison is case-sensitive: a status of "Active" would count as inactive and get a card
// with buttons.
bool isActive(const Json &session)
{
    return json::text(json::find(session, "status")) == QLatin1String("active");
}

// The fallback is chosen by isNone() before any conversion, so callers can tell an absent value
// from its text. With no "starts_on" the card reads "No start date".
QString rowText(const Json &session, std::string_view key, const QString &fallback)
{
    const Json *value = json::find(session, key);
    return json::isNone(value) ? fallback : json::text(value);
}

// An empty field becomes nullopt, so the service receives "no date" and not an empty string. Other
// text passes unchanged.
std::optional<QString> fieldValue(const QLineEdit *field)
{
    return field->text().isEmpty() ? std::nullopt : std::optional<QString>(field->text());
}

} // namespace

// ---- The dialog -------------------------------------------------------------------------------

SessionManagementDialog::SessionManagementDialog(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("sessionManagementDialog"));
    // Activating and deleting: one at a time, the cards' buttons locked meanwhile.
    m_acting = new SaveRoutine(this);
    // The same translation that load() applies to its exceptions, so a failed action and a failed
    // load are worded alike.
    m_acting->setFailureText(&actionFailureText);
    TopBar *bar = makeTopBar(this, QStringLiteral("Academic Sessions"), true);
    popOnBack(bar, this);
    auto *add = new QAction(QStringLiteral("Add Session"), this);
    add->setObjectName(QStringLiteral("sessionsAddAction"));
    connect(add, &QAction::triggered, this, [this] { showSessionForm(); });
    bar->addAction(add, QStringLiteral("plus"))->setObjectName(QStringLiteral("sessionsAddIcon"));

    auto *addButton = new QPushButton(icons::pixmapByName(QStringLiteral("plus"), Palette::onFill.pick(), 18),
                                      QStringLiteral("Add Session"), this);
    addButton->setObjectName(QStringLiteral("sessionsAddButton"));
    addButton->setCursor(Qt::PointingHandCursor);
    connect(addButton, &QPushButton::clicked, this, [this] { showSessionForm(); });

    // The order of the addWidget() calls fixes the indexes that load() uses: 0 is the spinner, 1
    // the failure text, 2 the list. A page inserted between them would shift those numbers.
    m_stack = new QStackedWidget(this);
    auto *spinnerPage = new QWidget;
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    auto *ring = new ProgressRing(36, 4, Palette::brand.pick(), spinnerPage);
    ring->setObjectName(QStringLiteral("sessionsSpinner"));
    spinnerColumn->addWidget(ring, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPage);
    m_failure = new QLabel;
    m_failure->setObjectName(QStringLiteral("sessionsFailure"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    setTextStyle(m_failure, Type::body);
    m_stack->addWidget(m_failure);
    auto *scroll = new QScrollArea;
    // Lets m_list follow the viewport's width and grow in height as cards are added; with the
    // horizontal bar off, the cards have to fit that width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(scroll);
    m_list->setObjectName(QStringLiteral("sessionsList"));
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(10);
    scroll->setWidget(m_list);
    m_stack->addWidget(scroll);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(10);
    body->addWidget(m_stack, 1);
    auto *addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addRow->addWidget(addButton);
    body->addLayout(addRow);
    // The outer layout has no margins so that the bar reaches the edges; the 16 and 12 pixel
    // insets belong to the body alone.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(body, 1);
    // Has to come last: a QCoro task runs at once up to its first real wait, and load() switches
    // m_stack straight away. Without a token the whole load completes inside this call.
    refresh();
}

// Asks the provider on each call and keeps no copy, so a token changed while the page is open is
// picked up. An empty string stands for "no token", which the callers test for.
QString SessionManagementDialog::token() const
{
    return m_auth->accessToken().value_or(QString());
}

// May be called while an earlier load is still waiting; the count in load() makes the older answer
// drop out.
void SessionManagementDialog::refresh()
{
    launch(load(), QStringLiteral("academic sessions"));
}

QCoro::Task<> SessionManagementDialog::load()
{
    QPointer<SessionManagementDialog> self(this);
    // Numbers this load. If loads 4 and 5 overlap, m_loadCount is 5 when 4 answers, so 4 leaves
    // without touching the page or emitting loaded(), whichever answers first. m_loading then
    // stays true until 5 is done.
    const quint64 mine = ++m_loadCount;
    m_loading = true;
    m_stack->setCurrentIndex(0);
    // The coroutine's own reference keeps the service alive through the wait even if the dialog is
    // deleted.
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString accessToken = token();
    // Result and failure are gathered in locals, so no member is written until the check below has
    // shown that the dialog exists and this load is the newest.
    std::vector<Json> rows;
    std::optional<QString> failure;
    if (accessToken.isEmpty()) {
        failure = QStringLiteral("No token");
    } else {
        try {
            rows = co_await api->getAcademicSessions(accessToken);
        } catch (...) {
            failure = actionFailureText(std::current_exception());
        }
    }
    // Only the newest load is shown.
    if (!self || mine != m_loadCount)
        co_return;
    m_loading = false;
    if (failure) {
        // A failure leaves m_sessions and the old cards as they were, hidden behind the failure
        // page; sessions() still returns the last successful load.
        m_failure->setText(*failure);
        m_stack->setCurrentIndex(1);
    } else {
        // Must precede showList(), which builds the cards from m_sessions.
        m_sessions = std::move(rows);
        showList();
        m_stack->setCurrentIndex(2);
    }
    emit loaded();
}

void SessionManagementDialog::showList()
{
    // The list holds plain pointers to buttons inside the cards removed below, so it is emptied
    // before they go.
    m_actions.clear();
    // Taking item 0 until none is left also removes the stretch from the previous build, which has
    // no widget. A taken item belongs to the caller, hence the delete; the card itself goes later,
    // from the event loop.
    while (QLayoutItem *item = m_listColumn->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const Json &session : m_sessions) {
        // Entries that are not JSON objects get no card, though they remain in m_sessions.
        if (session.is_object())
            m_listColumn->addWidget(makeCard(session));
    }
    // Takes up the spare height so that a few cards stay at the top and are not spread over the
    // page.
    m_listColumn->addStretch(1);
    // The new cards' buttons are locked at once while an action runs.
    for (QWidget *action : std::as_const(m_actions))
        m_acting->lock(action);
}

// Builds one card and, for a session that is not active, also appends its buttons to m_actions.
// showList() relies on that side effect to lock them, so it clears the list before the first card.
QWidget *SessionManagementDialog::makeCard(const Json &session)
{
    const bool active = isActive(session);
    const QColor accent = active ? Palette::success.pick() : Palette::secondaryText.pick();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("sessionCard"));
    card->setProperty("sessionId", json::text(json::find(session, "id")));
    card->setAttribute(Qt::WA_StyledBackground);
    // The two-string arg() fills the two lowest markers, %1 and %2, and the next call fills %3.
    // The calls must therefore follow the order of the marker numbers; the badge below does the
    // same up to %5.
    card->setStyleSheet(QStringLiteral("QFrame#sessionCard { background: %1; border: %2; border-radius: %3px; }")
                            .arg(cssColor(active ? withOpacity(Palette::success.pick(), 0.08) : Palette::card.pick()),
                                 cssBorder(active ? withOpacity(Palette::success.pick(), 0.40) : Palette::outline.pick()))
                            .arg(Corner::card));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);
    auto *glyph = new QLabel(card);
    glyph->setPixmap(icons::pixmapByName(active ? QStringLiteral("check-circle") : QStringLiteral("calendar"),
                                         active ? Palette::success.pick() : Palette::brand.pick(), 22));
    row->addWidget(glyph);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *name = new QLabel(rowText(session, "name", QStringLiteral("Session")), card);
    name->setObjectName(QStringLiteral("sessionName"));
    setTextStyle(name, Type::rowTitle);
    titleRow->addWidget(name);
    // A session without a status shows "DRAFT"; one with "closed" shows "CLOSED".
    QString status = rowText(session, "status", QStringLiteral("draft"));
    auto *badge = new QLabel(active ? QStringLiteral("ACTIVE") : status.toUpper(), card);
    badge->setObjectName(QStringLiteral("sessionBadge"));
    badge->setStyleSheet(QStringLiteral("QLabel#sessionBadge { background: %1; color: %2; border-radius: %3px; %4 %5 }")
                             .arg(cssColor(withOpacity(accent, 0.14)), cssColor(accent))
                             .arg(Corner::chip)
                             .arg(cssPadding(Inset::badge), cssFont(Type::badge)));
    titleRow->addWidget(badge);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto *dates = new QLabel(rowText(session, "starts_on", QStringLiteral("No start date")) + QStringLiteral(" to ")
                                 + rowText(session, "ends_on", QStringLiteral("No end date")),
                             card);
    dates->setObjectName(QStringLiteral("sessionDates"));
    setTextStyle(dates, Type::small);
    texts->addWidget(dates);
    row->addLayout(texts, 1);
    // The active session's card ends here: it has no edit, delete or activate button and adds
    // nothing to m_actions.
    if (active)
        return card;

    auto *edit = new QToolButton(card);
    edit->setObjectName(QStringLiteral("sessionEdit"));
    edit->setToolTip(QStringLiteral("Edit"));
    edit->setIcon(icons::pixmapByName(QStringLiteral("edit-2"), Palette::brand.pick(), 18));
    auto *remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("sessionDelete"));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setIcon(icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(), 18));
    for (QToolButton *button : {edit, remove}) {
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(18, 18));
        button->setFixedSize(34, 34);
        row->addWidget(button);
    }
    auto *activate = new QPushButton(QStringLiteral("Activate"), card);
    activate->setObjectName(QStringLiteral("sessionActivate"));
    activate->setCursor(Qt::PointingHandCursor);
    row->addWidget(activate);
    // The session is captured by value because the next load replaces m_sessions, which would
    // leave a reference dangling.
    connect(edit, &QToolButton::clicked, this, [this, session] { showSessionForm(session); });
    const QString id = json::text(json::find(session, "id"));
    connect(remove, &QToolButton::clicked, this, [this, id] { launch(deleteSession(id), QStringLiteral("delete session")); });
    // Takes the whole session where deletion takes the id, because the confirmation question names
    // it.
    connect(activate, &QPushButton::clicked, this, [this, session] {
        launch(activateSession(session), QStringLiteral("activate session"));
    });
    m_actions << edit << remove << activate;
    return card;
}

// Covers the running request, not the confirmation question before it. That is why both actions
// test it again after the answer.
bool SessionManagementDialog::isBusy() const
{
    return m_acting->isRunning();
}

namespace {

// The token a session action needs: a failure of its own without one.
QString requireToken(const QString &token)
{
    // Called from within the work handed to m_acting, so a missing token surfaces there as an
    // exception, like a failed request, and no request is made.
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("No token"));
    return token;
}

} // namespace

// Takes the session by value since the coroutine outlives the click that started it. As long as
// the dialog exists, actionFinished() is emitted on each way out: busy, cancelled, failed or done.
// It tells that the action is over, not that it succeeded.
QCoro::Task<> SessionManagementDialog::activateSession(Json session)
{
    QPointer<SessionManagementDialog> self(this);
    if (isBusy()) {
        emit actionFinished();
        co_return;
    }
    const QString title = QStringLiteral("Activate Session");
    const QString question = QStringLiteral("Activate ") + json::text(json::find(session, "name"))
                           + QStringLiteral("? Prepared students will move to their next classes.");
    const QString yes = QStringLiteral("Activate");
    const QString no = QStringLiteral("Cancel");
    const bool confirmed = co_await Dialogs::confirm(title, question, yes, no);
    if (!self)
        co_return;
    // Asked a second time because another action may have started while the question was open.
    if (!confirmed || isBusy()) {
        emit actionFinished();
        co_return;
    }
    // Copies the service, token and id and does not capture the dialog, so the request stays valid
    // if the page closes. The token is read after the confirmation, not when the question opened.
    const auto work = [api = m_api, accessToken = token(), id = json::text(json::find(session, "id"))] {
        return api->activateAcademicSession(requireToken(accessToken), id);
    };
    const std::optional<Json> result = co_await m_acting->runFor(work);
    if (!self)
        co_return;
    if (result) {
        const Json *updated = json::find(*result, "updated_students");
        // Starts the reload without waiting for it, so actionFinished() can come before the new
        // cards; loaded() marks those. An answer without "updated_students" is reported as 0
        // students.
        refresh();
        AppFeedback::showMessage(QStringLiteral("Session activated. Updated ")
                                 + (json::isNone(updated) ? QStringLiteral("0") : json::text(updated))
                                 + QStringLiteral(" students"), MessageKind::success);
    }
    emit actionFinished();
}

// Follows the same steps as activateSession(), including the second busy check after the question.
// The id is a copy, so it survives the card it came from.
QCoro::Task<> SessionManagementDialog::deleteSession(QString id)
{
    QPointer<SessionManagementDialog> self(this);
    if (isBusy()) {
        emit actionFinished();
        co_return;
    }
    const QString title = QStringLiteral("Delete Session");
    const QString question = QStringLiteral("Are you sure you want to delete this session?");
    const QString yes = QStringLiteral("Delete");
    const QString no = QStringLiteral("Cancel");
    const bool confirmed = co_await Dialogs::confirm(title, question, yes, no, true);
    if (!self)
        co_return;
    if (!confirmed || isBusy()) {
        emit actionFinished();
        co_return;
    }
    const auto work = [api = m_api, accessToken = token(), id] { return api->deleteAcademicSession(requireToken(accessToken), id); };
    const bool deleted = co_await m_acting->run(work);
    if (!self)
        co_return;
    // A failed deletion keeps the current cards; a successful one shows no message, and the reload
    // brings the new list.
    if (deleted)
        refresh();
    emit actionFinished();
}

void SessionManagementDialog::showSessionForm(const std::optional<Json> &session)
{
    Navigator *navigator = Navigator::instance();
    // Tested before the form is created, so no form is built without an overlay to show it.
    if (!navigator || !navigator->overlay())
        return;
    auto *form = new SessionFormDialog(this, session);
    navigator->overlay()->openDialog(form, ModalOptions{.dismissible = true, .objectName = QStringLiteral("sessionFormScrim")});
    form->nameField()->setFocus();
}

// ---- The form ---------------------------------------------------------------------------------

SessionFormDialog::SessionFormDialog(SessionManagementDialog *owner, const std::optional<Json> &session) : m_owner(owner)
{
    setObjectName(QStringLiteral("sessionFormDialog"));
    setAttribute(Qt::WA_StyledBackground);
    // An empty object stands in when adding, so the field lookups below need no separate case.
    const Json row = session.value_or(Json::object());
    // Stays empty when adding, and save() takes an empty id as the sign to create a session.
    if (session)
        m_id = json::text(json::find(row, "id"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);
    auto *title = new QLabel(session ? QStringLiteral("Edit Session") : QStringLiteral("Add Session"), this);
    title->setObjectName(QStringLiteral("sessionFormTitle"));
    setTextStyle(title, Type::dialogTitle);
    column->addWidget(title);
    column->addSpacing(4);
    const Json *name = json::find(row, "name");
    // The suggested name also appears when an existing session has none.
    m_name = new QLineEdit(json::isNone(name) ? QStringLiteral("2026-27") : json::text(name), this);
    m_name->setObjectName(QStringLiteral("sessionNameField"));
    addLabelledField(column, this, QStringLiteral("Session Name"), m_name);
    // Captures row by reference, which is fine because the lambda is used up within the
    // constructor. The fields are read-only, so a date changes through the picker; the event
    // filter turns a click into opening it.
    const auto dateField = [this, &row, column](const QString &objectName, std::string_view key, const QString &caption) {
        auto *field = new QLineEdit(json::text(json::find(row, key)), this);
        field->setObjectName(objectName);
        field->setReadOnly(true);
        field->setCursor(Qt::PointingHandCursor);
        field->installEventFilter(this);
        addLabelledField(column, this, caption, field);
        return field;
    };
    m_start = dateField(QStringLiteral("sessionStartDateField"), "starts_on", QStringLiteral("Start Date (YYYY-MM-DD)"));
    m_end = dateField(QStringLiteral("sessionEndDateField"), "ends_on", QStringLiteral("End Date (YYYY-MM-DD)"));
    column->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("sessionFormCancel"));
    setStyleProperty(m_cancel, "variant", QStringLiteral("outlined"));
    m_cancel->setMinimumHeight(50);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Ignores the click while a save runs, so the form stays until the outcome is known.
        if (!m_saving->isRunning())
            Overlay::handleOf(this).close();
    });
    m_save = new BusyButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("sessionFormSave"));
    connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), QStringLiteral("session save")); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_save, 1);
    column->addLayout(buttons);

    m_saving = new SaveRoutine(this);
    m_saving->lock({m_name, m_start, m_end, m_cancel});
    m_saving->setButton(m_save);
}

// Returning true consumes the event, so the line edit does not handle it as well. Other events and
// other widgets go on to QFrame.
bool SessionFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_start || watched == m_end) && opensFieldPicker(event)) {
        launch(pick(watched == m_start), QStringLiteral("session date"));
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// The flag selects both the title and the field to fill. Closing the calendar without a choice
// leaves the field's text alone.
QCoro::Task<> SessionFormDialog::pick(bool start)
{
    QPointer<SessionFormDialog> self(this);
    const QString title = start ? QStringLiteral("Start Date") : QStringLiteral("End Date");
    // The calendar opens on today whatever the field holds.
    const std::optional<QDate> picked =
        co_await Dialogs::pickDate(title, promotionToday(), promotion::pickerFirst(), promotion::pickerLast());
    if (!self || !picked)
        co_return;
    (start ? m_start : m_end)->setText(promotion::dateText(*picked));
}

// Two lifetimes matter here: alive follows the form and owner follows the sessions page, and
// either can end during the request.
QCoro::Task<> SessionFormDialog::save()
{
    auto alive = guard(this);
    QPointer<SessionManagementDialog> owner = m_owner;
    if (m_saving->isRunning() || !owner) {
        emit saveFinished();
        co_return;
    }
    const QString accessToken = owner->token();
    if (accessToken.isEmpty()) {
        emit saveFinished();
        co_return;
    }
    std::shared_ptr<SchoolApiService> api = owner->api();
    // The name goes as typed; the backend checks the values.
    const QString name = m_name->text();
    // Name and dates are read before the wait, so the request carries the values as they stood at
    // the click.
    const std::optional<QString> start = fieldValue(m_start);
    const std::optional<QString> end = fieldValue(m_end);
    const QString id = m_id;
    // An empty id creates a session; any other id updates that one with the same three values.
    const auto work = [api, accessToken, id, name, start, end] {
        return id.isEmpty() ? api->createAcademicSession(accessToken, name, start, end)
                            : api->updateAcademicSession(accessToken, id, name, start, end);
    };
    const bool saved = co_await m_saving->run(work);
    if (!alive)
        co_return;
    // Emitted for success and failure alike, and before the form closes.
    emit saveFinished();
    // After a failure the form stays open with its values, ready for another try.
    if (!saved)
        co_return;
    // Closing may destroy the form, so the code after it uses the local owner and no member. The
    // owner is tested again because it may have gone during the request.
    Overlay::handleOf(this).close();
    if (owner)
        owner->refresh();
}

// Without a navigator it finishes at once and builds no dialog. The dialog keeps a pointer to
// auth, so the provider must outlive the page.
QCoro::Task<> showSessionActivationDialog(AuthProvider &auth)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    co_await navigator->pushWidget(new SessionManagementDialog(auth), QStringLiteral("/admin-sessions"));
}

} // namespace qb
