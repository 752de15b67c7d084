#include "screens/administration/student_form_sheet.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/administration/admin_users_rules.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/class_section_picker.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/account_form_parts.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/location_selector.h"
#include "widgets/save_routine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

const QStringList kStatuses = {QStringLiteral("Verified"), QStringLiteral("Pending"),      QStringLiteral("Expired"),
                               QStringLiteral("Rejected"), QStringLiteral("Mismatch"),     QStringLiteral("Not Available"),
                               QStringLiteral("Under Review")};

bool isRequiredDefinition(const Json &definition)
{
    const Json *flag = json::find(definition, "is_required");
    if (!flag)
        return false;
    if (flag->is_boolean())
        return flag->get<bool>();
    if (flag->is_number())
        return flag->get<double>() == 1.0;
    return false;
}

} // namespace

StudentFormSheet::StudentFormSheet(AdminUsersScreen *screen, AuthProvider *auth, std::shared_ptr<SchoolApiService> api,
                                   QString token, std::optional<Json> row, Lists lists)
    : m_screen(screen), m_auth(auth), m_api(std::move(api)), m_token(std::move(token)), m_row(std::move(row)),
      m_lists(std::move(lists))
{
    setObjectName(QStringLiteral("studentFormSheet"));
    const std::optional<AppUser> &user = auth->user();
    m_countryId = user ? user->schoolCountryId : std::nullopt;
    m_stateId = user ? user->schoolStateId : std::nullopt;
    m_cityId = user ? user->schoolCityId : std::nullopt;
    if (m_row) {
        if (auto c = rowWholeNumber(m_row, "country_id"))
            m_countryId = c;
        if (auto s = rowWholeNumber(m_row, "state_id"))
            m_stateId = s;
        if (auto c = rowWholeNumber(m_row, "city_id"))
            m_cityId = c;
        m_classId = rowWholeNumber(m_row, "class_id");
        m_penNumber = rowText(m_row, {"pen_number"});
        const Json *custom = json::find(*m_row, "custom_attributes");
        if (custom && custom->is_object())
            m_customValues = *custom;
        // The relation is read from the row when it names one; otherwise the edit starts on
        // "parent" and sends no relation unless the user picks one.
        const QString stored = rowText(m_row, {"guardian_type"});
        m_sendRelation = stored == QLatin1String("guardian") || stored == QLatin1String("parent");
        m_relation = m_sendRelation ? stored : QStringLiteral("parent");
    }
    // A starting class that is not among the loaded classes starts empty.
    if (m_classId) {
        bool known = false;
        for (const Json &c : m_lists.classes)
            known = known || (safeClassId(c) > 0 && safeClassId(c) == *m_classId);
        if (!known)
            m_classId.reset();
    }
    for (const Json &p : m_lists.parents) {
        const qint64 id = safeClassId(p);
        if (id > 0 && std::find(m_parentIds.begin(), m_parentIds.end(), id) == m_parentIds.end())
            m_parentIds.push_back(id);
    }
    build();
}

StudentFormSheet::~StudentFormSheet() = default;

