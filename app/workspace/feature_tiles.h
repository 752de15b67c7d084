#pragma once
// The tiles of the module workspace's list, painted by one delegate: the item tile (gate-pass
// summary, icon, title, subtitle, status chip, and a check box, the actions menu or a chevron,
// with "Reject" and "Approve" under a pending request), the feedback tile (the feedback card
// with its status chip and reply box), and the "Load more" row. What a tile shows is decided
// before painting (FeatureTile); the layout of a tile at a width says where each part is, for
// painting and for telling what a click hit.

#include "core/app_theme.h"
#include "core/json.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

namespace qb {

// The status chip's colours by what its lower-cased text contains: "approved" or "paid" green,
// "rejected" red, anything else amber.
struct StatusChipColors
{
    QColor text;
    QColor background;
};
StatusChipColors statusChipColors(const QString &text, bool dark);

// The workspace's colour pairs beyond the shared palette.
namespace workspaceColors {
inline constexpr PaletteColor approvedText{0xFF10B981, 0xFF10B981};
inline constexpr PaletteColor approvedBackground{0xFFD1FAE5, 0xFF064E3B};
inline constexpr PaletteColor rejectedText{0xFFEF4444, 0xFFEF4444};
inline constexpr PaletteColor rejectedBackground{0xFFFEE2E2, 0xFF7F1D1D};
inline constexpr PaletteColor pendingText{0xFFF59E0B, 0xFFF59E0B};
inline constexpr PaletteColor pendingBackground{0xFFFEF3C7, 0xFF78350F};
} // namespace workspaceColors

// One small chip of the gate-pass summary: a Feather icon and one line of text.
struct MiniInfo
{
    QString icon;
    QString text;
    friend bool operator==(const MiniInfo &, const MiniInfo &) = default;
};

// The gate-pass summary of an item.
struct GatepassSummary
{
    QString studentName;
    QList<MiniInfo> chips;
    QString approvalCode; // empty: no code block

    // showCode: the viewer may see the approval code (reviewers may not; they ask the parent).
    static GatepassSummary of(const Json &item, bool showCode);
};

// What one tile shows and offers.
struct FeatureTile
{
    enum class Kind { item, feedback, loadMore };
    Kind kind = Kind::item;

    QString id;
    char32_t icon = 0;
    QString title;
    QString subtitle;
    std::optional<QString> status;
    std::optional<GatepassSummary> gatepass; // item tiles of a gate-pass register
    QString reply;                           // feedback: the admin's reply, trimmed

    bool mayReview = false; // Approve and Reject (pending item, review right)
    bool mayEdit = false;
    bool mayReply = false;
    bool mayDelete = false;
    bool selectMode = false;
    bool selected = false;
    bool busy = false;       // an action on this item is in flight
    int remaining = 0;       // loadMore: matches not shown

    bool hasMenu() const { return mayEdit || mayReply || mayDelete; }
    // The check box can be ticked (an item with an id).
    bool checkable() const { return !id.isEmpty(); }
    QString loadMoreText() const { return QStringLiteral("Load more (%1)").arg(remaining); }
};

// The parts of a tile a click may hit.
enum class TilePart { none, card, menu, checkBox, reject, approve, loadMore };

// Where everything of one tile goes at a width.
struct TileLayout
{
    struct Text
    {
        QRect rect;
        QStringList lines;
        QFont font;
        int lineHeight = 0;
    };
    struct Chip
    {
        QRect rect;
        QString icon;
        QString text;
    };

    int height = 0;
    QRect card;
    // Gate-pass summary.
    QRect summary;
    Text student;
    QList<Chip> miniChips;
    Text code;
    Text codeHint;
    // Main row.
    QRect icon;
    Text label; // feedback: "Feedback"
    Text title;
    Text subtitle;
    QRect statusChip;
    QString statusText;
    QFont statusFont;
    QRect checkBox, menu, chevron;
    QRect reject, approve;
    // Feedback card.
    QRect stripe;
    QRect replyBox;
    Text replyLabel;
    Text replyText;
    // "Load more".
    QRect loadMore;

    TilePart hit(const QPoint &point) const;
    QRect partRect(TilePart part) const;
};

// Lays out and paints tiles. The fonts come from the theme's type scale.
class TilePainter
{
public:
    // The layout of tile in a row of the given width, at the top of the row (y = 0).
    static TileLayout layout(const FeatureTile &tile, int width);
    // Paints tile into rect (a row of the list). hovered: the part under the pointer.
    static void paint(QPainter *painter, const QRect &rect, const FeatureTile &tile, TilePart hovered = TilePart::none);
};

} // namespace qb
