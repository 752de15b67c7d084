/*
 * Builds a role's More page and keeps it in step with the session and the theme. MoreTab listens
 * to the AuthProvider, works out the title and options for the current user and hands them to
 * MoreTabScaffold, which refills its OptionGrid only when the options differ. Tapping an
 * OptionTile pushes its route on the Navigator. The theme takes a separate path: a click on the
 * dark-mode row or its switch toggles the ThemeProvider, whose changed signal brings the row's
 * icon, subtitle and switch back in line.
 */
#include "screens/home/more_tab.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/home/dashboard_grids.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/icon_tile.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kChevron = 0xE930;
constexpr int kTileRadius = 12;
constexpr int kPagePadding = 16;

// Sizes that differ between the compact and the regular tile. relayout and paintEvent both read
// them, which keeps the painted chevron inside the space that the text leaves free.
struct OptionMetrics
{
    int padding;
    int iconBox;
    int iconSize;
    int gap;
    int labelSize;
};

// The values follow the field order of OptionMetrics. Padding, icon box and gap put the text at 12
// + 36 + 10 = 58 in a compact tile and at 16 + 40 + 14 = 70 in a regular one.
OptionMetrics optionMetrics(bool compact)
{
    if (compact)
        return {12, 36, 17, 10, 12};
    return {16, 40, 18, 14, 13};
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Puts the same colour in both values of the entry, so an accent does not change with the theme.
// rgba() carries the alpha along, which the faint icon background depends on.
PaletteColor fixed(const QColor &color)
{
    return PaletteColor{color.rgba(), color.rgba()};
}

// The dark-mode row's icon: a tinted square with a Feather glyph (moon or sun) that can change.
class GlyphSquare : public QWidget
{
public:
    explicit GlyphSquare(QWidget *parent) : QWidget(parent) { setFixedSize(40, 40); }
    void setGlyph(const QString &featherName)
    {
        m_name = featherName;
        update();
    }
    QString glyph() const { return m_name; }

protected:
    // Colours are picked while painting, so after a theme change a repaint is enough and no colour
    // has to be stored.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::iconSquare.pick());
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        // The 18 wide glyph is centred in the 40 wide square: (40 - 18) / 2 = 11.
        painter.drawPixmap(11, 11, icons::pixmapByName(m_name, Palette::brand.pick(), 18));
    }

private:
    QString m_name;
};

// The whole row reacts to a click, like its switch.
class ClickableRow : public QFrame
{
public:
    // onClick must hold a callable, since it is called later without a test.
    ClickableRow(std::function<void()> onClick, QWidget *parent) : QFrame(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on the release and only inside the row, so dragging off before letting go cancels the
    // click. Other buttons go on to the base class.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            event->accept();
            m_onClick();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

// ---- option tile -------------------------------------------------------------------------------

OptionTile::OptionTile(const MoreOption &option, QWidget *parent)
    : TapCard(parent), m_option(option), m_accent(moreToolAccent(option.label))
{
    setObjectName(QStringLiteral("optionTile"));
    // The tile paints its own shadow, fill and border in paintEvent, unlike the dark-mode row,
    // which sets this property to true.
    setProperty("card", false);
    connect(this, &TapCard::activated, this, &OptionTile::open);
    // Lets the tile take focus by Tab as well as by click; paintEvent then draws a ring around it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(option.label);
    setToolTip(option.label);
    // The sizes given here are the regular ones and only a start: relayout replaces them to suit
    // the real width.
    m_icon = new IconTile(option.icon, 40, 10, 18, fixed(withAlpha(m_accent, 0.12)), fixed(m_accent), this);
    m_icon->setObjectName(QStringLiteral("optionIcon"));
    m_label = new ElidedLabel(option.label, this);
    m_label->setObjectName(QStringLiteral("optionLabel"));
    m_description = new ElidedLabel(moreToolDescription(option.label), this);
    m_description->setObjectName(QStringLiteral("optionDescription"));
    m_description->setMaxLines(2);
    m_description->setLineHeight(1.2);
    // Comes last because it uses the three children and measures texts whose line limit and line
    // height must already be set.
    relayout();
}

QString OptionTile::description() const
{
    return m_description->text();
}

// Places the children by hand from the current size. Fonts are set before any height is asked for,
// since heightForWidth depends on them.
void OptionTile::relayout()
{
    const OptionMetrics m = optionMetrics(isCompact());
    m_icon->setGeometryFor(m.iconBox, 10, m.iconSize);
    m_label->setFont(Type::tileTitle.atSize(m.labelSize).font());
    m_label->setColor(Palette::primaryText.pick());
    m_description->setFont(Type::tileDescription.font());
    m_description->setColor(Palette::secondaryText.pick());

    // The bottom strip is left for the shadow: a 112 high tile has a card of 102. The clamp keeps
    // very small sizes from going negative.
    const int cardHeight = std::max(0, height() - kBottomMargin);
    const int chevron = 18;
    const int textLeft = m.padding + m.iconBox + m.gap;
    // Keeps room for the chevron and 8 before it. A regular tile 400 wide leaves 400 - 70 - 16 -
    // 18 - 8 = 288 for text, a compact one 320 wide leaves 320 - 58 - 12 - 18 - 8 = 224.
    const int textWidth = std::max(0, width() - textLeft - m.padding - chevron - 8);
    const int labelHeight = m_label->heightForWidth(textWidth);
    const int descriptionHeight = m_description->heightForWidth(textWidth);
    const int textHeight = labelHeight + 3 + descriptionHeight;
    // Centres label and description as one block; 60 of text in a card of 102 starts at 21.
    const int textTop = (cardHeight - textHeight) / 2;
    m_icon->move(m.padding, (cardHeight - m.iconBox) / 2);
    m_label->setGeometry(textLeft, textTop, textWidth, labelHeight);
    m_description->setGeometry(textLeft, textTop + labelHeight + 3, textWidth, descriptionHeight);
}

void OptionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 wide border on whole pixels, so it is drawn sharp.
    const QRectF card = QRectF(0.5, 0.5, width() - 1.0, std::max(0, height() - kBottomMargin) - 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 10));
    // The shadow is the card's shape moved down by 2, painted first so that the card covers all
    // but its lower edge.
    painter.drawRoundedRect(card.translated(0, 2), kTileRadius, kTileRadius);
    painter.setBrush(Palette::card.pick());
    painter.setPen(QPen(withAlpha(m_accent, 0.18), 1));
    painter.drawRoundedRect(card, kTileRadius, kTileRadius);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::brand.pick(), 2));
        // Moved in by 1 with a radius smaller by 1, so the ring runs parallel to the card's
        // border.
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), kTileRadius - 1, kTileRadius - 1);
    }
    const int chevron = 18;
    const OptionMetrics m = optionMetrics(isCompact());
    const QPixmap glyph = icons::pixmap(kChevron, Palette::secondaryText.pick(), chevron);
    painter.drawPixmap(QPointF(width() - m.padding - chevron, (card.height() - chevron) / 2), glyph);
}

