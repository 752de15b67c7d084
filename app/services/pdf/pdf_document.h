#pragma once
// The paged layout engine behind every PDF the app writes.
//
// A writer describes its document as blocks: text, rows, columns, boxes (filled, bordered,
// rounded, padded), images, rules, gaps and tables. A Document holds the page set-up, the
// blocks of the body and the header and footer built for every page; layout() flows the
// body into pages and gives each page a display list of simple drawing operations, in
// points from the page's top-left corner. pdf_renderer.h writes those pages as PDF bytes,
// paints them on a printer or into an image, so every output shows the same layout.
//
// The flow breaks pages between blocks of the body, between the children of a column, between
// the lines of a paragraph and between the rows of a table, whose header rows start every page
// the table continues on. A gap that would open a page is dropped there. pageBreak() starts a
// new page; pushToFoot() sets the blocks after it (up to the next break or the end) at the
// foot of the page.
//
// Text is set in the documents' typefaces (core/fonts.h) and measured once, at a fine fixed
// resolution, so line breaks do not depend on the device the pages end up on.
//
// A long document is best built, laid out and written on a worker (QtConcurrent::run): blocks
// and pages hold no widgets, only one thread may use a block at a time.

#include "core/fonts.h"

#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qb::pdf {

// ---- Styles -------------------------------------------------------------------------------

struct TextStyle
{
    qreal size = 10;           // points
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    qreal letterSpacing = 0;   // points added between characters
    DocumentTypeface typeface = DocumentTypeface::standard;
};

// Horizontal placement of text lines inside their block.
enum class TextAlign { left, center, right };
// Placement along a row when its children leave width over.
enum class MainAxis { start, center, end, spaceBetween };
// Placement across a row (vertical) or a column (horizontal); stretch gives a column's
// children the column's whole width.
enum class CrossAxis { start, center, end, stretch };

struct BoxStyle
{
    QColor fill;                    // invalid: no fill
    QColor border;                  // invalid: no border
    qreal borderWidth = 1;
    qreal radius = 0;
    QMarginsF padding;
    std::optional<qreal> width;     // fixed outer size; otherwise the child's size
    std::optional<qreal> height;
    // Where a child smaller than the box sits. Without it the child takes the inner width.
    std::optional<Qt::Alignment> align;
};

// A table column: a share of the width that the fixed columns leave, or a fixed width.
struct ColumnWidth
{
    qreal value = 1;
    bool fixed = false;
    static ColumnWidth ratio(qreal share) { return {share, false}; }
    static ColumnWidth points(qreal width) { return {width, true}; }
};

struct TableStyle
{
    QColor border;                  // invalid: no cell borders
    qreal borderWidth = 1;
    QMarginsF cellPadding{4, 4, 4, 4};
    QColor headerFill;              // invalid: none
    QColor stripeFill;              // every second body row; invalid: none
    CrossAxis cellAlign = CrossAxis::start; // vertical placement of a cell's content
};

class Block;
using BlockPtr = std::shared_ptr<const Block>;

struct Table
{
    QList<ColumnWidth> columns;
    QList<QList<BlockPtr>> rows;    // cells of each row; a missing or null cell stays empty
    int headerRows = 0;             // the first rows, repeated on every page the table continues on
    TableStyle style;
};

// ---- Blocks -------------------------------------------------------------------------------

BlockPtr text(const QString &content, const TextStyle &style = {}, TextAlign align = TextAlign::left);
// Empty space: a height in a column or the body, a width in a row.
BlockPtr gap(qreal size);
// A horizontal line across the available width.
BlockPtr rule(const QColor &color, qreal thickness = 1);
BlockPtr row(QList<BlockPtr> children, MainAxis main = MainAxis::start, CrossAxis cross = CrossAxis::center);
BlockPtr column(QList<BlockPtr> children, CrossAxis cross = CrossAxis::stretch);
// In a row: takes a share (flex) of the width the other children leave.
BlockPtr expanded(BlockPtr child, qreal flex = 1);
BlockPtr box(const BoxStyle &style, BlockPtr child = {});
// A picture scaled to fit a box of the given size and centred in it; a null image leaves the
// box empty.
BlockPtr image(const QImage &picture, qreal width, qreal height);
BlockPtr table(Table definition);
BlockPtr pageBreak();
BlockPtr pushToFoot();

