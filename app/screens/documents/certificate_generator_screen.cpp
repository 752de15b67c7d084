/*
 * Builds the certificate studio: a form beside a live preview, with actions that write a PDF or
 * JPG or publish the certificate. model() gathers the fields, mark rows, signature and logo into
 * one CertificateModel, which the preview, the files and the published payload share. User changes
 * go through onValueChanged, which may set further fields before it redraws. Code that sets fields
 * itself raises m_applying meanwhile, so that its changes start no reactions and no half-set state
 * is drawn. Class and student choices work on the rows loadStudents fetched, and m_flow holds the
 * busy state of the actions.
 */
#include "screens/documents/certificate_generator_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/worker.h"
#include "platform/platform.h"
#include "screens/documents/certificate_files.h"
#include "screens/documents/certificate_mark_rows.h"
#include "screens/documents/certificate_page.h"
#include "screens/documents/certificate_payload.h"
#include "screens/documents/certificate_preview.h"
#include "screens/documents/certificate_signature_tile.h"
#include "screens/documents/certificate_studio_rules.h"
#include "screens/documents/document_redraws.h"
#include "screens/documents/document_tool_parts.h"
#include "screens/documents/published_documents_list_screen.h"
#include "screens/documents/student_documents_screens.h"
#include "screens/documents/studio_flow.h"
#include "services/pdf/pdf_image_page.h"
#include "services/school_api_service.h"
#include "widgets/adaptive_split.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/chip_label.h"
#include "widgets/elided_label.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/format_sheet.h"
#include "widgets/network_image.h"
#include "widgets/progress_ring.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace documents;

namespace {

const QString kDateShown = QStringLiteral("dd MMM yyyy");
const QString kAllClasses = QStringLiteral("All classes");
const QString kRequired = QStringLiteral("Required");
constexpr char32_t kFileText = 0xE967;

// The form looks its fields up by std::string, while this screen names them by QString.
std::string key(const QString &name)
{
    return name.toStdString();
}

QLabel *sectionTitle(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    setTextStyle(label, Type::title);
    return label;
}

} // namespace

// ==== Route ==============================================================================

QWidget *CertificateGeneratorScreen::forRoute(AuthProvider &auth)
{
    // There is no default case, so a compiler can warn when a new access value is not handled;
    // notForRole leaves the switch for the panel below.
    switch (certificatesAccess(auth.user())) {
    case CertificatesAccess::studio:
        return new CertificateGeneratorScreen(auth);
    case CertificatesAccess::parentsList:
        return new StudentCertificatesScreen(auth);
    case CertificatesAccess::notForRole:
        break;
    }
    return roleUnavailablePanel(QStringLiteral("certificatesRolePanel"), QStringLiteral("Certificate Generator"), QStringLiteral("The certificate tools are for school staff."), kFileText);
}

// ==== Building ===========================================================================

CertificateGeneratorScreen::CertificateGeneratorScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("certificateGeneratorScreen"));
    // Set before the opening state further down, which derives the certificate number, the session
    // and the shown date from this one moment.
    m_issuedOn = platform::clock().now();

    const std::optional<AppUser> &user = m_auth->user();
    const QColor accent = user ? QColor::fromRgba(user->primaryColor) : Palette::brand.pick(false);
    m_bar = new TopBar(QStringLiteral("Certificate Generator"), true, accent, this);
    popOnBack(m_bar, this);
    m_listAction = new QAction(QStringLiteral("List"), this);
    m_listAction->setObjectName(QStringLiteral("certificateList"));
    QToolButton *list = m_bar->addAction(m_listAction, QStringLiteral("list"));
    list->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_listAction, &QAction::triggered, this, &CertificateGeneratorScreen::openList);
    m_refreshAction = new QAction(QStringLiteral("Refresh students"), this);
    m_refreshAction->setObjectName(QStringLiteral("refreshStudents"));
    m_refreshAction->setShortcut(QKeySequence::Refresh);
    // The shortcut works while the focus is on this screen or inside it. That context needs the
    // action to be added to the screen itself, as the next line does, besides the bar.
    m_refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_refreshAction);
    m_bar->addAction(m_refreshAction, QStringLiteral("refresh-cw"));
    connect(m_refreshAction, &QAction::triggered, this, [this] { launch(loadStudents(), QStringLiteral("certificate students")); });

    m_flow = new StudioFlow(auth, m_api, this);
    buildForm();
    m_preview = new CertificatePreview;
    m_split = new AdaptiveSplit(m_form, m_preview, AdaptiveSplit::Look{});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_split, 1);
    column->addWidget(buildBottomBar());

    // The opening state.
    {
        ++m_applying;
        // valueChanged is not connected yet, so these opening values start no reactions; the
        // redraw at the end of the constructor shows them.
        setField(QStringLiteral("certificate_no"), openingCertificateNumber(m_issuedOn));
        setField(QStringLiteral("session"), academicSession(m_issuedOn.date()));
        setField(QStringLiteral("exam_name"), QStringLiteral("Final Examination"));
        // Stored as text in kDateShown, the same format onValueChanged reads the day back with.
        m_form->setValue("issue_date", Json(m_issuedOn.toString(kDateShown).toStdString()));
        --m_applying;
    }
    // Run by hand, because the default kind and the empty student list send no change that would
    // bring the form into line with them.
    updateResultFields();
    updateStudentOptions();
    m_flow->lock(m_listAction);
    m_flow->lock({m_download});
    m_flow->setButton(m_publish);

    connect(m_form, &FormBuilder::valueChanged, this, &CertificateGeneratorScreen::onValueChanged);
    connect(m_markRows, &MarkRowsEditor::changed, this, &CertificateGeneratorScreen::redraw);
    connect(m_signature, &CertificateSignatureTile::changed, this, [this] {
        redraw();
        emit signatureChanged();
    });
    connect(m_flow, &StudioFlow::actionEnded, this, &CertificateGeneratorScreen::actionEnded);
    // The cache serves other pictures too, so the address is compared before redrawing. model()
    // then finds the logo in the cache.
    connect(&NetworkImageCache::instance(), &NetworkImageCache::loaded, this, [this](const QUrl &url) {
        if (url == QUrl(previewLogoUrl()))
            redraw();
    });
    // A changed user can bring another school name or logo, and both are part of the model.
    connect(m_auth, &AuthProvider::changed, this, [this] {
        syncSchoolLogo();
        redraw();
    });

    syncSchoolLogo();
    // The first drawing needs the preview, the mark rows and the signature tile, since model()
    // reads from the latter two.
    redraw();
    // This and the student load run on after the constructor returns; each brings its result into
    // the form when it ends.
    launch(m_signature->loadSaved(), QStringLiteral("certificate signature"));
    launch(loadStudents(), QStringLiteral("certificate students"));
}

