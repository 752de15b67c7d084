/*
 * Builds the staff page from top to bottom: alert cards, action buttons, then the empty panel or
 * the van grid. Data comes in through present(), which rebuilds the cards only for changed alerts
 * and hands the vans to the model behind the grid. User actions go out as signals for the screen
 * to handle, while a call from a van card is started here. A resend press passes from card to view
 * to screen, and its busy state comes back through the RowRoutine given to setBusyRows(), matched
 * by alert id.
 */
#include "screens/transport/van_management_view.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/transport/van_records.h"
#include "screens/transport/van_grid.h"
#include "widgets/chip_label.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/text_label.h"
#include "widgets/van_rejection_alert_dialog.h"
#include "core/async.h"
#include "widgets/attachment_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kVanIcon = 0xE9F5;
// The limit is inclusive: at 600 both action buttons show, at 599 only "Track Student Van".
constexpr int kWideActions = 600;
constexpr PaletteColor kAlertRed{0xFFDC2626, 0xFFF87171};
constexpr PaletteColor kAlertGrey{0xFF64748B, 0xFF94A3B8};
constexpr PaletteColor kCardPink{0xFFFEF2F2, 0xFF2A1A22};
constexpr PaletteColor kCardBorder{0xFFFCA5A5, 0xFF7F1D1D};

} // namespace

// ==== alert card ============================================================================

VanAlertCard::VanAlertCard(const Json &alert, QWidget *parent) : QFrame(parent), m_alert(alert)
{
    setObjectName(QStringLiteral("vanAlertCard"));
    const bool dark = ThemeProvider::isDark();
    // Read once, so the chip, the button's text and colour and m_allowed all agree for the life of
    // this card. A changed alert gets a new card from present() rather than an update of this one.
    const VanResendState state = vanResendState(alert);
    m_allowed = state.allowed;
    // The object name in the selector keeps the pink fill and border off the children: labels and
    // the divider are QFrames too and would match a plain QFrame rule.
    setStyleSheet(QStringLiteral("QFrame#vanAlertCard { background: %1; border: %2; border-radius: %3px; }")
                      .arg(cssColor(kCardPink.pick(dark)), cssBorder(kCardBorder.pick(dark)))
                      .arg(Corner::leadCard));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(icons::pixmapByName(QStringLiteral("alert-triangle"), kAlertRed.pick(dark), 22, devicePixelRatioF()));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(makeWrappedLabel(QStringLiteral("Van Arrival Rejected by Parent"), QStringLiteral("alertCardTitle"), Type::cardTitle, this,
                           kAlertRed.pick(dark)));
    // Without a response time the line is left out, so the title stands alone rather than above a
    // bare "Rejected on".
    if (const QString at = vanAlert::respondedAt(alert); !at.isEmpty())
        titles->addWidget(makeWrappedLabel(QStringLiteral("Rejected on ") + at, QStringLiteral("alertCardWhen"), Type::footnote, this,
                               Palette::secondaryText.pick(dark)));
    head->addLayout(titles, 1);
    auto *chip = new ChipLabel(state.chipText(), state.allowed ? kAlertRed : kAlertGrey, this);
    chip->setObjectName(QStringLiteral("alertCardChip"));
    head->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(head);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssColor(kCardBorder.pick(dark))));
    column->addWidget(divider);

    column->addWidget(makeWrappedLabel(QStringLiteral("Student: ") + vanAlert::studentLine(alert), QStringLiteral("alertCardStudent"), Type::body, this));
    // Puts one line of text in a row of its own, with a call button behind it when there is a
    // number. The text takes all the stretch, which keeps the button at the right edge. The parent
    // and the van line both go through here.
    const auto withCall = [this, column, dark](QLabel *text, const QString &phone, const QString &tip, const QString &name) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(text, 1);
        // A phone of spaces still gets its button, which then calls nothing.
        if (!phone.isEmpty())
            row->addWidget(makeCallButton(this, phone, tip, name, kAlertRed.pick(dark)), 0, Qt::AlignVCenter);
        column->addLayout(row);
    };
    withCall(makeWrappedLabel(QStringLiteral("Parent: ") + vanAlert::parentLine(alert), QStringLiteral("alertCardParent"), Type::body, this),
             vanAlert::parentPhone(alert), QStringLiteral("Call Parent"), QStringLiteral("alertCardCallParent"));
    withCall(makeWrappedLabel(vanAlert::vanLine(alert), QStringLiteral("alertCardVan"), Type::body, this), vanAlert::driverPhone(alert),
             QStringLiteral("Call Driver"), QStringLiteral("alertCardCallDriver"));
    if (const QString note = vanAlert::note(alert); !note.isEmpty()) {
        QLabel *noteLine = makeWrappedLabel(QStringLiteral("Note: ") + note, QStringLiteral("alertCardNote"), Type::body, this);
        QFont font = noteLine->font();
        font.setItalic(true);
        noteLine->setFont(font);
        column->addWidget(noteLine);
    }

    m_resend = new BusyButton(state.buttonText(QStringLiteral(" remaining")), this);
    m_resend->setObjectName(QStringLiteral("alertCardResend"));
    // The button keeps the same red or grey in both themes, unlike the icon and title, which
    // follow the dark setting.
    m_resend->setColor(state.allowed ? kAlertRed.pick(false) : kAlertGrey.pick(false));
    m_resend->setEnabled(state.allowed);
    // The press is checked again here, so a click that arrives while the resend is barred or
    // already running sends nothing, whatever the enabled state.
    connect(m_resend, &QPushButton::clicked, this, [this] {
        if (m_allowed && !m_resend->isBusy())
            emit resendRequested(m_alert);
    });
    column->addSpacing(2);
    column->addWidget(m_resend);
}

