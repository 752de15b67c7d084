#include "screens/registers/front_office_frame.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "platform/platform.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/chip_row.h"
#include "widgets/app_feedback.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"
#include "widgets/top_bar.h"
#include "widgets/list_rows.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// A card action's failure as the snack bar shows it: prefix, then the failure's text.
SaveRoutine::FailureText prefixedFailure(const QString &prefix)
{
    return [prefix](std::exception_ptr error) { return prefix + describeException(error); };
}

constexpr int kGap = 10;      // between cards
constexpr int kPad = 14;      // inside a card
constexpr int kTile = 40;     // the icon tile
constexpr int kRowHeight = 22;
constexpr int kButtonHeight = 34;
constexpr int kTagHeight = 22;
constexpr int kMenuWidth = 180;
constexpr char32_t kBellIcon = 0xE91F;

// The card list, with room under the last card for the add button.
class CardListView : public QListView
{
public:
    using QListView::setViewportMargins;
};

QWidget *centredSpinner(const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(new ProgressRing(36, 4), 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

QString tokenOf(const AuthProvider *auth)
{
    return auth ? auth->accessToken().value_or(QString()) : QString();
}

bool matchesSearch(const OfficeRegister &desc, const Json &record, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    for (const OfficeSearchKey &key : desc.searchKeys) {
        QString value;
        for (const std::string &name : key.keys) {
            const Json *found = json::find(record, name);
            if (!json::isNone(found)) {
                value = json::text(found);
                break;
            }
        }
        if (key.caseSensitive ? value.contains(needle) : value.toLower().contains(needle))
            return true;
    }
    return false;
}

// The text cut into at most maxLines lines of width, broken between words; the last line ends
// in an ellipsis when the text goes on.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    const QFontMetrics fm(font);
    if (maxLines <= 1 || fm.horizontalAdvance(text) <= width)
        return {fm.elidedText(text, Qt::ElideRight, width)};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1)
            lines << fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        else
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QFont monoFont()
{
    QFont font = Type::small.font();
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

QCoro::Task<JsonList> readWholeList(std::shared_ptr<SchoolApiService> api, QString token, QString path)
{
    SchoolApiService::ListPage first = co_await api->getFeatureListPage(token, path);
    JsonList rows = std::move(first.rows);
    if (first.currentPage && first.lastPage) {
        for (qint64 next = *first.currentPage + 1; next <= *first.lastPage; ++next) {
            SchoolApiService::ListPage page = co_await api->getFeatureListPage(token, path, int(next));
            if (page.rows.empty())
                break; // a page count that runs past the records
            for (Json &row : page.rows)
                rows.push_back(std::move(row));
        }
    }
    co_return rows;
}

JsonList filterRegister(const OfficeRegister &desc, const JsonList &loaded, const OfficeFilter &filter)
{
    // Pointers while filtering and sorting; each kept record is copied once at the end.
    const QString needle = filter.search.toLower();
    std::vector<const Json *> kept;
    kept.reserve(loaded.size());
    for (const Json &record : loaded) {
        if (desc.keep && !desc.keep(record, filter))
            continue;
        if (!matchesSearch(desc, record, needle))
            continue;
        kept.push_back(&record);
    }
    if (desc.sort)
        desc.sort(kept, filter);
    JsonList out;
    out.reserve(kept.size());
    for (const Json *record : kept)
        out.push_back(*record);
    return out;
}

// ---- the cards ----------------------------------------------------------------------------------

OfficeCardModel::OfficeCardModel(QObject *parent) : QAbstractListModel(parent) {}

void OfficeCardModel::setCards(std::function<OfficeCard(const Json &)> build)
{
    beginResetModel();
    m_build = std::move(build);
    m_cards.assign(m_records.size(), std::nullopt);
    endResetModel();
}

void OfficeCardModel::setRecords(JsonList records)
{
    beginResetModel();
    m_records = std::move(records);
    m_cards.assign(m_records.size(), std::nullopt);
    endResetModel();
}

const Json &OfficeCardModel::record(int row) const
{
    static const Json none;
    return row >= 0 && row < int(m_records.size()) ? m_records[size_t(row)] : none;
}

const OfficeCard &OfficeCardModel::card(int row) const
{
    static const OfficeCard none;
    if (row < 0 || row >= int(m_records.size()) || !m_build)
        return none;
    std::optional<OfficeCard> &slot = m_cards[size_t(row)];
    if (!slot)
        slot = m_build(m_records[size_t(row)]);
    return *slot;
}

int OfficeCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant OfficeCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return card(index.row()).title;
    return {};
}

OfficeCardDelegate::OfficeCardDelegate(OfficeCardModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

OfficeCardDelegate::Layout OfficeCardDelegate::layout(const OfficeCard &card, const QRect &row) const
{
    Layout out;
    int height = kPad;
    if (!card.tag.isEmpty())
        height += kTagHeight + 8;
    height += kTile;
    {
        const QFont rowFont = Type::small.font();
        const int textWidth = std::max(20, row.width() - 4 - 2 * kPad - 22);
        const int lineSpacing = QFontMetrics(rowFont).lineSpacing();
        for (const OfficeCard::Row &r : card.rows) {
            const int lines = card.rowLines > 1 ? int(wrappedLines(r.text, rowFont, textWidth, card.rowLines).size()) : 1;
            out.rowHeights.append(kRowHeight + (lines - 1) * lineSpacing);
            height += out.rowHeights.last();
        }
        height += card.rows.isEmpty() ? 0 : 8;
    }
    const bool hasControls = !card.buttons.isEmpty() || !card.menuLabel.isEmpty();
    const int controlsTop = row.top() + kGap / 2 + height + (hasControls ? 4 : 0);
    if (hasControls)
        height += 4 + kButtonHeight;
    height += kPad;
    out.height = height + kGap;
    out.card = QRect(row.left() + 2, row.top() + kGap / 2, row.width() - 4, height);
    const int left = out.card.left() + kPad;
    const int width = out.card.width() - 2 * kPad;
    if (!card.buttons.isEmpty()) {
        const int n = int(card.buttons.size());
        const int each = (width - (n - 1) * 8) / n;
        for (int i = 0; i < n; ++i)
            out.buttons.append(QRect(left + i * (each + 8), controlsTop, each, kButtonHeight));
    }
    if (!card.menuLabel.isEmpty())
        out.menu = QRect(left, controlsTop, std::min(kMenuWidth, width), kButtonHeight);
    const int top = out.card.top() + kPad + (card.tag.isEmpty() ? 0 : kTagHeight + 8) + 2;
    if (!card.badge.isEmpty()) {
        const int w = QFontMetrics(Type::chip.font()).horizontalAdvance(card.badge) + 20;
        out.badge = QRect(out.card.right() - kPad - w, top, w, 22);
    }
    if (!card.badge2.isEmpty()) {
        const int w = QFontMetrics(Type::chip.font()).horizontalAdvance(card.badge2) + 20;
        out.badge2 = QRect(out.card.right() - kPad - w, top + 26, w, 22);
    }
    if (card.cornerButton) {
        const int w = QFontMetrics(Type::bodyStrong.font()).horizontalAdvance(card.cornerButton->label) + 28;
        out.corner = QRect(out.card.right() - kPad - w, top + (kTile - 32) / 2 - 2, w, 32);
    } else if (!card.cornerIcon.isEmpty()) {
        out.corner = QRect(out.card.right() - kPad - 24, top + (kTile - 24) / 2 - 2, 24, 24);
    }
    return out;
}

QSize OfficeCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Cards take the viewport's width: the list never scrolls sideways.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = std::max(view ? view->viewport()->width() : option.rect.width(), 200);
    const Layout l = layout(m_model->card(index.row()), QRect(0, 0, width, 0));
    return spanningRow(l.height);
}

void OfficeCardDelegate::setBusyRows(const RowRoutine *rows)
{
    m_busy = rows;
}

void OfficeCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const OfficeCard &card = m_model->card(index.row());
    const Layout l = layout(card, option.rect);
    const bool dark = processDarkFlag();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_busy && m_busy->isBusy(office::read(m_model->record(index.row()), {"id"})))
        painter->setOpacity(RowRoutine::kBusyOpacity);

    // The panel, its light shadow and, where the card asks, a coloured outline.
    QColor shadow = Palette::shadow.pick(dark);
    shadow.setAlphaF(0.06);
    painter->setPen(Qt::NoPen);
    painter->setBrush(shadow);
    painter->drawRoundedRect(QRectF(l.card).translated(0, 2), Corner::card, Corner::card);
    painter->setBrush(Palette::card.pick(dark));
    painter->setPen(card.outline.isValid() ? QPen(card.outline, 1.5) : QPen(Palette::outline.pick(dark), 1));
    painter->drawRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), Corner::card, Corner::card);

    const int left = l.card.left() + kPad;
    const int right = l.card.right() - kPad;
    int y = l.card.top() + kPad;

    if (!card.tag.isEmpty()) {
        const QFont font = Type::chip.font();
        const QFontMetrics fm(font);
        const QRect tag(left, y, fm.horizontalAdvance(card.tag) + 36, kTagHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xFE, 0xF3, 0xC7));
        painter->drawRoundedRect(tag, Corner::chip, Corner::chip);
        painter->drawPixmap(tag.left() + 8, tag.top() + 4, icons::pixmap(kBellIcon, QColor(0xD9, 0x77, 0x06), 14));
        painter->setPen(QColor(0x92, 0x40, 0x0E));
        painter->setFont(font);
        painter->drawText(tag.adjusted(28, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, card.tag);
        y += kTagHeight + 8;
    }

    // Top row: the tile, the title and its second line, the badge.
    const QRect tile(left, y, kTile, kTile);
    painter->setPen(Qt::NoPen);
    painter->setBrush(card.tileColors ? card.tileColors->background : Palette::iconSquare.pick(dark));
    painter->drawRoundedRect(tile, Corner::field, Corner::field);
    if (!card.icon.isEmpty())
        painter->drawPixmap(tile.left() + 10, tile.top() + 10,
                            icons::pixmapByName(card.icon, card.tileColors ? card.tileColors->text : Palette::brand.pick(dark), 20));

    int badgeLeft = right;
    if (!card.badge.isEmpty()) {
        const QFont font = Type::chip.font();
        const QRect badge = l.badge;
        painter->setBrush(card.badgeColors.background);
        painter->drawRoundedRect(badge, Corner::chip, Corner::chip);
        painter->setPen(card.badgeColors.text);
        painter->setFont(font);
        painter->drawText(badge, Qt::AlignCenter, card.badge);
        badgeLeft = badge.left() - 8;
    }
    if (!card.badge2.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(card.badge2Colors.background);
        painter->drawRoundedRect(l.badge2, Corner::chip, Corner::chip);
        painter->setPen(card.badge2Colors.text);
        painter->setFont(Type::chip.font());
        painter->drawText(l.badge2, Qt::AlignCenter, card.badge2);
        badgeLeft = std::min(badgeLeft, l.badge2.left() - 8);
    }
    if (card.cornerButton) {
        const OfficeAction &action = *card.cornerButton;
        const QColor color = action.color.isValid() ? action.color : Palette::brand.pick(dark);
        painter->setPen(color);
        painter->setFont(Type::bodyStrong.font());
        painter->drawText(l.corner, Qt::AlignCenter, action.label);
        badgeLeft = std::min(badgeLeft, l.corner.left() - 8);
    } else if (!card.cornerIcon.isEmpty()) {
        painter->drawPixmap(l.corner.topLeft(), icons::pixmapByName(card.cornerIcon, card.cornerIconColor.isValid()
                                                                                      ? card.cornerIconColor
                                                                                      : Palette::brand.pick(dark), 24));
        badgeLeft = std::min(badgeLeft, l.corner.left() - 8);
    }
    const int textLeft = tile.right() + 12;
    const int textWidth = std::max(0, badgeLeft - textLeft);
    {
        const QFont font = Type::rowTitle.font();
        const QFontMetrics fm(font);
        painter->setFont(font);
        painter->setPen(Palette::primaryText.pick(dark));
        const int top = card.subtitle.isEmpty() ? y + (kTile - fm.height()) / 2 : y;
        painter->drawText(QRect(textLeft, top, textWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(card.title, Qt::ElideRight, textWidth));
        if (!card.subtitle.isEmpty()) {
            const QFont small = card.monoSubtitle ? monoFont() : Type::small.font();
            const QFontMetrics sm(small);
            painter->setFont(small);
            painter->setPen(Palette::secondaryText.pick(dark));
            painter->drawText(QRect(textLeft, y + fm.height() + 2, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              sm.elidedText(card.subtitle, Qt::ElideRight, textWidth));
        }
    }
    y += kTile + 8;

    // The rows: a small icon and one line.
    const QFont rowFont = Type::small.font();
    const QFontMetrics rm(rowFont);
    painter->setFont(rowFont);
    for (int i = 0; i < card.rows.size(); ++i) {
        const OfficeCard::Row &row = card.rows.at(i);
        const int rowHeight = i < l.rowHeights.size() ? l.rowHeights.at(i) : kRowHeight;
        if (!row.icon.isEmpty())
            painter->drawPixmap(left, y + (kRowHeight - 14) / 2, icons::pixmapByName(row.icon, Palette::secondaryText.pick(dark), 14));
        painter->setPen(Palette::primaryText.pick(dark));
        const int w = right - left - 22;
        if (rowHeight == kRowHeight) {
            painter->drawText(QRect(left + 22, y, w, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              rm.elidedText(row.text, Qt::ElideRight, w));
        } else {
            const QStringList lines = wrappedLines(row.text, rowFont, w, card.rowLines);
            int lineTop = y + (kRowHeight - rm.height()) / 2;
            for (const QString &line : lines) {
                painter->drawText(QRect(left + 22, lineTop, w, rm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
                lineTop += rm.lineSpacing();
            }
        }
        y += rowHeight;
    }

    // The action buttons or the status menu's control.
    const QFont buttonFont = Type::bodyStrong.font();
    painter->setFont(buttonFont);
    for (int i = 0; i < l.buttons.size(); ++i) {
        const OfficeAction &action = card.buttons.at(i);
        const QColor color = action.color.isValid() ? action.color : Palette::brand.pick(dark);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(color, 1.2));
        painter->drawRoundedRect(QRectF(l.buttons.at(i)).adjusted(0.5, 0.5, -0.5, -0.5), Corner::button, Corner::button);
        painter->drawText(l.buttons.at(i), Qt::AlignCenter, action.label);
    }
    if (!card.menuLabel.isEmpty()) {
        const QColor color = Palette::brand.pick(dark);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Palette::outline.pick(dark), 1.2));
        painter->drawRoundedRect(QRectF(l.menu).adjusted(0.5, 0.5, -0.5, -0.5), Corner::button, Corner::button);
        painter->drawPixmap(l.menu.left() + 10, l.menu.center().y() - 7, icons::pixmapByName(QStringLiteral("edit-2"), color, 14));
        painter->drawPixmap(l.menu.right() - 24, l.menu.center().y() - 7, icons::pixmapByName(QStringLiteral("chevron-down"), color, 14));
        painter->setPen(color);
        painter->drawText(l.menu.adjusted(28, 0, -28, 0), Qt::AlignCenter, card.menuLabel);
    }
    painter->restore();
}

bool OfficeCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const OfficeCard &card = m_model->card(index.row());
            const Layout l = layout(card, option.rect);
            const QPoint at = mouse->position().toPoint();
            for (int i = 0; i < l.buttons.size(); ++i) {
                if (l.buttons.at(i).contains(at)) {
                    emit buttonClicked(index.row(), i);
                    return true;
                }
            }
            if (!card.menuLabel.isEmpty() && l.menu.contains(at)) {
                // The menu opens under its button, never over it.
                const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
                const QPoint under = view ? view->viewport()->mapToGlobal(l.menu.bottomLeft() + QPoint(0, 4))
                                          : mouse->globalPosition().toPoint();
                emit menuClicked(index.row(), under);
                return true;
            }
            if (card.cornerButton && l.corner.contains(at)) {
                emit buttonClicked(index.row(), cornerButton);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- the screen ---------------------------------------------------------------------------------

OfficeRegisterScreen::OfficeRegisterScreen(OfficeRegister description, AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_desc(std::move(description)), m_auth(&auth), m_api(auth.api()),
      m_word(m_desc.initialWord)
{
    setObjectName(m_desc.objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new TopBar(m_desc.title, true, {}, this);
    m_bar->setObjectName(QStringLiteral("registerTopBar"));
    popOnBack(m_bar, this);
    QAction *add = nullptr;
    if (m_desc.canAdd) {
        add = new QAction(QStringLiteral("Add"), this);
        add->setObjectName(QStringLiteral("add"));
        add->setToolTip(m_desc.addTooltip.isEmpty() ? m_desc.addButtonLabel : m_desc.addTooltip);
        connect(add, &QAction::triggered, this, &OfficeRegisterScreen::showAddSheet);
    }
    layout->addWidget(m_bar);

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("filterStrip"));
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(16, 12, 16, 4);
    stripLayout->setSpacing(8);

    if (m_desc.bannerCount) {
        m_banner = new QPushButton(strip);
        m_banner->setObjectName(QStringLiteral("followUpBanner"));
        m_banner->setCursor(Qt::PointingHandCursor);
        m_banner->setIcon(icons::icon(kBellIcon, QColor(0xD9, 0x77, 0x06), 18));
        m_banner->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
                                               "text-align: left; %4 %5 }")
                                    .arg(cssColor(QColor(0xFE, 0xF3, 0xC7)), cssColor(QColor(0x92, 0x40, 0x0E)))
                                    .arg(Corner::button)
                                    .arg(cssFont(Type::bodyEmphasis), cssPadding(Inset::pill)));
        auto *bannerRow = new QHBoxLayout(m_banner);
        bannerRow->setContentsMargins(0, 0, 14, 0);
        bannerRow->addStretch(1);
        auto *arrow = new QLabel(m_banner);
        arrow->setObjectName(QStringLiteral("followUpBannerArrow"));
        arrow->setPixmap(icons::pixmapByName(QStringLiteral("chevron-right"), QColor(0xD9, 0x77, 0x06), 18));
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        bannerRow->addWidget(arrow);
        m_banner->hide();
        connect(m_banner, &QPushButton::clicked, this, [this] {
            m_followUpOnly = true;
            chipChosen(QStringLiteral("all"));
        });
        stripLayout->addWidget(m_banner);
    }

    if (!m_desc.searchHint.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        m_search = makeInputField(strip, QStringLiteral("searchField"), m_desc.searchHint, QStringLiteral("search"));
        connect(m_search, &QLineEdit::textChanged, this, &OfficeRegisterScreen::applyFilter);
        row->addWidget(m_search, 1);
        if (m_desc.bannerCount) {
            m_clearFollowUp = new QToolButton(strip);
            m_clearFollowUp->setObjectName(QStringLiteral("clearFollowUpButton"));
            m_clearFollowUp->setToolTip(QStringLiteral("Show every enquiry"));
            m_clearFollowUp->setIcon(QIcon(icons::pixmapByName(QStringLiteral("x"), Palette::secondaryText.pick(), 18)));
            setStyleProperty(m_clearFollowUp, "plain", true);
            m_clearFollowUp->hide();
            connect(m_clearFollowUp, &QToolButton::clicked, this, [this] {
                m_followUpOnly = false;
                applyFilter();
            });
            row->addWidget(m_clearFollowUp);
        }
        stripLayout->addLayout(row);
    }

    if (!m_desc.chips.isEmpty()) {
        auto *chipRow = new QWidget;
        chipRow->setObjectName(QStringLiteral("chipRow"));
        auto *chips = new QHBoxLayout(chipRow);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(8);
        auto *group = new QButtonGroup(this);
        group->setExclusive(true);
        for (const OfficeChip &chip : std::as_const(m_desc.chips)) {
            auto *button = new QPushButton(chip.label, chipRow);
            button->setObjectName(QStringLiteral("chip_") + chip.word);
            button->setCheckable(true);
            button->setChecked(chip.word == m_word);
            button->setCursor(Qt::PointingHandCursor);
            setStyleProperty(button, "chip", true);
            button->setStyleSheet(QStringLiteral("QPushButton:checked { background: palette(highlight); "
                                                 "color: palette(highlighted-text); border-color: palette(highlight); }"));
            group->addButton(button);
            const QString word = chip.word;
            connect(button, &QPushButton::clicked, this, [this, word] { chipChosen(word); });
            chips->addWidget(button);
            m_chips.append(button);
        }
        chips->addStretch(1);
        auto *scroll = new ChipRow(strip);
        scroll->setObjectName(QStringLiteral("chipScroll"));
        scroll->setRow(chipRow);
        scroll->viewport()->setAutoFillBackground(false);
        chipRow->setAutoFillBackground(false);
        stripLayout->addWidget(scroll);
    }
    layout->addWidget(strip);

    // The body.
    m_model = new OfficeCardModel(this);
    m_model->setCards([this](const Json &record) { return m_desc.card(record, filter(), processDarkFlag()); });
    auto *list = new CardListView;
    m_list = list;
    m_list->setObjectName(QStringLiteral("registerList"));
    m_list->setModel(m_model);
    m_delegate = new OfficeCardDelegate(m_model, m_list);
    m_list->setItemDelegate(m_delegate);
    // A card's action: the card dimmed and deaf to a second press while it runs, failures in
    // the snack bar.
    m_acting = new RowRoutine(this);
    m_acting->showFailureIn(SaveRoutine::Failure::snackBar);
    m_acting->repaintOnChange(m_list);
    m_delegate->setBusyRows(m_acting);
    m_list->setProperty("cards", true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(0);
    list->setViewportMargins(14, 4, 14, m_desc.canAdd ? 72 : 8);
    m_list->setMouseTracking(true);
    connect(m_delegate, &OfficeCardDelegate::buttonClicked, this, &OfficeRegisterScreen::runAction);
    connect(m_delegate, &OfficeCardDelegate::menuClicked, this, &OfficeRegisterScreen::openMenu);

    m_emptyPanel = new QWidget;
    m_emptyPanel->setObjectName(QStringLiteral("emptyPanel"));
    {
        auto *column = new QVBoxLayout(m_emptyPanel);
        column->addStretch(1);
        auto *tile = new QLabel;
        tile->setObjectName(QStringLiteral("emptyTile"));
        tile->setFixedSize(72, 72);
        tile->setAlignment(Qt::AlignCenter);
        if (!m_desc.emptyIcon.isEmpty())
            tile->setPixmap(icons::pixmapByName(m_desc.emptyIcon, Palette::brand.pick(), 32));
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                .arg(cssColor(withOpacity(Palette::brand.pick(), 0.1)))
                                .arg(Corner::panel));
        column->addWidget(tile, 0, Qt::AlignHCenter);
        column->addSpacing(14);
        m_emptyText = new QLabel;
        m_emptyText->setObjectName(QStringLiteral("emptyText"));
        m_emptyText->setAlignment(Qt::AlignCenter);
        m_emptyText->setStyleSheet(cssFont(Type::panelTitle) + QStringLiteral("color: %1;").arg(cssColor(Palette::secondaryText.pick())));
        column->addWidget(m_emptyText);
        column->addStretch(2);
    }
    m_body = new QStackedWidget;
    m_body->setObjectName(QStringLiteral("registerBody"));
    m_body->addWidget(m_list);
    m_body->addWidget(m_emptyPanel);

    m_page = new LoadingPage;
    m_page->setPlaceholder(centredSpinner(QStringLiteral("loadingSpinner")));
    m_page->setContent(m_body);
    m_page->setLoad<JsonList>([this] { return fetchAll(tokenOf(m_auth)); },
                                      [this](JsonList &rows) {
                                          m_loaded = std::move(rows);
                                          applyFilter();
                                          return true;
                                      });
    connect(m_page, &LoadingPage::stateChanged, this, &OfficeRegisterScreen::refreshBanner);
    m_bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));
    if (add)
        m_bar->addAction(add, QStringLiteral("plus"));

    m_outer = new QStackedWidget(this);
    m_outer->setObjectName(QStringLiteral("registerOuter"));
    m_outer->addWidget(centredSpinner(QStringLiteral("firstSpinner")));
    m_outer->addWidget(m_page);
    layout->addWidget(m_outer, 1);

    if (m_desc.canAdd) {
        m_fab = new QPushButton(m_desc.addButtonLabel, this);
        m_fab->setObjectName(QStringLiteral("addFab"));
        m_fab->setIcon(QIcon(icons::pixmapByName(m_desc.addButtonIcon, Palette::onFill.pick(), 18)));
        m_fab->setCursor(Qt::PointingHandCursor);
        m_fab->setStyleSheet(QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text); "
                                            "border: none; border-radius: %1px; %2 %3 }")
                                 .arg(Corner::panel)
                                 .arg(cssFont(Type::buttonStrong), cssPadding(QMargins(18, 12, 20, 12))));
        m_fab->adjustSize();
        connect(m_fab, &QPushButton::clicked, this, &OfficeRegisterScreen::showAddSheet);
    }

    load();
}