CertificateGeneratorScreen::~CertificateGeneratorScreen() = default;

// The order of the calls is the order on the page. The keys given here are the names by which
// fieldText, setField and onValueChanged reach the fields, so a renamed key must be changed there
// as well.
void CertificateGeneratorScreen::buildForm()
{
    m_form = new FormBuilder(QString(), QStringLiteral("certificateFormSubmit"));
    // Checked only when a file is made, never while typing: the messages stay until the next check.
    m_form->checks()->setClearing(FieldChecks::Clearing::atNextSave);
    m_form->setObjectName(QStringLiteral("certificateForm"));
    // The form's own submit area is not used: validateForFile runs the check when a file is asked
    // for.
    m_form->footer()->hide();
    // One maker for the text fields, so that they share the icon and the message for a missing
    // value.
    const auto text = [](const char *name, const QString &label, bool required = false) {
        FieldDef def{.kind = FieldKind::text, .key = name, .label = label, .required = required};
        def.requiredText = kRequired;
        def.icon = QStringLiteral("edit-3");
        return def;
    };

    m_form->addWidget(buildHeader());

    m_form->addWidget(sectionTitle(QStringLiteral("Certificate"), QStringLiteral("certificateSectionTitle")));
    m_form->beginRow();
    // The first kind in the list is the opening choice; the result fields and the template text
    // follow from it.
    m_form->addField({.kind = FieldKind::dropDown, .key = "type", .label = QStringLiteral("Type"),
                      .defaultValue = Json(certificateKinds().first().toStdString()), .options = textOptions(certificateKinds())});
    m_form->addField({.kind = FieldKind::dropDown, .key = "design", .label = QStringLiteral("Design"),
                      .defaultValue = Json(certificateDesigns().first().toStdString()),
                      .options = textOptions(certificateDesigns())});
    m_form->endRow();
    m_form->addField(text("certificate_no", QStringLiteral("Certificate Number"), true));
    m_form->addField({.kind = FieldKind::dropDown, .key = "page_ratio", .label = QStringLiteral("Certificate Ratio"),
                      .defaultValue = Json(kLandscape.toStdString()), .options = textOptions(certificateRatios())});
    FieldDef date{.kind = FieldKind::date, .key = "issue_date", .label = QStringLiteral("Issue Date")};
    date.firstDay = QDate(2000, 1, 1);
    date.lastDay = QDate(2100, 1, 1);
    date.dateFormat = kDateShown;
    m_form->addField(date);
    m_signature = new CertificateSignatureTile;
    m_form->addWidget(m_signature);

    m_form->addWidget(sectionTitle(QStringLiteral("Student Details"), QStringLiteral("studentSectionTitle")));
    // Both lists start without options. updateClassOptions and updateStudentOptions fill them, and
    // show or hide them by whether there is anything to choose.
    m_form->addField({.kind = FieldKind::dropDown, .key = "class_id", .label = QStringLiteral("Select Class")});
    m_form->addField({.kind = FieldKind::dropDown, .key = "student_id", .label = QStringLiteral("Select Student")});
    m_form->addWidget(buildStudentNotice());
    m_form->addField(text("student_name", QStringLiteral("Student Name"), true));
    m_form->beginRow();
    m_form->addField(text("class", QStringLiteral("Class")));
    m_form->addField(text("roll", QStringLiteral("Roll No.")));
    m_form->endRow();
    m_form->addField(text("dob", QStringLiteral("Date of Birth")));
    m_form->beginRow();
    m_form->addField(text("father", QStringLiteral("Father Name")));
    m_form->addField(text("mother", QStringLiteral("Mother Name")));
    m_form->endRow();

    m_form->addWidget(sectionTitle(QStringLiteral("Content"), QStringLiteral("contentSectionTitle")));
    m_form->beginRow();
    m_form->addField(text("session", QStringLiteral("Academic Session")));
    m_form->addField(text("principal", QStringLiteral("Principal / Signatory")));
    m_form->endRow();
    m_form->addField(text("exam_name", QStringLiteral("Exam Name"), true));
    m_form->beginRow();
    m_form->addField(text("class_rank", QStringLiteral("Class Rank")));
    m_form->addField(text("class_average", QStringLiteral("Class Average %")));
    m_form->addField(text("class_students", QStringLiteral("Students in Class")));
    m_form->endRow();
    FieldDef body{.kind = FieldKind::multiLine, .key = "body", .label = QStringLiteral("Certificate Body"), .required = true};
    body.requiredText = kRequired;
    body.lines = 6;
    m_form->addField(body);
    auto *useTemplate = new QPushButton(QStringLiteral("Use Template Text"));
    useTemplate->setObjectName(QStringLiteral("useTemplateButton"));
    useTemplate->setProperty("variant", QStringLiteral("outlined"));
    useTemplate->setIcon(icons::pixmapByName(QStringLiteral("refresh-cw"), Palette::brand.pick(), 18));
    connect(useTemplate, &QPushButton::clicked, this, [this] {
        // Overwrites the body, typed changes included, with text made from the present fields.
        // refreshBody holds back the reaction to its own change, so the redraw must be asked for
        // here.
        refreshBody();
        redraw();
    });
    // The stretch in this row takes the spare width, which keeps the button at its natural size on
    // the left.
    auto *templateRow = new QWidget;
    auto *templateLayout = new QHBoxLayout(templateRow);
    templateLayout->setContentsMargins(0, 0, 0, 0);
    templateLayout->addWidget(useTemplate);
    templateLayout->addStretch(1);
    m_form->addWidget(templateRow);
    FieldDef remarks{.kind = FieldKind::multiLine, .key = "remarks", .label = QStringLiteral("Remarks")};
    remarks.lines = 3;
    m_form->addField(remarks);

    // Title and editor share one container, so updateResultFields can hide or show them with a
    // single call.
    m_marksSection = new QWidget;
    m_marksSection->setObjectName(QStringLiteral("marksSection"));
    auto *marks = new QVBoxLayout(m_marksSection);
    marks->setContentsMargins(0, 0, 0, 0);
    marks->setSpacing(12);
    marks->addWidget(sectionTitle(QStringLiteral("Marks and Grade"), QStringLiteral("marksSectionTitle")));
    m_markRows = new MarkRowsEditor(m_marksSection);
    marks->addWidget(m_markRows);
    m_form->addWidget(m_marksSection);
}

