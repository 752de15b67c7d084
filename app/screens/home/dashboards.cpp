/*
 * Builds the home pages of the parent, teacher, admin and reception roles on one shared base, plus
 * a driver page that works from fixed sample rows and a plain "unavailable" tab. The base owns the
 * cycle: the first show or F5 runs refresh(), which awaits the role's fetch(), hands the reply to
 * its apply() and then calls rebuild(), which throws the old content away and lets the role's
 * build() fill a new column. Pages are redrawn whole rather than patched, so anything that must
 * outlive a redraw sits in members. Tapping a card opens a sheet through the navigator's overlay.
 */
#include "screens/home/dashboards.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/home/dashboard_actions.h"
#include "screens/home/notice_carousel.h"
#include "screens/home/notification_dots.h"
#include "student_profile/student_profile_sheet.h"
#include "widgets/chip_row.h"
#include "widgets/tap_card.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/text_label.h"
#include "widgets/icon_tile.h"
#include "widgets/module_card.h"
#include "widgets/progress_ring.h"
#include "widgets/record_list_model.h"
#include "widgets/record_list_view.h"
#include "widgets/sheet_parts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

// These code points lie in Unicode's private use area, so they stand for no standard character and
// mean something only to the icon code that draws them.
constexpr char32_t kUserIcon = 0xEA02;
constexpr char32_t kClassIcon = 0xE987;
constexpr char32_t kNoClassIcon = 0xE983;
constexpr char32_t kChevron = 0xE930;
constexpr char32_t kStorageIcon = 0xE97A;
constexpr char32_t kVanIcon = 0xE9F5;
constexpr char32_t kClockIcon = 0xE939;

// The sheets the user resizes by their handle, as fractions of the window's height.
constexpr SheetHeights kClassToolsHeights{0.66, 0.38, 0.92};
constexpr SheetHeights kStorageAnalysisHeights{0.82, 0.45, 0.94};

// The colour is taken by value, so the palette's own colour is not touched. Alpha runs from 0 to
// 1: 0.12 leaves a faint tint of the same hue.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// A stat of a dashboard, in the colours of the action tile of the same label.
StatRecord stat(const QString &label, const QString &value, char32_t icon)
{
    // The action is built just to read its two colours and is dropped on return. Because the label
    // takes part in that lookup, renaming a stat can also change its colours.
    const DashboardAction look = makeAction(label, icon, {});
    return StatRecord{label, value, icon, look.foreground, look.background};
}

// The pixmap is coloured once, with the palette in force at this moment. On a dashboard it follows
// a theme change because rebuild() makes new rows.
QLabel *chevron(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(icons::pixmap(kChevron, Palette::secondaryText.pick(), 18));
    return label;
}

// A kit tap card named objectName that runs onTap.
TapCard *tapCard(const QString &objectName, std::function<void()> onTap, QWidget *parent)
{
    auto *card = new TapCard(parent);
    card->setObjectName(objectName);
    // The card is both sender and context object, so the connection, and whatever onTap has
    // captured, goes when the card is destroyed.
    QObject::connect(card, &TapCard::activated, card, std::move(onTap));
    return card;
}

// The parent's module grid: always two columns, rows by width, tiles 10 apart.
class QuickAccessGrid : public CellGrid
{
public:
    static constexpr int kGap = 10;

    // The link is kept by reference, in the grid and in each tile's tap handler, so it must
    // outlive the grid. ParentDashboard creates it once in its constructor and passes the same one
    // to each new grid.
    QuickAccessGrid(const QList<DashboardAction> &modules, const DotScopeLink &link, QWidget *parent)
        : CellGrid([](double) { return 2; }, [](double width) { return rowHeightFor(int(width)); }, kGap, 620, parent), m_link(link)
    {
        setObjectName(QStringLiteral("quickAccessGrid"));
        QList<QWidget *> cards;
        for (const DashboardAction &module : modules) {
            const QString route = module.route;
            // A negative count is raised to 0 before it reaches the tile: -1 becomes 0, while 5
            // stays 5. refreshCounts() applies the same floor.
            auto *card = new ModuleCard(module.icon, module.label, std::max<qint64>(0, link.countFor(route)),
                                        module.background, module.foreground, [&link, route] { link.open(route); }, this);
            // The route is stored on the tile so that refreshCounts() can look up its count later
            // without keeping the module list.
            card->setProperty("route", route);
            card->setToolTip(module.label);
            // Tab reaches the tile, but a mouse click does not move the keyboard focus to it.
            card->setFocusPolicy(Qt::TabFocus);
            cards << card;
        }
        setCards(cards);
    }

    // The badges follow the scope's counts; the tiles (and the keyboard focus) stay.
    void refreshCounts()
    {
        for (ModuleCard *card : cardsAs<ModuleCard>())
            card->setBadgeCount(std::max<qint64>(0, m_link.countFor(card->property("route").toString())));
    }

    // The height steps up with the width: 320 gives 112, 400 gives 118 and 700 gives 126. It is
    // static because the constructor's lambda is handed to the base class before this object
    // exists, and so must not need an instance.
    static int rowHeightFor(int width) { return width >= 620 ? 126 : width >= 360 ? 118 : 112; }

private:
    const DotScopeLink &m_link;
};

// Two Tab-reachable rows of a list view sized to its rows (it scrolls with its page).
void fitToRows(RecordListView *view)
{
    // Both bars can be off because the fixed height below leaves room for the full list. The wheel
    // and the page's own scroll area do the moving.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int rows = view->model() ? view->model()->rowCount() : 0;
    // One row's height stands for the whole list, so the rows must be equally high. With 5 rows of
    // 56 and a frame of 1 the view gets 5 * 56 + 2 + 4 = 286. With no model or no rows just the
    // frame and the 4 spare pixels remain. The height is worked out once, so the model must be set
    // and filled before this call.
    const int row = rows > 0 ? view->sizeHintForRow(0) : 0;
    view->setFixedHeight(rows * row + 2 * view->frameWidth() + 4);
}

} // namespace

// ==== DashboardPage =============================================================================

DashboardPage::DashboardPage(const QString &objectName, AuthProvider &auth, ThemeProvider &theme, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    // The page is left without content here. build() belongs to the derived class and cannot be
    // reached while the base is still being constructed, so each role's constructor calls
    // rebuild() itself.
    setObjectName(objectName);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false); // the home page's background shows through
    page->addWidget(m_scroll);

    m_refresh = new QAction(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("dashboardRefresh"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works while the focus is on this page or a widget inside it, so other pages can use the
    // same key. The shortcut takes effect only once addAction() has attached the action to the
    // page.
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_refresh);
    connect(m_refresh, &QAction::triggered, this, [this] { launch(refresh(), QStringLiteral("dashboard refresh")); });

    // Drawn again when the user or the theme changed, not for a refresh that changed nothing.
    const auto changed = [this] {
        // The comparison is with what rebuild() last recorded. A null m_auth also counts as a
        // change, and the redraw that follows then finds no user.
        if (!m_auth || m_auth->user() != m_drawnUser || ThemeProvider::isDark() != m_drawnDark)
            scheduleRebuild();
    };
    connect(&auth, &AuthProvider::changed, this, changed);
    connect(&theme, &ThemeProvider::changed, this, changed);
}

