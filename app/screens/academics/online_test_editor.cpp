/*
 * Builds the form for creating or editing an online test and sends the result to the server. The
 * static open prepares the state, fetches the classes, puts the sheet on the navigator's overlay
 * and waits until it closes. Class choices and question drafts are written straight into the
 * shared state, while title, description and duration stay in their widgets until body() merges
 * them for the request. save() checks the class choice, runs the request through the save routine,
 * and on success closes the sheet before telling the workspace.
 */
#include "screens/academics/online_test_editor.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/academics/online_test_widgets.h"
#include "screens/academics/online_tests_screen.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace onlineTests;

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Type::caption.font());
    setTextColor(label, Palette::secondaryText.pick());
    return label;
}

} // namespace

OnlineTestEditor::OnlineTestEditor(OnlineTestsWorkspace *workspace, QString token, std::shared_ptr<SchoolApiService> api,
                                   std::optional<Json> existing, EditorState state)
    : m_workspace(workspace)
    , m_token(std::move(token))
    , m_api(std::move(api))
    , m_existing(std::move(existing))
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("onlineTestEditor"));
    const bool dark = ThemeProvider::isDark();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header, above the scrolling questions: it stays in view.
    SheetHead head;
    head.heading = isEditing() ? QStringLiteral("Edit Test") : QStringLiteral("Create Test");
    head.headingName = QStringLiteral("onlineTestEditorTitle");
    head.closeName = QStringLiteral("onlineTestEditorClose");
    head.icon = QStringLiteral("clipboard");
    head.handleBar = false;
    head.margins = QMargins(20, 16, 20, 8);
    m_close = addSheetHead(outer, this, head).close;

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("onlineTestEditorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    // The body grows with every question instead of squeezing the ones it has.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(8);

    // Classes.
    m_classes = new OnlineClassTargetField([this](bool on) { setAll(on); }, [this](qint64 id) { toggleClass(id); }, body);
    // The field keeps calling back into setAll and toggleClass; its rows and selection are first
    // filled by refreshClasses at the end of the constructor.
    column->addWidget(m_classes);
    column->addSpacing(4);

    // Title, description, duration.
    column->addWidget(caption(QStringLiteral("Title"), body));
    m_title = new QLineEdit(m_state.title, body);
    m_title->setObjectName(QStringLiteral("onlineTestTitleField"));
    m_title->setPlaceholderText(QStringLiteral("Title"));
    column->addWidget(m_title);
    column->addWidget(caption(QStringLiteral("Description"), body));
    m_description = new QPlainTextEdit(m_state.description, body);
    m_description->setObjectName(QStringLiteral("onlineTestDescriptionField"));
    m_description->setPlaceholderText(QStringLiteral("Description"));
    m_description->setTabChangesFocus(true);
    // Fixed at two text lines plus 24 pixels for the frame and padding: a line spacing of 18 gives
    // 18 * 2 + 24 = 60. Longer text scrolls inside the field.
    m_description->setFixedHeight(QFontMetrics(m_description->font()).lineSpacing() * 2 + 24);
    column->addWidget(m_description);
    column->addWidget(caption(QStringLiteral("Duration minutes"), body));
    m_duration = new QLineEdit(m_state.duration, body);
    m_duration->setObjectName(QStringLiteral("onlineTestDurationField"));
    m_duration->setPlaceholderText(QStringLiteral("Duration minutes"));
    m_duration->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_duration);
    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("onlineTestEditorDivider"));
    column->addSpacing(6);
    column->addWidget(divider);
    column->addSpacing(6);

    // Questions.
    auto *questions = new QWidget(body);
    questions->setObjectName(QStringLiteral("onlineTestQuestions"));
    m_questions = new QVBoxLayout(questions);
    m_questions->setContentsMargins(0, 0, 0, 0);
    m_questions->setSpacing(10);
    // Editors are created in draft order, so an editor's index equals the position of its draft in
    // m_state.questions.
    for (int i = 0; i < int(m_state.questions.size()); ++i)
        addQuestionEditor(i);
    column->addWidget(questions);
    m_addQuestion = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("plus"), Palette::brand.pick(dark), 18)),
                                    QStringLiteral("Add Question"), body);
    m_addQuestion->setObjectName(QStringLiteral("onlineTestAddQuestion"));
    setStyleProperty(m_addQuestion, "variant", QStringLiteral("outlined"));
    // The draft must exist before its editor, which looks it up by index. With three drafts
    // present, the new one lands at index 3 and the editor gets size - 1 = 3.
    connect(m_addQuestion, &QPushButton::clicked, this, [this] {
        m_state.questions.emplace_back();
        addQuestionEditor(int(m_state.questions.size()) - 1);
    });
    column->addWidget(m_addQuestion);
    column->addSpacing(8);

    // Created without a caption; refreshSaving supplies it at the end of the constructor and again
    // whenever a save starts or ends.
    m_save = new QPushButton(body);
    m_save->setObjectName(QStringLiteral("onlineTestSaveButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), QStringLiteral("save online test")); });
    column->addWidget(m_save);
    column->addStretch(1);

    scroll->setWidget(body);
    outer->addWidget(scroll);

    // The save: the ✕ and the button locked, the sheet kept open, every failure named as the
    // toast while the sheet keeps what was entered.
    m_saving = new SaveRoutine(this);
    m_saving->lock(m_close);
    m_saving->setButton(m_save);
    m_saving->setFailureText(&failureText);
    connect(m_saving, &SaveRoutine::runningChanged, this, &OnlineTestEditor::refreshSaving);
    refreshClasses();
    refreshSaving();
}

// The null check covers the part of construction before the save routine exists.
bool OnlineTestEditor::isSaving() const
{
    return m_saving && m_saving->isRunning();
}

OnlineTestEditor::~OnlineTestEditor() = default;

// The parameters are taken by value because the coroutine outlives the call: its frame must own
// them across the wait for the classes.
QCoro::Task<> OnlineTestEditor::open(OnlineTestsWorkspace *workspace, QString token, std::shared_ptr<SchoolApiService> api,
                                     std::optional<Json> existing, std::vector<Json> existingQuestions)
{
    // Runs while existing is still intact; it is moved into the sheet further down.
    EditorState state = editorStateFor(existing, existingQuestions);
    if (token.isEmpty())
        co_return;
    // The workspace may be destroyed while the classes load, so it is watched here and checked
    // before a sheet is built on top of it.
    QPointer<OnlineTestsWorkspace> guard(workspace);
    // The classes come first, so the field never shows them loading; a failure leaves none.
    try {
        state.classRows = co_await api->getContentClasses(token);
    } catch (...) {
        // A failed class request does not stop the editor from opening; it starts with an empty
        // class list.
        state.classRows.clear();
    }
    // The navigator is looked up only after the wait, so the overlay used is the one that exists
    // now.
    Navigator *nav = Navigator::instance();
    if (!guard || !nav || !nav->overlay())
        co_return;
    auto *sheet = new OnlineTestEditor(workspace, std::move(token), std::move(api), std::move(existing), std::move(state));
    const ModalHandle handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("onlineTestEditorScrim"), .maxWidth = 760,
                            .heights = SheetHeights{0.92, 0.5, 0.98}});
    // The handle exists only once the sheet is open, and save() needs it to close the sheet. There
    // is no suspension between opening and this assignment, so no click can come in between.
    sheet->m_handle = handle;
    co_await handle.result();
}

