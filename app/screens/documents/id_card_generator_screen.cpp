/*
 * Runs the designer in which staff make ID cards for students or staff, and sends any other role
 * to its own page or panel. The form fields, the two switches and the loaded records are the
 * state. A change updates the selection first, then the Parent Mobile text and the shown controls,
 * and redraw() last, as the card is built from all of these. Downloads, packs and publishing go
 * through one StudioFlow, whose busy state keeps them from overlapping. Files are drawn and
 * encoded on a worker, and the coroutines check after a wait that the screen still exists before
 * they touch it.
 */
#include "screens/documents/id_card_generator_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/work_progress.h"
#include "core/worker.h"
#include "platform/platform.h"
#include "screens/documents/document_redraws.h"
#include "screens/documents/document_tool_parts.h"
#include "screens/documents/id_card_page.h"
#include "screens/documents/id_card_pictures.h"
#include "screens/documents/id_card_redraw.h"
#include "screens/documents/id_card_studio_layout.h"
#include "screens/documents/published_documents_list_screen.h"
#include "screens/documents/student_documents_screens.h"
#include "screens/documents/studio_flow.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/format_sheet.h"
#include "widgets/segmented_switch.h"
#include "widgets/server_state.h"
#include "widgets/shared_pictures.h"
#include "widgets/top_bar.h"
#include "widgets/work_progress_panel.h"

#include <QAction>
#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace qb {

using namespace documents;

namespace {

constexpr char32_t kCreditCard = 0xE951;

// A function-local static gives setCardEncoder() and encodeCard() the same slot, built on first
// use. It starts out empty, which means that the built-in encoder is used.
IdCardGeneratorScreen::CardEncoder &encoderSlot()
{
    static IdCardGeneratorScreen::CardEncoder encoder;
    return encoder;
}

// Single files and packs both encode through here, so a replaced encoder applies to both. It is
// called on a worker thread and the slot has no lock: set the encoder while no file is being made.
QByteArray encodeCard(const QImage &card, const QString &format, const QSizeF &page)
{
    if (const auto &encoder = encoderSlot())
        return encoder(card, format, page);
    return encodeIdCardFile(card, format, page);
}

// A drop-down with nothing chosen holds a JSON null; it becomes an empty string here, which the
// choose methods take as "no selection".
QString jsonText(const Json &value)
{
    return value.is_null() ? QString() : json::text(value).trimmed();
}

} // namespace

// ==== Route ================================================================================

QWidget *IdCardGeneratorScreen::forRoute(AuthProvider &auth)
{
    switch (idCardsAccess(auth.user())) {
    case IdCardsAccess::designer:
        return new IdCardGeneratorScreen(auth);
    case IdCardsAccess::parentsList:
        return new StudentIdCardsScreen(auth);
    case IdCardsAccess::notForRole:
        // Leaves the switch instead of returning, so the panel below is also what an unexpected
        // value would get.
        break;
    }
    return roleUnavailablePanel(QStringLiteral("idCardsRolePanel"), QStringLiteral("ID Card Generator"), QStringLiteral("The ID card designer is for school staff."), kCreditCard);
}

// Replaces the encoder for all screens at once, since the slot belongs to the process and not to
// one screen. An empty function brings encodeIdCardFile back.
void IdCardGeneratorScreen::setCardEncoder(CardEncoder encoder)
{
    encoderSlot() = std::move(encoder);
}

// ==== Building =============================================================================