void VanAlertCard::setResending(bool resending)
{
    m_resend->setBusy(resending);
    // Both conditions count: when a resend ends, the button comes back only on a card whose alert
    // allowed it from the start.
    m_resend->setEnabled(m_allowed && !resending);
}

// ==== the view ==============================================================================

VanManagementView::VanManagementView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vanManagementView"));
    // The grid splits its gaps around each card, so it stands half a gap further out than the
    // rest, whose own column adds that half gap back.
    auto *outer = new QVBoxLayout(this);
    // With a gap of 12 the side margins are 16 - 6 = 10. m_column adds 6 and a grid cell keeps 6
    // around its card, so headings, buttons and cards all line up 16 from the edge.
    outer->setContentsMargins(16 - transport::kVanGridGap / 2, 16, 16 - transport::kVanGridGap / 2, 24);
    // The same sum downwards: 6 here and the 6 above the first row of cards make the 12 used
    // between the other blocks.
    outer->setSpacing(12 - transport::kVanGridGap / 2);
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(transport::kVanGridGap / 2, 0, transport::kVanGridGap / 2, 0);
    m_column->setSpacing(12);
    outer->addLayout(m_column);

    m_warningsHeading = new QLabel(this);
    m_warningsHeading->setObjectName(QStringLiteral("rejectionWarningsHeading"));
    setTextStyle(m_warningsHeading, Type::title);
    setTextColor(m_warningsHeading, kAlertRed.pick(ThemeProvider::isDark()));
    m_column->addWidget(m_warningsHeading);
    // The alert cards have a column of their own, so present() can append new ones and they still
    // stand between the heading and the buttons.
    m_cardsColumn = new QVBoxLayout;
    m_cardsColumn->setSpacing(12);
    m_column->addLayout(m_cardsColumn);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_trackAll = new QPushButton(QStringLiteral("Track All Vans Live"), this);
    m_trackAll->setObjectName(QStringLiteral("trackAllVansLive"));
    setButtonIcon(m_trackAll, QStringLiteral("grid"), Palette::onFill.pick());
    m_trackAll->setProperty("primary", true);
    m_trackStudent = new QPushButton(QStringLiteral("Track Student Van"), this);
    m_trackStudent->setObjectName(QStringLiteral("trackStudentVan"));
    setButtonIcon(m_trackStudent, QStringLiteral("map-pin"), Palette::onFill.pick());
    m_trackStudent->setProperty("primary", true);
    for (QPushButton *button : {m_trackAll, m_trackStudent}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(44);
        // Equal stretch gives each button half the row. A hidden widget takes no room in a layout,
        // so "Track Student Van" fills the row when the other is hidden.
        actions->addWidget(button, 1);
    }
    // The list is read from the model at the click, so the signal carries the vans of the latest
    // present(). The model itself is created further down, which is fine because the lambda only
    // captures this.
    connect(m_trackAll, &QPushButton::clicked, this, [this] { emit trackAllRequested(m_vans->vans()); });
    connect(m_trackStudent, &QPushButton::clicked, this, &VanManagementView::trackStudentRequested);
    m_column->addLayout(actions);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("vanEmptyPanel"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 24, 0, 24);
    // The hint names only controls the viewer has: only those shown the + button hear of it.
    m_emptyManage = new ServerState(QStringLiteral("No vans added yet"), QStringLiteral("Click the + button at the top right to add a van."),
                                    kVanIcon, {}, std::nullopt, m_empty);
    m_emptyView = new ServerState(QStringLiteral("No vans added yet"), QStringLiteral("School vans will appear here once configured."),
                                  kVanIcon, {}, std::nullopt, m_empty);
    emptyColumn->addWidget(m_emptyManage);
    emptyColumn->addWidget(m_emptyView);
    m_column->addWidget(m_empty);

    m_vans = new VanListModel(this);
    m_grid = new VanGridView(this);
    m_grid->setVanModel(m_vans);
    outer->addWidget(m_grid);
    // Takes up the height left over, so a short grid stays at the top instead of being spread down
    // the page.
    outer->addStretch(1);
    connect(m_grid, &VanGridView::openRequested, this, &VanManagementView::openRequested);
    connect(m_grid, &VanGridView::assignRequested, this, &VanManagementView::assignRequested);
    connect(m_grid, &VanGridView::editRequested, this, &VanManagementView::editRequested);
    connect(m_grid, &VanGridView::deleteRequested, this, &VanManagementView::deleteRequested);
    connect(m_grid, &VanGridView::callRequested, this, [](const QString &phone) {
        launch(AttachmentActions::callPhone(phone), QStringLiteral("call"));
    });
    // Starts in the empty state: no heading, no grid and the hint for viewers without the +
    // button, until the screen brings real data.
    present({}, {}, false);
}