QWidget *CertificateGeneratorScreen::buildHeader()
{
    QFrame *card = makeCard(nullptr, QStringLiteral("certificateHeaderCard"), Corner::card, 16);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // The cast is not checked at run time: the layout makeCard gives its card has to stay a
    // QVBoxLayout.
    static_cast<QVBoxLayout *>(card->layout())->addLayout(row);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("Certificate Studio"), card);
    title->setObjectName(QStringLiteral("certificateStudioTitle"));
    setTextStyle(title, Type::cardTitle);
    auto *line = new QLabel(QStringLiteral("Live preview, PDF, JPG, and publish use the selected design."), card);
    line->setObjectName(QStringLiteral("certificateStudioLine"));
    line->setProperty("secondary", true);
    line->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    // Empty until redraw fills it with the chips; its layout must exist by then.
    m_chips = new QWidget(card);
    new QVBoxLayout(m_chips);
    m_chips->layout()->setContentsMargins(0, 0, 0, 0);
    m_chips->layout()->setSpacing(6);
    row->addWidget(m_chips, 0, Qt::AlignVCenter);
    return card;
}

QWidget *CertificateGeneratorScreen::buildStudentNotice()
{
    m_notice = new QFrame;
    m_notice->setObjectName(QStringLiteral("studentNotice"));
    m_notice->setProperty("fieldRow", true);
    auto *row = new QHBoxLayout(m_notice);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    // The ring and the icon stand for the same place in the row; updateStudentOptions shows one
    // and hides the other.
    m_noticeRing = new ProgressRing(18, 2, {}, m_notice);
    m_noticeIcon = new QLabel(m_notice);
    m_noticeIcon->setPixmap(icons::pixmapByName(QStringLiteral("info"), Palette::secondaryText.pick(), 18));
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setObjectName(QStringLiteral("studentNoticeText"));
    m_noticeText->setWordWrap(true);
    row->addWidget(m_noticeRing);
    row->addWidget(m_noticeIcon);
    row->addWidget(m_noticeText, 1);
    return m_notice;
}