OfficeRegisterScreen::~OfficeRegisterScreen() = default;

void OfficeRegisterScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme switch: the cards are painted again in the new colours.
    if (event->type() == QEvent::PaletteChange && m_model)
        m_model->setCards([this](const Json &record) { return m_desc.card(record, filter(), processDarkFlag()); });
}

void OfficeRegisterScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_fab)
        return;
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    m_fab->raise();
}

OfficeFilter OfficeRegisterScreen::filter() const
{
    OfficeFilter f;
    f.word = m_word;
    f.search = m_search ? m_search->text() : QString();
    f.day = office::dayKey(platform::clock().now());
    f.followUpOnly = m_followUpOnly;
    return f;
}

bool OfficeRegisterScreen::isLoading() const
{
    return !m_started || m_page->isLoading();
}

QString OfficeRegisterScreen::errorText() const
{
    return m_page->state() == LoadingPage::State::failed ? m_page->failureText() : QString();
}

void OfficeRegisterScreen::setBackVisible(bool visible)
{
    m_bar->setBackVisible(visible);
}

void OfficeRegisterScreen::load()
{
    if (tokenOf(m_auth).isEmpty())
        return; // nothing changes; before the first load the spinner stays
    m_started = true;
    m_outer->setCurrentWidget(m_page);
    m_page->load();
}