// The pointer leads into the session holder's own user, so it holds only until that user is
// replaced. Use it within one call and copy what a later handler needs. It is null when nobody is
// signed in or the holder is gone.
const AppUser *DashboardPage::user() const
{
    return m_auth && m_auth->user() ? &*m_auth->user() : nullptr;
}

// A missing token comes back as an empty string, which refresh() and the storage sheet's opener
// both take as a reason to do nothing.
QString DashboardPage::token() const
{
    return m_auth ? m_auth->accessToken().value_or(QString()) : QString();
}

QCoro::Task<> DashboardPage::refresh()
{
    // The guard is taken before the first suspension, so that after the wait it can tell whether
    // the page still exists.
    auto alive = guard(this);
    const QString access = token();
    // One load runs at a time. A call made during a load is dropped, not queued, and a call
    // without a token ends here without emitting loadFinished().
    if (access.isEmpty() || m_loading)
        co_return;
    // Set before the wait, so a second F5 press during the request sees it and returns.
    m_loading = true;
    std::optional<Json> result;
    try {
        result = co_await fetch(access);
    } catch (...) {
        // A failed load changes nothing and says nothing: the figures keep their last values.
        result.reset();
    }
    // The page may have been destroyed while the request ran. No member may be touched before this
    // test.
    if (!alive)
        co_return;
    // Since the exception was caught above, a failed load reaches this line too. Otherwise the
    // flag would stay set and block each later refresh.
    m_loading = false;
    if (result) {
        // apply() must come before rebuild(), because build() draws from the members that apply()
        // fills. With no result both are skipped and the present content stays on screen.
        apply(std::move(*result));
        rebuild();
    }
    // Failed loads are counted as well. The count goes up before the signal, so a listener that
    // reads it already sees this load included.
    ++m_finishedLoads;
    emit loadFinished();
}

// The gap under the heading is added by hand because rebuild() sets the column's own spacing to 0;
// each section of a page states its gaps in the same way.
QLabel *DashboardPage::addHeading(QWidget *content, QVBoxLayout *column, const QString &text, const QString &objectName)
{
    auto *heading = makeTextLabel(text, objectName, Type::titleMedium, content);
    column->addWidget(heading);
    column->addSpacing(12);
    return heading;
}

// Several changes in one turn of the event loop lead to a single redraw: if the user and the theme
// both change, the second call finds the flag set and returns.
void DashboardPage::scheduleRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    // The call is queued so that a signal started by a widget of the page, such as a student chip,
    // has returned before that widget is replaced.
    QMetaObject::invokeMethod(this, &DashboardPage::rebuild, Qt::QueuedConnection);
}

void DashboardPage::rebuild()
{
    // Cleared first, so a change that arrives while the content is being built can ask for another
    // redraw.
    m_rebuildScheduled = false;
    // Records what this drawing is based on. The change handler set up in the constructor compares
    // against these two values.
    m_drawnUser = m_auth ? m_auth->user() : std::nullopt;
    m_drawnDark = ThemeProvider::isDark();
    // Read before the content is taken out, because the bar loses its range, and with it the
    // position, once the scroll area has no widget.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // takeWidget() hands ownership back to this code, so the old content has to be deleted here.
    // The deletion must be deferred: the parent page's notice carousel is still a child of the old
    // content and is moved out later, during build(). An immediate delete would destroy it.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    content->setAutoFillBackground(false);
    // The member now points to the new column, so that resizeEvent() adjusts the margins of the
    // content on screen and not those of the one being deleted.
    m_column = new QVBoxLayout(content);
    m_column->setSpacing(0);
    m_column->setContentsMargins(dashboardPadding(this));
    build(content, m_column);
    // The stretch takes up the spare height, which keeps a short page at the top of the viewport.
    m_column->addStretch(1);
    // The scroll area takes ownership of the content. The column is filled before this call, so
    // the scroll area measures a finished layout.
    m_scroll->setWidget(content);
    // The bar's range is not yet updated for the new content, and a value set now could be cut
    // down to the old range. Waiting one turn of the event loop lets the layout run first. If the
    // new page is shorter, setValue() stops at the new maximum. The bar is held weakly in case it
    // is gone by then.
    QTimer::singleShot(0, m_scroll, [bar = QPointer<QScrollBar>(m_scroll->verticalScrollBar()), scrolled] {
        if (bar)
            bar->setValue(scrolled);
    });
}

void DashboardPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstShown)
        return;
    // Loading waits for the first show, so a page that is built but not opened sends no request.
    // Later shows keep the figures already there and do not load again.
    m_firstShown = true;
    launch(refresh(), QStringLiteral("dashboard load"));
}

void DashboardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The margins follow the window's layout (desktop from 900 wide).
    const QMargins margins = dashboardPadding(this);
    // The margins are set only when they differ, since setting them starts a new layout pass and
    // resize events come in quick succession while a window is dragged.
    if (m_column && m_column->contentsMargins() != margins)
        m_column->setContentsMargins(margins);
}

// ==== parent ====================================================================================

Json studentProfileMap(const Student &student)
{
    Json map = Json::object();
    map["id"] = ss(student.id);
    map["name"] = ss(student.name);
    map["class_name"] = ss(student.className);
    map["section"] = ss(student.section);
    map["roll_no"] = ss(student.rollNo);
    map["father_name"] = ss(student.fatherName);
    map["mother_name"] = ss(student.motherName);
    map["teacher_name"] = ss(student.teacherName);
    map["date_of_birth"] = ss(student.dateOfBirth);
    map["profile_photo_url"] = ss(student.profilePhotoUrl);
    // An unknown age is written as a null value, so the key is present either way and differs from
    // an age of 0.
    map["age"] = student.age ? Json(*student.age) : Json();
    return map;
}

// The link has to exist before rebuild() runs, because build() passes it by reference to the
// module grid.
ParentDashboard::ParentDashboard(AuthProvider &auth, ThemeProvider &theme, QWidget *parent)
    : DashboardPage(QStringLiteral("parentDashboard"), auth, theme, parent)
{
    // The module tiles take their counts from the unread-dot scope.
    m_link = new DotScopeLink(this, [this] {
        // The cast holds because build() assigns nothing but a QuickAccessGrid or null to
        // m_modules. Only the badges are updated here, so a changed count does not cost a redraw
        // of the page.
        if (m_modules)
            static_cast<QuickAccessGrid *>(m_modules)->refreshCounts();
    });
    rebuild();
}

