#pragma once
// A layout that lines its widgets up in rows, left to right, and starts a new row when the next
// one does not fit: tiles and cards of a dashboard, chips under a heading. Each widget is as wide
// as the width rule says for the room the layout has (its own width when there is no rule),
// never wider than that room, and a row is as high as its highest widget. The layout has a
// height for every width, so a scroll area around it grows with its rows.

#include <QLayout>
#include <QList>

#include <functional>

namespace qb {

class FlowLayout : public QLayout
{
public:
    // The width of every widget for the width the layout has to fill.
    using WidthRule = std::function<int(int available)>;

    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 12, int verticalSpacing = 12);
    ~FlowLayout() override;

    void setWidthRule(WidthRule rule);
    int horizontalSpacing() const { return m_hSpace; }
    int verticalSpacing() const { return m_vSpace; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    // Places the items in rect (only measures when apply is false) and answers the height used.
    int arrange(const QRect &rect, bool apply) const;
    int widthOf(const QLayoutItem *item, int available) const;

    QList<QLayoutItem *> m_items;
    WidthRule m_rule;
    int m_hSpace;
    int m_vSpace;
};

} // namespace qb
