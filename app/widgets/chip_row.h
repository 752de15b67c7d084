#pragma once
// A row of chips (filters, roles, classes, years) that scrolls sideways. Every chip keeps its
// natural width, its whole label on one line (at least the minimum width the screen sets); when
// the chips are wider than the row, the row scrolls: by the wheel (turned up or down, or
// sideways), by dragging its scroll bar, and to a chip the screen names. The scroll bar runs
// under the chips, in room of its own, and never covers them; a row that fits shows none.
//
// A wheel over the row moves it sideways while it can move that way; at either end the wheel
// goes on to the page under it.
//
//     auto *roles = new ChipRow(this);
//     roles->setObjectName(QStringLiteral("adminUsersChips"));
//     roles->setMinimumChipWidth(92);
//     for (const QString &role : availableRoles)
//         roles->addChip(makeChipButton(role));
//
// A screen that builds its own row widget (a layout of chips with a stretch after them) hands it
// over with setRow(row) instead.

#include <QList>
#include <QScrollArea>
#include <QString>

class QHBoxLayout;
class QPushButton;

namespace qb {

// A chip of a choice row (a filter, a year): a checkable button with the pointing hand, named
// name, checked when it is the current choice.
QPushButton *makeChoiceChip(const QString &label, const QString &name, bool checked, QWidget *parent);

class ChipRow : public QScrollArea
{
    Q_OBJECT
public:
    explicit ChipRow(QWidget *parent = nullptr);

    // Adds a chip at the end of the row (before the closing stretch).
    void addChip(QWidget *chip);
    // Deletes every chip the row holds.
    void clearChips();
    QList<QWidget *> chips() const;
    // The gap between chips (8 by default).
    void setSpacing(int spacing);
    // Chips narrower than this are widened to it (0: none).
    void setMinimumChipWidth(int width);

    // Takes row (a widget whose layout holds the chips) in place of the row's own; the row
    // keeps its natural width.
    void setRow(QWidget *row);
    QWidget *row() const { return widget(); }

    // Scrolls the row so that chip shows whole.
    void showChip(QWidget *chip);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the chips are wider than the row, so the scroll bar shows under them.
    bool needsBar() const;
    void fitHeight();
    void adopt(QWidget *chip);

    QHBoxLayout *m_layout = nullptr;
    int m_minimumChipWidth = 0;
};

} // namespace qb