// ---- Display list -------------------------------------------------------------------------

struct DrawOp
{
    enum class Kind { fill, stroke, line, glyphs, image };
    Kind kind = Kind::fill;
    QRectF rect;              // fill, stroke, image; glyphs: the text's box
    QPointF from, to;         // line
    QColor color;
    qreal width = 0;          // stroke and line
    qreal radius = 0;         // fill and stroke
    QList<QGlyphRun> runs;    // glyphs, in text units (see kTextUnitsPerPoint) from rect's corner
    QImage picture;           // image
    QString text;             // glyphs: the line's text, for inspection

    void translate(QPointF offset);
};

// Text is measured in units of 1/kTextUnitsPerPoint point.
constexpr qreal kTextUnitsPerPoint = 1200.0 / 72.0;

struct Page
{
    QList<DrawOp> ops;
};

struct PageInfo
{
    int number = 1; // from 1
    int count = 1;
};

struct PageSetup
{
    QPageSize size{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{36, 36, 36, 36}; // points
    qreal headerSpacing = 8;           // between the header and the body
    qreal footerSpacing = 8;           // between the body and the footer

    // The page's size in points, turned for the orientation.
    QSizeF pointSize() const;
    QPageLayout pageLayout() const;
};

// The laid-out document.
struct Pages
{
    PageSetup setup;
    QList<Page> pages;

    int count() const { return static_cast<int>(pages.size()); }
    QSizeF pointSize() const { return setup.pointSize(); }
    // The texts drawn on a page, in drawing order (tests and inspection).
    QStringList texts(int index) const;
};

class Document
{
public:
    explicit Document(PageSetup setup = {});

    // Built for every page once the number of pages is known. Each page reserves the height of
    // the tallest header and footer.
    void setHeader(std::function<BlockPtr(const PageInfo &)> header);
    void setFooter(std::function<BlockPtr(const PageInfo &)> footer);
    void add(BlockPtr block);
    void add(const QList<BlockPtr> &blocks);

    const PageSetup &setup() const { return m_setup; }
    Pages layout() const;

private:
    PageSetup m_setup;
    std::function<BlockPtr(const PageInfo &)> m_header;
    std::function<BlockPtr(const PageInfo &)> m_footer;
    QList<BlockPtr> m_body;
};

// ---- For blocks of one's own ---------------------------------------------------------------

// A block laid out at a width: its size and its drawing operations from its top-left corner.
struct Fragment
{
    qreal width = 0;
    qreal height = 0;
    QList<DrawOp> ops;

    void place(const Fragment &child, QPointF offset);
};

// One piece of the page flow.
struct FlowItem
{
    enum class Kind { content, gap, pageBreak, pushToFoot };
    Kind kind = Kind::content;
    Fragment fragment;
    // Placed first on a page this item opens (a table's header rows).
    std::shared_ptr<const Fragment> repeat;
    // Kept on the same page as the item after it.
    bool keepWithNext = false;
};

class Block
{
public:
    virtual ~Block() = default;
    // The width the block takes when nothing stretches it, at most maxWidth.
    virtual qreal naturalWidth(qreal maxWidth) const = 0;
    virtual Fragment layout(qreal width) const = 0;
    // The block as pieces of the page flow; by default one piece that never breaks.
    virtual void flow(qreal width, std::vector<FlowItem> &out) const;
    // The share of a row's free width it takes (expanded()); 0 for a block of fixed width.
    virtual qreal flex() const { return 0; }
    // The space a gap leaves; none for anything else.
    virtual std::optional<qreal> gapSize() const { return std::nullopt; }
};

} // namespace qb::pdf
