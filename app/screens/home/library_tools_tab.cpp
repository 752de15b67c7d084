/*
 * Builds a More page with a block of library figures above its title and keeps that block up to
 * date. The three views of the block are built once in the constructor, and showState() later only
 * switches which one is visible. The first showing or a button press leads through refresh() to
 * runLoad(), which awaits loadSummary() and stores either the figures or the failure. Loads are
 * numbered, so when several overlap only the newest may change the block.
 */
#include "screens/home/library_tools_tab.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/home/dashboard_grids.h"
#include "screens/home/more_tab.h"
#include "widgets/elided_label.h"
#include "widgets/figure_card.h"
#include "widgets/form_fields.h"
#include "widgets/icon_tile.h"
#include "widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Four cards in two columns make two rows, so the grid needs 2 * 82 + 10 = 174 pixels in height.
constexpr int kCardColumns = 2;
constexpr int kCardRowHeight = 82;
constexpr int kCardGap = 10;

// The four cards: two columns, every cell 82 high, 10 apart.
class SummaryCardGrid : public CellGrid
{
public:
    // Both functions ignore their argument, so the number of columns and the row height stay fixed
    // whatever value they are given.
    explicit SummaryCardGrid(QWidget *parent)
        : CellGrid([](double) { return kCardColumns; }, [](double) { return kCardRowHeight; }, kCardGap, 400, parent)
    {
        setObjectName(QStringLiteral("librarySummaryGrid"));
        // The order matters: setSummary() finds the cards by position, so a card moved or inserted
        // here must be moved there too.
        const QList<QWidget *> cards{new FigureCard(QStringLiteral("Total books"), 0xE923, this),
                                     new FigureCard(QStringLiteral("Issued books"), 0xE922, this),
                                     new FigureCard(QStringLiteral("Student reservations"), 0xEA02, this),
                                     new FigureCard(QStringLiteral("Staff reservations"), 0xEA03, this)};
        for (QWidget *card : cards)
            card->setObjectName(QStringLiteral("librarySummaryCard"));
        setCards(cards);
    }

    void setSummary(const LibraryHomeSummary &summary)
    {
        const QList<FigureCard *> cards = cardsAs<FigureCard>();
        cards[0]->setValue(QString::number(summary.totalBooks));
        cards[1]->setValue(QString::number(summary.issuedBooks));
        cards[2]->setValue(QString::number(summary.studentReservations));
        cards[3]->setValue(QString::number(summary.staffReservations));
    }
};

} // namespace

// A figure that cannot be read becomes 0 instead of failing the load, so the card does not tell a
// missing figure from a real zero.
qint64 LibraryToolsTab::summaryInt(const Json *value)
{
    return json::wholeNumber(value).value_or(0);
}

// Uses nothing but its arguments. Three rows, one with a student id, one with a staff id and one
// with both, give 2 student and 2 staff reservations; a row with neither counts nowhere.
LibraryHomeSummary LibraryToolsTab::summarize(const Json &dashboard, const JsonList &reservations)
{
    // A reply that is not a map is replaced by an empty one: both book figures become 0, while the
    // reservations are still counted.
    const Json map = dashboard.is_object() ? dashboard : Json::object();
    LibraryHomeSummary summary;
    summary.totalBooks = summaryInt(json::find(map, "titles"));
    summary.issuedBooks = summaryInt(json::find(map, "issued"));
    for (const Json &row : reservations) {
        // The status is not looked at; a row with both ids counts in both figures.
        if (!json::isNone(json::find(row, "student_id")))
            ++summary.studentReservations;
        if (!json::isNone(json::find(row, "staff_id")))
            ++summary.staffReservations;
    }
    return summary;
}