void OptionTile::resizeEvent(QResizeEvent *event)
{
    TapCard::resizeEvent(event);
    relayout();
}

// relayout changes fonts and colours of the children, not of the tile, so it does not lead back
// here.
void OptionTile::changeEvent(QEvent *event)
{
    TapCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        relayout(); // the text colours follow the theme in force
}

// Without a Navigator the tap does nothing. Otherwise launch receives the push together with a
// text such as "open /fees".
void OptionTile::open()
{
    // A plain push: nothing is marked viewed and no unread count is reloaded on this path.
    if (Navigator *navigator = Navigator::instance())
        launch(navigator->push(m_option.route), QStringLiteral("open ") + m_option.route);
}

// ---- option grid -------------------------------------------------------------------------------

OptionGrid::OptionGrid(QWidget *parent)
    : CellGrid([](double) { return kColumns; }, [](double) { return kRowHeight; }, kGap, 720, parent)
{
    // Both functions given to the base ignore their argument, so columns and row height stay fixed
    // at any width; a narrow page is handled by the tiles turning compact.
    setObjectName(QStringLiteral("optionGrid"));
}

// Creates new tiles on each call instead of updating old ones; setContent spares this work when
// the list is unchanged.
void OptionGrid::setOptions(const QList<MoreOption> &options)
{
    QList<QWidget *> tiles;
    for (const MoreOption &option : options)
        tiles << new OptionTile(option, this);
    setCards(tiles);
}

// ---- scaffold ----------------------------------------------------------------------------------

