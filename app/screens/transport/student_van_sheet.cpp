/*
 * Lets staff pick a class and a student and follow that student's van on a map. run() loads the
 * starting data before the sheet exists, then opens it and waits until it closes. A choice changes
 * the members, presentState() redraws the sheet from them, and loadLive() fetches the live record
 * that showLive() draws; a timer repeats that fetch. Replies can arrive late, so fetchClass()
 * compares a generation number and fetchLive() the student id before storing what came.
 */
#include "screens/transport/student_van_sheet.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/transport/class_picker_parts.h"
#include "screens/transport/parent_van_rules.h"
#include "screens/transport/parent_van_view.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/transport_markers.h"
#include "screens/transport/transport_readings.h"
#include "screens/transport/van_records.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"
#include "widgets/progress_ring.h"
#include "widgets/server_state.h"
#include "widgets/sheet_parts.h"
#include "widgets/text_label.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kVanIcon = 0xE9F5;
constexpr int kMapHeight = 240;

QPointer<StudentVanSheet> &openSheet()
{
    // A QPointer turns null by itself when the sheet is deleted, so current() never returns a
    // sheet that is gone.
    static QPointer<StudentVanSheet> sheet;
    return sheet;
}

bool isApproved(const Json *value)
{
    // The match is exact: a missing or null value, and also "Approved" with a capital, count as
    // not approved.
    return !json::isNone(value) && json::text(value) == QLatin1String("approved");
}

} // namespace

StaffLiveFacts staffLiveFacts(const std::optional<Json> &record)
{
    StaffLiveFacts facts;
    if (!record)
        return facts;
    // The texts and the van's place read as the parent's view reads them; the home is the van's only.
    const transport::ParentVanFacts shared = transport::parentVanFacts(*record, std::nullopt, QString(), false);
    facts.hasVan = shared.hasVan;
    facts.van = shared.van;
    facts.plate = shared.plate;
    facts.driverLine = shared.driverLine;
    facts.vanLine = shared.vanLine;
    // The pointer may be null. It is followed only when hasVan is set, so this relies on
    // parentVanFacts() reporting a van just for records that have this key.
    const Json *van = json::find(*record, "van");
    facts.home = facts.hasVan ? transport::positionOf(*van, "home_latitude", "home_longitude") : std::nullopt;
    const Json *confirmation = json::find(*record, "arrival_confirmation");
    // One of three signs is enough. With is_dropped false and arrival_status "pending", an
    // arrival_confirmation whose status is "approved" still makes the student dropped.
    facts.dropped = json::isTrue(json::find(*record, "is_dropped")) || isApproved(json::find(*record, "arrival_status"))
                    || (confirmation && isApproved(json::find(*confirmation, "status")));
    // The name is sought in the nested student first, then in student_name, and last comes a fixed
    // text. A student without a name next to student_name "Mia" gives "Mia".
    const Json *student = json::find(*record, "student");
    const Json *name = student ? json::find(*student, "name") : nullptr;
    if (json::isNone(name))
        name = json::find(*record, "student_name");
    facts.homeLabel = json::isNone(name) ? QStringLiteral("Student Home") : json::text(name);
    return facts;
}

QCoro::Task<StudentVanSheet::Start> StudentVanSheet::load(std::shared_ptr<SchoolApiService> api, QString token)
{
    Start start;
    try {
        co_await transport::loadClassesAndStudents(api, token, &start);
        // The first student of the list is the starting choice. With an empty list the id stays
        // empty and no live record is asked for.
        if (!start.students.empty())
            start.studentId = json::idText(start.students.front());
        if (!start.studentId.isEmpty())
            start.live = co_await api->getLiveVan(token, start.studentId);
    } catch (const SchoolApiException &e) {
        // What was stored before the failure is kept: when getLiveVan() fails, the sheet still
        // opens with its classes and students, just without a record.
        AppFeedback::showMessage(e.message, MessageKind::failure);
    } catch (...) {
        // Other failures are silent and leave no student chosen, so the sheet opens on an empty
        // list; classes that were already stored remain.
        start.students.clear();
        start.studentId.clear();
    }
    co_return start;
}

