/*
 * Loads exam or class-test results through the school API into one list and draws them either as a
 * day-by-day record view or, for staff, as levels of classes, students of a class and the results
 * of one student. Loaded rows go into m_records, and rebuild() derives a whole new view from that
 * list, the role, the selected class and student and m_dates. Clicks change this state first and
 * then call rebuild(), or reload() when the server has to be asked again. The views point into
 * m_records only while they are being built, so their callbacks keep ids, labels or copies of
 * records.
 */
#include "screens/academics/results_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/class_records.h"
#include "core/day_text.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/number_text.h"
#include "screens/academics/day_pagers.h"
#include "screens/academics/results_date_view.h"
#include "screens/academics/results_import_guide.h"
#include "screens/academics/results_import_sheet.h"
#include "screens/academics/results_marks_entry.h"
#include "screens/academics/results_marks_rules.h"
#include "screens/academics/results_tiles.h"
#include "services/api_errors.h"
#include "widgets/app_feedback.h"
#include "widgets/save_routine.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

namespace {


constexpr char32_t kResultsIcon = 0xE922; // book-open

// An empty string stands for no token; the actions below read it as signed out and send nothing.
QString currentToken(const AuthProvider &auth)
{
    return auth.accessToken().value_or(QString());
}

// Rethrows the stored exception so that its type picks the text. The two specific handlers stand
// before std::exception so that their own message is used instead of what(). The pointer must hold
// an exception, because rethrowing a null one is undefined; runAttachment tests for that first.
QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SchoolApiException &e) {
        return e.message;
    } catch (const AttachmentError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// The panel is made without a parent, so the caller must place it in a layout or hand it to the
// page. The retry callback is moved into it.
ServerState *statePanel(const QString &name, const QString &title, const QString &message, std::function<void()> retry)
{
    auto *panel = new ServerState(title, message, kResultsIcon, std::move(retry));
    panel->setObjectName(name);
    return panel;
}

// This pair lets withId walk a list of records and a list of pointers with the same loop. The
// reference form returns the address of its argument, so it must be given the list element itself
// and not a temporary copy.
const Json *addressOf(const Json &record) { return &record; }
const Json *addressOf(const Json *record) { return record; }

// The records whose key reads as the whole number id, in the order given, from the records or
// from pointers to them.
template <typename List>
results::RecordRefs withId(const List &records, const char *key, qint64 id)
{
    results::RecordRefs out;
    for (const auto &entry : records) {
        const Json *record = addressOf(entry);
        if (json::wholeNumber(json::find(*record, key)) == id)
            out.push_back(record);
    }
    return out;
}

// The records on the same date as day, in the order given.
results::RecordRefs onDay(const results::RecordRefs &sorted, const QDate &day)
{
    // Order is kept, so a newest-first list gives a newest-first day. A record without a date that
    // parses counts as the epoch here and therefore appears on no ordinary day.
    results::RecordRefs out;
    for (const Json *record : sorted)
        if (results::day(results::resultDate(*record)) == day)
            out.push_back(record);
    return out;
}

// Groups ordered by a label of their records, ascending by character codes.
std::vector<std::pair<QString, const results::Groups::value_type *>> labelled(const results::Groups &groups,
                                                                           QString (*label)(const results::RecordRefs &))
{
    // Each entry points at a group inside the given groups, so these must stay alive and unchanged
    // while the result is in use. Both callers keep them in a local variable for the whole loop.
    std::vector<std::pair<QString, const results::Groups::value_type *>> out;
    out.reserve(groups.size());
    for (const auto &group : groups)
        out.emplace_back(label(group.second), &group);
    // Comparing character codes puts "Class 10" before "Class 2" and capitals before small
    // letters. The stable sort leaves groups with equal labels in their order of first appearance.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    return out;
}

// Returns a page without a parent and passes its column back through the argument. The page owns
// the layout, and the scroll area takes the page over in rebuild().
QWidget *columnPage(QVBoxLayout **layout)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("resultsView"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);
    *layout = column;
    return page;
}

void toast(const QString &text, MessageKind kind)
{
    AppFeedback::showMessage(text, kind);
}

// A block of content with the page's side margins.
QVBoxLayout *inset(QVBoxLayout *parent)
{
    // Adding the column to the parent layout also hands over its ownership, so the caller only
    // fills it.
    auto *column = new QVBoxLayout;
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);
    parent->addLayout(column);
    return column;
}

} // namespace

