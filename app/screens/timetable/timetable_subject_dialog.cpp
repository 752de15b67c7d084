/*
 * Builds a small modal form that posts a new subject and hands the stored record to the coroutine
 * awaiting it. askNewSubject opens the form in an overlay and waits on the handle's result. add()
 * posts through the SaveRoutine and closes that same overlay with the record in a QVariant, while
 * Cancel closes it without a value, which the waiter turns into none.
 */
#include "screens/timetable/timetable_subject_dialog.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "services/school_api_service.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Takes its arguments by value so the suspended coroutine owns them. out is assigned only once the
// request has succeeded; a throw leaves it as it was.
QCoro::Task<> createSubject(std::shared_ptr<SchoolApiService> api, QString token, Json body, std::shared_ptr<Json> out)
{
    *out = co_await api->createFeatureItem(token, QStringLiteral("/subjects"), body);
}

} // namespace

TimetableSubjectDialog::TimetableSubjectDialog(std::shared_ptr<SchoolApiService> api, QString token, QWidget *parent)
    : QFrame(parent), m_api(std::move(api)), m_token(std::move(token))
{
    setObjectName(QStringLiteral("subjectDialogContent"));
    setMinimumWidth(380); // room for a long subject name
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(makeTextLabel(QStringLiteral("Add New Subject"), QStringLiteral("dialogTitle"), Type::dialogTitle, this));
    m_field = makeInputField(this, QStringLiteral("subjectNameField"), QStringLiteral("Subject Name"), QStringLiteral("book"));
    m_field->setAccessibleName(QStringLiteral("Subject Name"));
    column->addWidget(m_field);
    m_error = makeFieldMessage(this, QStringLiteral("subjectDialogError"));
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("subjectDialogCancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(m_cancel);
    m_add = new BusyButton(QStringLiteral("Add"), this);
    m_add->setObjectName(QStringLiteral("subjectDialogAdd"));
    m_add->setMinimumWidth(120);
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    // Set up last because it is handed pointers to the field, the buttons and the error line.
    m_saving = new SaveRoutine(this);
    m_saving->lock({m_field, m_cancel});
    m_saving->setButton(m_add);
    m_saving->showFailureIn(SaveRoutine::Failure::footer);
    m_saving->setErrorLine(m_error);

    // The handle is looked up on the click, since the dialog is constructed before it is put in an
    // overlay.
    connect(m_cancel, &QPushButton::clicked, this, [this] { Overlay::handleOf(this).close(); });
    connect(m_add, &QPushButton::clicked, this, [this] { launch(add(), QStringLiteral("add subject")); });
    // Enter goes through the button, so it does nothing while the button is disabled.
    connect(m_field, &QLineEdit::returnPressed, m_add, &QPushButton::click);
    setFocusProxy(m_field);
}

QCoro::Task<> TimetableSubjectDialog::add()
{
    const QString name = m_field->text().trimmed();
    // A name of blanks only trims to empty and ends here without a message; a second call during a
    // running post is dropped, so the subject is not posted twice.
    if (name.isEmpty() || m_saving->isRunning())
        co_return;
    Json body = Json::object();
    body["name"] = ss(name);
    auto created = std::make_shared<Json>();
    // Captures copies and the shared result instead of this, so the request does not depend on the
    // dialog's lifetime.
    const auto work = [api = m_api, token = m_token, body, created] { return createSubject(api, token, body, created); };
    QPointer<TimetableSubjectDialog> alive(this);
    // The dialog can be destroyed during the wait, so alive is checked before this is used again.
    if (!co_await m_saving->run(work) || !alive)
        co_return;
    Overlay::handleOf(this).close(QVariant::fromValue(*created));
}

QCoro::Task<std::optional<Json>> askNewSubject(std::shared_ptr<SchoolApiService> api, QString token)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || token.isEmpty())
        co_return std::nullopt;
    auto *content = new TimetableSubjectDialog(std::move(api), std::move(token));
    ModalOptions options;
    options.objectName = QStringLiteral("subjectDialog");
    options.maxWidth = 440;
    const ModalHandle handle = navigator->overlay()->openDialog(content, options);
    content->field()->setFocus();
    const QVariant result = co_await handle.result();
    // A close without a record ends here.
    if (!result.canConvert<Json>())
        co_return std::nullopt;
    co_return result.value<Json>();
}

} // namespace qb