IdCardGeneratorScreen::IdCardGeneratorScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("idCardGeneratorScreen"));
    const std::optional<AppUser> &user = m_auth->user();
    // The signed-in user's own colour tints the bar; without a user the brand colour stands in.
    const QColor accent = user ? QColor::fromRgba(user->primaryColor) : Palette::brand.pick();
    m_bar = new TopBar(QStringLiteral("ID Card Generator"), true, accent, this);
    popOnBack(m_bar, this);
    m_listAction = new QAction(QStringLiteral("List"), this);
    m_listAction->setObjectName(QStringLiteral("idCardList"));
    QToolButton *list = m_bar->addAction(m_listAction, QStringLiteral("list"));
    list->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_listAction, &QAction::triggered, this, [this] { launch(openList(), QStringLiteral("ID card list")); });
    m_refreshAction = new QAction(QStringLiteral("Refresh students"), this);
    m_refreshAction->setObjectName(QStringLiteral("idCardRefresh"));
    m_refreshAction->setShortcut(QKeySequence::Refresh);
    // Keeps the refresh key to this screen and its children, so a page elsewhere in the same
    // window does not react to it. Such a shortcut works only on an action that was added to a
    // widget of this tree, hence the addAction below.
    m_refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_refreshAction);
    m_bar->addAction(m_refreshAction, QStringLiteral("refresh-cw"));
    connect(m_refreshAction, &QAction::triggered, this, [this] { launch(loadStudents(), QStringLiteral("ID card students")); });

    // The flow and the picture store must exist before the first updateEnabled() and redraw()
    // further down, which use them without a null check.
    m_flow = new StudioFlow(auth, m_api, this);
    m_pictures = new IdCardPictures(this);
    // A picture that arrives later simply runs the whole redraw again, and modelFor() then applies
    // what the store holds.
    connect(m_pictures, &IdCardPictures::arrived, this, &IdCardGeneratorScreen::redraw);
    buildForm();
    auto *formColumn = new QWidget;
    formColumn->setObjectName(QStringLiteral("idCardFormColumn"));
    auto *formLayout = new QVBoxLayout(formColumn);
    formLayout->setContentsMargins(0, 0, 0, 12);
    auto *progress = new QProgressBar(formColumn);
    progress->setObjectName(QStringLiteral("idCardProgress"));
    // An empty range makes Qt show a moving bar with no percentage, as the length of a load is not
    // known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    formLayout->addWidget(progress);
    formLayout->addWidget(m_form);
    formLayout->addWidget(buildActions());
    formLayout->addStretch(1);

    m_preview = new IdCardView;
    m_layout = new IdCardStudioLayout(formColumn, m_preview);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_bar);
    page->addWidget(m_layout, 1);

    // The opening texts: this year's session, the next year's end of March, the school's phone.
    const QDate today = platform::clock().now().date();
    {
        // While this counter is above zero, onValueChanged() ignores the form, so values written
        // by code are not taken for the user's choices. It is a counter and not a flag so that
        // such blocks may nest; each increment needs its decrement.
        ++m_applying;
        // In 2025 this gives the session "2025-2026" and, two lines on, "31 Mar 2026". The year is
        // padded to four digits, and the month text is fixed, so the system language does not
        // change it.
        m_form->setValue("session", Json(ss(QStringLiteral("%1-%2").arg(today.year(), 4, 10, QLatin1Char('0'))
                                                 .arg(today.year() + 1, 4, 10, QLatin1Char('0')))));
        m_form->setValue("valid_till", Json(ss(QStringLiteral("31 Mar %1").arg(today.year() + 1, 4, 10, QLatin1Char('0')))));
        if (user && user->phone)
            m_form->setValue("school_phone", Json(ss(user->phone->trimmed())));
        m_form->setValue("design", Json(ss(idCardDesigns().first())));
        m_form->setValue("staff_role", Json(ss(m_staffRole)));
        m_form->setValue("show_photo", true);
        --m_applying;
    }
    // Connected before the first load is launched at the end of the constructor, otherwise its
    // loadingChanged would be missed.
    connect(this, &IdCardGeneratorScreen::loadingChanged, progress, [this, progress] { progress->setVisible(m_loading); });
    connect(m_form, &FormBuilder::valueChanged, this, &IdCardGeneratorScreen::onValueChanged);
    // The school's name and logo come from the signed-in user, so a change there has to reach the
    // card.
    connect(m_auth, &AuthProvider::changed, this, &IdCardGeneratorScreen::redraw);
    m_flow->lock(m_listAction);
    // The pack and class publish buttons are left out on purpose of this lock: updateEnabled()
    // sets them, because they also depend on the records held.
    m_flow->lock({m_download, m_publish, m_pickPhoto, m_profilePhoto});
    // When the work ends, whether it succeeded or not, the pack panel is closed. The two class
    // buttons are worked out again at both the start and the end.
    connect(m_flow, &StudioFlow::busyChanged, this, [this](bool busy) {
        if (!busy)
            m_packProgress->finish();
        updateEnabled();
    });
    connect(m_flow, &StudioFlow::actionEnded, this, &IdCardGeneratorScreen::actionEnded);

    // Brings the form to a valid state before any data is there: "All classes" as the only class,
    // the staff fields hidden, the class buttons off and a card without a person. The load then
    // fills it in.
    updateClassOptions();
    updatePersonOptions();
    updateShown();
    updateEnabled();
    redraw();
    launch(loadStudents(), QStringLiteral("ID card students"));
}

// The worker holds its own share of the WorkProgress, so the cancel still reaches it after this
// object is gone. Without a running pack the pointer is empty and nothing happens.
IdCardGeneratorScreen::~IdCardGeneratorScreen()
{
    // A pack still being drawn for a closed screen stops; it would write nothing anyway.
    if (m_packWork)
        m_packWork->cancel();
}