ResultsScreen::ResultsScreen(AuthProvider &auth, ResultsScreenMode mode, QWidget *parent)
    : QWidget(parent)
    , m_auth(&auth)
    , m_mode(mode)
    , m_api(auth.api())
{
    setObjectName(QStringLiteral("resultsScreen"));
    // Each kind of action has its own routine, so a running import, for example, does not count as
    // a running deletion.
    m_deleting = new SaveRoutine(this);
    m_deleting->setFailureText(&describeException);
    m_filtering = new SaveRoutine(this);
    m_editOpening = new SaveRoutine(this);
    m_importing = new SaveRoutine(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = makeTopBar(this, results::screenTitle(mode), true);
    popOnBack(m_bar, this);
    layout->addWidget(m_bar);

    m_page = new LoadingPage(this);
    m_page->setObjectName(QStringLiteral("resultsPage"));
    // The failure text passed in is left unused; the panel shows the same fixed wording for every
    // failed load.
    m_page->setFailurePanel([](const QString &, std::function<void()> retry) -> QWidget * {
        return statePanel(QStringLiteral("resultsFailed"), QStringLiteral("No data available"),
                          QStringLiteral("Please try again after a moment."), std::move(retry));
    });
    // The records are stored before showRecords runs, since the views are built from m_records.
    // Its result tells the page whether there is content (true) or the empty panel is to be shown
    // (false).
    m_page->setLoad<JsonList>([this] { return load(); }, [this](JsonList &records) {
        m_records = std::move(records);
        return showRecords();
    });
    // Refresh (the bar's button and F5) goes back to today and the first record.
    connect(m_page, &LoadingPage::refreshStarting, this, [this] { m_dates.reset(); });

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("resultsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The view is stretched to the width of the viewport. With the horizontal bar switched off,
    // content wider than that cannot be scrolled to.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page->setContent(m_scroll);
    layout->addWidget(m_page, 1);

    m_page->refreshAction()->setText(QStringLiteral("Refresh"));
    m_bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));
    auto *guide = new QAction(QStringLiteral("Guide"), this);
    guide->setObjectName(QStringLiteral("guide"));
    connect(guide, &QAction::triggered, this,
            [this] { launch(showResultImportGuide(this, m_mode), QStringLiteral("result import guide")); });
    auto *filter = new QAction(QStringLiteral("Filter"), this);
    filter->setObjectName(QStringLiteral("filter"));
    connect(filter, &QAction::triggered, this, [this] { launch(showClassFilterDialog(), QStringLiteral("class filter")); });
    auto *import = new QAction(QStringLiteral("Import"), this);
    import->setObjectName(QStringLiteral("import"));
    connect(import, &QAction::triggered, this, [this] { launch(importResults(), QStringLiteral("result import")); });
    m_guide = m_bar->addAction(guide, QStringLiteral("help-circle"));
    m_filter = m_bar->addAction(filter, QStringLiteral("filter"));
    m_import = m_bar->addAction(import, QStringLiteral("upload"));

    connect(m_auth, &AuthProvider::changed, this, &ResultsScreen::authChanged);
    // Must come after the three buttons are created, because it goes through their pointers. The
    // first load starts last, when the page, its callbacks and the bar are complete.
    refreshBar();
    reload();
}

ResultsScreen::~ResultsScreen() = default;

// False when nobody is signed in, which leads to the plain date view.
bool ResultsScreen::isStaffView() const
{
    const auto &user = m_auth->user();
    return user && results::isStaff(user->role);
}

// Only guide, filter and import depend on the role; the refresh button stays for everyone.
void ResultsScreen::refreshBar()
{
    const bool staff = isStaffView();
    for (QToolButton *button : {m_guide, m_filter, m_import})
        button->setVisible(staff);
}

// A new, non-empty token means another session and asks the server again. With any other change
// the records stay and only the view is redrawn, and only if content is showing. load() sets
// m_lastToken, so a signal that leaves the token as it was causes no second request.
void ResultsScreen::authChanged()
{
    refreshBar();
    const QString token = currentToken(*m_auth);
    if (!token.isEmpty() && token != m_lastToken)
        reload();
    else if (m_page->state() == LoadingPage::State::content)
        rebuild(); // the role decides the view
}