void VanManagementView::present(std::vector<Json> vans, std::vector<Json> alerts, bool manage, bool canAdd)
{
    m_manage = manage;
    // The cards are built again only when the alerts changed.
    if (alerts != m_alerts || m_cards.isEmpty() != alerts.empty()) {
        // deleteLater, not delete: present() may run as a result of a card's own resendRequested,
        // and that card and the alert it passed by reference must last until control is back in
        // the event loop.
        for (VanAlertCard *card : std::as_const(m_cards))
            card->deleteLater();
        m_cards.clear();
        // Kept for the comparison with the next reload. One differing field in one alert rebuilds
        // all cards, while an identical list leaves every card widget in place.
        m_alerts = std::move(alerts);
        for (const Json &alert : m_alerts) {
            auto *card = new VanAlertCard(alert, this);
            // A new card starts idle, so a resend still running is carried over from the routine
            // by alert id. Without it, a reload in mid-resend would offer the button again. No
            // routine counts as not busy.
            card->setResending(m_resending && m_resending->isBusy(vanAlert::id(alert)));
            connect(card, &VanAlertCard::resendRequested, this, &VanManagementView::resendRequested);
            m_cardsColumn->addWidget(card);
            m_cards << card;
        }
    }
    m_warningsHeading->setVisible(!m_alerts.empty());
    m_warningsHeading->setText(QStringLiteral("⚠ Rejection Warnings (%1)").arg(m_alerts.size()));

    // Read before the list is moved into the model, since a moved-from vector can no longer be
    // asked.
    const bool empty = vans.empty();
    m_grid->setManage(manage);
    m_vans->setVans(std::move(vans));
    // Panel and grid are shown in turn, never together.
    m_empty->setVisible(empty);
    m_grid->setVisible(!empty);
    m_emptyManage->setVisible(canAdd);
    m_emptyView->setVisible(!canAdd);
    showActions();
}

void VanManagementView::setBusyRows(const RowRoutine *rows)
{
    // Held through a QPointer, so once the routine is destroyed this reads as null and new cards
    // are simply built idle.
    m_resending = rows;
    connect(rows, &RowRoutine::busyChanged, this, [this](const QString &alertId, bool resending) {
        // The loop does not stop at the first match, so cards that share an alert id change
        // together.
        for (VanAlertCard *card : std::as_const(m_cards))
            if (vanAlert::id(card->alert()) == alertId)
                card->setResending(resending);
    });
}

void VanManagementView::showActions()
{
    // Decided from the current width both on each resize and at the end of present(), so the first
    // call in the constructor already sets it.
    m_trackAll->setVisible(width() >= kWideActions);
}

void VanManagementView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showActions();
}

} // namespace qb