QCoro::Task<> StudentVanSheet::run(std::shared_ptr<SchoolApiService> api, QString token, QPointer<QWidget> screen)
{
    if (token.isEmpty())
        co_return;
    // api and token are copied into the load, because the sheet takes them over afterwards.
    Start start = co_await load(api, token);
    Navigator *navigator = Navigator::instance();
    // The screen may have closed during the load. This is checked before the sheet is created, so
    // none is left without an overlay to hold it.
    if (!screen || !navigator || !navigator->overlay())
        co_return;
    auto *sheet = new StudentVanSheet(std::move(api), std::move(token), std::move(start));
    openSheet() = sheet;
    const ModalHandle handle = navigator->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("studentVanSheetScrim"), .maxWidth = 640});
    // Waits until the sheet is closed, which lets the caller keep its busy flag for as long as the
    // sheet is open.
    co_await handle.result();
}

QPointer<StudentVanSheet> StudentVanSheet::current()
{
    return openSheet();
}

StudentVanSheet::StudentVanSheet(std::shared_ptr<SchoolApiService> api, QString token, Start start, QWidget *parent)
    : QFrame(parent), m_api(std::move(api)), m_token(std::move(token)), m_classes(std::move(start.classes)),
      m_students(std::move(start.students)), m_classId(start.classId), m_studentId(std::move(start.studentId)), m_live(std::move(start.live))
{
    setObjectName(QStringLiteral("studentVanSheet"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 10, 0, 0);
    outer->setSpacing(10);
    // The head above the scrolling body: it stays in view.
    SheetHead head;
    head.heading = QStringLiteral("Track Student Van");
    head.namePrefix = QStringLiteral("studentVan");
    head.margins = QMargins(24, 0, 24, 0);
    addSheetHead(outer, this, head);
    transport::keepHeadingToTwoLines(this, QStringLiteral("studentVanHeading"));
    auto *content = new QFrame;
    content->setObjectName(QStringLiteral("studentVanContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(10);
    // Without classes there is no box, which is why presentState() checks m_classBox before using
    // it.
    if (!m_classes.empty())
        m_classBox = transport::addClassBox(column, content, QStringLiteral("studentVanClassBox"), m_classes, m_classId,
                                 [this](qint64 id) { chooseClass(id); });
    m_search = makeInputField(content, QStringLiteral("studentVanSearch"), QStringLiteral("Search student"), QStringLiteral("search"), true);
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        // The choice moves to the first kept student when the search hides it; the next tick fetches.
        const JsonList kept = transport::filterStudents(m_students, m_search->text());
        bool stillKept = false;
        // With students 1 and 2 and 2 chosen, a search that keeps only 1 moves the choice to 1. A
        // search that keeps none clears it, and loadLive() then ignores the ticks.
        for (const Json &student : kept)
            stillKept = stillKept || json::idText(student) == m_studentId;
        if (!m_studentId.isEmpty() && !stillKept)
            m_studentId = kept.empty() ? QString() : json::idText(kept.front());
        presentState();
    });
    column->addWidget(m_search);

    auto *main = new QWidget;
    auto *mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(10);
    mainColumn->addWidget(makeTextLabel(QStringLiteral("Student"), QStringLiteral("studentVanStudentCaption"), Type::caption, main));
    m_studentBox = new QComboBox(main);
    m_studentBox->setObjectName(QStringLiteral("studentVanStudentBox"));
    // QComboBox sends activated for a choice by the user, not for a change made in code, so
    // refilling the box never counts as choosing a student.
    connect(m_studentBox, &QComboBox::activated, this, [this](int index) { chooseStudent(m_studentBox->itemData(index).toString()); });
    mainColumn->addWidget(m_studentBox);
    m_refresh = new BusyButton(QStringLiteral("Refresh Live Location"), main);
    m_refresh->setObjectName(QStringLiteral("studentVanRefresh"));
    setButtonIcon(m_refresh, QStringLiteral("refresh-cw"), Palette::onFill.pick());
    // A press shows the loader but is not a choice, so it is ignored while a fetch runs.
    connect(m_refresh, &QPushButton::clicked, this, [this] { loadLive(m_studentId, true, false); });
    mainColumn->addWidget(m_refresh);

    // The live part: the no-van panel, or the map (when a place is known) over the van card.
    m_livePart = new QStackedWidget(main);
    // The order of the pages matters: showLive() selects this panel as 0 and the live page, added
    // below, as 1.
    m_livePart->addWidget(new ServerState(QStringLiteral("No van assigned"), QStringLiteral("Assign this student to a van first."), kVanIcon));
    auto *live = new QWidget;
    auto *liveColumn = new QVBoxLayout(live);
    liveColumn->setContentsMargins(0, 0, 0, 0);
    liveColumn->setSpacing(12);
    // Stays empty until a place is first known; showLive() then creates the map and puts it here.
    m_mapHolder = new QVBoxLayout;
    m_mapHolder->setContentsMargins(0, 0, 0, 0);
    liveColumn->addLayout(m_mapHolder);
    m_hero = new VanHeroCard(live);
    liveColumn->addWidget(m_hero);
    m_livePart->addWidget(live);
    mainColumn->addWidget(m_livePart);
    m_body = transport::makeStudentsBody(main, QStringLiteral("studentVanNoStudents"));
    column->addWidget(m_body);
    column->addStretch(1);
    outer->addWidget(makeSheetScroll(content));

    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &StudentVanSheet::tick);
    m_timer.start();
    // Comes last because it writes to nearly all the widgets made above.
    presentState();
}