QCoro::Task<std::optional<Json>> ParentDashboard::fetch(QString token)
{
    // The local shared pointer lives in the coroutine's frame, so the service stays alive until
    // the request ends, even if the page goes first. The other roles' fetch() methods do the same.
    const std::shared_ptr<SchoolApiService> service = api();
    co_return co_await service->getParentDashboardStats(std::move(token));
}

void ParentDashboard::apply(Json result)
{
    m_stats = std::move(result);
}

void ParentDashboard::build(QWidget *content, QVBoxLayout *column)
{
    const AppUser *who = user();
    // Cleared before anything else, so that a page drawn without a user does not leave the link's
    // callback with a pointer to a grid in the old content.
    m_modules = nullptr;
    if (!who)
        return;

    // 1. The student switcher, for more than one linked student.
    if (who->students.size() > 1) {
        auto *chips = new ChipRow(content);
        chips->setObjectName(QStringLiteral("studentSwitcher"));
        auto *row = new QWidget;
        row->setAutoFillBackground(false);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        for (const Student &student : who->students) {
            auto *chip = new QPushButton(firstWord(student.name), row);
            chip->setObjectName(QStringLiteral("studentChip_") + student.id);
            chip->setProperty("chip", true);
            chip->setCheckable(true);
            // The checked state must be set before the click handler is connected, since the
            // handler captures it as the state to return to.
            chip->setChecked(student.id == who->activeStudentId);
            // The active student's chip: accent fill, white text.
            chip->setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: %2; border-color: %1; }")
                                    .arg(cssColor(Palette::brand.pick()), cssColor(Palette::onFill.pick())));
            const QString id = student.id;
            QPointer<AuthProvider> holder(auth());
            // A checkable button flips itself before clicked is emitted. With student A active, a
            // tap on B checks B; the handler unchecks it again and asks the session holder to
            // switch, and the redraw then shows B checked. The id is copied and the holder held
            // weakly, because the handler runs long after this loop.
            connect(chip, &QPushButton::clicked, chip, [chip, holder, id, active = chip->isChecked()] {
                chip->setChecked(active); // the redraw from the session holder shows the new choice
                if (holder)
                    holder->switchStudent(id);
            });
            line->addWidget(chip);
        }
        line->addStretch(1);
        chips->setRow(row);
        column->addWidget(chips);
        column->addSpacing(14);
    }

    // 2. The active student's card.
    if (const Student *student = who->activeStudent()) {
        // A copy, because the tap handler runs later, when the session holder may have replaced
        // the user that this pointer leads into.
        const Student shown = *student;
        auto *card = tapCard(QStringLiteral("activeStudentCard"), [this, shown] { showStudentProfile(shown); }, content);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        row->addWidget(new IconTile(kUserIcon, 44, Corner::field, 22, Palette::iconSquare, Palette::brand, card));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidedLabel(shown.name, card);
        name->setObjectName(QStringLiteral("activeStudentName"));
        name->setFont(Type::rowTitle.font());
        texts->addWidget(name);
        // A student of class 5, section B, with roll number 12 reads "5 - Section B - Roll #12".
        // The label shortens the line when the card is too narrow.
        auto *classLine = new ElidedLabel(shown.className + QStringLiteral(" - Section ") + shown.section
                                              + QStringLiteral(" - Roll #") + shown.rollNo,
                                          card);
        classLine->setObjectName(QStringLiteral("activeStudentClass"));
        classLine->setFont(Type::small.font());
        classLine->setColor(Palette::secondaryText.pick());
        texts->addWidget(classLine);
        row->addLayout(texts, 1);
        auto *badge = new QLabel(statText(m_stats, "attendance_percentage"), card);
        badge->setObjectName(QStringLiteral("attendanceBadge"));
        // Each arg() call fills the lowest markers still open, so the order of the calls matters:
        // the two colours take %1 and %2, the radius %3, and the padding and font %4 and %5.
        badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; %4 %5 }")
                                 .arg(cssColor(Palette::success.pick()), cssColor(withAlpha(Palette::success.pick(), 0.12)))
                                 .arg(Corner::chip)
                                 .arg(cssPadding(Inset::chip), cssFont(Type::chip)));
        row->addWidget(badge, 0, Qt::AlignVCenter);
        column->addWidget(card);
        column->addSpacing(20);
    }

    // 3. The notice board. The carousel loads its notices once, when it is created; a redraw
    // moves it into the new column.
    addHeading(content, column, QStringLiteral("Notice Board"), QStringLiteral("noticeBoardHeading"));
    // Once made, the carousel is reused by each later redraw; without a session holder there is
    // none and the heading stands alone.
    if (!m_carousel && auth())
        m_carousel = new NoticeCarousel(*auth(), content);
    if (m_carousel) {
        // This takes the carousel out of the old content, which is waiting for its deferred
        // deletion and would otherwise take the carousel with it.
        m_carousel->setParent(content);
        column->addWidget(m_carousel);
        // setParent() hides a widget, so without this call the carousel would be missing after a
        // redraw.
        m_carousel->show();
    }
    column->addSpacing(20);

    // 4. Quick Access.
    addHeading(content, column, QStringLiteral("Quick Access"), QStringLiteral("quickAccessHeading"));
    // The new grid reads its counts from the link as it is built, so the badges are up to date
    // after a redraw without a call to refreshCounts().
    m_modules = new QuickAccessGrid(parentQuickAccess(who), *m_link, content);
    column->addWidget(m_modules);
}

void ParentDashboard::showStudentProfile(const Student &student)
{
    AuthProvider *provider = auth();
    if (!provider)
        return;
    launch(StudentProfileSheet::open(*provider, studentProfileMap(student)), QStringLiteral("student profile"));
}

// ==== teacher ===================================================================================

const QList<ClassTool> &classTools()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order here is the order of the rows in the sheet. The last text of each
    // entry is the key for its description and is spelled separately from the label, so a label
    // can be reworded without losing the description.
    static const QList<ClassTool> tools = {
        {QStringLiteral("Mark attendance"), 0xE92C, QStringLiteral("/attendance"), QStringLiteral("Mark Attendance")},
        {QStringLiteral("Add homework"), 0xE9BC, QStringLiteral("/homework"), QStringLiteral("Add Homework")},
        {QStringLiteral("View students"), 0xEA03, QStringLiteral("/teacher-students"), QStringLiteral("Student Management")},
        {QStringLiteral("Class test results"), 0xE91A, QStringLiteral("/class-test-results"), QStringLiteral("Class Test Results")},
        {QStringLiteral("Exam results"), 0xE919, QStringLiteral("/results"), QStringLiteral("Exam Results")},
        {QStringLiteral("PTM sessions"), 0xEA03, QStringLiteral("/ptm"), QStringLiteral("PTM Sessions")},
        {QStringLiteral("Study material"), 0xE96E, QStringLiteral("/study-material"), QStringLiteral("Study Material")},
    };
    return tools;
}

