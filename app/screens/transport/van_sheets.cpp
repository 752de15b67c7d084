/*
 * Builds two modal sheets and drives them as coroutines: a static run() opens one in the
 * navigator's overlay and waits for its handle's result, which is true only when the sheet closed
 * itself after a successful request. The van sheet leaves its fields to a FormBuilder, which
 * passes the collected body to save(). The assignment sheet keeps the chosen ids in a list apart
 * from the visible rows, so a search or a change of class can rebuild the rows without losing a
 * tick. Sheets can vanish during a request, so the code checks for that before closing one.
 */
#include "screens/transport/van_sheets.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "core/sheet_fit.h"
#include "screens/transport/class_picker_parts.h"
#include "screens/transport/van_records.h"
#include "services/api_errors.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/pick_list.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Limit for the student list's height. With a frame 1 wide, 3 rows take 3 * 40 + 2 + 2 = 124,
// while 7 rows would take 284 and are cut to 280.
constexpr int kListMaxHeight = 280;
constexpr int kRowHeight = 40;
// The item role that carries the student's id, so a changed row can be traced back to its student
// whatever the search has filtered out.
constexpr int kIdRole = Qt::UserRole + 1;

// Holds the most recently opened sheet. The QPointer turns null when that sheet is destroyed, so
// current() never returns a dangling pointer.
QPointer<VanSheet> &openVanSheet()
{
    static QPointer<VanSheet> sheet;
    return sheet;
}

QPointer<AssignStudentsSheet> &openAssignSheet()
{
    static QPointer<AssignStudentsSheet> sheet;
    return sheet;
}

ModalOptions sheetOptions(const QString &scrim)
{
    return ModalOptions{.dismissible = true, .objectName = scrim, .maxWidth = 640};
}

} // namespace

// ==== the van sheet =========================================================================

VanSheet::VanSheet(std::shared_ptr<SchoolApiService> api, QString token, std::optional<Json> van, QWidget *parent)
    : QFrame(parent), m_api(std::move(api)), m_token(std::move(token)), m_van(std::move(van))
{
    setObjectName(QStringLiteral("vanSheet"));
    setAttribute(Qt::WA_StyledBackground);
    const bool editing = m_van.has_value();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(8);
    addSheetHead(this, editing ? QStringLiteral("Edit Van") : QStringLiteral("Create Van"), QStringLiteral("vanSheet"));

    m_form = new FormBuilder(editing ? QStringLiteral("Update Van") : QStringLiteral("Save Van"), QStringLiteral("vanSaveButton"), this);
    // Gives a field its starting text: the van's own value when editing, or an empty string when
    // creating or when the van lacks that key.
    const auto prefill = [this](std::string_view key) {
        const Json *value = m_van ? json::find(*m_van, key) : nullptr;
        return json::isNone(value) ? Json(std::string()) : Json(ss(json::text(value)));
    };
    m_form->addField({.kind = FieldKind::text, .key = "plate_number", .label = QStringLiteral("Plate Number"),
                      .hint = QStringLiteral("PB 10 AB 1234"), .icon = QStringLiteral("truck"), .defaultValue = prefill("plate_number")});
    m_form->addField({.kind = FieldKind::text, .key = "route_name", .label = QStringLiteral("Route Name"),
                      .hint = QStringLiteral("Route A"), .icon = QStringLiteral("map"), .defaultValue = prefill("route_name")});
    // The form gets back either a message to show or nullopt for success.
    m_form->setSubmitAction([this](Json body) { return save(std::move(body)); });
    column->addWidget(m_form);
}

QPointer<VanSheet> VanSheet::current()
{
    return openVanSheet();
}

QCoro::Task<bool> VanSheet::run(std::shared_ptr<SchoolApiService> api, QString token, std::optional<Json> van)
{
    Navigator *navigator = Navigator::instance();
    // Checked before the sheet is built, so a refused run leaves no widget behind and reports
    // false, just as a dismissed sheet does.
    if (!navigator || !navigator->overlay() || token.isEmpty())
        co_return false;
    auto *sheet = new VanSheet(std::move(api), std::move(token), std::move(van));
    openVanSheet() = sheet;
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, sheetOptions(QStringLiteral("vanSheetScrim")));
    if (QWidget *first = sheet->m_form->fieldWidget("plate_number"))
        first->setFocus();
    const QVariant result = co_await handle.result();
    // A result that carries no value converts to false, so only the close(true) in save() counts
    // as saved.
    co_return result.toBool();
}