void OnlineTestEditor::addQuestionEditor(int index)
{
    // The editor receives a function that finds the draft by index, not a reference to it, because
    // "Add Question" grows the list and may move its elements. The index is right only as long as
    // drafts keep their positions, so removing or reordering them would need the editors rebuilt.
    auto *editor = new QuestionEditor(index, [this, index]() -> QuestionDraft & { return m_state.questions[size_t(index)]; },
                                      m_questions->parentWidget());
    m_questions->addWidget(editor);
}

void OnlineTestEditor::setAll(bool on)
{
    m_state.allClasses = on;
    // Choosing all classes discards the individual picks, so switching it off again starts from an
    // empty selection.
    if (on)
        m_state.selectedIds.clear();
    refreshClasses();
}

// Adds the id if absent and removes it if present, so toggling 3, 5 and 3 again from an empty
// selection leaves just 5.
void OnlineTestEditor::toggleClass(qint64 id)
{
    if (m_state.selectedIds.contains(id))
        m_state.selectedIds.removeAll(id);
    else
        m_state.selectedIds.append(id);
    refreshClasses();
}

// Pushes the whole class state into the field. The last argument depends on isSaving, which is why
// refreshSaving has to call this too.
void OnlineTestEditor::refreshClasses()
{
    m_classes->setState(m_state.classRows, false, m_state.allClasses, m_state.selectedIds, !isSaving());
}

