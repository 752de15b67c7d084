/*
 * Shows one school's details in a sheet and carries out the changes offered there: new
 * administrators, CSV imports, branding and clearing the data. A LoadingPage fetches the details,
 * and showDetails puts them into the widgets buildContent made beforehand, rebuilding both lists
 * on each load. Changes run through a SaveRoutine, as work that captures copies instead of the
 * widget. The two forms then just refetch the details, while branding and clearing go through
 * reloadThenChanged, which also tells the opener. The form and sheet coroutines check a guard
 * after each wait before they touch members.
 */
#include "screens/console/school_detail_sheet.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/console/console_rules.h"
#include "screens/console/console_widgets.h"
#include "services/super_admin_api.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/icon_tile.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/school_logo.h"
#include "widgets/sheet_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace qb {

namespace {

constexpr PaletteColor kOwnerColour{0xFFD97706, 0xFFF59E0B};

QLabel *textLabel(const QString &text, const TextStyle &style, QWidget *parent, const QString &objectName = {})
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    setTextStyle(label, style);
    return label;
}

QLabel *secondaryLabel(const QString &text, QWidget *parent, const QString &objectName)
{
    QLabel *label = textLabel(text, Type::small, parent, objectName);
    setStyleProperty(label, "secondary", true);
    return label;
}

// Empties a layout whose items are plain widgets, as in the administrator and van lists. Widgets
// inside a nested layout would not be reached, so each row has to be added as one widget.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Taking an item out passes its ownership to the caller, but deleting it does not delete
        // its widget. The widget goes through deleteLater so that one still handling an event is
        // not destroyed under it.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

QPushButton *outlinedButton(const QString &text, const QString &featherName, QWidget *parent, const QString &objectName)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    setStyleProperty(button, "variant", QStringLiteral("outlined"));
    setButtonIcon(button, featherName, Palette::brand.pick());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The caption serves as both the label and the placeholder. The field is added to the layout here,
// so the order of the calls is the order on screen.
QLineEdit *labelledField(QVBoxLayout *layout, QWidget *parent, const QString &caption, const QString &objectName)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(caption);
    addLabelledField(layout, parent, caption, field);
    return field;
}

// A file picked through the session's guarded dialog: its path, or none when cancelled.
QCoro::Task<std::optional<PickedFile>> pickOne(QString title, QStringList extensions)
{
    PickFilesOptions options;
    options.dialogTitle = std::move(title);
    options.allowedExtensions = std::move(extensions);
    const std::optional<QList<PickedFile>> files = co_await AuthProvider::pickFilesSafe(options);
    // A cancelled dialog, an empty list and an entry without a path all count as nothing picked,
    // so callers can rely on a path that is not empty.
    if (!files || files->isEmpty() || files->first().path.isEmpty())
        co_return std::nullopt;
    PickedFile file = files->first();
    // Without a name of its own the file is shown by the last part of its path: "/data/list.csv"
    // gives "list.csv".
    if (file.name.isEmpty())
        file.name = QFileInfo(file.path).fileName();
    co_return file;
}

void toast(const QString &text, MessageKind kind)
{
    AppFeedback::showMessage(text, kind);
}

// The field a refusal of the administrator form is about: the one its text names (the backend
// names the e-mail or the phone it finds in use, or the field it finds wrong), or none.
QWidget *fieldNamedBy(const QString &text, std::initializer_list<std::pair<QLatin1String, QWidget *>> words)
{
    // The order of the list decides, not the order within the text. For "The name belongs to
    // another email" the word "mail" is tried first, so the e-mail field is chosen although "name"
    // comes earlier. The general word "name" therefore stands last in the administrator form's
    // list.
    for (const auto &[word, field] : words) {
        if (text.contains(word, Qt::CaseInsensitive))
            return field;
    }
    return nullptr;
}

} // namespace

// ---- Administrator form -------------------------------------------------------------------------

