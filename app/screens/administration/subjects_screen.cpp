/*
 * Shows the school's subjects as cards, narrowed by a row of class chips, and lets teachers and
 * administrators add, edit and delete them. The constructor starts two independent loads: m_page
 * fetches the subjects for m_selectedClassId and fills the cards, while loadClasses() fetches the
 * classes for the chips and the editor. Picking a chip, a delete and a save end in reload(), so
 * the cards come from the server's answer and are not patched in place. The editor sheet works on
 * its own copies of the row, the classes and the chosen ids.
 */
#include "screens/administration/subjects_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/administration/admin_summary.h"
#include "screens/administration/admin_users_rules.h"
#include "services/api_errors.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/chip_row.h"
#include "widgets/account_form_parts.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/card_shadow.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kBookIcon = 0xE922;

// A missing key and a null value both give an empty string, so callers need one isEmpty() test for
// either case.
QString fieldText(const Json &row, std::string_view key)
{
    const Json *value = json::find(row, key);
    return json::isNone(value) ? QString() : json::text(value);
}

} // namespace

// ---- Readers ---------------------------------------------------------------------------------

std::optional<qint64> SubjectsScreen::classIdOf(const Json &row)
{
    // The first key with a value decides, even if that value is no number: an "id" of "x" gives
    // nullopt although "class_id" holds 7, while a null "id" lets the 7 through. Callers leave out
    // rows without an id, since such a class can be neither filtered by nor assigned.
    for (std::string_view key : {"id", "class_id"}) {
        const Json *value = json::find(row, key);
        if (json::isNone(value))
            continue;
        bool ok = false;
        const qint64 id = json::text(value).trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(id) : std::nullopt;
    }
    return std::nullopt;
}

QString SubjectsScreen::classLabelOf(const Json &row)
{
    QString name = trimText(fieldText(row, "name"));
    // "class_name" steps in only when "name" is absent or null; a name that is present but blank
    // stays blank and leads to the section-only or the "Class" label.
    if (!json::find(row, "name") || json::isNone(json::find(row, "name")))
        name = trimText(fieldText(row, "class_name"));
    const QString section = trimText(fieldText(row, "section"));
    // The four outcomes: name "Grade 5" with section "B" gives "Grade 5 - B", the name alone
    // "Grade 5", the section alone "Section B", and neither "Class".
    if (name.isEmpty() && section.isEmpty())
        return QStringLiteral("Class");
    if (section.isEmpty())
        return name;
    if (name.isEmpty())
        return QStringLiteral("Section ") + section;
    return name + QStringLiteral(" - ") + section;
}

// The class ids ticked when the editor opens. An existing row brings its own classes and the
// screen's filter is ignored; a new subject starts with the class the screen is narrowed to, or
// with none.
QList<qint64> SubjectsScreen::startingClassIds(const std::optional<Json> &row, std::optional<qint64> narrowedTo)
{
    QList<qint64> ids;
    // Values that are null or not whole numbers are skipped, and an id already present is not
    // added again.
    const auto add = [&ids](const Json &value) {
        if (value.is_null())
            return;
        bool ok = false;
        const qint64 id = json::text(&value).trimmed().toLongLong(&ok);
        if (ok && !ids.contains(id))
            ids << id;
    };
    if (row) {
        const Json *list = json::find(*row, "class_ids");
        if (list && list->is_array())
            for (const Json &value : *list)
                add(value);
        // Rows may carry a list, a single id or both, so the two are merged: class_ids [3, 5] with
        // class_id 5 gives 3, 5.
        if (const Json *single = json::find(*row, "class_id"))
            add(*single);
    } else if (narrowedTo && !ids.contains(*narrowedTo)) {
        ids << *narrowedTo;
    }
    return ids;
}

// ---- Screen ----------------------------------------------------------------------------------

