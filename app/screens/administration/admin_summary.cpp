/*
 * Supplies the parts that administration list screens are put together from: a summary card, an
 * empty state, the page and body layout, a search field, popup menus, the end of a delete and the
 * ordering of class levels. The two card types style themselves when built and then only take new
 * texts, or a new accent for the summary card. The free functions keep no state of their own; they
 * work on the screen, widgets and callbacks handed to them, and their signal connections end with
 * the screen or button given as receiver.
 */
#include "screens/administration/admin_summary.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/administration/admin_users_rules.h"
#include "widgets/app_feedback.h"
#include "widgets/card_shadow.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kIconSquare = 52;
constexpr int kIconSize = 24;
constexpr int kEmptySquare = 56;
constexpr char32_t kServerIcon = 0xE9C8;

// The sheet selects by object name, so the name given here must equal the widget's objectName or
// the style has no effect. A plain QFrame selector would also match the labels inside, since
// QLabel is a QFrame.
QString cardSheet(const char *name, bool withBorder)
{
    const bool dark = processDarkFlag();
    // The first arg call fills %1 and %2 together, the next ones %3 and %4; without a border %4
    // becomes empty text.
    QString sheet = QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px;%4 }")
                        .arg(QLatin1String(name), cssColor(Palette::card.pick(dark)))
                        .arg(Corner::card)
                        .arg(withBorder ? QStringLiteral(" border: %1;").arg(cssBorder(Palette::outline.pick(dark)))
                                        : QString());
    return sheet;
}

QString labelSheet(const TextStyle &style, const QColor &color)
{
    // The transparent background lets the card's own fill show behind the text.
    return cssFont(style) + QStringLiteral(" color: %1; background: transparent;").arg(cssColor(color));
}

} // namespace

AdminSummaryCard::AdminSummaryCard(const QString &featherIcon, QColor accent, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("adminSummaryCard"));
    setStyleSheet(cardSheet("adminSummaryCard", false));
    setGraphicsEffect(
        new CardShadowEffect(18, QPointF(0, 4), withOpacity(Palette::shadow.pick(processDarkFlag()), 0.06), Corner::card, this));

    const bool dark = processDarkFlag();
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("adminSummaryIcon"));
    m_icon->setFixedSize(kIconSquare, kIconSquare);
    m_icon->setAlignment(Qt::AlignCenter);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("adminSummaryLabel"));
    m_label->setStyleSheet(labelSheet(Type::bodyStrong, Palette::primaryText.pick(dark)));
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("adminSummaryValue"));
    m_value->setStyleSheet(labelSheet(Type::headline, Palette::primaryText.pick(dark)));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("adminSummaryCaption"));
    m_caption->setWordWrap(true);
    m_caption->setStyleSheet(labelSheet(Type::footnote, Palette::secondaryText.pick(dark)));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_label);
    texts->addWidget(m_value);
    texts->addWidget(m_caption);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    // Comes last because setAccent writes to m_icon, which must exist by then.
    setAccent(featherIcon, accent);
}

// Colours the icon and the square behind it from one accent, the square at 10% opacity. The 24
// pixel icon in the 52 pixel square leaves 14 pixels on each side.
void AdminSummaryCard::setAccent(const QString &featherIcon, QColor accent)
{
    m_accent = accent;
    m_icon->setPixmap(icons::pixmapByName(featherIcon, accent, kIconSize));
    m_icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                              .arg(cssColor(withOpacity(accent, 0.10)))
                              .arg(Corner::field));
}

void AdminSummaryCard::setTexts(const QString &label, const QString &value, const QString &caption)
{
    m_label->setText(label);
    m_value->setText(value);
    m_caption->setText(caption);
}

QString AdminSummaryCard::label() const { return m_label->text(); }
QString AdminSummaryCard::value() const { return m_value->text(); }
QString AdminSummaryCard::caption() const { return m_caption->text(); }

AdminEmptyState::AdminEmptyState(const QString &featherIcon, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("adminEmptyState"));
    setStyleSheet(cardSheet("adminEmptyState", true));
    const bool dark = processDarkFlag();
    auto *icon = new QLabel(this);
    icon->setFixedSize(kEmptySquare, kEmptySquare);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(icons::pixmapByName(featherIcon, Palette::brand.pick(dark), kIconSize));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(cssColor(withOpacity(Palette::brand.pick(dark), 0.10)))
                            .arg(Corner::field));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("adminEmptyTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(labelSheet(Type::titleMedium, Palette::primaryText.pick(dark)));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("adminEmptyMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(labelSheet(Type::small, Palette::secondaryText.pick(dark)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 28, 24, 28);
    column->setSpacing(8);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_message);
}

void AdminEmptyState::setTexts(const QString &title, const QString &message)
{
    m_title->setText(title);
    m_message->setText(message);
}

QString AdminEmptyState::title() const { return m_title->text(); }
QString AdminEmptyState::message() const { return m_message->text(); }

// Page 0 is the list and page 1 the empty state, and the list shows first. The empty widget sits
// inside a holder, so switch by index: setCurrentWidget with the empty widget itself would not
// find a page. The stack has no parent until the caller places it.
QStackedWidget *listOrEmptyStack(QWidget *list, QWidget *empty)
{
    auto *emptyHolder = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyHolder);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->addWidget(empty);
    // The stretch takes the spare height, so the empty state stays at the top instead of growing
    // over the whole page.
    emptyColumn->addStretch(1);
    auto *stack = new QStackedWidget;
    stack->addWidget(list);
    stack->addWidget(emptyHolder);
    return stack;
}

LoadingPage::FailurePanelFactory adminFailurePanel(const QString &name)
{
    return noDataPanel(name, kServerIcon);
}

