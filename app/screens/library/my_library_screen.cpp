/*
 * Loads the loans from "/library/loans" through a LoadingPage and shows them as painted cards. A
 * finished load replaces m_loaded; that and each edit of the search text run filter(), which
 * copies the matching loans into the model and swaps the list for the empty card when nothing
 * matches. The model offers a loan as a title, an issued flag and detail lines, and the delegate
 * paints from those roles alone. The constructor starts the load as its last step, because the
 * load's callback touches the model, the list and the empty card.
 */
#include "screens/library/my_library_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"
#include "widgets/list_rows.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

namespace {

// Both values are equal, so the "Returned" green is the same whichever of them pick() chooses.
constexpr PaletteColor kReturned{0xFF10B981, 0xFF10B981};
constexpr char32_t kBookIcon = 0xE923;

} // namespace

// ---- the cards ---------------------------------------------------------------------------------

void MyLibraryLoanModel::setLoans(qb::JsonList loans)
{
    // The reset must enclose the swap: it tells the views to drop their indexes and read the row
    // count again, since rows of the old list may not exist in the new one.
    beginResetModel();
    m_loans = std::move(loans);
    endResetModel();
}

int MyLibraryLoanModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a loan, and a loan has no child rows.
    return parent.isValid() ? 0 : int(m_loans.size());
}

QVariant MyLibraryLoanModel::data(const QModelIndex &index, int role) const
{
    // A row past the end gets an empty value instead of reading beyond m_loans: with 3 loans, row
    // 3 is refused.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Json &loan = m_loans[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        const Json *title = json::find(loan, "book_title");
        // A loan whose title counts as none is headed "Book", on the card and in the accessible
        // text alike.
        return json::isNone(title) ? QStringLiteral("Book") : json::text(title);
    }
    case IssuedRole: return library::isIssuedLoan(loan);
    case DetailsRole: {
        QStringList lines;
        // The label and value are joined here, so the card and the accessible text can use the
        // finished lines as they are.
        for (const library::DetailLine &line : library::myLoanDetails(loan))
            lines << line.label + QStringLiteral(": ") + line.value;
        return lines;
    }
    case Qt::AccessibleTextRole:
        // Built by asking data() for the other two roles, so the spoken text follows what the card
        // paints. The title "Algebra" with the line "Code: 12" becomes "Algebra, Code: 12".
        return data(index, Qt::DisplayRole).toString() + QStringLiteral(", ")
               + data(index, DetailsRole).toStringList().join(QStringLiteral(", "));
    default: return {};
    }
}

QSize MyLibraryLoanCard::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The height must not depend on the loan: the list has uniform item sizes switched on, so it
    // measures one row and applies the result to the rest.
    return spanningRow(kRowHeight);
}

