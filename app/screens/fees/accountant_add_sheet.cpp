/*
 * Builds a modal form that adds one accounting record, and keeps a searchable student list for the
 * kinds that need one. entryFields() decides which fields exist, and entryOf() turns the form's
 * raw values into the Entry that the validator, payload() and the student choice work from.
 * Student requests run in the background, and m_studentGeneration lets only the latest of them
 * touch the list. The chosen student is held in m_chosen, apart from m_students, so that a new
 * list cannot lose it. Pressing Save leads through the validator to save(), which hands an error
 * text back to the form or closes the sheet and calls the caller's callback.
 */
#include "screens/fees/accountant_add_sheet.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_builder.h"
#include "widgets/save_routine.h"
#include "widgets/form_fields.h"
#include "widgets/sheet_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace accountant;

namespace {

const QString kStudentLabel = QStringLiteral("Student *");
const QString kLoadingStudents = QStringLiteral("Loading students...");

// Turns the form's values into an Entry. An empty payment mode becomes the first of
// paymentModes(), the same one the drop-down starts with; that list must not be empty, because
// constFirst() is called on it here and while the form is built.
Entry entryOf(const Json &values)
{
    Entry entry;
    const auto text = [&values](const char *key) { return json::text(json::find(values, key)); };
    entry.title = text(kTitleKey);
    entry.amount = text(kAmountKey);
    entry.providerReference = text(kProviderReferenceKey);
    entry.note = text(kNoteKey);
    const QString mode = text(kPaymentModeKey);
    entry.paymentMode = mode.isEmpty() ? paymentModes().constFirst() : mode;
    entry.studentId = json::wholeNumber(json::find(values, kStudentKey));
    return entry;
}

} // namespace

