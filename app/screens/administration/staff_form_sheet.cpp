/*
 * Builds the sheet in which a staff account is created or edited, and sends the result to the
 * school service. open() puts the sheet on the overlay, then loads the classes and hands them to
 * setClasses(), which fills the teacher's class picker. The chosen role drives the rest:
 * refreshRole() shows the matching groups, the checks test it, and body() picks the keys to send
 * by it. save() runs in the order checks, user id, request, close, list update. The sheet can
 * close while a load is waiting, so the code after that wait tests a guarded pointer first.
 */
#include "screens/administration/staff_form_sheet.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/administration/admin_users_rules.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/class_section_picker.h"
#include "screens/administration/subject_multi_select.h"
#include "services/school_api_service.h"
#include "widgets/account_form_parts.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/location_selector.h"
#include "widgets/save_routine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

const QLatin1String kTeacher("teacher");
const QLatin1String kDriver("driver");

// An access flag of the row: true under either spelling, or the text "1" under the first.
bool accessFlag(const std::optional<Json> &row, std::string_view snake, std::string_view camel)
{
    // A missing row, as for a new account, counts as no access. A false under the first spelling
    // does not end the search: can_access_fees false with canAccessFees true gives true.
    if (!row)
        return false;
    for (std::string_view key : {snake, camel}) {
        const Json *value = json::find(*row, key);
        if (value && value->is_boolean() && value->get<bool>())
            return true;
    }
    const Json *value = json::find(*row, snake);
    return !json::isNone(value) && json::text(value) == QLatin1String("1");
}

std::optional<QString> startGender(const std::optional<Json> &row)
{
    // Case and outer spaces are ignored, so " Male " gives male. A value outside the three choices
    // leaves the field without a starting choice instead of adding an entry for it.
    const QString gender = trimText(rowText(row, {"gender"})).toLower();
    if (gender == QLatin1String("male") || gender == QLatin1String("female") || gender == QLatin1String("other"))
        return gender;
    return std::nullopt;
}

QString teacherName(const Json &klass)
{
    return trimText(json::textOf(klass, {"teacher_name"}));
}

} // namespace

StaffFormSheet::StaffFormSheet(AdminUsersScreen *screen, AuthProvider *auth, std::shared_ptr<SchoolApiService> api,
                               QString token, std::optional<Json> row, QStringList roles, QString role)
    : m_screen(screen), m_auth(auth), m_api(std::move(api)), m_token(std::move(token)), m_row(std::move(row)),
      m_roles(std::move(roles)), m_role(std::move(role))
{
    setObjectName(QStringLiteral("staffFormSheet"));
    // Students have a form of their own, so the role is taken out of the choices even when the
    // caller passes it.
    m_roles.removeAll(QStringLiteral("student"));
    // On an edit the role stored in the row wins over the role argument, which then serves just as
    // the fallback for a row without one.
    if (m_row) {
        const Json *stored = json::find(*m_row, "role");
        if (!json::isNone(stored))
            m_role = json::text(stored);
    }
    const std::optional<AppUser> &user = auth->user();
    // Each of the three ids falls back on its own: a row with a country but no city keeps its
    // country and takes the school's city. Without a signed-in user the missing ids stay empty.
    const auto orSchool = [this](std::string_view key, std::optional<qint64> school) {
        const std::optional<qint64> own = rowWholeNumber(m_row, key);
        return own ? own : school;
    };
    m_countryId = orSchool("country_id", user ? user->schoolCountryId : std::nullopt);
    m_stateId = orSchool("state_id", user ? user->schoolStateId : std::nullopt);
    m_cityId = orSchool("city_id", user ? user->schoolCityId : std::nullopt);
    // The fields are built last because build() reads the role and the three location ids settled
    // above.
    build();
}

StaffFormSheet::~StaffFormSheet() = default;