AdminCreateForm::AdminCreateForm(std::shared_ptr<SuperAdminApi> api, Json schoolId, std::function<void()> onCreated,
                                 QWidget *parent)
    : QWidget(parent), m_api(std::move(api)), m_schoolId(std::move(schoolId)), m_onCreated(std::move(onCreated))
{
    setObjectName(QStringLiteral("adminCreateForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_name = labelledField(layout, this, QStringLiteral("Full Name"), QStringLiteral("adminName"));
    m_email = labelledField(layout, this, QStringLiteral("Email Address"), QStringLiteral("adminEmail"));
    m_password = labelledField(layout, this, QStringLiteral("Password"), QStringLiteral("adminPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_phone = labelledField(layout, this, QStringLiteral("Phone (Optional)"), QStringLiteral("adminPhone"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Digits only, ten at most, whether typed or pasted.
    connect(m_phone, &QLineEdit::textChanged, this, [this](const QString &text) {
        // setText emits textChanged again and so re-enters this handler. The second pass finds the
        // text already reduced and stops: "98-76" becomes "9876", which then equals its own
        // digits. Without the comparison the two would call each other endlessly.
        const QString digits = console::phoneDigits(text);
        if (digits != text)
            m_phone->setText(digits);
    });
    m_create = new BusyButton(QStringLiteral("Create Administrator"), this);
    m_create->setObjectName(QStringLiteral("createAdmin"));
    m_create->setFixedHeight(48);
    layout->addSpacing(4);
    layout->addWidget(m_create);
    m_routine = new SaveRoutine(this);
    m_routine->lock({m_name, m_email, m_password, m_phone});
    m_routine->setButton(m_create);
    // When a save is refused, this turns the text of the refusal into the field it concerns.
    // "mail" matches both "email" and "e-mail", and two words lead to the phone field.
    m_routine->setFieldAtFault([this](const QString &text) {
        return fieldNamedBy(text, {{QLatin1String("mail"), m_email},
                                   {QLatin1String("phone"), m_phone},
                                   {QLatin1String("mobile"), m_phone},
                                   {QLatin1String("password"), m_password},
                                   {QLatin1String("name"), m_name}});
    });
    connect(m_create, &QPushButton::clicked, this, [this] { launch(submit(), QStringLiteral("create an administrator")); });
}

// Checks the form, creates the administrator and empties the form for the next one. A form that is
// not filled in, or a save still running, ends it without a message; a phone number that is not
// accepted is reported, and its field marked.
QCoro::Task<> AdminCreateForm::submit()
{
    if (m_routine->isRunning() || !console::adminFormFilled(m_name->text(), m_email->text(), m_password->text()))
        co_return;
    if (!console::isPhoneAccepted(m_phone->text())) {
        toast(QStringLiteral("Enter 10 digit mobile number"), MessageKind::refusal);
        showRefusedField(m_phone);
        co_return;
    }
    // The phone is trimmed, while name, e-mail and password go out exactly as typed, so spaces in
    // a password are kept.
    const SuperAdminApi::NewAdmin admin{m_name->text(), m_email->text(), m_password->text(), m_phone->text().trimmed()};
    // The work holds its own copies of the api, the id and the entries, so it depends neither on
    // the form staying open nor on later typing.
    const auto work = [api = m_api, id = m_schoolId, admin] { return api->createAdmin(id, admin); };
    auto alive = guard(this);
    const bool done = co_await m_routine->run(work);
    // The guard is tested first because the form may be gone by now. When the save did not succeed
    // the entries stay in place, so the user can correct them and try again.
    if (!alive || !done)
        co_return;
    for (QLineEdit *field : {m_name, m_email, m_password, m_phone})
        field->clear();
    m_name->setFocus(); // ready for the next administrator
    if (m_onCreated)
        m_onCreated();
    toast(QStringLiteral("Admin created successfully"), MessageKind::success);
}

// ---- Parent and student import --------------------------------------------------------------------

CsvImportForm::CsvImportForm(std::shared_ptr<SuperAdminApi> api, Json schoolId, std::function<void()> onImported,
                             QWidget *parent)
    : QWidget(parent), m_api(std::move(api)), m_schoolId(std::move(schoolId)), m_onImported(std::move(onImported))
{
    setObjectName(QStringLiteral("csvImportForm"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QFrame *box = makeCard(this, QStringLiteral("csvImportBox"), Corner::field, 14);
    box->setGraphicsEffect(nullptr);
    box->setStyleSheet(QStringLiteral("QFrame#csvImportBox { border: %1; }").arg(cssBorder(Palette::outline.pick(false))));
    // The selector names this one box because QLabel is itself a QFrame: a rule for plain QFrame
    // would draw the border around the labels inside as well.
    outer->addWidget(box);
    // This relies on makeCard giving the box a QVBoxLayout; with any other layout the cast would
    // yield null. The van cards and the danger zone rely on the same.
    auto *layout = qobject_cast<QVBoxLayout *>(box->layout());
    layout->setSpacing(8);
    m_className = labelledField(layout, box, QStringLiteral("Class Name"), QStringLiteral("importClassName"));
    m_choose = outlinedButton(QStringLiteral("Choose CSV"), QStringLiteral("paperclip"), box, QStringLiteral("chooseCsv"));
    layout->addWidget(m_choose);
    m_import = new BusyButton(QStringLiteral("Import Parents + Students"), box);
    m_import->setObjectName(QStringLiteral("importCsv"));
    m_import->setBusyLabel(QStringLiteral("Importing..."));
    setButtonIcon(m_import, QStringLiteral("upload-cloud"), Palette::onFill.pick());
    layout->addWidget(m_import);
    m_routine = new SaveRoutine(this);
    m_routine->lock({m_className, m_choose});
    m_routine->setButton(m_import);
    connect(m_choose, &QPushButton::clicked, this, [this] { launch(pickCsv(), QStringLiteral("pick a CSV file")); });
    connect(m_import, &QPushButton::clicked, this, [this] { launch(submit(), QStringLiteral("import parents and students")); });
}

// Remembers the path for submit and shows the file's name on the button. Nothing is read here, and
// a cancelled picker keeps the file chosen before.
QCoro::Task<> CsvImportForm::pickCsv()
{
    auto alive = guard(this);
    QStringList types{QStringLiteral("csv")};
    const std::optional<PickedFile> file = co_await pickOne(QStringLiteral("Select CSV File (.csv)"), std::move(types));
    if (!alive || !file)
        co_return;
    m_csvPath = file->path;
    m_choose->setText(file->name);
}

QCoro::Task<> CsvImportForm::submit()
{
    // The trimmed name is used for the check and for the request, so a class name made of spaces
    // counts as missing.
    const QString className = m_className->text().trimmed();
    if (m_routine->isRunning() || m_csvPath.isEmpty() || className.isEmpty())
        co_return;
    // The path is copied at this moment, so choosing another file later cannot change an import
    // already under way.
    const auto work = [api = m_api, id = m_schoolId, className, path = m_csvPath] {
        return api->importParentsStudents(id, className, path);
    };
    auto alive = guard(this);
    const bool done = co_await m_routine->run(work);
    if (!alive || !done)
        co_return;
    // The callback comes before the toast; in the sheet it starts a refetch of the details.
    if (m_onImported)
        m_onImported();
    toast(QStringLiteral("CSV import completed"), MessageKind::success);
}

// ---- The sheet -----------------------------------------------------------------------------------

SchoolDetailSheet::SchoolDetailSheet(std::shared_ptr<SuperAdminApi> api, Json schoolId, QString schoolName,
                                     std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), m_api(std::move(api)), m_schoolId(std::move(schoolId)), m_schoolName(std::move(schoolName)),
      m_onChanged(std::move(onChanged))
{
    // The order matters here: the content is built before the load is set up, because the load's
    // result goes straight into widgets such as m_title and m_logo, and load() comes last, once
    // the failure button listens for state changes.
    setObjectName(QStringLiteral("schoolDetailSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_page = new LoadingPage(this);
    m_page->setObjectName(QStringLiteral("schoolDetailPage"));
    m_page->refreshAction()->setShortcut(QKeySequence());
    auto *spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("schoolDetailLoading"));
    auto *centre = new QVBoxLayout(spinner);
    centre->addStretch(1);
    centre->addWidget(new ProgressRing(36, 4, QColor(), spinner), 0, Qt::AlignHCenter);
    centre->addStretch(1);
    m_page->setPlaceholder(spinner);
    m_page->setContent(buildContent());
    // The failure panel takes the header's place, its close button included: one of its own
    // stays above it meanwhile.
    auto *failureHead = new QHBoxLayout;
    failureHead->setContentsMargins(20, 4, 12, 0);
    failureHead->addStretch(1);
    QToolButton *failureClose = makeSheetCloseButton(this, QStringLiteral("closeSchoolDetailsFailure"));
    failureClose->hide();
    failureHead->addWidget(failureClose);
    layout->addLayout(failureHead);
    // The button starts hidden and follows the page's state, so it shows only in the failed state
    // and disappears again when a retry leaves it.
    connect(m_page, &LoadingPage::stateChanged, failureClose,
            [failureClose](LoadingPage::State state) { failureClose->setVisible(state == LoadingPage::State::failed); });
    // The fetch captures the api and the id by value and leaves the sheet out of it; only the
    // second function, which receives the answer, touches members.
    m_page->setLoad<Json>([api = m_api, id = m_schoolId] { return api->schoolDetails(id); },
                          [this](Json &details) {
                              // The details are stored before showDetails runs, because the title,
                              // the logo and both lists are read from m_details.
                              m_details = std::move(details);
                              showDetails();
                              return true;
                          });
    layout->addWidget(m_page, 1);
    m_page->load();
}

SchoolDetailSheet::~SchoolDetailSheet() = default;

// Does nothing without a navigator or its overlay. The sheet copies the id and the name out of the
// school record, so the caller's record need not outlive this call.
void SchoolDetailSheet::open(std::shared_ptr<SuperAdminApi> api, const Json &school, std::function<void()> onChanged)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        return;
    const Json *id = json::find(school, "id");
    // A record without an id still opens the sheet, with a null Json as the id for its requests.
    auto *sheet = new SchoolDetailSheet(std::move(api), id ? *id : Json(), console::schoolName(school), std::move(onChanged));
    navigator->overlay()->openSheet(sheet, ModalOptions{.dismissible = true,
                                                        .objectName = QStringLiteral("schoolDetailScrim"),
                                                        .maxWidth = 760,
                                                        .heights = SheetHeights{0.85, 0.85, 0.85}});
    // The sheet stays white in dark mode, and so everything on it keeps the light look.
    for (QWidget *up = sheet->parentWidget(); up; up = up->parentWidget()) {
        // The walk has to follow openSheet, which places the sheet inside its surroundings; before
        // that there is no parent to find. It stops at the nearest ancestor marked as a sheet, so
        // the light look does not spread further up.
        if (up->property("sheet").toBool()) {
            showInLightTheme(up);
            break;
        }
    }
}

void SchoolDetailSheet::fetchDetails()
{
    m_page->refresh();
}

// Used after a change that concerns the opener too, such as new branding or cleared data. It
// refetches the details and makes sure the opener's callback runs once, whichever comes first: the
// end of the load or the end of the sheet.
void SchoolDetailSheet::reloadThenChanged(const QString &doneText)
{
    // The console's list reloads once the details have answered, also when the sheet is closed
    // before they do; the toast shows only while the sheet is.
    auto changed = std::make_shared<std::function<void()>>(m_onChanged);
    // The function captures just the shared pointer, not the sheet, so it can still run when the
    // sheet has been destroyed.
    const auto runChanged = [changed] {
        if (!*changed)
            return;
        // The callback is taken out before it runs, so a second call finds it empty. If the load
        // finishes first, the later destruction of the sheet does nothing more; the same holds if
        // the callback itself leads to the sheet being closed.
        const std::function<void()> run = std::exchange(*changed, nullptr);
        run();
    };
    // Connected before the fetch starts, so that even a quick answer is noticed. With the sheet as
    // context the toast cannot appear after it has gone, and as a single-shot connection it does
    // not repeat on later refreshes.
    connect(
        m_page, &LoadingPage::loadFinished, this,
        [runChanged, doneText] {
            runChanged();
            toast(doneText, MessageKind::success);
        },
        Qt::SingleShotConnection);
    // The application is the context here because this path is for the time when the sheet no
    // longer exists.
    connect(this, &QObject::destroyed, qApp, runChanged);
    fetchDetails();
}

QString SchoolDetailSheet::shownName() const
{
    return console::detailName(m_details, m_schoolName);
}

// Builds the fixed frame once and leaves the members the other methods fill: the title and logo
// for showDetails, m_admins and m_vans for the lists. Until the first answer the title shows the
// name given to open, and both lists are empty.
QWidget *SchoolDetailSheet::buildContent()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header: logo, name, edit and close.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 4, 12, 12);
    header->setSpacing(14);
    m_logo = new SchoolLogo(QString(), 54, Palette::iconSquare.pick(false), Palette::brand.pick(), Corner::field, content,
                            SchoolLogo::kHomeIcon);
    m_logo->setObjectName(QStringLiteral("schoolDetailLogo"));
    header->addWidget(m_logo, 0, Qt::AlignTop);
    m_header = new QVBoxLayout;
    m_header->setSpacing(2);
    m_title = new ElidedLabel(m_schoolName, content);
    m_title->setObjectName(QStringLiteral("schoolDetailName"));
    m_title->setMaxLines(2);
    setTextStyle(m_title, Type::headline);
    m_title->setColor(Palette::primaryText.pick(false)); // the sheet is white in both modes
    m_header->addWidget(m_title);
    m_header->addWidget(secondaryLabel(QStringLiteral("Quillbury Administration"), content, QStringLiteral("schoolDetailLead")));
    header->addLayout(m_header, 1);
    auto *edit = new QToolButton(content);
    edit->setObjectName(QStringLiteral("editBranding"));
    edit->setToolTip(QStringLiteral("Edit branding"));
    edit->setIcon(QIcon(icons::pixmapByName(QStringLiteral("edit-2"), Palette::brand.pick(), 20)));
    edit->setAutoRaise(true);
    connect(edit, &QToolButton::clicked, this, [this] { launch(showBrandingEditor(), QStringLiteral("edit branding")); });
    header->addWidget(edit, 0, Qt::AlignTop);
    // The sheet keeps the light look in both modes, its cross too.
    QToolButton *close = makeSheetCloseButton(content, QStringLiteral("closeSchoolDetails"), SheetClose::closesSheet,
                                              Palette::secondaryText.pick(false));
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    // The sections.
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("schoolDetailColumn"));
    auto *sections = new QVBoxLayout(column);
    sections->setContentsMargins(20, 16, 20, 24);
    sections->setSpacing(10);
    // Each heading gets 8 pixels on top of the layout's spacing of 10, which sets it apart from
    // the section above.
    const auto section = [&](const QString &title, const QString &icon) {
        sections->addSpacing(8);
        sections->addWidget(makeSectionHeader(title, icon, Palette::brand, column));
    };
    section(QStringLiteral("School Administrators"), QStringLiteral("shield"));
    m_admins = new QVBoxLayout;
    m_admins->setSpacing(8);
    sections->addLayout(m_admins);
    // The forms keep this callback, so it holds a QPointer that turns null when the sheet is
    // destroyed. It refetches the details without calling m_onChanged.
    const auto reload = [self = QPointer<SchoolDetailSheet>(this)] {
        if (self)
            self->fetchDetails();
    };
    section(QStringLiteral("Add New Administrator"), QStringLiteral("user-plus"));
    sections->addWidget(new AdminCreateForm(m_api, m_schoolId, reload, column));
    section(QStringLiteral("Bulk Parent + Student Import"), QStringLiteral("upload-cloud"));
    sections->addWidget(new CsvImportForm(m_api, m_schoolId, reload, column));
    section(QStringLiteral("Van Route Links"), QStringLiteral("navigation"));
    m_vans = new QVBoxLayout;
    m_vans->setSpacing(8);
    sections->addLayout(m_vans);
    sections->addSpacing(16);
    sections->addWidget(buildDangerZone(column));
    sections->addStretch(1);

    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("schoolDetailScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(column);
    // This must follow setWidget, which switches the automatic background on for the widget it
    // receives; set earlier, it would be undone.
    column->setAutoFillBackground(false); // the sheet's own ground shows through
    layout->addWidget(scroll, 1);
    return content;
}

// Runs after every load, not only the first, so each step replaces what the previous answer left
// behind.
void SchoolDetailSheet::showDetails()
{
    m_title->setText(shownName());
    const Json *logo = json::find(m_details, "logo_url");
    // A new logo widget is made for each answer, with the same size, colours and object name as
    // the one before. A missing logo_url gives an empty address.
    auto *fresh = new SchoolLogo(json::isNone(logo) ? QString() : json::text(logo).trimmed(), 54, Palette::iconSquare.pick(false),
                                 Palette::brand.pick(), Corner::field, m_logo->parentWidget(), SchoolLogo::kHomeIcon);
    fresh->setObjectName(m_logo->objectName());
    // The logo sits in the header row, a layout nested in the content's own; replaceWidget
    // searches nested layouts by default. It returns the old layout item, which the caller must
    // delete, while the old widget is left alone and needs its own deleteLater.
    delete m_logo->parentWidget()->layout()->replaceWidget(m_logo, fresh);
    m_logo->deleteLater();
    m_logo = fresh;
    buildAdminList();
    buildVanRouteList();
}

// Starts from an empty layout each time, so a refresh cannot double the rows. The early return
// leaves one line of text in place of the list.
void SchoolDetailSheet::buildAdminList()
{
    clearLayout(m_admins);
    QWidget *parent = m_title->parentWidget();
    const JsonList admins = console::detailList(m_details, "admins");
    if (admins.empty()) {
        m_admins->addWidget(secondaryLabel(QStringLiteral("No administrators found."), parent, QStringLiteral("noAdmins")));
        return;
    }
    int index = 0;
    for (const Json &admin : admins) {
        auto *row = new QWidget(parent);
        row->setObjectName(QStringLiteral("adminRow%1").arg(index++));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(12);
        const QString name = json::text(json::find(admin, "name")).trimmed();
        // The name is trimmed first, so " ravi" gives "R". A blank name gives "?" here and
        // "Administrator" as the text beside it.
        auto *initial = new QLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), row);
        initial->setObjectName(QStringLiteral("adminInitial"));
        initial->setFixedSize(36, 36);
        initial->setAlignment(Qt::AlignCenter);
        // The first arg call fills the two colours and the second the radius. Half of the fixed
        // height, 36 / 2 = 18, turns the square label into a circle.
        initial->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-weight: 600; }")
                                   .arg(cssColor(Palette::brand.pick()), cssColor(Palette::onFill.pick()))
                                   .arg(initial->height() / 2));
        line->addWidget(initial);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        nameRow->addWidget(textLabel(name.isEmpty() ? QStringLiteral("Administrator") : name, Type::rowTitle, row,
                                     QStringLiteral("adminName")));
        if (console::isOwner(admin, m_details)) {
            QLabel *owner = makeChip(QStringLiteral("OWNER"), kOwnerColour, false, row);
            owner->setObjectName(QStringLiteral("ownerBadge"));
            nameRow->addWidget(owner, 0, Qt::AlignVCenter);
        }
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        texts->addWidget(secondaryLabel(json::text(json::find(admin, "email")), row, QStringLiteral("adminEmail")));
        line->addLayout(texts, 1);
        // The phone is optional, so an administrator without one gets no label at all instead of
        // an empty one.
        const QString phone = json::text(json::find(admin, "phone"));
        if (!phone.isEmpty())
            line->addWidget(secondaryLabel(phone, row, QStringLiteral("adminPhone")));
        m_admins->addWidget(row);
    }
}

