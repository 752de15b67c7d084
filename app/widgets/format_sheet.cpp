#include "widgets/format_sheet.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "core/sheet_fit.h"
#include "widgets/form_fields.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kIcon = 24;
constexpr int kPadding = 14;
constexpr int kIconGap = 16;
constexpr int kLabelLineGap = 2;

// The title of the sheet: 18, weight 900, in the primary text colour.
const TextStyle kTitleStyle{18, 900, {}, 0};

QString rowName(const QString &prefix, const FormatRow &row)
{
    if (!row.objectName.isEmpty())
        return row.objectName;
    QString value = row.value;
    if (!value.isEmpty())
        value[0] = value.at(0).toUpper();
    return prefix + value;
}

} // namespace

FormatRow FormatRow::pdf(const QString &line, bool enabled)
{
    return {QStringLiteral("pdf"), QStringLiteral("file-text"), QStringLiteral("PDF"), line, enabled, {}};
}

FormatRow FormatRow::jpg(const QString &line, bool enabled)
{
    return {QStringLiteral("jpg"), QStringLiteral("image"), QStringLiteral("JPG"), line, enabled, {}};
}

// ---- FormatRowButton ------------------------------------------------------------------------------

FormatRowButton::FormatRowButton(FormatRow row, QWidget *parent) : QPushButton(row.label, parent), m_row(std::move(row))
{
    setEnabled(m_row.enabled);
    setAttribute(Qt::WA_Hover);
    setCursor(m_row.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleDescription(m_row.line);
}

QSize FormatRowButton::sizeHint() const
{
    const int labelHeight = QFontMetrics(Type::bodyStrong.font(font())).height();
    const int lineHeight = m_row.line.isEmpty() ? 0 : kLabelLineGap + QFontMetrics(Type::small.font(font())).height();
    const int textWidth = std::max(QFontMetrics(Type::bodyStrong.font(font())).horizontalAdvance(m_row.label),
                                   QFontMetrics(Type::small.font(font())).horizontalAdvance(m_row.line));
    return {kPadding * 2 + kIcon + kIconGap + textWidth, std::max(kIcon, labelHeight + lineHeight) + kPadding * 2};
}

QSize FormatRowButton::minimumSizeHint() const
{
    return {kPadding * 2 + kIcon + kIconGap, sizeHint().height()};
}

bool FormatRowButton::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && isEnabled()) {
            click();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    }
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave || event->type() == QEvent::FocusIn
        || event->type() == QEvent::FocusOut)
        update();
    return QPushButton::event(event);
}

void FormatRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    if (enabled && (underMouse() || (hasFocus() && m_keyboardFocus) || isDown())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::fieldFill.pick());
        painter.drawRoundedRect(QRectF(rect()), Corner::field, Corner::field);
    }
    const QColor iconColor = enabled ? Palette::brand.pick() : Palette::secondaryText.pick();
    const QPixmap icon = icons::pixmapByName(m_row.icon, iconColor, kIcon, devicePixelRatioF());
    painter.setOpacity(enabled ? 1.0 : 0.55);
    painter.drawPixmap(kPadding, (height() - kIcon) / 2, icon);

    const QFont labelFont = Type::bodyStrong.font(font());
    const QFont lineFont = Type::small.font(font());
    const QFontMetrics labelMetrics(labelFont);
    const QFontMetrics lineMetrics(lineFont);
    const int left = kPadding + kIcon + kIconGap;
    const int width = std::max(0, this->width() - left - kPadding);
    const int textHeight = labelMetrics.height() + (m_row.line.isEmpty() ? 0 : kLabelLineGap + lineMetrics.height());
    int top = (height() - textHeight) / 2;
    painter.setFont(labelFont);
    painter.setPen(enabled ? Palette::primaryText.pick() : Palette::secondaryText.pick());
    painter.drawText(QRect(left, top, width, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     labelMetrics.elidedText(m_row.label, Qt::ElideRight, width));
    if (!m_row.line.isEmpty()) {
        top += labelMetrics.height() + kLabelLineGap;
        painter.setFont(lineFont);
        painter.setPen(Palette::secondaryText.pick());
        painter.drawText(QRect(left, top, width, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         lineMetrics.elidedText(m_row.line, Qt::ElideRight, width));
    }
}

// ---- FormatSheet ----------------------------------------------------------------------------------

FormatSheet::FormatSheet(const FormatSheetSetup &setup, QWidget *parent) : QFrame(parent)
{
    setObjectName(setup.namePrefix + QStringLiteral("Sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 16);
    column->setSpacing(4);
    // The handle and the title stay on top when the rows scroll in a low window.
    auto *head = new QVBoxLayout;
    head->setProperty(kSheetHeadProperty, true);
    head->setSpacing(column->spacing());
    auto *handle = new QFrame(this);
    handle->setObjectName(setup.namePrefix + QStringLiteral("Handle"));
    handle->setFixedSize(40, 5);
    handle->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 2px; }").arg(cssColor(Palette::outline.pick())));
    head->addWidget(handle, 0, Qt::AlignHCenter);
    head->addSpacing(8);
    if (!setup.title.isEmpty()) {
        auto *title = new QLabel(setup.title, this);
        title->setObjectName(setup.namePrefix + QStringLiteral("Title"));
        setTextStyle(title, kTitleStyle);
        QPalette colours = title->palette();
        colours.setColor(QPalette::WindowText, Palette::primaryText.pick());
        title->setPalette(colours);
        head->addWidget(title);
        head->addSpacing(12);
    }
    column->addLayout(head);
    for (const FormatRow &row : setup.rows) {
        auto *button = new FormatRowButton(row, this);
        button->setObjectName(rowName(setup.namePrefix, row));
        const QString value = row.value;
        connect(button, &QPushButton::clicked, button, [button, value] { Overlay::handleOf(button).close(value); });
        m_rows.push_back(button);
        column->addWidget(button);
    }
}

QCoro::Task<std::optional<QString>> pickFormat(FormatSheetSetup setup)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        co_return std::nullopt;
    ModalOptions modal;
    modal.objectName = setup.namePrefix + QStringLiteral("Scrim");
    auto *sheet = new FormatSheet(setup);
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, modal);
    const QVariant chosen = co_await handle.result();
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return chosen.toString();
}

} // namespace qb