// Creates the fields from top to bottom in the order they appear. The handlers connected here use
// members that are set further down, so moving a step can make a handler run against a null
// pointer.
void StaffFormSheet::build()
{
    const bool dark = processDarkFlag();
    const AccountFormFrame frame = addAccountFormFrame(this, QStringLiteral("staffForm"),
                                                       isEdit() ? QStringLiteral("Edit User") : QStringLiteral("Create User"),
                                                       QStringLiteral("Close"), [this] {
                                                           // The close button does nothing during a save, so
                                                           // the sheet is not closed from here under a running
                                                           // request.
                                                           if (!isSaving())
                                                               m_handle.close();
                                                       });
    QVBoxLayout *column = frame.column;
    QToolButton *close = frame.close;
    QWidget *body = column->parentWidget();
    // A group of fields that the role shows or hides.
    const auto group = [body, column](const QString &name) {
        // The fields of a group are children of its box, so showing or hiding the box is enough to
        // switch the whole group. The caller gets the box to keep as a member and the inner layout
        // to fill.
        auto *box = new QWidget(body);
        box->setObjectName(name);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(6);
        column->addWidget(box);
        return std::make_pair(box, inner);
    };

    column->addWidget(fieldCaption(body, QStringLiteral("Role"), QStringLiteral("staffRoleCaption")));
    m_roleField = new QComboBox(body);
    m_roleField->setObjectName(QStringLiteral("staffRoleField"));
    for (const QString &r : std::as_const(m_roles))
        m_roleField->addItem(roleLabel(r), r);
    // A role that is not offered (an administrator seen by a receptionist) shows as an entry of
    // its own and goes back unchanged unless another is chosen.
    if (m_roleField->findData(m_role) < 0)
        m_roleField->addItem(roleLabel(m_role), m_role);
    // The starting index is set before the signal is connected. Otherwise the change would call
    // refreshRole() while the group boxes are still null.
    m_roleField->setCurrentIndex(m_roleField->findData(m_role));
    connect(m_roleField, &QComboBox::currentIndexChanged, this, [this] {
        m_role = m_roleField->currentData().toString();
        refreshRole();
    });
    column->addWidget(m_roleField);

    m_name = addCaptionedLine(body, column, QStringLiteral("Full Name"), QStringLiteral("staffNameField"), rowText(m_row, {"name"}));
    // The classes on offer depend on the teacher's name, so a finished edit of the name builds the
    // picker again. Until the classes have arrived there is nothing to offer, and setClasses()
    // builds the first picker itself.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (m_classesLoaded)
            rebuildClassPicker();
    });
    m_email = addCaptionedLine(body, column, QStringLiteral("Email (optional)"), QStringLiteral("staffEmailField"), rowText(m_row, {"email"}));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_phone = addCaptionedLine(body, column, QStringLiteral("Phone"), QStringLiteral("staffPhoneField"), rowText(m_row, {"phone"}));
    // The pattern also accepts fewer than ten digits, since a validator has to let a number
    // through while it is being typed. The full length is checked on saving.
    m_phone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_phone));
    m_phone->setInputMethodHints(Qt::ImhDigitsOnly);
    // The field starts empty on an edit too; the stored password is never shown.
    m_password = addCaptionedLine(body, column, QStringLiteral("Password"), QStringLiteral("staffPasswordField"), QString());
    m_password->setEchoMode(QLineEdit::Password);

    column->addWidget(fieldCaption(body, QStringLiteral("Gender (optional)"), QStringLiteral("staffGenderCaption")));
    m_gender = choiceField(body, QStringLiteral("staffGenderField"),
                           {{QStringLiteral("Male"), QStringLiteral("male")},
                            {QStringLiteral("Female"), QStringLiteral("female")},
                            {QStringLiteral("Other"), QStringLiteral("other")}},
                           startGender(m_row));
    column->addWidget(m_gender);
    const AddressFields address =
        addAddressFields(body, column, m_api, QStringLiteral("staff"), rowText(m_row, {"address"}), m_countryId, m_stateId, m_cityId);
    m_address = address.address;
    m_location = address.location;

    // Teachers: date of birth, subjects, class.
    auto [teacherBox, teacher] = group(QStringLiteral("staffTeacherFields"));
    m_teacherBox = teacherBox;
    QString dob = rowText(m_row, {"date_of_birth"});
    // Keeps the part before the first space, so a stored "1985-04-12 00:00:00" shows as
    // "1985-04-12". A value without a space stays whole.
    dob = dob.section(QLatin1Char(' '), 0, 0);
    m_dateOfBirth = addCaptionedLine(teacherBox, teacher, QStringLiteral("Date of Birth"), QStringLiteral("staffDobField"), dob);
    // The date cannot be typed, which leaves the picker as the way to fill it. The event filter
    // installed below opens that picker from the field itself, and the small button does the same.
    m_dateOfBirth->setReadOnly(true);
    m_dateOfBirth->setPlaceholderText(QStringLiteral("Select date"));
    m_dateOfBirth->installEventFilter(this);
    auto *dobButton = new QToolButton(m_dateOfBirth);
    dobButton->setObjectName(QStringLiteral("staffDobButton"));
    dobButton->setProperty("plain", true);
    dobButton->setToolTip(QStringLiteral("Pick date"));
    dobButton->setCursor(Qt::PointingHandCursor);
    dobButton->setIcon(icons::pixmapByName(QStringLiteral("calendar"), Palette::brand.pick(dark), 16));
    // The layout is set on the line edit itself, so the button sits inside the field, and the
    // stretch pushes it to the right edge.
    auto *dobLine = new QHBoxLayout(m_dateOfBirth);
    dobLine->setContentsMargins(0, 0, 6, 0);
    dobLine->addStretch(1);
    dobLine->addWidget(dobButton);
    connect(dobButton, &QToolButton::clicked, this, [this] {
        // A second click while the picker is already open, or while a save runs, is ignored.
        if (!m_picking && !isSaving())
            launch(pickDateOfBirth(), QStringLiteral("date of birth"));
    });
    // Without focus of its own the button is no extra stop for the Tab key; the keyboard opens the
    // picker through the field.
    dobButton->setFocusPolicy(Qt::NoFocus);
    teacher->addWidget(fieldCaption(teacherBox, QStringLiteral("Subject"), QStringLiteral("staffSubjectFieldCaption")));
    auto *subjectLine = new QHBoxLayout;
    m_subject = new QLineEdit(rowText(m_row, {"subject"}), teacherBox);
    m_subject->setObjectName(QStringLiteral("staffSubjectField"));
    auto *pickSubjects = new QPushButton(QStringLiteral("Select Subjects"), teacherBox);
    pickSubjects->setObjectName(QStringLiteral("staffSelectSubjectsButton"));
    setStyleProperty(pickSubjects, "variant", QStringLiteral("text"));
    connect(pickSubjects, &QPushButton::clicked, this, [this] {
        // The dialog gets a guarded pointer to the subject field, which turns null if the sheet is
        // destroyed while the dialog is still open.
        if (!isSaving())
            launch(subjectDialog::open(m_api, QPointer<QLineEdit>(m_subject), m_token), QStringLiteral("subject dialog"));
    });
    subjectLine->addWidget(m_subject, 1);
    subjectLine->addWidget(pickSubjects);
    teacher->addLayout(subjectLine);
    m_classProgress = new QProgressBar(teacherBox);
    m_classProgress->setObjectName(QStringLiteral("staffClassProgress"));
    // An empty range makes the bar a busy indicator without a percentage. It runs until
    // setClasses() hides it.
    m_classProgress->setRange(0, 0);
    m_classProgress->setTextVisible(false);
    m_classProgress->setMaximumHeight(4);
    teacher->addWidget(m_classProgress);
    // An empty layout that holds the place of the class picker, so that a picker built later, or
    // rebuilt, lands at the same spot in the form.
    m_classSlot = new QVBoxLayout;
    m_classSlot->setContentsMargins(0, 0, 0, 0);
    teacher->addLayout(m_classSlot);

    auto [qualificationBox, qualification] = group(QStringLiteral("staffQualificationFields"));
    m_qualificationBox = qualificationBox;
    m_qualification = addCaptionedLine(qualificationBox, qualification, QStringLiteral("Qualification (e.g. B.Ed, M.Sc)"),
                                QStringLiteral("staffQualificationField"), rowText(m_row, {"qualification"}));
    m_qualification->setMaxLength(40);

    auto [driverBox, driver] = group(QStringLiteral("staffDriverFields"));
    m_driverBox = driverBox;
    m_vehicle = addCaptionedLine(driverBox, driver, QStringLiteral("Vehicle Number"), QStringLiteral("staffVehicleField"),
                          rowText(m_row, {"vehicle_number", "vehicle_no"}));

    m_photo = new ProfilePhotoChooser(QStringLiteral("staffPhoto"), isEdit(), body);
    column->addSpacing(4);
    column->addWidget(m_photo);

    auto [accessBox, access] = group(QStringLiteral("staffAccessFields"));
    m_accessBox = accessBox;
    auto *accessTitle = new QLabel(QStringLiteral("Admin Tools Access"), accessBox);
    accessTitle->setObjectName(QStringLiteral("staffAccessTitle"));
    accessTitle->setStyleSheet(cssFont(Type::title));
    access->addSpacing(8);
    access->addWidget(accessTitle);
    // Adds one switch with its explanation below it and returns the check box, which body() reads
    // later. The note takes the switch's object name with "Note" added, as in staffFeesSwitchNote.
    const auto accessSwitch = [accessBox, access](const QString &title, const QString &line, const QString &name, bool on) {
        auto *box = new QCheckBox(title, accessBox);
        box->setObjectName(name);
        box->setProperty("switch", true);
        box->setChecked(on);
        access->addWidget(box);
        auto *note = new QLabel(line, accessBox);
        note->setObjectName(name + QStringLiteral("Note"));
        note->setProperty("secondary", true);
        note->setWordWrap(true);
        access->addWidget(note);
        return box;
    };
    m_fees = accessSwitch(QStringLiteral("Fee Management"), QStringLiteral("Allow this user to manage and collect student fees."),
                          QStringLiteral("staffFeesSwitch"), accessFlag(m_row, "can_access_fees", "canAccessFees"));
    m_payroll = accessSwitch(QStringLiteral("Payroll Management"), QStringLiteral("Allow this user to manage staff payroll and slips."),
                             QStringLiteral("staffPayrollSwitch"), accessFlag(m_row, "can_access_payroll", "canAccessPayroll"));

    m_save = new QPushButton(isEdit() ? QStringLiteral("Save Changes") : QStringLiteral("Create User"), body);
    m_save->setObjectName(QStringLiteral("staffSaveButton"));
    m_save->setMinimumHeight(44);
    // The button starts a save just when none is running, so a double click does not send the
    // account twice.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!isSaving())
            launch(save(), QStringLiteral("staff save"));
    });
    column->addSpacing(10);
    column->addWidget(m_save);
    column->addStretch(1);
    // Sets the starting visibility by hand, because choosing the first role above sent no signal.
    // It has to come after the last group, since it touches all four boxes.
    refreshRole();

    // While a save runs, every field (also a class picker rebuilt meanwhile) and the close
    // button are locked.
    m_saving = new SaveRoutine(this);
    m_saving->lockChildrenOf(body);
    m_saving->lock(close);
    m_saving->setButton(m_save);
    addChecks();
}

