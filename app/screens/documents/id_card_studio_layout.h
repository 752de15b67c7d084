#pragma once
// The ID card designer's page below its title bar: the form column and the card's preview panel
// as one widget tree, re-laid at 820 pixels. From there up the form scrolls on its own in a
// column 380 wide with the preview beside it; below it form and preview scroll as one column.

#include <QWidget>

class QBoxLayout;
class QScrollArea;

namespace qb {

class IdCardStudioLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBreakpoint = 820;
    static constexpr int kFormWidth = 380;

    // formColumn: the form with its actions; preview: the card, centred on the panel's ground.
    IdCardStudioLayout(QWidget *formColumn, QWidget *preview, QWidget *parent = nullptr);

    bool isSideBySide() const { return m_sideBySide; }
    QWidget *previewPanel() const { return m_previewPanel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool sideBySide);

    QWidget *m_formColumn;
    QWidget *m_previewPanel = nullptr;
    QScrollArea *m_formScroll = nullptr;
    QScrollArea *m_outerScroll = nullptr;
    QWidget *m_column = nullptr;
    QBoxLayout *m_columnLayout = nullptr;
    bool m_sideBySide = false;
    bool m_arranged = false;
};

} // namespace qb
