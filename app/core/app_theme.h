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

// Sets a dynamic style property (variant, error, card, ...) and re-applies the style sheet.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

} // namespace qb