// Works like the administrator list: the layout is emptied, then filled with one card per van or
// with a line saying there are none.
void SchoolDetailSheet::buildVanRouteList()
{
    clearLayout(m_vans);
    QWidget *parent = m_title->parentWidget();
    const JsonList vans = console::detailList(m_details, "vans");
    if (vans.empty()) {
        m_vans->addWidget(secondaryLabel(QStringLiteral("No vans found for this school."), parent, QStringLiteral("noVans")));
        return;
    }
    int index = 0;
    for (const Json &van : vans) {
        // An entry that is not an object is replaced by an empty one, so vanLine is handed an
        // object in every case and the entry still gets its card.
        const console::VanLine shown = console::vanLine(van.is_object() ? van : Json::object());
        // The number makes each name unique, giving vanCard0, vanCard1 and so on. The style sheet
        // below selects by this name, so both must use the same string.
        const QString name = QStringLiteral("vanCard%1").arg(index++);
        QFrame *card = makeCard(parent, name, Corner::field, 12);
        card->setGraphicsEffect(nullptr);
        card->setStyleSheet(QStringLiteral("QFrame#%1 { border: %2; }").arg(name, cssBorder(Palette::outline.pick(false))));
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        qobject_cast<QVBoxLayout *>(card->layout())->addLayout(row);
        row->addWidget(new IconTile(QStringLiteral("truck"), 40, Corner::field, 20, lightOf(Palette::iconSquare), Palette::brand, card), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new ElidedLabel(shown.title, card);
        title->setObjectName(QStringLiteral("vanTitle"));
        setTextStyle(title, Type::rowTitle);
        texts->addWidget(title);
        auto *detail = new ElidedLabel(shown.detail, card);
        detail->setObjectName(QStringLiteral("vanDetail"));
        detail->setMaxLines(2);
        setTextStyle(detail, Type::small);
        setStyleProperty(detail, "secondary", true);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        QPushButton *copy = outlinedButton(QStringLiteral("Copy Link"), QStringLiteral("copy"), card, QStringLiteral("copyRouteLink"));
        copy->setEnabled(!shown.link.isEmpty());
        // The link is captured by value because the card stays on screen long after the loop's own
        // variable has gone.
        connect(copy, &QPushButton::clicked, this, [this, link = shown.link] { copyRouteLink(link); });
        row->addWidget(copy, 0, Qt::AlignVCenter);
        m_vans->addWidget(card);
    }
}

// The box is tinted from a single red at two strengths, 0.07 for the ground and 0.35 for the
// border. The button only starts confirmClearSchoolData; nothing is cleared without the answer to
// its question.
QWidget *SchoolDetailSheet::buildDangerZone(QWidget *parent)
{
    QFrame *box = makeCard(parent, QStringLiteral("dangerZone"), Corner::field, 16);
    box->setGraphicsEffect(nullptr);
    const QColor red = Palette::error.pick();
    box->setStyleSheet(QStringLiteral("QFrame#dangerZone { background: %1; border: %2; }")
                           .arg(cssColor(withOpacity(red, 0.07)), cssBorder(withOpacity(red, 0.35))));
    auto *layout = qobject_cast<QVBoxLayout *>(box->layout());
    layout->setSpacing(8);
    layout->addWidget(makeSectionHeader(QStringLiteral("Danger Zone"), QStringLiteral("alert-triangle"), Palette::error, box));
    QLabel *text = textLabel(QStringLiteral("Clear this school data without deleting the school or admin accounts."), Type::body, box,
                             QStringLiteral("dangerText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    m_clear = new BusyButton(QStringLiteral("Clear School Data"), box);
    m_clear->setObjectName(QStringLiteral("clearSchoolData"));
    m_clear->setBusyLabel(QStringLiteral("Clearing..."));
    m_clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; background: transparent; }").arg(cssColor(red)));
    setStyleProperty(m_clear, "variant", QStringLiteral("outlined"));
    setButtonIcon(m_clear, QStringLiteral("trash-2"), red);
    m_clear->ring()->setColor(red);
    layout->addWidget(m_clear);
    // Clearing has a routine of its own, made here with the button, so confirmClearSchoolData can
    // ask whether a run is still going on.
    m_clearing = new SaveRoutine(box);
    m_clearing->setButton(m_clear);
    connect(m_clear, &QPushButton::clicked, this, [this] { launch(confirmClearSchoolData(), QStringLiteral("clear school data")); });
    return box;
}

// The link is copied without surrounding spaces. A blank one leaves the clipboard as it was and
// shows no toast.
void SchoolDetailSheet::copyRouteLink(const QString &link)
{
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(trimmed);
    toast(QStringLiteral("Route link copied"), MessageKind::success);
}

// Asks for the new name and logo in a dialog, waits for it to close and then saves. The dialog's
// result carries the name, and an invalid result means that nothing is to be saved.
QCoro::Task<> SchoolDetailSheet::showBrandingEditor()
{
    Navigator *navigator = Navigator::instance();
    if (m_editing || !navigator || !navigator->overlay())
        co_return;
    // Set until the dialog has closed, so repeated clicks on the edit button cannot stack a second
    // editor on the first.
    m_editing = true;
    auto alive = guard(this);

    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("brandingDialog"));
    dialog->setMinimumWidth(400); // room for a long school name
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    column->addWidget(textLabel(QStringLiteral("School Branding"), Type::dialogTitle, dialog, QStringLiteral("brandingTitle")));
    QLineEdit *name = labelledField(column, dialog, QStringLiteral("School name"), QStringLiteral("brandingName"));
    name->setText(shownName());
    QPushButton *logo = outlinedButton(QStringLiteral("Choose logo"), QStringLiteral("image"), dialog, QStringLiteral("brandingLogo"));
    column->addWidget(logo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("brandingCancel"));
    setStyleProperty(cancel, "variant", QStringLiteral("text"));
    auto *save = new QPushButton(QStringLiteral("Save"), dialog);
    save->setObjectName(QStringLiteral("brandingSave"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);

    const ModalHandle handle = navigator->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = true, .objectName = QStringLiteral("brandingScrim"), .maxWidth = 440});
    // The logo's path is shared between the click handler and this coroutine, so it is still
    // readable below when the dialog has closed.
    auto picked = std::make_shared<QString>();
    connect(name, &QLineEdit::textChanged, save, [save](const QString &text) { save->setEnabled(!text.trimmed().isEmpty()); });
    // The name was filled in before textChanged was connected, so the handler has not seen it and
    // the button's first state has to be set by hand.
    save->setEnabled(!name->text().trimmed().isEmpty());
    connect(logo, &QPushButton::clicked, dialog,
            [logo, picked] { launch(pickSchoolLogo(logo, picked), QStringLiteral("pick a school logo")); });
    connect(cancel, &QPushButton::clicked, dialog, [handle] { handle.close(); });
    // The handler checks the name again and passes it on trimmed, so a valid result always holds a
    // name that is not blank.
    connect(save, &QPushButton::clicked, dialog, [handle, name] {
        if (!name->text().trimmed().isEmpty())
            handle.close(name->text().trimmed());
    });
    name->setFocus();
    const QVariant result = co_await handle.result();
    // The sheet can be destroyed while the dialog is open. In that case even m_editing must not be
    // written, and nothing is saved.
    if (!alive)
        co_return;
    m_editing = false;
    if (!result.isValid())
        co_return;
    const auto work = [api = m_api, id = m_schoolId, newName = result.toString(), path = *picked] {
        return api->saveBranding(id, newName, path);
    };
    // Made at the first save and kept for later ones; as a child of the sheet it is destroyed with
    // it.
    if (!m_branding)
        m_branding = new SaveRoutine(this);
    const bool done = co_await m_branding->run(work);
    if (!alive || !done)
        co_return;
    reloadThenChanged(QStringLiteral("School branding saved"));
}