QWidget *CertificateGeneratorScreen::buildBottomBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("certificateBottomBar"));
    bar->setProperty("card", true);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    m_download = new QPushButton(QStringLiteral("Download"), bar);
    m_download->setObjectName(QStringLiteral("certificateDownload"));
    m_download->setProperty("variant", QStringLiteral("outlined"));
    m_download->setIcon(icons::pixmapByName(QStringLiteral("download"), Palette::brand.pick(), 18));
    m_download->setFixedHeight(46);
    m_publish = new BusyButton(QStringLiteral("Publish"), bar);
    m_publish->setObjectName(QStringLiteral("certificatePublish"));
    m_publish->setBusyLabel(QStringLiteral("Working..."));
    m_publish->setFixedHeight(46);
    // Without a user the button keeps its default colour.
    if (const std::optional<AppUser> &user = m_auth->user())
        m_publish->setColor(QColor::fromRgba(user->primaryColor));
    row->addWidget(m_download, 1);
    row->addWidget(m_publish, 1);
    connect(m_download, &QPushButton::clicked, this, [this] { launch(downloadCertificate(), QStringLiteral("certificate download")); });
    connect(m_publish, &QPushButton::clicked, this, [this] { launch(publishCertificate(), QStringLiteral("certificate publish")); });
    return bar;
}

// ==== State =============================================================================

QString CertificateGeneratorScreen::fieldText(const QString &name) const
{
    // The admission has no field in the form and is kept in m_admission. Handling its name here
    // and in setField lets callers loop over the field keys without a special case.
    if (name == u"admission")
        return m_admission;
    return m_form->text(key(name));
}

void CertificateGeneratorScreen::setField(const QString &name, const QString &text)
{
    if (name == u"admission") {
        m_admission = text;
        return;
    }
    // Writing a text the field already has is skipped, so it cannot set off a change for nothing.
    if (m_form->text(key(name)) != text)
        m_form->setValue(key(name), Json(text.toStdString()));
}

QString CertificateGeneratorScreen::selectedKind() const
{
    return m_form->text("type");
}

QString CertificateGeneratorScreen::selectedDesign() const
{
    return m_form->text("design");
}

QString CertificateGeneratorScreen::selectedRatio() const
{
    return m_form->text("page_ratio");
}

// Takes a snapshot by value. The preview, the file writer and the payload work on their own copy,
// so later typing does not reach a file that is already being made.
CertificateModel CertificateGeneratorScreen::model() const
{
    CertificateModel model;
    model.kind = selectedKind();
    model.design = selectedDesign();
    model.ratio = selectedRatio();
    model.issuedOn = m_issuedOn.date();
    for (const QString &name : certificateFieldKeys())
        model.fields.insert(name, fieldText(name));
    model.markRows = m_markRows->rows();
    model.signature = m_signature->image();
    const std::optional<AppUser> &user = m_auth->user();
    // A blank name is passed over, and the model keeps the value it starts with.
    if (user && !user->schoolName.trimmed().isEmpty())
        model.schoolName = user->schoolName;
    if (const QString url = previewLogoUrl(); !url.isEmpty()) {
        // Looks in the cache and fetches nothing. When the logo is not there yet the model goes
        // without it, and the cache's loaded signal brings the redraw later.
        if (std::optional<QImage> logo = NetworkImageCache::instance().cached(QUrl(url)))
            model.logo = *logo;
    }
    model.dark = ThemeProvider::isDark();
    return model;
}

QString CertificateGeneratorScreen::previewLogoUrl() const
{
    // The address stored by syncSchoolLogo comes first; the user's own is the fallback while none
    // is stored.
    if (!m_syncedLogoUrl.isEmpty())
        return m_syncedLogoUrl;
    const std::optional<AppUser> &user = m_auth->user();
    const QString stored = user ? user->schoolLogoUrl.trimmed() : QString();
    return stored.isEmpty() ? QString() : AttachmentActions::resolveUrl(stored);
}