TeacherDashboard::TeacherDashboard(AuthProvider &auth, ThemeProvider &theme, QWidget *parent)
    : DashboardPage(QStringLiteral("teacherDashboard"), auth, theme, parent)
{
    // Draws the page at once, before any figures have arrived. The first show then starts the load
    // that fills them in.
    rebuild();
}

QCoro::Task<std::optional<Json>> TeacherDashboard::fetch(QString token)
{
    // Both requests at once; either failing fails the load.
    const std::shared_ptr<SchoolApiService> service = api();
    // QCoro tasks start running when they are created, so the second request is already under way
    // while the first is awaited. The token is passed twice and therefore must not be moved into
    // the first call.
    QCoro::Task<Json> stats = service->getTeacherDashboardStats(token);
    QCoro::Task<JsonList> classes = service->getClasses(token);
    Json result = Json::object();
    // The base passes a single Json from fetch() to apply(), so the two replies travel in one
    // object. The keys "stats" and "classes" must match the ones apply() reads.
    result["stats"] = co_await std::move(stats);
    Json rows = Json::array();
    for (Json &row : co_await std::move(classes))
        rows.push_back(std::move(row));
    result["classes"] = std::move(rows);
    co_return result;
}

void TeacherDashboard::apply(Json result)
{
    m_stats = std::move(result["stats"]);
    m_classes = listValue(json::find(result, "classes"));
}

void TeacherDashboard::build(QWidget *content, QVBoxLayout *column)
{
    // The user may be null here. Unlike the parent's page, this one is still drawn, with an empty
    // name in the greeting and null handed on to teacherActions().
    const AppUser *who = user();
    column->addWidget(makeTextLabel(QStringLiteral("Good Morning, ") + firstWord(who ? who->name : QString()),
                                QStringLiteral("dashboardTitle"), Type::titleLarge, content));
    column->addWidget(makeTextLabel(QStringLiteral("Here's your workspace for today"), QStringLiteral("dashboardSubtitle"),
                                Type::small, content, true));
    column->addSpacing(16);

    auto *stats = new StatsGrid({stat(QStringLiteral("My Classes"), statText(m_stats, "class_count"), 0xE987),
                                 stat(QStringLiteral("Today's HW"), statText(m_stats, "homework_today_count"), 0xE922),
                                 stat(QStringLiteral("Pending"), statText(m_stats, "pending_count"), 0xE939),
                                 stat(QStringLiteral("Students"), statText(m_stats, "student_count"), 0xEA03)},
                                content);
    stats->setObjectName(QStringLiteral("dashboardStats"));
    column->addWidget(stats);
    column->addSpacing(20);

    addHeading(content, column, QStringLiteral("My Classes"), QStringLiteral("myClassesHeading"));
    if (m_classes.empty()) {
        auto *empty = new QFrame(content);
        empty->setObjectName(QStringLiteral("teacherClassesEmpty"));
        empty->setProperty("card", true);
        auto *row = new QHBoxLayout(empty);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        row->addWidget(new IconTile(kNoClassIcon, 40, Corner::field, 20, Palette::iconSquare, Palette::secondaryText, empty));
        auto *text = makeTextLabel(QStringLiteral("No class is assigned to you yet. Please contact the school admin."),
                               QStringLiteral("teacherClassesEmptyText"), Type::small, empty, true);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addWidget(empty);
    } else {
        for (size_t i = 0; i < m_classes.size(); ++i) {
            // Each card keeps its own copy of the class record, since the next load replaces
            // m_classes while a handler may still refer to the row.
            const Json klass = m_classes[i];
            auto *card = tapCard(QStringLiteral("teacherClassCard_%1").arg(i), [this, klass] { openClassTools(klass); }, content);
            auto *row = new QHBoxLayout(card);
            row->setContentsMargins(16, 12, 14, 12);
            row->setSpacing(12);
            row->addWidget(new IconTile(kClassIcon, 40, Corner::field, 20, Palette::iconSquare, Palette::brand, card));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *title = makeTextLabel(teacherClassTitle(klass), QStringLiteral("teacherClassTitle"), Type::rowTitle, card);
            texts->addWidget(title);
            texts->addWidget(makeTextLabel(QStringLiteral("Attendance, homework, students and results."),
                                       QStringLiteral("teacherClassLine"), Type::small, card, true));
            row->addLayout(texts, 1);
            row->addWidget(chevron(card));
            // The gap goes between cards and not before the first, because the heading has already
            // added its own 12 pixels.
            if (i > 0)
                column->addSpacing(10);
            column->addWidget(card);
        }
    }
    column->addSpacing(20);

    addHeading(content, column, QStringLiteral("Teaching Tools"), QStringLiteral("dashboardToolsHeading"));
    auto *actions = new DashboardActionGrid(teacherActions(who), content);
    actions->setObjectName(QStringLiteral("dashboardActions"));
    column->addWidget(actions);
}

