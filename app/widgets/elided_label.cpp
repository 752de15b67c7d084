#include "widgets/elided_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace qb {

namespace {
const QChar kEllipsis(0x2026);
const QChar kBreakOpportunity(0x200B); // zero width space

// The dynamic property "breakAfter" of a label names characters after which its text may break
// although it has no space there: a file name breaks after its "_" or "-", never in the middle
// of a number. Only a part too wide for a line is still broken anywhere.
QString withBreaksAfter(const QString &text, const QString &characters)
{
    if (characters.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (const QChar c : text) {
        out += c;
        if (characters.contains(c))
            out += kBreakOpportunity;
    }
    return out;
}
} // namespace

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    forgetLines();
    updateGeometry();
    update();
}

void ElidedLabel::setMaxLines(int lines)
{
    m_maxLines = std::max(1, lines);
    forgetLines();
    updateGeometry();
    update();
}

void ElidedLabel::setLineHeight(qreal factor)
{
    m_lineHeight = factor;
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ElidedLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

int ElidedLabel::lineSpacing() const
{
    const QFontMetricsF metrics(font());
    if (m_lineHeight <= 0)
        return int(std::ceil(metrics.lineSpacing()));
    const qreal pixelSize = font().pixelSize() > 0 ? font().pixelSize() : metrics.height();
    return int(std::ceil(std::max(pixelSize * m_lineHeight, metrics.height())));
}

QStringList elidedLines(const QString &source, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (source.isEmpty() || width <= 0)
        return lines;
    QString text = source;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int start = line.textStart();
        const bool more = start + line.textLength() < text.size();
        if (int(lines.size()) == std::max(1, maxLines) - 1 && more) {
            // The last line allowed: the rest of the text, cut to the width.
            QString rest = text.mid(start);
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
            if (!shown.endsWith(kEllipsis))
                shown = metrics.elidedText(rest.trimmed() + kEllipsis, Qt::ElideRight, width);
            lines << shown;
            break;
        }
        QString piece = text.mid(start, line.textLength());
        piece.remove(QChar::LineSeparator);
        lines << piece.trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList ElidedLabel::linesAt(int width) const
{
    // A layout asks for the same width several times (size hint, height for width, paint): the
    // lines of the last width asked are kept until the text, the line limit or the font changes.
    if (width == m_linesWidth)
        return m_lines;
    const QString breaks = property("breakAfter").toString();
    QStringList lines;
    if (breaks.isEmpty()) {
        lines = elidedLines(m_text, font(), width, m_maxLines);
    } else {
        lines = elidedLines(withBreaksAfter(m_text, breaks), font(), width, m_maxLines);
        for (QString &line : lines)
            line.remove(kBreakOpportunity);
    }
    m_linesWidth = width;
    m_lines = lines;
    return lines;
}

void ElidedLabel::forgetLines()
{
    m_linesWidth = -1;
    m_lines.clear();
}

bool ElidedLabel::isElidedAt(int width) const
{
    const QStringList lines = linesAt(width);
    return !lines.isEmpty() && lines.constLast().endsWith(kEllipsis) && !m_text.endsWith(kEllipsis);
}

int ElidedLabel::heightForWidth(int width) const
{
    // One line at most whatever the width: no layout of the text is needed to know it.
    if (m_maxLines == 1)
        return lineSpacing();
    const int count = std::max<int>(1, int(linesAt(width).size()));
    return count * lineSpacing();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int natural = metrics.horizontalAdvance(m_text.section(QLatin1Char('\n'), 0, 0)) + 2;
    return {natural, heightForWidth(natural)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, lineSpacing()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QStringList lines = visibleLines();
    const int spacing = lineSpacing();
    const int total = int(lines.size()) * spacing;
    int y = 0;
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - total;
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    for (const QString &line : lines) {
        painter.drawText(QRect(0, y, width(), spacing), int(horizontal | Qt::AlignVCenter), line);
        y += spacing;
    }
}

bool ElidedLabel::event(QEvent *event)
{
    // "breakAfter" changes where the text breaks; another screen may measure the text apart.
    if (event->type() == QEvent::DynamicPropertyChange || event->type() == QEvent::ScreenChangeInternal) {
        forgetLines();
        updateGeometry();
        update();
    }
    return QWidget::event(event);
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        forgetLines();
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace qb