SubjectsScreen::SubjectsScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("subjectsScreen"));
    m_deleting = new RowRoutine(this);
    m_deleting->setFailureText(saveFailureText);
    const std::optional<AppUser> &user = auth.user();
    // Settled before the widgets are built, because it decides on the add button, the text of the
    // empty panel and the edit and delete buttons of the cards. With no signed-in user it is
    // false.
    m_canEdit = user && (user->role == UserRole::teacher || user->role == UserRole::admin || user->role == UserRole::superAdmin);

    TopBar *bar = makeTopBar(this, QStringLiteral("Subjects"), true);
    popOnBack(bar, this);
    auto *reloadAction = new QAction(QStringLiteral("Reload"), this);
    reloadAction->setObjectName(QStringLiteral("subjectsReload"));
    connect(reloadAction, &QAction::triggered, this, &SubjectsScreen::reload);
    bar->addAction(reloadAction, QStringLiteral("refresh-cw"));
    if (m_canEdit) {
        auto *add = new QAction(QStringLiteral("Add Subject"), this);
        add->setObjectName(QStringLiteral("subjectsAdd"));
        connect(add, &QAction::triggered, this, [this] { openEditor(std::nullopt); });
        bar->addAction(add, QStringLiteral("plus"));
    }

    auto *classChips = new ChipRow(this);
    m_chipScroll = classChips;
    m_chipScroll->setObjectName(QStringLiteral("subjectsClassChips"));
    auto *chipRow = new QWidget;
    m_chips = new QHBoxLayout(chipRow);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(8);
    classChips->setRow(chipRow);
    m_chipScroll->hide();

    auto *cardsScroll = new QScrollArea;
    m_list = cardsScroll;
    cardsScroll->setObjectName(QStringLiteral("subjectsList"));
    cardsScroll->setWidgetResizable(true);
    cardsScroll->setFrameShape(QFrame::NoFrame);
    m_cards = new QWidget;
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(10);
    cardsScroll->setWidget(m_cards);

    m_page = new LoadingPage(this);
    m_page->setContent(cardsScroll);
    auto *spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("subjectsLoading"));
    auto *spinnerLine = new QVBoxLayout(spinner);
    spinnerLine->addWidget(new ProgressRing(36, 4, {}, spinner), 0, Qt::AlignCenter);
    m_page->setPlaceholder(spinner);
    auto *empty = new ServerState(QStringLiteral("No subjects yet"),
                                  m_canEdit ? QStringLiteral("Tap + to add subjects for your class.")
                                            : QStringLiteral("Subjects will appear here after teachers add them."),
                                  kBookIcon, [this] { reload(); }, QStringLiteral("Retry"));
    empty->setObjectName(QStringLiteral("subjectsEmpty"));
    m_page->setEmptyPanel(empty);
    m_page->setFailurePanel(adminFailurePanel(QStringLiteral("subjectsFailure")));
    // The first function fetches, the second takes the rows over and reports whether there are
    // any, which tells the page to show the cards or the empty panel. The token and
    // m_selectedClassId are read when a load runs, not when this is set up, so a later reload uses
    // the current ones.
    m_page->setLoad<JsonList>(
        [this]() -> QCoro::Task<JsonList> {
            const QString access = token();
            // Turns a missing token into a failed load with a message; returning no rows would
            // wrongly read as a school without subjects.
            if (access.isEmpty())
                throw SchoolApiException(QStringLiteral("Please login again"));
            return m_api->getSubjects(access, m_selectedClassId);
        },
        [this](JsonList &rows) {
            m_subjects = std::move(rows);
            showSubjects();
            return !m_subjects.empty();
        });

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(12);
    body->addWidget(m_chipScroll);
    body->addWidget(m_page, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(body, 1);

    // The list and the classes load side by side.
    m_page->load();
    launch(loadClasses(), QStringLiteral("subject classes"));
}

SubjectsScreen::~SubjectsScreen() = default;

QString SubjectsScreen::token() const
{
    // No token becomes an empty string, which the callers test for before they send anything.
    return m_auth->accessToken().value_or(QString());
}

void SubjectsScreen::reload()
{
    // Fetches the subjects again, for the class now selected; the classes behind the chips are
    // left as they are.
    m_page->load();
}

