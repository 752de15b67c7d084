// Blocks, their layout and the flow of the body into pages.
#include "services/pdf/pdf_document.h"

#include "core/fonts.h"

#include <QFont>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qb::pdf {

namespace {

// Heights and widths closer than this count as equal (floating-point noise of the sums).
constexpr qreal kEpsilon = 0.01;

// The device texts are measured on: its resolution only, 1200 dots per inch.
const QImage &referenceDevice()
{
    // Built once and kept for the life of the program, since each text layout refers to it by
    // pointer.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 1200 / 0.0254 is 47244.09, rounded to 47244 dots per metre.
        const int dotsPerMeter = qRound(1200.0 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// Sizes are points, so on the reference device a 12 pt font measures 12 × 1200 / 72 = 200 units.
QFont fontFor(const TextStyle &style)
{
    QFont font;
    font.setFamilies(documentFontFamilies(style.typeface));
    font.setPointSizeF(style.size);
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(style.italic);
    // Hinting would fit glyphs to the device's pixel grid, which means nothing for a document that
    // is scaled later.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Latin text is set without optional OpenType substitutions: Inter swaps in contextual
    // forms of ":" and "-" between figures, which have no character behind them, so they
    // would drop out of the PDF's text (search, copy). Scripts that need shaping keep it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// ---- Text ---------------------------------------------------------------------------------

struct TextLine
{
    QList<QGlyphRun> runs; // positions from the line's top-left, in text units
    QString text;
    qreal width = 0;       // points, letter spacing included
    qreal height = 0;      // points
};

// Adds letter spacing between the glyphs of a line: every glyph that advances moves the ones
// after it on by the spacing; a glyph without advance (a mark) stays with the one before it.
// Returns how far the line grew, in text units.
qreal spaceLetters(QList<QGlyphRun> &runs, qreal spacing)
{
    // One glyph of the line: where to find it in runs, its horizontal position, and whether it
    // moves the pen on.
    struct Entry
    {
        int run, glyph;
        qreal x;
        bool advances;
    };
    std::vector<Entry> entries;
    QList<QList<QPointF>> positions;
    for (int r = 0; r < runs.size(); ++r) {
        const QGlyphRun &run = runs.at(r);
        positions.append(run.positions());
        // Advances decide what counts as a mark. If the font returns fewer advances than there are
        // glyphs, the rest count as not advancing.
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(run.glyphIndexes());
        for (int g = 0; g < positions.last().size(); ++g)
            entries.push_back({r, g, positions.last().at(g).x(), g < advances.size() && advances.at(g).x() > 0});
    }
    // Runs need not come in left-to-right order, so the glyphs of all runs are sorted by position
    // before counting. The stable sort keeps glyphs at the same x in their original order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.x < b.x; });
    int advancing = 0;
    for (const Entry &e : entries) {
        // With spacing 2 and three letters, the shifts are 0, 2 and 4. A mark after the second
        // letter finds advancing at 2, so it takes 2 - 1 = 1 step and moves by 2, like its letter.
        // The max covers a mark with no letter before it.
        const int before = e.advances ? advancing++ : std::max(0, advancing - 1);
        positions[e.run][e.glyph].rx() += spacing * before;
    }
    for (int r = 0; r < runs.size(); ++r)
        runs[r].setPositions(positions.at(r));
    // Spacing lies between glyphs, not after the last: three letters grow the line by two
    // spacings, none or one by nothing.
    return spacing * std::max(0, advancing - 1);
}

// The text broken into lines no wider than width points (a single word wider than that is
// broken anywhere).
std::vector<TextLine> breakLines(const QString &content, const TextStyle &style, qreal width)
{
    QString prepared = content;
    // QTextLayout breaks a line at this separator, not at a newline. One character replaces one,
    // so the line offsets still fit the prepared text.
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont font = fontFor(style);
    const qreal spacingUnits = style.letterSpacing * kTextUnitsPerPoint;
    // The small extra keeps a text measured at exactly this width from wrapping through rounding.
    qreal budget = std::max<qreal>(0, width) * kTextUnitsPerPoint + kEpsilon;

    std::vector<TextLine> lines;
    // Letter spacing is added after Qt has broken the lines; when a spaced line comes out too
    // wide, the lines are broken again on a narrower budget.
    for (int attempt = 0; attempt < 4; ++attempt) {
        lines.clear();
        QTextLayout layout(prepared, font, &referenceDevice());
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Lines always start at the left here; TextBlock moves them for centred or right-aligned
        // text.
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(budget);
            // Lines are stacked because the layout wants positions; the offset is taken out again
            // below, so each line's glyphs count from its own top.
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();

        qreal overflow = 0;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            TextLine out;
            out.runs = line.glyphRuns();
            qreal widthUnits = line.naturalTextWidth();
            // Done on the copied runs, so the layout itself keeps its unspaced positions.
            if (spacingUnits != 0)
                widthUnits += spaceLetters(out.runs, spacingUnits);
            for (QGlyphRun &run : out.runs) {
                QList<QPointF> positions = run.positions();
                for (QPointF &p : positions)
                    p.ry() -= line.y();
                run.setPositions(positions);
            }
            // The text loses the blanks and separators at its ends; the glyph runs are left as
            // they are.
            out.text = prepared.mid(line.textStart(), line.textLength()).trimmed();
            out.width = widthUnits / kTextUnitsPerPoint;
            out.height = line.height() / kTextUnitsPerPoint;
            overflow = std::max(overflow, out.width - width);
            lines.push_back(std::move(out));
        }
        // Without positive spacing a line cannot outgrow the budget it was broken on, so one pass
        // is enough. The budget also stops shrinking at one point.
        if (spacingUnits <= 0 || overflow <= kEpsilon || budget <= kTextUnitsPerPoint)
            break;
        // If a line comes out at 106 points for a width of 100, the next attempt breaks on a
        // budget 6 points narrower. After the fourth attempt the last breaking stands.
        budget = std::max(kTextUnitsPerPoint, budget - overflow * kTextUnitsPerPoint);
    }
    return lines;
}

// A paragraph, kept as text and broken only when a width is known. Measuring, laying out and
// flowing all go through the same cached breaking.
class TextBlock final : public Block
{
public:
    TextBlock(QString content, TextStyle style, TextAlign align)
        : m_content(std::move(content)), m_style(style), m_align(align) {}

    qreal naturalWidth(qreal maxWidth) const override
    {
        qreal widest = 0;
        for (const TextLine &line : lines(maxWidth))
            widest = std::max(widest, line.width);
        // The epsilon is there so that laying the text out at the width returned does not wrap its
        // widest line again. The result still never exceeds maxWidth.
        return std::min(maxWidth, widest + kEpsilon);
    }

    Fragment layout(qreal width) const override
    {
        Fragment out;
        out.width = width;
        for (const Fragment &line : lineFragments(width)) {
            out.place(line, QPointF(0, out.height));
            out.height += line.height;
        }
        return out;
    }

    // Each line is an item of its own, so a paragraph can continue on the next page between two
    // lines.
    void flow(qreal width, std::vector<FlowItem> &out) const override
    {
        for (Fragment &line : lineFragments(width))
            out.push_back({FlowItem::Kind::content, std::move(line), {}, false});
    }

private:
    // The reference holds until the next call with another width, which overwrites the cache. The
    // cache is written from const methods, so one block is not to be laid out by two threads at
    // once.
    const std::vector<TextLine> &lines(qreal width) const
    {
        // Rows ask a text for its natural width and then lay it out: keep the last breaking.
        if (!m_cachedWidth || std::abs(*m_cachedWidth - width) > 1e-9) {
            m_cached = breakLines(m_content, m_style, width);
            m_cachedWidth = width;
        }
        return m_cached;
    }

    // Each fragment takes the full width and only the glyphs' rectangle is shifted: a line of 80
    // in a width of 200 starts at 60 when centred and at 120 when right-aligned. The runs keep
    // counting from that rectangle's corner.
    std::vector<Fragment> lineFragments(qreal width) const
    {
        std::vector<Fragment> out;
        for (const TextLine &line : lines(width)) {
            Fragment f;
            f.width = width;
            f.height = line.height;
            qreal x = 0;
            if (m_align == TextAlign::center)
                x = (width - line.width) / 2;
            else if (m_align == TextAlign::right)
                x = width - line.width;
            DrawOp op;
            op.kind = DrawOp::Kind::glyphs;
            op.rect = QRectF(x, 0, line.width, line.height);
            op.color = m_style.color;
            op.runs = line.runs;
            op.text = line.text;
            f.ops.append(op);
            out.push_back(std::move(f));
        }
        return out;
    }

    QString m_content;
    TextStyle m_style;
    TextAlign m_align;
    mutable std::optional<qreal> m_cachedWidth;
    mutable std::vector<TextLine> m_cached;
};

// ---- Simple blocks ------------------------------------------------------------------------

class GapBlock final : public Block
{
public:
    // Negative sizes become 0, so a gap cannot pull later blocks back over earlier ones.
    explicit GapBlock(qreal size) : m_size(std::max<qreal>(0, size)) {}
    // Its size shows through gapSize() instead: a row takes that as width, a column as height, and
    // neither has to know the type.
    qreal naturalWidth(qreal) const override { return 0; }
    Fragment layout(qreal width) const override { return {width, m_size, {}}; }
    void flow(qreal width, std::vector<FlowItem> &out) const override
    {
        // Flowed as a gap, not as content, so that paginate can drop it at the top of a page.
        out.push_back({FlowItem::Kind::gap, layout(width), {}, false});
    }
    std::optional<qreal> gapSize() const override { return m_size; }

private:
    qreal m_size;
};

// An item without height or drawing that carries only its kind to paginate. It works only when it
// gets there through flow(); inside a row, box or table cell it is laid out as an empty fragment
// and has no effect.
class MarkerBlock final : public Block
{
public:
    explicit MarkerBlock(FlowItem::Kind kind) : m_kind(kind) {}
    qreal naturalWidth(qreal) const override { return 0; }
    Fragment layout(qreal width) const override { return {width, 0, {}}; }
    void flow(qreal width, std::vector<FlowItem> &out) const override { out.push_back({m_kind, layout(width), {}, false}); }

private:
    FlowItem::Kind m_kind;
};

class RuleBlock final : public Block
{
public:
    RuleBlock(QColor color, qreal thickness) : m_color(color), m_thickness(thickness) {}
    // Claims all the width it is offered, so beside other blocks in a row it leaves nothing for
    // those after it.
    qreal naturalWidth(qreal maxWidth) const override { return maxWidth; }
    Fragment layout(qreal width) const override
    {
        Fragment f{width, m_thickness, {}};
        DrawOp op;
        op.kind = DrawOp::Kind::fill;
        op.rect = QRectF(0, 0, width, m_thickness);
        op.color = m_color;
        f.ops.append(op);
        return f;
    }

private:
    QColor m_color;
    qreal m_thickness;
};

class ExpandedBlock final : public Block
{
public:
    // A flex of zero or less becomes 1, because a row recognises expanding children by a flex
    // above zero.
    ExpandedBlock(BlockPtr child, qreal flex) : m_child(std::move(child)), m_flex(flex > 0 ? flex : 1) {}
    qreal naturalWidth(qreal maxWidth) const override { return m_child ? m_child->naturalWidth(maxWidth) : 0; }
    Fragment layout(qreal width) const override { return m_child ? m_child->layout(width) : Fragment{width, 0, {}}; }
    // Passed through, so an expanded child in a column can still break across pages.
    void flow(qreal width, std::vector<FlowItem> &out) const override
    {
        if (m_child)
            m_child->flow(width, out);
    }
    qreal flex() const override { return m_flex; }

private:
    BlockPtr m_child;
    qreal m_flex;
};

// Space 100 and size 40 give 30 for center and 60 for end. Stretch gives 0 like start: the caller
// is the one to widen the child. A size larger than the space gives a negative offset.
qreal alignedOffset(qreal space, qreal size, CrossAxis cross)
{
    switch (cross) {
    case CrossAxis::center:
        return (space - size) / 2;
    case CrossAxis::end:
        return space - size;
    case CrossAxis::start:
    case CrossAxis::stretch:
        break;
    }
    return 0;
}

// Children side by side. It keeps the default flow, so a row moves to the next page as a whole.
class RowBlock final : public Block
{
public:
    RowBlock(QList<BlockPtr> children, MainAxis main, CrossAxis cross)
        : m_children(std::move(children)), m_main(main), m_cross(cross)
    {
        // Callers may pass null for a child they leave out. Dropping these here spares the loops a
        // check and keeps the count right for spaceBetween.
        m_children.removeAll(nullptr);
    }

    qreal naturalWidth(qreal maxWidth) const override
    {
        // The other arrangements hand out spare width, so they need all there is, just as an
        // expanding child does below.
        if (m_main != MainAxis::start)
            return maxWidth;
        qreal sum = 0;
        for (const BlockPtr &child : m_children) {
            if (child->flex() > 0)
                return maxWidth;
            sum += child->gapSize() ? *child->gapSize() : child->naturalWidth(std::max<qreal>(0, maxWidth - sum));
        }
        return std::min(sum, maxWidth);
    }

    Fragment layout(qreal width) const override
    {
        const int n = static_cast<int>(m_children.size());
        std::vector<qreal> widths(n, 0);
        qreal used = 0;
        qreal flexSum = 0;
        for (int i = 0; i < n; ++i) {
            const BlockPtr &child = m_children.at(i);
            if (child->flex() > 0) {
                flexSum += child->flex();
                continue;
            }
            // Children that do not expand are served in order, each offered only what those before
            // it have left, so a long first text can use up the row.
            widths[i] = child->gapSize() ? *child->gapSize() : child->naturalWidth(std::max<qreal>(0, width - used));
            used += widths[i];
        }
        qreal free = std::max<qreal>(0, width - used);
        if (flexSum > 0) {
            for (int i = 0; i < n; ++i) {
                // In a width of 310 with a text of 60 and a gap of 10, 240 is free; flexes of 1
                // and 2 get 80 and 160.
                if (m_children.at(i)->flex() > 0)
                    widths[i] = free * m_children.at(i)->flex() / flexSum;
            }
            // Expanding children have taken everything, which leaves the main axis nothing to
            // distribute.
            free = 0;
        }

        std::vector<Fragment> parts(n);
        qreal height = 0;
        for (int i = 0; i < n; ++i) {
            // A gap's layout reports its size as height, so laying it out here would make the row
            // as tall as the gap is wide.
            if (m_children.at(i)->gapSize())
                continue;
            parts[i] = m_children.at(i)->layout(widths[i]);
            height = std::max(height, parts[i].height);
        }

        qreal x = 0;
        qreal between = 0;
        switch (m_main) {
        case MainAxis::center:
            x = free / 2;
            break;
        case MainAxis::end:
            x = free;
            break;
        case MainAxis::spaceBetween:
            // Free space of 60 between three children gives 30 twice. Gaps count as children in n;
            // a single child has no space to divide by.
            between = n > 1 ? free / (n - 1) : 0;
            break;
        case MainAxis::start:
            break;
        }
        Fragment out{width, height, {}};
        for (int i = 0; i < n; ++i) {
            // Parts are placed once the tallest is known, as the vertical offset depends on it.
            // Stretch does not make a part taller; it sits at the top.
            if (!m_children.at(i)->gapSize())
                out.place(parts[i], QPointF(x, alignedOffset(height, parts[i].height, m_cross)));
            x += widths[i] + between;
        }
        return out;
    }

private:
    QList<BlockPtr> m_children;
    MainAxis m_main;
    CrossAxis m_cross;
};

// Children one below the other. Layout gives one unbroken fragment for use inside other blocks,
// while flow hands out the children's items separately, so the column can split over pages.
class ColumnBlock final : public Block
{
public:
    ColumnBlock(QList<BlockPtr> children, CrossAxis cross) : m_children(std::move(children)), m_cross(cross)
    {
        m_children.removeAll(nullptr);
    }

    qreal naturalWidth(qreal maxWidth) const override
    {
        qreal widest = 0;
        for (const BlockPtr &child : m_children)
            widest = std::max(widest, child->naturalWidth(maxWidth));
        return std::min(widest, maxWidth);
    }

    Fragment layout(qreal width) const override
    {
        Fragment out{width, 0, {}};
        for (const BlockPtr &child : m_children) {
            if (const auto gap = child->gapSize()) {
                out.height += *gap;
                continue;
            }
            // Unless stretched, a child gets only its natural width, which leaves room to align
            // it.
            const qreal childWidth = m_cross == CrossAxis::stretch ? width : child->naturalWidth(width);
            const Fragment part = child->layout(childWidth);
            out.place(part, QPointF(alignedOffset(width, part.width, m_cross), out.height));
            out.height += part.height;
        }
        return out;
    }

    void flow(qreal width, std::vector<FlowItem> &out) const override
    {
        for (const BlockPtr &child : m_children) {
            // These need no sideways shift, so their items go straight to the page flow. A gap has
            // to stay a gap item for paginate to drop it.
            if (m_cross == CrossAxis::stretch || child->gapSize()) {
                child->flow(width, out);
                continue;
            }
            const qreal childWidth = child->naturalWidth(width);
            // A child of 100 in a width of 400 starts at 150 when centred. One offset serves all
            // its items, so the rows of a table stay in line.
            const qreal x = alignedOffset(width, childWidth, m_cross);
            std::vector<FlowItem> items;
            child->flow(childWidth, items);
            for (FlowItem &item : items) {
                // The shifted copy has the full column width and the old height, so the page
                // breaks do not change.
                Fragment moved{width, item.fragment.height, {}};
                moved.place(item.fragment, QPointF(x, 0));
                item.fragment = std::move(moved);
                if (item.repeat) {
                    // The repeated header is shared by all rows of a table, so it is copied before
                    // shifting; moving it in place would shift it once for each row.
                    auto repeat = std::make_shared<Fragment>(Fragment{width, item.repeat->height, {}});
                    repeat->place(*item.repeat, QPointF(x, 0));
                    item.repeat = repeat;
                }
                out.push_back(std::move(item));
            }
        }
    }

private:
    QList<BlockPtr> m_children;
    CrossAxis m_cross;
};

class BoxBlock final : public Block
{
public:
    BoxBlock(BoxStyle style, BlockPtr child) : m_style(std::move(style)), m_child(std::move(child)) {}

    qreal naturalWidth(qreal maxWidth) const override
    {
        if (m_style.width)
            return std::min(*m_style.width, maxWidth);
        // The padding is taken off before the child is asked and added again after, so the child
        // measures against the room it will get.
        const qreal across = m_style.padding.left() + m_style.padding.right();
        const qreal inner = m_child ? m_child->naturalWidth(std::max<qreal>(0, maxWidth - across)) : 0;
        return std::min(maxWidth, inner + across);
    }

    Fragment layout(qreal width) const override
    {
        const QMarginsF &pad = m_style.padding;
        // A width set in the style wins over the one offered, and likewise a set height over the
        // child's below.
        const qreal outerWidth = m_style.width.value_or(width);
        const qreal innerWidth = std::max<qreal>(0, outerWidth - pad.left() - pad.right());
        Fragment inner{innerWidth, 0, {}};
        // An aligned child is laid out at its natural width, because a child that fills the box
        // would have no room to move.
        if (m_child)
            inner = m_child->layout(m_style.align ? m_child->naturalWidth(innerWidth) : innerWidth);
        const qreal outerHeight = m_style.height.value_or(inner.height + pad.top() + pad.bottom());
        const qreal innerHeight = outerHeight - pad.top() - pad.bottom();

        Fragment out{outerWidth, outerHeight, {}};
        const QRectF rect(0, 0, outerWidth, outerHeight);
        if (m_style.fill.isValid()) {
            DrawOp fill;
            fill.kind = DrawOp::Kind::fill;
            fill.rect = rect;
            fill.color = m_style.fill;
            fill.radius = m_style.radius;
            out.ops.append(fill);
        }
        if (m_style.border.isValid() && m_style.borderWidth > 0) {
            // The border lies inside the box.
            const qreal half = m_style.borderWidth / 2;
            DrawOp stroke;
            stroke.kind = DrawOp::Kind::stroke;
            stroke.rect = rect.adjusted(half, half, -half, -half);
            stroke.color = m_style.border;
            stroke.width = m_style.borderWidth;
            stroke.radius = std::max<qreal>(0, m_style.radius - half);
            out.ops.append(stroke);
        }
        if (m_child) {
            qreal x = pad.left();
            qreal y = pad.top();
            if (m_style.align) {
                // Left and top are the starting values, so only the other alignments need a shift.
                const Qt::Alignment a = *m_style.align;
                if (a & Qt::AlignHCenter)
                    x += (innerWidth - inner.width) / 2;
                else if (a & Qt::AlignRight)
                    x += innerWidth - inner.width;
                if (a & Qt::AlignVCenter)
                    y += (innerHeight - inner.height) / 2;
                else if (a & Qt::AlignBottom)
                    y += innerHeight - inner.height;
            }
            out.place(inner, QPointF(x, y));
        }
        return out;
    }

private:
    BoxStyle m_style;
    BlockPtr m_child;
};

class ImageBlock final : public Block
{
public:
    ImageBlock(QImage picture, qreal width, qreal height) : m_picture(std::move(picture)), m_width(width), m_height(height) {}
    qreal naturalWidth(qreal maxWidth) const override { return std::min(m_width, maxWidth); }
    Fragment layout(qreal) const override
    {
        Fragment out{m_width, m_height, {}};
        // Without a usable picture the block keeps its room and draws nothing, so the layout
        // around it does not move. This also keeps the scale below from dividing by zero.
        if (m_picture.isNull() || m_picture.width() <= 0 || m_picture.height() <= 0)
            return out;
        // The smaller factor fits the whole picture without distortion: 400 by 200 in a room of
        // 100 by 100 scales by 0.25 to 100 by 50 and sits 25 from the top.
        const qreal scale = std::min(m_width / m_picture.width(), m_height / m_picture.height());
        const QSizeF size(m_picture.width() * scale, m_picture.height() * scale);
        DrawOp op;
        op.kind = DrawOp::Kind::image;
        op.rect = QRectF(QPointF((m_width - size.width()) / 2, (m_height - size.height()) / 2), size);
        op.picture = m_picture;
        out.ops.append(op);
        return out;
    }

private:
    QImage m_picture;
    qreal m_width;
    qreal m_height;
};

// Rows of cells in columns of fixed or shared width. Both layout and flow build each row through
// rowFragment, so a table looks the same inside a block and across pages.
class TableBlock final : public Block
{
public:
    explicit TableBlock(Table definition) : m_table(std::move(definition))
    {
        // Header rows are read by index, so their count may not exceed the rows there are.
        m_table.headerRows = std::clamp(m_table.headerRows, 0, static_cast<int>(m_table.rows.size()));
    }

    qreal naturalWidth(qreal maxWidth) const override
    {
        qreal sum = 0;
        for (const ColumnWidth &c : m_table.columns) {
            // One column with a share takes up whatever is left, so the table then wants the full
            // width.
            if (!c.fixed)
                return maxWidth;
            sum += c.value;
        }
        return std::min(sum, maxWidth);
    }

    Fragment layout(qreal width) const override
    {
        const std::vector<qreal> widths = columnWidths(width);
        Fragment out{width, 0, {}};
        for (int r = 0; r < m_table.rows.size(); ++r) {
            const Fragment line = rowFragment(r, widths, width);
            out.place(line, QPointF(0, out.height));
            out.height += line.height;
        }
        return out;
    }

    void flow(qreal width, std::vector<FlowItem> &out) const override
    {
        const std::vector<qreal> widths = columnWidths(width);
        std::shared_ptr<Fragment> header;
        if (m_table.headerRows > 0) {
            // All header rows form one fragment, so a page break cannot fall between them.
            header = std::make_shared<Fragment>(Fragment{width, 0, {}});
            for (int r = 0; r < m_table.headerRows; ++r) {
                const Fragment line = rowFragment(r, widths, width);
                header->place(line, QPointF(0, header->height));
                header->height += line.height;
            }
            // The header is tied to the row after it, so it does not stand alone at the foot of a
            // page. With no body rows there is nothing to tie it to.
            out.push_back({FlowItem::Kind::content, *header, {}, m_table.rows.size() > m_table.headerRows});
        }
        for (int r = m_table.headerRows; r < m_table.rows.size(); ++r)
            out.push_back({FlowItem::Kind::content, rowFragment(r, widths, width), header, false});
    }

private:
    std::vector<qreal> columnWidths(qreal width) const
    {
        qreal fixed = 0;
        qreal shares = 0;
        for (const ColumnWidth &c : m_table.columns)
            (c.fixed ? fixed : shares) += std::max<qreal>(0, c.value);
        const qreal left = std::max<qreal>(0, width - fixed);
        std::vector<qreal> widths;
        for (const ColumnWidth &c : m_table.columns) {
            const qreal value = std::max<qreal>(0, c.value);
            // In a width of 500 with one fixed column of 100, shares of 1 and 3 get 100 and 300.
            // Without any positive share the sum is 0, and the check avoids dividing by it.
            widths.push_back(c.fixed ? value : (shares > 0 ? left * value / shares : 0));
        }
        return widths;
    }

    Fragment rowFragment(int r, const std::vector<qreal> &widths, qreal width) const
    {
        const TableStyle &style = m_table.style;
        const QMarginsF &pad = style.cellPadding;
        const QList<BlockPtr> &cells = m_table.rows.at(r);
        const int n = static_cast<int>(widths.size());
        std::vector<Fragment> contents(n);
        qreal height = 0;
        for (int c = 0; c < n; ++c) {
            const qreal inner = std::max<qreal>(0, widths[c] - pad.left() - pad.right());
            // A row may have fewer cells than there are columns; the missing ones stay empty but
            // keep their fill and border. Cells beyond the last column are not drawn.
            const BlockPtr cell = c < cells.size() ? cells.at(c) : nullptr;
            contents[c] = cell ? cell->layout(inner) : Fragment{inner, 0, {}};
            height = std::max(height, contents[c].height);
        }
        height += pad.top() + pad.bottom();

        Fragment out{width, height, {}};
        const bool isHeader = r < m_table.headerRows;
        // Counted from the first body row, so the number of header rows does not change the
        // pattern: the first is plain, the second striped.
        const bool striped = !isHeader && (r - m_table.headerRows) % 2 == 1;
        const QColor fill = isHeader ? style.headerFill : (striped ? style.stripeFill : QColor());
        if (fill.isValid()) {
            DrawOp op;
            op.kind = DrawOp::Kind::fill;
            op.rect = QRectF(0, 0, width, height);
            op.color = fill;
            out.ops.append(op);
        }
        qreal x = 0;
        for (int c = 0; c < n; ++c) {
            // With a row height of 30, padding of 5 above and below and content of 10, a centred
            // cell starts at 5 + (20 - 10) / 2 = 10.
            const qreal y = pad.top() + alignedOffset(height - pad.top() - pad.bottom(), contents[c].height, style.cellAlign);
            out.place(contents[c], QPointF(x + pad.left(), y));
            x += widths[c];
        }
        if (style.border.isValid() && style.borderWidth > 0) {
            // Lines on the cells' edges, so neighbours share theirs.
            x = 0;
            for (int c = 0; c < n; ++c) {
                DrawOp op;
                op.kind = DrawOp::Kind::stroke;
                op.rect = QRectF(x, 0, widths[c], height);
                op.color = style.border;
                op.width = style.borderWidth;
                out.ops.append(op);
                x += widths[c];
            }
        }
        return out;
    }

    Table m_table;
};

// ---- Pages --------------------------------------------------------------------------------

struct Placed
{
    // Points into the flow items or into a header they share, so those items must neither move nor
    // go away while page bodies are in use.
    const Fragment *fragment;
    qreal y;
};
using PageBody = std::vector<Placed>;

// Walks the items once, with y as the next free height. There is always at least one page, even
// without items. hasContent guards every page change, so an item taller than the page is placed on
// a fresh page as it is instead of opening pages without end.
std::vector<PageBody> paginate(const std::vector<FlowItem> &items, qreal bodyHeight)
{
    std::vector<PageBody> pages(1);
    qreal y = 0;
    bool hasContent = false;
    auto newPage = [&] {
        pages.emplace_back();
        y = 0;
        hasContent = false;
    };
    const int n = static_cast<int>(items.size());
    for (int i = 0; i < n; ++i) {
        const FlowItem &item = items[i];
        switch (item.kind) {
        case FlowItem::Kind::pageBreak:
            // Two breaks in a row therefore open one page, and a break at the very start opens
            // none.
            if (hasContent)
                newPage();
            break;
        case FlowItem::Kind::gap:
            // A gap never opens a page.
            if (hasContent)
                y += item.fragment.height;
            break;
        case FlowItem::Kind::pushToFoot: {
            // The group is everything up to the next break, the next push to the foot or the end,
            // gaps included.
            qreal group = 0;
            for (int j = i + 1; j < n; ++j) {
                const FlowItem::Kind kind = items[j].kind;
                if (kind == FlowItem::Kind::pageBreak || kind == FlowItem::Kind::pushToFoot)
                    break;
                group += items[j].fragment.height;
            }
            if (hasContent && y + group > bodyHeight + kEpsilon)
                newPage();
            // With a body of 700, y at 400 and a group of 100, the group starts at 600. From y at
            // 650 it would not fit, so it opens a page and starts at 600 there. The max keeps a
            // group taller than the page from starting above the current position.
            y = std::max(y, bodyHeight - group);
            // Set before anything is drawn, because the gaps inside the group were counted in its
            // height and must not be skipped.
            hasContent = true;
            break;
        }
        case FlowItem::Kind::content: {
            qreal need = item.fragment.height;
            // Room for the next item is asked for as well, but only this one is placed; the next
            // then finds that it fits.
            if (item.keepWithNext && i + 1 < n && items[i + 1].kind == FlowItem::Kind::content)
                need += items[i + 1].fragment.height;
            if (hasContent && y + need > bodyHeight + kEpsilon)
                newPage();
            // Only at the top of a page: the first body row follows the header itself, so the
            // header is not drawn twice there.
            if (!hasContent && item.repeat) {
                pages.back().push_back({item.repeat.get(), y});
                y += item.repeat->height;
            }
            pages.back().push_back({&item.fragment, y});
            y += item.fragment.height;
            hasContent = true;
            break;
        }
        }
    }
    return pages;
}

} // namespace

// Moves all the geometry whatever the kind, so callers need not tell kinds apart. Glyph runs stay
// untouched, as they count from the corner of rect.
void DrawOp::translate(QPointF offset)
{
    rect.translate(offset);
    from += offset;
    to += offset;
}

// Copies the child's drawing, so the same fragment can be placed many times, as a repeated header
// is. Offsets add up through nested blocks. The size of this fragment does not change; the caller
// adds the height.
void Fragment::place(const Fragment &child, QPointF offset)
{
    ops.reserve(ops.size() + child.ops.size());
    for (DrawOp op : child.ops) {
        op.translate(offset);
        ops.append(std::move(op));
    }
}

// The default is one item that cannot be split. A block that may break across pages overrides
// this.
void Block::flow(qreal width, std::vector<FlowItem> &out) const
{
    out.push_back({FlowItem::Kind::content, layout(width), {}, false});
}

BlockPtr text(const QString &content, const TextStyle &style, TextAlign align)
{
    return std::make_shared<TextBlock>(content, style, align);
}
BlockPtr gap(qreal size) { return std::make_shared<GapBlock>(size); }
BlockPtr rule(const QColor &color, qreal thickness) { return std::make_shared<RuleBlock>(color, thickness); }
BlockPtr row(QList<BlockPtr> children, MainAxis main, CrossAxis cross)
{
    return std::make_shared<RowBlock>(std::move(children), main, cross);
}
BlockPtr column(QList<BlockPtr> children, CrossAxis cross) { return std::make_shared<ColumnBlock>(std::move(children), cross); }
BlockPtr expanded(BlockPtr child, qreal flex) { return std::make_shared<ExpandedBlock>(std::move(child), flex); }
BlockPtr box(const BoxStyle &style, BlockPtr child) { return std::make_shared<BoxBlock>(style, std::move(child)); }
BlockPtr image(const QImage &picture, qreal width, qreal height) { return std::make_shared<ImageBlock>(picture, width, height); }
BlockPtr table(Table definition) { return std::make_shared<TableBlock>(std::move(definition)); }
BlockPtr pageBreak() { return std::make_shared<MarkerBlock>(FlowItem::Kind::pageBreak); }
BlockPtr pushToFoot() { return std::make_shared<MarkerBlock>(FlowItem::Kind::pushToFoot); }

QSizeF PageSetup::pointSize() const
{
    const QSizeF portrait = size.size(QPageSize::Point);
    // A4, about 595 by 842 points, becomes 842 by 595 in landscape.
    return orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

QPageLayout PageSetup::pageLayout() const
{
    // The margins are zero because layout() has already worked them into the position of
    // everything drawn.
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

QStringList Pages::texts(int index) const
{
    QStringList out;
    // An index outside the pages gives an empty list.
    if (index < 0 || index >= pages.size())
        return out;
    for (const DrawOp &op : pages.at(index).ops) {
        if (op.kind == DrawOp::Kind::glyphs)
            out << op.text;
    }
    return out;
}

Document::Document(PageSetup setup) : m_setup(std::move(setup)) {}

void Document::setHeader(std::function<BlockPtr(const PageInfo &)> header) { m_header = std::move(header); }
void Document::setFooter(std::function<BlockPtr(const PageInfo &)> footer) { m_footer = std::move(footer); }
void Document::add(BlockPtr block)
{
    // The body holds no null blocks, which layout() relies on when it flows them.
    if (block)
        m_body.append(std::move(block));
}
void Document::add(const QList<BlockPtr> &blocks)
{
    for (const BlockPtr &b : blocks)
        add(b);
}

// Flows the body once, then divides it into pages until the room for header and footer settles,
// and last copies everything to its place on the sheets.
Pages Document::layout() const
{
    const QSizeF page = m_setup.pointSize();
    const QMarginsF &margins = m_setup.margins;
    const qreal width = std::max<qreal>(0, page.width() - margins.left() - margins.right());
    const qreal height = std::max<qreal>(0, page.height() - margins.top() - margins.bottom());

    // Must stay unchanged until the sheets are built, as the page bodies point into it.
    std::vector<FlowItem> items;
    for (const BlockPtr &block : m_body)
        block->flow(width, items);

    auto decoration = [width](const std::function<BlockPtr(const PageInfo &)> &build, const PageInfo &info) {
        // None means no header or footer at all, which takes up no spacing either; a block of
        // height 0 still does.
        const BlockPtr block = build ? build(info) : nullptr;
        return block ? std::optional<Fragment>(block->layout(width)) : std::nullopt;
    };

    // The header and footer may depend on the number of pages, which depends on the room they
    // leave: reserve the tallest seen and flow again until nothing grows.
    std::optional<qreal> headerRoom = [&]() -> std::optional<qreal> {
        // The first guess is made as for page 1 of 1, before the number of pages is known.
        const auto f = decoration(m_header, {1, 1});
        return f ? std::optional<qreal>(f->height) : std::nullopt;
    }();
    std::optional<qreal> footerRoom = [&]() -> std::optional<qreal> {
        const auto f = decoration(m_footer, {1, 1});
        return f ? std::optional<qreal>(f->height) : std::nullopt;
    }();

    std::vector<PageBody> bodies;
    std::vector<std::optional<Fragment>> headers;
    std::vector<std::optional<Fragment>> footers;
    for (int round = 0; round < 4; ++round) {
        // A header of 20 with a spacing of 10 takes 30 from the body; if one page's header needs
        // 35, the next round takes 45. The room only grows, so rounds cannot swing between two
        // page counts.
        const qreal top = headerRoom ? *headerRoom + m_setup.headerSpacing : 0;
        const qreal bottom = footerRoom ? *footerRoom + m_setup.footerSpacing : 0;
        bodies = paginate(items, std::max<qreal>(0, height - top - bottom));
        const int count = static_cast<int>(bodies.size());
        headers.assign(count, std::nullopt);
        footers.assign(count, std::nullopt);
        bool grew = false;
        for (int i = 0; i < count; ++i) {
            headers[i] = decoration(m_header, {i + 1, count});
            footers[i] = decoration(m_footer, {i + 1, count});
            // The room may still be unset here, when the callback gave nothing for page 1 of 1 but
            // gives a block for a later page.
            if (headers[i] && (!headerRoom || headers[i]->height > *headerRoom + kEpsilon)) {
                headerRoom = headers[i]->height;
                grew = true;
            }
            if (footers[i] && (!footerRoom || footers[i]->height > *footerRoom + kEpsilon)) {
                footerRoom = footers[i]->height;
                grew = true;
            }
        }
        if (!grew)
            break;
    }

    Pages out;
    out.setup = m_setup;
    // The body starts at the same height on every page, also where a page has a lower header or
    // none.
    const qreal bodyTop = margins.top() + (headerRoom ? *headerRoom + m_setup.headerSpacing : 0);
    for (size_t i = 0; i < bodies.size(); ++i) {
        Fragment sheet{page.width(), page.height(), {}};
        if (headers[i])
            sheet.place(*headers[i], QPointF(margins.left(), margins.top()));
        for (const Placed &p : bodies[i])
            sheet.place(*p.fragment, QPointF(margins.left(), bodyTop + p.y));
        // Set from the bottom up, so a footer lower than the reserved room still ends on the
        // bottom margin.
        if (footers[i])
            sheet.place(*footers[i], QPointF(margins.left(), page.height() - margins.bottom() - footers[i]->height));
        out.pages.append(Page{std::move(sheet.ops)});
    }
    return out;
}

} // namespace qb::pdf
