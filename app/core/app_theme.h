#pragma once
// The shared colour palette and the application theme built from a seed colour.
//
// Screens take palette colours directly, picking the light or dark value by
// ThemeProvider::isDark() each time they build:
//     label->setStyleSheet(... Palette::primaryText.pick() ...);
// The theme (AppThemeData) carries the resolved colours and sizes of every standard control
// and turns them into the application's QPalette and one style sheet. Widgets opt into the
// variants through dynamic properties:
//     QPushButton  variant="outlined" | "text", chip="true" (checkable chips),
//                  busy="true" (keeps the seed colour while disabled for a request),
//                  fieldRow="true" (a picker row in the field ground)
//     inputs       error="true" (QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, spin boxes)
//     QLineEdit    fieldFill="true" (the grey field ground instead of the card colour)
//     QCheckBox    switch="true"
//     QFrame       card="true", sheet="true", dialog="true", snackBar="true", appBar="true"
//     QLabel       secondary="true" (hints, captions); appBarTitle="true";
//                  caption="true" (small capital captions above fields)
//     QToolButton  plain="true" (an icon button without ground or border)
//     QListView    cards="true" (rows painted as cards on the page's background)
// Screens take sizes and weights from the type scale (Type), corner radii from Corner, line
// widths from Stroke and paddings from Inset; a widget that needs a style sheet of its own
// builds it with cssColor, cssFont, cssPadding, cssMargin and cssBorder, so no colour or pixel
// size is written out in a screen's style sheet.
// Set them with setStyleProperty so the style is re-applied.

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPalette>
#include <QString>
#include <QVariant>

class QWidget;

namespace qb {

// The process-wide dark flag behind ThemeProvider::isDark(): true exactly while the theme mode
// in force is dark. Only ThemeProvider writes it.
bool processDarkFlag();
void setProcessDarkFlag(bool dark);

// One palette role: its light and its dark value.
struct PaletteColor
{
    QRgb light;
    QRgb dark;

    QColor pick(bool darkValue) const { return QColor::fromRgba(darkValue ? dark : light); }
    // By the process-wide dark flag.
    QColor pick() const;
};

// The palette every screen shares.
struct Palette
{
    // Default seed, accent icons, filled buttons of fixed colour.
    static constexpr PaletteColor brand{0xFF2563EB, 0xFF2563EB};
    // The colour scheme's secondary colour, count badges.
    static constexpr PaletteColor accent{0xFFF97316, 0xFFF97316};
    static constexpr PaletteColor error{0xFFEF4444, 0xFFEF4444};
    static constexpr PaletteColor pageBackground{0xFFF0F4FF, 0xFF151929};
    static constexpr PaletteColor card{0xFFFFFFFF, 0xFF1E2235};
    static constexpr PaletteColor primaryText{0xFF1A1F36, 0xFFE8EDF5};
    // Hints, captions, field labels.
    static constexpr PaletteColor secondaryText{0xFF64748B, 0xFF94A3B8};
    // Borders, dividers.
    static constexpr PaletteColor outline{0xFFE2E8F0, 0xFF2D3748};
    // Custom text fields, picker rows.
    static constexpr PaletteColor fieldFill{0xFFF1F5F9, 0xFF2D3748};
    // Tinted square behind an icon.
    static constexpr PaletteColor iconSquare{0xFFEEF2FF, 0xFF2D3748};
    // Text and icons on filled grounds: the brand colour, the top bar, green and red buttons.
    static constexpr PaletteColor onFill{0xFFFFFFFF, 0xFFFFFFFF};
    // Confirmations and the chat hand-off.
    static constexpr PaletteColor success{0xFF16A34A, 0xFF16A34A};
    // Middling values and driver accounts: amber.
    static constexpr PaletteColor warning{0xFFF59E0B, 0xFFF59E0B};
    // The error box: a pale red ground with a light red border, the same in both themes.
    static constexpr PaletteColor errorGround{0xFFFEE2E2, 0xFFFEE2E2};
    static constexpr PaletteColor errorBorder{0xFFFECACA, 0xFFFECACA};
    // Toast grounds: a failure, refused input and a completed action; the snack bar's action.
    static constexpr PaletteColor toastFailure{0xFFB91C1C, 0xFFB91C1C};
    static constexpr PaletteColor toastRefusal{0xFF92400E, 0xFF92400E};
    static constexpr PaletteColor toastSuccess{0xFF14532D, 0xFF14532D};
    static constexpr PaletteColor snackAction{0xFF93C5FD, 0xFF93C5FD};
    // Loading placeholders: the grey shapes and the edges of the bright band that sweeps them.
    static constexpr PaletteColor placeholder{0xFFE2E8F0, 0xFFE2E8F0};
    static constexpr PaletteColor placeholderBand{0xFFE8EDF5, 0xFFE8EDF5};
    // Drop shadows (taken at a low opacity).
    static constexpr PaletteColor shadow{0xFF000000, 0xFF000000};
};

// A Material 3 colour scheme.
struct ColorScheme
{
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor outline, outlineVariant, shadow, scrim;
    QColor inverseSurface, onInverseSurface, inversePrimary;

