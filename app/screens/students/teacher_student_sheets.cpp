#include "screens/students/teacher_student_sheets.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/students/teacher_students_screen.h"
#include "services/school_api_service.h"
#include "widgets/account_form_parts.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

using namespace teacher_students;

constexpr int kSheetWidth = 720;
const SheetHeights kSheetHeights{0.9, 0.5, 0.96};
const QDate kFirstBirthDay(1980, 1, 1);
const QDate kPickerFallback(2015, 1, 1);

enum ClassPage { loadingPage, failedPage, emptyPage, fieldPage };

} // namespace

TeacherStudentSheet::TeacherStudentSheet(TeacherStudentsScreen *screen, std::shared_ptr<SchoolApiService> api,
                                         QString token, std::optional<Json> row)
    : m_screen(screen), m_api(std::move(api)), m_token(std::move(token)), m_row(std::move(row))
{
    setObjectName(QStringLiteral("teacherStudentSheet"));
    if (m_row)
        m_classId = editClassIdOf(*m_row);
    build();
    launch(loadClasses(), QStringLiteral("student sheet classes"));
}

TeacherStudentSheet::~TeacherStudentSheet() = default;

void TeacherStudentSheet::build()
{
    const bool dark = processDarkFlag();
    const StudentFields start = m_row ? editFieldsOf(*m_row) : StudentFields{};

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 8, 12, 8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(isEdit() ? QStringLiteral("Edit Student") : QStringLiteral("Add Student"), this);
    title->setObjectName(QStringLiteral("teacherStudentSheetTitle"));
    title->setStyleSheet(cssFont(Type::sheetTitle));
    titles->addWidget(title);
    const QStringList lines = isEdit() ? QStringList{QStringLiteral("Update class, name, and roll number"),
                                                     QStringLiteral("Leave password blank to keep unchanged")}
                                       : QStringList{QStringLiteral("Create student and parent account")};
    for (const QString &text : lines) {
        auto *line = new QLabel(text, this);
        line->setProperty("secondary", true);
        titles->addWidget(line);
    }
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("teacherStudentSheetClose"));
    close->setToolTip(QStringLiteral("Close"));
    close->setProperty("plain", true);
    close->setIcon(icons::pixmapByName(QStringLiteral("x"), Palette::primaryText.pick(dark), 20));
    connect(close, &QToolButton::clicked, this, [this] {
        if (!isSaving())
            m_handle.close();
    });
    header->addLayout(titles, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(header);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("teacherStudentSheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(6);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    const auto textField = [&](const QString &label, const QString &name, const QString &value) {
        auto *field = new QLineEdit(value, body);
        field->setObjectName(name);
        column->addWidget(fieldCaption(body, label, name + QStringLiteral("Caption")));
        column->addWidget(field);
        column->addWidget(fieldErrorLine(body, name));
        return field;
    };
    const auto digitsOnly = [](QLineEdit *field, int most) {
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(most)), field));
        field->setMaxLength(most);
    };

    // The Class field: a ring while the classes load, a failure or empty line, else the choice.
    m_classStack = new QStackedWidget(body);
    m_classStack->setObjectName(QStringLiteral("classFieldArea"));
    auto *loading = new QWidget;
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(0, 4, 0, 4);
    auto *ring = new ProgressRing(28, 3);
    ring->setObjectName(QStringLiteral("classesLoading"));
    loadingRow->addStretch(1);
    loadingRow->addWidget(ring);
    loadingRow->addStretch(1);
    m_classStack->addWidget(loading);
    const QString errorCss = cssFont(Type::smallStrong) + QStringLiteral(" color: %1;").arg(cssColor(Palette::error.pick()));
    auto *failed = new QLabel(isEdit() ? QStringLiteral("Could not load classes.") : QStringLiteral("Could not load classes. Please try again."));
    failed->setObjectName(QStringLiteral("classesFailed"));
    failed->setStyleSheet(errorCss);
    m_classStack->addWidget(failed);
    auto *empty = new QLabel(QStringLiteral("No classes assigned."));
    empty->setObjectName(QStringLiteral("classesEmpty"));
    empty->setProperty("secondary", true);
    m_classStack->addWidget(empty);
    auto *choice = new QWidget;
    auto *choiceColumn = new QVBoxLayout(choice);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    choiceColumn->setSpacing(6);
    choiceColumn->addWidget(fieldCaption(choice, QStringLiteral("Class"), QStringLiteral("classFieldCaption")));
    m_class = new QComboBox(choice);
    m_class->setObjectName(QStringLiteral("classField"));
    m_class->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_class->setMinimumContentsLength(12);
    connect(m_class, &QComboBox::currentIndexChanged, this, [this] {
        if (m_fillingClasses)
            return;
        const QVariant data = m_class->currentData();
        m_classId = data.isValid() ? std::optional<qint64>(data.toLongLong()) : std::nullopt;
    });
    choiceColumn->addWidget(m_class);
    m_classError = fieldErrorLine(choice, QStringLiteral("classField"));
    choiceColumn->addWidget(m_classError);
    m_classStack->addWidget(choice);
    column->addWidget(m_classStack);

    m_name = textField(QStringLiteral("Student Name"), QStringLiteral("studentNameField"), start.name);

    m_photo = new QPushButton(body);
    m_photo->setObjectName(QStringLiteral("studentPhotoButton"));
    m_photo->setIcon(icons::pixmapByName(QStringLiteral("camera"), Palette::brand.pick(dark), 18));
    setStyleProperty(m_photo, "variant", QStringLiteral("outlined"));
    connect(m_photo, &QPushButton::clicked, this, [this] {
        if (!m_picking && !isSaving())
            launch(pickPhoto(), QStringLiteral("student photo"));
    });
    column->addWidget(m_photo);

    m_roll = textField(QStringLiteral("Roll Number"), QStringLiteral("rollNumberField"), start.roll);
    m_admission = textField(QStringLiteral("Admission Number"), QStringLiteral("admissionNumberField"), start.admission);
    m_aadhaar = textField(QStringLiteral("Aadhaar Card Number"), QStringLiteral("aadhaarNumberField"), start.aadhaar);
    digitsOnly(m_aadhaar, 12);
    m_aadhaar->setInputMethodHints(Qt::ImhDigitsOnly);
    m_dateOfBirth = textField(QStringLiteral("Date of Birth"), QStringLiteral("dateOfBirthField"), start.dateOfBirth);
    m_dateOfBirth->setReadOnly(true);
    m_dateOfBirth->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    m_dateOfBirth->installEventFilter(this);
    QAction *calendar = m_dateOfBirth->addAction(icons::pixmapByName(QStringLiteral("calendar"), Palette::brand.pick(dark), 16),
                                                 QLineEdit::TrailingPosition);
    calendar->setObjectName(QStringLiteral("dateOfBirthPick"));
    connect(calendar, &QAction::triggered, this, [this] {
        if (!m_picking && !isSaving())
            launch(pickDateOfBirth(), QStringLiteral("date of birth"));
    });

    if (!isEdit()) {
        auto *heading = new QLabel(QStringLiteral("Parent Details"), body);
        heading->setObjectName(QStringLiteral("parentDetailsHeading"));
        heading->setStyleSheet(cssFont(Type::title));
        column->addSpacing(8);
        column->addWidget(heading);
    }
    m_father = textField(QStringLiteral("Father Name"), QStringLiteral("fatherNameField"), start.father);
    m_mother = textField(QStringLiteral("Mother Name"), QStringLiteral("motherNameField"), start.mother);
    m_email = textField(isEdit() ? QStringLiteral("Parent Email (optional)") : QStringLiteral("Parent Email"),
                        QStringLiteral("parentEmailField"), start.email);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_phone = textField(QStringLiteral("Parent Phone"), QStringLiteral("parentPhoneField"), start.phone);
    digitsOnly(m_phone, 10);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_password = textField(isEdit() ? QStringLiteral("New Password (optional)") : QStringLiteral("Account Password"),
                           QStringLiteral("passwordField"), QString());
    m_password->setEchoMode(QLineEdit::Password);

    if (!isEdit()) {
        m_documentTitle = textField(QStringLiteral("Document Title (optional)"), QStringLiteral("documentTitleField"), QString());
        m_document = new QPushButton(body);
        m_document->setObjectName(QStringLiteral("studentDocumentButton"));
        m_document->setIcon(icons::pixmapByName(QStringLiteral("upload"), Palette::brand.pick(dark), 18));
        setStyleProperty(m_document, "variant", QStringLiteral("outlined"));
        connect(m_document, &QPushButton::clicked, this, [this] {
            if (!m_picking && !isSaving())
                launch(pickDocument(), QStringLiteral("student document"));
        });
        column->addWidget(m_document);
    }

    m_save = new QPushButton(isEdit() ? QStringLiteral("Save Changes") : QStringLiteral("Add Student"), body);
    m_save->setObjectName(QStringLiteral("teacherStudentSaveButton"));
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!isSaving() && m_classesState != Classes::loading)
            launch(save(), QStringLiteral("student save"));
    });
    column->addSpacing(10);
    column->addWidget(m_save);
    column->addStretch(1);

    // The button follows the classes' state too, so the routine leaves it to refreshButtons.
    m_saving = new SaveRoutine(this);
    m_saving->lockChildrenOf(body);
    m_saving->lock(close);
    m_saving->setFailureText([](std::exception_ptr error) { return QStringLiteral("Error: ") + saveFailureText(error); });
    connect(m_saving, &SaveRoutine::runningChanged, this, &TeacherStudentSheet::refreshButtons);
    addChecks();

    showClasses();
    refreshButtons();
}