// The keys given here tie the form to the rest of the class: onValueChanged() picks its branch by
// them, settings() reads them and updateShown() hides fields by them. A key renamed here must be
// renamed in all of those.
void IdCardGeneratorScreen::buildForm()
{
    m_form = new FormBuilder(QString(), QStringLiteral("idCardFormSubmit"));
    m_form->setObjectName(QStringLiteral("idCardForm"));
    // The form's own submit row is not used; the buttons of buildActions() do the work instead.
    m_form->footer()->hide();

    m_modeSwitch = new SegmentedSwitch({{QStringLiteral("student"), QStringLiteral("Student")},
                                        {QStringLiteral("staff"), QStringLiteral("Staff")}},
                                       QStringLiteral("idCardMode"));
    // The switch is a plain widget and not a form field, so its changes do not come through
    // onValueChanged() and need their own connection.
    connect(m_modeSwitch, &SegmentedSwitch::changed, this, &IdCardGeneratorScreen::chooseMode);
    m_form->addWidget(m_modeSwitch);

    m_form->addField({.kind = FieldKind::dropDown, .key = "class_id", .label = QStringLiteral("Class")});
    m_form->addField({.kind = FieldKind::dropDown, .key = "student_id", .label = QStringLiteral("Student"),
                      .hint = QStringLiteral("Select student")});
    QList<FieldOption> roles;
    // The label is what the user reads; the value is what ends up in m_staffRole and is sent as
    // the role when the staff are loaded.
    for (const StaffRole &role : staffRoles())
        roles.append({Json(ss(role.value)), role.label});
    m_form->addField({.kind = FieldKind::dropDown, .key = "staff_role", .label = QStringLiteral("Staff Role"), .options = roles});
    m_form->addField({.kind = FieldKind::dropDown, .key = "staff_id", .label = QStringLiteral("Staff Member"),
                      .hint = QStringLiteral("Select staff member")});
    m_form->addField({.kind = FieldKind::dropDown, .key = "design", .label = QStringLiteral("Design"),
                      .options = textOptions(idCardDesigns())});

    m_orientationSwitch = new SegmentedSwitch({{QStringLiteral("Portrait"), QStringLiteral("Portrait")},
                                               {QStringLiteral("Landscape"), QStringLiteral("Landscape")}},
                                              QStringLiteral("idCardOrientation"));
    // Nothing stores the orientation: settings() reads it from the switch on every redraw, so a
    // redraw is all a change needs.
    connect(m_orientationSwitch, &SegmentedSwitch::changed, this, &IdCardGeneratorScreen::redraw);
    m_form->addWidget(m_orientationSwitch);

    m_form->addField({.kind = FieldKind::toggle, .key = "show_photo", .label = QStringLiteral("Show student photo"),
                      .hint = QStringLiteral("Uses uploaded student profile photo")});
    m_form->addField({.kind = FieldKind::toggle, .key = "back_side", .label = QStringLiteral("Add ID card back side"),
                      .hint = QStringLiteral("School logo, name and address")});

    // Holds only the line and the heading. The four toggles that follow are separate form fields,
    // which is why updateShown() has to show or hide them one by one as well.
    m_staffDetails = new QWidget;
    m_staffDetails->setObjectName(QStringLiteral("idCardStaffDetails"));
    {
        auto *column = new QVBoxLayout(m_staffDetails);
        column->setContentsMargins(0, 4, 0, 4);
        auto *rule = new QFrame(m_staffDetails);
        rule->setFrameShape(QFrame::HLine);
        column->addWidget(rule);
        auto *heading = new QLabel(QStringLiteral("Staff Details to Show"), m_staffDetails);
        heading->setObjectName(QStringLiteral("idCardStaffHeading"));
        setTextStyle(heading, Type::bodyStrong);
        column->addWidget(heading);
    }
    m_form->addWidget(m_staffDetails);
    const std::pair<const char *, const char *> flags[] = {{"staff_dob", "Show D.O.B"},
                                                           {"staff_subject", "Show Subject"},
                                                           {"staff_class", "Show Class"},
                                                           {"staff_qualification", "Show Qualification"}};
    for (const auto &[key, text] : flags)
        m_form->addField({.kind = FieldKind::toggle, .key = key, .hint = QString::fromLatin1(text)});

    m_photoRow = new QWidget;
    {
        auto *row = new QHBoxLayout(m_photoRow);
        row->setContentsMargins(0, 4, 0, 4);
        // Created without a text: updateShown() writes it, since the wording depends on whether a
        // photo has been picked.
        m_pickPhoto = new QPushButton(m_photoRow);
        m_pickPhoto->setObjectName(QStringLiteral("idCardPickPhoto"));
        m_pickPhoto->setProperty("variant", QStringLiteral("outlined"));
        m_pickPhoto->setIcon(icons::pixmapByName(QStringLiteral("image"), Palette::brand.pick(), 18));
        connect(m_pickPhoto, &QPushButton::clicked, this, [this] { launch(pickCardPhoto(), QStringLiteral("ID card photo")); });
        m_profilePhoto = new QPushButton(QStringLiteral("Use profile photo"), m_photoRow);
        m_profilePhoto->setObjectName(QStringLiteral("idCardProfilePhoto"));
        m_profilePhoto->setProperty("variant", QStringLiteral("text"));
        // The order matters: updateShown() looks at the path that dropCardPhoto() has just
        // cleared, and so hides this button and resets the text of the other one.
        connect(m_profilePhoto, &QPushButton::clicked, this, [this] {
            dropCardPhoto();
            updateShown();
            redraw();
        });
        row->addWidget(m_pickPhoto, 1);
        row->addWidget(m_profilePhoto);
    }
    m_form->addWidget(m_photoRow);

    m_form->addField({.kind = FieldKind::text, .key = "session", .label = QStringLiteral("Session")});
    m_form->addField({.kind = FieldKind::text, .key = "valid_till", .label = QStringLiteral("Valid Till")});
    m_form->addField({.kind = FieldKind::text, .key = "school_phone", .label = QStringLiteral("School Mobile")});
    m_form->addField({.kind = FieldKind::text, .key = "parent_phone", .label = QStringLiteral("Parent Mobile")});
    m_form->addField({.kind = FieldKind::multiLine, .key = "address", .label = QStringLiteral("Address"), .lines = 2});
}

QWidget *IdCardGeneratorScreen::buildActions()
{
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("idCardActions"));
    auto *column = new QVBoxLayout(actions);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    // Captures the parent, so each button belongs to the actions widget from the start. A filled
    // button keeps the default style and takes the icon colour meant for a filled ground.
    auto button = [actions](const QString &text, const QString &name, const QString &icon, bool filled) {
        auto *b = new QPushButton(text, actions);
        b->setObjectName(name);
        b->setMinimumHeight(40);
        if (!filled)
            b->setProperty("variant", QStringLiteral("outlined"));
        b->setIcon(icons::pixmapByName(icon, filled ? Palette::onFill.pick() : Palette::brand.pick(), 18));
        return b;
    };
    m_download = button(QStringLiteral("Download"), QStringLiteral("idCardDownload"), QStringLiteral("download"), true);
    m_publish = button(QStringLiteral("Publish"), QStringLiteral("idCardPublish"), QStringLiteral("upload-cloud"), false);
    m_pack = button(QStringLiteral("ZIP class"), QStringLiteral("idCardPack"), QStringLiteral("archive"), false);
    m_publishClass = button(QStringLiteral("Publish class"), QStringLiteral("idCardPublishClass"), QStringLiteral("users"), false);
    auto *first = new QHBoxLayout;
    first->addWidget(m_download, 1);
    first->addWidget(m_publish, 1);
    auto *second = new QHBoxLayout;
    second->addWidget(m_pack, 1);
    second->addWidget(m_publishClass, 1);
    column->addLayout(first);
    column->addLayout(second);
    // Has no work of its own until downloadClassPack() gives it a WorkProgress to follow; the
    // busyChanged handler finishes it.
    m_packProgress = new WorkProgressPanel(QStringLiteral("idCardPackProgress"), QStringLiteral("Generating"), actions);
    column->addWidget(m_packProgress);
    connect(m_download, &QPushButton::clicked, this, [this] { launch(download(), QStringLiteral("ID card download")); });
    connect(m_publish, &QPushButton::clicked, this, [this] { launch(publish(), QStringLiteral("ID card publish")); });
    connect(m_pack, &QPushButton::clicked, this, [this] { launch(downloadClassPack(), QStringLiteral("ID card pack")); });
    connect(m_publishClass, &QPushButton::clicked, this, [this] { launch(publishClass(), QStringLiteral("ID card class publish")); });
    return actions;
}

// ==== State ================================================================================

bool IdCardGeneratorScreen::isBusy() const
{
    return m_flow->isBusy();
}

bool IdCardGeneratorScreen::isSideBySide() const
{
    return m_layout->isSideBySide();
}

Records IdCardGeneratorScreen::classStudents() const
{
    // The namespace must be spelled out: inside the class the bare name finds this member, which
    // takes no arguments and hides the free function.
    return documents::classStudents(m_students, m_selectedClassId);
}