// The id is stored first because both following calls read it: showChips() to mark the chosen
// chip, and the load to ask for that class's subjects.
void SubjectsScreen::selectClass(qint64 id)
{
    m_selectedClassId = id;
    showChips();
    reload();
}

QCoro::Task<> SubjectsScreen::loadClasses()
{
    const QString access = token();
    if (access.isEmpty())
        co_return;
    // The coroutine can outlive the screen: the QPointer tells after the await whether the screen
    // still exists, and the copied shared_ptr keeps the service alive until the request has ended.
    QPointer<SubjectsScreen> self(this);
    std::shared_ptr<SchoolApiService> api = m_api;
    JsonList rows;
    bool loaded = false;
    try {
        rows = co_await api->getContentClasses(access);
        loaded = true;
    } catch (...) {
        // A failure here stays silent, since the subjects can be shown without the chips;
        // m_classes then keeps what it had.
        loaded = false;
    }
    if (!self)
        co_return;
    if (loaded)
        m_classes = std::move(rows);
    // Set after a failure too: it says that the attempt is over, and showChips() still hides the
    // row when there are no classes.
    m_classesLoaded = true;
    showChips();
}

void SubjectsScreen::showChips()
{
    // takeAt() hands over ownership of the item and leaves its widget alive, so both are deleted
    // here. For the trailing stretch widget() is null, and deleting null does nothing.
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *row = m_chipScroll->widget();
    for (const Json &klass : m_classes) {
        const std::optional<qint64> id = classIdOf(klass);
        if (!id)
            continue;
        auto *chip = new QPushButton(classLabelOf(klass), row);
        chip->setObjectName(QStringLiteral("subjectClassChip_%1").arg(*id));
        chip->setCheckable(true);
        // Compares two optionals: while no class is selected the left side is empty and no chip is
        // checked.
        chip->setChecked(m_selectedClassId == id);
        chip->setCursor(Qt::PointingHandCursor);
        setStyleProperty(chip, "chip", true);
        const qint64 chosen = *id;
        connect(chip, &QPushButton::clicked, this, [this, chosen] { selectClass(chosen); });
        m_chips->addWidget(chip);
    }
    m_chips->addStretch(1);
    m_chipScroll->setVisible(m_classesLoaded && !m_classes.empty());
}

