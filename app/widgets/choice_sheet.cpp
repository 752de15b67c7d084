#include "widgets/choice_sheet.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "widgets/double_click_guard.h"
#include "widgets/form_fields.h"
#include "widgets/list_rows.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

namespace {

constexpr int kRowHeight = 48;
constexpr int kRowIcon = 20;
// The list is never lower than this many rows (fewer when it has fewer), so the sheet keeps a
// useful height in a low window; it asks for all its rows, and the window's room decides.
constexpr int kLeastRows = 8;

// The options' list: it asks for the height of all the rows it opened with, and keeps asking
// for it while the user types, so the sheet does not jump.
class ChoiceListView : public QListView
{
public:
    using QListView::QListView;

    void setWholeHeight(int height)
    {
        m_wholeHeight = height;
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        const QSize hint = QListView::sizeHint();
        return m_wholeHeight > 0 ? QSize(hint.width(), m_wholeHeight) : hint;
    }

private:
    int m_wholeHeight = 0;
};

// One row: the check mark in a circle (or an empty circle), the label on one line, a thin
// divider under every row but the last.
class ChoiceRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return spanningRow(kRowHeight); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
            painter->fillRect(r, Palette::fieldFill.pick());
        const bool current = index.data(ChoiceListModel::CurrentRole).toBool();
        const QPixmap mark = icons::pixmapByName(current ? QStringLiteral("check-circle") : QStringLiteral("circle"),
                                                 current ? Palette::brand.pick() : Palette::secondaryText.pick(), kRowIcon,
                                                 painter->device()->devicePixelRatioF());
        painter->drawPixmap(r.left() + 12, r.top() + (r.height() - kRowIcon) / 2, mark);
        const QRect text = r.adjusted(12 + kRowIcon + 14, 0, -12, 0);
        painter->setFont(current ? Type::bodyStrong.font() : Type::body.font());
        painter->setPen(Palette::primaryText.pick());
        const QString label = index.data(Qt::DisplayRole).toString();
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(label, Qt::ElideRight, text.width()));
        if (index.row() + 1 < index.model()->rowCount()) {
            painter->setPen(QPen(Palette::outline.pick(), 1));
            painter->drawLine(r.left() + 12, r.bottom(), r.right() - 12, r.bottom());
        }
        painter->restore();
    }
};

} // namespace

// ---- ChoiceListModel ---------------------------------------------------------------------------

ChoiceListModel::ChoiceListModel(std::vector<ChoiceOption> options, QVariant selected,
                                 std::optional<ChoiceOption> firstRow, bool trimQuery, QObject *parent)
    : QAbstractListModel(parent)
    , m_options(std::move(options))
    , m_selected(std::move(selected))
    , m_firstRow(std::move(firstRow))
    , m_trimQuery(trimQuery)
{
    m_shown.resize(m_options.size());
    for (size_t i = 0; i < m_options.size(); ++i)
        m_shown[i] = int(i);
}

int ChoiceListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_shown.size()) + (m_firstRow ? 1 : 0);
}

const ChoiceOption &ChoiceListModel::optionAt(int row) const
{
    if (m_firstRow) {
        if (row == 0)
            return *m_firstRow;
        --row;
    }
    return m_options[size_t(m_shown[size_t(row)])];
}

QVariant ChoiceListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChoiceOption &option = optionAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return option.label;
    case ValueRole:
        return option.value;
    case CurrentRole:
        // No selected value marks no row, not a row whose value is missing too.
        return m_selected.isValid() && option.value == m_selected;
    default:
        return {};
    }
}

void ChoiceListModel::setQuery(const QString &query)
{
    const QString wanted = (m_trimQuery ? query.trimmed() : query).toLower();
    beginResetModel();
    m_shown.clear();
    for (size_t i = 0; i < m_options.size(); ++i) {
        if (wanted.isEmpty() || m_options[i].label.toLower().contains(wanted))
            m_shown.push_back(int(i));
    }
    endResetModel();
}

// ---- ChoiceSheet -------------------------------------------------------------------------------