// Returns a copy of the chosen record for the current mode, or none. Students are searched in the
// whole school and not just in the selected class, so that one opened from the published list is
// found too.
std::optional<Json> IdCardGeneratorScreen::person() const
{
    if (isStaffMode()) {
        for (const Json &member : m_staff) {
            // Without the empty check, a record that has no id would match "nothing selected", as
            // both sides would be empty strings.
            if (!m_selectedStaffId.isEmpty() && idCardField(member, {"id"}) == m_selectedStaffId)
                return member;
        }
        return std::nullopt;
    }
    for (const Json &student : m_students) {
        if (!m_selectedStudentId.isEmpty() && studentIdOf(student) == m_selectedStudentId)
            return student;
    }
    return std::nullopt;
}

// Decides which single record may carry the typed Parent Mobile text and the picked photo. When a
// whole class is drawn it is asked for each record, so those two do not spread to the others.
bool IdCardGeneratorScreen::isSelected(const Json &record) const
{
    if (isStaffMode())
        return !m_selectedStaffId.isEmpty() && idCardField(record, {"id"}) == m_selectedStaffId;
    return !m_selectedStudentId.isEmpty() && studentIdOf(record) == m_selectedStudentId;
}

// Reads the form afresh on each call and keeps nothing. Whoever needs the same settings for
// several cards should call it once and reuse the result.
IdCardSettings IdCardGeneratorScreen::settings() const
{
    IdCardSettings s;
    s.design = m_form->text("design");
    // The design may be unset in the form; the first design of the list is then used, the same one
    // the constructor selects.
    if (s.design.isEmpty())
        s.design = idCardDesigns().first();
    s.portrait = m_orientationSwitch->value() == QLatin1String("Portrait");
    const Json values = m_form->values();
    auto flag = [&values](const char *key) { return json::isTrue(json::find(values, key)); };
    s.showPhoto = flag("show_photo");
    s.includeBackSide = flag("back_side");
    s.showStaffSubject = flag("staff_subject");
    s.showStaffClass = flag("staff_class");
    s.showStaffQualification = flag("staff_qualification");
    s.showStaffDob = flag("staff_dob");
    // Name and logo cannot be edited here: they follow the signed-in user, unlike the school phone
    // and address, which are form texts.
    const IdCardSchool school = signedInSchool(m_auth);
    s.schoolName = school.name;
    s.logoUrl = school.logoUrl;
    s.session = m_form->text("session");
    s.validTill = m_form->text("valid_till");
    s.address = m_form->text("address");
    s.schoolPhone = m_form->text("school_phone");
    s.parentPhone = m_form->text("parent_phone");
    return s;
}

QString IdCardGeneratorScreen::logoUrl() const
{
    return signedInSchool(m_auth).logoUrl;
}

IdCardModel IdCardGeneratorScreen::modelFor(const Json &person) const
{
    // Staff never get the picked photo, even if one is still held from student mode: a null image
    // is passed for them.
    const bool selected = isSelected(person);
    // The picked photo belongs to the student it was picked for (cleared on another choice).
    const QImage photo = !isStaffMode() && selected ? m_cardPhoto : QImage();
    IdCardModel model = designerCardModel(settings(), person, selected, photo, ThemeProvider::isDark());
    // Must come after the model is built, because the store works on the model's own picture
    // fields.
    m_pictures->apply(model, logoUrl());
    return model;
}

const IdCardModel &IdCardGeneratorScreen::shownModel() const
{
    return m_preview->model();
}

// The person's card with the photo and the logo fetched first.
QCoro::Task<IdCardModel> IdCardGeneratorScreen::modelWithPictures(Json person)
{
    // Not a coroutine itself: modelFor() runs at the call, so the card takes the form as it is at
    // that moment, and later edits do not change a card whose pictures are still being fetched.
    return m_pictures->withPictures(modelFor(person), logoUrl());
}

// With nobody selected an empty record is drawn, so the design and the school details stay visible
// while the form is filled in.
void IdCardGeneratorScreen::redraw()
{
    const Json shown = person().value_or(Json::object());
    IdCardModel model = modelFor(shown);
    // Asks for the pictures without waiting. The card is shown at once with what is there, and the
    // arrived signal leads back here when more has come.
    m_pictures->request(cardPhotoUrl(model));
    m_pictures->request(logoUrl());
    m_preview->setModel(std::move(model));
}

void IdCardGeneratorScreen::toastError(const QString &text) const
{
    AppFeedback::showMessage(text, MessageKind::failure);
}

// ==== Form =================================================================================

void IdCardGeneratorScreen::onValueChanged(const QString &key)
{
    // Set by the code's own writes to the form. Without this check, refilling the options could
    // run a choose method in the middle of an update and overwrite the selection being restored.
    if (m_applying > 0)
        return;
    const Json values = m_form->values();
    // Only the changed key is looked up. A key missing from the values and a null both give the
    // empty string, which for class_id means all classes.
    const Json *chosen = json::find(values, ss(key));
    const QString value = chosen ? jsonText(*chosen) : QString();
    if (key == QLatin1String("class_id"))
        chooseClass(value);
    else if (key == QLatin1String("student_id"))
        chooseStudent(value);
    else if (key == QLatin1String("staff_id"))
        chooseStaff(value);
    else if (key == QLatin1String("staff_role")) {
        // Choosing the same role again, or none, keeps the staff already loaded and saves a
        // request.
        if (!value.isEmpty() && value != m_staffRole) {
            m_staffRole = value;
            launch(loadStaff(), QStringLiteral("ID card staff"));
        }
    } else {
        redraw(); // the switches, the design and the texts: the card follows every change
    }
}

void IdCardGeneratorScreen::chooseMode(const QString &mode)
{
    if (mode == m_mode)
        return;
    // Set before the switch is written, so that a change signal coming back from the switch ends
    // at the comparison above.
    m_mode = mode;
    m_modeSwitch->setValue(mode);
    // Staff are fetched when they are first needed. If the list is still empty, for example after
    // a failed load, going back to staff mode tries again.
    if (isStaffMode() && m_staff.empty())
        launch(loadStaff(), QStringLiteral("ID card staff"));
    // The same text field serves both modes, so it is taken again from the person who is now
    // shown.
    syncParentPhone();
    updateShown();
    updateEnabled();
    redraw();
}

