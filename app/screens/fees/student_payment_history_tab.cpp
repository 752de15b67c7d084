/*
 * Builds a scrolling list of one student's payment history, once, in the constructor. The payments
 * and requests handed in are merged into entries, and each entry becomes a card; a completed one
 * also gets a foot with two receipt buttons. The inputs stay in a member because the button
 * handlers read them long after construction. New data needs a new tab, as nothing here refreshes
 * the list.
 */
#include "screens/fees/student_payment_history_tab.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "screens/fees/fee_page_parts.h"
#include "screens/fees/finance_pdf.h"
#include "screens/fees/payment_history_view.h"
#include "widgets/server_state.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kCardIcon = 0xE951;
const QString kFeeReceipt = QStringLiteral("Fee Receipt");

} // namespace

StudentPaymentHistoryTab::StudentPaymentHistoryTab(StudentHistoryInputs inputs, QWidget *parent)
    : QScrollArea(parent), m_inputs(std::move(inputs))
{
    QVBoxLayout *column = startFeeList(this, QStringLiteral("studentPaymentHistory"), 12);
    QWidget *body = column->parentWidget();

    // The merged entries live only as long as this constructor, so whatever a click needs later
    // has to be copied out of them.
    const std::vector<fees::HistoryEntry> entries =
        fees::buildPaymentHistory(m_inputs.payments, m_inputs.paymentRequests, m_inputs.student);
    if (entries.empty()) {
        auto *panel = new ServerState(QStringLiteral("No payment history"), QStringLiteral("Record payments for this student from the button below."),
                                      kCardIcon,
                                      [this] {
                                          // The callback is optional; calling an empty
                                          // std::function would throw.
                                          if (m_inputs.openPaymentEntry)
                                              m_inputs.openPaymentEntry();
                                      },
                                      std::nullopt, body);
        panel->setObjectName(QStringLiteral("studentHistoryEmpty"));
        column->addWidget(panel, 1);
        // The early return needs its own setWidget, or the panel would never be placed in the
        // scroll area.
        setWidget(body);
        return;
    }
    for (const fees::HistoryEntry &entry : entries) {
        QFrame *card = makeHistoryCard(entry, body);
        // The foot goes below what the card already holds. The cast relies on makeHistoryCard
        // giving the card a QVBoxLayout; with another layout type it would yield null.
        if (entry.status == fees::HistoryStatus::completed)
            qobject_cast<QVBoxLayout *>(card->layout())->addWidget(buildFoot(entry, card));
        column->addWidget(card);
    }
    // The stretch takes up the spare height, so a few cards stay at the top at their own size.
    column->addStretch(1);
    setWidget(body);
}

QWidget *StudentPaymentHistoryTab::buildFoot(const fees::HistoryEntry &entry, QWidget *card)
{
    const bool dark = ThemeProvider::isDark();
    const QColor green = kFeeGreen.pick(dark);
    auto *foot = new QWidget(card);
    foot->setObjectName(QStringLiteral("historyReceiptButtons"));
    auto *row = new QHBoxLayout(foot);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(10);

    auto *download = new QPushButton(QStringLiteral("Download Receipt"), foot);
    download->setObjectName(QStringLiteral("historyDownloadReceipt"));
    download->setIcon(icons::pixmapByName(QStringLiteral("download"), Palette::onFill.pick(dark), 16));
    download->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: %3; } "
                                           "QPushButton:hover { background: %4; border-color: %4; }")
                                .arg(cssColor(green), cssColor(Palette::onFill.pick(dark)), cssBorder(green), cssColor(green.darker(110))));
    auto *view = new QPushButton(QStringLiteral("Print / View"), foot);
    view->setObjectName(QStringLiteral("historyPrintView"));
    view->setIcon(icons::pixmapByName(QStringLiteral("printer"), green, 16));
    view->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: %2; } "
                                       "QPushButton:hover { background: %3; }")
                            .arg(cssColor(green), cssBorder(green), cssColor(withOpacity(green, 0.1))));
    // Equal stretch factors share the row's width evenly between the two buttons.
    row->addWidget(download, 1);
    row->addWidget(view, 1);

    // Copied by value for the two handlers: the entry is a reference into the constructor's local
    // list, which is gone by the time a button is clicked.
    const Json receipt = entry.receipt;
    connect(download, &QPushButton::clicked, this, [this, receipt] {
        launch(FinancePdf::saveRecord(this, m_inputs.auth, receipt, kFeeReceipt), QStringLiteral("fee receipt"));
    });
    connect(view, &QPushButton::clicked, this, [this, receipt] {
        // The same call as for the download except for the last argument, which asks for the
        // written receipt to be opened too.
        launch(FinancePdf::saveRecord(this, m_inputs.auth, receipt, kFeeReceipt, true), QStringLiteral("fee receipt"));
    });
    return foot;
}

} // namespace qb
