/*
 * Supplies the building blocks of a fee page and the fetch behind it. makeFeeLoadingPage gives a
 * page with a lasting holder, fetchFeeRecord gets the record, and renewFeeContent swaps a fresh
 * column into the holder, which can then take the header band, the tabs and the lists. Widgets are
 * handed over through Qt parents and layouts, so the order of creation, filling and insertion
 * matters. Colours are picked from the palette while the widgets are built.
 */
#include "screens/fees/fee_page_parts.h"

#include "context/theme_provider.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/fees/fee_rules.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/fill_bar.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/server_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kCardIcon = 0xE951;
// Both halves of each pair are equal, so the bar keeps its colour in the light and the dark theme.
constexpr PaletteColor kBarSettled{0xFF34D399, 0xFF34D399};
constexpr PaletteColor kBarOwing{0xFFFCD34D, 0xFFFCD34D};
constexpr int kPaidBarHeight = 4;

} // namespace

QLabel *feeText(const QString &text, const TextStyle &style, const QString &objectName, QWidget *parent, const QColor &color)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(style.font());
    // Without a valid colour no style sheet is set at all, which leaves the label to the styling
    // it inherits.
    if (color.isValid())
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    return label;
}

FeeStatusColours feeStatusColours(fees::FeeStatus status)
{
    switch (status) {
    case fees::FeeStatus::paid:
        return {kFeeGreen, kFeeGreen, {0xFFD1FAE5, 0xFFD1FAE5}};
    case fees::FeeStatus::partlyPaid:
        return {{0xFFD97706, 0xFFD97706}, {0xFFB45309, 0xFFB45309}, {0xFFFEF3C7, 0xFFFEF3C7}};
    case fees::FeeStatus::unpaid:
        break;
    }
    // Unpaid leaves the switch by break and shares this return, so the function has a result on
    // every path. With no default label, a compiler can warn when a new status is not handled.
    return {{0xFFDC2626, 0xFFDC2626}, {0xFFDC2626, 0xFFDC2626}, {0xFFFEE2E2, 0xFFFEE2E2}};
}

FeeLoadingPage makeFeeLoadingPage(const QString &prefix, QWidget *parent)
{
    FeeLoadingPage parts;
    parts.page = new LoadingPage(parent);
    parts.page->setObjectName(prefix + QStringLiteral("Page"));
    auto *spinner = new QWidget;
    spinner->setObjectName(prefix + QStringLiteral("Loading"));
    auto *centre = new QVBoxLayout(spinner);
    centre->addStretch(1);
    centre->addWidget(new ProgressRing(36, 4, QColor(), spinner), 0, Qt::AlignHCenter);
    centre->addStretch(1);
    parts.page->setPlaceholder(spinner);
    const QString failureName = prefix + QStringLiteral("Failure");
    parts.page->setFailurePanel(noDataPanel(failureName, kCardIcon));
    parts.holder = new QWidget;
    parts.holder->setObjectName(prefix + QStringLiteral("Content"));
    // renewFeeContent works through holder->layout(), so the holder needs this layout before the
    // first load is shown.
    auto *holderLayout = new QVBoxLayout(parts.holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    parts.page->setContent(parts.holder);
    return parts;
}

// content must be nullptr or a live child of holder, since it is taken out of the layout and
// deleted. It is passed by reference so that the caller's pointer moves to the new column and the
// next call finds the right one.
QVBoxLayout *renewFeeContent(QWidget *holder, QWidget *&content)
{
    if (content) {
        holder->layout()->removeWidget(content);
        // Deletion waits for the event loop, so a signal handler of a widget inside the old column
        // can ask for the rebuild without its sender vanishing under it.
        content->deleteLater();
    }
    content = new QWidget(holder);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    holder->layout()->addWidget(content);
    return column;
}

// The parameters are taken by value because they live in the coroutine's frame across the await.
// The exceptions thrown below reach the caller when it awaits the task, the same way as a failure
// of the request itself.
QCoro::Task<Json> fetchFeeRecord(std::shared_ptr<SchoolApiService> api, QString token, std::optional<qint64> studentId,
                                 bool studentRequired)
{
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // Without the student's id the office's page asks for nothing: the signed-in user's own
    // fees must not show under that student's name.
    if (!studentId && studentRequired)
        throw SchoolApiException(QStringLiteral("Student id missing. Please refresh and try again."));
    co_return co_await api->getFees(std::move(token), studentId);
}

QVBoxLayout *startFeeList(QScrollArea *area, const QString &name, int spacing)
{
    area->setObjectName(name);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The body has no parent yet; the area takes ownership once the caller passes it to setWidget.
    auto *body = new QWidget;
    body->setObjectName(name + QStringLiteral("Body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(spacing);
    return column;
}

void addFeeTabs(QVBoxLayout *column, QWidget *parent, QWidget *structure, QWidget *history, int current,
                std::function<void(int)> chosen)
{
    auto *tabs = new QTabBar(parent);
    tabs->setObjectName(QStringLiteral("feeTabs"));
    tabs->addTab(QStringLiteral("Fee Structure"));
    tabs->addTab(QStringLiteral("Payment History"));
    tabs->setExpanding(true);
    tabs->setDrawBase(false);
    column->addWidget(tabs);
    auto *pages = new QStackedWidget(parent);
    pages->setObjectName(QStringLiteral("feeTabPages"));
    // Tab and page are matched by index alone: 0 is the structure, 1 the history. The pages must
    // be added in the order of the tabs.
    pages->addWidget(structure);
    pages->addWidget(history);
    column->addWidget(pages, 1);
    // Both indexes are set by hand before the connection exists. Connected earlier, a start on tab
    // 1 would call chosen(1) while the page is still being built, as if the user had switched.
    tabs->setCurrentIndex(current);
    pages->setCurrentIndex(current);
    // pages is the context object, so the connection ends with it and the lambda cannot run on a
    // deleted stack.
    QObject::connect(tabs, &QTabBar::currentChanged, pages, [pages, chosen = std::move(chosen)](int index) {
        pages->setCurrentIndex(index);
        if (chosen)
            chosen(index);
    });
}

QLabel *FeeSummaryHeader::bandText(const QString &text, const TextStyle &style, const QString &objectName, QWidget *parent,
                                   const QColor &color)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(style.font());
    // The colour is written into the style sheet as a fixed value, so the label does not follow a
    // later change of theme by itself.
    const QColor shown = color.isValid() ? color : Palette::onFill.pick(ThemeProvider::isDark());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(shown)));
    return label;
}

