#pragma once
// A role's More page: an optional header, the page title, a two-column grid of option tiles
// that each open one feature by its route name, and the "Dark Mode" row. The page follows the
// session holder (the options depend on the user's capability flags) and the theme.

#include "widgets/tap_card.h"
#include "widgets/cell_grid.h"
#include "screens/home/more_menus.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class ElidedLabel;
class IconTile;
class ThemeProvider;

// One option: icon square, label over its description, chevron. Compact below 340 wide.
class OptionTile : public TapCard
{
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 340;
    static constexpr int kBottomMargin = 10;

    explicit OptionTile(const MoreOption &option, QWidget *parent = nullptr);

    const MoreOption &option() const { return m_option; }
    QString description() const;
    QColor accent() const { return m_accent; }
    static bool isCompactWidth(double width) { return width < kCompactBelow; }
    bool isCompact() const { return isCompactWidth(width()); }
    IconTile *iconSquare() const { return m_icon; }

    QSize sizeHint() const override { return {360, 112}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void open();

    MoreOption m_option;
    QColor m_accent;
    IconTile *m_icon;
    ElidedLabel *m_label;
    ElidedLabel *m_description;
};

// The option grid: two columns, every cell 112 high, 10 apart; it never scrolls by itself.
class OptionGrid : public CellGrid
{
    Q_OBJECT
public:
    static constexpr int kColumns = 2;
    static constexpr int kRowHeight = 112;
    static constexpr int kGap = 10;

    explicit OptionGrid(QWidget *parent = nullptr);

    void setOptions(const QList<MoreOption> &options);
    QList<OptionTile *> tiles() const { return cardsAs<OptionTile>(); }
};

// The shared page of the More tabs: header (optional), title, option grid, dark-mode row.
class MoreTabScaffold : public QWidget
{
    Q_OBJECT
public:
    explicit MoreTabScaffold(ThemeProvider &theme, QWidget *parent = nullptr);

    void setHeader(QWidget *header);
    void setContent(const QString &title, const QList<MoreOption> &options);

    QString title() const;
    QList<MoreOption> options() const { return m_options; }
    OptionGrid *grid() const { return m_grid; }
    QFrame *darkModeRow() const { return m_darkRow; }
    QCheckBox *darkModeSwitch() const { return m_darkSwitch; }
    QString darkModeSubtitle() const;
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    void refreshTheme();

    QPointer<ThemeProvider> m_theme;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QWidget *m_header = nullptr;
    QLabel *m_title;
    OptionGrid *m_grid;
    QList<MoreOption> m_options;
    QFrame *m_darkRow;
    QWidget *m_darkIcon;
    QLabel *m_darkSubtitle;
    QCheckBox *m_darkSwitch;
};

// A role's More page: the title and options of its MorePage for the signed-in user.
class MoreTab : public QWidget
{
    Q_OBJECT
public:
    MoreTab(MorePage page, AuthProvider &auth, ThemeProvider &theme, QWidget *parent = nullptr);

    MorePage page() const { return m_page; }
    MoreTabScaffold *scaffold() const { return m_scaffold; }

private:
    void rebuild();

    MorePage m_page;
    QPointer<AuthProvider> m_auth;
    MoreTabScaffold *m_scaffold;
    bool m_rebuildScheduled = false;
    std::optional<AppUser> m_drawnUser;
};

} // namespace qb