// Only builds the widgets and sends no request; loading waits for the first showing, so a tab that
// is never opened costs nothing.
LibraryToolsTab::LibraryToolsTab(bool staffMode, AuthProvider &auth, ThemeProvider &theme, QWidget *parent)
    : QWidget(parent), m_staffMode(staffMode), m_auth(&auth), m_api(auth.api())
{
    // page() reads m_staffMode, which the initialiser list has already set. The two modes
    // therefore get different object names.
    setObjectName(morePageName(page()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new MoreTabScaffold(theme, this);
    layout->addWidget(m_scaffold);

    // The summary block above the title, in one of three states.
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("librarySummary"));
    auto *states = new QVBoxLayout(m_header);
    states->setContentsMargins(0, 0, 0, 0);

    // Made without a parent; adding it to the layout of m_header below makes it a child of that
    // widget. The other two views are adopted in the same way.
    m_loadingView = new QWidget;
    m_loadingView->setObjectName(QStringLiteral("librarySummaryLoading"));
    auto *loading = new QVBoxLayout(m_loadingView);
    loading->setContentsMargins(0, 0, 0, 16);
    loading->addWidget(new ProgressRing(36, 4, {}, m_loadingView), 0, Qt::AlignHCenter);
    states->addWidget(m_loadingView);

    m_loadedView = new QWidget;
    m_loadedView->setObjectName(QStringLiteral("librarySummaryLoaded"));
    auto *loaded = new QVBoxLayout(m_loadedView);
    loaded->setContentsMargins(0, 0, 0, 18);
    loaded->setSpacing(8);
    auto *headingRow = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Library Dashboard"), m_loadedView);
    heading->setObjectName(QStringLiteral("librarySummaryHeading"));
    setTextStyle(heading, Type::dialogTitle);
    headingRow->addWidget(heading, 1);
    m_refresh = new QToolButton(m_loadedView);
    m_refresh->setObjectName(QStringLiteral("librarySummaryRefresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    m_refresh->setIcon(QIcon(icons::pixmapByName(QStringLiteral("refresh-cw"), Palette::secondaryText.pick(), 18)));
    m_refresh->setIconSize(QSize(18, 18));
    m_refresh->setAutoRaise(true);
    m_refresh->setCursor(Qt::PointingHandCursor);
    // This button sits in the loaded view, which is hidden during a load, so it cannot be pressed
    // twice for overlapping loads.
    connect(m_refresh, &QToolButton::clicked, this, &LibraryToolsTab::refresh);
    headingRow->addWidget(m_refresh);
    loaded->addLayout(headingRow);
    m_cardGrid = new SummaryCardGrid(m_loadedView);
    loaded->addWidget(m_cardGrid);
    states->addWidget(m_loadedView);

    m_failedView = new QWidget;
    m_failedView->setObjectName(QStringLiteral("librarySummaryFailed"));
    auto *failed = new QHBoxLayout(m_failedView);
    failed->setContentsMargins(0, 0, 0, 16);
    auto *message = new QLabel(QStringLiteral("Library summary unavailable right now."), m_failedView);
    message->setObjectName(QStringLiteral("librarySummaryMessage"));
    message->setWordWrap(true);
    failed->addWidget(message, 1);
    m_retry = new QPushButton(QStringLiteral("Retry"), m_failedView);
    m_retry->setObjectName(QStringLiteral("librarySummaryRetry"));
    m_retry->setProperty("variant", QStringLiteral("text"));
    m_retry->setCursor(Qt::PointingHandCursor);
    // Retry is a full new load, the same as Refresh; nothing of the failed attempt is reused.
    connect(m_retry, &QPushButton::clicked, this, &LibraryToolsTab::refresh);
    failed->addWidget(m_retry);
    states->addWidget(m_failedView);

    m_scaffold->setHeader(m_header);
    // The options depend on the mode only, never on the user's flags.
    m_scaffold->setContent(moreTitle(page()), moreOptions(page(), nullptr));
    // Must come after all three views exist, since it sets the visibility of each. The state is
    // still "loading", so the block begins with the progress ring.
    showState();
}

void LibraryToolsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the user returns to the tab; the flag lets only the first
    // one load, and later visits keep the figures they had.
    if (!m_started) {
        m_started = true;
        refresh();
    }
}

void LibraryToolsTab::refresh()
{
    // Also set here, so that a refresh() called before the first showing is not followed by a
    // second load from showEvent().
    m_started = true;
    launch(runLoad(), QStringLiteral("library summary"));
}

// Reports a missing token by throwing, as a failed request does, so runLoad() needs only one way
// to handle failure.
QCoro::Task<LibraryHomeSummary> LibraryToolsTab::loadSummary()
{
    // The session pointer is guarded and may be null by now; that case is treated like a missing
    // token.
    const std::optional<QString> token = m_auth ? m_auth->accessToken() : std::nullopt;
    if (!token || token->isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // Both requests at once; the summary needs both answers.
    auto dashboard = m_api->getFeatureDetail(*token, QStringLiteral("/library/dashboard"));
    auto reservations = m_api->getFeatureList(*token, QStringLiteral("/library/reservations"));
    // Both tasks are already running, so waiting for them in turn takes about as long as the
    // slower one: 300 ms and 500 ms give about 500 ms, not 800. If either throws, no partial
    // summary is returned.
    const Json detail = co_await std::move(dashboard);
    const JsonList rows = co_await std::move(reservations);
    // No member is used after the waits, as summarize() is static; this is why the function holds
    // no guard of its own.
    co_return summarize(detail, rows);
}

QCoro::Task<> LibraryToolsTab::runLoad()
{
    auto alive = guard(this);
    // Taking a new number makes earlier loads outdated. If load 1 is still waiting when load 2
    // starts, the reply to load 1 fails the test below and is dropped, even if it arrives last.
    const quint64 load = m_loads.next();
    // m_summary is not cleared here, so during a reload summary() still returns the previous
    // figures while the state says "loading".
    m_state = SummaryState::loading;
    showState();
    std::optional<LibraryHomeSummary> result;
    try {
        result = co_await loadSummary();
    } catch (...) {
        // The reason is not shown; the block offers "Retry".
    }
    // The guard comes first, because m_loads is a member and may be read only while the object
    // exists.
    if (!alive || !m_loads.isCurrent(load))
        co_return;
    // Stored before showState() runs, which reads the figures as soon as the state is "loaded".
    // After a failure this clears the old figures, so "loaded" always goes with a summary.
    m_summary = result;
    m_state = result ? SummaryState::loaded : SummaryState::failed;
    showState();
}

void LibraryToolsTab::showState()
{
    // The grid's class is local to this source file, so the member is a plain QWidget pointer. The
    // cast holds because the constructor stores a SummaryCardGrid there and nothing else replaces
    // it.
    if (m_state == SummaryState::loaded)
        static_cast<SummaryCardGrid *>(m_cardGrid)->setSummary(*m_summary);
    m_loadingView->setVisible(m_state == SummaryState::loading);
    m_loadedView->setVisible(m_state == SummaryState::loaded);
    m_failedView->setVisible(m_state == SummaryState::failed);
    // Comes last, so a listener finds the views already matching the state. It is sent on every
    // call, even when the state is the same as before, as at the start of the first load.
    emit summaryStateChanged();
}

} // namespace qb