// Sends the form's body as an update when the sheet holds a van, else as a new van. It returns the
// failure text, or nullopt once the request went through.
QCoro::Task<std::optional<QString>> VanSheet::save(Json body)
{
    body["is_active"] = true;
    // Without an id an edit would go to "/admin/van/" itself: nothing is sent.
    const QString id = m_van ? transport::vanId(*m_van) : QString();
    if (m_van && id.isEmpty())
        co_return QStringLiteral("This van has no id, so it cannot be updated.");
    // The user may dismiss the sheet while the request runs. The guard tells afterwards whether it
    // still exists, and the local copy of the API pointer keeps the service alive until the call
    // ends.
    auto self = guard(this);
    const std::shared_ptr<SchoolApiService> api = m_api;
    try {
        if (m_van)
            co_await api->updateFeatureItem(m_token, QStringLiteral("/admin/van/") + api::seg(id), body);
        else
            co_await api->createFeatureItem(m_token, QStringLiteral("/admin/van/create"), body);
    } catch (...) {
        co_return failureMessage(std::current_exception());
    }
    // If the sheet is gone there is nothing to close, but the save itself still succeeded.
    if (self)
        Overlay::handleOf(this).close(true);
    co_return std::nullopt;
}

// ==== the assignment sheet ==================================================================

QCoro::Task<AssignStudentsSheet::Start> AssignStudentsSheet::load(std::shared_ptr<SchoolApiService> api, QString token)
{
    Start start;
    try {
        // Fills start through the pointer as it goes, so whatever was stored before an exception
        // is still there in the handler.
        co_await transport::loadClassesAndStudents(api, token, &start);
    } catch (...) {
        // Only the students are dropped. Classes already loaded stay, so the sheet can still offer
        // its class box and the user can pick a class to load again.
        start.students.clear();
    }
    co_return start;
}

// Loads first and opens afterwards, so the sheet starts out with its classes and students in
// place.
QCoro::Task<bool> AssignStudentsSheet::run(std::shared_ptr<SchoolApiService> api, QString token, Json van, QPointer<QWidget> screen)
{
    if (token.isEmpty())
        co_return false;
    // Passes copies, because api and token are needed again for the sheet below.
    Start start = co_await load(api, token);
    Navigator *navigator = Navigator::instance();
    // Loading takes time: screen turns null if the page was destroyed meanwhile, and then no sheet
    // may open over whatever page came next.
    if (!screen || !navigator || !navigator->overlay())
        co_return false;
    auto *sheet = new AssignStudentsSheet(std::move(api), std::move(token), std::move(van), std::move(start));
    openAssignSheet() = sheet;
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, sheetOptions(QStringLiteral("assignSheetScrim")));
    const QVariant result = co_await handle.result();
    co_return result.toBool();
}

QPointer<AssignStudentsSheet> AssignStudentsSheet::current()
{
    return openAssignSheet();
}