// Call it after the screen's other parts are in body: the add button's row is appended and so
// becomes the last one. The screen must not have a layout yet, as a widget takes only one.
void placeAdminBody(QWidget *screen, QWidget *bar, QVBoxLayout *body, QPushButton *addButton)
{
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(10);
    auto *addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addRow->addWidget(addButton);
    body->addLayout(addRow);

    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(body, 1);
}

LoadingPage *adminListPage(QWidget *screen, const QString &failureName, const QList<QWidget *> &parts)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Only the last part gets the spare height: for a search field, a card and a list the
    // stretches are 0, 0 and 1. With no parts the loop body does not run, so last() is not called
    // on an empty list.
    for (QWidget *part : parts)
        column->addWidget(part, part == parts.last() ? 1 : 0);
    auto *page = new LoadingPage(screen);
    page->setContent(content);
    page->setFailurePanel(adminFailurePanel(failureName));
    return page;
}

QLineEdit *adminSearchField(QWidget *screen, const QString &name, const QString &hint, QString &query,
                            std::function<void()> redraw)
{
    QLineEdit *field = makeInputField(screen, name, hint, QStringLiteral("search"));
    // The query belongs to the screen, which outlives its field.
    QObject::connect(field, &QLineEdit::textChanged, screen, [&query, redraw = std::move(redraw)](const QString &text) {
        // The query is stored before the redraw, because a redraw that filters by it would
        // otherwise use the text from before this key press.
        query = searchQueryOf(text);
        redraw();
    });
    return field;
}

void popupOrderMenu(QToolButton *anchor, const QString &name, const QList<OrderChoice> &choices, const QString &current,
                    std::function<void(const QString &)> choose)
{
    // A new menu is built at each call and deletes itself on closing, so the tick reflects the
    // value of current at that moment.
    auto *menu = new QMenu(anchor);
    menu->setObjectName(name);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // An action group is exclusive by default, so at most one order is ticked, and none if current
    // matches no choice.
    auto *group = new QActionGroup(menu);
    for (const OrderChoice &choice : choices) {
        QAction *action = menu->addAction(choice.text);
        action->setObjectName(choice.name);
        action->setData(choice.value);
        action->setCheckable(true);
        action->setChecked(choice.value == current);
        group->addAction(action);
        // popup returns at once and the choice comes later, so the callback and the value are
        // captured by copy. Picking the order that is already ticked calls choose as well.
        QObject::connect(action, &QAction::triggered, anchor, [choose, value = choice.value] { choose(value); });
    }
    // The point under the button's lower left corner, turned into screen coordinates as popup
    // expects.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// Builds an empty menu for addRowAction to fill and the caller to show. The screen must not be
// null: addRowAction uses the menu's parent as the receiver, and Qt makes no connection to a null
// one.
QMenu *rowActionsMenu(QWidget *screen, const QString &name, const QString &tip)
{
    auto *menu = new QMenu(screen);
    menu->setObjectName(name);
    menu->setToolTip(tip);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

QAction *addRowAction(QMenu *menu, const QString &featherIcon, const QColor &color, const QString &text, const QString &name,
                      std::function<void()> run)
{
    QAction *action = menu->addAction(icons::pixmapByName(featherIcon, color, 16), text);
    action->setObjectName(name);
    // The menu is the screen's child: what it runs is bounded by the screen.
    QObject::connect(action, &QAction::triggered, menu->parentWidget(), std::move(run));
    return action;
}

// The result tells whether the screen still exists, not whether the delete worked: a refused
// delete with the screen open gives true. The caller can use it to decide if it may still touch
// the screen.
QCoro::Task<bool> finishAdminDelete(QPointer<QWidget> screen, QCoro::Task<> request, QString done, std::function<void()> reload)
{
    std::exception_ptr failure;
    try {
        co_await std::move(request);
    } catch (...) {
        // The failure is kept rather than shown here, so that both outcomes first pass the check
        // for the screen below.
        failure = std::current_exception();
    }
    // The QPointer turns null when the screen is deleted during the await; reload must not run
    // then, as it may reach into the screen.
    if (!screen)
        co_return false;
    if (failure) {
        AppFeedback::showMessage(failureMessage(failure), MessageKind::failure);
    } else {
        reload();
        AppFeedback::showMessage(done, MessageKind::success);
    }
    co_return true;
}

// Reads the first run of ASCII digits as the level: "Class 10 B2" gives 10, and the later 2 is
// ignored. A name without digits, or with a number too large for 64 bits, gives kNoLevel.
qint64 levelOrder(const QString &name)
{
    // Puts names without a number, such as "Nursery", behind levels numbered below 10000.
    constexpr qint64 kNoLevel = 10000;
    qsizetype start = 0;
    while (start < name.size() && !(name.at(start) >= QLatin1Char('0') && name.at(start) <= QLatin1Char('9')))
        ++start;
    if (start == name.size())
        return kNoLevel;
    qsizetype end = start;
    while (end < name.size() && name.at(end) >= QLatin1Char('0') && name.at(end) <= QLatin1Char('9'))
        ++end;
    bool ok = false;
    const qint64 value = name.mid(start, end - start).toLongLong(&ok);
    return ok ? value : kNoLevel;
}

// Orders by number first, so "Class 2" comes before "Class 10", which a comparison of the texts
// would turn round.
int compareLevel(const QString &a, const QString &b)
{
    const qint64 la = levelOrder(a);
    const qint64 lb = levelOrder(b);
    if (la != lb)
        return la < lb ? -1 : 1;
    // Decides between equal levels, two names without a number included: "KG" comes before
    // "Nursery". Names that differ only in case give 0, so 0 does not mean the same text.
    return QString::compare(a.toLower(), b.toLower(), Qt::CaseSensitive);
}

} // namespace qb