bool StudentFormSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dateOfBirth && event->type() == QEvent::MouseButtonRelease && !m_picking && !isSaving()) {
        launch(pickDateOfBirth(), QStringLiteral("date of birth"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QDate StudentFormSheet::pickerStart(const QString &fieldText, QDate today)
{
    return birthPickerStart(fieldText, QDate(1980, 1, 1), QDate(2015, 1, 1), today);
}

void StudentFormSheet::build()
{
    const bool dark = processDarkFlag();
    const AccountFormFrame frame = addAccountFormFrame(
        this, QStringLiteral("studentForm"), isEdit() ? QStringLiteral("Edit Student") : QStringLiteral("Add Student"), QString(), [this] {
            if (!isSaving())
                m_handle.close();
        });
    m_column = frame.column;
    QToolButton *close = frame.close;
    QWidget *body = m_column->parentWidget();
    const auto errorLine = [body](const QString &fieldName) { return fieldErrorLine(body, fieldName); };
    const auto textField = [&](const QString &label, const QString &name, const QString &value) {
        return addCaptionedLine(body, m_column, label, name, value);
    };

    if (!m_lists.failure.isEmpty()) {
        auto *failure = new QLabel(m_lists.failure, body);
        failure->setObjectName(QStringLiteral("studentFormLoadError"));
        failure->setWordWrap(true);
        failure->setStyleSheet(cssFont(Type::smallStrong) + QStringLiteral(" color: %1;").arg(cssColor(Palette::error.pick())));
        m_column->addWidget(failure);
    }

    m_class = new ClassSectionPicker(QStringLiteral("Class"), QStringLiteral("Select class, then section"), m_lists.classes,
                                     m_classId, [this](qint64 id) { m_classId = id; }, true, body);
    m_column->addWidget(m_class);

    m_name = textField(QStringLiteral("Student Name"), QStringLiteral("studentNameField"), rowText(m_row, {"name"}));
    m_column->addWidget(fieldCaption(body, QStringLiteral("Gender"), QStringLiteral("studentGenderCaption")));
    m_gender = choiceField(body, QStringLiteral("studentGenderField"),
                           {{QStringLiteral("Male"), QStringLiteral("male")},
                            {QStringLiteral("Female"), QStringLiteral("female")},
                            {QStringLiteral("Other"), QStringLiteral("other")}},
                           rowChoice(m_row, "gender"));
    m_column->addWidget(m_gender);

    m_photo = new ProfilePhotoChooser(QStringLiteral("studentPhoto"), isEdit(), body);
    m_column->addWidget(m_photo);

    m_roll = textField(QStringLiteral("Roll Number"), QStringLiteral("studentRollField"), rowText(m_row, {"roll_no"}));
    m_admission = textField(QStringLiteral("Admission Number"), QStringLiteral("studentAdmissionField"),
                            rowText(m_row, {"admission_number", "admission_no"}));
    m_nationalId = textField(QStringLiteral("National ID / Aadhaar Number"), QStringLiteral("studentNationalIdField"),
                             rowText(m_row, {"aadhaar_number", "national_id_number"}));
    m_nationalIdName = textField(QStringLiteral("Name on National ID"), QStringLiteral("studentNationalIdNameField"),
                                 rowText(m_row, {"national_id_name"}));
    m_column->addWidget(fieldCaption(body, QStringLiteral("National ID Status"), QStringLiteral("studentNationalIdStatusCaption")));
    QList<std::pair<QString, QString>> statuses;
    for (const QString &s : kStatuses)
        statuses.append({s, s});
    m_nationalIdStatus = choiceField(body, QStringLiteral("studentNationalIdStatusField"), statuses,
                                     rowChoice(m_row, "national_id_validation_status"));
    m_column->addWidget(m_nationalIdStatus);

    QList<std::pair<QString, QString>> categories;
    for (const QString &c : std::as_const(m_lists.socialCategories))
        categories.append({c, c});
    auto *categoryCaption = fieldCaption(body, QStringLiteral("Social Category"), QStringLiteral("studentSocialCategoryCaption"));
    m_socialCategory = choiceField(body, QStringLiteral("studentSocialCategoryField"), categories, rowChoice(m_row, "social_category"));
    categoryCaption->setVisible(!categories.isEmpty());
    m_socialCategory->setVisible(!categories.isEmpty());
    m_column->addWidget(categoryCaption);
    m_column->addWidget(m_socialCategory);

    QString dob = rowText(m_row, {"date_of_birth"});
    dob = dob.section(QLatin1Char(' '), 0, 0);
    m_dateOfBirth = textField(QStringLiteral("Date of Birth"), QStringLiteral("studentDobField"), dob);
    m_dateOfBirth->setReadOnly(true);
    m_dateOfBirth->installEventFilter(this);
    auto *dobButton = new QPushButton(QStringLiteral("Pick date"), body);
    dobButton->setObjectName(QStringLiteral("studentDobButton"));
    dobButton->setIcon(icons::pixmapByName(QStringLiteral("calendar"), Palette::brand.pick(dark), 16));
    setStyleProperty(dobButton, "variant", QStringLiteral("text"));
    connect(dobButton, &QPushButton::clicked, this, [this] {
        if (!m_picking && !isSaving())
            launch(pickDateOfBirth(), QStringLiteral("date of birth"));
    });
    m_column->addWidget(dobButton, 0, Qt::AlignLeft);

    const AddressFields address =
        addAddressFields(body, m_column, m_api, QStringLiteral("student"), rowText(m_row, {"address"}), m_countryId, m_stateId, m_cityId);
    m_address = address.address;
    m_location = address.location;

    if (!m_lists.customFields.empty())
        m_column->addWidget(buildCustomFields());

    auto *parentHeading = new QLabel(QStringLiteral("Parent / Guardian details"), body);
    parentHeading->setObjectName(QStringLiteral("studentParentHeading"));
    parentHeading->setStyleSheet(cssFont(Type::title));
    m_column->addSpacing(8);
    m_column->addWidget(parentHeading);
    auto *parentLine = new QLabel(QStringLiteral("Link an existing account or create a new one."), body);
    parentLine->setProperty("secondary", true);
    m_column->addWidget(parentLine);

    m_column->addWidget(fieldCaption(body, QStringLiteral("Relation"), QStringLiteral("studentRelationCaption")));
    m_relationField = new QComboBox(body);
    m_relationField->setObjectName(QStringLiteral("studentRelationField"));
    m_relationField->addItem(QStringLiteral("Parent"), QStringLiteral("parent"));
    m_relationField->addItem(QStringLiteral("Guardian"), QStringLiteral("guardian"));
    m_relationField->setCurrentIndex(m_relation == QLatin1String("guardian") ? 1 : 0);
    connect(m_relationField, &QComboBox::currentIndexChanged, this, [this] {
        m_relation = m_relationField->currentData().toString();
        m_sendRelation = true;
        refreshParentSection();
    });
    m_column->addWidget(m_relationField);

    if (!isEdit()) {
        m_existingSwitch = new QCheckBox(QStringLiteral("Use existing parent / guardian"), body);
        m_existingSwitch->setObjectName(QStringLiteral("studentExistingParentSwitch"));
        m_existingSwitch->setProperty("switch", true);
        m_existingSwitch->setEnabled(!m_parentIds.empty());
        m_column->addWidget(m_existingSwitch);
        auto *switchLine = new QLabel(m_parentIds.empty()
                                          ? QStringLiteral("No existing parent account found. Add new details below.")
                                          : QStringLiteral("Select an already created parent account."),
                                      body);
        switchLine->setObjectName(QStringLiteral("studentExistingParentNote"));
        switchLine->setProperty("secondary", true);
        m_column->addWidget(switchLine);
        connect(m_existingSwitch, &QCheckBox::toggled, this, [this](bool on) {
            m_existingParent = on;
            if (!on) {
                m_parentId.reset();
                m_parent->setCurrentIndex(0);
            }
            refreshParentSection();
        });

        m_parentRow = new QWidget(body);
        auto *parentColumn = new QVBoxLayout(m_parentRow);
        parentColumn->setContentsMargins(0, 0, 0, 0);
        parentColumn->addWidget(fieldCaption(m_parentRow, QStringLiteral("Select Parent / Guardian"), QStringLiteral("studentParentCaption")));
        m_parent = new QComboBox(m_parentRow);
        m_parent->setObjectName(QStringLiteral("studentParentField"));
        m_parent->addItem(QString(), QVariant());
        std::vector<qint64> seen;
        for (const Json &p : m_lists.parents) {
            const qint64 id = safeClassId(p);
            if (id <= 0 || std::find(seen.begin(), seen.end(), id) != seen.end())
                continue;
            seen.push_back(id);
            m_parent->addItem(json::textOf(p, {"name"}, QStringLiteral("Parent")) + QStringLiteral(" • ") + json::textOf(p, {"phone"}), id);
        }
        connect(m_parent, &QComboBox::currentIndexChanged, this, [this] {
            const QVariant data = m_parent->currentData();
            m_parentId = data.isValid() ? std::optional<qint64>(data.toLongLong()) : std::nullopt;
        });
        parentColumn->addWidget(m_parent);
        parentColumn->addWidget(errorLine(QStringLiteral("studentParentField")));
        m_column->addWidget(m_parentRow);
    }

    m_fatherCaption = fieldCaption(body, QStringLiteral("Father Name"), QStringLiteral("studentFatherFieldCaption"));
    m_column->addWidget(m_fatherCaption);
    m_father = new QLineEdit(rowText(m_row, {"father_name"}), body);
    m_father->setObjectName(QStringLiteral("studentFatherField"));
    m_column->addWidget(m_father);
    m_motherRow = new QWidget(body);
    auto *motherColumn = new QVBoxLayout(m_motherRow);
    motherColumn->setContentsMargins(0, 0, 0, 0);
    motherColumn->addWidget(fieldCaption(m_motherRow, QStringLiteral("Mother Name"), QStringLiteral("studentMotherFieldCaption")));
    m_mother = new QLineEdit(rowText(m_row, {"mother_name"}), m_motherRow);
    m_mother->setObjectName(QStringLiteral("studentMotherField"));
    motherColumn->addWidget(m_mother);
    m_column->addWidget(m_motherRow);

    if (!isEdit()) {
        m_emailCaption = fieldCaption(body, QString(), QStringLiteral("studentParentEmailFieldCaption"));
        m_column->addWidget(m_emailCaption);
        m_parentEmail = new QLineEdit(body);
        m_parentEmail->setObjectName(QStringLiteral("studentParentEmailField"));
        m_column->addWidget(m_parentEmail);
        m_phoneCaption = fieldCaption(body, QString(), QStringLiteral("studentParentPhoneFieldCaption"));
        m_column->addWidget(m_phoneCaption);
        m_parentPhone = new QLineEdit(body);
        m_parentPhone->setObjectName(QStringLiteral("studentParentPhoneField"));
        m_parentPhone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_parentPhone));
        m_parentPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        m_column->addWidget(m_parentPhone);
        m_column->addWidget(errorLine(QStringLiteral("studentParentPhoneField")));
        m_column->addWidget(fieldCaption(body, QStringLiteral("Password"), QStringLiteral("studentPasswordFieldCaption")));
        m_password = new QLineEdit(body);
        m_password->setObjectName(QStringLiteral("studentPasswordField"));
        m_password->setEchoMode(QLineEdit::Password);
        m_column->addWidget(m_password);

        auto *addDocument = new QPushButton(QStringLiteral("Add Document"), body);
        addDocument->setObjectName(QStringLiteral("studentDocumentButton"));
        addDocument->setIcon(icons::pixmapByName(QStringLiteral("file-plus"), Palette::brand.pick(dark), 18));
        setStyleProperty(addDocument, "variant", QStringLiteral("outlined"));
        connect(addDocument, &QPushButton::clicked, this, [this] {
            if (!m_picking && !isSaving())
                launch(pickStudentDocument(), QStringLiteral("student document"));
        });
        m_column->addSpacing(6);
        m_column->addWidget(addDocument);
        m_documentRow = new QWidget(body);
        auto *documentLine = new QHBoxLayout(m_documentRow);
        documentLine->setContentsMargins(0, 0, 0, 0);
        m_documentLabel = new QLabel(m_documentRow);
        m_documentLabel->setObjectName(QStringLiteral("studentDocumentName"));
        auto *change = new QToolButton(m_documentRow);
        change->setObjectName(QStringLiteral("studentDocumentChange"));
        change->setToolTip(QStringLiteral("Change"));
        change->setProperty("plain", true);
        change->setIcon(icons::pixmapByName(QStringLiteral("refresh-cw"), Palette::brand.pick(dark), 16));
        connect(change, &QToolButton::clicked, this, [this] {
            if (!m_picking && !isSaving())
                launch(pickStudentDocument(), QStringLiteral("student document"));
        });
        documentLine->addWidget(m_documentLabel, 1);
        documentLine->addWidget(change);
        m_column->addWidget(m_documentRow);
    }

    m_save = new QPushButton(isEdit() ? QStringLiteral("Save Changes") : QStringLiteral("Create Student"), body);
    m_save->setObjectName(QStringLiteral("studentSaveButton"));
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!isSaving())
            launch(save(), QStringLiteral("student save"));
    });
    m_column->addSpacing(10);
    m_column->addWidget(m_save);

    refreshDocument();
    refreshParentSection();

    m_saving = new SaveRoutine(this);
    m_saving->lockChildrenOf(body);
    m_saving->lock(close);
    m_saving->setButton(m_save);
    addChecks();
}