// Rebuilds the whole card list from m_subjects. It runs inside the page's load, after the new rows
// were stored, so cards and buttons match the latest answer.
void SubjectsScreen::showSubjects()
{
    while (QLayoutItem *item = m_cardsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Read once per rebuild: the icons are drawn in the colours of the theme in force at that
    // moment.
    const bool dark = processDarkFlag();
    int index = 0;
    for (const Json &subject : m_subjects) {
        auto *card = makeCard(m_cards, QStringLiteral("subjectCard_%1").arg(index), Corner::card, 14);
        setListCardShadow(card, Corner::card);
        // Relies on makeCard() giving the card a QVBoxLayout; with another layout the cast would
        // yield null and addLayout() below would fail.
        auto *column = qobject_cast<QVBoxLayout *>(card->layout());
        auto *top = new QHBoxLayout;
        top->setSpacing(12);
        auto *glyph = new QLabel(card);
        glyph->setPixmap(icons::pixmapByName(QStringLiteral("book-open"), Palette::brand.pick(dark), 22));
        top->addWidget(glyph, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new QLabel(json::textOf(subject, {"name"}, QStringLiteral("Subject")), card);
        name->setObjectName(QStringLiteral("subjectName"));
        name->setWordWrap(true);
        setTextStyle(name, Type::rowTitle);
        texts->addWidget(name);
        // Class and code are both optional and joined only when present: "Grade 5" with "MTH"
        // shows "Grade 5 • MTH", the code alone shows "MTH", and with neither the line is left
        // out.
        QStringList parts;
        for (std::string_view key : {"class_name", "code"}) {
            const QString part = fieldText(subject, key);
            if (!part.isEmpty())
                parts << part;
        }
        if (!parts.isEmpty()) {
            auto *meta = new QLabel(parts.join(QStringLiteral(" • ")), card);
            meta->setObjectName(QStringLiteral("subjectMeta"));
            meta->setWordWrap(true);
            meta->setProperty("secondary", true);
            setTextStyle(meta, Type::small);
            texts->addWidget(meta);
        }
        const QString description = fieldText(subject, "description");
        if (!description.isEmpty()) {
            auto *line = new QLabel(description, card);
            line->setObjectName(QStringLiteral("subjectDescription"));
            line->setWordWrap(true);
            setTextStyle(line, Type::body);
            texts->addWidget(line);
        }
        top->addLayout(texts, 1);
        if (m_canEdit) {
            auto *edit = new QToolButton(card);
            edit->setObjectName(QStringLiteral("subjectEdit_%1").arg(index));
            edit->setToolTip(QStringLiteral("Edit"));
            edit->setProperty("plain", true);
            edit->setIcon(icons::pixmapByName(QStringLiteral("edit-2"), Palette::brand.pick(dark), 18));
            // The row is captured by value, since the next load replaces m_subjects and a
            // reference into it would dangle.
            connect(edit, &QToolButton::clicked, this, [this, subject] { openEditor(subject); });
            auto *remove = new QToolButton(card);
            remove->setObjectName(QStringLiteral("subjectDelete_%1").arg(index));
            remove->setToolTip(QStringLiteral("Delete"));
            remove->setProperty("plain", true);
            remove->setIcon(icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(dark), 18));
            connect(remove, &QToolButton::clicked, this, [this, subject] { launch(confirmDelete(subject), QStringLiteral("delete subject")); });
            top->addWidget(edit, 0, Qt::AlignTop);
            top->addWidget(remove, 0, Qt::AlignTop);
        }
        column->addLayout(top);
        m_cardsLayout->addWidget(card);
        ++index;
    }
    // Takes up the spare height, so that a few cards stay at the top instead of being spread over
    // the page.
    m_cardsLayout->addStretch(1);
}

// An empty row means a new subject, a filled one an edit of that subject.
void SubjectsScreen::openEditor(std::optional<Json> row)
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        return;
    // Worked out before the row is moved into the sheet; inside the same call the order of
    // evaluating the arguments is not fixed, and the row could already be empty.
    QList<qint64> selected = startingClassIds(row, m_selectedClassId);
    // The sheet gets a copy of m_classes as it is now, so classes that arrive later do not appear
    // in a sheet already open.
    auto *sheet = new SubjectEditorSheet(this, m_api, token(), std::move(row), m_classes, std::move(selected));
    // The handle exists only once the overlay has opened the sheet, so it is passed in afterwards;
    // save() needs it to close the sheet.
    sheet->setHandle(nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("subjectEditorScrim"), .maxWidth = 640}));
}

// The row is taken by value because the coroutine goes on after the card that started it may have
// been rebuilt.
QCoro::Task<> SubjectsScreen::confirmDelete(Json row)
{
    const QString access = token();
    if (access.isEmpty())
        co_return;
    QPointer<SubjectsScreen> self(this);
    const QString name = json::textOf(row, {"name"}, QStringLiteral("Subject"));
    const Confirmation question{.title = QStringLiteral("Delete Subject?"),
                                .text = QStringLiteral("Remove \"") + name + QStringLiteral("\" from subjects?"),
                                .destructive = true};
    // Serves twice: as the key under which runFor() tells one subject's delete from another's, and
    // as the last part of the path, where id 12 gives /subjects/12.
    const QString id = trimText(fieldText(row, "id"));
    // One delete of a subject at a time, the question included: a second press meanwhile neither
    // asks nor sends again; a row without an id has nothing to delete. A refusal, a lost
    // connection and a time-out all show their text.
    const auto work = [api = m_api, access, question, path = QStringLiteral("/subjects/") + qb::api::seg(id)] {
        return confirmThen(question, [api, access, path] { return api->deleteFeatureItem(access, path); });
    };
    const std::optional<bool> deleted = co_await m_deleting->runFor(id, work);
    // Goes on only for a delete that was carried out. The screen is tested first, as it may have
    // been closed while the question or the request was open.
    if (!self || !deleted || !*deleted)
        co_return;
    reload();
    AppFeedback::showMessage(QStringLiteral("Subject deleted"), MessageKind::success);
}