AccountantAddSheet::AccountantAddSheet(const QString &kind, AuthProvider &auth, std::function<void()> afterSave, QWidget *parent)
    : QFrame(parent), m_kind(kind), m_auth(&auth), m_afterSave(std::move(afterSave)), m_api(auth.api())
{
    setObjectName(QStringLiteral("accountantAddSheet"));
    setProperty("kind", kind);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 20);
    column->setSpacing(12);
    m_close = addSheetHead(this, entryHeading(kind), QStringLiteral("accountantAddSheet"));

    const EntryFields shown = entryFields(kind);
    // Created without a parent; adding it to contentColumn further down puts it into the widget
    // tree.
    m_form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("accountantSaveButton"));
    // Checked only when Save is pressed: the messages stay until the next press.
    m_form->checks()->setClearing(FieldChecks::Clearing::atNextSave);
    if (shown.title)
        m_form->addField({.kind = FieldKind::text, .key = kTitleKey, .label = titleLabel(kind), .icon = QStringLiteral("edit-3")});
    if (shown.student) {
        auto *searchRow = new QWidget;
        auto *row = new QHBoxLayout(searchRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_search = makeInputField(searchRow, QStringLiteral("studentSearchField"), QStringLiteral("Search student"),
                                  QStringLiteral("search"), true);
        row->addWidget(m_search, 1);
        m_searchButton = new QPushButton(QStringLiteral("Search"), searchRow);
        m_searchButton->setObjectName(QStringLiteral("studentSearchButton"));
        m_searchButton->setProperty("variant", QStringLiteral("outlined"));
        m_searchButton->setCursor(Qt::PointingHandCursor);
        // The button gets at least the field's height, so that the two line up in the row.
        m_searchButton->setMinimumHeight(m_search->sizeHint().height());
        row->addWidget(m_searchButton);
        connect(m_searchButton, &QPushButton::clicked, this, [this] { loadStudents(m_search->text().trimmed()); });
        connect(m_search, &QLineEdit::returnPressed, this, [this] { loadStudents(m_search->text()); });
        m_form->addWidget(searchRow);
        m_form->addField({.kind = FieldKind::dropDown, .key = kStudentKey, .label = kStudentLabel, .hint = QStringLiteral("Select student")});
    }
    if (shown.providerReference)
        m_form->addField({.kind = FieldKind::text,
                          .key = kProviderReferenceKey,
                          .label = QStringLiteral("Provider Reference *"),
                          .icon = QStringLiteral("hash")});
    QWidget *amount = m_form->addField(
        {.kind = FieldKind::text, .key = kAmountKey, .label = amountLabel(kind), .icon = QStringLiteral("credit-card")});
    // The hint only asks an input method for a number layout. It does not filter what is typed, so
    // the text still has to go through the validator.
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QList<FieldOption> modes;
    // The mode's text is both the stored value and the label shown.
    for (const QString &mode : paymentModes())
        modes.append({Json(ss(mode)), mode});
    m_form->addField({.kind = FieldKind::dropDown,
                      .key = kPaymentModeKey,
                      .label = QStringLiteral("Payment Mode"),
                      .defaultValue = Json(ss(paymentModes().constFirst())),
                      .options = modes});
    m_form->addField({.kind = FieldKind::text, .key = kNoteKey, .label = QStringLiteral("Note"), .icon = QStringLiteral("align-left")});
    // The validator reads the values through the same entryOf() as payload(), so what is checked
    // is read in the same way as what is sent.
    m_form->setValidator([this](const Json &values) { return entryErrors(m_kind, entryOf(values)); });
    // The values passed in are ignored, because save() reads the fields again through payload().
    m_form->setSubmitAction([this](Json) { return save(); });
    // The form's save routine also holds the ✕ and the student search while a save runs.
    m_form->saveRoutine()->lock({m_close, m_search, m_searchButton});
    // A failed save shows as a toast; the sheet keeps what was entered and the keyboard goes
    // back to the field the user was in.
    m_form->saveRoutine()->showFailureIn(SaveRoutine::Failure::toast);
    // Only a change of the student field updates m_chosen; edits in the other fields leave it
    // alone.
    connect(m_form, &FormBuilder::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(kStudentKey))
            rememberChosen();
    });

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 6, 0, 0);
    contentColumn->addWidget(m_form);
    column->addWidget(makeSheetScroll(content), 1);

    // This has to come after the student field was added, because the load sets that field's
    // label. The empty search text asks for the list without a filter.
    if (shown.student)
        loadStudents(QString());
}

AccountantAddSheet::~AccountantAddSheet() = default;

QPointer<AccountantAddSheet> AccountantAddSheet::open(const QString &kind, AuthProvider &auth, std::function<void()> afterSave)
{
    // The overlay is checked before the sheet is built, because the constructor already starts a
    // student request for the kinds that have a student field.
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        return nullptr;
    auto *sheet = new AccountantAddSheet(kind, auth, std::move(afterSave));
    navigator->overlay()->openSheet(sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("accountantAddSheetScrim"), .maxWidth = 640});
    // The focus goes to the title, else to the provider reference, else to the amount, which is
    // added for every kind. The student search is passed over even where it stands above these.
    if (QWidget *first = sheet->m_form->fieldWidget(entryFields(kind).title ? kTitleKey
                                                    : entryFields(kind).providerReference ? kProviderReferenceKey
                                                                                          : kAmountKey))
        first->setFocus();
    return sheet;
}

Entry AccountantAddSheet::entry() const
{
    return entryOf(m_form->values());
}

// The clock is read on each call, so two calls with unchanged fields can differ in their time.
Json AccountantAddSheet::payload() const
{
    return entryBody(m_kind, entry(), platform::clock().now());
}

// The number goes up only when a request is really started, so a call without a token leaves a
// running load valid. If request 1 is still out when a search raises the number to 2, the answer
// to request 1 no longer matches and is dropped.
void AccountantAddSheet::loadStudents(const QString &search)
{
    if (!m_auth || !m_auth->accessToken() || m_auth->accessToken()->isEmpty())
        return;
    launch(fetchStudents(search, ++m_studentGeneration), QStringLiteral("refund students"));
}

