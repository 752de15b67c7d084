/*
 * Shows one sheet for adding or editing a student and turns its fields into what is saved. open()
 * creates the form, whose constructor fills m_values from the target and the row before build()
 * makes the fields the role asks for. Fields a role leaves out stay null, and later code tests for
 * that. Relation, parent and custom values are written to m_values as they change, while values()
 * reads the other fields on demand. save() runs the checks, then hands everything to
 * saveStudentForm. The pickers are coroutines that share m_picking, so one runs at a time.
 */
#include "widgets/student_form.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "widgets/account_form_parts.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/location_selector.h"
#include "widgets/save_routine.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kSheetWidth = 720;
// The earliest day the birth date picker offers. pickerStart() and pickDateOfBirth() must use the
// same limits, or the opening day they work out would differ.
const QDate kFirstBirthDay(1980, 1, 1);
const QDate kPickerFallback(2015, 1, 1);

// Each text serves both as the label in the list and as the value behind it, so rewording one also
// changes the value that values() reports.
const QStringList kStatuses = {QStringLiteral("Verified"), QStringLiteral("Pending"),      QStringLiteral("Expired"),
                               QStringLiteral("Rejected"), QStringLiteral("Mismatch"),     QStringLiteral("Not Available"),
                               QStringLiteral("Under Review")};

// Accepts true and the numbers 1 and 1.0. A missing flag, null, 0, 2 or a text such as "1" leaves
// the field optional.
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

// Limits typing to at most this many digits: 10 gives the pattern [0-9]{0,10}. The lower bound of
// 0 lets the field be emptied again, and the validator belongs to the field and goes with it.
void digitsOnly(QLineEdit *field, int most)
{
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(most)), field));
    field->setMaxLength(most);
}

} // namespace

StudentForm::StudentForm(StudentFormRole role, StudentFormTarget target, std::optional<Json> row)
    : m_role(std::move(role)), m_target(std::move(target)), m_row(std::move(row))
{
    setObjectName(QStringLiteral("studentFormSheet"));
    m_values.edit = isEdit();
    // The target's place is the starting point. Below, a country, state or city in the row
    // replaces it one by one, so an id the row lacks keeps the target's.
    m_values.countryId = m_target.countryId;
    m_values.stateId = m_target.stateId;
    m_values.cityId = m_target.cityId;
    if (m_row) {
        if (auto c = rowWholeNumber(m_row, "country_id"))
            m_values.countryId = c;
        if (auto s = rowWholeNumber(m_row, "state_id"))
            m_values.stateId = s;
        if (auto c = rowWholeNumber(m_row, "city_id"))
            m_values.cityId = c;
        m_values.penNumber = rowText(m_row, {"pen_number"});
        const Json *custom = json::find(*m_row, "custom_attributes");
        // The stored object is taken whole. Keys for which the form shows no field therefore stay
        // in it and are still there when values() copies it.
        if (custom && custom->is_object())
            m_values.customValues = *custom;
        if (m_role.relation) {
            // The relation is read from the row when it names one; otherwise the edit starts on
            // "parent" and sends no relation unless the user picks one.
            const QString stored = rowText(m_row, {"guardian_type"});
            // A stored "guardian" gives that relation and sends it; an empty text, or one such as
            // "uncle", gives "parent" with sendRelation false.
            m_values.sendRelation = stored == QLatin1String("guardian") || stored == QLatin1String("parent");
            m_values.relation = m_values.sendRelation ? stored : QStringLiteral("parent");
        }
    }
    // Comes last because the fields take their first contents from m_values and m_row.
    build();
}

StudentForm::~StudentForm() = default;

