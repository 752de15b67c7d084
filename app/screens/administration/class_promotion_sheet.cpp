/*
 * Loads a class's students, the school's classes and its sessions, shows them in a sheet and sends
 * the chosen students with a next class and session dates to the backend. showClassPromoteDialog
 * loads and opens; prepareSelected checks the form, runs the request through SaveRoutine and, on
 * success, closes the sheet and reloads the screen. m_selection is the truth about who is chosen:
 * the ticks and the Select All button change it and then call showSelection, which redraws
 * counter, button and ticks from it. The screen is held weakly and tested again after the waits.
 */
#include "screens/administration/class_promotion_sheet.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/class_records.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/administration/admin_classes_rules.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/admin_users_rules.h"
#include "widgets/sheet_parts.h"
#include "screens/administration/school_promotion_sheet.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

// ---- The student line -----------------------------------------------------------------------

ClassStudentRow::ClassStudentRow(const Json &student, bool selectable, bool selected, std::function<void(bool)> onChanged,
                                 QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("classStudentRow"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#classStudentRow { background: %1; border: %2; border-radius: %3px; }")
                      .arg(cssColor(Palette::card.pick()), cssBorder(Palette::outline.pick()))
                      .arg(Corner::field));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    if (selectable) {
        m_tick = new QCheckBox(this);
        m_tick->setObjectName(QStringLiteral("classStudentTick"));
        // Set before the connect, so building the row reports no change. Without a callback the
        // tick is shown but cannot be used.
        m_tick->setChecked(selected);
        m_tick->setEnabled(bool(onChanged));
        if (onChanged)
            connect(m_tick, &QCheckBox::toggled, this, [onChanged](bool checked) { onChanged(checked); });
        row->addWidget(m_tick);
    } else {
        auto *avatar = new QLabel(promotion::studentInitial(student), this);
        avatar->setObjectName(QStringLiteral("classStudentAvatar"));
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setFixedSize(34, 34);
        // Half of the fixed height of 34 gives a radius of 17, which turns the square into a
        // circle.
        avatar->setStyleSheet(QStringLiteral("QLabel#classStudentAvatar { background: %1; color: %2; border-radius: %3px; %4 }")
                                  .arg(cssColor(withOpacity(Palette::brand.pick(), 0.12)), cssColor(Palette::brand.pick()))
                                  .arg(avatar->height() / 2)
                                  .arg(cssFont(Type::bodyStrong)));
        row->addWidget(avatar);
        row->addSpacing(2);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(this);
    name->setObjectName(QStringLiteral("classStudentName"));
    setTextStyle(name, Type::bodyStrong);
    name->setText(promotion::studentName(student));
    name->setMinimumWidth(0);
    // The Ignored policy keeps a long name from widening the row and with it the sheet.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    const QString detail = promotion::studentDetail(student);
    if (!detail.isEmpty()) {
        auto *line = new QLabel(detail, this);
        line->setObjectName(QStringLiteral("classStudentDetail"));
        line->setWordWrap(true);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setTextStyle(line, Type::small);
        // Room for two text lines plus 2 pixels; wrapped text beyond that is cut off.
        line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
}

// ---- The sheet ------------------------------------------------------------------------------

ClassPromotionSheet::ClassPromotionSheet(AdminClassesScreen *screen, const Json &classRow, qint64 classId,
                                         qb::JsonList students, const qb::JsonList &classes,
                                         const Json &currentSession)
    : m_screen(screen), m_classId(QString::number(classId)), m_studentIds(promotion::studentIds(students))
{
    setObjectName(QStringLiteral("classPromotionSheet"));
    setAttribute(Qt::WA_StyledBackground);
    // Everyone starts selected, so the user unticks those who are not to be promoted.
    m_selection = m_studentIds;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(8);
    addSheetHead(this, QStringLiteral("Prepare Student Promotion"), QStringLiteral("classPromotion"));
    auto *subtitle = new QLabel(classes::classDisplayName(classRow), this);
    subtitle->setObjectName(QStringLiteral("classPromotionClass"));
    setTextStyle(subtitle, Type::small);
    column->addWidget(subtitle);

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    m_dates = new SessionDateFields(currentSession, promotionToday(), content);
    form->addWidget(m_dates);

    m_next = new QComboBox(content);
    m_next->setObjectName(QStringLiteral("nextClassField"));
    m_next->setPlaceholderText(QStringLiteral("Select next class"));
    m_next->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_next->setMinimumContentsLength(12);
    for (const Json &row : classes) {
        const std::optional<qint64> id = classRecord::anyId(row);
        // A class cannot be its own next class, and one without an id could not be sent, so both
        // are left out. The id is kept as text in the item data, where prepareSelected reads it.
        if (id && *id != classId)
            m_next->addItem(classes::classDisplayName(row), QString::number(*id));
    }
    // No class is preselected: index -1 reaches the check in prepareSelected as an empty text
    // instead of a class the user never picked.
    m_next->setCurrentIndex(-1);
    addLabelledField(form, content, QStringLiteral("Next Class"), m_next);

    auto *counterRow = new QHBoxLayout;
    m_counter = new QLabel(content);
    m_counter->setObjectName(QStringLiteral("classPromotionCounter"));
    setTextStyle(m_counter, Type::bodyStrong);
    counterRow->addWidget(m_counter, 1);
    m_selectAll = new QPushButton(content);
    m_selectAll->setObjectName(QStringLiteral("classPromotionSelectAll"));
    m_selectAll->setFlat(true);
    m_selectAll->setCursor(Qt::PointingHandCursor);
    setStyleProperty(m_selectAll, "variant", QStringLiteral("text"));
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        // Taken before the clear: with 5 of 5 selected the button empties the selection, with 2 of
        // 5 it selects all five.
        const bool all = m_selection.size() == m_studentIds.size();
        m_selection.clear();
        if (!all)
            m_selection = m_studentIds;
        showSelection();
    });
    counterRow->addWidget(m_selectAll);
    form->addLayout(counterRow);

    if (students.empty()) {
        auto *none = new QLabel(QStringLiteral("No students in this class."), content);
        none->setObjectName(QStringLiteral("classPromotionNoStudents"));
        setTextStyle(none, Type::small);
        form->addWidget(none);
    } else {
        auto *list = new QWidget;
        auto *listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(0, 0, 0, 0);
        listColumn->setSpacing(6);
        for (const Json &student : students) {
            const QString id = json::text(json::find(student, "id"));
            auto *line = new ClassStudentRow(student, true, m_selection.contains(id), [this, id](bool checked) {
                if (checked) {
                    // Ids are added once, because showSelection compares the sizes of the two
                    // lists. A student unticked and ticked again moves to the end, and the ids are
                    // sent in that order.
                    if (!m_selection.contains(id))
                        m_selection << id;
                } else {
                    m_selection.removeAll(id);
                }
                showSelection();
            }, list);
            m_rows << line;
            // Both lists grow together: showSelection finds the id of row i at index i.
            m_rowIds << id;
            listColumn->addWidget(line);
        }
        listColumn->addStretch(1);
        auto *scroll = new QScrollArea(content);
        scroll->setObjectName(QStringLiteral("classPromotionStudents"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(list);
        scroll->setMaximumHeight(360);
        // Measured once the rows are in. A list shorter than 360 pixels gets its full height; a
        // longer one stays at 360 and scrolls.
        scroll->setMinimumHeight(qMin(360, list->sizeHint().height()));
        form->addWidget(scroll);
    }
    form->addStretch(1);
    column->addWidget(makeSheetScroll(content), 1);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("classPromotionProgress"));
    // Minimum and maximum both 0 make the bar a moving busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    column->addWidget(m_progress);
    m_prepare = new QPushButton(QStringLiteral("Prepare Selected"), this);
    m_prepare->setObjectName(QStringLiteral("classPromotionPrepare"));
    m_prepare->setCursor(Qt::PointingHandCursor);
    m_prepare->setMinimumHeight(46);
    connect(m_prepare, &QPushButton::clicked, this, [this] { launch(prepareSelected(), QStringLiteral("class promotion")); });
    column->addWidget(m_prepare);

    m_saving = new SaveRoutine(this);
    m_saving->lock({m_next, m_selectAll});
    // Has to come after the rows are built, since each tick is locked individually.
    for (ClassStudentRow *row : std::as_const(m_rows))
        m_saving->lock(row->tickBox());
    m_saving->setButton(m_prepare);
    connect(m_saving, &SaveRoutine::runningChanged, this, [this](bool busy) {
        m_progress->setVisible(busy);
        showSelection();
    });
    m_progress->setVisible(false);
    // First fill of the counter and the button text, which are empty until now.
    showSelection();
}

bool ClassPromotionSheet::isBusy() const
{
    return m_saving && m_saving->isRunning();
}

QCheckBox *ClassPromotionSheet::tickBox(int index) const
{
    // An index outside the rows gives null, which prepareSelected counts on for a class without
    // students.
    return index >= 0 && index < m_rows.size() ? m_rows[index]->tickBox() : nullptr;
}

void ClassPromotionSheet::showSelection()
{
    m_counter->setText(QString::number(m_selection.size()) + QLatin1Char('/') + QString::number(m_studentIds.size())
                       + QStringLiteral(" selected"));
    m_selectAll->setText(m_selection.size() == m_studentIds.size() ? QStringLiteral("Clear All") : QStringLiteral("Select All"));
    for (int i = 0; i < m_rows.size(); ++i) {
        QCheckBox *tick = m_rows[i]->tickBox();
        // setChecked emits toggled when the state changes; without the blocker the row's callback
        // would call showSelection again from inside this loop.
        const QSignalBlocker quiet(tick);
        tick->setChecked(m_selection.contains(m_rowIds.value(i)));
    }
}

// Each way out emits actionFinished, except when the sheet itself was destroyed during the
// request. The form values are copied to locals before the wait, so the request carries the state
// at its start.
QCoro::Task<> ClassPromotionSheet::prepareSelected()
{
    auto alive = guard(this);
    QPointer<AdminClassesScreen> screen = m_screen;
    if (isBusy() || !screen) {
        emit actionFinished();
        co_return;
    }
    const QString next = m_next->currentIndex() >= 0 ? m_next->currentData().toString() : QString();
    const QString name = trimText(m_dates->sessionName());
    const promotion::DateFields dates = m_dates->dates();
    if (const std::optional<QString> stop = promotion::selectedCheck(next, int(m_selection.size()), name, dates.start, dates.end)) {
        AppFeedback::showMessage(*stop, MessageKind::refusal);
        // The next class, the students, or the dates the session's name follows.
        QWidget *named = m_dates->startField();
        if (next.isEmpty())
            named = m_next;
        else if (m_selection.isEmpty())
            named = tickBox(0);
        // tickBox(0) is null in a class without students; the Select All button then stands in as
        // the marked field.
        showRefusedField(named ? named : m_selectAll);
        emit actionFinished();
        co_return;
    }
    Json ids = Json::array();
    for (const QString &id : std::as_const(m_selection))
        ids.push_back(ss(id));
    // Counted before the wait, so the toast can report the number of students sent.
    const int selected = int(m_selection.size());
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString token = screen->token();
    const QString classId = m_classId;
    const QString start = trimText(dates.start);
    const QString end = trimText(dates.end);
    // Captures by value, including the shared api pointer, so the request does not depend on
    // members of the sheet.
    const auto work = [api, token, classId, next, name, start, end, ids] {
        return api->promoteClassStudents(token, classId, Json(ss(next)), name, start, end, ids);
    };
    const std::optional<Json> result = co_await m_saving->runFor(work);
    // The sheet may be gone after the wait, so no member may be touched before this test, and not
    // even the signal can be emitted.
    if (!alive)
        co_return;
    // Without a result the sheet stays open with its selection, so the user can try again.
    if (!result) {
        emit actionFinished();
        co_return;
    }
    if (!m_screen) {
        emit actionFinished();
        co_return;
    }
    // Closing may destroy the sheet, so the owner and the toast text are put in locals first and
    // the signal is sent beforehand; after close only locals are used.
    AdminClassesScreen *owner = m_screen;
    const QString toast = promotion::preparedToast(*result, selected);
    emit actionFinished();
    Overlay::handleOf(this).close();
    owner->reload();
    AppFeedback::showMessage(toast, MessageKind::success);
}

// Both parameters are taken by value, because references could dangle once the caller goes on
// during a wait. After opening the sheet, the task lasts until the sheet gives its result.
QCoro::Task<> showClassPromoteDialog(QPointer<AdminClassesScreen> screen, Json classRow)
{
    if (!screen)
        co_return;
    const QString token = screen->token();
    const std::optional<qint64> classId = classRecord::anyId(classRow);
    if (token.isEmpty() || !classId)
        co_return;
    std::shared_ptr<SchoolApiService> api = screen->api();
    JsonList students;
    JsonList classRows;
    JsonList sessions;
    // The loads run one after the other, and the first failure ends them: no sheet opens, and a
    // toast appears if the screen still exists.
    try {
        students = co_await api->getTeacherStudents(token, *classId);
        classRows = co_await api->getAdminClasses(token);
        sessions = co_await api->getAcademicSessions(token);
    } catch (...) {
        if (screen)
            AppFeedback::showMessage(actionFailureText(std::current_exception()), MessageKind::failure);
        co_return;
    }
    Navigator *navigator = Navigator::instance();
    // The screen or the overlay may have gone during the loads. This is tested before the sheet is
    // created, since it has no parent and would have nowhere to open.
    if (!screen || !navigator || !navigator->overlay())
        co_return;
    auto *sheet = new ClassPromotionSheet(screen, classRow, *classId, std::move(students), classRows,
                                          promotion::currentSession(sessions));
    ModalOptions options;
    options.objectName = QStringLiteral("classPromotionScrim");
    options.maxWidth = 640;
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, options);
    co_await handle.result();
}

} // namespace qb
