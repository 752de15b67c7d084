/*
 * Shows one student in a sheet that draws at once from the map it was given, and again when the
 * profile arrives. The first show event starts load, which asks the school service, stores the
 * outcome and calls rebuild; rebuild replaces the header and the body with new ones drawn from the
 * stored state. A document change calls back into reload, which runs the same path again. The free
 * readers at the top turn missing or odd values into empty ones, so the sections need no checks of
 * their own for them.
 */
#include "student_profile/student_profile_sheet.h"

#include "context/auth_provider.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "student_profile/student_profile_documents.h"
#include "student_profile/student_profile_sections.h"
#include "services/school_api_service.h"

#include <QEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace studentProfile {

// Two indexes close in from both ends, so the text is cut once: for "  Ann " start stops at 2 and
// end at 5, and mid(2, 3) gives "Ann". Blank text leaves start equal to end and gives an empty
// text.
QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c.isSpace() || c.unicode() == 0xFEFF || c.unicode() == 0x85; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// A blank value does not end the search: with "id" holding " " and "student_id" holding "S7", the
// keys {"id", "student_id"} give "S7".
QString text(const Json &map, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    for (const std::string_view key : keys) {
        const Json *value = json::find(map, key);
        if (json::isNone(value))
            continue;
        const QString shown = trimmed(json::text(value));
        if (!shown.isEmpty() && shown.toLower() != QLatin1String("null"))
            return shown;
    }
    return fallback;
}

Json map(const Json *value)
{
    return value && value->is_object() ? *value : Json::object();
}

Json map(const Json &value)
{
    return map(&value);
}

JsonList list(const Json *value)
{
    JsonList entries;
    if (!value || !value->is_array())
        return entries;
    // Entries that are not objects are skipped, so positions in the result need not match those in
    // the array.
    for (const Json &entry : *value) {
        if (entry.is_object())
            entries.push_back(entry);
    }
    return entries;
}

JsonList list(const Json &value)
{
    return list(&value);
}

} // namespace studentProfile

namespace {

// The sheet opens at 86 % of the window and is dragged between 48 % and 96 % of it.
constexpr SheetHeights kSheetHeights{0.86, 0.48, 0.96};
constexpr int kSheetWidth = 760;

} // namespace