void ResultsScreen::reload()
{
    m_page->load();
}

// The selected class and student are kept; only the date and the record index go back.
void ResultsScreen::reloadFromToday()
{
    m_dates.reset();
    reload();
}

// Filter, role and service are copied into locals before the first wait, so a change on the screen
// during the request does not mix into it. No member is read after the wait.
QCoro::Task<JsonList> ResultsScreen::load()
{
    const QString token = currentToken(*m_auth);
    if (token.isEmpty())
        co_return JsonList{}; // signed out: nothing is asked
    // Noted before the request goes out, so a change signal that arrives during loading with the
    // same token does not start another load.
    m_lastToken = token;
    const auto &user = m_auth->user();
    const QString role = results::roleWord(user ? user->role : UserRole::parent);
    const std::optional<qint64> filter = m_filterClassId;
    const std::shared_ptr<SchoolApiService> api = m_api;
    if (m_mode == ResultsScreenMode::exam)
        co_return co_await api->getResults(token, filter, role);
    // With class 7 as the filter the path ends in "?class_id=7"; without a filter it has no query.
    // The role is sent for exam results only.
    const QString path = filter ? QStringLiteral("/class-test-results?class_id=") + QString::number(*filter)
                                : QStringLiteral("/class-test-results");
    JsonList rows = co_await api->getFeatureList(token, path);
    // Each row is moved out and replaced by its exam-shaped form, so everything after loading
    // deals with one record shape in both modes.
    for (Json &row : rows)
        row = results::normalizeClassTestResult(std::move(row));
    co_return rows;
}

// The empty panel has to be set before returning false, since that result makes the page show it.
// The posted dates are cleared so that none remain from an earlier list.
bool ResultsScreen::showRecords()
{
    if (m_records.empty()) {
        m_dates.availableDates.clear();
        m_page->setEmptyPanel(statePanel(QStringLiteral("resultsEmpty"), results::emptyTitle(m_mode), results::emptyMessage(m_mode),
                                         [this] { reload(); }));
        return false;
    }
    rebuild();
    return true;
}

// Steps through the posted dates that the last build stored in m_dates, then redraws. The rebuild
// works out the shown day again from the records.
void ResultsScreen::shiftSelectedDate(int step)
{
    m_dates.shiftSelectedDate(step);
    rebuild();
}

// Builds the view anew from the current state and keeps the records. Without records it does
// nothing, as the page then shows its empty panel.
void ResultsScreen::rebuild()
{
    if (m_records.empty())
        return;
    QWidget *view = isStaffView() ? buildStaffResults(m_records) : buildDateView(m_records);
    // QScrollArea::setWidget deletes the widget it replaces at once, so the old view is taken out
    // first and deleted later.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater(); // a tile or the chooser may still be on the call stack
    }
    m_scroll->setWidget(view);
}

// ---- The date view ------------------------------------------------------------------------------