// Brings the stored logo address into line with the user; with no user or no logo it becomes
// empty. The picture is asked for even when the address is unchanged, so a call just before a file
// is made also covers a logo not yet loaded.
void CertificateGeneratorScreen::syncSchoolLogo()
{
    const std::optional<AppUser> &user = m_auth->user();
    QString url = user ? user->schoolLogoUrl.trimmed() : QString();
    if (!url.isEmpty())
        url = AttachmentActions::resolveUrl(url);
    if (url != m_syncedLogoUrl)
        m_syncedLogoUrl = url;
    requestLogo();
}

void CertificateGeneratorScreen::requestLogo()
{
    const QString url = previewLogoUrl();
    if (!url.isEmpty())
        NetworkImageCache::instance().load(QUrl(url));
}

void CertificateGeneratorScreen::redraw()
{
    // Does nothing while m_applying is raised or before the preview exists. Whoever raises the
    // counter therefore has to call redraw after lowering it, or the preview stays behind the
    // form.
    if (m_applying > 0 || !m_preview)
        return;
    const CertificateModel current = model();
    m_preview->setModel(current);
    // The header chips show the page ratio and the design.
    QLayout *chips = m_chips->layout();
    // The chips are made anew at each redraw. takeAt hands over the item without its widget, so
    // both are deleted.
    while (QLayoutItem *item = chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto &[text, name] : {std::pair{current.ratio, QStringLiteral("ratioChip")},
                                     std::pair{current.design, QStringLiteral("designChip")}}) {
        auto *chip = new ChipLabel(text, Palette::brand, m_chips);
        chip->setObjectName(name);
        // Caps a long design name, so the chips leave room for the header's texts.
        chip->setMaximumWidth(150);
        chips->addWidget(chip);
    }
}

// ==== Reactions to input ================================================================

void CertificateGeneratorScreen::onValueChanged(const QString &name)
{
    // Values the screen sets itself arrive here as well. Without this test applyStudent, which
    // sets "student_id", would come back through chooseStudent and start over.
    if (m_applying > 0)
        return;
    // A new kind replaces the body with its template text, whatever was typed there. The counter
    // covers the design and the body together, and the single redraw at the end shows both.
    if (name == u"type") {
        ++m_applying;
        // The result kind also puts the design back to the first in the list; other kinds leave
        // the design as chosen.
        if (selectedKind() == kResultKind)
            m_form->setValue("design", Json(certificateDesigns().first().toStdString()));
        refreshBody();
        --m_applying;
        updateResultFields();
    } else if (name == u"issue_date") {
        // A text that does not parse keeps the previous issue day. "05 Mar 2024" gives that day at
        // midnight, so the time of day from the opening moment is gone after a change.
        const QDate day = QDate::fromString(m_form->text("issue_date"), kDateShown);
        if (day.isValid())
            m_issuedOn = QDateTime(day, QTime(0, 0));
    } else if (name == u"class_id") {
        // Choosing a class or a student redraws within its own method, hence the return here and
        // in the next branch.
        chooseClass(m_form->text("class_id"));
        return;
    } else if (name == u"student_id") {
        chooseStudent(m_form->text("student_id"));
        return;
    } else if (name == u"exam_name") {
        // The body is made again from the template with the new exam name, which also replaces a
        // body edited by hand.
        ++m_applying;
        refreshBody();
        --m_applying;
    } else if (name == u"certificate_no" || name == u"principal") {
        return; // shown at the next redraw another change causes
    }
    // Fields without a branch of their own, such as the remarks, come straight here.
    redraw();
}

QString CertificateGeneratorScreen::templateBody() const
{
    QHash<QString, QString> fields;
    for (const QString &name : certificateFieldKeys())
        fields.insert(name, fieldText(name));
    // The member function hides the free one of the same name, so the namespace has to be spelled
    // out.
    return documents::templateBody(selectedKind(), fields);
}

void CertificateGeneratorScreen::refreshBody()
{
    // A counter rather than a flag, because the calls nest: applyStudent raises it to 1, this call
    // to 2 and back to 1. A flag would be cleared here, while applyStudent still counts on it.
    ++m_applying;
    setField(QStringLiteral("body"), templateBody());
    --m_applying;
}

void CertificateGeneratorScreen::updateResultFields()
{
    // validateForFile tests for the same kind before it checks the marks; the two must agree, or
    // marks that are not shown could block a file.
    const bool result = selectedKind() == kResultKind;
    for (const char *name : {"exam_name", "class_rank", "class_average", "class_students"})
        m_form->setShown(name, result);
    m_form->setShown(m_marksSection, result);
}

void CertificateGeneratorScreen::replaceMarkRows(const std::vector<Json> &maps)
{
    m_markRows->setRows(markRowsFromMaps(maps));
}