// ---- Editor ----------------------------------------------------------------------------------

SubjectEditorSheet::SubjectEditorSheet(SubjectsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token,
                                       std::optional<Json> row, std::vector<Json> classes, QList<qint64> selected)
    : m_screen(screen), m_api(std::move(api)), m_token(std::move(token)), m_row(std::move(row)), m_classes(std::move(classes)),
      m_selected(std::move(selected))
{
    setObjectName(QStringLiteral("subjectEditorSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    SheetHead head;
    head.heading = isEdit() ? QStringLiteral("Edit Subject") : QStringLiteral("Add Subject");
    head.headingName = QStringLiteral("subjectEditorTitle");
    head.closeName = QStringLiteral("subjectEditorClose");
    head.handleBar = false;
    head.margins = QMargins(20, 16, 12, 8);
    addSheetHead(outer, this, head);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("subjectEditorProgress"));
    // An equal minimum and maximum makes Qt show a busy bar without a percentage, as the length of
    // a save is unknown.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->hide();
    outer->addWidget(m_progress);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(6);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *panel = makeCard(body, QStringLiteral("subjectClassPanel"), Corner::field, 12);
    auto *panelColumn = qobject_cast<QVBoxLayout *>(panel->layout());
    panelColumn->setSpacing(8);
    auto *panelTitle = new QLabel(QStringLiteral("Assign to Classes"), panel);
    setTextStyle(panelTitle, Type::cardTitle);
    panelColumn->addWidget(panelTitle);
    m_count = new QLabel(panel);
    m_count->setObjectName(QStringLiteral("subjectClassCount"));
    m_count->setProperty("secondary", true);
    panelColumn->addWidget(m_count);
    m_searchField = makeInputField(panel, QStringLiteral("subjectClassSearch"), QStringLiteral("Search class or section"),
                                   QStringLiteral("search"));
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Normalised once here, because rebuildList() compares it with lower-cased labels; a
        // search of blanks becomes empty and shows all classes.
        m_search = trimText(text).toLower();
        rebuildList();
    });
    panelColumn->addWidget(m_searchField);
    auto *buttons = new QHBoxLayout;
    m_selectAll = new QPushButton(QStringLiteral("Select All"), panel);
    m_selectAll->setObjectName(QStringLiteral("subjectClassSelectAll"));
    setStyleProperty(m_selectAll, "variant", QStringLiteral("text"));
    // Works on m_classes and not on the visible boxes, so classes hidden by the search are
    // selected too. Rows without an id are passed over, and two rows of one id count once.
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        m_selected.clear();
        for (const Json &klass : m_classes)
            if (const auto id = SubjectsScreen::classIdOf(klass); id && !m_selected.contains(*id))
                m_selected << *id;
        rebuildList();
    });
    m_clear = new QPushButton(QStringLiteral("Clear"), panel);
    m_clear->setObjectName(QStringLiteral("subjectClassClear"));
    setStyleProperty(m_clear, "variant", QStringLiteral("text"));
    // Empties the whole choice, including classes the search hides and ids of the edited subject
    // that match no listed class.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_selected.clear();
        rebuildList();
    });
    buttons->addWidget(m_selectAll);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    panelColumn->addLayout(buttons);
    auto *listScroll = new QScrollArea(panel);
    listScroll->setObjectName(QStringLiteral("subjectClassList"));
    listScroll->setWidgetResizable(true);
    listScroll->setFrameShape(QFrame::NoFrame);
    listScroll->setMaximumHeight(210);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(6);
    listScroll->setWidget(m_list);
    panelColumn->addWidget(listScroll);
    column->addWidget(panel);
    column->addSpacing(8);

    // Adds caption and field to the column at once, so the order of the calls is the order on the
    // sheet. The caption's object name is the field's plus "Caption", which the name check below
    // uses to find its label.
    const auto textField = [body, column](const QString &label, const QString &name, const QString &value) {
        column->addWidget(fieldCaption(body, label, name + QStringLiteral("Caption")));
        auto *field = new QLineEdit(value, body);
        field->setObjectName(name);
        column->addWidget(field);
        return field;
    };
    m_name = textField(QStringLiteral("Subject Name"), QStringLiteral("subjectNameField"), m_row ? fieldText(*m_row, "name") : QString());
    m_nameError = fieldErrorLine(body, QStringLiteral("subjectNameField"));
    column->addWidget(m_nameError);
    m_code = textField(QStringLiteral("Subject Code (optional)"), QStringLiteral("subjectCodeField"),
                       m_row ? fieldText(*m_row, "code") : QString());
    column->addWidget(fieldCaption(body, QStringLiteral("Description (optional)"), QStringLiteral("subjectDescriptionFieldCaption")));
    m_description = new QPlainTextEdit(m_row ? fieldText(*m_row, "description") : QString(), body);
    m_description->setObjectName(QStringLiteral("subjectDescriptionField"));
    m_description->setTabChangesFocus(true);
    // Room for two lines of text plus 20 pixels: a line spacing of 17 gives a height of 54.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 2 + 20);
    column->addWidget(m_description);
    m_save = new QPushButton(isEdit() ? QStringLiteral("Save Changes") : QStringLiteral("Add Subject"), body);
    m_save->setObjectName(QStringLiteral("subjectSaveButton"));
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Drops a second press while a save is running, so one subject is not sent twice.
        if (!isSaving())
            launch(save(), QStringLiteral("subject save"));
    });
    column->addSpacing(10);
    column->addWidget(m_save);
    column->addStretch(1);
    // Has to come before the height is measured, which depends on the boxes made here.
    rebuildList();
    // As tall as every class section needs, up to 210.
    listScroll->setFixedHeight(std::min(210, std::max(32, m_list->sizeHint().height())));

    // The name is checked only when the save button is pressed; its message stays until then.
    m_checks = new FieldChecks(this, FieldChecks::Order::all, FieldChecks::Clearing::atNextSave);
    // The text is trimmed first, so a name of blanks is refused as well; an empty result means
    // there is nothing to complain about.
    m_checks->add(m_name, m_nameError, [this] {
        return trimText(m_name->text()).isEmpty() ? QStringLiteral("Subject name is required") : QString();
    }, body->findChild<QLabel *>(QStringLiteral("subjectNameFieldCaption")));

    // While saving, the bar under the title runs and the button says so.
    m_saving = new SaveRoutine(this);
    m_saving->lock({m_searchField, m_selectAll, m_clear, m_name, m_code, m_description});
    // The class boxes are named through their parent because rebuildList() replaces them, and
    // pointers collected here would go stale.
    m_saving->lockChildrenOf(m_list);
    m_saving->setButton(m_save);
    // Runs at both ends of a save, so the bar and the button's text also return to normal after a
    // failed one.
    connect(m_saving, &SaveRoutine::runningChanged, this, [this](bool saving) {
        m_progress->setVisible(saving);
        m_save->setText(saving ? QStringLiteral("Saving...") : isEdit() ? QStringLiteral("Save Changes") : QStringLiteral("Add Subject"));
    });
}

