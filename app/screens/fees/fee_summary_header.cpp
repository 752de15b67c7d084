/*
 * Draws the coloured band of a fee page from a FeeView that its constructor reads once, so new
 * figures need a new band. bandText makes the labels, and PaidBar paints the paid share beneath
 * them. The constructor creates the top row and puts the title in it, and addAction appends
 * buttons to that same row later, so its buttons always come after the title.
 */
#include "screens/fees/fee_summary_header.h"

#include "context/theme_provider.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/fees/fee_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr PaletteColor kBarSettled{0xFF34D399, 0xFF34D399};
constexpr PaletteColor kBarOwing{0xFFFCD34D, 0xFFFCD34D};

// The thin bar of the paid share.
class PaidBar : public QWidget
{
public:
    PaidBar(double fraction, const QColor &color, QWidget *parent) : QWidget(parent), m_fraction(fraction), m_color(color)
    {
        setObjectName(QStringLiteral("feeProgress"));
        setProperty("fraction", fraction);
        setProperty("color", color.name(QColor::HexArgb));
        setFixedHeight(4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The track takes the light-theme colour in both themes, at a quarter of full opacity so
        // the band shows through.
        QColor track = Palette::onFill.pick(false);
        track.setAlphaF(0.25);
        painter.setBrush(track);
        painter.drawRoundedRect(rect(), 2, 2);
        painter.setBrush(m_color);
        // The fill lies over the track: with a width of 400 and a fraction of 0.25 it covers the
        // left 100 pixels.
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 2, 2);
    }

private:
    double m_fraction;
    QColor m_color;
};

} // namespace

QLabel *FeeSummaryHeader::bandText(const QString &text, const TextStyle &style, const QString &objectName, QWidget *parent,
                                   const QColor &color)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(style.font());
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
    // The name in the selector matters: QLabel is a QFrame too, so a bare QFrame rule would also
    // reach the labels inside.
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
        connect(arrow, &QToolButton::clicked, this, [] {
            if (Navigator *navigator = Navigator::instance())
                navigator->pop();
        });
        m_top->addWidget(arrow);
    }
    title->setParent(this);
    m_top->addWidget(title, 1);
    column->addLayout(m_top);

    auto *figures = new QHBoxLayout;
    // The value label gets the plain name and its caption the same name with "Caption" added, so
    // feeDueAmount pairs with feeDueAmountCaption. The equal stretch in addLayout shares the width
    // between the two figures.
    const auto figure = [&](const QString &caption, double value, const QString &name, const QColor &color) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        QColor soft = onBand;
        soft.setAlphaF(0.8);
        box->addWidget(bandText(caption, Type::captionMedium, name + QStringLiteral("Caption"), this, soft));
        box->addWidget(bandText(fees::feeCurrency(value), Type::summaryFigure, name, this, color));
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
    // Without a positive total there is no share to draw and the bar is left out. A due of 0 or
    // below picks kBarSettled, a due of 0.5 picks kBarOwing.
    if (view.total > 0)
        column->addWidget(new PaidBar(view.paidFraction(), (view.due <= 0 ? kBarSettled : kBarOwing).pick(dark), this));
}

void FeeSummaryHeader::addAction(QWidget *button)
{
    // Taking the button as a child makes the band its owner. The order of the calls is the order
    // in the row.
    button->setParent(this);
    m_top->addWidget(button);
}

} // namespace qb