// The class id has to be stored first, because selectFirstOfClass() filters by it. The phone comes
// after the new student is chosen and before redraw(), which reads it from the form.
void IdCardGeneratorScreen::chooseClass(const QString &classId)
{
    m_selectedClassId = classId;
    selectFirstOfClass();
    updatePersonOptions();
    syncParentPhone();
    updateShown();
    updateEnabled();
    redraw();
}

// A class without students clears the selection, so the card never shows somebody from the class
// chosen before.
void IdCardGeneratorScreen::selectFirstOfClass()
{
    const Records shown = classStudents();
    selectStudent(shown.empty() ? QString() : studentIdOf(shown.front()));
}

// Class changes, reloads and direct choices all set the student here, so the photo rule holds for
// each of them. Setting the same id again keeps the photo, so a refresh that ends on the same
// student does not lose it.
void IdCardGeneratorScreen::selectStudent(const QString &studentId)
{
    // The picked photo belongs to the student it was picked for.
    if (studentId != m_selectedStudentId)
        dropCardPhoto();
    m_selectedStudentId = studentId;
}

// Path and image are cleared together: the button texts go by the path and the card by the image,
// and the two must agree.
void IdCardGeneratorScreen::dropCardPhoto()
{
    m_cardPhotoPath.clear();
    m_cardPhoto = QImage();
}

// The class stays as it is, so neither the option lists nor the class buttons need an update; only
// what hangs on the person is renewed.
void IdCardGeneratorScreen::chooseStudent(const QString &studentId)
{
    selectStudent(studentId);
    syncParentPhone();
    updateShown();
    redraw();
}

// No field's visibility depends on which staff member is chosen, so updateShown() is not needed.
void IdCardGeneratorScreen::chooseStaff(const QString &staffId)
{
    m_selectedStaffId = staffId;
    syncParentPhone();
    redraw();
}

void IdCardGeneratorScreen::editStudent(const QString &studentId)
{
    if (studentId.trimmed().isEmpty())
        return;
    // Selecting comes before the options are rebuilt, since updatePersonOptions() looks at the
    // selected student to decide whether an entry from outside the class has to be added.
    chooseStudent(studentId.trimmed());
    updatePersonOptions();
}

// The Parent Mobile text belongs to the person it was taken from: a person without a phone
// clears it.
void IdCardGeneratorScreen::syncParentPhone()
{
    // With nobody selected the empty record gives an empty phone, so the text of the previous
    // person does not remain on the next card.
    const QString phone = parentPhoneOf(person().value_or(Json::object()));
    ++m_applying;
    m_form->setValue("parent_phone", Json(ss(phone)));
    --m_applying;
}

// The empty value stands for all classes, the same as an empty m_selectedClassId. A class without
// an id is left out, because choosing it could not be told from choosing all.
void IdCardGeneratorScreen::updateClassOptions()
{
    QList<FieldOption> options{{Json(""), QStringLiteral("All classes")}};
    for (const Json &schoolClass : m_classes) {
        const QString id = classIdOf(schoolClass);
        if (!id.isEmpty())
            options.append({Json(ss(id)), classLabel(&schoolClass)});
    }
    // New options may disturb the field's value, so the choice is written again afterwards, both
    // under the guard that keeps onValueChanged() out.
    ++m_applying;
    m_form->setOptions("class_id", options);
    m_form->setValue("class_id", Json(ss(m_selectedClassId)));
    --m_applying;
}

// Fills both person lists whatever the mode, so chooseMode() only has to show the other field and
// need not rebuild anything.
void IdCardGeneratorScreen::updatePersonOptions()
{
    QList<FieldOption> students;
    for (const Json &student : classStudents()) {
        const QString id = studentIdOf(student);
        if (!id.isEmpty())
            students.append({Json(ss(id)), recordName(student)});
    }
    // A student chosen from the published list may stand outside the selected class.
    if (const std::optional<Json> shown = person(); shown && !isStaffMode()) {
        // If class 5 is selected and a student of class 7 is opened from the list, the loop finds
        // no entry for that student, and one is added at the end. Without it the drop-down could
        // not show the current choice.
        bool listed = false;
        for (const FieldOption &option : students)
            listed = listed || jsonText(option.value) == m_selectedStudentId;
        if (!listed)
            students.append({Json(ss(m_selectedStudentId)), recordName(*shown)});
    }
    QList<FieldOption> staff;
    for (const Json &member : m_staff) {
        const QString id = idCardField(member, {"id"});
        if (!id.isEmpty())
            staff.append({Json(ss(id)), recordName(member)});
    }
    ++m_applying;
    m_form->setOptions("student_id", students);
    // No selection is written as null and not as an empty string, as no option here has an empty
    // value; the class list differs, where empty is a real choice.
    m_form->setValue("student_id", m_selectedStudentId.isEmpty() ? Json() : Json(ss(m_selectedStudentId)));
    m_form->setOptions("staff_id", staff);
    m_form->setValue("staff_id", m_selectedStaffId.isEmpty() ? Json() : Json(ss(m_selectedStaffId)));
    --m_applying;
}