bool SubjectEditorSheet::isSaving() const
{
    // m_saving is created at the end of the constructor, after the save button is connected, hence
    // the null test.
    return m_saving && m_saving->isRunning();
}

// Makes the boxes anew for the current search and ticks them from m_selected. The choice lives
// there and not in the boxes, so a class ticked and then hidden by the search stays chosen and is
// ticked again when it reappears.
void SubjectEditorSheet::rebuildList()
{
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Json &klass : m_classes) {
        const QString label = SubjectsScreen::classLabelOf(klass);
        if (!m_search.isEmpty() && !label.toLower().contains(m_search))
            continue;
        const std::optional<qint64> id = SubjectsScreen::classIdOf(klass);
        if (!id)
            continue;
        auto *box = new QCheckBox(label, m_list);
        box->setObjectName(QStringLiteral("subjectClassCheck_%1").arg(*id));
        // Set before the connection, so restoring a tick does not count as a click and leaves the
        // order of m_selected alone.
        box->setChecked(m_selected.contains(*id));
        const qint64 chosen = *id;
        connect(box, &QCheckBox::toggled, this, [this, chosen](bool on) {
            // Removing before adding keeps an id from standing twice. Only the count is refreshed,
            // since the clicked box already shows its new state.
            m_selected.removeAll(chosen);
            if (on)
                m_selected << chosen;
            refreshCount();
        });
        m_listLayout->addWidget(box);
    }
    m_listLayout->addStretch(1);
    refreshCount();
}

