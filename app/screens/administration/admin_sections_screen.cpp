/*
 * Lets the user type one section name, tick class levels and send both to the server in one
 * request. A load fills m_levels, and showLevels turns them into list lines, leaving out those the
 * search does not match. m_selection, not the list, holds the ticks, so they outlast a rebuild of
 * the lines. A click goes from the delegate through the item's check state to setTicked. save
 * checks the input, runs the request through m_saving, and on success clears the form and loads
 * again; while it runs, showLevels draws lines that cannot be ticked.
 */
#include "screens/administration/admin_sections_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/administration/admin_classes_rules.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/admin_users_rules.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"
#include "widgets/list_rows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kClassIcon = 0xE9C8;
constexpr int kListMaxHeight = 300;
// The level id travels with its line under this role, so a tick is matched to its level by id and
// not by row, which the search changes.
constexpr int kIdRole = Qt::UserRole + 1;

// A class level's line: a tick box, the name in bold and its section count under it. A click
// anywhere on a line that can be ticked ticks or unticks it.
class LevelLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The 16 pixels are the 8 that paint leaves above the name plus 8 under the count. Both
        // heights must come from the fonts paint uses, or the count could be cut off.
        return spanningRow(QFontMetrics(Type::bodyStrong.font()).height() + QFontMetrics(Type::small.font()).height() + 16);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        const QRect row = option.rect;
        // showLevels keeps a line enabled and drops only its checkable flag while sections are
        // created, so that flag, not ItemIsEnabled, decides the faded look.
        const bool enabled = index.flags() & Qt::ItemIsUserCheckable;
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The box spans pixels 8 to 26 of the line and the text starts at 40, which leaves 14
        // between them; 9 is half the box and centres it in the height.
        const QRect box(row.left() + 8, row.center().y() - 9, 18, 18);
        p->setRenderHint(QPainter::Antialiasing);
        QColor brand = Palette::brand.pick();
        QColor edge = on ? brand : Palette::secondaryText.pick();
        if (!enabled) {
            brand = withOpacity(brand, 0.5);
            edge = withOpacity(edge, 0.5);
        }
        p->setPen(QPen(edge, 1.5));
        p->setBrush(on ? brand : Qt::transparent);
        // Half of the 1.5 pen falls outside the path it follows, so the rectangle shrinks by 0.75
        // on each side to keep the stroke within the 18 pixel box.
        p->drawRoundedRect(QRectF(box).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        if (on)
            p->drawPixmap(box.left() + 2, box.top() + 2, icons::pixmapByName(QStringLiteral("check"), Palette::onFill.pick(), 14));
        // The text holds two parts around a line break, such as "10th" and "2 section(s)". value()
        // gives an empty string for a part that is not there, where plain indexing would go out of
        // range.
        const QStringList lines = index.data(Qt::DisplayRole).toString().split(QLatin1Char('\n'));
        const QFont name = Type::bodyStrong.font();
        const QFont count = Type::small.font();
        const int x = row.left() + 40;
        const int top = row.top() + 8;
        const int nameHeight = QFontMetrics(name).height();
        p->setFont(name);
        p->setPen(Palette::primaryText.pick());
        p->drawText(QRect(x, top, row.right() - x, nameHeight), Qt::AlignVCenter | Qt::AlignLeft, lines.value(0));
        p->setFont(count);
        p->setPen(Palette::secondaryText.pick());
        p->drawText(QRect(x, top + nameHeight, row.right() - x, QFontMetrics(count).height()), Qt::AlignVCenter | Qt::AlignLeft, lines.value(1));
        p->restore();
    }

    // Replaces the standard handling, which reacts only to a click on the style's own check
    // indicator. Only the release of the left button flips the state; a press or a key returns
    // false and changes nothing here.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &, const QModelIndex &index) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return true;
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The write makes the list emit itemChanged, whose handler passes the new state on to
        // setTicked; that is how a click reaches m_selection.
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
};

// The parameters are taken by value because they must live in the coroutine's frame until the
// reply comes, whatever happens to the caller's copies.
QCoro::Task<std::vector<Json>> loadLevels(std::shared_ptr<SchoolApiService> api, QString token)
{
    // The exception reaches whoever awaits the coroutine, so an empty token ends like a failed
    // request, without one being sent.
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    co_return co_await api->getClassLevels(token);
}

// Creates the sections; the toast of the reply, or a failure when the reply says nothing.
QCoro::Task<QString> createSections(std::shared_ptr<SchoolApiService> api, QString token, Json ids, QString name)
{
    const Json reply = co_await api->createSections(token, std::move(ids), name);
    // A reply that yields no toast counts as a failure although the request itself came back, so
    // save keeps the name and the ticks for another try.
    const std::optional<QString> toast = classes::sectionsToast(reply);
    if (!toast)
        throw SchoolApiException(QStringLiteral("Unable to create sections: the reply was not understood."));
    co_return *toast;
}

} // namespace