QCoro::Task<JsonList> OfficeRegisterScreen::fetchAll(QString token)
{
    // Only locals after the first wait: the screen may be gone when a page arrives.
    // The path is chosen now, as the load starts: a later chip does not change this load's.
    std::shared_ptr<SchoolApiService> api = m_api;
    QString path = currentListPath();
    co_return co_await readWholeList(std::move(api), std::move(token), std::move(path));
}

QString OfficeRegisterScreen::currentListPath() const
{
    if (m_desc.listPath) {
        const QString chosen = m_desc.listPath(m_word);
        if (!chosen.isEmpty())
            return chosen;
    }
    return m_desc.path;
}

void OfficeRegisterScreen::applyFilter()
{
    const OfficeFilter f = filter();
    JsonList kept = filterRegister(m_desc, m_loaded, f);
    const bool empty = kept.empty();
    m_model->setRecords(std::move(kept));
    if (m_emptyText && m_desc.emptyText)
        m_emptyText->setText(m_desc.emptyText(f));
    m_body->setCurrentWidget(empty ? m_emptyPanel : static_cast<QWidget *>(m_list));
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setChecked(chip->objectName() == QStringLiteral("chip_") + m_word);
    refreshBanner();
    emit filtered();
}

void OfficeRegisterScreen::chipChosen(const QString &word)
{
    m_word = word;
    if (m_desc.chipsReload) {
        for (QPushButton *chip : std::as_const(m_chips))
            chip->setChecked(chip->objectName() == QStringLiteral("chip_") + m_word);
        load(); // the newest load supersedes one still running for another chip
        return;
    }
    applyFilter();
}