// Makes one row the chosen student. The id, the fields, the drop-down and the body change as one
// batch with reactions held back, and a single redraw follows.
void CertificateGeneratorScreen::applyStudent(const Json &row)
{
    ++m_applying;
    m_selectedStudentId = certificateStudentId(row);
    const QHash<QString, QString> values = studentFields(row);
    // A key the row has no value for yields an empty text, so nothing of the previous student is
    // left in the form.
    for (const QString &name : studentFieldKeys())
        setField(name, values.value(name));
    m_form->setValue("student_id", Json(m_selectedStudentId.toStdString()));
    // Comes after the fields, because the template text is made from them.
    refreshBody();
    --m_applying;
    redraw();
}

void CertificateGeneratorScreen::chooseClass(const QString &classId)
{
    m_selectedClassId = classId;
    // The options are renewed first, so the id applyStudent sets next is already among them.
    updateStudentOptions();
    const std::vector<Json> students = classFilteredStudents(m_studentRows, m_selectedClassId);
    if (!students.empty()) {
        // The first student of the class is taken at once, so the form does not go on showing
        // someone from another class.
        applyStudent(students.front());
        return;
    }
    // A class without students clears the id and the student fields. The empty id also makes
    // publishCertificate refuse until a student is chosen.
    ++m_applying;
    m_selectedStudentId.clear();
    for (const QString &name : studentFieldKeys())
        setField(name, QString());
    refreshBody();
    --m_applying;
    redraw();
}

void CertificateGeneratorScreen::chooseStudent(const QString &studentId)
{
    const std::vector<Json> students = classFilteredStudents(m_studentRows, m_selectedClassId);
    // With no students to choose from, the fields stay as typed.
    if (students.empty())
        return;
    for (const Json &row : students) {
        if (certificateStudentId(row) == studentId) {
            applyStudent(row);
            return;
        }
    }
    // An id that no row carries falls back to the first student, so the drop-down and the fields
    // name the same one.
    applyStudent(students.front());
}

void CertificateGeneratorScreen::updateClassOptions()
{
    // The entry for all classes has the empty text as its value, which is also what
    // m_selectedClassId holds while no class is chosen.
    QList<FieldOption> options{{Json(""), kAllClasses}};
    for (const Json &row : m_classRows) {
        const QString id = certificateClassId(row);
        // A row without an id is left out; its empty value would be the same as that of "All
        // classes".
        if (!id.isEmpty())
            options.append({Json(id.toStdString()), certificateClassLabel(row)});
    }
    ++m_applying;
    // The options go in before the value, so that the value can be matched against them. The
    // counter keeps either step from reaching chooseClass.
    m_form->setOptions("class_id", options);
    m_form->setValue("class_id", Json(m_selectedClassId.toStdString()));
    --m_applying;
    m_form->setShown("class_id", !m_classRows.empty());
}

// Refills the student list for the chosen class and sets the notice to match. It changes neither
// the chosen id nor the student fields; its callers do that.
void CertificateGeneratorScreen::updateStudentOptions()
{
    const std::vector<Json> students = classFilteredStudents(m_studentRows, m_selectedClassId);
    QList<FieldOption> options;
    for (const Json &row : students)
        options.append({Json(certificateStudentId(row).toStdString()), certificateStudentLabel(row)});
    ++m_applying;
    m_form->setOptions("student_id", options);
    m_form->setValue("student_id", Json(m_selectedStudentId.toStdString()));
    --m_applying;
    // The drop-down and the notice take turns: one shows when there are students, the other when
    // there are none.
    m_form->setShown("student_id", !students.empty());
    m_form->setShown(m_notice, students.empty());
    m_refreshAction->setEnabled(!m_loadingStudents);
    // The ring and the info icon are opposites, and the text below changes with them.
    m_noticeRing->setVisible(m_loadingStudents);
    m_noticeIcon->setVisible(!m_loadingStudents);
    m_noticeText->setText(m_loadingStudents ? QStringLiteral("Loading students...")
                                            : QStringLiteral("Enter student details manually."));
}

// ==== Loading students ==================================================================