// The search text is taken by value because the caller's string may be gone by the time the
// coroutine resumes.
QCoro::Task<> AccountantAddSheet::fetchStudents(QString search, quint64 generation)
{
    auto self = guard(this);
    // An overtaken load returns without clearing this flag. It therefore stays true until the
    // newest load has ended, whichever answer comes first.
    m_loadingStudents = true;
    m_form->setLabel(kStudentKey, kLoadingStudents);
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString token = m_auth->accessToken().value_or(QString());
    // An empty optional means that the request failed. An empty list is a success and replaces the
    // students shown, while a failure keeps them.
    std::optional<JsonList> students;
    QString failure;
    try {
        students = co_await api->getFeeStudents(token, search);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // Only the newest search decides the list.
    if (!self || generation != m_studentGeneration)
        co_return;
    m_loadingStudents = false;
    m_form->setLabel(kStudentKey, kStudentLabel);
    if (students) {
        m_students = std::move(*students);
        showStudents();
    } else {
        AppFeedback::showMessage(failure, MessageKind::failure);
    }
    emit studentsLoaded(students.has_value());
}

// Rebuilds the drop-down's options from m_students, leaving out records that give no choice. If
// student 7 is chosen and a search finds 3 and 9, the options become 7, 3, 9; if 7 is among the
// results, the order stays as received.
void AccountantAddSheet::showStudents()
{
    QList<FieldOption> options;
    bool chosenListed = false;
    for (const Json &student : m_students) {
        const std::optional<StudentChoice> choice = studentChoice(student);
        if (!choice)
            continue;
        chosenListed = chosenListed || (m_chosen && m_chosen->id == choice->id);
        options.append({Json(choice->id), choice->text});
    }
    // The chosen student stays chosen when a search no longer lists it.
    if (m_chosen && !chosenListed)
        options.prepend({Json(m_chosen->id), m_chosen->text});
    m_form->setOptions(kStudentKey, options);
}

// Stores the id and label of the selected student, or nothing when none is selected. The label
// comes from the form's options and not from m_students, because the chosen student may be present
// only as the entry that showStudents() put in front.
void AccountantAddSheet::rememberChosen()
{
    m_chosen.reset();
    const std::optional<qint64> id = entry().studentId;
    if (!id)
        return;
    for (const FieldDef &def : m_form->fields()) {
        if (def.key != kStudentKey)
            continue;
        for (const FieldOption &option : def.options) {
            // id holds a value here, so an option whose value is not a whole number cannot match.
            if (json::wholeNumber(&option.value) == id)
                m_chosen = StudentChoice{*id, option.label};
        }
    }
}

bool AccountantAddSheet::isSaving() const
{
    return m_form->isBusy();
}

// Runs as the form's submit action. After a failed request the text is returned for the form's
// save routine to show, and the sheet stays open.
QCoro::Task<std::optional<QString>> AccountantAddSheet::save()
{
    auto self = guard(this);
    const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
    if (token.isEmpty())
        co_return std::nullopt;
    // The handle, the callback and the service are copied to locals before the wait, because the
    // sheet and its members may be gone afterwards. The callback in particular runs after
    // handle.close().
    const ModalHandle handle = Overlay::handleOf(this);
    const std::function<void()> afterSave = m_afterSave;
    std::shared_ptr<SchoolApiService> api = m_api;
    // The body is fixed before the request starts, with the time at which Save was accepted.
    Json body = payload();
    std::optional<QString> failure;
    try {
        co_await api->createAccountantRecord(token, m_kind, std::move(body));
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // If the sheet is gone, neither the signal nor the callback follows, even when the record was
    // created.
    if (!self)
        co_return std::nullopt;
    if (failure) {
        emit saveFinished(false);
        co_return failure;
    }
    // Listeners are told before the sheet closes, so it still exists while they run.
    emit saveFinished(true);
    handle.close();
    if (afterSave)
        afterSave();
    co_return std::nullopt;
}

} // namespace qb