void OfficeRegisterScreen::refreshBanner()
{
    if (m_clearFollowUp)
        m_clearFollowUp->setVisible(m_followUpOnly);
    if (!m_banner)
        return;
    const int count = m_desc.bannerCount(m_loaded, office::dayKey(platform::clock().now()));
    m_banner->setVisible(count > 0 && !isLoading());
    if (count > 0)
        m_banner->setText(m_desc.bannerText(count));
}

void OfficeRegisterScreen::runAction(int row, int button)
{
    const OfficeCard &card = m_model->card(row);
    if (button == OfficeCardDelegate::cornerButton && card.cornerButton) {
        const OfficeAction corner = *card.cornerButton;
        updateStatus(m_model->record(row), corner.word);
        return;
    }
    if (button < 0 || button >= card.buttons.size())
        return;
    const OfficeAction action = card.buttons.at(button);
    const Json record = m_model->record(row);
    if (action.kind == OfficeActionKind::checkOut)
        checkOut(record);
    else
        updateStatus(record, action.word);
}

void OfficeRegisterScreen::openMenu(int row, QPoint globalPos)
{
    const OfficeCard &card = m_model->card(row);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("statusMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const Json record = m_model->record(row);
    for (const OfficeAction &action : card.menu) {
        QAction *item = menu->addAction(action.label);
        item->setObjectName(QStringLiteral("status_") + action.word);
        const QString word = action.word;
        connect(item, &QAction::triggered, this, [this, record, word] { updateStatus(record, word); });
    }
    menu->popup(globalPos);
}

QPoint OfficeRegisterScreen::actionPoint(int row, int button) const
{
    const QModelIndex index = m_model->index(row);
    if (!index.isValid())
        return {};
    const OfficeCardDelegate::Layout l = m_delegate->layout(m_model->card(row), m_list->visualRect(index));
    if (button == OfficeCardDelegate::cornerButton)
        return l.corner.isValid() && m_model->card(row).cornerButton ? l.corner.center() : QPoint();
    if (button < 0)
        return l.menu.isValid() ? l.menu.center() : QPoint();
    return button < l.buttons.size() ? l.buttons.at(button).center() : QPoint();
}

void OfficeRegisterScreen::updateStatus(const Json &record, const QString &word)
{
    if (tokenOf(m_auth).isEmpty())
        return;
    if (office::read(record, {"id"}).isEmpty())
        return;
    launch(runStatus(record, word), QStringLiteral("register status"));
}

QCoro::Task<> OfficeRegisterScreen::runStatus(Json record, QString word)
{
    QPointer<OfficeRegisterScreen> self(this);
    const QString id = office::read(record, {"id"});
    if (m_acting->isBusy(id))
        co_return;
    const QString path = m_desc.path + QLatin1Char('/') + api::seg(id);
    Json body = Json::object();
    if (m_desc.statusBody) {
        body = m_desc.statusBody(word, platform::clock().now());
    } else {
        body["status"] = ss(word);
    }
    const auto work = [api = m_api, token = tokenOf(m_auth), path, body] { return api->updateFeatureItem(token, path, body); };
    const bool ok = co_await m_acting->run(id, work, prefixedFailure(QStringLiteral("Failed: ")));
    if (!self)
        co_return;
    if (ok)
        load();
    emit actionFinished(ok);
}

void OfficeRegisterScreen::checkOut(const Json &record)
{
    if (tokenOf(m_auth).isEmpty())
        return;
    if (office::read(record, {"id"}).isEmpty())
        return;
    launch(runCheckOut(record), QStringLiteral("visitor check-out"));
}

QCoro::Task<> OfficeRegisterScreen::runCheckOut(Json record)
{
    QPointer<OfficeRegisterScreen> self(this);
    const QString id = office::read(record, {"id"});
    if (m_acting->isBusy(id))
        co_return;
    const auto work = [api = m_api, token = tokenOf(m_auth), id] { return api->checkoutVisitor(token, id); };
    const bool ok = co_await m_acting->run(id, work, prefixedFailure(QStringLiteral("Check-out failed: ")));
    if (!self)
        co_return;
    if (ok)
        load();
    emit actionFinished(ok);
}

void OfficeRegisterScreen::showAddSheet()
{
    Navigator *nav = Navigator::instance();
    if (!nav || !m_auth || !m_desc.canAdd)
        return;
    QPointer<OfficeRegisterScreen> self(this);
    auto *sheet = new OfficeAddSheet(m_desc, *m_auth, [self] {
        if (self)
            self->load();
    });
    nav->overlay()->openSheet(sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("registerSheetScrim")});
}