// The save routine is created near the end of build(), so the null test lets handlers ask at any
// time; before that point the answer is no.
bool StaffFormSheet::isSaving() const
{
    return m_saving && m_saving->isRunning();
}

// Shows the groups that fit the role. A driver gets vehicle, qualification and access; a parent
// gets access alone; an admin gets none of the four. Hiding a group does not clear it, so its
// values are back when the role is switched there and back again.
void StaffFormSheet::refreshRole()
{
    const QString role = m_role;
    m_teacherBox->setVisible(role == kTeacher);
    m_driverBox->setVisible(role == kDriver);
    m_qualificationBox->setVisible(role != QLatin1String("admin") && role != QLatin1String("student") && role != QLatin1String("parent"));
    m_accessBox->setVisible(role != QLatin1String("student") && role != QLatin1String("admin") && role != QLatin1String("superadmin"));
}

// A class is offered when it has no class teacher yet or when its teacher bears the name in the
// form. With "Asha" typed, a free class and Asha's own are listed, while a class held by "Ravi" is
// left out. The names must match exactly apart from outer spaces, and an empty name leaves just
// the free classes.
std::vector<Json> StaffFormSheet::offeredClasses() const
{
    const QString name = trimText(m_name->text());
    std::vector<Json> offered;
    for (const Json &klass : m_classes) {
        const QString teacher = teacherName(klass);
        if (teacher.isEmpty() || teacher == name)
            offered.push_back(klass);
    }
    return offered;
}