void StudentVanSheet::presentState()
{
    if (m_classBox)
        m_classBox->setEnabled(!m_studentsLoading);
    const JsonList kept = transport::filterStudents(m_students, m_search->text());
    // Loading is tested first: chooseClass() empties the list, and the page would otherwise claim
    // there are no students while they are on their way.
    m_body->setCurrentIndex(m_studentsLoading ? transport::studentsLoading : kept.empty() ? transport::noStudents : transport::studentsShown);
    {
        // Clearing and filling change the box's current index, and the blocker keeps those signals
        // in. It ends with this block, so later signals pass.
        const QSignalBlocker quiet(m_studentBox);
        m_studentBox->clear();
        for (const Json &student : kept)
            m_studentBox->addItem(transport::studentLabel(student), json::idText(student));
        // The index -1 shows no selection. findData() also returns it when the chosen id is not
        // among the kept students.
        m_studentBox->setCurrentIndex(m_studentId.isEmpty() ? -1 : m_studentBox->findData(m_studentId));
    }
    m_refresh->setBusy(m_liveLoading);
    m_refresh->setEnabled(!m_liveLoading);
    showLive();
}

void StudentVanSheet::showLive()
{
    const StaffLiveFacts facts = staffLiveFacts(m_live);
    m_livePart->setCurrentIndex(facts.hasVan ? 1 : 0);
    // Leaves the map and card as they were; they are on the page that is now hidden.
    if (!facts.hasVan)
        return;
    QList<MapMarker> markers;
    if (facts.van)
        markers.append(transport::raisedVanMarker(*facts.van, facts.plate));
    if (facts.home)
        markers.append(transport::raisedHomeMarker(*facts.home, transport::homeMarkerLabel(facts.homeLabel, facts.dropped), facts.dropped, 145));
    // The van has precedence as the centre and the home stands in for it. With neither, the map
    // below is hidden but kept for the next record.
    const std::optional<GeoPoint> center = facts.van ? facts.van : facts.home;
    if (center) {
        const ToggleMapInputs inputs = liveMapInputs(*center, markers);
        // The map is created once and then only rebuilt, so the same widget lives on across
        // refreshes.
        if (!m_map) {
            m_map = new ToggleMap(inputs, this);
            m_map->setObjectName(QStringLiteral("studentVanMap"));
            m_map->setCornerRadius(16);
            m_map->setFixedHeight(kMapHeight);
            m_mapHolder->addWidget(m_map);
        } else {
            m_map->rebuild(inputs);
        }
    }
    if (m_map)
        m_map->setVisible(center.has_value());
    m_hero->present(facts.plate, facts.driverLine, facts.vanLine);
}