bool StudentFormSheet::isSaving() const
{
    return m_saving && m_saving->isRunning();
}

QWidget *StudentFormSheet::buildCustomFields()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("studentCustomFields"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);
    auto *heading = new QLabel(QStringLiteral("Additional Information"), box);
    heading->setStyleSheet(cssFont(Type::title));
    column->addWidget(heading);
    for (const Json &definition : m_lists.customFields) {
        const std::string key = ss(json::textOf(definition, {"field_key"}));
        const bool required = isRequiredDefinition(definition);
        const QString label = json::textOf(definition, {"label"});
        const QString name = QStringLiteral("customField_") + QString::fromStdString(key);
        column->addWidget(fieldCaption(box, label + (required ? QStringLiteral(" *") : QStringLiteral(" (optional)")), name + QStringLiteral("Caption")));
        const Json *stored = json::find(m_customValues, key);
        auto *field = new QLineEdit(json::isNone(stored) ? QString() : json::text(stored), box);
        field->setObjectName(name);
        if (json::textOf(definition, {"field_type"}).toLower() == QLatin1String("number"))
            field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(field, &QLineEdit::textEdited, this, [this, key](const QString &text) { m_customValues[key] = ss(text); });
        column->addWidget(field);
        auto *error = new QLabel(box);
        error->setObjectName(name + QStringLiteral("Error"));
        error->setStyleSheet(cssFont(Type::fieldMessage) + QStringLiteral(" color: %1;").arg(cssColor(Palette::error.pick())));
        error->hide();
        column->addWidget(error);
        m_customFields.emplace_back(definition, field);
    }
    return box;
}