AssignStudentsSheet::AssignStudentsSheet(std::shared_ptr<SchoolApiService> api, QString token, Json van, Start start, QWidget *parent)
    : QFrame(parent), m_api(std::move(api)), m_token(std::move(token)), m_van(std::move(van)), m_classes(std::move(start.classes)),
      m_students(std::move(start.students)), m_classId(start.classId)
{
    setObjectName(QStringLiteral("assignSheet"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(10);
    m_close = addSheetHead(this, QStringLiteral("Assign Students to ") + transport::vanPlateOr(m_van, QStringLiteral("Van")), QStringLiteral("assignSheet"));
    transport::keepHeadingToTwoLines(this, QStringLiteral("assignSheetHeading"));
    // Without classes there is no box and m_classBox stays null, which is why later uses test it.
    // The students that came with start are then the whole list.
    if (!m_classes.empty())
        m_classBox = transport::addClassBox(column, this, QStringLiteral("assignClassBox"), m_classes, m_classId,
                                 [this](qint64 id) { launch(chooseClass(id), QStringLiteral("assignment class")); });
    m_search = makeInputField(this, QStringLiteral("assignSearchField"), QStringLiteral("Search student"), QStringLiteral("search"), true);
    connect(m_search, &QLineEdit::textChanged, this, &AssignStudentsSheet::showStudents);
    column->addWidget(m_search);

    auto *main = new QWidget;
    auto *mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(10);
    m_selected = new QLabel(main);
    m_selected->setObjectName(QStringLiteral("assignSelectedLine"));
    setTextStyle(m_selected, Type::bodyStrong);
    mainColumn->addWidget(m_selected);
    m_rows = new QStandardItemModel(this);
    m_list = new QListView(main);
    m_list->setObjectName(QStringLiteral("assignStudentList"));
    m_list->setModel(m_rows);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new PickListDelegate(m_list));
    // Stops the labels from being edited as text; the check boxes can still be ticked.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mainColumn->addWidget(m_list);
    // A click on a check box changes the item first; this carries the new state over to m_chosen,
    // the list that assign() sends.
    connect(m_rows, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        setChosen(item->data(kIdRole).toString(), item->checkState() == Qt::Checked);
    });
    m_selectClass = new QPushButton(QStringLiteral("Select Class"), main);
    m_selectClass->setObjectName(QStringLiteral("assignSelectClass"));
    m_selectClass->setProperty("variant", QStringLiteral("outlined"));
    m_selectClass->setCursor(Qt::PointingHandCursor);
    connect(m_selectClass, &QPushButton::clicked, this, [this] {
        // Adds the students that pass the current search, not necessarily the whole class. It only
        // adds: ids already chosen are skipped, so none appears twice, and no tick is removed.
        for (const Json &student : transport::filterStudents(m_students, m_search->text()))
            if (const QString id = json::idText(student); !id.isEmpty() && !m_chosen.contains(id))
                m_chosen << id;
        showStudents();
    });
    mainColumn->addWidget(m_selectClass, 0, Qt::AlignRight);
    m_stop = makeInputField(main, QStringLiteral("assignStopField"), QStringLiteral("Stop Name (optional)"), QStringLiteral("map-pin"));
    mainColumn->addWidget(m_stop);
    m_assign = new BusyButton(QStringLiteral("Assign Selected Students"), main);
    m_assign->setObjectName(QStringLiteral("assignButton"));
    // The button row: what is above it scrolls inside the sheet when the window is too low.
    m_assign->setProperty(kSheetActionsProperty, true);
    // The count, the list and the request all work from m_chosen, so the button needs nothing from
    // the rows.
    connect(m_assign, &QPushButton::clicked, this, [this] { launch(assign(), QStringLiteral("van assignment")); });
    mainColumn->addWidget(m_assign);
    m_body = transport::makeStudentsBody(main, QStringLiteral("assignNoStudents"));
    column->addWidget(m_body);

    // Ties the inputs and the close button to the running save, so the choice cannot be altered
    // from them while it is being sent. The class box joins only if it was made.
    m_saving = new SaveRoutine(this);
    m_saving->lock({m_search, m_list, m_selectClass, m_stop, m_close});
    if (m_classBox)
        m_saving->lock(m_classBox);
    m_saving->setButton(m_assign);
    // Has to come last: it uses the search field, the rows, the list, the count line and the body
    // stack built above.
    showStudents();
}

// Keeps m_chosen, the count line and the visible tick in step, whether the call comes from a click
// or from code. An id that is not among the visible rows is still recorded; its tick appears once
// showStudents() builds its row.
void AssignStudentsSheet::setChosen(const QString &id, bool chosen)
{
    // Returning when nothing changes keeps ids unique and absorbs itemChanged signals that were
    // not about the tick.
    if (id.isEmpty() || chosen == m_chosen.contains(id))
        return;
    if (chosen)
        m_chosen << id;
    else
        m_chosen.removeAll(id);
    m_selected->setText(QStringLiteral("%1 students selected").arg(m_chosen.size()));
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        QStandardItem *item = m_rows->item(row);
        if (item->data(kIdRole).toString() == id) {
            // With the model silenced, setting the tick does not come back here through
            // itemChanged. The view is not told either, hence the explicit update() of that row.
            const QSignalBlocker quiet(m_rows);
            item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
            m_list->update(item->index());
        }
    }
}