void OnlineTestEditor::refreshSaving()
{
    const bool saving = isSaving();
    if (saving)
        m_save->setText(QStringLiteral("Saving..."));
    else
        m_save->setText(isEditing() ? QStringLiteral("Save") : QStringLiteral("Create"));
    setStyleProperty(m_save, "busy", saving);
    refreshClasses();
}

// Works on a copy, so m_state keeps the texts the sheet was opened with. Those three fields are
// overwritten from the widgets because typing does not update m_state; classes and questions are
// already current in it.
Json OnlineTestEditor::body() const
{
    EditorState state = m_state;
    state.title = m_title->text();
    state.description = m_description->toPlainText();
    state.duration = m_duration->text();
    return editorBody(state);
}

QCoro::Task<> OnlineTestEditor::save()
{
    if (isSaving())
        co_return;
    // Checked before the request is built: without a class choice nothing is sent, and the refusal
    // is shown both as a message and at the class field.
    if (!hasTarget(m_state)) {
        AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Select at least one class or All classes"), MessageKind::refusal));
        showRefusedField(m_classes);
        co_return;
    }
    // Copied into locals because the sheet, and its members with it, may be gone when the
    // coroutine resumes after the request.
    QPointer<OnlineTestsWorkspace> workspace = m_workspace;
    const ModalHandle handle = m_handle;
    const Json request = body();
    std::optional<QString> path;
    // The path has three states: no value means create, a filled one means update, and an empty
    // one makes send() fail. isEditing() must imply that m_existing holds a value, since it is
    // dereferenced here.
    if (isEditing())
        path = OnlineTestsWorkspace::testPath(json::text(json::find(*m_existing, "id")));
    const auto work = [api = m_api, token = m_token, request, path] { return send(api, token, path, request); };
    // A failed run leaves the sheet open with its input. If the sheet was closed in the meantime,
    // the workspace is not told from here either.
    if (!co_await m_saving->run(work) || !handle.isOpen())
        co_return;
    handle.close();
    // The flag is true after an edit and false after a create, since only an edit gives path a
    // value.
    if (workspace)
        workspace->savedFromEditor(path.has_value());
}

// Uses only its parameters, which the coroutine frame owns, so it can finish without the sheet.
QCoro::Task<> OnlineTestEditor::send(std::shared_ptr<SchoolApiService> api, QString token, std::optional<QString> path, Json request)
{
    if (!path) {
        co_await api->createFeatureItem(token, QStringLiteral("/online-tests"), request);
        co_return;
    }
    // Thrown here rather than checked in save(), so that the save routine reports it like any
    // failed request.
    if (path->isEmpty())
        throw SchoolApiException(QStringLiteral("Unable to update data"));
    co_await api->updateFeatureItem(token, *path, request);
}

} // namespace qb