QWidget *ResultsScreen::buildDateView(const JsonList &records)
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = columnPage(&layout);
    // These pointers lead into m_records and are used only during this build. The callbacks below
    // capture just the screen, so a later reload cannot leave them with old pointers.
    const results::RecordRefs sorted = results::newestFirst(records);
    // Besides choosing the day, this call refills availableDates, which the pager's arrows move
    // over. If nothing was posted on the selected date, the latest posted day is shown instead.
    const QDate shown = m_dates.effectiveSelectedDate(sorted);
    const results::RecordRefs day = onDay(sorted, shown);

    auto *pager = new ResultDatePager(page);
    pager->setObjectName(QStringLiteral("resultsPager"));
    pager->set(dayInWords(shown), results::countText(int(day.size())), [this] { shiftSelectedDate(-1); },
               [this] { shiftSelectedDate(1); });
    layout->addWidget(pager);
    QVBoxLayout *body = inset(layout);

    // Happens when no record has a date after the epoch: there is then no posted day to fall back
    // on, and the selected date is shown although it has no records.
    if (day.empty()) {
        body->addWidget(statePanel(QStringLiteral("resultsDayEmpty"), QStringLiteral("No results for ") + dayInWords(shown),
                                   QStringLiteral("Use the date arrows to check another posted date."), [this] { reload(); }));
        layout->addStretch(1);
        return page;
    }

    // The index may date from a longer day or an earlier list: index 4 on a day with 2 records
    // becomes 1. The return above guarantees at least one record, which the clamp needs for a
    // valid range.
    const int index = std::clamp(m_dates.selectedExamIndex, 0, int(day.size()) - 1);
    const Json &record = *day[std::size_t(index)];

    auto *chooser = new QComboBox(page);
    chooser->setObjectName(QStringLiteral("resultsRecordChooser"));
    for (const Json *entry : day) {
        const Json *title = json::find(*entry, "title");
        // "Exam" replaces only a missing title; an empty text stays empty. The publishing date is
        // appended as the server wrote it, not in the pager's wording.
        QString text = json::isNone(title) ? QStringLiteral("Exam") : json::text(title);
        const QString published = json::text(json::find(*entry, "published_at"));
        if (!published.isEmpty())
            text += QStringLiteral(" (") + published + QStringLiteral(")");
        chooser->addItem(text);
    }
    chooser->setCurrentIndex(index);
    // The activated signal comes only from a choice by the user, so setting the current index
    // above does not start a rebuild inside this build.
    connect(chooser, &QComboBox::activated, this, [this](int chosen) {
        m_dates.selectedExamIndex = std::max(0, chosen);
        rebuild();
    });
    body->addWidget(chooser);

    // A file_url made only of spaces counts as no attachment.
    const bool attachment = !json::text(json::find(record, "file_url")).trimmed().isEmpty();
    const JsonList rows = results::subjectRows(record);
    if (attachment)
        body->addWidget(new ResultAttachmentCard(
            record, [this](const QString &url, const std::optional<QString> &name) { openAttachment(url, name); },
            [this](const QString &url, const std::optional<QString> &name) { downloadAttachment(url, name); }, page));
    else
        body->addWidget(new ResultScoreCard(record, page));
    // Without an attachment the subject lines are added, even if there are none. With one, they
    // are added if the record has subject rows; otherwise the attachment details take their place.
    if (!attachment || !rows.empty()) {
        for (const Json &row : rows)
            body->addWidget(new ResultSubjectLine(row, page));
    } else {
        body->addWidget(new ResultAttachmentDetails(record, page));
    }
    layout->addStretch(1);
    return page;
}

// ---- The staff view -----------------------------------------------------------------------------

QWidget *ResultsScreen::buildStaffResults(const JsonList &records)
{
    // Pointers into records in the order shown; the groups below point into records too.
    const results::RecordRefs sorted = results::newestFirst(records);
    // The student is tested before the class because both can be set: opening a student keeps the
    // class, so the breadcrumb's callback, which clears only the student, leads back to that
    // class's list.
    if (m_selectedStudentId) {
        const QString title = m_selectedStudentName.value_or(QStringLiteral("Student Results"));
        auto *breadcrumb = new StaffBreadcrumb(title, m_selectedClassLabel.value_or(QString()), [this] {
            m_selectedStudentId.reset();
            m_selectedStudentName.reset();
            m_dates.selectedExamIndex = 0;
            rebuild();
        });
        // The student's records are taken from the whole loaded list, not just from the selected
        // class, so the detail may hold results from several classes.
        return buildResultDetail(withId(sorted, "student_id", *m_selectedStudentId), breadcrumb);
    }
    if (m_selectedClassId)
        return buildClassStudentList(withId(sorted, "class_id", *m_selectedClassId));

    QVBoxLayout *layout = nullptr;
    QWidget *page = columnPage(&layout);
    layout->setContentsMargins(16, 16, 16, 16);
    const results::Groups classes = results::groupExamsByClass(sorted);
    // Possible although records were loaded, since grouping leaves out those without a
    // whole-number class_id.
    if (classes.empty()) {
        layout->addWidget(statePanel(QStringLiteral("resultsNoClasses"), QStringLiteral("No class results yet"),
                                     QStringLiteral("Imported or posted results will appear class-wise here."), [this] { reload(); }));
        layout->addStretch(1);
        return page;
    }
    auto *heading = new QLabel(QStringLiteral("Classes"), page);
    heading->setObjectName(QStringLiteral("resultsClassesHeading"));
    heading->setFont(Type::cardTitle.font());
    layout->addWidget(heading);
    layout->addWidget(filterLine(page));
    for (const auto &[label, group] : labelled(classes, &results::examClassLabel)) {
        const results::RecordRefs &classRecords = group->second;
        const qint64 id = group->first;
        // The two numbers count different things: records without a whole-number student_id are
        // missing from the students but included in the records. Five records, one of them without
        // an id and four shared by two students, give "2 students - 5 result records".
        const QString subtitle = QString::number(results::groupExamsByStudent(classRecords).size()) + QStringLiteral(" students - ") +
                                 QString::number(classRecords.size()) + QStringLiteral(" result records");
        // The callback copies id and label because the group it comes from lives in a local
        // variable that is gone by the time of the click.
        layout->addWidget(new ClassResultTile(label, subtitle, results::averageScore(classRecords), [this, id, label = label] {
            m_selectedClassId = id;
            m_selectedClassLabel = label;
            m_selectedStudentId.reset();
            m_selectedStudentName.reset();
            rebuild();
        }, page));
    }
    layout->addStretch(1);
    return page;
}

