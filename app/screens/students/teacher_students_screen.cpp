/*
 * Shows the students as cards under a top bar and runs add, edit, remove and profile from them.
 * The constructor decides by the signed-in role whether anything beyond the bar and a refusal
 * panel is built. For a permitted role the page loads the rows, the model takes them over and the
 * card view paints from the model. A card's signal carries a row number, which is turned into its
 * JSON record before the action starts. A successful removal loads the list again.
 */
#include "screens/students/teacher_students_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "student_profile/student_profile_sheet.h"
#include "screens/students/teacher_student_sheets.h"
#include "screens/students/teacher_students_rules.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/account_form_parts.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/save_routine.h"
#include "widgets/attachment_actions.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kServerIcon = 0xE9C8;
constexpr char32_t kGroupIcon = 0xEA03;
constexpr char32_t kPersonIcon = 0xEA02;

// Nobody signed in counts as not permitted, and so does a role that is not listed here, including
// one added to the enum later.
bool managesStudents(const std::optional<AppUser> &user)
{
    if (!user)
        return false;
    switch (user->role) {
    case UserRole::teacher:
    case UserRole::admin:
    case UserRole::receptionist:
    case UserRole::superAdmin: return true;
    default: return false;
    }
}

// Service and token are taken by value, so they live in the coroutine's frame while the request
// runs, whatever happens to the screen. The exception for an empty token reaches whoever awaits
// the task.
QCoro::Task<JsonList> loadStudents(std::shared_ptr<SchoolApiService> api, QString token)
{
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    co_return co_await api->getAllTeacherStudents(token);
}

} // namespace

TeacherStudentsScreen::TeacherStudentsScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api()), m_permitted(managesStudents(auth.user()))
{
    setObjectName(QStringLiteral("teacherStudentsScreen"));
    // Made before the early return below and before the list, whose busy rows are painted from it.
    m_removing = new RowRoutine(this);
    m_removing->setFailureText([](std::exception_ptr error) { return QStringLiteral("Error: ") + saveFailureText(error); });
    TopBar *bar = makeTopBar(this, QStringLiteral("Student Management"), true);
    popOnBack(bar, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);

    // The role was read once, in the initializer list. After this return the page, model, list and
    // button pointers stay null, which is why reload() tests m_page.
    if (!m_permitted) {
        auto *panel = new ServerState(QStringLiteral("Not permitted"),
                                      QStringLiteral("Student management is open to teachers and school staff only."), kPersonIcon);
        panel->setObjectName(QStringLiteral("teacherStudentsNotPermitted"));
        layout->addWidget(panel, 1);
        return;
    }

    m_model = new RecordListModel(this);
    m_list = new ActionCardView([](const Json &row) {
        const teacherStudents::Tile tile = teacherStudents::tileOf(row);
        ActionCard card;
        card.title = tile.title;
        card.avatarText = tile.letter;
        // Without a photo text the image stays unset, and no address is resolved from an empty
        // text.
        if (!tile.photo.isEmpty())
            card.avatarImage = QUrl(AttachmentActions::resolveUrl(tile.photo));
        if (!tile.subtitle.isEmpty())
            card.lines << tile.subtitle;
        card.inlineActions = true;
        return card;
    });
    m_list->setObjectName(QStringLiteral("teacherStudentsList"));
    m_list->setModel(m_model);
    // This key must be the same id that confirmDelete() gives to runFor(), or the row being
    // removed would not be painted as busy.
    m_list->paintBusyRows(m_removing, [](const Json &row) { return json::text(json::find(row, "id")); });
    connect(m_list->cardDelegate(), &ActionCardDelegate::cardClicked, this,
            [this](int row) { showStudentInfoSheet(m_model->record(row)); });
    connect(m_list->cardDelegate(), &ActionCardDelegate::editRequested, this,
            [this](int row) { showEditStudentDialog(m_model->record(row)); });
    // confirmDelete() takes the record by value, because a reload can replace the model's rows
    // while the question is still open.
    connect(m_list->cardDelegate(), &ActionCardDelegate::deleteRequested, this,
            [this](int row) { launch(confirmDelete(m_model->record(row)), QStringLiteral("remove student")); });

    m_page = new LoadingPage(this);
    m_page->setContent(m_list);
    auto *empty = new ServerState(QStringLiteral("No students found"),
                                  QStringLiteral("No students are assigned to your classes. Add students using the button below, or contact admin."),
                                  kGroupIcon, [this] { reload(); }, QStringLiteral("Retry"));
    empty->setObjectName(QStringLiteral("teacherStudentsEmpty"));
    m_page->setEmptyPanel(empty);
    m_page->setFailurePanel(noDataPanel(QStringLiteral("teacherStudentsFailure"), kServerIcon));
    // The token is read at each load and not once at construction, so a retry uses the token of
    // that moment. The second function reports whether there are rows; with none, the empty panel
    // is shown.
    m_page->setLoad<JsonList>([this] { return loadStudents(m_api, m_auth->accessToken().value_or(QString())); },
                              [this](JsonList &rows) {
                                  m_model->setRecords(std::move(rows));
                                  return m_model->rowCount() > 0;
                              });
    bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));

    m_addButton = new QPushButton(icons::pixmapByName(QStringLiteral("user-plus"), Palette::onFill.pick(), 18),
                                  QStringLiteral("Add Student"), this);
    m_addButton->setObjectName(QStringLiteral("teacherStudentsAddButton"));
    m_addButton->setMinimumHeight(44);
    connect(m_addButton, &QPushButton::clicked, this, &TeacherStudentsScreen::showAddStudentDialog);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(10);
    body->addWidget(m_page, 1);
    auto *addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addRow->addWidget(m_addButton);
    body->addLayout(addRow);
    layout->addLayout(body, 1);
    // Loading starts last, once the panels, the load functions and the layout are in place.
    m_page->load();
}