FeeSummaryHeader::FeeSummaryHeader(const fees::FeeView &view, QWidget *title, bool back, const QColor &dueColour, QWidget *parent)
    : QFrame(parent)
{
    const bool dark = ThemeProvider::isDark();
    const QColor onBand = Palette::onFill.pick(dark);
    setObjectName(QStringLiteral("feeHeader"));
    // The selector names this frame, which keeps the band's background from cascading to the
    // widgets inside it.
    setStyleSheet(QStringLiteral("QFrame#feeHeader { background: %1; }").arg(cssColor(Palette::brand.pick(dark))));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    m_top = new QHBoxLayout;
    if (back) {
        auto *arrow = new QToolButton(this);
        arrow->setObjectName(QStringLiteral("feeBack"));
        arrow->setToolTip(QStringLiteral("Back"));
        arrow->setIcon(icons::pixmapByName(QStringLiteral("arrow-left"), onBand, 22));
        setStyleProperty(arrow, "plain", true);
        // The navigator is looked up at the press, not at construction; without one the press does
        // nothing.
        connect(arrow, &QToolButton::clicked, this, [] {
            if (Navigator *navigator = Navigator::instance())
                navigator->pop();
        });
        m_top->addWidget(arrow);
    }
    // The header becomes the title's parent and deletes it with itself. title must not be null.
    title->setParent(this);
    m_top->addWidget(title, 1);
    column->addLayout(m_top);

    auto *figures = new QHBoxLayout;
    const auto figure = [&](const QString &caption, double value, const QString &name, const QColor &color) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        QColor soft = onBand;
        // The caption uses the band's ink at 80 percent opacity, so it stands back behind its
        // figure.
        soft.setAlphaF(0.8);
        box->addWidget(bandText(caption, Type::captionMedium, name + QStringLiteral("Caption"), this, soft));
        box->addWidget(bandText(fees::feeCurrency(value), Type::summaryFigure, name, this, color));
        // Equal stretch gives the two figures half of the row each, whatever the length of their
        // amounts.
        figures->addLayout(box, 1);
    };
    figure(QStringLiteral("Total Paid"), view.paidTotal, QStringLiteral("feeTotalPaid"), onBand);
    figure(QStringLiteral("Due Amount"), view.due, QStringLiteral("feeDueAmount"), dueColour.isValid() ? dueColour : onBand);
    column->addLayout(figures);

    auto *line = new QHBoxLayout;
    line->addWidget(bandText(QStringLiteral("Paid ") + fees::feeCurrency(view.paidTotal) + QStringLiteral(" of ") + fees::feeCurrency(view.total),
                             Type::smallMedium, QStringLiteral("feePaidLine"), this),
                    1);
    line->addWidget(bandText(view.percentText(), Type::smallStrong, QStringLiteral("feePercent"), this));
    column->addLayout(line);
    // With a total of 0 there is no share to draw, so the bar and its properties do not exist; the
    // text line above still appears.
    if (view.total > 0) {
        // The thin bar of the paid share, on a track of the band's ink.
        const QColor color = (view.due <= 0 ? kBarSettled : kBarOwing).pick(dark);
        // The track takes the light variant of the ink in both themes, unlike the texts, which
        // follow the theme.
        auto *bar = new FillBar(view.paidFraction(), color, withOpacity(Palette::onFill.pick(false), 0.25), kPaidBarHeight, this);
        bar->setObjectName(QStringLiteral("feeProgress"));
        bar->setProperty("fraction", view.paidFraction());
        bar->setProperty("color", color.name(QColor::HexArgb));
        column->addWidget(bar);
    }
}

void FeeSummaryHeader::addAction(QWidget *button)
{
    // The title holds the row's only stretch, so buttons gather at the right end in the order they
    // are added.
    button->setParent(this);
    m_top->addWidget(button);
}

} // namespace qb