QWidget *ResultsScreen::buildClassStudentList(const results::RecordRefs &classRecords)
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = columnPage(&layout);
    const results::Groups students = results::groupExamsByStudent(classRecords);
    const int count = int(students.size());
    // The mean over records, not over students, so a student with more records weighs more: 80 and
    // 90 for one student and 40 for another give 70. Records without a percentage are skipped.
    const double average = results::averageScore(classRecords);
    layout->addWidget(new StaffBreadcrumb(
        m_selectedClassLabel.value_or(QStringLiteral("Class Results")),
        QString::number(count) + QStringLiteral(" students - Average ") + fixedDecimals(average, 1) + QStringLiteral("%"), [this] {
            // Going back clears the student as well as the class; a student left selected would
            // take precedence in buildStaffResults and open the detail instead of the class list.
            m_selectedClassId.reset();
            m_selectedClassLabel.reset();
            m_selectedStudentId.reset();
            m_selectedStudentName.reset();
            rebuild();
        }, page));
    QVBoxLayout *body = inset(layout);
    body->addWidget(filterLine(page));
    body->addWidget(new ClassAverageCard(average, count, page));
    for (const auto &[name, group] : labelled(students, &results::examStudentName)) {
        const results::RecordRefs &studentRecords = group->second;
        const qint64 id = group->first;
        body->addWidget(new StudentResultTile(
            name, QString::number(studentRecords.size()) + QStringLiteral(" result records"), results::averageScore(studentRecords),
            [this, id, name = name] {
                // The selection and the date are both set before the rebuild. If only classmates
                // have results on the selected date, the student's own latest posted day is
                // stored, so the detail opens on a day with results.
                m_selectedStudentId = id;
                m_selectedStudentName = name;
                m_dates.selectedExamIndex = 0;
                // The records as they are now: the tile holds no pointers into them.
                m_dates.selectedDate = m_dates.effectiveSelectedDate(withId(m_records, "student_id", id));
                rebuild();
            }, page));
    }
    layout->addStretch(1);
    return page;
}