QCoro::Task<> CertificateGeneratorScreen::loadStudents()
{
    auto alive = guard(this);
    const std::optional<AppUser> user = m_auth->user();
    // Parents and signed-out users get no lists and no request is made. The signal is still sent,
    // so whoever waits for it can go on.
    if (!user || user->role == UserRole::parent) {
        m_loadingStudents = false;
        updateStudentOptions();
        emit studentsLoaded();
        co_return;
    }
    const std::optional<QString> token = m_auth->accessToken();
    // A missing token is passed on as an empty text; the outcome comes back in the lists.
    QCoro::Task<StudioFlow::StudentLists> loading = m_flow->loadStudents(token.value_or(QString()));
    StudioFlow::StudentLists lists = co_await std::move(loading);
    // Tests alive before anything else, since the rest uses members. An answer not marked as
    // current is dropped whole: lists, flag and signal are left alone.
    if (!alive || !lists.current)
        co_return;
    m_loadingStudents = false;
    if (!lists.ok) {
        // The failure's toast shows; the studio stays as it was, to be filled by hand.
        refreshBody();
        updateStudentOptions();
        redraw();
        emit studentsLoaded();
        co_return;
    }
    m_classRows = std::move(lists.classes);
    m_studentRows = std::move(lists.students);
    // The chosen class survives a reload when its id is still in the list. Otherwise the choice
    // goes back to all classes, rather than filtering by an id that no class has.
    if (!m_selectedClassId.isEmpty()) {
        const bool known = std::any_of(m_classRows.begin(), m_classRows.end(),
                                       [this](const Json &row) { return certificateClassId(row) == m_selectedClassId; });
        if (!known)
            m_selectedClassId.clear();
    }
    updateClassOptions();
    updateStudentOptions();
    const std::vector<Json> filtered = classFilteredStudents(m_studentRows, m_selectedClassId);
    if (!filtered.empty()) {
        // The first student is applied after a reload as well, so the student fields and the body
        // are filled anew from that row.
        applyStudent(filtered.front());
    } else {
        // Without a student there is no applyStudent to renew the body, so it is made from the
        // fields as they stand.
        refreshBody();
        redraw();
    }
    emit studentsLoaded();
}

// ==== Validation ========================================================================

bool CertificateGeneratorScreen::validateForFile()
{
    const bool fields = m_form->validate();
    // The marks stand after the fields: they come into view only when the fields passed.
    const bool marks = selectedKind() != kResultKind || m_markRows->validate(fields);
    // Both results are worked out before they are joined; calling the two checks inside this
    // expression would skip the marks as soon as a field failed. Kinds other than the result pass
    // the marks without a look.
    return fields && marks;
}

// ==== Signature =========================================================================

QByteArray CertificateGeneratorScreen::signaturePicked() const
{
    return m_signature->picked();
}

QByteArray CertificateGeneratorScreen::signatureForRender() const
{
    // May differ from the picked bytes above: the tile decides what is used for drawing.
    return m_signature->forRender();
}

QString CertificateGeneratorScreen::signatureLabel() const
{
    return m_signature->label();
}

// ==== Actions ===========================================================================

bool CertificateGeneratorScreen::isWorking() const
{
    // The flow keeps one busy state for file making and publishing, so either keeps the other from
    // starting.
    return m_flow->isBusy();
}

void CertificateGeneratorScreen::openList()
{
    // The list does not open over a running action.
    if (isWorking())
        return;
    if (m_auth)
        launch(PublishedDocumentsListScreen::open(*m_auth, {QStringLiteral("Certificate List"), QStringLiteral("certificate"),
                                                            QStringLiteral("No certificates published yet."), false, true,
                                                            certificateRedrawFor(m_auth)}),
               QStringLiteral("certificate list"));
}

QCoro::Task<> CertificateGeneratorScreen::downloadCertificate()
{
    if (isWorking())
        co_return;
    auto alive = guard(this);
    FormatSheetSetup setup;
    setup.title = QStringLiteral("Download Format");
    setup.rows = {FormatRow::pdf(QStringLiteral("Best for printing and publishing")),
                  FormatRow::jpg(QStringLiteral("Best for quick sharing as image"))};
    setup.namePrefix = QStringLiteral("certificateFormat");
    QCoro::Task<std::optional<QString>> picking = pickFormat(std::move(setup));
    const std::optional<QString> format = co_await std::move(picking);
    // The screen can be closed, or another action begun, while the sheet is open, so both are
    // tested again. alive stands before isWorking, which uses a member.
    if (!format || !alive || isWorking())
        co_return;
    // "jpg" is matched by name; the other row makes the PDF.
    QCoro::Task<std::optional<QString>> generating = generateFile(*format == u"jpg");
    co_await std::move(generating);
}

// Not a coroutine itself: it hands on generateFile's task, which yields no value when nothing was
// written because an action was running or the check failed.
QCoro::Task<std::optional<QString>> CertificateGeneratorScreen::generatePdf()
{
    return generateFile(false);
}

QCoro::Task<std::optional<QString>> CertificateGeneratorScreen::generateJpg()
{
    return generateFile(true);
}

