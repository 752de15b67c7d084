/*
 * Builds the fields of the account forms and carries their values both ways. Row readers turn a
 * stored row into starting values, the builders place captions, inputs and hidden message lines in
 * a column, and the value functions turn choices and ids back into JSON. The message functions
 * check entries and return an empty text when nothing is wrong. The pickers and the student save
 * are coroutines, so a form or screen may vanish while they wait; a QPointer is tested before it
 * is used again. A student save runs through the form's routine, then closes the sheet, reloads
 * the screen and shows the outcome.
 */
#include "widgets/account_form_parts.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/location_selector.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

// Empty or malformed text, or an impossible day such as 2010-02-30, parses as invalid and gives
// fallback, which is clamped too. first must not be later than today, as std::clamp requires
// ordered bounds.
QDate birthPickerStart(const QString &fieldText, QDate first, QDate fallback, QDate today)
{
    QDate start = QDate::fromString(fieldText.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!start.isValid())
        start = fallback;
    return std::clamp(start, first, today);
}

QCoro::Task<std::optional<QString>> askDateOfBirth(QString fieldText, QDate first, QDate fallback)
{
    const QDate today = QDate::currentDate();
    const QString title = QStringLiteral("Date of Birth");
    const QDate start = birthPickerStart(fieldText, first, fallback, today);
    const std::optional<QDate> picked = co_await Dialogs::pickDate(title, start, first, today);
    if (!picked)
        co_return std::nullopt;
    co_return picked->toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<> pickDateOfBirthInto(QLineEdit *field, bool &picking, QDate first, QDate fallback)
{
    // The field is the form's child: while it is there, so is the form that holds picking.
    QPointer<QLineEdit> alive(field);
    picking = true;
    const QString current = field->text();
    const std::optional<QString> picked = co_await askDateOfBirth(current, first, fallback);
    if (!alive)
        co_return;
    // Lowered for a picker closed without a day too, so the form can open the next one; the field
    // keeps its text then.
    picking = false;
    if (picked)
        field->setText(*picked);
}

QString saveFailureText(std::exception_ptr error)
{
    return failureMessage(error);
}

namespace {

// One save of a student for a form's save routine: throws the save's failure, else answers the
// failure text of the document upload (empty when it went, or when there was none to send).
QCoro::Task<QString> sendStudent(StudentSave save)
{
    Json created;
    if (!save.studentId.isEmpty())
        co_await save.api->updateAdminStudent(save.token, std::move(save.payload), save.photo, save.studentId);
    else
        created = co_await save.api->addAdminStudent(save.token, std::move(save.payload), save.photo);
    const QString newId = json::text(json::find(created, "student_id"));
    // The document goes up for an admission alone, and needs a file, a title and the id from the
    // reply; with one of them missing the save still counts as done.
    if (!save.studentId.isEmpty() || save.documentPath.isEmpty() || newId.isEmpty() || save.documentTitle.isEmpty())
        co_return QString();
    // The failure is caught and returned as text, since an exception would make the routine take
    // the stored student for unsaved.
    try {
        co_await save.api->uploadStudentDocument(save.token, save.documentPath, newId, save.documentTitle);
    } catch (...) {
        co_return saveFailureText(std::current_exception());
    }
    co_return QString();
}

} // namespace

QCoro::Task<> saveStudentForm(SaveRoutine *routine, ModalHandle handle, QPointer<QObject> screen,
                              std::function<void()> reload, StudentSave save)
{
    const bool edit = !save.studentId.isEmpty();
    // work holds its own copy of save and hands sendStudent another, so the payload that
    // sendStudent moves from is not the one kept here, and work can be run again whole.
    const auto work = [save] { return sendStudent(save); };
    // No value means that no save was completed, and the sheet stays open. An empty text means
    // nothing failed, and any other text is the upload's failure.
    const std::optional<QString> uploadFailure = co_await routine->runFor(work);
    if (!uploadFailure)
        co_return;
    handle.close();
    // The save is already done when the screen is gone; only the reload and the toast are dropped.
    if (!screen)
        co_return;
    if (reload)
        reload();
    if (!uploadFailure->isEmpty())
        AppFeedback::showMessage(QStringLiteral("Student added, but document upload failed: ") + *uploadFailure, MessageKind::failure);
    else
        AppFeedback::showMessage(edit ? QStringLiteral("Student updated successfully") : QStringLiteral("Student added successfully"),
                                 MessageKind::success);
}

QString rowText(const std::optional<Json> &row, std::initializer_list<std::string_view> keys)
{
    return row ? json::textOf(*row, keys) : QString();
}

std::optional<QString> rowChoice(const std::optional<Json> &row, std::string_view key)
{
    if (!row)
        return std::nullopt;
    const Json *value = json::find(*row, key);
    if (json::isNone(value))
        return std::nullopt;
    return json::text(value);
}

std::optional<qint64> rowWholeNumber(const std::optional<Json> &row, std::string_view key)
{
    if (!row)
        return std::nullopt;
    const Json *value = json::find(*row, key);
    if (json::isNone(value))
        return std::nullopt;
    // The whole trimmed text must be a number within 64 bits: " 12 " gives 12, while "12a", "12.5"
    // and an empty text give none.
    bool ok = false;
    const qint64 id = json::text(value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QComboBox *choiceField(QWidget *parent, const QString &name, const QList<std::pair<QString, QString>> &choices,
                       const std::optional<QString> &stored)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    // The empty entry carries an invalid QVariant, by which choiceValue knows it; a choice whose
    // value is an empty text has valid data and is sent as text.
    box->addItem(QString(), QVariant());
    for (const auto &[text, value] : choices)
        box->addItem(text, value);
    if (stored) {
        int index = box->findData(*stored);
        // A stored value outside the choices is appended and selected: with choices A and B the
        // box holds indexes 0 to 2, so a stored C becomes index 3.
        if (index < 0) {
            box->addItem(*stored, *stored);
            index = box->count() - 1;
        }
        box->setCurrentIndex(index);
    }
    return box;
}

Json choiceValue(const QComboBox *box)
{
    const QVariant data = box->currentData();
    return data.isValid() ? Json(ss(data.toString())) : Json(nullptr);
}

// An id of 0 goes out as the number 0; only a missing id becomes null.
Json idValue(std::optional<qint64> id)
{
    return id ? Json(*id) : Json(nullptr);
}

QLabel *fieldCaption(QWidget *parent, const QString &text, const QString &name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setProperty("caption", true);
    return label;
}

QLabel *fieldErrorLine(QWidget *parent, const QString &fieldName)
{
    auto *error = new QLabel(parent);
    error->setObjectName(fieldName + QStringLiteral("Error"));
    error->setStyleSheet(cssFont(Type::fieldMessage) + QStringLiteral(" color: %1;").arg(cssColor(Palette::error.pick())));
    error->hide();
    return error;
}

// Caption, field and message line become three rows of into. Only the field is returned, so the
// message line has to be found by its object name, such as "phoneError" for a field named "phone".
QLineEdit *addCaptionedLine(QWidget *parent, QVBoxLayout *into, const QString &label, const QString &name, const QString &value)
{
    auto *field = new QLineEdit(value, parent);
    field->setObjectName(name);
    into->addWidget(fieldCaption(parent, label, name + QStringLiteral("Caption")));
    into->addWidget(field);
    into->addWidget(fieldErrorLine(parent, name));
    return field;
}

// The three ids are taken by reference, and the selector's callback captures them so: they must
// belong to something that outlives body, not be locals of the caller.
AddressFields addAddressFields(QWidget *body, QVBoxLayout *into, std::shared_ptr<SchoolApiService> api, const QString &prefix,
                               const QString &address, std::optional<qint64> &countryId, std::optional<qint64> &stateId,
                               std::optional<qint64> &cityId)
{
    into->addWidget(fieldCaption(body, QStringLiteral("Address (optional)"), prefix + QStringLiteral("AddressCaption")));
    auto *text = new QPlainTextEdit(address, body);
    text->setObjectName(prefix + QStringLiteral("AddressField"));
    text->setTabChangesFocus(true);
    // Two lines of the widget's font plus 20 pixels: a line spacing of 16 gives a height of 52.
    text->setFixedHeight(text->fontMetrics().lineSpacing() * 2 + 20);
    into->addWidget(text);
    // The selector is the body's child, so the ids it writes outlive it.
    auto *location = new LocationSelector(std::move(api), countryId, stateId, cityId,
                                          [&countryId, &stateId, &cityId](std::optional<qint64> country, std::optional<qint64> state,
                                                                          std::optional<qint64> city) {
                                              countryId = country;
                                              stateId = state;
                                              cityId = city;
                                          },
                                          body);
    location->setObjectName(prefix + QStringLiteral("Location"));
    into->addWidget(location);
    return {text, location};
}

AccountFormFrame addAccountFormFrame(QWidget *sheet, const QString &prefix, const QString &title, const QString &closeTip,
                                     std::function<void()> onClose, const QStringList &lines)
{
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    SheetHead head;
    head.heading = title;
    head.namePrefix = prefix;
    head.headingName = prefix + QStringLiteral("Title");
    head.lines = lines;
    head.handleBar = false;
    head.margins = QMargins(20, 16, 12, 8);
    head.closing = SheetClose::byCaller; // the form asks first, or keeps the sheet while it saves
    QToolButton *close = addSheetHead(outer, sheet, head).close;
    if (!closeTip.isEmpty())
        close->setToolTip(closeTip);
    // With sheet as the context object Qt drops the connection when sheet is destroyed, so onClose
    // cannot run after that.
    QObject::connect(close, &QToolButton::clicked, sheet, std::move(onClose));

    auto *scroll = new QScrollArea(sheet);
    scroll->setObjectName(prefix + QStringLiteral("Scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // body needs no parent here: setWidget makes the scroll area its owner. Its layout is set
    // first, as Qt requires of a scroll area's widget.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(6);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    return {column, close};
}

QString trimText(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // QChar::isSpace does not count U+FEFF as white space, hence the extra test. Text of nothing
    // but blanks gives an empty text.
    const auto blank = [](QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString tenDigitPhoneMessage(const QString &phone)
{
    // The pattern is compiled once and anchored at both ends: " 0123456789 " passes after the
    // trim, while "01234 56789" and a number with a country prefix fail.
    static const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));
    return tenDigits.match(phone.trimmed()).hasMatch() ? QString() : QStringLiteral("Enter 10 digit mobile number");
}

QString parentNamesMessage(const QString &father, const QString &mother)
{
    return father.trimmed().isEmpty() && mother.trimmed().isEmpty() ? QStringLiteral("Father or mother name is required")
                                                                    : QString();
}

QString addParentPhoneMessage(const QString &phone, bool guardian)
{
    const QString trimmed = phone.trimmed();
    // Blank is tested before the pattern, or an empty phone would get the ten-digit message.
    if (trimmed.isEmpty())
        return guardian ? QStringLiteral("Guardian phone is required") : QStringLiteral("Parent phone is required");
    return tenDigitPhoneMessage(trimmed);
}

QString editParentPhoneMessage(const QString &phone)
{
    const QString trimmed = phone.trimmed();
    return trimmed.isEmpty() ? QString() : tenDigitPhoneMessage(trimmed);
}

// The length counts after trimming: "  abcd  " has 8 characters but counts as 4 and gets the
// message, while blanks alone pass.
QString editPasswordMessage(const QString &password)
{
    const QString trimmed = password.trimmed();
    return !trimmed.isEmpty() && trimmed.size() < 6 ? QStringLiteral("Password must be at least 6 characters") : QString();
}

QString documentTitleMessage(bool documentChosen, const QString &title)
{
    return documentChosen && title.trimmed().isEmpty() ? QStringLiteral("Enter a title for the chosen document") : QString();
}

ProfilePhotoChooser::ProfilePhotoChooser(const QString &prefix, bool editing, QWidget *parent, QString dialogTitle,
                                         bool nameOnButton)
    : QWidget(parent), m_editing(editing), m_dialogTitle(std::move(dialogTitle)), m_nameOnButton(nameOnButton)
{
    setObjectName(prefix + QStringLiteral("Chooser"));
    const bool dark = processDarkFlag();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_button = new QPushButton(this);
    m_button->setObjectName(prefix + QStringLiteral("Button"));
    m_button->setIcon(icons::pixmapByName(QStringLiteral("camera"), Palette::brand.pick(dark), 18));
    setStyleProperty(m_button, "variant", QStringLiteral("outlined"));
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (!m_picking)
            launch(pick(), QStringLiteral("profile photo"));
    });
    column->addWidget(m_button);
    m_row = new QWidget(this);
    auto *line = new QHBoxLayout(m_row);
    line->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(m_row);
    m_label->setObjectName(prefix + QStringLiteral("Name"));
    auto *remove = new QToolButton(m_row);
    remove->setObjectName(prefix + QStringLiteral("Remove"));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setProperty("plain", true);
    remove->setIcon(icons::pixmapByName(QStringLiteral("x-circle"), Palette::error.pick(dark), 18));
    connect(remove, &QToolButton::clicked, this, &ProfilePhotoChooser::clear);
    line->addWidget(m_label, 1);
    line->addWidget(remove);
    column->addWidget(m_row);
    // refresh comes last, since it writes to the button, the label and the row made above; with no
    // path yet it hides the row.
    refresh();
}

// Path and name go together, as refresh judges by the path and shows the name. m_picking is not
// touched: a dialog open at the time can still set a new photo.
void ProfilePhotoChooser::clear()
{
    m_path.clear();
    m_name.clear();
    refresh();
}

// The path alone decides whether a photo counts as chosen. With m_nameOnButton the row stays
// hidden, and its remove button with it, so the photo is then taken back through a call of clear.
void ProfilePhotoChooser::refresh()
{
    const bool chosen = !m_path.isEmpty();
    m_button->setText(chosen ? (m_nameOnButton ? m_name : QStringLiteral("Profile Photo Selected"))
                      : m_editing ? QStringLiteral("Change Profile Photo (optional)")
                                  : QStringLiteral("Add Profile Photo (optional)"));
    m_label->setText(m_name.isEmpty() ? QStringLiteral("Selected photo") : m_name);
    m_row->setVisible(chosen && !m_nameOnButton);
}

QCoro::Task<> ProfilePhotoChooser::pick()
{
    m_picking = true;
    QPointer<ProfilePhotoChooser> self(this);
    const QString title = m_dialogTitle;
    const QList<FileFilter> filters = {{QStringLiteral("Images"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}}};
    const QStringList files = co_await Dialogs::openFiles(title, filters, false);
    if (!self)
        co_return;
    // Lowered before the result is looked at, so a cancelled dialog also frees the button.
    // Cancelling keeps the photo chosen before.
    m_picking = false;
    if (files.isEmpty() || files.first().isEmpty())
        co_return;
    m_path = files.first();
    m_name = QFileInfo(m_path).fileName();
    refresh();
}

} // namespace qb