SectionManagementScreen::SectionManagementScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("sectionManagementScreen"));
    TopBar *bar = makeTopBar(this, QStringLiteral("Section Management"), true);
    popOnBack(bar, this);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QFrame *panel = makeCard(content, QStringLiteral("sectionsPanel"), Corner::card, 20);
    // A widget takes only one layout, so the one the card may already have is used again, and a
    // new one is made only without it.
    auto *inner = qobject_cast<QVBoxLayout *>(panel->layout());
    if (!inner)
        inner = new QVBoxLayout(panel);
    inner->setSpacing(8);
    addHeading(inner, panel, QStringLiteral("Add Section"), QStringLiteral("The same section name can be applied to one or many classes."),
               Type::cardTitle, 8);
    m_sectionName = new QLineEdit(panel);
    m_sectionName->setObjectName(QStringLiteral("sectionNameField"));
    m_sectionName->setPlaceholderText(QStringLiteral("A, Maple, Orange…"));
    addLabelledField(inner, panel, QStringLiteral("Section Name"), m_sectionName);
    m_searchField = new QLineEdit(panel);
    m_searchField->setObjectName(QStringLiteral("sectionsSearchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search 11th, 10th…"));
    addLabelledField(inner, panel, QStringLiteral("Select Classes"), m_searchField);
    // Typing changes only which lines are shown: with 10th and 11th ticked, a search for 10th
    // leaves one line while the counter stays at 2.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = searchQueryOf(text);
        showLevels();
    });

    auto *tools = new QHBoxLayout;
    m_selectAll = new QPushButton(QStringLiteral("Select All"), panel);
    m_selectAll->setObjectName(QStringLiteral("sectionsSelectAll"));
    setStyleProperty(m_selectAll, "variant", QStringLiteral("outlined"));
    m_clear = new QPushButton(QStringLiteral("Clear"), panel);
    m_clear->setObjectName(QStringLiteral("sectionsClear"));
    setStyleProperty(m_clear, "variant", QStringLiteral("outlined"));
    m_counter = new QLabel(panel);
    m_counter->setObjectName(QStringLiteral("sectionsCounter"));
    setTextStyle(m_counter, Type::smallStrong);
    tools->addWidget(m_selectAll);
    tools->addWidget(m_clear);
    tools->addStretch(1);
    tools->addWidget(m_counter);
    inner->addLayout(tools);
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        // Every loaded level, those the search hides included.
        m_selection.clear();
        for (const Json &level : m_levels) {
            // The selection was emptied first, so the ids end up in the order of the levels and
            // one that was already ticked does not enter twice.
            if (const std::optional<qint64> id = classes::levelId(level))
                m_selection << *id;
        }
        showLevels();
    });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_selection.clear();
        showLevels();
    });

    m_list = new QListWidget(panel);
    m_list->setObjectName(QStringLiteral("sectionsLevelList"));
    m_list->setMaximumHeight(kListMaxHeight);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    // Lines take the list's width: a horizontal scroll bar would only cover the last line.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setItemDelegate(new LevelLineDelegate(m_list));
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // Filling the list fires this signal too, because items are changed after they join it;
        // m_filling tells those changes from the user's ticks.
        if (!m_filling)
            setTicked(item->data(kIdRole).toLongLong(), item->checkState() == Qt::Checked);
    });
    inner->addWidget(m_list, 1);

    m_create = new BusyButton(QStringLiteral("Create Section"), panel);
    m_create->setObjectName(QStringLiteral("sectionsCreate"));
    connect(m_create, &QPushButton::clicked, this, [this] { launch(save(), QStringLiteral("create sections")); });
    inner->addWidget(m_create);
    m_saving = new SaveRoutine(this);
    // The level list is not among the locked widgets: showLevels locks its lines through their
    // flags, so it can still be scrolled and searched.
    m_saving->lock({m_sectionName, m_selectAll, m_clear});
    m_saving->setButton(m_create);
    // Runs at the start and at the end of a save. showLevels asks isSaving, so the routine must
    // already report its new state when this signal arrives.
    connect(m_saving, &SaveRoutine::runningChanged, this, [this](bool saving) {
        if (saving) {
            m_create->setText(QStringLiteral("Creating..."));
            // Puts the ring 16 pixels from the left edge and centres it in the height: a 20 pixel
            // ring in a 40 pixel button starts at 10.
            m_create->ring()->move(16, (m_create->height() - m_create->ring()->height()) / 2);
        }
        // The classes cannot be ticked while the sections are created.
        showLevels();
    });
    column->addWidget(panel);
    auto *tip = new QLabel(QStringLiteral("Tip: Add classes first, then apply sections such as A, Maple, or Orange to the required classes."),
                           content);
    tip->setObjectName(QStringLiteral("sectionsTip"));
    tip->setWordWrap(true);
    setTextStyle(tip, Type::small);
    column->addWidget(tip);
    column->addStretch(1);

    m_page = new LoadingPage(this);
    m_page->setContent(makeCentredColumn(this, content, 760, 16));
    m_page->setFailurePanel([](const QString &, std::function<void()> retry) -> QWidget * {
        auto *failure = new ServerState(QStringLiteral("Unable to load classes"), QStringLiteral("Please refresh and try again."),
                                        kClassIcon, std::move(retry), QStringLiteral("Retry"));
        failure->setObjectName(QStringLiteral("sectionsFailure"));
        return failure;
    });
    // The token is read anew at each load instead of being captured once, so a retry uses the one
    // valid at that moment.
    m_page->setLoad<std::vector<Json>>([this] { return loadLevels(m_api, m_auth->accessToken().value_or(QString())); },
                                       [this](std::vector<Json> &levels) {
                                           m_levels = std::move(levels);
                                           showLevels();
                                           return true;
                                       });
    QToolButton *refresh = bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));
    refresh->setObjectName(QStringLiteral("sectionsReload"));
    addAction(m_page->refreshAction());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_page, 1);
    // Gives the counter its "0 selected" before the first load has answered.
    updateCounter();
    m_page->load();
}