QWidget *ResultsScreen::buildResultDetail(const results::RecordRefs &studentRecords, QWidget *breadcrumb)
{
    QVBoxLayout *layout = nullptr;
    QWidget *page = columnPage(&layout);
    // The breadcrumb arrives without a parent; from here on the page owns it and deletes it with
    // the view.
    breadcrumb->setParent(page);
    layout->addWidget(breadcrumb);
    inset(layout)->addWidget(filterLine(page));
    // A class or student selection survives a reload and a change of filter, so the newly loaded
    // list may hold nothing for this student. The breadcrumb above still offers the way back.
    if (studentRecords.empty()) {
        m_dates.availableDates.clear();
        QVBoxLayout *body = inset(layout);
        body->addWidget(statePanel(QStringLiteral("resultsStudentEmpty"), QStringLiteral("No results found"),
                                   QStringLiteral("Results will appear here after publishing."), [this] { reload(); }));
        layout->addStretch(1);
        return page;
    }
    // studentRecords come newest first already.
    const QDate shown = m_dates.effectiveSelectedDate(studentRecords);
    const results::RecordRefs day = onDay(studentRecords, shown);
    auto *pager = new ResultDatePager(page);
    pager->setObjectName(QStringLiteral("resultsPager"));
    pager->set(dayInWords(shown), results::countText(int(day.size())), [this] { shiftSelectedDate(-1); },
               [this] { shiftSelectedDate(1); });
    layout->addWidget(pager);
    QVBoxLayout *body = inset(layout);
    // No early return is needed here: the loop below adds nothing for an empty day.
    if (day.empty()) {
        body->addWidget(statePanel(QStringLiteral("resultsDayEmpty"), QStringLiteral("No result for ") + dayInWords(shown),
                                   QStringLiteral("Use the date arrows to check another posted date."), [this] { reload(); }));
    }
    // All records of the day appear as cards under each other, so selectedExamIndex plays no part
    // in this view.
    for (const Json *entry : day) {
        const Json &record = *entry;
        // A record whose total is not above 0 is shown with 0 percent here, while averageScore
        // leaves it out of the mean.
        auto *card = new ExamResultSummaryCard(
            record, results::examPercentage(record).value_or(0.0), &results::gradeFor,
            [this](const QString &url, const std::optional<QString> &name) { openAttachment(url, name); },
            [this](const QString &url, const std::optional<QString> &name) { downloadAttachment(url, name); }, page);
        // Stays empty in a mode that offers no editing.
        std::function<void()> edit;
        if (results::offersEdit(m_mode))
            edit = [this, record] { launch(showUploadResultsDialog(record), QStringLiteral("edit result")); };
        // Both actions capture the record as a full copy, not as a reference, so they still hold
        // its data after a reload has replaced m_records.
        card->setActions(std::move(edit), [this, record] { launch(deleteResult(record), QStringLiteral("delete result")); });
        body->addWidget(card);
    }
    layout->addStretch(1);
    return page;
}

// ---- Actions ------------------------------------------------------------------------------------

QWidget *ResultsScreen::filterLine(QWidget *parent) const
{
    auto *line = new QLabel(m_filterClassId ? QStringLiteral("Showing ") + m_filterClassLabel : QStringLiteral("Showing all classes"),
                            parent);
    line->setObjectName(QStringLiteral("resultsFilterLine"));
    line->setFont(Type::small.font());
    line->setForegroundRole(QPalette::PlaceholderText);
    return line;
}

QCoro::Task<> ResultsScreen::showClassFilterDialog()
{
    const QString token = currentToken(*m_auth);
    if (token.isEmpty() || m_filtering->isRunning())
        co_return;
    // The screen may be destroyed during either wait below. The guarded pointer then reads as
    // null, and the coroutine ends before it touches a member.
    QPointer<ResultsScreen> self(this);
    // One filter at a time; the question that follows is modal.
    const auto work = [api = m_api, token] { return api->getContentClasses(token); };
    const std::optional<JsonList> loaded = co_await m_filtering->runFor(work);
    if (!self || !loaded)
        co_return;
    const JsonList &rows = *loaded;
    QStringList options{QStringLiteral("All Classes")};
    // Runs parallel to options, with position 0 as "All Classes" and no id. Rows without an id are
    // left out of both lists: rows with ids 4, none and 9 give positions 0, 1 and 2, and choosing
    // 2 filters by class 9.
    std::vector<std::optional<qint64>> ids{std::nullopt};
    int current = 0;
    for (const Json &row : rows) {
        const auto id = classRecord::id(row);
        if (!id)
            continue;
        // The size before the push is the position this row is about to get. If the filtered class
        // is no longer in the list, the question starts on "All Classes".
        if (id == m_filterClassId)
            current = int(ids.size());
        options << results::classLabel(row);
        ids.push_back(id);
    }
    // Named locals stay in the coroutine's frame, so the texts last until the question is
    // answered.
    const QString title = QStringLiteral("Filter by Class");
    const QString cancel = QStringLiteral("Cancel");
    const int chosen = co_await Dialogs::choose(title, options, cancel, current);
    // An index outside the list, a negative one included, leaves the filter and the shown records
    // as they are.
    if (!self || chosen < 0 || chosen >= int(ids.size()))
        co_return;
    // Id and label change together, since filterLine tests the id and prints the label.
    m_filterClassId = ids[std::size_t(chosen)];
    m_filterClassLabel = m_filterClassId ? options[chosen] : QString();
    reloadFromToday();
}