// Nothing is requested here; the first show does that. A student that is not an object becomes an
// empty one. The closing rebuild needs m_headSlot and m_column, hence its place after the layout.
StudentProfileSheet::StudentProfileSheet(AuthProvider &auth, Json student, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_student(student.is_object() ? std::move(student) : Json::object())
{
    setObjectName(QStringLiteral("studentProfileSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The head (the name and ✕) above the scrolling sections: it stays in view.
    m_headSlot = new QVBoxLayout;
    m_headSlot->setContentsMargins(16, 0, 16, 12);
    outer->addLayout(m_headSlot);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("profileScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("profilePage"));
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(16, 0, 16, 20);
    m_column->setSpacing(12);
    // The stretch stays last in the column, as rebuild inserts the body at index 0, above it.
    m_column->addStretch();
    scroll->setWidget(page);
    outer->addWidget(scroll);
    rebuild();
}

StudentProfileSheet::~StudentProfileSheet() = default;

QCoro::Task<> StudentProfileSheet::open(AuthProvider &auth, Json student)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        co_return;
    auto *sheet = new StudentProfileSheet(auth, std::move(student));
    ModalOptions options;
    options.objectName = QStringLiteral("studentProfileScrim");
    options.maxWidth = kSheetWidth;
    options.heights = kSheetHeights;
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, options);
    co_await handle.result();
}

// An answer whose student is missing, not an object or empty falls through to the opener's map, so
// a thin answer does not blank the header.
Json StudentProfileSheet::shownStudent() const
{
    if (m_answer) {
        Json answered = studentProfile::map(json::find(*m_answer, "student"));
        if (!answered.empty())
            return answered;
    }
    return m_student;
}

void StudentProfileSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget is shown again; the flag lets the first one alone
    // start a load.
    if (m_started)
        return;
    m_started = true;
    launch(load(), QStringLiteral("student profile"));
}

// The state is set before rebuild, which draws from it, so the progress bar replaces the sections
// before the new request starts.
void StudentProfileSheet::reload()
{
    m_state = State::loading;
    rebuild();
    launch(load(), QStringLiteral("student profile"));
}

QCoro::Task<> StudentProfileSheet::load()
{
    auto shown = guard(this);
    // Each load takes the next number. If a reload starts load 2 while load 1 still waits, load 1
    // finds m_generation at 2, not 1, and leaves without touching the sheet, whichever answer
    // comes first.
    const int generation = ++m_generation;
    m_state = State::loading;
    // Without a token no request is made, and the empty answer ends in the failed state.
    const QString token = m_auth && m_auth->accessToken() ? m_auth->accessToken()->trimmed() : QString();
    const QString id = studentProfile::text(m_student, {"id", "student_id"});
    std::optional<Json> answer;
    if (!token.isEmpty()) {
        // The local shared_ptr keeps the service alive while the request is awaited.
        const std::shared_ptr<SchoolApiService> api = m_auth->api();
        try {
            answer = co_await api->getStudentProfile(token, id);
        } catch (...) {
            answer.reset();
        }
    }
    // shown is tested first: m_generation is a member and can be read only while the sheet exists.
    if (!shown || generation != m_generation)
        co_return;
    if (answer) {
        // An answer that is not an object is stored as an empty one and still counts as loaded.
        m_answer = studentProfile::map(*answer);
        m_state = State::loaded;
    } else {
        m_state = State::failed;
    }
    rebuild();
}

void StudentProfileSheet::close()
{
    const ModalHandle handle = Overlay::handleOf(this);
    if (handle.isValid())
        handle.close();
}

void StudentProfileSheet::rebuild()
{
    using namespace studentProfile;
    if (m_body) {
        // A document action may still be running on the old sections: they go later, and
        // leave the sheet at once.
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget(m_column->parentWidget());
    m_body->setObjectName(QStringLiteral("profileBody"));
    // As tall as its sections: a short body (loading, failed) stays at the top of the sheet.
    m_body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    const Json student = shownStudent();
    // The callbacks below hold a QPointer, which reads null once the sheet is destroyed, since an
    // old section can call back later.
    QPointer<StudentProfileSheet> self(this);
    if (m_header) {
        m_header->hide();
        m_header->setParent(nullptr);
        m_header->deleteLater();
    }
    m_header = new Header(student, [self] {
        if (self)
            self->close();
    }, this);
    m_headSlot->addWidget(m_header);
    m_header->show();

    switch (m_state) {
    case State::loading: {
        auto *bar = new QProgressBar(m_body);
        bar->setObjectName(QStringLiteral("profileLoading"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        column->addWidget(bar);
        break;
    }
    case State::failed:
        column->addWidget(new EmptyPanel(m_body));
        break;
    case State::loaded: {
        // m_answer has a value here: load fills it before it sets loaded, and nothing empties it.
        const Json &answer = *m_answer;
        column->addWidget(new InfoSection(student, m_body));
        column->addWidget(new DocumentsSection(student, list(json::find(answer, "documents")), m_auth, [self] {
            if (self)
                self->reload();
        }, m_body));
        column->addWidget(new AttendanceSection(map(json::find(answer, "attendance")), m_body));
        column->addWidget(new ReportsSection(QStringLiteral("examReports"), QStringLiteral("Exam Reports"), QStringLiteral("award"),
                                             list(json::find(answer, "exam_results")), ReportType::exam, m_body));
        column->addWidget(new ReportsSection(QStringLiteral("classTestReports"), QStringLiteral("Class Test Reports"),
                                             QStringLiteral("bar-chart-2"), list(json::find(answer, "class_test_results")),
                                             ReportType::classTest, m_body));
        column->addWidget(new ReportsSection(QStringLiteral("onlineTestReports"), QStringLiteral("Online Tests"),
                                             QStringLiteral("help-circle"), list(json::find(answer, "online_tests")),
                                             ReportType::onlineTest, m_body));
        break;
    }
    }
    m_column->insertWidget(0, m_body);
    m_body->show();
}

} // namespace qb