bool TeacherStudentSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dateOfBirth && event->type() == QEvent::MouseButtonRelease && !m_picking && !isSaving()) {
        launch(pickDateOfBirth(), QStringLiteral("date of birth"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> TeacherStudentSheet::loadClasses()
{
    auto alive = guard(this);
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString token = m_token;
    std::optional<std::vector<Json>> rows;
    try {
        rows = co_await api->getClasses(token);
    } catch (...) {
        rows.reset();
    }
    if (!alive || !m_screen)
        co_return;
    if (rows) {
        m_classes = std::move(*rows);
        m_classesState = Classes::loaded;
    } else {
        m_classesState = Classes::failed;
    }
    showClasses();
    refreshButtons();
}

void TeacherStudentSheet::showClasses()
{
    if (m_classesState == Classes::loading) {
        m_classStack->setCurrentIndex(loadingPage);
        return;
    }
    if (m_classesState == Classes::failed) {
        m_classStack->setCurrentIndex(failedPage);
        return;
    }
    if (m_classes.empty() && !isEdit()) {
        m_classStack->setCurrentIndex(emptyPage);
        return;
    }
    m_fillingClasses = true;
    m_class->clear();
    for (const Json &row : m_classes) {
        if (const std::optional<qint64> id = classId(row))
            m_class->addItem(classLabel(row, *id), *id);
    }
    int current = m_classId ? m_class->findData(*m_classId) : -1;
    // A student's class that is not among the loaded ones stays chosen under its number.
    if (m_classId && current < 0) {
        m_class->insertItem(0, QStringLiteral("Class #") + QString::number(*m_classId), *m_classId);
        current = 0;
    }
    m_class->setPlaceholderText(QStringLiteral("Select class"));
    m_class->setCurrentIndex(current);
    m_fillingClasses = false;
    m_classStack->setCurrentIndex(fieldPage);
}

void TeacherStudentSheet::refreshButtons()
{
    if (m_photo) {
        m_photo->setText(!m_photoName.isEmpty() ? m_photoName
                         : isEdit()             ? QStringLiteral("Change Profile Photo (optional)")
                                                : QStringLiteral("Add Profile Photo (optional)"));
    }
    if (m_document)
        m_document->setText(m_documentPath.isEmpty() ? QStringLiteral("Upload Document (PDF/Image)") : QStringLiteral("Document Selected"));
    m_save->setEnabled(!isSaving() && m_classesState != Classes::loading);
}

QCoro::Task<> TeacherStudentSheet::pickDateOfBirth()
{
    m_picking = true;
    auto alive = guard(this);
    const QString current = m_dateOfBirth->text();
    const QDate opening = birthPickerStart(current, kFirstBirthDay, kPickerFallback, QDate::currentDate());
    const std::optional<QString> picked = co_await askDateOfBirth(current, kFirstBirthDay, kPickerFallback);
    if (!alive)
        co_return;
    m_picking = false;
    if (!picked)
        co_return;
    // A stored day the picker cannot show (before its first day, after today) opens on the
    // nearest one; confirming that opening day unchanged keeps the stored day.
    const QDate stored = QDate::fromString(current.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (stored.isValid() && stored != opening && *picked == opening.toString(QStringLiteral("yyyy-MM-dd")))
        co_return;
    m_dateOfBirth->setText(*picked);
}

QCoro::Task<> TeacherStudentSheet::pickPhoto()
{
    m_picking = true;
    auto alive = guard(this);
    const QString title = QStringLiteral("Select Student Profile Photo");
    const QList<FileFilter> filters = {
        {QStringLiteral("Images"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}}};
    const QStringList files = co_await Dialogs::openFiles(title, filters, false);
    if (!alive)
        co_return;
    m_picking = false;
    if (files.isEmpty() || files.first().isEmpty())
        co_return;
    m_photoPath = files.first();
    m_photoName = QFileInfo(m_photoPath).fileName();
    refreshButtons();
}

QCoro::Task<> TeacherStudentSheet::pickDocument()
{
    m_picking = true;
    auto alive = guard(this);
    const QString title = QStringLiteral("Select Student Document (PDF/Image)");
    const QList<FileFilter> filters = {{QStringLiteral("Documents"),
                                        {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("pdf")}}};
    const QStringList files = co_await Dialogs::openFiles(title, filters, false);
    if (!alive)
        co_return;
    m_picking = false;
    if (files.isEmpty() || files.first().isEmpty())
        co_return;
    m_documentPath = files.first();
    refreshButtons();
}

StudentFields TeacherStudentSheet::fields() const
{
    StudentFields f;
    f.name = m_name->text();
    f.roll = m_roll->text();
    f.admission = m_admission->text();
    f.aadhaar = m_aadhaar->text();
    f.dateOfBirth = m_dateOfBirth->text();
    f.father = m_father->text();
    f.mother = m_mother->text();
    f.email = m_email->text();
    f.phone = m_phone->text();
    f.password = m_password->text();
    return f;
}

Json TeacherStudentSheet::body() const
{
    return studentBody(m_classId, fields());
}

bool TeacherStudentSheet::validate()
{
    return m_checks->run();
}

void TeacherStudentSheet::addChecks()
{
    // Every field is checked on pressing the button, in the form's order; the messages stay until
    // the next press.
    m_checks = new FieldChecks(this, FieldChecks::Order::all, FieldChecks::Clearing::atNextSave);
    // The class is required only while its choice is shown with something to choose.
    m_checks->add(m_class, [this] {
        const bool classShown = m_classStack->currentIndex() == fieldPage && m_class->count() > 0;
        return classShown && !m_classId ? QStringLiteral("Required") : QString();
    });
    m_checks->add(m_name, [this] { return requiredMessage(m_name->text()); });
    m_checks->add(m_dateOfBirth, [this] { return requiredMessage(m_dateOfBirth->text()); });
    if (isEdit()) {
        m_checks->add(m_phone, [this] { return editParentPhoneMessage(m_phone->text()); });
        m_checks->add(m_password, [this] { return editPasswordMessage(m_password->text()); });
        return;
    }
    m_checks->add(m_mother, [this] { return parentNamesMessage(m_father->text(), m_mother->text()); });
    m_checks->add(m_phone, [this] { return addParentPhoneMessage(m_phone->text()); });
    m_checks->add(m_documentTitle, [this] { return documentTitleMessage(!m_documentPath.isEmpty(), m_documentTitle->text()); });
}

bool TeacherStudentSheet::isSaving() const
{
    return m_saving && m_saving->isRunning();
}

QCoro::Task<> TeacherStudentSheet::save()
{
    if (!validate())
        co_return;
    QPointer<TeacherStudentsScreen> screen = m_screen;
    StudentSave save{m_api, m_token, body(), m_photoPath, isEdit() ? json::text(json::find(*m_row, "id")) : QString(),
                     m_documentPath, m_documentTitle ? m_documentTitle->text().trimmed() : QString()};
    const auto reload = [screen] {
        if (screen)
            screen->reload();
    };
    co_await saveStudentForm(m_saving, m_handle, QPointer<QObject>(screen.data()), reload, std::move(save));
}

QCoro::Task<> TeacherStudentSheet::open(TeacherStudentsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token,
                                        std::optional<Json> row)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        co_return;
    auto *sheet = new TeacherStudentSheet(screen, std::move(api), std::move(token), std::move(row));
    ModalOptions options;
    options.dismissible = true;
    options.objectName = QStringLiteral("teacherStudentScrim");
    options.maxWidth = kSheetWidth;
    options.heights = kSheetHeights;
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, options);
    sheet->m_handle = handle;
    co_await handle.result();
}

} // namespace qb