// The record is taken by value because the coroutine can outlive the callback that started it.
QCoro::Task<> ResultsScreen::showUploadResultsDialog(Json record)
{
    const QString token = currentToken(*m_auth);
    if (token.isEmpty())
        co_return;
    // One correction at a time: a second Edit while the classes load opens nothing.
    const auto work = [screen = QPointer<ResultsScreen>(this), api = m_api, token, record = std::move(record)] {
        return ResultMarksEntry::open(screen, api, token, record);
    };
    co_await m_editOpening->run(work);
}

QCoro::Task<> ResultsScreen::importResults()
{
    const QString token = currentToken(*m_auth);
    if (token.isEmpty())
        co_return;
    // The dialog gets the screen as a guarded pointer, which becomes null if the screen is
    // destroyed in the meantime.
    const auto work = [screen = QPointer<ResultsScreen>(this), api = m_api, token] { return showImportCsvDialog(screen, api, token); };
    co_await m_importing->run(work);
}

namespace {

// The deletion of one result: a class test is deleted, an exam's result is withdrawn by its
// delete path.
QCoro::Task<> removeResult(std::shared_ptr<SchoolApiService> api, QString token, ResultsScreenMode mode, QString path)
{
    // The mode picks the kind of request for the same path argument: a delete for a class test, a
    // create with an empty object as its body for an exam. The arguments are values, so they last
    // through the wait.
    if (mode == ResultsScreenMode::classTest)
        co_await api->deleteFeatureItem(token, path);
    else
        co_await api->createFeatureItem(token, path, Json::object());
}

} // namespace

QCoro::Task<> ResultsScreen::deleteResult(Json record)
{
    // Tested before the question, so no second confirmation opens while a deletion is running.
    if (m_deleting->isRunning())
        co_return;
    QPointer<ResultsScreen> self(this);
    const QString title = QStringLiteral("Delete Result");
    const QString question = QStringLiteral("This result will be removed for the class.");
    const QString remove = QStringLiteral("Delete");
    const QString cancel = QStringLiteral("Cancel");
    const bool confirmed = co_await Dialogs::confirm(title, question, remove, cancel, true);
    if (!self || !confirmed)
        co_return;
    // Read only after the answer, because the session may have changed or ended while the question
    // was open.
    const QString token = currentToken(*m_auth);
    if (token.isEmpty())
        co_return;
    // The path is read inside the work, so a record without one fails as the run's failure.
    const auto work = [api = m_api, token, mode = m_mode, record] { return removeResult(api, token, mode, results::deletePath(mode, record)); };
    // After a failed run the list, the date and the selection stay as they are; only a success
    // reloads and reports the deletion.
    if (!co_await m_deleting->run(work))
        co_return;
    reloadFromToday();
    toast(QStringLiteral("Result deleted"), MessageKind::success);
}

void ResultsScreen::openAttachment(const QString &url, const std::optional<QString> &fileName)
{
    launch(runAttachment(url, fileName, false), QStringLiteral("open result file"));
}

void ResultsScreen::downloadAttachment(const QString &url, const std::optional<QString> &fileName)
{
    launch(runAttachment(url, fileName, true), QStringLiteral("download result file"));
}

// Address and name are taken by value, since the card that supplied them may be gone before the
// transfer ends.
QCoro::Task<> ResultsScreen::runAttachment(QString url, std::optional<QString> fileName, bool download)
{
    QPointer<ResultsScreen> self(this);
    QWidget *screen = window();
    const QString name = fileName.value_or(QString());
    // The exception is carried out of the handler so that one test covers both the end of the
    // screen and success. A failure is reported only while the screen still exists.
    std::exception_ptr error;
    try {
        if (download)
            co_await AttachmentActions::downloadAndPrompt(screen, url, name);
        else
            co_await AttachmentActions::previewOrOpen(screen, url, name);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !error)
        co_return;
    // The prefix names the action that failed and failureText adds the cause, for example "Unable
    // to open file: Unknown error".
    const QString prefix = download ? QStringLiteral("Unable to download file: ") : QStringLiteral("Unable to open file: ");
    AppFeedback::showSnackBar(SnackBarRequest::plain(prefix + failureText(error), MessageKind::failure));
}

} // namespace qb