void StudentFormSheet::refreshParentSection()
{
    const bool guardian = m_relation == QLatin1String("guardian");
    m_fatherCaption->setText(guardian ? QStringLiteral("Guardian Name") : QStringLiteral("Father Name"));
    m_motherRow->setVisible(!guardian);
    const bool open = !m_existingParent;
    m_father->setEnabled(open);
    m_mother->setEnabled(open);
    if (m_parentRow)
        m_parentRow->setVisible(m_existingParent);
    if (m_parentEmail) {
        m_emailCaption->setText(guardian ? QStringLiteral("Guardian Email (optional)") : QStringLiteral("Parent Email (optional)"));
        m_phoneCaption->setText(guardian ? QStringLiteral("Guardian Phone") : QStringLiteral("Parent Phone"));
        m_parentEmail->setEnabled(open);
        m_parentPhone->setEnabled(open);
        m_password->setEnabled(open);
    }
}

void StudentFormSheet::refreshDocument()
{
    if (!m_documentRow)
        return;
    const bool chosen = !m_documentPath.isEmpty();
    QStringList parts;
    if (!m_documentTitle.trimmed().isEmpty())
        parts << m_documentTitle;
    parts << m_documentName;
    m_documentLabel->setText(parts.join(QStringLiteral(" - ")));
    m_documentRow->setVisible(chosen);
}