// ---- the add sheet ------------------------------------------------------------------------------

OfficeAddSheet::OfficeAddSheet(const OfficeRegister &description, AuthProvider &auth, std::function<void()> reload,
                               QWidget *parent)
    : QWidget(parent), m_desc(description), m_auth(&auth), m_reload(std::move(reload))
{
    setObjectName(QStringLiteral("registerSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("registerSheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    auto *headRow = new QHBoxLayout;
    auto *heading = new QLabel(m_desc.sheetTitle, inner);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    heading->setStyleSheet(cssFont(Type::sheetTitle));
    headRow->addWidget(heading, 1);
    headRow->addWidget(makeSheetCloseButton(inner, QStringLiteral("registerSheetClose")));
    column->addLayout(headRow);

    m_form = new FormBuilder(m_desc.submitLabel, m_desc.submitObjectName, inner);
    const QDateTime now = platform::clock().now();
    for (const OfficeSheetItem &item : std::as_const(m_desc.sheetItems)) {
        if (item.field) {
            m_form->addField(*item.field);
            continue;
        }
        if (item.toggles) {
            m_form->addWidget(toggleRow(*item.toggles));
            continue;
        }
        if (!item.line)
            continue;
        const OfficePickLine line = *item.line;
        if (line.initial) {
            const QVariant value = line.initial(now);
            if (value.isValid())
                m_picks.insert(line.name, value);
        }
        auto *button = new QPushButton;
        button->setObjectName(line.name);
        button->setCursor(Qt::PointingHandCursor);
        setStyleProperty(button, "fieldRow", true);
        auto *rowLayout = new QHBoxLayout(button);
        rowLayout->setContentsMargins(14, 8, 14, 8);
        auto *icon = new QLabel;
        icon->setPixmap(icons::pixmapByName(line.kind == OfficePickLine::Kind::date ? QStringLiteral("calendar")
                                                                                     : QStringLiteral("clock"),
                                            Palette::brand.pick(), 20));
        rowLayout->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel;
        title->setObjectName(line.name + QStringLiteral("Title"));
        title->setStyleSheet(cssFont(Type::bodyEmphasis) + QStringLiteral("background: transparent;"));
        auto *subtitle = new QLabel(line.subtitle);
        subtitle->setObjectName(line.name + QStringLiteral("Subtitle"));
        subtitle->setProperty("secondary", true);
        subtitle->setStyleSheet(cssFont(Type::footnote) + QStringLiteral("background: transparent;"));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        button->setMinimumHeight(58);
        m_lines.insert(line.name, button);
        m_lineDefs.insert(line.name, line);
        connect(button, &QPushButton::clicked, this, [this, name = line.name] { pick(m_lineDefs.value(name)); });
        m_form->addWidget(button);
        showPick(line.name);
    }
    m_form->setSubmitAction([this](Json fields) { return save(std::move(fields)); });
    column->addWidget(m_form);
    column->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    m_inner = inner;
    // The sheet asks for its whole form up to 640 px and shrinks with a short window: the
    // overlay caps it at the window's height and the form scrolls, so the submit button
    // stays reachable.
    setMinimumHeight(std::min(inner->sizeHint().height() + 8, 240));
}

QSize OfficeAddSheet::sizeHint() const
{
    const QSize base = QWidget::sizeHint();
    return {base.width(), std::min(m_inner->sizeHint().height() + 8, 640)};
}

Json OfficeAddSheet::body() const
{
    Json fields = m_form->body();
    return m_desc.completeBody ? m_desc.completeBody(std::move(fields), m_picks, platform::clock().now()) : fields;
}

void OfficeAddSheet::showPick(const QString &name)
{
    QPushButton *button = m_lines.value(name);
    if (!button)
        return;
    const OfficePickLine line = m_lineDefs.value(name);
    if (auto *title = button->findChild<QLabel *>(name + QStringLiteral("Title")))
        title->setText(line.title ? line.title(m_picks.value(name)) : QString());
}

QWidget *OfficeAddSheet::toggleRow(const OfficeToggleRow &row)
{
    m_toggleDefs.insert(row.name, row);
    m_picks.insert(row.name, row.initial);
    auto *box = new QWidget;
    box->setObjectName(row.name);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    auto *label = new QLabel(row.label);
    label->setStyleSheet(cssFont(Type::bodyEmphasis));
    layout->addWidget(label);
    layout->addSpacing(8);
    QList<QPushButton *> buttons;
    for (int i = 0; i < row.choices.size(); ++i) {
        const OfficeToggleRow::Choice &choice = row.choices.at(i);
        auto *button = new QPushButton(choice.label);
        button->setObjectName(row.name + QLatin1Char('_') + choice.word);
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        const QString word = choice.word;
        const QString name = row.name;
        connect(button, &QPushButton::clicked, this, [this, name, word] {
            if (m_form->isBusy())
                return;
            m_picks.insert(name, word);
            showToggles(name);
        });
        layout->addWidget(button);
        buttons.append(button);
    }
    layout->addStretch(1);
    m_toggles.insert(row.name, buttons);
    showToggles(row.name);
    return box;
}

void OfficeAddSheet::showToggles(const QString &name)
{
    const OfficeToggleRow row = m_toggleDefs.value(name);
    const QList<QPushButton *> buttons = m_toggles.value(name);
    const QString chosen = m_picks.value(name).toString();
    for (int i = 0; i < buttons.size() && i < row.choices.size(); ++i) {
        const OfficeToggleRow::Choice &choice = row.choices.at(i);
        const bool on = choice.word == chosen;
        buttons.at(i)->setChecked(on);
        // Joined: only the outer corners are rounded.
        const int r = Corner::button;
        const QString corners = QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px; "
                                               "border-top-right-radius: %2px; border-bottom-right-radius: %2px;")
                                    .arg(i == 0 ? r : 0)
                                    .arg(i == buttons.size() - 1 ? r : 0);
        buttons.at(i)->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; %4 %5 %6 }")
                                         .arg(cssColor(on ? choice.color : Palette::onFill.pick()), cssColor(on ? Palette::onFill.pick() : choice.color),
                                              cssColor(choice.color), corners, cssFont(Type::bodyStrong), cssPadding(Inset::pill)));
    }
}