    // The tonal-spot scheme of a seed: tonal palettes on the seed's hue (tertiary turned by
    // 60°), each role taken at its standard tone for the brightness.
    static ColorScheme fromSeed(const QColor &seed, bool dark);
};

// A text style of the type scale.
struct TextStyle
{
    int pixelSize = 14;
    int weight = 400; // 100 … 900
    QColor color;
    qreal letterSpacing = 0; // pixels

    // The style on top of a base font (the application font by default), so fallback fonts
    // for emoji and other scripts keep working.
    QFont font(const QFont &base) const;
    QFont font() const;
    // The same style at another pixel size (a figure shrunk to fit, a tile's responsive size).
    TextStyle atSize(int size) const
    {
        TextStyle copy = *this;
        copy.pixelSize = size;
        return copy;
    }
};

// The Material 3 type scale.
struct TypeScale
{
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;
};

// The app's own type scale: the size and weight of every text a screen or a kit widget sets.
// Colours stay with the widget (palette, style sheet) unless a painter uses the style.
struct Type
{
    static const TextStyle display;      // 32, 800: the product name
    static const TextStyle headline;     // 24, 800: page headlines
    static const TextStyle brandTitle;   // 24, 700: the product's or school's name on the splash
    static const TextStyle titleLarge;   // 22, 800: card headings, a person's name
    static const TextStyle sheetTitle;   // 20, 800: the heading of a dialog or sheet form
    static const TextStyle title;        // 18, 800: top bar, form sections, state panels
    static const TextStyle titleHeavy;   // 18, 900: the heading of the birthday card's state panel
    static const TextStyle mapTitle;     // 17, 900: the top bar's title over the vans' live map
    static const TextStyle mapTitleSmall; // 16, 900: the top bar's title over one van's live map
    static const TextStyle dialogTitle;  // 18, 700: the heading of a small dialog
    static const TextStyle panelTitle;   // 17, 700: the empty-list panel
    static const TextStyle figure;       // 16, 900: a number to read out (a phone number)
    static const TextStyle titleMedium;  // 16, 700: big button labels, dialog headings
    static const TextStyle rowTitle;     // 15, 700: the title of a list row
    static const TextStyle cardTitle;    // 15, 800: the heading inside a small card
    static const TextStyle lead;         // 15, 500: the line under a page's headline
    static const TextStyle label;        // 15, 600: setting titles, detail values
    static const TextStyle body;         // 14, 400
    static const TextStyle bodyMedium;   // 14, 500
    static const TextStyle bodyEmphasis; // 14, 600: the title of an option row
    static const TextStyle bodyStrong;   // 14, 700
    static const TextStyle buttonStrong; // 14, 800: labels of coloured buttons
    static const TextStyle small;        // 13, 400: messages, subtitles
    static const TextStyle smallMedium;  // 13, 500: snack bars, file names in dialogs
    static const TextStyle smallStrong;  // 13, 600: the error box, trailing texts
    static const TextStyle smallBold;    // 13, 700: an error line
    static const TextStyle footnote;     // 12, 400: small labels above values
    static const TextStyle caption;      // 12, 600: captions above fields, chips of lists
    static const TextStyle chip;         // 12, 700: a role or status chip
    static const TextStyle fieldMessage; // 12, 500: the message under a field
    static const TextStyle badge;        // 11, 700: count badges
    static const TextStyle badgeSmall;   // 10, 700: the badge of a module tile
    static const TextStyle headerName;   // 20, 800: the signed-in user's name in the home header
    static const TextStyle summaryFigure; // 19, 700: a figure of a summary card
    static const TextStyle statValue;    // 18, 800: the value of a statistics card
    static const TextStyle schoolName;   // 14, 800: the school's name in the sidebar
    static const TextStyle captionMedium; // 12, 500: the line under a name, a statistic's label
    static const TextStyle overline;     // 11, 700, spaced: a small caption over a group
    static const TextStyle tileTitle;    // 800: the title of a tile (size by the tile's width)
    static const TextStyle tileCaption;  // 10, 500: the label of a small summary tile
    static const TextStyle tileDescription; // 10, 400: the description under a tile's title
};

// Corner radii of the shapes screens draw, in logical pixels.
struct Corner
{
    static constexpr int chip = 8;
    static constexpr int button = 10;
    static constexpr int field = 12; // inputs, list rows, tinted icon squares
    static constexpr int card = 14;
    static constexpr int panel = 18;
    static constexpr int sheet = 20;
    static constexpr int large = 24;
    static constexpr int segment = 11;       // a segment inside a rounded bar (the van's detail tabs)
    static constexpr int leadCard = 16;      // a card that leads a page, an alert card (the van's)
    static constexpr int floatingSheet = 22; // the top corners of a panel that rises over a map
};

// Widths of the lines screens draw around and under their shapes, in logical pixels.
struct Stroke
{
    static constexpr qreal hairline = 1; // the outline of a card, a row, a badge or a button
    static constexpr qreal choice = 1.5; // the outline of a choice of status (present, absent …)
    static constexpr qreal tabMark = 3;  // the line under the chosen tab of a bar of tabs
};

// Paddings of the small shapes screens draw (vertical, horizontal), in logical pixels.
struct Inset
{
    static constexpr QMargins chip{12, 4, 12, 4};  // a role or status chip
    static constexpr QMargins pill{18, 8, 18, 8};  // a value shown in a pill (a phone number)
    static constexpr QMargins note{12, 10, 12, 10}; // a text in a tinted panel (a hint, a preview's summary)
    static constexpr QMargins notice{12, 8, 12, 8};  // a one-line notice over a list
    static constexpr QMargins tag{8, 3, 8, 3};       // a small status tag on a card
    static constexpr QMargins badge{8, 2, 8, 2};     // a badge beside a title (a session's "ACTIVE")
    static constexpr QMargins smallButton{12, 5, 12, 5}; // a small button inside a card
    static constexpr QMargins bandButton{10, 6, 10, 6};  // a text button on a coloured band
    static constexpr QMargins barButton{16, 8, 16, 8};   // a button in a bar of actions (the selection's Delete)
    static constexpr QMargins floatingButton{18, 12, 20, 12}; // the floating add button with its label
    static constexpr QMargins segment{10, 8, 10, 8}; // the label of a segment in a rounded bar
    static constexpr QMargins underlinedTab{0, 12, 0, 9}; // the label of a tab marked by a line under it
    static constexpr QMargins underlinedTabGap{12, 0, 12, 0}; // the room beside such a tab (a margin)
};

// color at the given opacity (0 … 1).
QColor withOpacity(QColor color, qreal opacity);

// Style sheet values of theme colours and text styles, for the few widgets that need a style
// sheet of their own: "#2563eb" or "rgba(r, g, b, a)"; "font-size: 14px; font-weight: 700;".
QString cssColor(const QColor &color);
QString cssFont(const TextStyle &style);
// "padding: 4px 12px 4px 12px;"
QString cssPadding(const QMargins &padding);
// "margin: 0px 12px 0px 12px;"
QString cssMargin(const QMargins &margin);
// A line of a border, the value of "border:" or "border-bottom:": "1px solid #e2e8f0".
QString cssBorder(const QColor &color, qreal width = Stroke::hairline);

struct AppThemeData
{
    // Brightness of the theme.
    bool isDark = false;
    QColor seed;
    ColorScheme colorScheme;
    QString fontFamily = QStringLiteral("Inter");
    TypeScale text;