QCoro::Task<> StudentFormSheet::pickStudentDocument()
{
    m_picking = true;
    QPointer<StudentFormSheet> self(this);
    const QString dialogTitle = QStringLiteral("Document title");
    const QString fieldLabel = QStringLiteral("Document name");
    const QString current = m_documentTitle;
    const QString next = QStringLiteral("Next");
    const QString cancel = QStringLiteral("Cancel");
    const std::optional<QString> answer = co_await Dialogs::textInput(dialogTitle, fieldLabel, current, next, cancel);
    if (!self)
        co_return;
    const QString title = answer ? trimText(*answer) : QString();
    if (title.isEmpty()) {
        m_picking = false;
        co_return;
    }
    const QString pickTitle = QStringLiteral("Student Document");
    const QList<FileFilter> filters = {{QStringLiteral("Images"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")}}};
    const QStringList files = co_await Dialogs::openFiles(pickTitle, filters, false);
    if (!self)
        co_return;
    m_picking = false;
    if (files.isEmpty() || files.first().isEmpty())
        co_return;
    m_documentTitle = title;
    m_documentPath = files.first();
    m_documentName = QFileInfo(m_documentPath).fileName();
    refreshDocument();
}

QCoro::Task<> StudentFormSheet::pickDateOfBirth()
{
    return pickDateOfBirthInto(m_dateOfBirth, m_picking, QDate(1980, 1, 1), QDate(2015, 1, 1));
}

bool StudentFormSheet::validate()
{
    return m_checks->run();
}

void StudentFormSheet::addChecks()
{
    // Every field is checked on saving, in the form's order; the messages stay until the next save.
    m_checks = new FieldChecks(this, FieldChecks::Order::all, FieldChecks::Clearing::atNextSave);
    m_checks->add(m_class->field(), m_class->messageLabel(), [this] { return m_class->failure().value_or(QString()); },
                  m_class->caption());
    m_checks->add(m_name, [this] { return trimText(m_name->text()).isEmpty() ? QStringLiteral("Name is required") : QString(); });
    m_checks->add(m_dateOfBirth, [this] {
        return m_dateOfBirth->text().trimmed().isEmpty() ? QStringLiteral("Date of birth is required") : QString();
    });
    for (const auto &[definition, field] : m_customFields) {
        const bool required = isRequiredDefinition(definition);
        const QString message = json::textOf(definition, {"label"}) + QStringLiteral(" is required");
        m_checks->add(field, [required, message, line = field] {
            return required && trimText(line->text()).isEmpty() ? message : QString();
        });
    }
    if (isEdit())
        return;
    m_checks->add(m_parent, [this] {
        return m_existingParent && !m_parentId ? QStringLiteral("Select a parent / guardian") : QString();
    });
    m_checks->add(m_parentPhone, [this] {
        if (m_existingParent)
            return QString();
        const QString phone = trimText(m_parentPhone->text());
        if (phone.isEmpty())
            return m_relation == QLatin1String("guardian") ? QStringLiteral("Guardian phone is required")
                                                           : QStringLiteral("Parent phone is required");
        return tenDigitPhoneMessage(phone);
    });
}

Json StudentFormSheet::body() const
{
    const auto text = [](const QString &t) { return ss(trimText(t)); };
    Json body = Json::object();
    body["class_id"] = idValue(m_classId);
    body["name"] = text(m_name->text());
    body["roll_no"] = text(m_roll->text());
    body["date_of_birth"] = text(m_dateOfBirth->text());
    body["admission_number"] = text(m_admission->text());
    body["aadhaar_number"] = text(m_nationalId->text());
    body["national_id_number"] = text(m_nationalId->text());
    body["national_id_name"] = text(m_nationalIdName->text());
    body["national_id_validation_status"] = choiceValue(m_nationalIdStatus);
    body["pen_number"] = text(m_penNumber);
    body["social_category"] = choiceValue(m_socialCategory);
    body["gender"] = choiceValue(m_gender);
    body["address"] = text(m_address->toPlainText());
    body["country_id"] = idValue(m_countryId);
    body["state_id"] = idValue(m_stateId);
    body["city_id"] = idValue(m_cityId);
    if (!isEdit() || m_sendRelation)
        body["guardian_type"] = ss(m_relation);
    if (!isEdit()) {
        if (m_existingParent)
            body["parent_id"] = idValue(m_parentId);
        else
            body["parent_name"] = text(m_father->text());
    }
    body["father_name"] = text(m_father->text());
    body["mother_name"] = text(m_mother->text());
    if (!isEdit() && !m_existingParent) {
        body["parent_email"] = text(m_parentEmail->text());
        body["parent_phone"] = text(m_parentPhone->text());
        if (!trimText(m_password->text()).isEmpty())
            body["password"] = text(m_password->text());
    }
    if (!m_customValues.empty())
        body["custom_attributes"] = dumpJson(m_customValues);
    return body;
}

QCoro::Task<> StudentFormSheet::save()
{
    if (!validate())
        co_return;
    QPointer<AdminUsersScreen> screen = m_screen;
    StudentSave save{m_api, m_token, body(), m_photo->path(), isEdit() ? json::text(json::find(*m_row, "id")) : QString(),
                     m_documentPath, trimText(m_documentTitle)};
    const auto reload = [screen] {
        if (screen)
            screen->reload();
    };
    co_await saveStudentForm(m_saving, m_handle, QPointer<QObject>(screen.data()), reload, std::move(save));
}

QCoro::Task<> StudentFormSheet::open(AdminUsersScreen *screen, AuthProvider *auth, std::shared_ptr<SchoolApiService> api,
                                     std::optional<Json> row)
{
    const QString token = auth->accessToken().value_or(QString());
    if (token.isEmpty())
        co_return;
    QPointer<AdminUsersScreen> alive(screen);
    const bool create = !row.has_value();

    // The four lists load together; when one fails, all stay empty and the failure's text shows.
    auto classesTask = api->getClasses(token);
    std::optional<QCoro::Task<JsonList>> parentsTask;
    if (create)
        parentsTask.emplace(api->getAdminUsers(token, QStringLiteral("parent")));
    auto fieldsTask = api->getSchoolCustomFields(token);
    auto categoriesTask = api->getSocialCategories(token);
    Lists lists;
    std::exception_ptr failure;
    try {
        lists.classes = co_await std::move(classesTask);
    } catch (...) {
        failure = std::current_exception();
    }
    if (parentsTask) {
        try {
            lists.parents = co_await std::move(*parentsTask);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    try {
        lists.customFields = co_await std::move(fieldsTask);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        lists.socialCategories = co_await std::move(categoriesTask);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure) {
        lists = Lists{};
        lists.failure = saveFailureText(failure);
    }
    if (!alive)
        co_return;
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return;
    auto *sheet = new StudentFormSheet(screen, auth, std::move(api), token, std::move(row), std::move(lists));
    const ModalHandle handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("studentFormScrim"), .maxWidth = 720});
    sheet->m_handle = handle;
    co_await handle.result();
}

} // namespace qb