ChoiceSheet::ChoiceSheet(std::vector<ChoiceOption> options, QVariant selected, ChoiceSheetSetup setup, QWidget *parent)
    : QFrame(parent)
    , m_model(new ChoiceListModel(std::move(options), std::move(selected), std::move(setup.firstRow), setup.trimQuery, this))
    , m_noMatchText(setup.noMatchText)
{
    const QString &prefix = setup.namePrefix;
    setObjectName(prefix + QStringLiteral("Sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    if (!setup.title.isEmpty()) {
        auto *title = new QLabel(setup.title, this);
        title->setObjectName(prefix + QStringLiteral("Title"));
        setTextStyle(title, Type::dialogTitle);
        column->addWidget(title);
    }
    m_search = makeInputField(this, prefix + QStringLiteral("Search"), setup.searchHint, QStringLiteral("search"), true);
    m_search->installEventFilter(this);
    column->addWidget(m_search);

    auto *list = new ChoiceListView(this);
    m_list = list;
    m_list->setObjectName(prefix + QStringLiteral("List"));
    actsOnClick(m_list); // a click chooses and closes the sheet
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ChoiceRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAccessibleName(setup.searchHint);
    m_list->viewport()->setAutoFillBackground(false);
    m_empty = new QLabel(m_noMatchText, this);
    m_empty->setObjectName(prefix + QStringLiteral("Empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setProperty("secondary", true);
    m_empty->setMinimumHeight(kRowHeight);
    if (!setup.heights.isSet()) {
        // As high as its rows, as far as the window has room: a short list makes a low sheet,
        // a long one a sheet as tall as the window lets it (then it scrolls).
        const int rows = std::max(m_model->rowCount(), 1);
        list->setWholeHeight(rows * kRowHeight + 2 * m_list->frameWidth());
        m_list->setMinimumHeight(std::min(rows, kLeastRows) * kRowHeight + 2 * m_list->frameWidth());
        m_empty->setMinimumHeight(m_list->minimumHeight());
    }
    // The text of no match takes the list's place and its stretch: the heading and the search
    // field keep theirs.
    m_empty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(m_list, 1);
    column->addWidget(m_empty, 1);

    setFocusProxy(m_search);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setQuery(text);
        refresh();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        const QModelIndex current = m_list->currentIndex();
        if (current.isValid())
            choose(current);
        else if (m_model->rowCount() == 1)
            choose(m_model->index(0));
    });
    connect(m_list, &QListView::clicked, this, &ChoiceSheet::choose);
    connect(m_list, &QListView::activated, this, &ChoiceSheet::choose);
    refresh();
}

void ChoiceSheet::refresh()
{
    const bool noMatch = m_model->matchCount() == 0 && !m_noMatchText.isEmpty();
    // The text of no match takes the room the list had, so the sheet does not jump.
    if (noMatch && m_list->isVisible() && m_list->height() > m_empty->minimumHeight())
        m_empty->setMinimumHeight(m_list->height());
    m_empty->setVisible(noMatch);
    // The list gives way to the text, unless it still holds the first row.
    m_list->setVisible(!noMatch || m_model->rowCount() > 0);
}

void ChoiceSheet::choose(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    Overlay::handleOf(this).close(index.data(ChoiceListModel::ValueRole));
}

bool ChoiceSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Down from the search field walks into the list.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && m_model->rowCount() > 0) {
            m_list->setFocus(Qt::TabFocusReason);
            if (!m_list->currentIndex().isValid())
                m_list->setCurrentIndex(m_model->index(0));
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

QCoro::Task<std::optional<QVariant>> pickChoice(std::vector<ChoiceOption> options, QVariant selected,
                                                ChoiceSheetSetup setup)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return std::nullopt;
    ModalOptions modal;
    modal.objectName = setup.namePrefix + QStringLiteral("Scrim");
    modal.heights = setup.heights;
    auto *sheet = new ChoiceSheet(std::move(options), std::move(selected), std::move(setup));
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, modal);
    sheet->searchField()->setFocus();
    const QVariant chosen = co_await handle.result();
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return chosen;
}

} // namespace qb