// Sets visibility and wording only and changes no selection, so it can be called again at any
// time. Call it after the mode, the classes or the picked photo change.
void IdCardGeneratorScreen::updateShown()
{
    const bool staffMode = isStaffMode();
    // The class list stays hidden until classes have arrived, as it would offer nothing but "All
    // classes".
    m_form->setShown("class_id", !staffMode && !m_classes.empty());
    m_form->setShown("student_id", !staffMode);
    m_form->setShown("staff_role", staffMode);
    m_form->setShown("staff_id", staffMode);
    m_form->setShown("parent_phone", !staffMode);
    m_form->setLabel("show_photo", staffMode ? QStringLiteral("Show staff photo") : QStringLiteral("Show student photo"));
    // The toggle shows its hint as its own text, apart from the label set above, so both have to
    // be changed. The cast gives null if the field is not a button, and the text is then left
    // alone.
    if (auto *toggle = qobject_cast<QAbstractButton *>(m_form->fieldWidget("show_photo")))
        toggle->setText(QStringLiteral("Uses uploaded %1 profile photo").arg(staffMode ? QStringLiteral("staff") : QStringLiteral("student")));
    m_staffDetails->setVisible(staffMode);
    for (const char *key : {"staff_dob", "staff_subject", "staff_class", "staff_qualification"})
        m_form->setShown(key, staffMode);
    m_photoRow->setVisible(!staffMode);
    m_pickPhoto->setText(m_cardPhotoPath.isEmpty() ? QStringLiteral("Upload photo for this card") : QStringLiteral("Change card photo"));
    m_profilePhoto->setVisible(!m_cardPhotoPath.isEmpty());
    // Cards are published for students only; publish() and publishClass() refuse staff mode
    // themselves as well.
    m_publish->setVisible(!staffMode);
    m_publishClass->setVisible(!staffMode);
    m_pack->setText(staffMode ? QStringLiteral("ZIP role") : QStringLiteral("ZIP class"));
}

// The list, Download, Publish and the photo buttons follow the flow's lock alone; the pack and
// the class publish also need someone to draw.
void IdCardGeneratorScreen::updateEnabled()
{
    const bool busy = isBusy();
    // Switched off during a staff load too, since both loads share m_loading.
    m_refreshAction->setEnabled(!m_loading);
    // In staff mode the pack holds the loaded role, otherwise the students of the selected class,
    // the same choice that downloadClassPack() makes.
    const bool packable = isStaffMode() ? !m_staff.empty() : !classStudents().empty();
    m_pack->setEnabled(!busy && packable);
    m_publishClass->setEnabled(!busy && !classStudents().empty());
}

// ==== Loads ================================================================================

QCoro::Task<> IdCardGeneratorScreen::loadStudents()
{
    // Without a user or a token it ends before the loading state is touched, so there is nothing
    // to undo on that way out.
    const QString bearer = m_flow->token();
    if (!m_auth->user() || bearer.isEmpty())
        co_return;
    // The screen may be closed while the request runs. The guard lives in the coroutine and turns
    // null then, so it can be tested when the screen's own members can no longer be read.
    QPointer<IdCardGeneratorScreen> alive(this);
    m_loading = true;
    updateEnabled();
    emit loadingChanged();
    // The class picker fills as soon as the classes are there.
    const StudioFlow::ClassesArrived classesArrived = [this](const Records &classes) {
        // Classes come ahead of the students, so the picker can already be used while the second
        // part of the load runs.
        m_classes = classes;
        updateClassOptions();
        updateShown();
    };
    QCoro::Task<StudioFlow::StudentLists> loading = m_flow->loadStudents(bearer, classesArrived);
    StudioFlow::StudentLists lists = co_await std::move(loading);
    // A result that is no longer current is dropped as a whole, and m_loading is left alone
    // because it is not this load's to clear.
    if (!alive || !lists.current)
        co_return;
    m_loading = false;
    // After a failure the students held so far and the selection stay; only the loading state
    // below is ended.
    if (lists.ok) {
        m_students = std::move(lists.students);
        // A class that the new list no longer holds falls back to all classes. This has to happen
        // before the first student is picked, or the filter would find nobody.
        if (!selectedClass(m_classes, m_selectedClassId))
            m_selectedClassId.clear();
        // A reload goes back to the first student of the class, not to the one who was chosen
        // before.
        selectFirstOfClass();
        updateClassOptions();
        updatePersonOptions();
        syncParentPhone();
    }
    updateShown();
    updateEnabled();
    redraw();
    emit loadingChanged();
    emit studentsLoaded();
}

QCoro::Task<> IdCardGeneratorScreen::loadStaff()
{
    const QString bearer = m_flow->token();
    if (bearer.isEmpty())
        co_return;
    QPointer<IdCardGeneratorScreen> alive(this);
    // Numbers the loads so that only the latest counts. If the role is changed twice quickly and
    // the first answer comes last, its number is no longer current and it cannot replace the newer
    // staff.
    const quint64 load = m_staffLoads.next();
    m_loading = true;
    updateEnabled();
    emit loadingChanged();
    // A share of the service of its own keeps it alive through the wait, even if the screen that
    // also holds it is closed.
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString role = m_staffRole;
    try {
        Records staff = co_await api->getAdminUsers(bearer, role);
        if (!alive || !m_staffLoads.isCurrent(load))
            co_return;
        m_staff = std::move(staff);
        // A reload keeps the chosen member if the new list still has that id. Otherwise the first
        // member is chosen, or nobody when the list is empty, which is the usual case after a
        // change of role.
        bool listed = false;
        for (const Json &member : m_staff)
            listed = listed || (!m_selectedStaffId.isEmpty() && idCardField(member, {"id"}) == m_selectedStaffId);
        if (!listed)
            m_selectedStaffId = m_staff.empty() ? QString() : idCardField(m_staff.front(), {"id"});
        m_loading = false;
        updatePersonOptions();
        syncParentPhone();
    } catch (...) {
        // The same test as on success: an outdated load that fails shows no message and leaves the
        // loading state to the newer one.
        if (!alive || !m_staffLoads.isCurrent(load))
            co_return;
        m_loading = false;
        toastError(QStringLiteral("Unable to load staff: ") + describeException(std::current_exception()));
    }
    // Reached after both success and failure, so the buttons, the card and the two signals follow
    // in either case.
    updateEnabled();
    redraw();
    emit loadingChanged();
    emit staffLoaded();
}