void StaffFormSheet::rebuildClassPicker()
{
    // On the first call the pointer is null and the delete does nothing. Later it removes the old
    // picker from the layout at once, so two never stand side by side. The choice survives the
    // rebuild because it lives in m_classId, which starts the new picker and is written by its
    // callback.
    delete m_class;
    m_class = new ClassSectionPicker(QStringLiteral("Assign Class (optional)"), QStringLiteral("No class assigned"), offeredClasses(),
                                     m_classId, [this](qint64 id) { m_classId = id; }, false, m_teacherBox);
    m_class->setObjectName(QStringLiteral("staffClassPicker"));
    m_classSlot->addWidget(m_class);
}

// Stores the classes and finds the one this teacher already holds by the teacher's name on the
// class, as the account's own row is not consulted for it. With a name present the earlier choice
// is dropped first, and the first class that matches wins. With an empty name the choice stays as
// it was.
void StaffFormSheet::setClasses(std::vector<Json> classes)
{
    m_classes = std::move(classes);
    const QString name = trimText(m_name->text());
    if (!name.isEmpty()) {
        m_classId.reset();
        for (const Json &klass : m_classes) {
            if (teacherName(klass) == name) {
                m_classId = rowWholeNumber(klass, "id");
                break;
            }
        }
    }
    // From now on an edit of the name may rebuild the picker.
    m_classesLoaded = true;
    m_classProgress->hide();
    rebuildClassPicker();
}