namespace {

// The certificate's file: the logo fetched within the deadline (else the placeholder stays),
// the page painted and encoded on a worker, the bytes written. The written path.
QCoro::Task<QString> writeCertificate(CertificateModel page, QString logoUrl, QString name, bool jpg,
                                      CertificateGeneratorScreen::Renderer renderer, QPointer<QObject> studio)
{
    if (!logoUrl.isEmpty()) {
        // The service's request time is the limit for the logo, so a slow server cannot hold up
        // the file without end.
        QCoro::Task<std::optional<QImage>> fetching = AttachmentActions::fetchImage(logoUrl, SchoolApiService::timeouts().requestMs);
        const std::optional<QImage> logo = co_await std::move(fetching);
        // When the studio was closed during the fetch, the work ends here, before anything is
        // painted or written.
        if (!studio)
            throw CertificateFileError(QStringLiteral("Exception: Certificate preview is not ready"));
        // A failed fetch leaves the logo the model already had, which is the cached one or none.
        if (logo)
            page.logo = *logo;
    }
    // The lambda runs on a worker, so it takes copies and must not touch the screen or its
    // widgets.
    QCoro::Task<QString> writing = runOnWorker([page, renderer, jpg, name] {
        const QImage picture = renderer(page, 3.0);
        if (picture.isNull())
            throw CertificateFileError(QStringLiteral("Exception: Could not create certificate image"));
        // Both formats encode the same picture. The JPEG uses quality 94; the PDF puts the picture
        // on an A4 page turned the way the certificate's ratio asks for.
        const QByteArray bytes =
            jpg ? encodeCertificateJpeg(picture, 94)
                : encodeCertificatePdf(picture, pdf::a4PagePoints(page.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait));
        return writeCertificateFile(name, bytes);
    });
    co_return co_await std::move(writing);
}

} // namespace

QCoro::Task<std::optional<QString>> CertificateGeneratorScreen::generateFile(bool jpg)
{
    // The busy test comes first, so a second press during an action does not change the form's
    // messages.
    if (isWorking() || !validateForFile())
        co_return std::nullopt;
    const QString prefix = jpg ? QStringLiteral("Unable to generate JPG: ") : QStringLiteral("Unable to generate certificate: ");
    // The logo is in the file when it can be had within the deadline; else the placeholder.
    syncSchoolLogo();
    // Read once, after the check, and copied into the work; typing while the file is written does
    // not change it.
    const CertificateModel page = model();
    // The stamp is the present time, not the issue date, so repeated files get different names: at
    // 14:07:09 on 5 March 2024 a PDF's name ends in "_20240305_140709.pdf".
    const QString name = studioCertificateFileName(page.kind, fieldText(QStringLiteral("student_name")),
                                                   jpg ? QStringLiteral("jpg") : QStringLiteral("pdf"), platform::clock().now());
    // A renderer set from outside takes the place of renderCertificate. The studio goes along as a
    // QPointer, which turns null when the screen is closed.
    const StudioFlow::FileWork work = [page, logo = previewLogoUrl(), name, jpg,
                                       renderer = m_renderer ? m_renderer : Renderer(&renderCertificate),
                                       studio = QPointer<QObject>(this)] {
        // The lambda is no coroutine: it passes its captures by value to writeCertificate, so the
        // running task does not depend on the lambda staying alive.
        return writeCertificate(page, logo, name, jpg, renderer, studio);
    };
    // The prefix differs by format and goes before the reason in a failure's message.
    QCoro::Task<std::optional<QString>> writing = m_flow->writeFile(work, prefix, {name, QStringLiteral("Certificate Saved")});
    co_return co_await std::move(writing);
}

// Starts from the same model as the preview and adds what the model does not carry: the issue
// moment with its time, the signature bytes as picked, and the user's school name and logo address
// as stored.
Json CertificateGeneratorScreen::certificateRenderPayload() const
{
    const std::optional<AppUser> &user = m_auth->user();
    CertificateSource source;
    source.model = model();
    source.issuedOn = m_issuedOn;
    source.signaturePicked = m_signature->picked();
    source.schoolName = user ? user->schoolName : QString();
    source.schoolLogoUrl = user ? user->schoolLogoUrl : QString();
    // The namespace is needed here, because this member hides the free function of the same name.
    return documents::certificateRenderPayload(source);
}

QCoro::Task<> CertificateGeneratorScreen::publishCertificate()
{
    if (isWorking())
        co_return;
    const QString token = m_flow->token();
    // Refused here, before the payload is built or anything is sent.
    if (token.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Session expired. Please login again."), MessageKind::refusal);
        co_return;
    }
    // The id comes from a chosen row. A certificate filled in by hand has none, so it can be saved
    // as a file but not published.
    const QString studentId = m_selectedStudentId.trimmed();
    if (studentId.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Select a student before publishing."), MessageKind::refusal);
        co_return;
    }
    // The name is read from the field, so a correction typed there reaches the title. A blank one
    // gives the kind followed by " - Student".
    const QString student = fieldText(QStringLiteral("student_name")).trimmed();
    const QString title = selectedKind().trimmed() + QStringLiteral(" - ") + (student.isEmpty() ? QStringLiteral("Student") : student);
    // publish takes a list of entries; here it has one, with the student's id, the title and the
    // payload. The payload is built before the wait, so later changes in the form do not reach it.
    QCoro::Task<bool> publishing =
        m_flow->publish(QStringLiteral("certificate"), {{studentId, title, certificateRenderPayload()}},
                        {QStringLiteral("Certificate content published."), QStringLiteral("Unable to publish certificate: ")});
    co_await std::move(publishing);
}

} // namespace qb
