#pragma once
// A sheet's content that does not fit the window scrolls inside the sheet. A sheet whose content
// holds no QScrollArea gets one from the overlay when it opens: the items of its column between
// the head and the action row move into a scroll area in their place, so the head stays on top
// and the action row at the bottom, always visible. The overlay finds them by these properties,
// set to true on a widget or a layout of the column (a FormFooter and the kit's sheet head carry
// them already). Without a marked action row, the column's last item that holds a push button is
// taken for it. A sheet that scrolls by itself (a QScrollArea of its own), and one with no action
// row whose list takes the squeeze (a picker), are left as they are.

class QScrollArea;
class QWidget;

namespace qb {

inline constexpr char kSheetActionsProperty[] = "sheetActions";
inline constexpr char kSheetHeadProperty[] = "sheetHead";

// A scroll area around content that asks for the whole height of its content, so the sheet or
// dialog that holds it is as high as the content and scrolls only when the window is lower.
QScrollArea *makeFittingScroll(QWidget *content);

// What the overlay does with a sheet's content as it opens (see above).
void fitSheetToWindow(QWidget *content);

} // namespace qb