QCoro::Task<> IdCardGeneratorScreen::pickCardPhoto()
{
    QPointer<IdCardGeneratorScreen> alive(this);
    // Remembered before the dialog opens, because the selection can change while it is up, for
    // instance when a running load finishes.
    const QString forStudent = m_selectedStudentId;
    PickFilesOptions options;
    options.type = PickFileType::image;
    options.dialogTitle = QStringLiteral("Select ID Card Photo");
    QCoro::Task<std::optional<QList<PickedFile>>> picking = AuthProvider::pickFilesSafe(options);
    const std::optional<QList<PickedFile>> picked = co_await std::move(picking);
    // Covers a closed screen, a dismissed dialog and a file that has no local path; in each case
    // the earlier photo stays.
    if (!alive || !picked || picked->isEmpty() || picked->first().path.isEmpty())
        co_return;
    // A photo picked while another student was chosen belongs to nobody now.
    if (forStudent != m_selectedStudentId)
        co_return;
    const QImage photo(picked->first().path);
    m_cardPhotoPath = picked->first().path;
    m_cardPhoto = photo;
    // Picking a photo also turns the photo on, as it would not be seen otherwise. The guard holds
    // back the redraw this would cause; one follows below, after the buttons are set.
    ++m_applying;
    m_form->setValue("show_photo", true);
    --m_applying;
    updateShown();
    redraw();
}

QCoro::Task<> IdCardGeneratorScreen::openList()
{
    Navigator *navigator = Navigator::instance();
    // Without a navigator there is nowhere to open the list, and during other work the screen
    // stays where it is.
    if (!navigator || isBusy())
        co_return;
    QPointer<IdCardGeneratorScreen> alive(this);
    auto *list = new PublishedDocumentsListScreen(*m_auth, {QStringLiteral("ID Card List"), QStringLiteral("id card"),
                                                            QStringLiteral("No ID cards published yet."), true, false,
                                                            idCardRedrawFor(m_auth)});
    QCoro::Task<QVariant> opening = navigator->pushWidget(list, QStringLiteral("/id-cards/list"));
    const QVariant result = co_await std::move(opening);
    // The list page closes with the id of the student whose card is to be edited, or with an empty
    // result when it was only left.
    if (alive && !result.toString().trimmed().isEmpty())
        editStudent(result.toString());
}

// ==== Files ================================================================================

// The format sheet: "PDF" or "JPG", none when dismissed.
QCoro::Task<std::optional<QString>> IdCardGeneratorScreen::chooseFormat()
{
    FormatSheetSetup setup;
    setup.rows = {FormatRow::pdf(), FormatRow::jpg()};
    setup.namePrefix = QStringLiteral("idCardFormat");
    QCoro::Task<std::optional<QString>> picking = pickFormat(std::move(setup));
    // Waits for the sheet and passes its answer on unchanged; none means that it was dismissed,
    // and the callers then stop without a message.
    co_return co_await std::move(picking);
}

QCoro::Task<> IdCardGeneratorScreen::download()
{
    if (isBusy())
        co_return;
    QPointer<IdCardGeneratorScreen> alive(this);
    QCoro::Task<std::optional<QString>> picking = chooseFormat();
    const std::optional<QString> format = co_await std::move(picking);
    // The sheet waits for the user, so the screen may have gone meanwhile. Whether other work has
    // started is checked again in saveCard().
    if (!format || !alive)
        co_return;
    QCoro::Task<std::optional<QString>> saving = saveCard(*format);
    co_await std::move(saving);
}

namespace {

// One card's file: the model with its pictures, painted and encoded on a worker, written.
QCoro::Task<QString> writeCardFile(QCoro::Task<IdCardModel> preparing, QString extension, QString name)
{
    // Works on its parameters alone and never on the screen. They were passed by value, so they
    // live in the coroutine as long as it runs.
    const IdCardModel model = co_await std::move(preparing);
    // Model and extension are copied into the job, so the worker thread shares no data with the
    // window's thread.
    auto encode = [model, extension]() {
        const QImage card = renderIdCard(model, kIdCardFileRatio);
        // A failed drawing is thrown out through the awaited task, so the write below is not
        // reached and no empty file is left behind.
        if (card.isNull())
            throw IdCardFileError(QStringLiteral("Could not create ID card image"));
        // The page takes its size from the orientation and the back side, the same two settings
        // that shape the drawn card.
        return encodeCard(card, extension, idCardSize(model.portrait, model.includeBackSide));
    };
    QCoro::Task<QByteArray> encoding = runOnWorker(std::move(encode));
    const QByteArray bytes = co_await std::move(encoding);
    co_return writeDownloadFile(name, bytes);
}

// The pack's ZIP: every card waits for its own pictures, then all are drawn on a worker, so the
// window stays live; Cancel stops it before anything is written (an empty path), which the
// studio, while it is there, says.
QCoro::Task<QString> writePackFile(std::vector<QCoro::Task<IdCardModel>> preparing, QStringList names, QString extension,
                                   QString packName, std::shared_ptr<WorkProgress> progress, QPointer<QObject> studio)
{
    try {
        std::vector<IdCardPackEntry> jobs;
        jobs.reserve(preparing.size());
        // Waits in list order, so job i gets name i. The tasks were all created beforehand, so
        // their pictures can load side by side, and one that has finished is not waited for again.
        for (size_t i = 0; i < preparing.size(); ++i) {
            IdCardModel model = co_await std::move(preparing[i]);
            jobs.push_back({std::move(model), names.at(qsizetype(i))});
        }
        // A cancel during the picture phase ends here, before any drawing begins.
        progress->throwIfCancelled();
        // The job owns the models and a share of the progress. The raw pointer handed to
        // packIdCards() therefore stays valid even when the screen has dropped its share.
        auto encode = [jobs = std::move(jobs), extension, progress]() {
            return packIdCards(jobs, extension, encodeCard, progress.get());
        };
        QCoro::Task<QByteArray> packing = runOnWorker(std::move(encode));
        const QByteArray zip = co_await std::move(packing);
        // A Cancel pressed while the last card was drawn still writes nothing.
        progress->throwIfCancelled();
        co_return writeDownloadFile(packName, zip);
    } catch (const WorkCancelled &) {
        // The pointer is null once the screen is closed, and the cancel that its destructor sent
        // then passes without a message.
        if (studio)
            AppFeedback::showMessage(QStringLiteral("The ZIP was cancelled; no file was written"), MessageKind::refusal);
    }
    co_return QString();
}

} // namespace