MoreTabScaffold::MoreTabScaffold(ThemeProvider &theme, QWidget *parent) : QWidget(parent), m_theme(&theme)
{
    setObjectName(QStringLiteral("moreTab"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("moreScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false); // the home page's background shows through
    page->addWidget(m_scroll);

    // Has no parent until setWidget below hands it to the scroll area, which then owns it.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("moreContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    // Gaps are added one by one, so a header put on top has to bring its own space below it.
    m_column->setSpacing(0);

    m_title = new QLabel(m_content);
    m_title->setObjectName(QStringLiteral("moreTitle"));
    setTextStyle(m_title, Type::dialogTitle);
    m_column->addWidget(m_title);
    m_column->addSpacing(16);

    m_grid = new OptionGrid(m_content);
    m_column->addWidget(m_grid);
    m_column->addSpacing(24);

    // Shared by the row and the switch. m_theme turns null if the provider is destroyed first, and
    // a click then changes nothing.
    auto toggle = [this] {
        if (m_theme)
            m_theme->toggle();
    };
    m_darkRow = new ClickableRow(toggle, m_content);
    m_darkRow->setObjectName(QStringLiteral("darkModeRow"));
    m_darkRow->setProperty("card", true);
    auto *row = new QHBoxLayout(m_darkRow);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    m_darkIcon = new GlyphSquare(m_darkRow);
    m_darkIcon->setObjectName(QStringLiteral("darkModeIcon"));
    row->addWidget(m_darkIcon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Dark Mode"), m_darkRow);
    title->setObjectName(QStringLiteral("darkModeTitle"));
    setTextStyle(title, Type::label);
    texts->addWidget(title);
    m_darkSubtitle = new QLabel(m_darkRow);
    m_darkSubtitle->setObjectName(QStringLiteral("darkModeSubtitle"));
    m_darkSubtitle->setProperty("secondary", true);
    texts->addWidget(m_darkSubtitle);
    row->addLayout(texts, 1);
    m_darkSwitch = new QCheckBox(m_darkRow);
    m_darkSwitch->setObjectName(QStringLiteral("moreDarkModeSwitch"));
    m_darkSwitch->setProperty("switch", true);
    m_darkSwitch->setAccessibleName(QStringLiteral("Dark Mode"));
    m_darkSwitch->setCursor(Qt::PointingHandCursor);
    // clicked comes from the user only, whereas toggled would also follow setChecked in
    // refreshTheme and could switch the theme back.
    connect(m_darkSwitch, &QCheckBox::clicked, this, toggle);
    row->addWidget(m_darkSwitch, 0, Qt::AlignVCenter);
    m_column->addWidget(m_darkRow);
    m_column->addStretch(1);

    m_scroll->setWidget(m_content);
    // Must follow setWidget, which turns the background filling of its widget on.
    m_content->setAutoFillBackground(false);

    connect(&theme, &ThemeProvider::changed, this, &MoreTabScaffold::refreshTheme);
    refreshTheme();
}

// Takes ownership of header and deletes the previous one, so the caller must not delete either;
// nullptr just removes the header. The early return matters: passing the current header again
// would otherwise delete it and then insert it.
void MoreTabScaffold::setHeader(QWidget *header)
{
    if (m_header == header)
        return;
    delete m_header;
    m_header = header;
    if (header) {
        header->setParent(m_content);
        m_column->insertWidget(0, header);
    }
}

void MoreTabScaffold::setContent(const QString &title, const QList<MoreOption> &options)
{
    m_title->setText(title);
    // Equal lists keep their tiles, and with them focus; the title is set either way. The tile
    // count is compared too, so a grid that does not match the stored list is refilled.
    if (options == m_options && m_grid->tiles().size() == options.size())
        return;
    m_options = options;
    m_grid->setOptions(options);
}

QString MoreTabScaffold::title() const
{
    return m_title->text();
}

QString MoreTabScaffold::darkModeSubtitle() const
{
    return m_darkSubtitle->text();
}

void MoreTabScaffold::refreshTheme()
{
    // Any mode other than dark shows as "Off", as does a provider that no longer exists.
    const bool dark = m_theme && m_theme->themeMode() == ThemeMode::dark;
    // The cast holds because the constructor puts only a GlyphSquare in m_darkIcon; the class is
    // local to this file, so the header can name just QWidget.
    static_cast<GlyphSquare *>(m_darkIcon)->setGlyph(dark ? QStringLiteral("moon") : QStringLiteral("sun"));
    m_darkSubtitle->setText(dark ? QStringLiteral("On") : QStringLiteral("Off"));
    // Keeps setChecked from sending toggled to listeners when the switch merely follows the theme.
    const QSignalBlocker blocker(m_darkSwitch);
    m_darkSwitch->setChecked(dark);
    update();
}

// ---- role page ---------------------------------------------------------------------------------

MoreTab::MoreTab(MorePage page, AuthProvider &auth, ThemeProvider &theme, QWidget *parent)
    : QWidget(parent), m_page(page), m_auth(&auth)
{
    setObjectName(morePageName(page));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new MoreTabScaffold(theme, this);
    layout->addWidget(m_scaffold);
    connect(&auth, &AuthProvider::changed, this, [this, &auth] {
        // Once for any number of changes in a row, on a later turn of the event loop; not for
        // a refresh that brought the same user.
        if (auth.user() == m_drawnUser)
            return;
        if (!m_rebuildScheduled) {
            m_rebuildScheduled = true;
            // The queued call is dropped if the tab is destroyed before it runs.
            QMetaObject::invokeMethod(this, &MoreTab::rebuild, Qt::QueuedConnection);
        }
    });
    // Called directly, so the page has its content as soon as it is constructed.
    rebuild();
}

void MoreTab::rebuild()
{
    // Cleared first, so a change that arrives from here on can schedule another rebuild.
    m_rebuildScheduled = false;
    m_drawnUser = m_auth ? m_auth->user() : std::nullopt;
    // Points into the provider's own user and is used only within this call; a missing provider
    // counts as signed out.
    const AppUser *user = m_auth && m_auth->user() ? &*m_auth->user() : nullptr;
    m_scaffold->setContent(moreTitle(m_page), moreOptions(m_page, user));
}

} // namespace qb