TeacherStudentsScreen::~TeacherStudentsScreen() = default;

void TeacherStudentsScreen::reload()
{
    if (m_page)
        m_page->load();
}

// Without a token the click is ignored: no form opens and no message appears. The missing row,
// nullopt, is what makes the form an add.
void TeacherStudentsScreen::showAddStudentDialog()
{
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        return;
    launch(openTeacherStudentForm(this, m_api, token, std::nullopt), QStringLiteral("add student"));
}

void TeacherStudentsScreen::showEditStudentDialog(const Json &row)
{
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        return;
    // The row is copied into the optional parameter, so the open form does not depend on the model
    // keeping its record.
    launch(openTeacherStudentForm(this, m_api, token, row), QStringLiteral("edit student"));
}

// Question and request run as one piece of work under the student's id, so that id is busy from
// the question on and a second click on the same card ends at isBusy(). Other students can be
// removed meanwhile, since the check is by id.
QCoro::Task<> TeacherStudentsScreen::confirmDelete(Json row)
{
    const QString token = m_auth->accessToken().value_or(QString());
    const QString id = json::text(json::find(row, "id"));
    if (token.isEmpty() || m_removing->isBusy(id))
        co_return;
    // Taken before the first suspension. The screen can be destroyed while the question or the
    // request is pending, so alive is tested before a member is used again.
    auto alive = guard(this);
    const Confirmation question{.title = QStringLiteral("Remove Student"),
                                .text = QStringLiteral("Are you sure you want to remove ") + json::text(json::find(row, "name"))
                                    + QStringLiteral("? This action cannot be undone."),
                                .yes = QStringLiteral("Remove"),
                                .destructive = true};
    // The lambdas hold copies and not this, so a confirmed request does not need the screen to
    // finish.
    const auto work = [api = m_api, token, id, question] {
        return confirmThen(question, [api, token, id] { return api->deleteAdminStudent(token, id); });
    };
    // Only a result of true goes on to the reload and the success message; no value and false both
    // end quietly here.
    const std::optional<bool> removed = co_await m_removing->runFor(id, work);
    if (!alive || !removed || !*removed)
        co_return;
    reload();
    AppFeedback::showMessage(QStringLiteral("Student removed successfully"), MessageKind::success);
}

void TeacherStudentsScreen::showStudentInfoSheet(const Json &row)
{
    launch(StudentProfileSheet::open(*m_auth, row), QStringLiteral("student profile"));
}

} // namespace qb