void OfficeAddSheet::pick(const OfficePickLine &line)
{
    if (m_form->isBusy())
        return;
    launch(runPick(line), QStringLiteral("register picker"));
}

QCoro::Task<> OfficeAddSheet::runPick(OfficePickLine line)
{
    QPointer<OfficeAddSheet> self(this);
    const QDateTime now = platform::clock().now();
    const QVariant current = m_picks.value(line.name);
    const QString title = line.subtitle;
    if (line.kind == OfficePickLine::Kind::date) {
        const QDate today = now.toLocalTime().date();
        const QDate start = line.pickerStart ? line.pickerStart(current, now) : current.toDate();
        const QDate first = today.addDays(line.firstDay);
        const QDate last = today.addDays(line.lastDay);
        const std::optional<QDate> chosen = co_await Dialogs::pickDate(title, start, first, last);
        if (!self || !chosen)
            co_return;
        m_picks.insert(line.name, *chosen);
    } else {
        const QTime start = current.toTime();
        const std::optional<QTime> chosen = co_await Dialogs::pickTime(title, start);
        if (!self || !chosen)
            co_return;
        m_picks.insert(line.name, *chosen);
    }
    showPick(line.name);
}

QCoro::Task<std::optional<QString>> OfficeAddSheet::save(Json fields)
{
    QPointer<OfficeAddSheet> self(this);
    const QString token = tokenOf(m_auth);
    if (token.isEmpty())
        co_return std::nullopt;
    const QString path = m_desc.path;
    const QString prefix = m_desc.failurePrefix;
    Json body = m_desc.completeBody ? m_desc.completeBody(std::move(fields), m_picks, platform::clock().now())
                                    : std::move(fields);
    // The session's service, kept by the task: the sheet may go while it runs.
    const std::shared_ptr<SchoolApiService> api = m_auth->api();
    QString failure;
    bool ok = true;
    try {
        co_await api->createFeatureItem(token, path, std::move(body));
    } catch (...) {
        ok = false;
        failure = describeException(std::current_exception());
    }
    if (!self)
        co_return std::nullopt;
    if (!ok) {
        FloatingSnackBar::show(SnackBarRequest::plain(prefix + failure, MessageKind::failure));
        co_return std::nullopt;
    }
    const std::function<void()> reload = m_reload;
    Overlay::handleOf(this).close();
    if (reload)
        reload();
    co_return std::nullopt;
}

} // namespace qb