SectionManagementScreen::~SectionManagementScreen() = default;

void SectionManagementScreen::reload()
{
    m_page->load();
}

void SectionManagementScreen::showLevels()
{
    // Must be set before items are filled. With level 7 ticked, storing its id would fire
    // itemChanged while the new item has no check state yet; setTicked(7, false) would then drop 7
    // before setCheckState looks for it.
    m_filling = true;
    m_list->clear();
    for (const Json &level : m_levels) {
        const std::optional<qint64> id = classes::levelId(level);
        // A level without an id gets no line, since there would be nothing to send for it.
        if (!id)
            continue;
        const Json *name = json::find(level, "name");
        const QString shown = json::isNone(name) ? QStringLiteral("Class") : json::text(name);
        // The search looks at the level's own name, not at the "Class" shown in its place. The
        // name is lowered here, so m_search must already be in lower case.
        if (!m_search.isEmpty() && !json::text(name).toLower().contains(m_search))
            continue;
        const Json *count = json::find(level, "section_count");
        const QString sections = (json::isNone(count) ? QStringLiteral("0") : json::text(count)) + QStringLiteral(" section(s)");
        // Passing the list to the constructor appends the item and makes the list its owner, so
        // clear() deletes it at the next rebuild.
        auto *item = new QListWidgetItem(shown + QLatin1Char('\n') + sections, m_list);
        item->setData(kIdRole, *id);
        item->setData(Qt::AccessibleTextRole, shown);
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        if (!isSaving())
            flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        item->setCheckState(m_selection.contains(*id) ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
    updateCounter();
}

// Removing first keeps an id from being listed twice and moves a newly ticked one to the end: with
// 3 and 5 ticked, ticking 8 gives 3, 5, 8, and unticking 3 leaves 5, 8.
void SectionManagementScreen::setTicked(qint64 id, bool ticked)
{
    m_selection.removeAll(id);
    if (ticked)
        m_selection << id;
    updateCounter();
}

void SectionManagementScreen::updateCounter()
{
    m_counter->setText(QString::number(m_selection.size()) + QStringLiteral(" selected"));
}

bool SectionManagementScreen::isSaving() const
{
    // m_saving is null until the constructor has built it, and a call before that answers false.
    return m_saving && m_saving->isRunning();
}

QCoro::Task<> SectionManagementScreen::save()
{
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty() || isSaving())
        co_return;
    // A name of blanks only is refused like an empty one, and the trimmed name is the one sent.
    const QString name = trimText(m_sectionName->text());
    if (name.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Enter a section name"), MessageKind::refusal);
        showRefusedField(m_sectionName);
        emit saveFinished();
        co_return;
    }
    if (m_selection.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Select at least one class"), MessageKind::refusal);
        showRefusedField(m_list);
        emit saveFinished();
        co_return;
    }
    Json ids = Json::array();
    // The ids go out in the order they were ticked, so ticking 7 and then 3 sends 7, 3.
    for (qint64 id : std::as_const(m_selection))
        ids.push_back(id);
    // The screen can be closed while the request runs. The guard tells so after the await, and no
    // member may be touched before it is checked.
    auto alive = guard(this);
    std::shared_ptr<SchoolApiService> api = m_api;
    // Captures copies and not the screen, so the request does not depend on the screen's members
    // while it runs.
    const auto work = [api, token, ids, name] { return createSections(api, token, ids, name); };
    const std::optional<QString> toast = co_await m_saving->runFor(work);
    if (!alive)
        co_return;
    // Without a toast the name and the ticks stay as they were. On success the selection is
    // emptied before the reload, so the new lines are drawn unticked.
    if (toast) {
        m_sectionName->clear();
        m_selection.clear();
        reload();
        AppFeedback::showMessage(*toast, MessageKind::success);
    }
    emit saveFinished();
}

} // namespace qb