void StudentVanSheet::chooseClass(qint64 classId)
{
    m_classId = classId;
    // The old student, list and record go at once, so nothing of the former class is shown under
    // the new one. An empty id also keeps ticks from fetching meanwhile.
    m_studentId.clear();
    m_students.clear();
    m_live.reset();
    m_studentsLoading = true;
    presentState();
    // The number is raised before it is passed on. When class A gets 1 and class B gets 2, a late
    // reply for A finds 1 against 2 and is dropped.
    launch(fetchClass(classId, ++m_classGeneration), QStringLiteral("student van class"));
}

QCoro::Task<> StudentVanSheet::fetchClass(qint64 classId, quint64 generation)
{
    auto self = guard(this);
    const std::shared_ptr<SchoolApiService> api = m_api;
    std::optional<JsonList> students;
    try {
        students = co_await api->getTeacherStudents(m_token, classId);
    } catch (...) {
        // A failure is not shown; it ends as an empty list below, which also takes the page out of
        // its loading state.
        students.reset();
    }
    // Only the newest class choice fills the list.
    if (!self || generation != m_classGeneration)
        co_return;
    m_students = students.value_or(JsonList());
    m_studentsLoading = false;
    m_studentId = m_students.empty() ? QString() : json::idText(m_students.front());
    presentState();
    emit studentsLoaded();
    // Passed as a choice, so it starts even while a fetch for the former student still runs; that
    // reply is dropped by its id.
    loadLive(m_studentId, true, true);
    restartLiveRefresh();
}

void StudentVanSheet::chooseStudent(const QString &id)
{
    m_studentId = id;
    presentState();
    loadLive(id, true, true);
    restartLiveRefresh();
}

void StudentVanSheet::tick()
{
    loadLive(m_studentId, false, false);
}

void StudentVanSheet::restartLiveRefresh()
{
    // Restarting gives the new student a full interval before the next tick. Without a student the
    // timer stays off until another choice starts it.
    m_timer.stop();
    if (!m_studentId.isEmpty())
        m_timer.start();
}

void StudentVanSheet::loadLive(const QString &id, bool showLoader, bool chosen)
{
    // A tick or a press waits for the running fetch; a choice fetches at once.
    if (id.isEmpty() || (!chosen && m_fetches > 0))
        return;
    launch(fetchLive(id, showLoader), QStringLiteral("student van live"));
}

// The id is taken by value because the callers pass m_studentId itself, which can change during
// the wait; the copy remembers whom the reply is for.
QCoro::Task<> StudentVanSheet::fetchLive(QString id, bool showLoader)
{
    auto self = guard(this);
    // A counter and not a flag, since a choice can start a second fetch beside a running one.
    ++m_fetches;
    // Ticks leave the loader alone, so the regular refresh does not make the button flicker.
    if (showLoader) {
        m_liveLoading = true;
        presentState();
    }
    const std::shared_ptr<SchoolApiService> api = m_api;
    std::optional<Json> record;
    try {
        record = co_await api->getLiveVan(m_token, id);
    } catch (const SchoolApiException &e) {
        if (self)
            AppFeedback::showMessage(e.message, MessageKind::failure);
    } catch (...) {
        // Not shown; the last record stays.
    }
    if (!self)
        co_return;
    // Both handlers above fall through to here, so a failed fetch is counted off too. A missed one
    // would leave the count above zero and block ticks and presses from then on.
    --m_fetches;
    // A reply for a student who is no longer chosen is dropped.
    if (record && id == m_studentId)
        m_live = std::move(record);
    // The loader ends with the last fetch: with A and B running, A's reply leaves the count at 1
    // and the button busy, and B's brings it to 0.
    if (m_fetches == 0)
        m_liveLoading = false;
    presentState();
    emit liveFetchEnded();
}

} // namespace qb