bool StaffFormSheet::eventFilter(QObject *watched, QEvent *event)
{
    // An event that opens the picker is consumed here, so the line edit does not handle it as
    // well. While a picker is open or a save runs, the event takes its normal way.
    if (watched == m_dateOfBirth && opensFieldPicker(event) && !m_picking && !isSaving()) {
        launch(pickDateOfBirth(), QStringLiteral("date of birth"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> StaffFormSheet::pickDateOfBirth()
{
    // Both places that launch this test m_picking first, and the same flag is handed to the helper
    // together with the field to fill.
    return pickDateOfBirthInto(m_dateOfBirth, m_picking, QDate(1950, 1, 1), QDate(1990, 1, 1));
}

bool StaffFormSheet::validate()
{
    return m_checks->run();
}

// Registers one check per field; a check that returns an empty text has passed. They are
// registered once for all roles, so the checks of the teacher's and driver's fields test the role
// themselves. Without that, a driver would be refused for a date of birth in a hidden field.
void StaffFormSheet::addChecks()
{
    // Every shown field is checked on saving, in the form's order; the messages stay until the
    // next save.
    m_checks = new FieldChecks(this, FieldChecks::Order::all, FieldChecks::Clearing::atNextSave);
    m_checks->add(m_name, [this] { return trimText(m_name->text()).isEmpty() ? QStringLiteral("Name is required") : QString(); });
    // An empty phone gets its own message; otherwise the ten-digit rule decides.
    m_checks->add(m_phone, [this] {
        const QString phone = trimText(m_phone->text());
        return phone.isEmpty() ? QStringLiteral("Phone is required") : tenDigitPhoneMessage(phone);
    });
    // A blank password is refused for a new account and accepted on an edit, which matches body():
    // there a blank one is not sent.
    m_checks->add(m_password, [this] {
        return !isEdit() && trimText(m_password->text()).isEmpty() ? QStringLiteral("Password is required") : QString();
    });
    m_checks->add(m_dateOfBirth, [this] {
        return m_role == kTeacher && m_dateOfBirth->text().trimmed().isEmpty() ? QStringLiteral("Date of birth is required") : QString();
    });
    m_checks->add(m_vehicle, [this] {
        return m_role == kDriver && trimText(m_vehicle->text()).isEmpty() ? QStringLiteral("Vehicle number is required") : QString();
    });
}

// Reads the fields as they stand now, without checking them; save() validates first. Typed texts
// are sent without outer spaces, and an empty optional field goes out as an empty string, not as a
// missing key.
Json StaffFormSheet::body() const
{
    const auto text = [](const QString &t) { return Json(ss(trimText(t))); };
    Json body = Json::object();
    body["name"] = text(m_name->text());
    body["email"] = text(m_email->text());
    body["phone"] = text(m_phone->text());
    body["role"] = ss(m_role);
    body["gender"] = choiceValue(m_gender);
    body["address"] = text(m_address->toPlainText());
    body["country_id"] = idValue(m_countryId);
    body["state_id"] = idValue(m_stateId);
    body["city_id"] = idValue(m_cityId);
    // A new account always sends its password; an edit only a typed one (else it is kept).
    if (!isEdit() || !trimText(m_password->text()).isEmpty())
        body["password"] = text(m_password->text());
    // These keys depend on the role, not on what the fields hold: a date typed before switching
    // from teacher to driver is not sent.
    if (m_role == kTeacher) {
        body["date_of_birth"] = text(m_dateOfBirth->text());
        body["subject"] = text(m_subject->text());
    }
    // Qualification and the two access flags go out with whatever role is chosen, even when their
    // group is hidden, so hidden values count here too.
    body["qualification"] = text(m_qualification->text());
    body["can_access_fees"] = m_fees->isChecked();
    body["can_access_payroll"] = m_payroll->isChecked();
    if (m_role == kTeacher && m_classId)
        body["class_id"] = *m_classId;
    if (m_role == kDriver)
        body["vehicle_number"] = text(m_vehicle->text());
    return body;
}

// The row may carry its id under any of the three keys. A new account has no row and gives an
// empty text.
QString StaffFormSheet::userId() const
{
    return m_row ? trimText(json::textOf(*m_row, {"id", "user_id", "userId"})) : QString();
}

QCoro::Task<> StaffFormSheet::save()
{
    if (!validate())
        co_return;
    const bool edit = isEdit();
    const QString id = userId();
    // An update needs the id to say which account it changes, so a row without one stops here,
    // before any request is made.
    if (edit && id.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("User id missing. Refresh users and try again."), MessageKind::refusal);
        co_return;
    }
    // What the request needs is copied into locals before the wait. The work then reads neither
    // the fields nor the members, and the payload is the form as it was when the button was
    // pressed.
    QPointer<AdminUsersScreen> screen = m_screen;
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString token = m_token;
    const Json payload = body();
    const QString photo = m_photo->path();
    const QString role = m_role;
    // A refusal, a lost connection and a time-out all show their text; the values stay.
    const auto work = [api, token, payload, photo, id, edit] {
        return edit ? api->updateAdminUser(token, payload, photo, id) : api->createAdminUser(token, payload, photo);
    };
    // A run that does not succeed ends here, with the sheet still open for another try.
    if (!co_await m_saving->run(work))
        co_return;
    // The users screen can disappear while the request is out. The account is saved by then, so
    // the sheet just closes, with no list left to update.
    if (!screen) {
        m_handle.close();
        co_return;
    }
    // After the close just locals are used, so the steps below do not depend on the sheet still
    // existing.
    m_handle.close();
    // A new account stands at the list's top: the list shows it when it comes back.
    if (!edit)
        showTopAtNextReload(screen->list());
    screen->showSavedRole(role);
    AppFeedback::showMessage(roleLabel(role) + QStringLiteral(" account ") + (edit ? QStringLiteral("updated") : QStringLiteral("created"))
                             + QStringLiteral(" successfully"), MessageKind::success);
}

QCoro::Task<> StaffFormSheet::open(AdminUsersScreen *screen, AuthProvider *auth, std::shared_ptr<SchoolApiService> api,
                                   std::optional<Json> row, QStringList roles, QString role)
{
    // Without an access token the sheet is not opened at all, and the same goes for a missing
    // navigator or overlay.
    const QString token = auth->accessToken().value_or(QString());
    if (token.isEmpty())
        co_return;
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return;
    auto *sheet = new StaffFormSheet(screen, auth, api, token, std::move(row), std::move(roles), std::move(role));
    const ModalHandle handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("staffFormScrim"), .maxWidth = 720});
    // The handle exists only once the overlay has taken the sheet, so it cannot be passed to the
    // constructor. It is stored before the first wait, because the close button and save() close
    // through it.
    sheet->m_handle = handle;
    QPointer<StaffFormSheet> alive(sheet);

    // The classes load once, for every role; a failure leaves the picker without classes.
    std::vector<Json> classes;
    try {
        classes = co_await api->getAdminClasses(token);
    } catch (...) {
        classes.clear();
    }
    // The sheet may be closed or destroyed while the classes load. Both are tested, and the
    // classes are dropped if either happened.
    if (alive && handle.isOpen())
        alive->setClasses(std::move(classes));
    // Keeps the caller waiting until the sheet has closed, also when the classes could not be
    // loaded.
    co_await handle.result();
}

} // namespace qb