// Clears the school's data after the user has typed the confirmation. It opens no question while
// another is open or a clearing is still running, so one request cannot overlap the next.
QCoro::Task<> SchoolDetailSheet::confirmClearSchoolData()
{
    Navigator *navigator = Navigator::instance();
    if (m_asking || m_clearing->isRunning() || !navigator || !navigator->overlay())
        co_return;
    auto alive = guard(this);
    m_asking = true;

    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("clearDialog"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(textLabel(QStringLiteral("Clear school data?"), Type::dialogTitle, dialog, QStringLiteral("clearTitle")));
    // The question names the school by shownName, which takes the loaded details into account, so
    // the user sees which school is about to be cleared.
    QLabel *text = textLabel(console::clearQuestionText(shownName()), Type::body, dialog, QStringLiteral("clearText"));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addWidget(textLabel(QStringLiteral("Type CLEAR to confirm."), Type::body, dialog, QStringLiteral("clearHint")));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("clearField"));
    field->setPlaceholderText(QStringLiteral("CLEAR"));
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("clearCancel"));
    setStyleProperty(cancel, "variant", QStringLiteral("text"));
    auto *confirm = new QPushButton(QStringLiteral("Clear Data"), dialog);
    confirm->setObjectName(QStringLiteral("clearConfirm"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-color: %1; color: %2; }")
                               .arg(cssColor(Palette::error.pick()), cssColor(Palette::onFill.pick())));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    const ModalHandle handle = navigator->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = true, .objectName = QStringLiteral("clearScrim"), .maxWidth = 460});
    connect(cancel, &QPushButton::clicked, dialog, [handle] { handle.close(false); });
    // The text is judged at the moment of the click. A wrong word closes the dialog too, but with
    // false, so nothing is cleared and the user has to start over.
    connect(confirm, &QPushButton::clicked, dialog,
            [handle, field] { handle.close(console::isClearConfirmed(field->text())); });
    // Enter in the field acts as a click on the confirm button and so passes through the same
    // check of the typed word.
    connect(field, &QLineEdit::returnPressed, confirm, &QPushButton::click);
    field->setFocus();
    const QVariant answer = co_await handle.result();
    if (!alive)
        co_return;
    // Released as soon as the question is answered, whatever the answer; from here on it is
    // m_clearing that keeps a second run out.
    m_asking = false;
    // Cancel and a wrong word give false, and a result without a value converts to false as well,
    // so only a confirmed answer goes on.
    if (!answer.toBool())
        co_return;
    const auto work = [api = m_api, id = m_schoolId] { return api->clearSchoolData(id); };
    const bool done = co_await m_clearing->run(work);
    if (!alive || !done)
        co_return;
    // Reached only after a successful run with the sheet still open. The toast waits for the
    // refetched details, so it appears when the lists have been loaded again.
    reloadThenChanged(QStringLiteral("School data cleared"));
}

} // namespace qb
