/*
 * Asks for a subject name in a modal dialog, posts it, and hands the created record back to the
 * awaiting caller. askNewSubject opens the dialog on the navigator's overlay and suspends on the
 * handle's result. Meanwhile Add or Return launches add(), which runs the request through the save
 * routine and, on success, closes the overlay with the record wrapped in a QVariant. A close
 * without a value, as Cancel does, reaches the caller as nullopt.
 */
#include "widgets/new_subject_dialog.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "services/school_api_service.h"
#include "widgets/form_fields.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Parameters are taken by value so that the coroutine frame owns them across the co_await. The
// record leaves through out because the task itself carries no value.
QCoro::Task<> createSubject(std::shared_ptr<SchoolApiService> api, QString token, Json body, std::shared_ptr<Json> out)
{
    const Json reply = co_await api->createFeatureItem(token, QStringLiteral("/subjects"), body);
    *out = NewSubjectDialog::createdRecord(reply);
}

} // namespace

Json NewSubjectDialog::requestBody(const QString &name, std::optional<qint64> classId)
{
    Json body = Json::object();
    body["name"] = ss(name);
    // Without a class the key is left out altogether, not sent as null.
    if (classId)
        body["class_id"] = *classId;
    return body;
}

Json NewSubjectDialog::createdRecord(const Json &reply)
{
    // {"data": {"id": 5}} gives {"id": 5}; a reply whose "data" is absent or is an array comes
    // back whole.
    const Json *data = json::find(reply, "data");
    return data && data->is_object() ? *data : reply;
}

NewSubjectDialog::NewSubjectDialog(std::shared_ptr<SchoolApiService> api, QString token, NewSubjectRequest request, QWidget *parent)
    : QFrame(parent), m_api(std::move(api)), m_token(std::move(token)), m_classId(request.classId)
{
    setObjectName(QStringLiteral("addSubjectDialog"));
    setMinimumWidth(380); // room for a long subject name
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(makeTextLabel(QStringLiteral("Add New Subject"), QStringLiteral("addSubjectTitle"), Type::dialogTitle, this));
    m_field = makeInputField(this, QStringLiteral("addSubjectName"), QStringLiteral("Subject Name"), QStringLiteral("book"), true);
    m_field->setAccessibleName(QStringLiteral("Subject Name"));
    column->addWidget(m_field);
    m_error = makeFieldMessage(this, QStringLiteral("addSubjectError"));
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("addSubjectCancel"));
    setStyleProperty(m_cancel, "variant", QStringLiteral("text"));
    buttons->addWidget(m_cancel);
    m_add = new BusyButton(QStringLiteral("Add"), this);
    m_add->setObjectName(QStringLiteral("addSubjectAdd"));
    m_add->setMinimumWidth(120);
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    m_saving = new SaveRoutine(this);
    m_saving->lock({m_field, m_cancel});
    m_saving->setButton(m_add);
    m_saving->setFailureText([](std::exception_ptr error) { return failureMessage(error, QStringLiteral("Failed: ")); });
    m_saving->showFailureIn(request.failure);
    m_saving->setErrorLine(m_error);
    // The one field is the one at fault, whatever the failure.
    m_saving->setFieldAtFault([this](const QString &) { return m_field; });

    // The handle is looked up at the click, since the dialog is built before openDialog shows it.
    connect(m_cancel, &QPushButton::clicked, this, [this] { Overlay::handleOf(this).close(); });
    connect(m_add, &QPushButton::clicked, this, [this] { launch(add(), QStringLiteral("add subject")); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { launch(add(), QStringLiteral("add subject")); });
    setFocusProxy(m_field);
}

QCoro::Task<> NewSubjectDialog::add()
{
    const QString name = m_field->text().trimmed();
    // Both the button and Return lead here, so the running check keeps a second request from
    // starting.
    if (name.isEmpty() || m_saving->isRunning())
        co_return;
    auto created = std::make_shared<Json>();
    // Captures copies and not this, so the request does not depend on the dialog staying alive.
    // createSubject copies them again into its own frame.
    const auto work = [api = m_api, token = m_token, body = requestBody(name, m_classId), created] {
        return createSubject(api, token, body, created);
    };
    // The dialog may be destroyed during the co_await; the pointer then turns null, and no member
    // may be touched after that.
    QPointer<NewSubjectDialog> alive(this);
    if (!co_await m_saving->run(work) || !alive)
        co_return;
    Overlay::handleOf(this).close(QVariant::fromValue(*created));
}

QCoro::Task<std::optional<Json>> askNewSubject(std::shared_ptr<SchoolApiService> api, QString token, NewSubjectRequest request)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay() || token.isEmpty())
        co_return std::nullopt;
    auto *content = new NewSubjectDialog(std::move(api), std::move(token), request);
    ModalOptions options;
    options.objectName = QStringLiteral("addSubjectScrim");
    options.maxWidth = 440;
    const ModalHandle handle = navigator->overlay()->openDialog(content, options);
    content->field()->setFocus();
    const QVariant result = co_await handle.result();
    // A close without a record leaves a variant that does not convert to Json.
    if (!result.canConvert<Json>())
        co_return std::nullopt;
    co_return result.value<Json>();
}

} // namespace qb