bool StudentForm::eventFilter(QObject *watched, QEvent *event)
{
    // Opens the picker for the events opensFieldPicker accepts and swallows them. While a picker
    // is open or a save runs, the event goes on to the field, which is read-only and so cannot be
    // typed in.
    if (watched == m_dateOfBirth && opensFieldPicker(event) && !m_picking && !isSaving()) {
        launch(pickDateOfBirth(), QStringLiteral("date of birth"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the day the picker would open on for a field text, with today passed in, so the result
// does not depend on the clock.
QDate StudentForm::pickerStart(const QString &fieldText, QDate today)
{
    return birthPickerStart(fieldText, kFirstBirthDay, kPickerFallback, today);
}

// Creates the fields from top to bottom, as each call appends to m_column. The refresh calls, the
// save routine and the checks follow at the end, because they work on fields that must exist by
// then.
void StudentForm::build()
{
    const bool dark = processDarkFlag();
    const AccountFormFrame frame = addAccountFormFrame(
        this, QStringLiteral("studentForm"), isEdit() ? QStringLiteral("Edit Student") : QStringLiteral("Add Student"),
        QStringLiteral("Close"),
        [this] {
            // A running save keeps the sheet open. m_handle is set by open() only after the
            // overlay has taken the form, so this cannot close anything during construction.
            if (!isSaving())
                m_handle.close();
        },
        isEdit() ? m_role.editLines : m_role.addLines);
    m_column = frame.column;
    // The fields are parented to the widget that holds the column; the save routine later locks
    // the children of this same widget.
    QWidget *body = m_column->parentWidget();
    const auto textField = [&](const QString &label, const QString &name, const QString &value) {
        return addCaptionedLine(body, m_column, label, name, value);
    };

    // The message about a failed load sits above the fields, and the form below it is built all
    // the same.
    if (!m_target.failure.isEmpty()) {
        auto *failure = new QLabel(m_target.failure, body);
        failure->setObjectName(QStringLiteral("studentFormLoadError"));
        failure->setWordWrap(true);
        failure->setStyleSheet(cssFont(Type::smallStrong) + QStringLiteral(" color: %1;").arg(cssColor(Palette::error.pick())));
        m_column->addWidget(failure);
    }

    // The role supplies the class field, so its kind can differ between roles. The form relies on
    // its readiness, its class id and the check it adds.
    m_class = m_role.classField(body, m_row);
    m_column->addWidget(m_class);
    // Readiness can change after the form is up, and the Save button has to follow.
    connect(m_class, &StudentClassField::readyChanged, this, &StudentForm::refreshSave);

    m_name = textField(QStringLiteral("Student Name"), QStringLiteral("studentNameField"), rowText(m_row, {"name"}));
    if (m_role.gender) {
        m_column->addWidget(fieldCaption(body, QStringLiteral("Gender"), QStringLiteral("studentGenderCaption")));
        // Each pair is the label shown and the value behind it: choosing "Male" yields "male".
        m_gender = choiceField(body, QStringLiteral("studentGenderField"),
                               {{QStringLiteral("Male"), QStringLiteral("male")},
                                {QStringLiteral("Female"), QStringLiteral("female")},
                                {QStringLiteral("Other"), QStringLiteral("other")}},
                               rowChoice(m_row, "gender"));
        m_column->addWidget(m_gender);
    }

    m_photo = new ProfilePhotoChooser(QStringLiteral("studentPhoto"), isEdit(), body, QStringLiteral("Select Student Profile Photo"),
                                      m_role.photoNameOnButton);
    m_column->addWidget(m_photo);

    m_roll = textField(QStringLiteral("Roll Number"), QStringLiteral("studentRollField"), rowText(m_row, {"roll_no"}));
    m_admission = textField(QStringLiteral("Admission Number"), QStringLiteral("studentAdmissionField"),
                            rowText(m_row, {"admission_number", "admission_no"}));
    buildIdentity(body);

    QString dob = rowText(m_row, {"date_of_birth"});
    // Drops a time after the day: "2012-05-09 00:00:00" becomes "2012-05-09". A text without a
    // space stays as it is, and an empty one stays empty.
    dob = dob.section(QLatin1Char(' '), 0, 0);
    m_dateOfBirth = textField(QStringLiteral("Date of Birth"), QStringLiteral("studentDobField"), dob);
    // The date is set only through the picker, which keeps typed text in other formats out. The
    // event filter and the calendar action are the two ways to it.
    m_dateOfBirth->setReadOnly(true);
    m_dateOfBirth->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    m_dateOfBirth->installEventFilter(this);
    QAction *calendar = m_dateOfBirth->addAction(icons::pixmapByName(QStringLiteral("calendar"), Palette::brand.pick(dark), 16),
                                                 QLineEdit::TrailingPosition);
    calendar->setObjectName(QStringLiteral("studentDobPick"));
    calendar->setToolTip(QStringLiteral("Pick date"));
    connect(calendar, &QAction::triggered, this, [this] {
        // The same guard as in eventFilter: without it a second picker could open over the first.
        if (!m_picking && !isSaving())
            launch(pickDateOfBirth(), QStringLiteral("date of birth"));
    });

    // Without an address in the role m_address stays null, and values() reports an empty text for
    // it.
    if (m_role.address) {
        const AddressFields address = addAddressFields(body, m_column, m_target.api, QStringLiteral("student"), rowText(m_row, {"address"}),
                                                       m_values.countryId, m_values.stateId, m_values.cityId);
        m_address = address.address;
        m_location = address.location;
    }
    if (m_role.customFields && !m_target.customFields.empty())
        m_column->addWidget(buildCustomFields());

    // In an edit the heading and its line appear only when the role wants them; the parent fields
    // below are built either way.
    if (!isEdit() || m_role.headingInEdit) {
        auto *parentHeading = new QLabel(m_role.parentHeading, body);
        parentHeading->setObjectName(QStringLiteral("studentParentHeading"));
        parentHeading->setStyleSheet(cssFont(Type::title));
        m_column->addSpacing(8);
        m_column->addWidget(parentHeading);
        if (!m_role.parentLine.isEmpty()) {
            auto *parentLine = new QLabel(m_role.parentLine, body);
            parentLine->setProperty("secondary", true);
            m_column->addWidget(parentLine);
        }
    }
    buildParentChoice(body);

    // The caption is kept in a member, unlike those of the plain text fields, because
    // refreshParentSection() switches it between father and guardian. The field below it holds
    // whichever name applies.
    m_fatherCaption = fieldCaption(body, QStringLiteral("Father Name"), QStringLiteral("studentFatherFieldCaption"));
    m_column->addWidget(m_fatherCaption);
    m_father = new QLineEdit(rowText(m_row, {"father_name"}), body);
    m_father->setObjectName(QStringLiteral("studentFatherField"));
    m_column->addWidget(m_father);
    m_column->addWidget(fieldErrorLine(body, m_father->objectName()));
    // Caption and field share a widget of their own, so that hiding this one widget for a guardian
    // removes both.
    m_motherRow = new QWidget(body);
    auto *motherColumn = new QVBoxLayout(m_motherRow);
    motherColumn->setContentsMargins(0, 0, 0, 0);
    motherColumn->setSpacing(6);
    m_mother = addCaptionedLine(m_motherRow, motherColumn, QStringLiteral("Mother Name"), QStringLiteral("studentMotherField"),
                                rowText(m_row, {"mother_name"}));
    m_column->addWidget(m_motherRow);

    // When this is skipped the email, phone and password fields stay null. For a new student the
    // contact part is built whatever the role says, and addChecks() counts on that.
    if (!isEdit() || m_role.contactOnEdit)
        buildContact(body);
    // A document can be chosen only while adding. In an edit the document members stay null and
    // refreshDocument() does nothing.
    if (!isEdit())
        buildDocument(body);

    m_save = new QPushButton(isEdit() ? QStringLiteral("Save Changes") : m_role.createText, body);
    m_save->setObjectName(QStringLiteral("studentSaveButton"));
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Tests the conditions refreshSave() uses for the button once more at the click, so a
        // second save cannot start beside a running one.
        if (!isSaving() && m_class->isReady())
            launch(save(), QStringLiteral("student save"));
    });
    m_column->addSpacing(10);
    m_column->addWidget(m_save);
    m_column->addStretch(1);

    // Brings the document part into its empty state: the upload text on the button, or the row of
    // the chosen document hidden.
    refreshDocument();
    // Gives the email and phone captions their first text, as buildContact() creates them empty.
    refreshParentSection();

    // The button follows the class field's state too, so the routine leaves it to refreshSave.
    m_saving = new SaveRoutine(this);
    m_saving->lockChildrenOf(body);
    m_saving->lock(frame.close);
    // The prefix is copied into the closure, which puts it in front of the usual failure text. A
    // role without a prefix keeps the routine's own wording.
    if (!m_role.failurePrefix.isEmpty())
        m_saving->setFailureText([prefix = m_role.failurePrefix](std::exception_ptr error) { return prefix + saveFailureText(error); });
    connect(m_saving, &SaveRoutine::runningChanged, this, &StudentForm::refreshSave);
    // Must follow the building of the fields, since the checks to add are chosen by which members
    // are set.
    addChecks();
    refreshSave();
}

// A role should ask for aadhaar or nationalId, not both: either part fills m_idNumber, and
// values() reads only the one assigned last.
void StudentForm::buildIdentity(QWidget *body)
{
    if (m_role.aadhaar) {
        m_idNumber = addCaptionedLine(body, m_column, QStringLiteral("Aadhaar Card Number"), QStringLiteral("studentAadhaarField"),
                                      rowText(m_row, {"aadhaar_number"}));
        // An Aadhaar number has 12 digits. The national ID field below accepts any text, as it may
        // hold another kind of number.
        digitsOnly(m_idNumber, 12);
        m_idNumber->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    if (m_role.nationalId) {
        m_idNumber = addCaptionedLine(body, m_column, QStringLiteral("National ID / Aadhaar Number"), QStringLiteral("studentNationalIdField"),
                                      rowText(m_row, {"aadhaar_number", "national_id_number"}));
        m_idName = addCaptionedLine(body, m_column, QStringLiteral("Name on National ID"), QStringLiteral("studentNationalIdNameField"),
                                    rowText(m_row, {"national_id_name"}));
        m_column->addWidget(fieldCaption(body, QStringLiteral("National ID Status"), QStringLiteral("studentNationalIdStatusCaption")));
        QList<std::pair<QString, QString>> statuses;
        for (const QString &s : kStatuses)
            statuses.append({s, s});
        m_idStatus = choiceField(body, QStringLiteral("studentNationalIdStatusField"), statuses,
                                 rowChoice(m_row, "national_id_validation_status"));
        m_column->addWidget(m_idStatus);
    }
    if (m_role.socialCategory) {
        // Shown only when the school has categories.
        QList<std::pair<QString, QString>> categories;
        for (const QString &c : std::as_const(m_target.socialCategories))
            categories.append({c, c});
        auto *caption = fieldCaption(body, QStringLiteral("Social Category"), QStringLiteral("studentSocialCategoryCaption"));
        m_socialCategory = choiceField(body, QStringLiteral("studentSocialCategoryField"), categories, rowChoice(m_row, "social_category"));
        // The field exists even while hidden, so values() reads a choice from it in either case.
        caption->setVisible(!categories.isEmpty());
        m_socialCategory->setVisible(!categories.isEmpty());
        m_column->addWidget(caption);
        m_column->addWidget(m_socialCategory);
    }
}

// Builds up to three parts. Without a relation in the role there are none; an edit gets the
// relation alone; a new student also gets the switch and the list of existing parents. m_parent
// and m_parentRow stay null in the first two cases.
void StudentForm::buildParentChoice(QWidget *body)
{
    if (!m_role.relation)
        return;
    m_column->addWidget(fieldCaption(body, QStringLiteral("Relation"), QStringLiteral("studentRelationCaption")));
    m_relationField = new QComboBox(body);
    m_relationField->setObjectName(QStringLiteral("studentRelationField"));
    m_relationField->addItem(QStringLiteral("Parent"), QStringLiteral("parent"));
    m_relationField->addItem(QStringLiteral("Guardian"), QStringLiteral("guardian"));
    // Must stay ahead of the connection below. After it, restoring "guardian" would look like the
    // user's own pick and set sendRelation.
    m_relationField->setCurrentIndex(m_values.relation == QLatin1String("guardian") ? 1 : 0);
    connect(m_relationField, &QComboBox::currentIndexChanged, this, [this] {
        m_values.relation = m_relationField->currentData().toString();
        // From the first change on the relation is sent, even when the user goes back to the value
        // it started with.
        m_values.sendRelation = true;
        refreshParentSection();
    });
    m_column->addWidget(m_relationField);
    // An edit keeps the student's parent, so existingParent is not changed by this form and the
    // detail fields stay enabled.
    if (isEdit())
        return;

    m_existingSwitch = new QCheckBox(QStringLiteral("Use existing parent / guardian"), body);
    m_existingSwitch->setObjectName(QStringLiteral("studentExistingParentSwitch"));
    m_existingSwitch->setProperty("switch", true);
    // With no parents to choose from the switch cannot be turned on, which would demand a choice
    // from an empty list.
    m_existingSwitch->setEnabled(!m_target.parents.isEmpty());
    m_column->addWidget(m_existingSwitch);
    auto *switchLine = new QLabel(m_target.parents.isEmpty() ? QStringLiteral("No existing parent account found. Add new details below.")
                                                      : QStringLiteral("Select an already created parent account."),
                                  body);
    switchLine->setObjectName(QStringLiteral("studentExistingParentNote"));
    switchLine->setProperty("secondary", true);
    m_column->addWidget(switchLine);
    // Turning the switch off forgets the chosen parent, so that no id from an earlier choice is
    // left in m_values. m_parent is created further down, but the switch can be toggled only after
    // the form is built.
    connect(m_existingSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_values.existingParent = on;
        if (!on) {
            m_values.parentId.reset();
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
    // A big school's thousands of parents: the field's width does not wait for every name's.
    m_parent->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width is reckoned for 24 characters, however long the names in the list are.
    m_parent->setMinimumContentsLength(24);
    // The blank first row carries no id and means that nobody is chosen yet; the switch handler
    // returns to it by index 0, so it has to stay first.
    m_parent->addItem(QString(), QVariant());
    // Thousands of parents go in as one insertion: added one by one, each would tell the list,
    // the drop-down and their watchers of a new row, and restart the list's layout timer.
    // A drop-down made here keeps its own model, a QStandardItemModel.
    QList<QStandardItem *> rows;
    rows.reserve(m_target.parents.size());
    for (const auto &[text, id] : std::as_const(m_target.parents)) {
        auto *row = new QStandardItem(text);
        // The id goes under Qt::UserRole because currentData() reads that role by default.
        row->setData(id, Qt::UserRole);
        rows.append(row);
    }
    // The model takes ownership of the items.
    static_cast<QStandardItemModel *>(m_parent->model())->invisibleRootItem()->appendRows(rows);
    connect(m_parent, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant data = m_parent->currentData();
        // The blank row has invalid data and resets parentId; any other row gives its id. The
        // check on this field then tests for a missing parentId.
        m_values.parentId = data.isValid() ? std::optional<qint64>(data.toLongLong()) : std::nullopt;
    });
    parentColumn->addWidget(m_parent);
    parentColumn->addWidget(fieldErrorLine(m_parentRow, QStringLiteral("studentParentField")));
    m_column->addWidget(m_parentRow);
}

// Builds the parent's email, phone and password. refreshParentSection() sets the two empty
// captions and disables all three fields when an existing parent is used.
void StudentForm::buildContact(QWidget *body)
{
    // The contact details come from the "parent" object inside the row. With no row, or when that
    // entry is missing or no object, email and phone start empty.
    const std::optional<Json> parent = [this]() -> std::optional<Json> {
        const Json *p = m_row ? json::find(*m_row, "parent") : nullptr;
        return p && p->is_object() ? std::optional<Json>(*p) : std::nullopt;
    }();
    m_emailCaption = fieldCaption(body, QString(), QStringLiteral("studentParentEmailFieldCaption"));
    m_column->addWidget(m_emailCaption);
    m_email = new QLineEdit(rowText(parent, {"email"}), body);
    m_email->setObjectName(QStringLiteral("studentParentEmailField"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_column->addWidget(m_email);
    m_column->addWidget(fieldErrorLine(body, m_email->objectName()));
    m_phoneCaption = fieldCaption(body, QString(), QStringLiteral("studentParentPhoneFieldCaption"));
    m_column->addWidget(m_phoneCaption);
    m_phone = new QLineEdit(rowText(parent, {"phone"}), body);
    m_phone->setObjectName(QStringLiteral("studentParentPhoneField"));
    // Ten digits are the most that can be typed; whether a shorter number will do is left to the
    // check run on saving.
    digitsOnly(m_phone, 10);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_column->addWidget(m_phone);
    m_column->addWidget(fieldErrorLine(body, m_phone->objectName()));
    // The password starts empty in an edit too, since the stored one is not shown. Left blank
    // there, it passes the check.
    m_password = addCaptionedLine(body, m_column, isEdit() ? QStringLiteral("New Password (optional)") : m_role.passwordCaption,
                                  QStringLiteral("studentPasswordField"), QString());
    m_password->setEchoMode(QLineEdit::Password);
}

// Offers the document in one of two forms. With a title field in the role, the title is typed in
// the form and the button's text tells whether a file is chosen. Otherwise pickDocument() asks for
// the title, and a row under the button shows the choice. Later code tells the two apart by
// whether m_documentTitleField is set.
void StudentForm::buildDocument(QWidget *body)
{
    const bool dark = processDarkFlag();
    // Shared by the main button and "Change", so replacing a document takes the same path as
    // adding one.
    const auto pick = [this] {
        if (!m_picking && !isSaving())
            launch(pickDocument(), QStringLiteral("student document"));
    };
    if (m_role.documentTitleField) {
        m_documentTitleField = addCaptionedLine(body, m_column, QStringLiteral("Document Title (optional)"),
                                                QStringLiteral("studentDocumentTitleField"), QString());
        m_documentButton = new QPushButton(body);
        m_documentButton->setIcon(icons::pixmapByName(QStringLiteral("upload"), Palette::brand.pick(dark), 18));
    } else {
        m_documentButton = new QPushButton(QStringLiteral("Add Document"), body);
        m_documentButton->setIcon(icons::pixmapByName(QStringLiteral("file-plus"), Palette::brand.pick(dark), 18));
        m_column->addSpacing(6);
    }
    m_documentButton->setObjectName(QStringLiteral("studentDocumentButton"));
    setStyleProperty(m_documentButton, "variant", QStringLiteral("outlined"));
    connect(m_documentButton, &QPushButton::clicked, this, pick);
    m_column->addWidget(m_documentButton);
    if (m_role.documentTitleField)
        return;

    // The chosen document under the button: its title and file name, and "Change".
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
    connect(change, &QToolButton::clicked, this, pick);
    documentLine->addWidget(m_documentLabel, 1);
    documentLine->addWidget(change);
    m_column->addWidget(m_documentRow);
}

bool StudentForm::isSaving() const
{
    // m_saving is null until build() is nearly done, and no save can be running before that.
    return m_saving && m_saving->isRunning();
}

std::optional<qint64> StudentForm::classId() const
{
    return m_class->classId();
}

// Makes a text field for each definition and returns the box without a parent. The definition is
// kept beside its field so that addChecks() can find the required ones.
QWidget *StudentForm::buildCustomFields()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("studentCustomFields"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);
    auto *heading = new QLabel(QStringLiteral("Additional Information"), box);
    heading->setStyleSheet(cssFont(Type::title));
    column->addWidget(heading);
    for (const Json &definition : m_target.customFields) {
        const std::string key = ss(json::textOf(definition, {"field_key"}));
        const bool required = isRequiredDefinition(definition);
        // A required "Blood Group" is shown as "Blood Group *", an optional one as "Blood Group
        // (optional)".
        const QString label = json::textOf(definition, {"label"}) + (required ? QStringLiteral(" *") : QStringLiteral(" (optional)"));
        const QString name = QStringLiteral("customField_") + QString::fromStdString(key);
        const Json *stored = json::find(m_values.customValues, key);
        // A missing or null value shows as an empty field, not as the word null.
        QLineEdit *field = addCaptionedLine(box, column, label, name, json::isNone(stored) ? QString() : json::text(stored));
        // The hint only suits an on-screen keyboard to numbers; it does not keep other text out.
        if (json::textOf(definition, {"field_type"}).toLower() == QLatin1String("number"))
            field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // textEdited fires for the user's typing alone, so a value nobody touches keeps its stored
        // type: a number 5 stays a number until the field is edited, and from then on it is text.
        connect(field, &QLineEdit::textEdited, this, [this, key](const QString &text) { m_values.customValues[key] = ss(text); });
        m_customFields.emplace_back(definition, field);
    }
    return box;
}

// Matches captions, visibility and enabled state to the relation and to the choice of an existing
// parent. Both handlers call it after changing m_values, and it can be repeated without harm
// because it sets every state anew.
void StudentForm::refreshParentSection()
{
    const bool guardian = m_values.relation == QLatin1String("guardian");
    m_fatherCaption->setText(guardian ? QStringLiteral("Guardian Name") : QStringLiteral("Father Name"));
    m_motherRow->setVisible(!guardian);
    // With an existing parent the detail fields are disabled but keep their text, so it is there
    // again when the switch is turned off. values() still reports that text together with
    // existingParent.
    const bool open = !m_values.existingParent;
    m_father->setEnabled(open);
    m_mother->setEnabled(open);
    // There is no parent row in an edit or for a role without a relation.
    if (m_parentRow)
        m_parentRow->setVisible(m_values.existingParent);
    // The contact fields are built together, so the email field answers for the phone and password
    // too.
    if (!m_email)
        return;
    // A guardian comes first, then an edit: while adding a parent the role's own caption is used,
    // and in the other cases the email is marked optional.
    m_emailCaption->setText(guardian ? QStringLiteral("Guardian Email (optional)")
                            : isEdit() ? QStringLiteral("Parent Email (optional)")
                                       : m_role.emailCaption);
    m_phoneCaption->setText(guardian ? QStringLiteral("Guardian Phone") : QStringLiteral("Parent Phone"));
    m_email->setEnabled(open);
    m_phone->setEnabled(open);
    m_password->setEnabled(open);
}

void StudentForm::refreshDocument()
{
    if (m_documentTitleField) {
        m_documentButton->setText(m_documentPath.isEmpty() ? QStringLiteral("Upload Document (PDF/Image)")
                                                           : QStringLiteral("Document Selected"));
        return;
    }
    if (!m_documentRow)
        return;
    // A title "Birth certificate" and a file "scan.jpg" give "Birth certificate - scan.jpg";
    // without a title the file name stands alone.
    QStringList parts;
    if (!m_documentTitle.trimmed().isEmpty())
        parts << m_documentTitle;
    parts << m_documentName;
    m_documentLabel->setText(parts.join(QStringLiteral(" - ")));
    m_documentRow->setVisible(!m_documentPath.isEmpty());
}

void StudentForm::refreshSave()
{
    m_save->setEnabled(!isSaving() && m_class->isReady());
}

// Asks for a title where the form has no field for it, then for the file, and stores both only
// when a file was chosen.
QCoro::Task<> StudentForm::pickDocument()
{
    // Set before the first wait, so further clicks are turned away. Each way out that leaves the
    // form alive must clear it, or neither the document nor the date could be picked again.
    m_picking = true;
    // The form can be destroyed while a dialog is open. After each wait this pointer has to be
    // tested before a member is touched.
    QPointer<StudentForm> self(this);
    QString title;
    QString pickTitle;
    QList<FileFilter> filters;
    if (m_role.documentTitleField) {
        pickTitle = QStringLiteral("Select Student Document (PDF/Image)");
        filters = {{QStringLiteral("Documents"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("pdf")}}};
    } else {
        // The title first; an empty one opens no file dialog.
        const QString dialogTitle = QStringLiteral("Document title");
        const QString fieldLabel = QStringLiteral("Document name");
        const QString current = m_documentTitle;
        const QString next = QStringLiteral("Next");
        const QString cancel = QStringLiteral("Cancel");
        const std::optional<QString> answer = co_await Dialogs::textInput(dialogTitle, fieldLabel, current, next, cancel);
        if (!self)
            co_return;
        // Cancelling and entering only spaces come to the same: an empty title ends the picking.
        title = answer ? trimText(*answer) : QString();
        if (title.isEmpty()) {
            m_picking = false;
            co_return;
        }
        pickTitle = QStringLiteral("Student Document");
        filters = {{QStringLiteral("Images"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")}}};
    }
    const QStringList files = co_await Dialogs::openFiles(pickTitle, filters, false);
    if (!self)
        co_return;
    m_picking = false;
    if (files.isEmpty() || files.first().isEmpty())
        co_return;
    // The title is taken over only now, so leaving the file dialog without a choice keeps the
    // earlier title and file together.
    if (!m_role.documentTitleField)
        m_documentTitle = title;
    m_documentPath = files.first();
    // "/home/user/scan.png" is shown as "scan.png", while the full path is kept for the save.
    m_documentName = QFileInfo(m_documentPath).fileName();
    refreshDocument();
}

QCoro::Task<> StudentForm::pickDateOfBirth()
{
    m_picking = true;
    QPointer<StudentForm> self(this);
    const QString current = m_dateOfBirth->text();
    // Worked out from the same text and limits as the dialog is given, so that it can be compared
    // with the answer below.
    const QDate opening = birthPickerStart(current, kFirstBirthDay, kPickerFallback, QDate::currentDate());
    const std::optional<QString> picked = co_await askDateOfBirth(current, kFirstBirthDay, kPickerFallback);
    if (!self)
        co_return;
    m_picking = false;
    if (!picked)
        co_return;
    // A stored day the picker cannot show (before its first day, after today) opens on the
    // nearest one; confirming that opening day unchanged keeps the stored day.
    const QDate stored = QDate::fromString(current.trimmed(), QStringLiteral("yyyy-MM-dd"));
    // A stored 1975-03-01 opens on 1980-01-01. Confirming that day leaves 1975-03-01 in place,
    // while picking 1980-01-02 replaces it. An empty or unreadable text is no valid date, so the
    // answer is then taken as it comes.
    if (stored.isValid() && stored != opening && *picked == opening.toString(QStringLiteral("yyyy-MM-dd")))
        co_return;
    // Read-only stops the user's typing, not setText().
    m_dateOfBirth->setText(*picked);
}

// Adds the checks according to the fields that were built. An edit returns early with its own
// milder rules for phone and password, so the checks after that point apply to new students only.
void StudentForm::addChecks()
{
    // Every field is checked on saving, in the form's order; the messages stay until the next save.
    m_checks = new FieldChecks(this, FieldChecks::Order::all, FieldChecks::Clearing::atNextSave);
    m_class->addCheck(m_checks);
    // Makes a check that returns the message for a blank field and an empty text when all is well.
    // Spaces alone count as blank.
    const auto required = [](QLineEdit *field, QString message) {
        return [field, message] { return trimText(field->text()).isEmpty() ? message : QString(); };
    };
    m_checks->add(m_name, required(m_name, m_role.nameRequired));
    m_checks->add(m_dateOfBirth, required(m_dateOfBirth, m_role.birthRequired));
    for (const auto &[definition, field] : m_customFields) {
        if (isRequiredDefinition(definition))
            m_checks->add(field, required(field, json::textOf(definition, {"label"}) + QStringLiteral(" is required")));
    }
    if (isEdit()) {
        // A role that shows no contact fields in an edit has nothing more to check.
        if (!m_phone)
            return;
        // In an edit the phone may stay empty and the password blank.
        m_checks->add(m_phone, [this] { return editParentPhoneMessage(m_phone->text()); });
        m_checks->add(m_password, [this] { return editPasswordMessage(m_password->text()); });
        return;
    }
    if (m_parent) {
        m_checks->add(m_parent, [this] {
            // Fails only when the switch is on and the blank row is still selected.
            return m_values.existingParent && !m_values.parentId ? QStringLiteral("Select a parent / guardian") : QString();
        });
    }
    if (m_role.parentNamesRequired) {
        // One check looks at both names, but its message belongs to the mother's field.
        m_checks->add(m_mother, [this] { return parentNamesMessage(m_father->text(), m_mother->text()); });
    }
    // An existing parent already has a phone, so the typed one is not looked at. Otherwise the
    // relation is passed along with the number.
    m_checks->add(m_phone, [this] {
        return m_values.existingParent ? QString()
                                       : addParentPhoneMessage(m_phone->text(), m_values.relation == QLatin1String("guardian"));
    });
    if (m_documentTitleField) {
        // A chosen document needs a title, so it is never dropped unsent.
        m_checks->add(m_documentTitleField,
                      [this] { return documentTitleMessage(!m_documentPath.isEmpty(), m_documentTitleField->text()); });
    }
}

// Starts from a copy of m_values, which brings along the place, relation, parent id and custom
// values, and then lays the current field contents over it. The form itself is not changed, so it
// may be called at any time after build().
StudentFormValues StudentForm::values() const
{
    StudentFormValues v = m_values;
    // A field the role left out reads as an empty text.
    const auto text = [](const QLineEdit *field) { return field ? field->text() : QString(); };
    v.classId = m_class->classId();
    v.name = m_name->text();
    v.roll = m_roll->text();
    v.admission = m_admission->text();
    v.idNumber = text(m_idNumber);
    v.idName = text(m_idName);
    v.dateOfBirth = m_dateOfBirth->text();
    v.address = m_address ? m_address->toPlainText() : QString();
    // A missing choice field gives a JSON null, which the role's body() receives like any other
    // value.
    v.gender = m_gender ? choiceValue(m_gender) : Json(nullptr);
    v.idStatus = m_idStatus ? choiceValue(m_idStatus) : Json(nullptr);
    v.socialCategory = m_socialCategory ? choiceValue(m_socialCategory) : Json(nullptr);
    v.father = m_father->text();
    v.mother = m_mother->text();
    v.email = text(m_email);
    v.phone = text(m_phone);
    v.password = text(m_password);
    return v;
}

Json StudentForm::body() const
{
    // The role decides which values go into the request and under what names.
    return m_role.body(values());
}

QCoro::Task<> StudentForm::save()
{
    // When a check fails nothing is sent and the form stays open with the messages shown.
    if (!m_checks->run())
        co_return;
    // The title comes from the form's field if there is one, otherwise from the answer kept by
    // pickDocument().
    const QString documentTitle = m_documentTitleField ? trimText(m_documentTitleField->text()) : trimText(m_documentTitle);
    // All values are gathered before the wait below, so the save works on one fixed state of the
    // form. The id is the row's in an edit and empty for a new student.
    StudentSave save{m_target.api,   m_target.token, body(), m_photo->path(), isEdit() ? json::text(json::find(*m_row, "id")) : QString(),
                     m_documentPath, documentTitle};
    co_await saveStudentForm(m_saving, m_handle, m_target.screen, m_target.reload, std::move(save));
}

// Shows the form and finishes when the sheet's result arrives. Without a navigator, an overlay or
// a screen it returns at once and no form is made.
QCoro::Task<> StudentForm::open(StudentFormRole role, StudentFormTarget target, std::optional<Json> row)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay() || !target.screen)
        co_return;
    ModalOptions options;
    options.dismissible = true;
    options.objectName = QStringLiteral("studentFormScrim");
    options.maxWidth = kSheetWidth;
    // Has to be read before the role is moved into the form two steps on.
    if (role.heights)
        options.heights = *role.heights;
    auto *sheet = new StudentForm(std::move(role), std::move(target), std::move(row));
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, options);
    // Closing and saving both use this handle, so it is set as soon as the overlay returns it and
    // before the wait.
    sheet->m_handle = handle;
    co_await handle.result();
}

} // namespace qb