QCoro::Task<std::optional<QString>> IdCardGeneratorScreen::saveCard(QString format)
{
    // Copied now, so the file is made for the person shown at this moment, even if the selection
    // moves on before the work starts.
    const std::optional<Json> shown = person();
    if (!shown) {
        AppFeedback::showMessage(QStringLiteral("Select a student first"), MessageKind::refusal);
        co_return std::nullopt;
    }
    // Checked here as well as in download(), because other work may have begun while the format
    // sheet was open.
    if (isBusy())
        co_return std::nullopt;
    const QString extension = idCardFileExtension(format);
    const QString failurePrefix = extension == QLatin1String("jpg") ? QStringLiteral("Unable to save JPG: ")
                                                                     : QStringLiteral("Unable to save PDF: ");
    // Built once, stamp included, so the file and the message about it carry the same name.
    const QString name = idCardFileName(*shown, extension, fileStamp());
    // The pictures are asked for when the work starts, the screen being there then.
    const StudioFlow::FileWork work = [this, person = *shown, extension, name] {
        return writeCardFile(modelWithPictures(person), extension, name);
    };
    QCoro::Task<std::optional<QString>> writing = m_flow->writeFile(work, failurePrefix, {name, QStringLiteral("ID Card Saved")});
    co_return co_await std::move(writing);
}

QCoro::Task<> IdCardGeneratorScreen::downloadClassPack()
{
    if (isBusy())
        co_return;
    const bool staffMode = isStaffMode();
    // A copy taken before the sheet opens: the pack holds the people who were listed when the
    // button was pressed, and a reload in the meantime does not alter it.
    const Records records = staffMode ? m_staff : classStudents();
    if (records.empty()) {
        AppFeedback::showMessage(staffMode ? QStringLiteral("Select a role with staff members first")
                                           : QStringLiteral("Select a class with students first"),
                                 MessageKind::refusal);
        co_return;
    }
    QPointer<IdCardGeneratorScreen> alive(this);
    QCoro::Task<std::optional<QString>> picking = chooseFormat();
    const std::optional<QString> format = co_await std::move(picking);
    // Busy is tested a second time because the sheet gave other work the chance to start.
    if (!format || !alive || isBusy())
        co_return;
    const QString extension = idCardFileExtension(*format);
    // With no class selected the label is "All_Classes", so the name becomes
    // "ID_Cards_All_Classes_<stamp>.zip".
    const QString packName = idCardPackName(selectedClass(m_classes, m_selectedClassId), fileStamp());
    // One name for each record in the same order, as writePackFile() pairs them by index. Two
    // records without a name would both give "ID_Card_Student.jpg"; uniqueEntryNames() makes the
    // second "ID_Card_Student_2.jpg".
    QStringList names;
    for (const Json &record : records)
        names.append(idCardEntryName(record, extension));
    names = uniqueEntryNames(names);
    // The total is the number of cards, so a class of 30 counts to 30. It is shared by this
    // coroutine, the worker and the panel.
    auto progress = std::make_shared<WorkProgress>(int(records.size()));
    // Every picture is asked for at once when the work starts; each card waits for its own.
    const StudioFlow::FileWork work = [this, records, names, extension, packName, progress] {
        // Kept in the member only from the start of the work, so that the destructor can cancel a
        // pack that is really running.
        m_packWork = progress;
        m_packProgress->follow(progress);
        std::vector<QCoro::Task<IdCardModel>> preparing;
        preparing.reserve(records.size());
        for (const Json &record : records)
            preparing.push_back(modelWithPictures(record));
        return writePackFile(std::move(preparing), names, extension, packName, progress, QPointer<QObject>(this));
    };
    QCoro::Task<std::optional<QString>> writing =
        m_flow->writeFile(work, QStringLiteral("Unable to create class file: "), {packName, QStringLiteral("Class ID Cards ZIP")});
    co_await std::move(writing);
    if (!alive)
        co_return;
    // Cleared only if it is still this pack's progress. The flow is free again by now and another
    // pack may have stored its own, which must stay cancellable.
    if (m_packWork == progress)
        m_packWork.reset();
}

// ==== Publishing ===========================================================================

QCoro::Task<> IdCardGeneratorScreen::publish()
{
    const QString bearer = m_flow->token();
    // Trimmed, so an id made only of spaces is refused below like a missing one.
    const QString studentId = m_selectedStudentId.trimmed();
    if (isBusy() || isStaffMode() || bearer.isEmpty())
        co_return;
    if (studentId.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Select a student first"), MessageKind::refusal);
        co_return;
    }
    const Json shown = person().value_or(Json::object());
    // The last argument marks the person as selected, so the payload takes the Parent Mobile text
    // from the form and not the phone of the record.
    QCoro::Task<bool> publishing =
        m_flow->publish(QStringLiteral("id_card"), {{studentId, idCardTitle(shown), idCardRenderPayload(settings(), shown, true)}},
                        {QStringLiteral("ID card content published."), QStringLiteral("Unable to publish ID card: ")});
    co_await std::move(publishing);
}

QCoro::Task<> IdCardGeneratorScreen::publishClass()
{
    const QString bearer = m_flow->token();
    const Records records = classStudents();
    if (isBusy() || isStaffMode() || bearer.isEmpty() || records.empty())
        co_return;
    // Read once before the loop, so every card of the class gets the same session, design and
    // address.
    const IdCardSettings current = settings();
    // One request at a time; each record carries its own phone.
    std::vector<StudioFlow::Publication> documents;
    // Students without an id are passed over, as a publication is addressed by it. Only the record
    // that is selected in the form takes the typed phone; the rest use their own.
    for (const Json &record : records) {
        const QString id = studentIdOf(record);
        if (!id.isEmpty())
            documents.push_back({id, idCardTitle(record), idCardRenderPayload(current, record, isSelected(record))});
    }
    QCoro::Task<bool> publishing =
        m_flow->publish(QStringLiteral("id_card"), std::move(documents),
                        {QStringLiteral("Class ID card content published."), QStringLiteral("Unable to publish class ID cards: ")});
    co_await std::move(publishing);
}

} // namespace qb
