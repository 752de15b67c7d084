/*
 * Lets an administrator map classes to their next class, preview the effect on the backend and
 * then prepare the promotion. showPromotionDialog loads the classes and sessions and opens the
 * sheet; previewPromotion stores the reply in m_held, and preparePromotion runs only while that
 * reply is held and reports no blocked students. A change of a date or a class choice drops the
 * held preview and raises m_generation, so what is prepared is what was previewed. Both requests
 * run through one SaveRoutine, whose running state drives the progress bar and the buttons. The
 * coroutines check after their waits whether the sheet or screen still exists.
 */
#include "screens/administration/school_promotion_sheet.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/class_records.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "screens/administration/admin_classes_rules.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/admin_users_rules.h"
#include "widgets/sheet_parts.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

QDate promotionToday()
{
    // Converted to local time before the date is taken, because near midnight the UTC day can
    // differ from the user's.
    return platform::clock().now().toLocalTime().date();
}

// ---- The session date fields ----------------------------------------------------------------

SessionDateFields::SessionDateFields(const Json &currentSession, QDate today, QWidget *parent)
    : QWidget(parent), m_today(today)
{
    const promotion::SessionDates proposed = promotion::nextSessionDates(currentSession, today);
    // Both fields start with a date, so the session name is filled in before anything is picked.
    m_dates = {promotion::dateText(proposed.start), promotion::dateText(proposed.end)};
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const auto makeField = [this](const QString &name) {
        auto *field = new QLineEdit(this);
        field->setObjectName(name);
        // Typing is off, so the text can change only through show() and does not drift from
        // m_dates.
        field->setReadOnly(true);
        field->setCursor(Qt::PointingHandCursor);
        // A read-only line edit has no signal for being clicked, so eventFilter() watches the
        // field's events and opens the picker.
        field->installEventFilter(this);
        return field;
    };
    m_start = makeField(QStringLiteral("sessionStartField"));
    addLabelledField(column, this, QStringLiteral("Session Start"), m_start);
    const QString current = json::text(json::find(currentSession, "name"));
    // With no active session the caller passes an empty object, the status does not match and the
    // hint is left out.
    if (json::text(json::find(currentSession, "status")) == QLatin1String("active")) {
        auto *hint = new QLabel(QStringLiteral("Current: ") + current, this);
        hint->setObjectName(QStringLiteral("sessionCurrentHint"));
        setTextStyle(hint, Type::footnote);
        column->addWidget(hint);
    }
    m_end = makeField(QStringLiteral("sessionEndField"));
    addLabelledField(column, this, QStringLiteral("Session End"), m_end);
    m_nameLine = new QLabel(this);
    m_nameLine->setObjectName(QStringLiteral("sessionNameLine"));
    setTextStyle(m_nameLine, Type::bodyStrong);
    column->addWidget(m_nameLine);
    show();
}

// Writes m_dates into the fields and derives the name again, so it must follow each change of
// m_dates. The name hides QWidget::show(): called on this type it refreshes the texts and does not
// change visibility.
void SessionDateFields::show()
{
    m_start->setText(m_dates.start);
    m_end->setText(m_dates.end);
    m_name = promotion::sessionNameOf(m_dates);
    m_nameLine->setText(QStringLiteral("Session: ") + m_name);
}