// Returns the handle of the opened sheet, or an empty handle when there is no navigator to show
// it.
ModalHandle TeacherDashboard::openClassTools(const Json &klass)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return {};
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("classToolsSheet"));
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The head stays in view; the rows scroll under it, whatever height the sheet is dragged to
    // (the overlay draws the drag handle).
    SheetHead head;
    head.heading = classToolsTitle(klass);
    head.namePrefix = QStringLiteral("classTools");
    head.headingName = QStringLiteral("classToolsTitle");
    head.lines = {QStringLiteral("Choose what you want to do for this class.")};
    head.handleBar = false;
    head.margins = QMargins(20, 6, 12, 8);
    addSheetHead(outer, sheet, head);
    auto *scroll = new QScrollArea(sheet);
    scroll->setObjectName(QStringLiteral("classToolsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("classToolsRows"));
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(20, 6, 20, 20);
    column->setSpacing(8);
    // The rows are built before the sheet is opened, so there is no real handle yet to give them.
    // They share this empty one, and the assignment after openSheet() fills it for all of them. A
    // plain copy in each row would stay empty and close nothing.
    auto handle = std::make_shared<ModalHandle>();
    // The page is held weakly because a redraw or sign-out can remove it while the sheet is still
    // open. A tap then closes the sheet without opening a page.
    QPointer<TeacherDashboard> self(this);
    for (const ClassTool &tool : classTools()) {
        const QString route = tool.route;
        // The object name drops the route's leading slash: "/ptm" gives "classTool_ptm". Each
        // route in classTools() therefore has to start with one.
        auto *row = tapCard(QStringLiteral("classTool_") + route.mid(1), [handle, self, route] {
            // The sheet is closed before the new page is pushed, so it does not stay lying over
            // that page.
            handle->close();
            // Pushed straight on the navigator: no module is marked viewed from here.
            if (Navigator *nav = Navigator::instance(); nav && self)
                launch(nav->push(route), QStringLiteral("class tool"));
        }, rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 12, 10);
        line->setSpacing(12);
        auto *icon = new QLabel(row);
        icon->setPixmap(icons::pixmap(tool.icon, Palette::accent.pick(), 22));
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(makeTextLabel(tool.label, QStringLiteral("classToolLabel"), Type::bodyStrong, row));
        texts->addWidget(makeTextLabel(dashboardToolDescription(tool.describedAs), QStringLiteral("classToolDescription"),
                                   Type::footnote, row, true));
        line->addLayout(texts, 1);
        line->addWidget(chevron(row));
        column->addWidget(row);
    }
    column->addStretch(1);
    scroll->setWidget(rows);
    // The stretch factor gives the rows all the height the head leaves, so dragging the sheet
    // changes only the scrolled part.
    outer->addWidget(scroll, 1);
    *handle = navigator->overlay()->openSheet(sheet, ModalOptions{.dismissible = true,
                                                                   .objectName = QStringLiteral("classToolsScrim"),
                                                                   .heights = kClassToolsHeights});
    return *handle;
}

// ==== admin =====================================================================================

StorageUsagePanel::StorageUsagePanel(const Json &storage, QWidget *parent) : QWidget(parent), m_view(storageView(storage))
{
    // The figures are worked out once, in the initialiser above, and have no setter here. A new
    // figure reaches the screen because the page's redraw makes a new panel.
    setObjectName(QStringLiteral("storageUsagePanel"));
    setCursor(Qt::PointingHandCursor);
    // Strong focus takes in both Tab and click, which keyPressEvent() needs in order to receive
    // its keys and paintEvent() to show the focus ring.
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Storage analysis"));
    // The height is fixed to sizeHint(), while the width may grow with the column.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize StorageUsagePanel::sizeHint() const
{
    const int lines = QFontMetrics(Type::rowTitle.font()).height() + QFontMetrics(Type::small.font()).height();
    // The sum repeats the vertical steps of paintEvent(): margin, icon or text block, gap, bar,
    // gap, used line, margin. With a title line of 18, a plan line of 16 and a footnote line of 14
    // the text block is 36, so the icon's 44 wins and the height is 18 + 44 + 14 + 8 + 10 + 14 +
    // 18 = 126. A step changed in one place must be changed in the other, or the last line is cut
    // off or left floating.
    return {480, 18 + std::max(44, lines + 2) + 14 + 8 + 10 + QFontMetrics(Type::footnote.font()).height() + 18};
}

void StorageUsagePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on the path, so the half-pixel inset makes the outline fill
    // whole pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::outline.pick(), 1));
    painter.setBrush(Palette::card.pick());
    painter.drawRoundedRect(box, Corner::card, Corner::card);
    // The focus ring is drawn one pixel further in, so it lies over the outline without being
    // clipped at the widget's edge.
    if (hasFocus()) {
        painter.setPen(QPen(Palette::brand.pick(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), Corner::card, Corner::card);
    }
    const QColor color = m_view.color;
    const int left = 18, right = width() - 18;
    // The icon on its tinted square.
    const QRectF square(left, 18, 44, 44);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 0.12));
    painter.drawRoundedRect(square, Corner::field, Corner::field);
    // The pixmap is 22 wide, so stepping back 11 from the centre puts it in the middle of the 44
    // square: the centre is at 40 and the icon starts at 29.
    painter.drawPixmap(QPointF(square.center().x() - 11, square.center().y() - 11), icons::pixmap(kStorageIcon, color, 22));
    // The percent at the right, the title and the plan line beside the icon.
    const QFont percentFont = Type::title.font();
    const QString percent = m_view.percentText();
    // The percent is measured first because the title and plan line get what it leaves. At a width
    // of 480 the right edge is 462 and the text starts at 18 + 44 + 12 = 74; a percent 50 wide
    // leaves 462 - 50 - 12 - 74 = 326.
    const int percentWidth = QFontMetrics(percentFont).horizontalAdvance(percent);
    painter.setFont(percentFont);
    painter.setPen(color);
    painter.drawText(QRectF(right - percentWidth, square.top(), percentWidth, square.height()), Qt::AlignVCenter | Qt::AlignRight, percent);
    const qreal textLeft = square.right() + 12;
    const qreal textWidth = right - percentWidth - 12 - textLeft;
    const QFont titleFont = Type::rowTitle.font();
    const QFont lineFont = Type::small.font();
    const int titleHeight = QFontMetrics(titleFont).height();
    const int lineHeight = QFontMetrics(lineFont).height();
    // Centres the two text lines, with 2 pixels between them, on the icon's middle. Lines of 18
    // and 16 make a block of 36, so with the middle at 40 the block starts at 22.
    const qreal top = square.center().y() - (titleHeight + lineHeight + 2) / 2.0;
    painter.setFont(titleFont);
    painter.setPen(Palette::primaryText.pick());
    painter.drawText(QRectF(textLeft, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Storage Usage"));
    painter.setFont(lineFont);
    painter.setPen(Palette::secondaryText.pick());
    painter.drawText(QRectF(textLeft, top + titleHeight + 2, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(lineFont).elidedText(m_view.planLine(), Qt::ElideRight, int(textWidth)));
    // The bar and the used line.
    const qreal barTop = std::max(square.bottom(), top + titleHeight + 2 + lineHeight) + 14;
    const QRectF bar(left, barTop, right - left, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 0.15));
    painter.drawRoundedRect(bar, 4, 4);
    // At 0 percent the fill is left out and just the pale track shows. Otherwise its width is a
    // share of the track: 25 percent of a track 444 wide is 111.
    if (m_view.percent > 0) {
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * m_view.percent / 100.0, bar.height()), 4, 4);
    }
    const QFont usedFont = Type::footnote.font();
    painter.setFont(usedFont);
    painter.setPen(Palette::secondaryText.pick());
    painter.drawText(QRectF(left, bar.bottom() + 10, right - left, QFontMetrics(usedFont).height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_view.usedLine());
}

void StorageUsagePanel::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must fall inside the panel, so a user can press, change their mind and drag off
    // without opening the sheet.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
}