void MyLibraryLoanCard::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view paints its rows with one painter, so the pens, brushes and fonts set below are
    // undone by the restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Trimming 5 px at the top and bottom leaves a 10 px gap between neighbouring cards; a row of
    // 116 px holds a card of 106 px.
    const QRect card = option.rect.adjusted(0, 5, 0, -5);
    painter->setBrush(Palette::card.pick());
    painter->setPen(QPen(Palette::outline.pick(), 1));
    // The half-pixel inset puts the middle of the 1 px pen on a pixel's centre, so the antialiased
    // outline stays sharp and inside the card.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), Corner::card, Corner::card);

    const bool issued = index.data(MyLibraryLoanModel::IssuedRole).toBool();
    const QColor tone = issued ? Palette::brand.pick() : kReturned.pick();
    const QRect mark(card.left() + 14, card.top() + 16, 44, 44);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Palette::iconSquare.pick());
    painter->drawRoundedRect(mark, Corner::field, Corner::field);
    // Half of the 22 px icon is taken off the centre of the mark. The device's pixel ratio is
    // passed along so the icon is rendered for the screen's real resolution.
    painter->drawPixmap(mark.center().x() - 11, mark.center().y() - 11,
                        icons::pixmap(kBookIcon, Palette::brand.pick(), 22, painter->device()->devicePixelRatioF()));

    const QString pill = issued ? QStringLiteral("Issued") : QStringLiteral("Returned");
    const QFont pillFont = Type::chip.font();
    const QFontMetrics pillMetrics(pillFont);
    // The pill is measured first and placed from the right edge, because the title gets what is
    // left. Text 40 px wide with a side padding of 10 makes a pill of 60 px, starting 74 px before
    // card.right(). Doubling the left padding takes both sides as equal.
    const QRect pillRect(card.right() - 14 - pillMetrics.horizontalAdvance(pill) - 2 * Inset::chip.left(),
                         card.top() + 16, pillMetrics.horizontalAdvance(pill) + 2 * Inset::chip.left(),
                         pillMetrics.height() + Inset::chip.top() + Inset::chip.bottom());
    painter->setBrush(withOpacity(tone, 0.14));
    painter->drawRoundedRect(pillRect, pillRect.height() / 2.0, pillRect.height() / 2.0);
    painter->setFont(pillFont);
    painter->setPen(tone);
    painter->drawText(pillRect, Qt::AlignCenter, pill);

    const int left = mark.right() + 14;
    // The title ends 12 px before the pill. On a very narrow card the difference would be
    // negative, so it stops at 0.
    const int width = std::max(0, pillRect.left() - 12 - left);
    const QFont titleFont = Type::rowTitle.font();
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    painter->setPen(Palette::primaryText.pick());
    int y = card.top() + 14;
    painter->drawText(QRect(left, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
    y += titleMetrics.height() + 4;
    const QFont detailFont = Type::small.font();
    const QFontMetrics detailMetrics(detailFont);
    painter->setFont(detailFont);
    painter->setPen(Palette::secondaryText.pick());
    // The detail lines start below the title and may run on to the card's right padding, so they
    // are not cut at the pill's edge.
    const int detailWidth = std::max(0, card.right() - 14 - left);
    for (const QString &line : index.data(MyLibraryLoanModel::DetailsRole).toStringList()) {
        painter->drawText(QRect(left, y, detailWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          detailMetrics.elidedText(line, Qt::ElideRight, detailWidth));
        y += detailMetrics.lineSpacing() + 2;
    }
    painter->restore();
}

// ---- the screen --------------------------------------------------------------------------------

MyLibraryScreen::MyLibraryScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("myLibraryScreen"));
    auto *bar = new TopBar(QStringLiteral("My Library"), true, {}, this);
    popOnBack(bar, this);
    auto *refreshAction = new QAction(QStringLiteral("Refresh"), this);
    refreshAction->setObjectName(QStringLiteral("myLibraryRefresh"));
    refreshAction->setShortcut(QKeySequence(Qt::Key_F5));
    refreshAction->setShortcutContext(Qt::WindowShortcut); // while the screen is shown
    connect(refreshAction, &QAction::triggered, this, &MyLibraryScreen::refresh);
    addAction(refreshAction);
    bar->addAction(refreshAction, QStringLiteral("refresh-cw"));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("myLibraryContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 14, 16, 0);
    column->setSpacing(10);
    m_search = makeInputField(content, QStringLiteral("myLibrarySearch"), QStringLiteral("Search books..."),
                              QStringLiteral("search"));
    // The text is kept in m_query as well, so a load that finishes later filters by what is typed
    // by then.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        filter();
    });
    column->addWidget(m_search);

    m_model = new MyLibraryLoanModel(this);
    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("myLibraryList"));
    m_list->setModel(m_model);
    // setItemDelegate() does not take ownership; the list as parent is what deletes the delegate.
    m_list->setItemDelegate(new MyLibraryLoanCard(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    column->addWidget(m_list, 1);

    auto *empty = makeCard(content, QStringLiteral("myLibraryEmpty"), Corner::card, 20);
    auto *emptyText = new QLabel(QStringLiteral("No matching library books."), empty);
    emptyText->setObjectName(QStringLiteral("myLibraryEmptyText"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setProperty("secondary", true);
    setTextStyle(emptyText, Type::bodyMedium);
    empty->layout()->addWidget(emptyText);
    m_empty = empty;
    column->addWidget(m_empty);
    // With the list hidden, this spacer takes the spare height and keeps the empty card at the
    // top. While the list is shown, its stretch of 1 wins over the 0 here.
    column->addStretch(0);

    m_page = new LoadingPage(this);
    // F5 is the screen's own Refresh, which always starts a new load; the page's stays unbound.
    m_page->refreshAction()->setShortcut(QKeySequence());
    auto *spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("myLibraryLoading"));
    auto *spin = new QVBoxLayout(spinner);
    spin->addWidget(new ProgressRing(40, 4, {}, spinner), 0, Qt::AlignCenter);
    m_page->setPlaceholder(spinner);
    m_page->setFailurePanel([](const QString &failure, std::function<void()> retry) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("Unable to load my library"), failure, kBookIcon, std::move(retry));
        panel->setObjectName(QStringLiteral("myLibraryFailure"));
        return panel;
    });
    m_page->setContent(content);
    m_page->setLoad<qb::JsonList>(
        [this]() -> QCoro::Task<qb::JsonList> {
            // The token is read on each load, so a retry after signing in uses the new one. A
            // provider that has gone away counts as signed out.
            const QString accessToken = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
            // Without a token no request is made. The lambda has no co_await or co_return, so it
            // is an ordinary function and the exception leaves the call itself, not the returned
            // task.
            if (accessToken.isEmpty())
                throw SchoolApiException(QStringLiteral("Please login again"));
            return m_api->getFeatureList(accessToken, QStringLiteral("/library/loans"));
        },
        [this](qb::JsonList &rows) {
            // The full list is kept apart from the shown one, so changing or clearing the search
            // needs no new request.
            m_loaded = std::move(rows);
            filter();
            return true;
        });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_page, 1);
    m_page->load();
}

MyLibraryScreen::~MyLibraryScreen() = default;

void MyLibraryScreen::refresh()
{
    m_page->load();
}

void MyLibraryScreen::filter()
{
    // The matches are copied, not moved, because m_loaded must stay whole for the next query. They
    // keep the order of the load.
    qb::JsonList shown;
    for (const Json &loan : m_loaded)
        if (library::myLoanMatches(loan, m_query))
            shown.push_back(loan);
    // Read before the move below, after which the contents of shown can no longer be relied on.
    const bool none = shown.empty();
    m_model->setLoans(std::move(shown));
    m_list->setVisible(!none);
    m_empty->setVisible(none);
}

} // namespace qb