bool SessionDateFields::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_start || watched == m_end) && opensFieldPicker(event)) {
        launch(pick(watched == m_start), QStringLiteral("session date"));
        // Returning true consumes the event, so the line edit does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> SessionDateFields::pick(bool start)
{
    // The widget can be destroyed while the date dialog is open; the guarded pointer turns null
    // then, and no member may be touched before it is checked.
    QPointer<SessionDateFields> self(this);
    const QString title = start ? QStringLiteral("Session Start") : QStringLiteral("Session End");
    // The opening day is brought into the picker's range, since the proposed dates come from
    // backend data and may lie outside it.
    const QDate initial = promotion::pickerStart(start ? m_dates.start : m_dates.end, m_today);
    const std::optional<QDate> picked = co_await Dialogs::pickDate(title, initial, promotion::pickerFirst(), promotion::pickerLast());
    if (!self || !picked)
        co_return;
    // Cancelling returned above, so the dates change, and changed() is emitted, only for a real
    // pick. Picking the date already shown also counts and drops the preview.
    m_dates = start ? promotion::afterStartPicked(m_dates, *picked) : promotion::afterEndPicked(m_dates, *picked);
    show();
    emit changed();
}

// ---- The sheet ------------------------------------------------------------------------------

SchoolPromotionSheet::SchoolPromotionSheet(AdminClassesScreen *screen, qb::JsonList classes, const Json &currentSession)
    : m_screen(screen)
{
    setObjectName(QStringLiteral("schoolPromotionSheet"));
    setAttribute(Qt::WA_StyledBackground);
    for (Json &row : classes) {
        // Rows without an id are dropped here, which is what lets the loops below and choices()
        // dereference anyId without a check.
        if (classRecord::anyId(row))
            m_classes.push_back(std::move(row));
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(8);
    addSheetHead(this, QStringLiteral("Prepare Promotion"), QStringLiteral("schoolPromotion"));

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    m_dates = new SessionDateFields(currentSession, promotionToday(), content);
    // The preview answered for the old dates, so a pick makes it void.
    connect(m_dates, &SessionDateFields::changed, this, &SchoolPromotionSheet::discardPreview);
    form->addWidget(m_dates);

    auto *heading = new QLabel(QStringLiteral("Class Mapping"), content);
    heading->setObjectName(QStringLiteral("classMappingHeading"));
    setTextStyle(heading, Type::cardTitle);
    form->addSpacing(6);
    form->addWidget(heading);
    for (const Json &row : m_classes) {
        const qint64 id = *classRecord::anyId(row);
        auto *field = new QComboBox(content);
        field->setObjectName(QStringLiteral("classChoice") + QString::number(id));
        field->setPlaceholderText(QStringLiteral("Choose next class"));
        // Repeating is expressed as the class mapped to its own id: choosing it for class 7 sends
        // "7": 7.
        field->addItem(QStringLiteral("Repeat same class"), QString::number(id));
        field->addItem(QStringLiteral("Graduated"), promotion::kGraduate);
        for (const Json &other : m_classes) {
            const qint64 otherId = *classRecord::anyId(other);
            // The class itself is already offered as "Repeat same class", so listing it by name
            // would give two entries with the same value.
            if (otherId != id)
                field->addItem(classes::classDisplayName(other), QString::number(otherId));
        }
        // No choice is preselected, so the placeholder shows. A class left like this has no entry
        // in m_choices and is absent from the mappings; it is not treated as repeating.
        field->setCurrentIndex(-1);
        // Sizing by a minimum length instead of the longest entry keeps a long class name from
        // widening the sheet.
        field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        field->setMinimumContentsLength(12);
        // The activated signal comes from the user's choice and not from setCurrentIndex(), so the
        // reset to -1 above records nothing. It also fires when the same entry is chosen again,
        // which drops the preview too.
        connect(field, &QComboBox::activated, this, [this, id, field](int index) {
            m_choices[id] = field->itemData(index).toString();
            discardPreview();
        });
        m_fields.insert(id, field);
        addLabelledField(form, content, classes::classDisplayName(row) + QStringLiteral(" (")
                                            + QString::number(promotion::studentCount(row)) + QStringLiteral(" students)"),
                         field);
    }
    form->addStretch(1);
    column->addWidget(makeSheetScroll(content), 1);
    // The preview's counts stay in sight under the mapping list.
    m_panel = new QLabel(this);
    m_panel->setObjectName(QStringLiteral("promotionPreviewPanel"));
    m_panel->setWordWrap(true);
    m_panel->hide();
    column->addWidget(m_panel);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("promotionProgress"));
    // Equal limits of 0 make Qt show a moving busy indicator, as the requests report no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->hide();
    column->addWidget(m_progress);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_preview = new QPushButton(QStringLiteral("Preview"), this);
    m_preview->setObjectName(QStringLiteral("promotionPreviewButton"));
    setStyleProperty(m_preview, "variant", QStringLiteral("outlined"));
    connect(m_preview, &QPushButton::clicked, this, [this] { launch(previewPromotion(), QStringLiteral("promotion preview")); });
    m_prepare = new QPushButton(QStringLiteral("Prepare"), this);
    m_prepare->setObjectName(QStringLiteral("promotionPrepareButton"));
    connect(m_prepare, &QPushButton::clicked, this, [this] { launch(preparePromotion(), QStringLiteral("promotion run")); });
    for (QPushButton *button : {m_preview, m_prepare}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(44);
        buttons->addWidget(button, 1);
    }
    column->addLayout(buttons);

    // The buttons follow the preview too, so the routine leaves them to refreshActions.
    m_saving = new SaveRoutine(this);
    connect(m_saving, &SaveRoutine::runningChanged, this, &SchoolPromotionSheet::refreshActions);
    // Sets the first state: the bar hidden, Preview enabled, and Prepare disabled because nothing
    // is held yet.
    refreshActions();
}

bool SchoolPromotionSheet::isBusy() const
{
    // The null check covers calls made before the constructor has created the routine.
    return m_saving && m_saving->isRunning();
}

promotion::Choices SchoolPromotionSheet::choices() const
{
    promotion::Choices list;
    // Walking m_classes instead of m_choices gives the pairs in the order of the class list,
    // whatever order the user chose in, and leaves out classes without a choice.
    for (const Json &row : m_classes) {
        const qint64 id = *classRecord::anyId(row);
        if (m_choices.contains(id))
            list.emplace_back(id, m_choices.value(id));
    }
    return list;
}

void SchoolPromotionSheet::discardPreview()
{
    // A preview still on its way answers for values that are no longer shown: it is dropped.
    ++m_generation;
    // Dropping the reply also disables Prepare and hides the panel through showPreview().
    m_held.reset();
    showPreview();
}

void SchoolPromotionSheet::refreshActions()
{
    const bool busy = isBusy();
    m_progress->setVisible(busy);
    m_preview->setEnabled(!busy);
    // Prepare needs an idle routine, a held preview and a blocked count of 0. With 3 blocked
    // students it stays disabled until the mapping is changed and a new preview reports none.
    m_prepare->setEnabled(!busy && m_held && promotion::blockedCount(*m_held) < 1);
}

void SchoolPromotionSheet::showPreview()
{
    // Without a held preview, or with one that has no summary, there is no text and the panel is
    // hidden; its old text may stay in it unseen.
    const std::optional<QString> text = m_held ? promotion::panelText(*m_held) : std::nullopt;
    m_panel->setVisible(text.has_value());
    if (text) {
        const QColor colour = promotion::blockedCount(*m_held) < 1 ? Palette::success.pick() : Palette::error.pick();
        // The property carries the same threshold as the colour, so the state can be read from the
        // widget without comparing colours.
        m_panel->setProperty("blocked", promotion::blockedCount(*m_held) >= 1);
        m_panel->setText(*text);
        // Each arg() call fills the lowest numbered places still open, so the order matters: three
        // colour and border texts for %1 to %3, the corner for %4, then padding and font for %5
        // and %6.
        m_panel->setStyleSheet(QStringLiteral("QLabel#promotionPreviewPanel { background: %1; color: %2; border: %3; "
                                              "border-radius: %4px; %5 %6 }")
                                   .arg(cssColor(withOpacity(colour, 0.10)), cssColor(colour), cssBorder(withOpacity(colour, 0.45)))
                                   .arg(Corner::field)
                                   .arg(cssPadding(Inset::note), cssFont(Type::bodyStrong)));
    }
    refreshActions();
}

// Checks the form, asks the backend for a preview and holds the reply. Each way out emits
// actionFinished(), except when the sheet has been destroyed and there is nothing left to emit
// from.
QCoro::Task<> SchoolPromotionSheet::previewPromotion()
{
    auto alive = guard(this);
    QPointer<AdminClassesScreen> screen = m_screen;
    const QString name = trimText(m_dates->sessionName());
    const promotion::DateFields dates = m_dates->dates();
    // The buttons are disabled during a run, but a second call can still arrive by another path;
    // it ends here without sending a request.
    if (isBusy() || !screen) {
        emit actionFinished();
        co_return;
    }
    // The name is empty when either date cannot be read, so the message is about the name while
    // the start field is the one marked.
    if (name.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Next session name required"), MessageKind::refusal);
        showRefusedField(m_dates->startField()); // the name follows the dates
        emit actionFinished();
        co_return;
    }
    // Reached with two readable dates, so this refuses an end before the start, such as 2027-04-01
    // to 2026-03-31.
    if (!promotion::datesValid(dates.start, dates.end)) {
        AppFeedback::showMessage(QStringLiteral("Select a valid session start and end date"), MessageKind::refusal);
        showRefusedField(m_dates->startField());
        emit actionFinished();
        co_return;
    }
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString token = screen->token();
    // Taken together with the values sent, before the wait, so a later difference shows that the
    // form has changed since.
    const quint64 generation = m_generation;
    const QString start = trimText(dates.start);
    const QString end = trimText(dates.end);
    const Json mappings = promotion::payloadMappings(choices());
    // Everything is captured by value, and the shared pointer keeps the service alive, so the
    // request does not depend on the sheet or the screen while it runs.
    const auto work = [api, token, name, start, end, mappings] { return api->previewPromotion(token, name, start, end, mappings); };
    std::optional<Json> result = co_await m_saving->runFor(work);
    if (!alive)
        co_return;
    // If the request left at generation 3 and a class was changed meanwhile, m_generation is 4 and
    // the reply is ignored. After a failure there is no result and m_held is left as it was: an
    // earlier preview of the same values remains usable.
    if (result && generation == m_generation)
        m_held = std::move(result);
    showPreview();
    emit actionFinished();
}

// Asks for confirmation and then sends the promotion that was previewed. On success it closes the
// sheet and reloads the screen; on failure the sheet stays open with its choices and its preview.
QCoro::Task<> SchoolPromotionSheet::preparePromotion()
{
    auto alive = guard(this);
    if (isBusy()) {
        emit actionFinished();
        co_return;
    }
    // Repeats the condition of the Prepare button, so a call that does not come through the button
    // is held to the same rule.
    if (!m_held || promotion::blockedCount(*m_held) > 0) {
        AppFeedback::showMessage(QStringLiteral("Preview first and resolve blocked students"), MessageKind::refusal);
        emit actionFinished();
        co_return;
    }
    const QString name = trimText(m_dates->sessionName());
    const QString title = QStringLiteral("Prepare Promotion");
    const QString question = promotion::prepareQuestion(*m_held, name);
    const QString yes = QStringLiteral("Prepare");
    const QString no = QStringLiteral("Cancel");
    const bool confirmed = co_await Dialogs::confirm(title, question, yes, no);
    if (!alive)
        co_return;
    QPointer<AdminClassesScreen> screen = m_screen;
    // The dialog suspended this coroutine, so the state checked before it may be out of date: the
    // screen may be gone, a request may have started or the preview may have been dropped.
    if (!confirmed || !screen || isBusy() || !m_held) {
        emit actionFinished();
        co_return;
    }
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString token = screen->token();
    const promotion::DateFields dates = m_dates->dates();
    const QString start = trimText(dates.start);
    const QString end = trimText(dates.end);
    // Dates and choices are read again from the form. They match the held preview, because a
    // change to either would have reset m_held and ended the call above.
    const Json mappings = promotion::payloadMappings(choices());
    const auto work = [api, token, name, start, end, mappings] { return api->runPromotion(token, name, start, end, mappings); };
    const std::optional<Json> result = co_await m_saving->runFor(work);
    if (!alive)
        co_return;
    if (!result) {
        emit actionFinished();
        co_return;
    }
    // The screen can go away during the request while the sheet lives on, so it is checked again
    // before it is used for the reload.
    if (!m_screen) {
        emit actionFinished();
        co_return;
    }
    // The screen pointer and the toast text are put in locals because closing can destroy the
    // sheet; nothing after close() may read a member. For the same reason actionFinished() is
    // emitted first.
    AdminClassesScreen *owner = m_screen;
    const QString toast = QStringLiteral("Promotion prepared: ") + promotion::promoteCountText(*result) + QStringLiteral(" students");
    emit actionFinished();
    Overlay::handleOf(this).close();
    owner->reload();
    AppFeedback::showMessage(toast, MessageKind::success);
}

// Loads what the sheet needs and opens it. The screen is held by a guarded pointer because it may
// be closed while the two requests are running.
QCoro::Task<> showPromotionDialog(QPointer<AdminClassesScreen> screen)
{
    if (!screen)
        co_return;
    const QString token = screen->token();
    if (token.isEmpty())
        co_return;
    const std::optional<AppUser> &user = screen->auth()->user();
    const QString schoolId = user ? user->schoolId : QString();
    // The local shared pointer keeps the service alive across both requests even if the screen
    // goes away.
    std::shared_ptr<SchoolApiService> api = screen->api();
    JsonList classRows;
    JsonList sessions;
    // The requests run one after the other, and a failure of either ends the opening with a single
    // toast, so the sheet never appears with only half its data.
    try {
        classRows = co_await api->getAdminClasses(token, schoolId);
        sessions = co_await api->getAcademicSessions(token, schoolId);
    } catch (...) {
        // The message is skipped when the screen has gone, since its user has already left.
        if (screen)
            AppFeedback::showMessage(actionFailureText(std::current_exception()), MessageKind::failure);
        co_return;
    }
    Navigator *navigator = Navigator::instance();
    // Checked after the waits, not at the start, because the screen and the overlay may have
    // changed while the data was loading.
    if (!screen || !navigator || !navigator->overlay())
        co_return;
    auto *sheet = new SchoolPromotionSheet(screen, std::move(classRows), promotion::currentSession(sessions));
    ModalOptions options;
    options.objectName = QStringLiteral("schoolPromotionScrim");
    options.maxWidth = 640;
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, options);
    // Waiting for the result makes this task last as long as the sheet is open, so a caller
    // awaiting it continues only after the sheet has closed.
    co_await handle.result();
}

} // namespace qb