void StorageUsagePanel::keyPressEvent(QKeyEvent *event)
{
    // Return, Enter and Space do what a click does. The rest goes to the base class, which leaves
    // the key unhandled so that a parent widget can take it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        emit activated();
    else
        QWidget::keyPressEvent(event);
}

namespace {

// The storage analysis panel: a spinner, then the failure line or the analysis.
class StorageAnalysisSheet : public QWidget
{
public:
    // The sheet gets its own token and its own share of the service, so it can finish loading
    // without the dashboard that opened it.
    StorageAnalysisSheet(std::shared_ptr<SchoolApiService> api, QString token) : m_token(std::move(token)), m_api(std::move(api))
    {
        setObjectName(QStringLiteral("storageAnalysisSheet"));
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        // The head stays in view above the analysis, which scrolls (the overlay draws the drag
        // handle).
        SheetHead head;
        head.heading = QStringLiteral("Storage Analysis");
        head.namePrefix = QStringLiteral("storageAnalysis");
        head.headingName = QStringLiteral("storageAnalysisTitle");
        head.handleBar = false;
        head.margins = QMargins(20, 6, 12, 8);
        addSheetHead(outer, this, head);
        // The stack shows one page at a time. It has to exist before load() is launched below,
        // because the coroutine starts running at once and ends by adding a page to it.
        m_states = new QStackedLayout;
        outer->addLayout(m_states, 1);
        auto *waiting = new QWidget(this);
        waiting->setObjectName(QStringLiteral("storageAnalysisLoading"));
        waiting->setFixedHeight(300);
        (new QVBoxLayout(waiting))->addWidget(new ProgressRing(36, 4, {}, waiting), 0, Qt::AlignCenter);
        m_states->addWidget(waiting);
        launch(load(), QStringLiteral("storage analysis"));
    }

private:
    QCoro::Task<> load()
    {
        // The user can dismiss the sheet while the request runs; the guard then ends the coroutine
        // before it touches a deleted widget.
        auto alive = guard(this);
        std::optional<Json> reply;
        try {
            // The local copy keeps the service alive for the whole request even if the sheet, and
            // m_api with it, is destroyed meanwhile.
            const std::shared_ptr<SchoolApiService> api = m_api;
            reply = co_await api->getStorageAnalysis(m_token);
        } catch (...) {
            reply.reset();
        }
        if (!alive)
            co_return;
        // An empty reply here means that the call threw. The failure line replaces the spinner,
        // and nothing in this sheet tries again; opening it anew makes a new request.
        if (!reply) {
            auto *failed = new QLabel(QStringLiteral("Unable to load storage analysis"), this);
            failed->setObjectName(QStringLiteral("storageAnalysisFailure"));
            failed->setAlignment(Qt::AlignCenter);
            failed->setFixedHeight(220);
            setTextStyle(failed, Type::bodyMedium);
            m_states->addWidget(failed);
            // Adding a page to a stack that already has a current one does not switch to it, so
            // without this call the spinner would stay in view.
            m_states->setCurrentWidget(failed);
            co_return;
        }
        showAnalysis(*reply);
    }