void SubjectEditorSheet::refreshCount()
{
    // Counts the whole choice, so the number can be higher than the ticks in view while a search
    // is active.
    m_count->setText(QString::number(m_selected.size()) + QStringLiteral(" section(s) selected"));
}

// The same body serves adding and editing. Code and description are sent even when empty, so
// clearing one in an edit reaches the server as an empty text. The ids go out in the order of
// m_selected: with 3 and 5 chosen, unticking and ticking 3 sends 5, 3.
Json SubjectEditorSheet::body() const
{
    Json body = Json::object();
    body["name"] = ss(trimText(m_name->text()));
    body["code"] = ss(trimText(m_code->text()));
    body["description"] = ss(trimText(m_description->toPlainText()));
    Json ids = Json::array();
    for (qint64 id : m_selected)
        ids.push_back(id);
    body["class_ids"] = ids;
    return body;
}

// Checks run from the name to the classes to the row's id, and the first refusal ends the save
// with the sheet still open. Past them the request is sent, and only a success closes the sheet
// and reloads the screen.
QCoro::Task<> SubjectEditorSheet::save()
{
    if (m_token.isEmpty())
        co_return;
    if (!m_checks->run())
        co_return;
    if (m_selected.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Select at least one class section"), MessageKind::refusal);
        // The class panel comes into view, its first listed class (or its search) with the focus.
        const QList<QCheckBox *> listed = m_list->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly);
        // A search that matches nothing leaves no box to focus, so the search field takes its
        // place. The cast is needed because the two pointer types have no common type for the
        // conditional.
        showRefusedField(listed.isEmpty() ? static_cast<QWidget *>(m_searchField) : listed.first(), m_searchField->parentWidget());
        co_return;
    }
    // Everything needed for and after the request is copied before the await; the QPointer shows
    // afterwards whether the screen is still there.
    QPointer<SubjectsScreen> screen = m_screen;
    std::shared_ptr<SchoolApiService> api = m_api;
    const QString token = m_token;
    const Json payload = body();
    const bool edit = isEdit();
    const QString id = edit ? trimText(fieldText(*m_row, "id")) : QString();
    // Without an id the path would end in "/subjects/" and name no subject, so the edit is refused
    // before anything is sent.
    if (edit && id.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Unable to update data"), MessageKind::refusal);
        co_return;
    }
    // An edit of id 12 goes to /subjects/12, a new subject to /subjects; the same flag picks the
    // update or the create call below.
    const QString path = edit ? QStringLiteral("/subjects/") + qb::api::seg(id) : QStringLiteral("/subjects");
    // Captures copies only, so the request uses the values as they stood when the button was
    // pressed.
    const auto work = [api, token, path, payload, edit] {
        return edit ? api->updateFeatureItem(token, path, payload) : api->createFeatureItem(token, path, payload);
    };
    // When the save did not succeed the sheet stays open with the entries in place, so the user
    // can try again.
    if (!co_await m_saving->run(work) || !screen)
        co_return;
    m_handle.close();
    // A new subject stands at the list's top: the list shows it when it comes back.
    if (!edit)
        showTopAtNextReload(screen->page(), &LoadingPage::loadFinished, screen->list());
    // Must follow showTopAtNextReload(), which waits for the loadFinished signal of the load
    // started here.
    screen->reload();
    AppFeedback::showMessage(edit ? QStringLiteral("Subject updated") : QStringLiteral("Subject added"), MessageKind::success);
}

} // namespace qb