    QColor pageBackground;
    QColor cardColor; // cards, list tiles, bottom sheets, dialogs
    QColor dividerColor;
    QColor primaryText;
    QColor secondaryText;

    struct TopBar
    {
        QColor background, foreground, shadow;
        int iconSize = 22;
        qreal elevation = 0;
        qreal scrolledElevation = 0.5;
        bool centerTitle = false;
        TextStyle title;
    } topBar;

    struct Card
    {
        QColor color, border;
        qreal borderWidth = 1;
        int radius = 14;
        qreal elevation = 0;
        int margin = 0;
    } card;

    struct Input
    {
        struct Border
        {
            QColor color;
            qreal width = 1;
        };
        bool filled = true;
        bool dense = true;
        QColor fill;
        QColor border, focusedBorder, errorBorder;
        qreal borderWidth = 1, focusedBorderWidth = 1.5, errorBorderWidth = 1, focusedErrorBorderWidth = 1.5;
        int radius = 12;
        QMargins padding{14, 13, 14, 13};
        TextStyle label; // label and hint
        int errorMaxLines = 2;

        // The border a field shows in its state.
        Border borderFor(bool focused, bool error) const;
    } input;

    struct Button
    {
        QColor background; // transparent for outlined and text buttons
        QColor foreground;
        QColor border;     // invalid: no border
        qreal borderWidth = 0;
        qreal elevation = 0;
        int horizontalPadding = 20, verticalPadding = 13;
        int radius = 10;
        TextStyle label;
    } filledButton, outlinedButton, textButton;