// Rebuilds the rows from m_students, the search text and m_chosen. It must run after a change to
// the students or the loading state; ticks are restored by id.
void AssignStudentsSheet::showStudents()
{
    if (m_classBox)
        m_classBox->setEnabled(!m_loading);
    const JsonList kept = transport::filterStudents(m_students, m_search->text());
    // Loading wins over the empty page, so a class still on its way is not shown as having no
    // students.
    m_body->setCurrentIndex(m_loading ? transport::studentsLoading : kept.empty() ? transport::noStudents : transport::studentsShown);
    m_selected->setText(QStringLiteral("%1 students selected").arg(m_chosen.size()));
    // Silences the model for the whole rebuild, so the view does no work per row. It therefore
    // misses the new rows as well and needs the reset() after the loop.
    const QSignalBlocker quiet(m_rows);
    m_rows->clear();
    for (const Json &student : kept) {
        const QString id = json::idText(student);
        auto *item = new QStandardItem(transport::studentLabel(student));
        item->setData(id, kIdRole);
        // A student without an id could not be sent, so the row is shown but cannot be ticked.
        item->setCheckable(!id.isEmpty());
        item->setEnabled(!id.isEmpty());
        item->setCheckState(m_chosen.contains(id) ? Qt::Checked : Qt::Unchecked);
        item->setSizeHint(QSize(0, kRowHeight));
        m_rows->appendRow(item);
    }
    m_list->reset();
    // As high as its rows, up to the limit; then it scrolls inside the sheet.
    m_list->setFixedHeight(std::min(kListMaxHeight, int(kept.size()) * kRowHeight + 2 * m_list->frameWidth() + 2));
}

// Replaces the listed students with those of another class. m_chosen is left alone, which lets one
// assignment gather students from several classes.
QCoro::Task<> AssignStudentsSheet::chooseClass(qint64 classId)
{
    auto self = guard(this);
    // Numbers this request. If choice 1 answers after choice 2 was made, its number no longer
    // equals m_classGeneration and its result is dropped; the loading state then stays on until
    // choice 2 answers.
    const quint64 generation = ++m_classGeneration;
    m_classId = classId;
    m_loading = true;
    showStudents();
    const std::shared_ptr<SchoolApiService> api = m_api;
    JsonList students;
    try {
        students = co_await api->getTeacherStudents(m_token, classId);
    } catch (...) {
        // A failed request ends as an empty list, so the sheet shows its no-students page and
        // leaves the loading state.
        students.clear();
    }
    // Only the newest class choice fills the list.
    if (!self || generation != m_classGeneration)
        co_return;
    m_students = std::move(students);
    m_loading = false;
    showStudents();
    emit studentsLoaded();
}

// Sends the chosen ids, the stop and the van in one request, then closes the sheet with true,
// which is what run() reports to its opener.
QCoro::Task<> AssignStudentsSheet::assign()
{
    const QString van = transport::vanId(m_van);
    if (m_chosen.isEmpty() || van.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Select at least one student"), MessageKind::refusal);
        if (m_chosen.isEmpty())
            showRefusedField(m_list);
        co_return;
    }
    Json ids = Json::array();
    for (const QString &id : std::as_const(m_chosen))
        ids.push_back(ss(id));
    // Taken before the wait, so the closing message tells the number that was sent.
    const qsizetype count = m_chosen.size();
    // Captures copies rather than the sheet, so the request does not depend on the widget's
    // lifetime.
    const auto work = [api = m_api, token = m_token, stop = m_stop->text(), ids, van] {
        return api->assignVanStudents(token, stop, ids, Json(ss(van)));
    };
    // A save that did not succeed leaves the sheet open with its choice intact, ready for another
    // try.
    if (!co_await m_saving->run(work))
        co_return;
    const ModalHandle handle = Overlay::handleOf(this);
    // If the sheet was closed in the meantime, neither a second close nor the success message
    // follows.
    if (!handle.isOpen())
        co_return;
    handle.close(true);
    AppFeedback::showMessage(QStringLiteral("%1 students assigned to van").arg(count), MessageKind::success);
}

} // namespace qb