    void showAnalysis(const Json &reply)
    {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("storageAnalysis"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(20, 0, 20, 20);
        column->setSpacing(8);
        const Json summary = mapValue(json::find(reply, "summary"));
        column->addWidget(makeTextLabel(QStringLiteral("Plan usage: ") + sizeText(json::find(summary, "storage_used_bytes"))
                                        + QStringLiteral(" of ") + sizeText(json::find(summary, "storage_limit_bytes")),
                                    QStringLiteral("storageAnalysisPlan"), Type::small, body, true));
        // Adds one section to the column: a heading, then a list whose rows show a title, a count
        // with its unit and a size. The two calls below differ only in the keys and words they
        // pass.
        const auto list = [&](const QString &heading, const QString &name, const Json *rows, const char *titleKey,
                              const QString &fallback, const char *countKey, const QString &unit) {
            column->addSpacing(10);
            column->addWidget(makeTextLabel(heading, name + QStringLiteral("Heading"), Type::titleMedium, body));
            auto *model = new RecordListModel(body);
            // These callbacks run whenever the view asks for a row, long after this method has
            // returned, so they capture by value. The key names are captured as bare pointers,
            // which holds because the calls below pass string literals. A row without a title
            // shows the fallback, such as "Tool", and a row without a count shows "0 records"; a
            // row counting 12 shows "12 records".
            model->setCard({.title = [titleKey, fallback](const Json &r) -> QVariant {
                                const Json *v = json::find(r, titleKey);
                                return json::isNone(v) ? fallback : json::text(v);
                            },
                            .subtitle = [countKey, unit](const Json &r) -> QVariant {
                                const Json *v = json::find(r, countKey);
                                return (json::isNone(v) ? QStringLiteral("0") : json::text(v)) + unit;
                            },
                            .trailing = [](const Json &r) -> QVariant { return sizeText(json::find(r, "total_bytes")); }});
            model->setRecords(listValue(rows));
            auto *view = new RecordListView(body);
            view->setObjectName(name);
            view->setModel(model);
            // Must follow setRecords() and setModel(), because the height is taken from the rows
            // present at this moment.
            fitToRows(view);
            column->addWidget(view);
        };
        list(QStringLiteral("Tool-wise usage"), QStringLiteral("storageTools"), json::find(reply, "tools"), "label",
             QStringLiteral("Tool"), "records", QStringLiteral(" records"));
        list(QStringLiteral("Class-wise student data"), QStringLiteral("storageClasses"), json::find(reply, "classes"),
             "class_name", QStringLiteral("Class"), "student_count", QStringLiteral(" students"));
        column->addStretch(1);
        scroll->setWidget(body);
        m_states->addWidget(scroll);
        m_states->setCurrentWidget(scroll);
    }

    QString m_token;
    std::shared_ptr<SchoolApiService> m_api;
    QStackedLayout *m_states;
};

} // namespace

AdminDashboard::AdminDashboard(AuthProvider &auth, ThemeProvider &theme, QWidget *parent)
    : DashboardPage(QStringLiteral("adminDashboard"), auth, theme, parent)
{
    rebuild();
}

QCoro::Task<std::optional<Json>> AdminDashboard::fetch(QString token)
{
    const std::shared_ptr<SchoolApiService> service = api();
    // The requests run one after the other, and an exception from either one leaves the earlier
    // figures as they were.
    Json stats = co_await service->getAdminDashboardStats(token);
    const JsonList teachers = co_await service->getAdminUsers(token, QStringLiteral("teacher"));
    // A reply that is not an object could not take the teacher count by key. Starting from an
    // empty object lets that count be shown all the same.
    if (!stats.is_object())
        stats = Json::object();
    // The teachers are counted here, whatever the statistics say.
    stats["teacher_count"] = std::to_string(teachers.size());
    co_return stats;
}

void AdminDashboard::apply(Json result)
{
    m_stats = std::move(result);
}

void AdminDashboard::build(QWidget *content, QVBoxLayout *column)
{
    const AppUser *who = user();
    column->addWidget(makeTextLabel(QStringLiteral("Admin Panel"), QStringLiteral("dashboardTitle"), Type::titleLarge, content));
    column->addWidget(makeTextLabel(who ? who->schoolName : QString(), QStringLiteral("dashboardSubtitle"), Type::small, content, true));
    column->addSpacing(16);

    // Three of the tiles leave the text for a missing figure to statText(), while the van count
    // names its own and shows "0".
    auto *stats = new StatsGrid({stat(QStringLiteral("Total Students"), statText(m_stats, "student_count"), 0xEA03),
                                 stat(QStringLiteral("Teachers"), statText(m_stats, "teacher_count"), 0xE922),
                                 stat(QStringLiteral("Classes"), statText(m_stats, "class_count"), 0xE987),
                                 stat(QStringLiteral("Active Vans"), statText(m_stats, "van_count", QStringLiteral("0")), kVanIcon)},
                                content);
    stats->setObjectName(QStringLiteral("dashboardStats"));
    column->addWidget(stats);
    column->addSpacing(16);

    // Before the first load there are no statistics, so the panel is given an empty object to draw
    // from.
    auto *storage = new StorageUsagePanel(m_stats ? mapValue(json::find(*m_stats, "storage")) : Json::object(), content);
    connect(storage, &StorageUsagePanel::activated, this, &AdminDashboard::showStorageAnalysis);
    column->addWidget(storage);
    column->addSpacing(20);

    addHeading(content, column, QStringLiteral("Manage"), QStringLiteral("dashboardToolsHeading"));
    auto *actions = new DashboardActionGrid(adminActions(who), content);
    actions->setObjectName(QStringLiteral("dashboardActions"));
    column->addWidget(actions);
}

void AdminDashboard::showStorageAnalysis()
{
    // The token is read at the moment of the tap, not when the page was drawn, so the sheet uses
    // the session's present one. Without a token or a navigator the tap does nothing.
    const QString access = token();
    Navigator *navigator = Navigator::instance();
    if (access.isEmpty() || !navigator)
        return;
    navigator->overlay()->openSheet(new StorageAnalysisSheet(api(), access),
                                    ModalOptions{.dismissible = true,
                                                 .objectName = QStringLiteral("storageAnalysisScrim"),
                                                 .maxWidth = 720,
                                                 .heights = kStorageAnalysisHeights});
}

// ==== reception =================================================================================

ReceptionDashboard::ReceptionDashboard(AuthProvider &auth, ThemeProvider &theme, QWidget *parent)
    : DashboardPage(QStringLiteral("receptionDashboard"), auth, theme, parent)
{
    rebuild();
}

QCoro::Task<std::optional<Json>> ReceptionDashboard::fetch(QString token)
{
    // One after the other; the first failure ends the load.
    const std::shared_ptr<SchoolApiService> service = api();
    const SchoolApiService::ListPage students = co_await service->getFeatureListPage(token, QStringLiteral("/fees/students"));
    const JsonList classes = co_await service->getClasses(token);
    const JsonList passes = co_await service->getFeatureList(token, QStringLiteral("/gatepasses"));
    const JsonList leave = co_await service->getFeatureList(token, QStringLiteral("/leave-requests"));
    // The counts go out as numbers and not as text, because apply() reads them back as whole
    // numbers under these same four keys. The list sizes are cast to a signed type to match.
    co_return Json{{"student_count", recordCount(students)},
                   {"class_count", qint64(classes.size())},
                   {"gatepass_count", pendingCount(passes)},
                   {"leave_count", pendingCount(leave)}};
}

void ReceptionDashboard::apply(Json result)
{
    // Each figure is read by itself into an optional, so one that cannot be read leaves its own
    // tile without a number and does not affect the other three.
    m_students = json::wholeNumber(json::find(result, "student_count"));
    m_classes = json::wholeNumber(json::find(result, "class_count"));
    m_gatepasses = json::wholeNumber(json::find(result, "gatepass_count"));
    m_leave = json::wholeNumber(json::find(result, "leave_count"));
}

void ReceptionDashboard::build(QWidget *content, QVBoxLayout *column)
{
    const AppUser *who = user();
    column->addWidget(makeTextLabel(QStringLiteral("Reception Desk"), QStringLiteral("dashboardTitle"), Type::titleLarge, content));
    column->addWidget(makeTextLabel((who ? who->schoolName : QString()) + QStringLiteral(" daily operations"),
                                QStringLiteral("dashboardSubtitle"), Type::small, content, true));
    column->addSpacing(16);
    // An unknown count shows as "..." and a known zero as "0", so a page still loading does not
    // look like an empty school.
    const auto text = [](const std::optional<qint64> &n) { return n ? QString::number(*n) : QStringLiteral("..."); };
    auto *stats = new StatsGrid({stat(QStringLiteral("Students"), text(m_students), 0xEA03),
                                 stat(QStringLiteral("Classes"), text(m_classes), 0xE987),
                                 stat(QStringLiteral("Gatepass"), text(m_gatepasses), 0xE991),
                                 stat(QStringLiteral("Leave"), text(m_leave), 0xE939)},
                                content);
    stats->setObjectName(QStringLiteral("dashboardStats"));
    column->addWidget(stats);
    column->addSpacing(20);
    addHeading(content, column, QStringLiteral("Front Desk Tools"), QStringLiteral("dashboardToolsHeading"));
    auto *actions = new DashboardActionGrid(receptionActions(), content);
    actions->setObjectName(QStringLiteral("dashboardActions"));
    column->addWidget(actions);
}

// ==== driver ====================================================================================

namespace {

// One row of the driver's list. The pointers lead to string literals, which last as long as the
// program, so nothing here is owned or freed.
struct SampleStop
{
    const char *id;
    const char *student;
    const char *stop;
    // Decides the row's colour, its icon and its wording: "Boarded" when true, "Confirm" when
    // false.
    bool boarded;
};

// The heading takes its number from the size of this array, so adding or removing an entry keeps
// the two in step.
constexpr SampleStop kSampleStops[] = {
    {"1", "Ishaan Kapoor", "Sector 14", false}, {"2", "Meher Gill", "Sector 22", true},
    {"3", "Rohan Pillai", "Sector 8", false},   {"4", "Tara Sen", "Sector 30", false},
    {"5", "Yash Bhat", "Sector 45", true},
};

} // namespace

// This page is not built on DashboardPage: it takes no session holder, has no refresh action and
// sends no request. The theme and m_running are what its drawing depends on.
DriverDashboard::DriverDashboard(ThemeProvider &theme, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("driverDashboard"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    page->addWidget(m_scroll);
    // Queued, so the widgets are replaced after the theme's signal has been delivered to its other
    // listeners. There is no flag to merge calls here, so each change signal brings its own
    // redraw.
    connect(&theme, &ThemeProvider::changed, this, &DriverDashboard::rebuild, Qt::QueuedConnection);
    rebuild();
}

void DriverDashboard::rebuild()
{
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->setContentsMargins(dashboardPadding(this));

    // The trip card.
    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("driverTripCard"));
    // The card's ground and ink change together: success colour with on-fill text during a trip,
    // card colour with primary text otherwise. Changing just one of them could leave the text
    // unreadable.
    const QColor ground = m_running ? Palette::success.pick() : Palette::card.pick();
    const QColor ink = m_running ? Palette::onFill.pick() : Palette::primaryText.pick();
    // The rule names the frame by its object name. A plain QFrame rule would also match the labels
    // inside, since QLabel derives from QFrame, and would give them the same background and
    // corners.
    card->setStyleSheet(QStringLiteral("QFrame#driverTripCard { background: %1; border-radius: %2px; }")
                            .arg(cssColor(ground))
                            .arg(Corner::panel));
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(18, 18, 18, 18);
    inside->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *van = new QLabel(card);
    van->setPixmap(icons::pixmap(kVanIcon, m_running ? Palette::onFill.pick() : Palette::brand.pick(), 28));
    head->addWidget(van);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *plate = makeTextLabel(QStringLiteral("MH 12 QB 4417"), QStringLiteral("driverVehicle"), Type::title, card);
    plate->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ink)));
    texts->addWidget(plate);
    auto *status = makeTextLabel(m_running ? QStringLiteral("Trip in progress") : QStringLiteral("Ready to start"),
                             QStringLiteral("driverTripStatus"), Type::small, card);
    status->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(withAlpha(ink, 0.8))));
    texts->addWidget(status);
    head->addLayout(texts, 1);
    inside->addLayout(head);
    auto *button = new QPushButton(m_running ? QStringLiteral("End Trip") : QStringLiteral("Start Trip"), card);
    button->setObjectName(QStringLiteral("driverTripButton"));
    const QColor buttonColor = m_running ? Palette::error.pick() : Palette::success.pick();
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: %3; }")
                              .arg(cssColor(buttonColor), cssColor(Palette::onFill.pick()), cssBorder(Palette::onFill.pick())));
    connect(button, &QPushButton::clicked, this, [this] {
        // Only the look changes: nothing is sent and no position is shared.
        m_running = !m_running;
        // The redraw removes the very button whose click is being handled, so it is put off until
        // the handler has returned.
        QMetaObject::invokeMethod(this, &DriverDashboard::rebuild, Qt::QueuedConnection);
    });
    inside->addWidget(button);
    column->addWidget(card);

    // The notice follows m_running alone, so it appears and goes with the redraw after a tap on
    // the button.
    if (m_running) {
        column->addSpacing(12);
        auto *notice = new QFrame(content);
        notice->setObjectName(QStringLiteral("driverGpsNotice"));
        notice->setProperty("card", true);
        auto *row = new QHBoxLayout(notice);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        auto *gps = new QLabel(notice);
        gps->setPixmap(icons::pixmapByName(QStringLiteral("navigation"), Palette::success.pick(), 18));
        row->addWidget(gps);
        row->addWidget(makeTextLabel(QStringLiteral("Live GPS Active - Sharing location with parents"),
                                 QStringLiteral("driverGpsText"), Type::bodyMedium, notice),
                       1);
        column->addWidget(notice);
    }
    column->addSpacing(20);
    column->addWidget(makeTextLabel(QStringLiteral("Students on Route (%1)").arg(std::size(kSampleStops)),
                                QStringLiteral("driverStudentsHeading"), Type::titleMedium, content));
    column->addSpacing(12);
    for (const SampleStop &sample : kSampleStops) {
        auto *row = new QFrame(content);
        row->setObjectName(QStringLiteral("driverStudent_") + QString::fromLatin1(sample.id));
        row->setProperty("card", true);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(12);
        line->addWidget(new IconTile(kUserIcon, 40, -1, 20, Palette::iconSquare, Palette::brand, row));
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(makeTextLabel(QString::fromUtf8(sample.student), QStringLiteral("driverStudentName"), Type::rowTitle, row));
        names->addWidget(makeTextLabel(QString::fromUtf8(sample.stop), QStringLiteral("driverStudentStop"), Type::small, row, true));
        line->addLayout(names, 1);
        // One colour serves the chip's text, its tinted ground and the icon beside it, so the
        // three cannot drift apart.
        const QColor chipColor = sample.boarded ? Palette::success.pick() : Palette::secondaryText.pick();
        auto *chip = new QLabel(row);
        chip->setObjectName(QStringLiteral("driverStudentStatus"));
        chip->setTextFormat(Qt::PlainText);
        chip->setText(sample.boarded ? QStringLiteral("Boarded") : QStringLiteral("Confirm"));
        chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; %4 %5 }")
                                .arg(cssColor(chipColor), cssColor(withAlpha(chipColor, 0.12)))
                                .arg(Corner::chip)
                                .arg(cssPadding(Inset::chip), cssFont(Type::chip)));
        auto *mark = new QLabel(row);
        mark->setPixmap(sample.boarded ? icons::pixmapByName(QStringLiteral("check-circle"), chipColor, 16) : icons::pixmap(kClockIcon, chipColor, 16));
        line->addWidget(mark);
        line->addWidget(chip);
        column->addWidget(row);
        column->addSpacing(10);
    }
    // Keeps the rows at the top when the list is shorter than the window.
    column->addStretch(1);
    m_scroll->setWidget(content);
}

StaticUnavailableTab::StaticUnavailableTab(const QString &title, const QString &message, char32_t icon, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("staticUnavailableTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    // This stretch and the equal one at the end share the spare height, which holds the icon and
    // the texts in the middle of the tab.
    column->addStretch(1);
    column->addWidget(new IconTile(icon, 64, Corner::sheet, 28, Palette::iconSquare, Palette::brand, this), 0, Qt::AlignHCenter);
    auto *heading = makeTextLabel(title, QStringLiteral("staticUnavailableTitle"), Type::title, this);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *text = makeTextLabel(message, QStringLiteral("staticUnavailableMessage"), Type::small, this, true);
    text->setAlignment(Qt::AlignCenter);
    // Lets a long message run over several lines, where it would otherwise force the tab to be as
    // wide as the whole text.
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
}

} // namespace qb