    struct Chip
    {
        QColor background, selectedBackground, border;
        int horizontalPadding = 12, verticalPadding = 6;
        int radius = 8;
        TextStyle label;
    } chip;

    struct ListTile
    {
        QColor color;
        int radius = 12;
        QMargins padding{16, 4, 16, 4};
    } listTile;

    struct BottomSheet
    {
        QColor color;
        qreal elevation = 8;
        int topRadius = 20; // bottom corners square
    } bottomSheet;

    struct Dialog
    {
        QColor color;
        qreal elevation = 8;
        int radius = 16;
    } dialog;

    struct SnackBar
    {
        bool floating = true;
        QColor background;
        int radius = 10;
        TextStyle text;
    } snackBar;

    struct TabBar
    {
        QColor indicator;
        bool indicatorAsWideAsLabel = true;
        TextStyle selectedLabel, unselectedLabel;
    } tabBar;

    struct Switch
    {
        QColor thumbOn, thumbOff, trackOn, trackOff;
    } switches;

    // The application palette of this theme.
    QPalette toPalette() const;
    // The palette of popup menus (set for the QMenu class): a selected item keeps the text
    // colour on its pale halo. The style sheet leaves menu text to the palette, so an item can
    // carry a colour of its own (ActionMenu's destructive actions).
    QPalette menuPalette() const;
    // One style sheet for the whole application. Writes the few control images it needs (check
    // mark, arrows, switch) into a private cache folder on first use.
    QString styleSheet() const;
};

class AppTheme
{
public:
    static AppThemeData buildLight(const QColor &seed);
    static AppThemeData buildDark(const QColor &seed);

private:
    static AppThemeData build(const ColorScheme &scheme, const QColor &seed, bool isDark = false);
};

// Makes theme the look of the whole application: its palette, the menus' palette and its style
// sheet.
void applyApplicationTheme(const AppThemeData &theme);
// The two palettes alone, without the style sheet.
void applyApplicationPalettes(const AppThemeData &theme);

// Sets a dynamic style property (variant, error, card, ...) and re-applies the style sheet.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

// Colours a widget's text through its own style sheet. A palette colour does not hold: the
// style sheet in force repaints the roles it names, and a label draws in the role its ground
// implies (Text inside a field-coloured ground, ButtonText inside a button), not WindowText.
// Replaces the widget's own style sheet.
void setTextColor(QWidget *widget, const QColor &color);

} // namespace qb
