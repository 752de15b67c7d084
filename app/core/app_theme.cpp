/*
 * Turns one seed colour and a brightness into a full application theme and installs it in Qt.
 * buildLight and buildDark derive a ColorScheme from the seed's hue, lay the seed and some Palette
 * colours over parts of it, and hand it to build, which fills in the colours and text styles of
 * each kind of widget. The resulting AppThemeData holds settled values, which toPalette,
 * menuPalette and styleSheet translate for Qt and applyApplicationTheme installs. The process-wide
 * dark flag is the state they share: build and the pick() without an argument read it, so it has
 * to be set before a theme is built.
 */
#include "core/app_theme.h"
#include "core/font_scale.h"

#include "core/app_log.h"
#include "core/app_style.h"
#include "core/icons.h"
#include "core/private_temp.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QWidget>
#include <QDebug>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {
// Changing the flag recolours nothing by itself: a theme already built keeps the colours it
// picked, so it has to be built and applied again. It is a plain bool without a lock, meant to be
// set and read on one thread.
bool g_dark = false;
} // namespace

bool processDarkFlag()
{
    return g_dark;
}

void setProcessDarkFlag(bool dark)
{
    g_dark = dark;
}

// Reads the flag at the moment of the call. The QColor handed back is a plain value and does not
// follow a later change of the flag.
QColor PaletteColor::pick() const
{
    return pick(processDarkFlag());
}

// ---------------------------------------------------------------------------------------------
// Colour scheme

namespace {

// Undoes the sRGB transfer curve for one channel from 0 to 1: a straight line near black, a power
// curve above it. A channel of 0.5 becomes (0.555 / 1.055)^2.4, about 0.214, so half the channel
// value is far less than half the light.
double toLinear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// CIE L* of a colour: the "tone" of the Material tonal palettes.
double lstar(const QColor &c)
{
    // The three weights add up to 1, so white gives y = 1 and a grey gives the linear value of its
    // own channel.
    const double y = 0.2126 * toLinear(c.redF()) + 0.7152 * toLinear(c.greenF()) + 0.0722 * toLinear(c.blueF());
    // The two branches meet at y = 216/24389, where both give f = 6/29 and so L* = 8. The straight
    // line below that point makes black come out as exactly 0. A mid grey with y = 0.214 has a
    // cube root near 0.598 and an L* of about 53.
    const double f = y > 216.0 / 24389.0 ? std::cbrt(y) : (24389.0 / 27.0 * y + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

// A tonal palette: one hue and saturation, any tone from 0 (black) to 100 (white).
struct TonalPalette
{
    double hue;        // 0 … 1
    double saturation; // 0 … 1

    // Finds the lightness whose measured L* is t while hue and saturation stay as they are. Two
    // palettes asked for the same tone therefore look equally bright, which equal HSL lightness
    // would not give: yellow and blue of one lightness differ widely.
    QColor tone(double t) const
    {
        // Both ends are answered without a search, which also covers a t outside 0 to 100.
        if (t >= 100)
            return QColor(255, 255, 255);
        if (t <= 0)
            return QColor(0, 0, 0);
        // L* grows with HSL lightness for a fixed hue and saturation: search the lightness.
        double lo = 0, hi = 1;
        // lo stays a lightness that is too dark and hi one that is bright enough, or the end of
        // the range. Each pass halves the gap, so 24 passes leave about 0.00000006, far finer than
        // a step of an 8-bit channel. The fixed count also makes the loop end whatever the colour.
        for (int i = 0; i < 24; ++i) {
            const double mid = (lo + hi) / 2;
            // Converted to RGB once: each channel read of an HSL colour converts it again.
            if (lstar(QColor::fromHslF(float(hue), float(saturation), float(mid)).toRgb()) < t)
                lo = mid;
            else
                hi = mid;
        }
        return QColor::fromHslF(float(hue), float(saturation), float((lo + hi) / 2)).toRgb();
    }
};

// Sets the alpha outright and does not multiply it: a colour at 0.5 given 0.85 ends at 0.85.
QColor withAlpha(QColor c, qreal opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// Written as alpha, red, green, blue. The leading FF makes them opaque when they are read through
// QColor::fromRgba, which honours the alpha byte.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kGrey500 = 0xFF9E9E9E;
constexpr QRgb kGrey300 = 0xFFE0E0E0;

} // namespace

// Only the hue of the seed counts here; its saturation and lightness are dropped, so a pale and a
// deep blue of one hue give the same scheme. The builders put the seed itself back as the primary
// colour afterwards.
ColorScheme ColorScheme::fromSeed(const QColor &seed, bool dark)
{
    const QColor hsl = seed.toHsl();
    // Qt reports a hue of -1 for a grey, which has none. It is replaced by 0, so a grey seed gets
    // palettes in the red hue.
    const double hue = hsl.hslHueF() < 0 ? 0.0 : double(hsl.hslHueF());
    // Saturations standing in for the tonal-spot chromas (36, 16, 24, 6 and 8).
    const TonalPalette p{hue, 0.38};
    const TonalPalette s{hue, 0.17};
    // The tertiary hue lies 60 degrees further round the colour circle, and fmod wraps it at the
    // full turn: 330 degrees is 0.917, plus 0.167 makes 1.083, which becomes 0.083 or 30 degrees.
    const TonalPalette t{std::fmod(hue + 60.0 / 360.0, 1.0), 0.25};
    const TonalPalette n{hue, 0.06};
    const TonalPalette nv{hue, 0.09};
    // The error palette is red whatever the seed, so errors keep their meaning in a theme of
    // another hue.
    const TonalPalette e{0.0, 0.75};

    ColorScheme c;
    c.dark = dark;
    // Standard tones of each role: {light, dark}.
    auto role = [dark](const TonalPalette &palette, int lightTone, int darkTone) {
        return palette.tone(dark ? darkTone : lightTone);
    };
    // A colour and its "on" partner sit far apart in tone so that text on it stays legible: 40
    // under 100 in light, 80 under 20 in dark. The containers do the same with 90 and 10, or 30
    // and 90. Changing one tone of a pair means checking the other.
    c.primary = role(p, 40, 80);
    c.onPrimary = role(p, 100, 20);
    c.primaryContainer = role(p, 90, 30);
    c.onPrimaryContainer = role(p, 10, 90);
    c.secondary = role(s, 40, 80);
    c.onSecondary = role(s, 100, 20);
    c.secondaryContainer = role(s, 90, 30);
    c.onSecondaryContainer = role(s, 10, 90);
    c.tertiary = role(t, 40, 80);
    c.onTertiary = role(t, 100, 20);
    c.tertiaryContainer = role(t, 90, 30);
    c.onTertiaryContainer = role(t, 10, 90);
    c.error = role(e, 40, 80);
    c.onError = role(e, 100, 20);
    c.errorContainer = role(e, 90, 30);
    c.onErrorContainer = role(e, 10, 90);
    // The surfaces run in opposite directions: from the lowest container to the highest, the tone
    // falls from 100 to 90 in light and rises from 4 to 22 in dark. A higher container is thus
    // darker in a light theme and lighter in a dark one.
    c.surface = role(n, 98, 6);
    c.onSurface = role(n, 10, 90);
    c.onSurfaceVariant = role(nv, 30, 80);
    c.surfaceContainerLowest = role(n, 100, 4);
    c.surfaceContainerLow = role(n, 96, 10);
    c.surfaceContainer = role(n, 94, 12);
    c.surfaceContainerHigh = role(n, 92, 17);
    c.surfaceContainerHighest = role(n, 90, 22);
    c.outline = role(nv, 50, 60);
    c.outlineVariant = role(nv, 80, 30);
    c.shadow = QColor(0, 0, 0);
    c.scrim = QColor(0, 0, 0);
    // Ground and text of the opposite brightness: tone 20 under 95 in light, 90 under 20 in dark.
    // The snack bar and the tooltips use this pair to stand out from the page.
    c.inverseSurface = role(n, 20, 90);
    c.onInverseSurface = role(n, 95, 20);
    c.inversePrimary = role(p, 80, 40);
    return c;
}

// ---------------------------------------------------------------------------------------------
// Text

QFont TextStyle::font(const QFont &base) const
{
    // Starting from a copy of base keeps its family and its other attributes. The colour of the
    // style is not part of a QFont, so the caller has to apply it separately.
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    // A spacing of 0 means "not set" here: spacing that base already has stays as it was.
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// Takes the application font as it is now; a font made before the application font changes keeps
// the old family.
QFont TextStyle::font() const
{
    return font(QApplication::font());
}

// A QFont carries its size either in points or in pixels, and the one not in use reads as -1. The
// size is scaled in the unit the font was set in. 13 px times 1.1 is 14.3 and rounds to 14; the
// floor of 1 keeps a tiny factor from producing a pixel size of 0, which Qt refuses. A font with
// neither size comes back unchanged.
QFont scaledFont(const QFont &font, qreal factor)
{
    QFont scaled = font;
    if (font.pointSizeF() > 0)
        scaled.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        scaled.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    return scaled;
}

// The columns are pixel size, weight, colour and letter spacing. The empty braces leave an invalid
// colour, so these styles fix the shape of the text and leave its colour to the place that uses
// them.
const TextStyle Type::display{32, 800, {}, 0};
const TextStyle Type::headline{24, 800, {}, 0};
const TextStyle Type::brandTitle{24, 700, {}, 0};
const TextStyle Type::titleLarge{22, 800, {}, 0};
const TextStyle Type::sheetTitle{20, 800, {}, 0};
const TextStyle Type::title{18, 800, {}, 0};
const TextStyle Type::titleHeavy{18, 900, {}, 0};
const TextStyle Type::mapTitle{17, 900, {}, 0};
const TextStyle Type::mapTitleSmall{16, 900, {}, 0};
const TextStyle Type::dialogTitle{18, 700, {}, 0};
const TextStyle Type::panelTitle{17, 700, {}, 0};
const TextStyle Type::figure{16, 900, {}, 0.5};
const TextStyle Type::titleMedium{16, 700, {}, 0};
const TextStyle Type::rowTitle{15, 700, {}, 0};
const TextStyle Type::cardTitle{15, 800, {}, 0};
const TextStyle Type::lead{15, 500, {}, 0};
const TextStyle Type::label{15, 600, {}, 0};
const TextStyle Type::body{14, 400, {}, 0};
const TextStyle Type::bodyMedium{14, 500, {}, 0};
const TextStyle Type::bodyEmphasis{14, 600, {}, 0};
const TextStyle Type::bodyStrong{14, 700, {}, 0};
const TextStyle Type::buttonStrong{14, 800, {}, 0};
const TextStyle Type::small{13, 400, {}, 0};
const TextStyle Type::smallMedium{13, 500, {}, 0};
const TextStyle Type::smallStrong{13, 600, {}, 0};
const TextStyle Type::smallBold{13, 700, {}, 0};
const TextStyle Type::footnote{12, 400, {}, 0};
const TextStyle Type::caption{12, 600, {}, 0};
const TextStyle Type::chip{12, 700, {}, 0};
const TextStyle Type::fieldMessage{12, 500, {}, 0};
const TextStyle Type::badge{11, 700, {}, 0};
const TextStyle Type::badgeSmall{10, 700, {}, 0};
const TextStyle Type::headerName{20, 800, {}, 0};
const TextStyle Type::summaryFigure{19, 700, {}, 0};
const TextStyle Type::statValue{18, 800, {}, 0};
const TextStyle Type::schoolName{14, 800, {}, 0};
const TextStyle Type::captionMedium{12, 500, {}, 0};
const TextStyle Type::overline{11, 700, {}, 0.6};
const TextStyle Type::tileTitle{13, 800, {}, 0};
const TextStyle Type::tileCaption{10, 500, {}, 0};
const TextStyle Type::tileDescription{10, 400, {}, 0};

// CSS names the sides clockwise from the top, while the QMargins constructor starts at the left.
// QMargins(1, 2, 3, 4) therefore becomes "padding: 2px 3px 4px 1px;".
QString cssPadding(const QMargins &p)
{
    return QStringLiteral("padding: %1px %2px %3px %4px;").arg(p.top()).arg(p.right()).arg(p.bottom()).arg(p.left());
}

// Uses the same clockwise order of sides as cssPadding.
QString cssMargin(const QMargins &m)
{
    return QStringLiteral("margin: %1px %2px %3px %4px;").arg(m.top()).arg(m.right()).arg(m.bottom()).arg(m.left());
}

// Returns the bare value, without a property name or a semicolon, so it can follow "border:" as
// well as "border-bottom:". A width of 1.5 in an opaque #112233 gives "1.5px solid #112233".
QString cssBorder(const QColor &color, qreal width)
{
    return QStringLiteral("%1px solid %2").arg(QString::number(width), cssColor(color));
}

// The colour is left out too, so a caller who needs it adds a rule of its own with cssColor.
QString cssFont(const TextStyle &style)
{
    // Style sheets know no letter spacing; a style that needs it is set as a font.
    return QStringLiteral("font-size: %1px; font-weight: %2;").arg(style.pixelSize).arg(style.weight);
}

namespace {

TextStyle style(int pixelSize, int weight, const QColor &color, qreal letterSpacing = 0)
{
    return TextStyle{pixelSize, weight, color, letterSpacing};
}

// The display and body styles take the first colour, the headline, title and label styles the
// second. build passes its primary text colour and the onSurface of the scheme. A negative spacing
// draws the letters closer together.
TypeScale typeScale(const QColor &bodyColor, const QColor &otherColor)
{
    TypeScale t;
    t.displayLarge = style(57, 400, bodyColor, -0.25);
    t.displayMedium = style(45, 400, bodyColor);
    t.displaySmall = style(36, 400, bodyColor);
    t.headlineLarge = style(32, 400, otherColor);
    t.headlineMedium = style(28, 400, otherColor);
    t.headlineSmall = style(24, 400, otherColor);
    t.titleLarge = style(22, 400, otherColor);
    t.titleMedium = style(16, 500, otherColor, 0.15);
    t.titleSmall = style(14, 500, otherColor, 0.1);
    t.bodyLarge = style(16, 400, bodyColor, 0.5);
    t.bodyMedium = style(14, 400, bodyColor, 0.25);
    t.bodySmall = style(12, 400, bodyColor, 0.4);
    t.labelLarge = style(14, 500, otherColor, 0.1);
    t.labelMedium = style(12, 500, otherColor, 0.5);
    t.labelSmall = style(11, 500, otherColor, 0.5);
    return t;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Builders

AppThemeData AppTheme::buildLight(const QColor &seed)
{
    ColorScheme scheme = ColorScheme::fromSeed(seed, false);
    // The scheme's own primary is a muted tone of the seed's hue; this puts the exact seed in its
    // place. onPrimary stays as derived, which is white in a light scheme.
    scheme.primary = seed;
    scheme.secondary = Palette::accent.pick(false);
    scheme.surface = QColor::fromRgba(kWhite);
    // Picked by the process-wide flag, unlike the fixed light picks beside it. It so equals the
    // pageBackground that build chooses for a light theme, which follows the same flag.
    scheme.surfaceContainerHighest = Palette::pageBackground.pick();
    scheme.error = Palette::error.pick(false);
    return build(scheme, seed, false);
}

AppThemeData AppTheme::buildDark(const QColor &seed)
{
    ColorScheme scheme = ColorScheme::fromSeed(seed, true);
    // Only the primary of the scheme is translucent. The buttons, bars and focus borders that
    // build sets use the seed argument, which is passed on unchanged.
    scheme.primary = withAlpha(seed, 0.85);
    scheme.secondary = Palette::accent.pick(true);
    scheme.surface = Palette::card.pick(true);
    scheme.surfaceContainerHighest = Palette::pageBackground.pick(true);
    scheme.error = Palette::error.pick(true);
    return build(scheme, seed, true);
}

// Of the scheme, build itself reads onSurface, inverseSurface and onInverseSurface, and otherwise
// stores it for users of colorScheme. The other colours come from Palette, the seed and white, so
// a change to a scheme role does not by itself recolour a button or a card.
AppThemeData AppTheme::build(const ColorScheme &scheme, const QColor &seed, bool isDark)
{
    // The card surface and the input fill follow the theme's own brightness; every other
    // light/dark choice also turns dark while the process-wide dark flag is set.
    const bool dark = isDark || processDarkFlag();
    const QColor white = QColor::fromRgba(kWhite);

    // Members not assigned below, such as the border widths that borderFor returns, take their
    // values from the declaration of AppThemeData.
    AppThemeData t;
    t.isDark = isDark;
    t.seed = seed;
    t.colorScheme = scheme;

    // The parts further down copy cardColor, dividerColor and the text colours, so these
    // assignments have to stay ahead of them.
    t.pageBackground = Palette::pageBackground.pick(dark);
    t.cardColor = Palette::card.pick(isDark);
    t.dividerColor = Palette::outline.pick(dark);
    t.primaryText = Palette::primaryText.pick(dark);
    t.secondaryText = Palette::secondaryText.pick(dark);
    t.text = typeScale(t.primaryText, scheme.onSurface);

    // styleSheet reads only colours from the widget parts. Sizes, weights and paddings, such as
    // the 18px and 800 of this title, are written out again as text in kStyleSheet, so a change
    // has to be made in both places.
    t.topBar.background = seed;
    t.topBar.foreground = white;
    t.topBar.shadow = withAlpha(seed, 0.3);
    t.topBar.title = style(18, 800, white, -0.3);

    t.card.color = t.cardColor;
    t.card.border = t.dividerColor;

    t.input.fill = Palette::card.pick(isDark);
    t.input.border = t.dividerColor;
    t.input.focusedBorder = seed;
    // styleSheet uses this colour wherever the sheet says {error}, the outlined danger button
    // included. colorScheme.error is separate and reaches Qt as the BrightText of the palette.
    t.input.errorBorder = Palette::error.pick(dark);
    t.input.label = style(13, 400, t.secondaryText);

    t.filledButton.background = seed;
    t.filledButton.foreground = white;
    t.filledButton.label = style(14, 700, white);

    t.outlinedButton.background = Qt::transparent;
    t.outlinedButton.foreground = seed;
    t.outlinedButton.border = seed;
    t.outlinedButton.borderWidth = 1;
    t.outlinedButton.label = style(14, 600, seed);

    t.textButton.background = Qt::transparent;
    t.textButton.foreground = seed;
    t.textButton.horizontalPadding = 12;
    t.textButton.verticalPadding = 8;
    t.textButton.label = style(14, 600, seed);

    // Serves for more than chips: styleSheet also fills {fieldFill} with it, for picker rows,
    // table headers, alternate rows and progress bars, and toPalette uses it as AlternateBase.
    t.chip.background = Palette::fieldFill.pick(dark);
    // A faint tint of the seed reads on a light chip; on the dark chip ground the same tint sinks
    // below the unselected chips, so the dark theme lays a stronger tint over the chip's own
    // ground and the selected chip stands out from the others as much as it does in light.
    if (dark) {
        const QColor under = Palette::fieldFill.pick(true);
        // Mixes six parts of the chip ground with four parts of the seed, channel by channel: a
        // ground of 40 and a seed of 200 give 24 + 80 = 104. The result is opaque, so it looks the
        // same whatever lies behind the chip.
        const auto blend = [&](int a, int b) { return int(std::lround(a * 0.6 + b * 0.4)); };
        t.chip.selectedBackground = QColor(blend(under.red(), seed.red()), blend(under.green(), seed.green()),
                                           blend(under.blue(), seed.blue()));
    } else {
        // This one is translucent, so the visible colour depends on what is painted beneath the
        // chip.
        t.chip.selectedBackground = withAlpha(seed, 0.15);
    }
    t.chip.border = t.dividerColor;
    t.chip.label = style(12, 600, t.primaryText);

    t.listTile.color = t.cardColor;
    t.bottomSheet.color = t.cardColor;
    t.dialog.color = t.cardColor;

    t.snackBar.background = scheme.inverseSurface;
    t.snackBar.text = style(13, 500, scheme.onInverseSurface);

    t.tabBar.indicator = white;
    t.tabBar.selectedLabel = style(13, 700, white);
    t.tabBar.unselectedLabel = style(13, 500, withAlpha(white, 0.7));

    t.switches.thumbOn = seed;
    // The off state uses fixed greys in both brightnesses; the on state follows the seed.
    t.switches.thumbOff = QColor::fromRgba(kGrey500);
    t.switches.trackOn = withAlpha(seed, 0.3);
    t.switches.trackOff = QColor::fromRgba(kGrey300);
    return t;
}

// An error outranks the focus in choosing the colour, and the focus then only decides the width: a
// focused field with an error gets errorBorder at focusedErrorBorderWidth, so the error stays
// visible while the user types.
AppThemeData::Input::Border AppThemeData::Input::borderFor(bool focused, bool error) const
{
    if (error)
        return {errorBorder, focused ? focusedErrorBorderWidth : errorBorderWidth};
    if (focused)
        return {focusedBorder, focusedBorderWidth};
    return {border, borderWidth};
}

// ---------------------------------------------------------------------------------------------
// Palette and style sheet

QPalette AppThemeData::toPalette() const
{
    QPalette p;
    // QPalette::All writes the active, inactive and disabled groups at once. A colour meant for
    // disabled widgets alone has to be set after these calls, or it would be overwritten.
    auto set = [&p](QPalette::ColorRole role, const QColor &color) { p.setColor(QPalette::All, role, color); };
    set(QPalette::Window, pageBackground);
    set(QPalette::WindowText, primaryText);
    set(QPalette::Base, input.fill);
    set(QPalette::AlternateBase, chip.background);
    set(QPalette::Text, primaryText);
    set(QPalette::PlaceholderText, secondaryText);
    set(QPalette::Button, cardColor);
    set(QPalette::ButtonText, primaryText);
    set(QPalette::BrightText, colorScheme.error);
    set(QPalette::ToolTipBase, colorScheme.inverseSurface);
    set(QPalette::ToolTipText, colorScheme.onInverseSurface);
    set(QPalette::Highlight, seed);
    set(QPalette::HighlightedText, QColor::fromRgba(kWhite));
    set(QPalette::Link, seed);
    set(QPalette::LinkVisited, seed.darker(120));
    set(QPalette::Light, cardColor.lighter(110));
    set(QPalette::Midlight, cardColor);
    set(QPalette::Mid, dividerColor);
    set(QPalette::Dark, secondaryText);
    set(QPalette::Shadow, QColor(0, 0, 0));
    // Disabled text is the normal text colour at 38 percent, so it fades towards whatever ground
    // it stands on in either brightness. The sheet's {disabledFg} uses the same strength.
    const QColor disabled = withAlpha(primaryText, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// A menu marks its selected item with a pale tint of the seed, not with the solid seed. The white
// HighlightedText of toPalette would be hard to read on it, so the normal text colour takes its
// place. The text colour comes from here because the sheet sets none for QMenu::item.
QPalette AppThemeData::menuPalette() const
{
    QPalette p = toPalette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::All, role, primaryText);
    // The loop above wrote all groups, the disabled one included, so the faded colour has to be
    // set again. HighlightedText is part of the list so that a disabled item stays faded while it
    // is selected.
    const QColor disabled = withAlpha(primaryText, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

// Replaces the alpha as withAlpha does. The colour comes by value, so the caller's own is left
// alone.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// The alpha is written from 0 to 255, as Qt style sheets read it, and not from 0 to 1 as in web
// CSS. White at 0.15 opacity becomes "rgba(255, 255, 255, 38)"; an opaque colour becomes plain
// "#ffffff".
QString cssColor(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

namespace {

QString css(const QColor &c)
{
    return cssColor(c);
}

// Runs from 0 for black to 1 for white and ignores alpha, so contrastOf judges a translucent
// colour as if it were opaque.
double relativeLuminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the two colours does not matter. Black against white gives 1.05 / 0.05 = 21, the
// highest ratio, and two equal colours give 1, the lowest.
double contrastOf(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// ink as text on ground: unchanged when it reads at 4.5:1 (with a little to spare for the
// smoothed edges of small glyphs), else lightened on a dark ground or darkened on a light one
// until it does.
QColor readableOn(QColor ink, const QColor &ground)
{
    // A luminance of about 0.18 is where black and white text contrast equally with the ground, at
    // roughly 4.6:1. Below it, lightening the ink has more room to gain contrast; above it,
    // darkening has.
    const bool darkGround = relativeLuminance(ground) < 0.18;
    // Each step changes the brightness by about 6 percent. The limit of 40 is needed because the
    // target can be out of reach: a ground near the 0.18 mark allows no ink more than about 4.6,
    // and a pure black ink stays black, since lighter() multiplies its value of 0.
    for (int step = 0; step < 40 && contrastOf(ink, ground) < 4.8; ++step)
        ink = darkGround ? ink.lighter(106) : ink.darker(106);
    return ink;
}

// The folder of the control images: "theme" in the per-user cache folder, else in the private
// per-user temporary folder; empty when neither can be made.
QString themeImageFolder()
{
    // Qt returns an empty string when it knows no such location, and the temporary folder is tried
    // then, as it is when the folder cannot be made.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty()) {
        const QString folder = cache + QStringLiteral("/theme");
        // mkpath also succeeds when the folder already exists, so later runs come through here as
        // well.
        if (QDir().mkpath(folder)) {
            // Limits the folder to its owner. The execute right has to be among them, as without
            // it the files inside could not be opened on Unix.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return folder;
        }
    }
    const QString temp = privateTempFolder();
    if (temp.isEmpty())
        return {};
    // The path ends up inside url("…") in a style sheet, where a backslash starts an escape, so it
    // has to use forward slashes.
    const QString folder = QDir::fromNativeSeparators(temp) + QStringLiteral("/theme");
    return QDir().mkpath(folder) ? folder : QString();
}

// Style sheets reach images only through file names: the few control images are written
// once into a private cache folder, named by their content.
QString controlImage(const QString &name, const QByteArray &svg)
{
    // "none" is a valid value for image, so a picture that is missing or cannot be written costs
    // the control its picture while the rest of the sheet still applies.
    if (svg.isEmpty())
        return QStringLiteral("none");
    const QString folder = themeImageFolder();
    if (folder.isEmpty()) {
        qCDebug(qb::appLog) << "No folder for the theme images";
        return QStringLiteral("none");
    }
    // The colours are part of the SVG text, so another seed or brightness yields another hash and
    // another file name. A file that exists under its name is therefore taken as current and not
    // rewritten, and a picture Qt has cached by name cannot be a stale one. Files of earlier
    // themes stay in the folder.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(svg, QCryptographicHash::Sha1).toHex().left(12));
    const QString path = folder + QLatin1Char('/') + name + QLatin1Char('-') + hash + QStringLiteral(".svg");
    if (!QFile::exists(path)) {
        // QSaveFile writes to a temporary file and renames it in commit(), so a write that breaks
        // off leaves nothing under path. That matters because the mere existence of path counts as
        // a finished image.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size() || !file.commit()) {
            qCDebug(qb::appLog).noquote() << "Theme image not written:" << path;
            return QStringLiteral("none");
        }
    }
    return QStringLiteral("url(\"%1\")").arg(path);
}

// The track's alpha goes into fill-opacity because the #rrggbb name drops it; the thumb is drawn
// opaque. With a radius of 9, the thumb spans 17 to 35 when on and 1 to 19 when off, inside the
// width of 36. The size of 36 by 20 matches the switch indicator in the sheet.
QByteArray switchSvg(const QColor &track, const QColor &thumb, bool on)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"36\" height=\"20\" viewBox=\"0 0 36 20\">"
                          "<rect x=\"1\" y=\"3\" width=\"34\" height=\"14\" rx=\"7\" fill=\"%1\" fill-opacity=\"%2\"/>"
                          "<circle cx=\"%3\" cy=\"10\" r=\"9\" fill=\"%4\"/></svg>")
        .arg(track.name(QColor::HexRgb))
        .arg(track.alphaF(), 0, 'f', 3)
        .arg(on ? 26 : 10)
        .arg(thumb.name(QColor::HexRgb))
        .toUtf8();
}

// The four border states of a group of input widgets. The style sheet engine draws whole
// pixels, so the 1.5 px focused borders are drawn 2 px wide with one pixel less padding, and
// the text does not move when the focus arrives.
QString inputStates(const QString &selectors, int rightPadding)
{
    QStringList idle, focus, error, errorFocus;
    // Each selector needs its own suffix: "QLineEdit, QTextEdit" has to become "QLineEdit:focus,
    // QTextEdit:focus". A suffix added to the whole list would apply to its last entry alone.
    for (const QString &s : selectors.split(QLatin1Char(','))) {
        const QString sel = s.trimmed();
        idle << sel;
        focus << sel + QStringLiteral(":focus");
        error << sel + QStringLiteral("[error=\"true\"]");
        errorFocus << sel + QStringLiteral("[error=\"true\"]:focus");
    }
    // Border and padding add up to the same in both states: 1 + 14 without focus and 2 + 13 with
    // it, 15 px each. rightPadding is therefore the value without focus.
    const QString right = QString::number(rightPadding);
    const QString rightFocused = QString::number(rightPadding - 1);
    return QStringLiteral("%1 { border: 1px solid {outline}; padding: 13px %5px 13px 14px; }\n"
                          "%2 { border: 2px solid {seed}; padding: 12px %6px 12px 13px; }\n"
                          "%3 { border: 1px solid {error}; padding: 13px %5px 13px 14px; }\n"
                          "%4 { border: 2px solid {error}; padding: 12px %6px 12px 13px; }\n")
        .arg(idle.join(QStringLiteral(", ")), focus.join(QStringLiteral(", ")), error.join(QStringLiteral(", ")),
             errorFocus.join(QStringLiteral(", ")), right, rightFocused);
}

// A placeholder hugs its name, as in {card}, while the brace that opens a rule is followed by a
// space, so replacing does not touch the rules. Every placeholder needs an entry in styleSheet, or
// it stays in the text as an error. Of two rules of equal weight the later one wins: the
// leadingIcon rules have to come after {inputStates} to keep their left padding of 44 px, or 43
// with focus.
const char *const kStyleSheet = R"(
QToolTip { background: {tooltipBg}; color: {tooltipFg}; border: none; border-radius: 6px; padding: 6px 8px; }
QDialog { background: {card}; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }
QLabel[secondary="true"] { color: {secondaryText}; font-size: 13px; }
QFrame[frameShape="HLine"] { border: none; background: {outline}; min-height: 1px; max-height: 1px; }
QFrame[frameShape="VLine"] { border: none; background: {outline}; min-width: 1px; max-width: 1px; }

QFrame[card="true"] { background: {card}; border: 1px solid {outline}; border-radius: 14px; }
QFrame[sheet="true"] { background: {card}; border: none; border-top-left-radius: 20px; border-top-right-radius: 20px; border-bottom-left-radius: 0px; border-bottom-right-radius: 0px; }
QFrame[dialog="true"] { background: {card}; border: none; border-radius: 16px; }
QFrame[snackBar="true"] { background: {snackBg}; border: none; border-radius: 10px; }
QFrame[snackBar="true"] QLabel { color: {snackFg}; background: transparent; font-size: 13px; font-weight: 500; }

QFrame[appBar="true"], QWidget#appBar { background: {seed}; border: none; }
QFrame[appBar="true"] QLabel, QWidget#appBar QLabel { color: #ffffff; background: transparent; }
QLabel[appBarTitle="true"] { color: #ffffff; font-size: 18px; font-weight: 800; }
QFrame[appBar="true"] QToolButton, QWidget#appBar QToolButton { color: #ffffff; background: transparent; border: none; border-radius: 6px; padding: 6px; }
QFrame[appBar="true"] QToolButton:hover, QWidget#appBar QToolButton:hover { background: rgba(255, 255, 255, 31); }

QPushButton { background: {seed}; color: #ffffff; border: none; border-radius: 10px; padding: 13px 20px; font-size: 14px; font-weight: 700; }
QPushButton:hover { background: {seedHover}; }
QPushButton:pressed { background: {seedPressed}; }
QPushButton:disabled { background: {disabledBg}; color: {disabledFg}; }
QPushButton[variant="outlined"] { background: transparent; color: {seedInk}; border: 1px solid {seed}; font-weight: 600; }
QPushButton[variant="outlined"]:hover, QPushButton[variant="text"]:hover { background: {seedHalo}; }
QPushButton[variant="outlined"]:disabled { background: transparent; color: {disabledFg}; border-color: {disabledBg}; }
QPushButton[variant="outlinedDanger"] { background: transparent; color: {errorInk}; border: 1px solid {error}; font-weight: 600; }
QPushButton[variant="text"] { background: transparent; color: {seedInk}; border: none; padding: 8px 12px; font-weight: 600; }
QPushButton[variant="text"]:disabled { background: transparent; color: {disabledFg}; }
QPushButton[chip="true"] { background: {chipBg}; color: {text}; border: 1px solid {outline}; border-radius: 8px; padding: 6px 12px; font-size: 12px; font-weight: 600; }
QPushButton[chip="true"]:hover { background: {chipBg}; }
QPushButton[chip="true"]:checked { background: {chipSelected}; }
QPushButton[busy="true"]:disabled { background: {seed}; color: #ffffff; }
/* A picker row stands as high as a text field: 48 with its border. */
QPushButton[fieldRow="true"] { background: {fieldFill}; color: {text}; border: 1px solid {outline}; border-radius: 12px; padding: 0px 12px; min-height: 46px; text-align: left; font-size: 14px; font-weight: 400; }
QPushButton[fieldRow="true"]:hover { background: {fieldFill}; border-color: {secondaryText}; }
QPushButton[fieldRow="true"]:focus { border: 2px solid {seed}; }
QPushButton[fieldRow="true"]:disabled { background: {fieldFill}; color: {disabledFg}; }
QPushButton[fieldRow="true"][error="true"] { border: 1px solid {error}; }
QPushButton[fieldRow="true"][error="true"]:focus { border: 2px solid {error}; }
QToolButton[plain="true"] { border: none; background: transparent; padding: 0px; }
/* A raised tool button shows a halo of the text colour on hover, on any ground (the native
   panel is a card-coloured square that hides a light icon). */
QToolButton[autoRaise="true"]:hover, QToolButton[autoRaise="true"]:pressed { background: {hoverHalo}; border: none; border-radius: 6px; }
QLabel[caption="true"] { color: {secondaryText}; font-size: 12px; font-weight: 600; }

QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QAbstractSpinBox { background: {fill}; color: {text}; border-radius: 12px; font-size: 14px; selection-background-color: {seed}; selection-color: #ffffff; }
{inputStates}
QLineEdit[fieldFill="true"] { background: {fieldFill}; }
QLineEdit { lineedit-password-character: 8226; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled, QAbstractSpinBox:disabled { color: {disabledFg}; }
QComboBox[leadingIcon="true"] { padding-left: 44px; }
QComboBox[leadingIcon="true"]:focus { padding-left: 43px; }
/* Drop-downs open as a list below the field (not a menu over it), their choices a comfortable line each. */
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView::item { min-height: 32px; padding: 0px 8px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px; border: none; }
QComboBox::down-arrow { image: {chevronDown}; width: 16px; height: 16px; }
QComboBox QAbstractItemView { background: {card}; color: {text}; border: 1px solid {outline}; selection-background-color: {seedSelection}; selection-color: {text}; outline: 0px; padding: 4px; }
QAbstractSpinBox::up-button { subcontrol-origin: border; subcontrol-position: top right; width: 24px; border: none; background: transparent; margin-top: 6px; }
QAbstractSpinBox::down-button { subcontrol-origin: border; subcontrol-position: bottom right; width: 24px; border: none; background: transparent; margin-bottom: 6px; }
QAbstractSpinBox::up-arrow { image: {chevronUp}; width: 12px; height: 12px; }
QAbstractSpinBox::down-arrow { image: {chevronDown}; width: 12px; height: 12px; }

QCheckBox, QRadioButton { color: {text}; spacing: 8px; }
QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid {secondaryText}; border-radius: 4px; background: transparent; }
QCheckBox::indicator:checked { background: {seed}; border-color: {seed}; image: {check}; }
QCheckBox::indicator:disabled { border-color: {disabledBg}; }
QCheckBox[switch="true"]::indicator { width: 36px; height: 20px; border: none; border-radius: 0px; background: transparent; image: {switchOff}; }
QCheckBox[switch="true"]::indicator:checked { background: transparent; image: {switchOn}; }

/* Tab bars continue the top bar. Tabs keep their natural width, so the indicator is as wide as the label. */
QTabWidget::pane { border: none; }
QTabBar { background: {seed}; qproperty-drawBase: 0; qproperty-expanding: 0; }
QTabBar::tab { background: transparent; color: {tabUnselected}; font-size: 13px; font-weight: 500; border: none; border-bottom: 2px solid transparent; padding: 12px 0px 10px 0px; margin: 0px 12px; }
QTabBar::tab:selected { color: #ffffff; font-weight: 700; border-bottom: 2px solid #ffffff; }
QTabBar::tab:hover:!selected { color: #ffffff; }

/* Menu texts come from the menu palette, so one item can carry a colour of its own. */
QMenu { background: {card}; border: 1px solid {outline}; padding: 6px 0px; }
QMenu::item { background: transparent; padding: 8px 24px 8px 16px; }
QMenu::item:selected { background: {seedSelection}; }
QMenu::separator { height: 1px; background: {outline}; margin: 4px 0px; }

QListView, QTreeView, QTableView { background: {card}; color: {text}; border: none; outline: 0px; alternate-background-color: {fieldFill}; selection-background-color: {seedSelection}; selection-color: {text}; gridline-color: {outline}; }
QListView[cards="true"] { background: transparent; selection-background-color: transparent; }
QListView[cards="true"] > QWidget#qt_scrollarea_viewport { background: transparent; }
QHeaderView::section { background: {fieldFill}; color: {secondaryText}; border: none; border-bottom: 1px solid {outline}; padding: 8px; font-weight: 600; }
QProgressBar { background: {fieldFill}; color: {text}; border: none; border-radius: 4px; text-align: center; }
QProgressBar::chunk { background: {seed}; border-radius: 4px; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }
QScrollBar[sheetCorner="true"]:vertical { margin-top: 20px; }
QScrollBar::handle:vertical { background: {scrollHandle}; min-height: 32px; border-radius: 3px; margin: 2px; }
QScrollBar::handle:horizontal { background: {scrollHandle}; min-width: 32px; border-radius: 3px; margin: 2px; }
QScrollBar::handle:hover { background: {secondaryText}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

} // namespace

// Building the text also writes the control images to disk when they are not there yet, so the
// call can touch the file system.
QString AppThemeData::styleSheet() const
{
    const QColor white = QColor::fromRgba(kWhite);
    // The inputs come in two groups because combo and spin boxes need 32 px on the right, to keep
    // their text clear of the 24 px wide arrow area; plain text fields need just 14.
    const QHash<QString, QString> values = {
        {QStringLiteral("inputStates"),
         inputStates(QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit"), 14) +
             inputStates(QStringLiteral("QComboBox, QAbstractSpinBox"), 32)},
        {QStringLiteral("seed"), css(seed)},
        // The labels of outlined and text buttons, which stand on the card.
        {QStringLiteral("seedInk"), css(readableOn(seed, cardColor))},
        {QStringLiteral("errorInk"), css(readableOn(input.errorBorder, cardColor))},
        {QStringLiteral("seedHover"), css(seed.darker(110))},
        {QStringLiteral("seedPressed"), css(seed.darker(125))},
        {QStringLiteral("seedHalo"), css(withAlpha(seed, 0.08))},
        {QStringLiteral("seedSelection"), css(withAlpha(seed, 0.15))},
        {QStringLiteral("hoverHalo"), css(withAlpha(primaryText, 0.12))},
        {QStringLiteral("card"), css(cardColor)},
        {QStringLiteral("fill"), css(input.fill)},
        {QStringLiteral("fieldFill"), css(chip.background)},
        {QStringLiteral("outline"), css(dividerColor)},
        {QStringLiteral("text"), css(primaryText)},
        {QStringLiteral("secondaryText"), css(secondaryText)},
        {QStringLiteral("error"), css(input.errorBorder)},
        {QStringLiteral("disabledBg"), css(withAlpha(primaryText, 0.12))},
        {QStringLiteral("disabledFg"), css(withAlpha(primaryText, 0.38))},
        {QStringLiteral("chipBg"), css(chip.background)},
        {QStringLiteral("chipSelected"), css(chip.selectedBackground)},
        {QStringLiteral("snackBg"), css(snackBar.background)},
        {QStringLiteral("snackFg"), css(snackBar.text.color)},
        {QStringLiteral("tooltipBg"), css(colorScheme.inverseSurface)},
        {QStringLiteral("tooltipFg"), css(colorScheme.onInverseSurface)},
        {QStringLiteral("tabUnselected"), css(tabBar.unselectedLabel.color)},
        {QStringLiteral("scrollHandle"), css(withAlpha(secondaryText, 0.5))},
        {QStringLiteral("check"), controlImage(QStringLiteral("check"), icons::coloredSvg(QStringLiteral("check"), white))},
        {QStringLiteral("chevronDown"),
         controlImage(QStringLiteral("chevron-down"), icons::coloredSvg(QStringLiteral("chevron-down"), secondaryText))},
        {QStringLiteral("chevronUp"),
         controlImage(QStringLiteral("chevron-up"), icons::coloredSvg(QStringLiteral("chevron-up"), secondaryText))},
        {QStringLiteral("switchOn"),
         controlImage(QStringLiteral("switch-on"), switchSvg(switches.trackOn, switches.thumbOn, true))},
        {QStringLiteral("switchOff"),
         controlImage(QStringLiteral("switch-off"), switchSvg(switches.trackOff, switches.thumbOff, false))},
    };

    // Fill in the {name} placeholders (the input states bring placeholders of their own).
    QString sheet = QString::fromUtf8(kStyleSheet);
    // Has to come before the loop. A QHash has no fixed order, so the loop could pass {seed} or
    // {outline} before it brought in the input states, and the placeholders inside them would
    // remain unfilled.
    sheet.replace(QStringLiteral("{inputStates}"), values.value(QStringLiteral("inputStates")));
    // The braces are part of the text searched for, so "seed" does not touch {seedHover} or
    // {seedInk}.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        sheet.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return sheet;
}

// Needs a QApplication to exist. The sheet goes last because setting it makes widgets work out
// their look again, and by then style and palettes are in place. Another call with a new theme
// replaces the palettes and the sheet.
void applyApplicationTheme(const AppThemeData &theme)
{
    installAppStyle();
    applyApplicationPalettes(theme);
    qApp->setStyleSheet(theme.styleSheet());
}

// The palette for QMenu is set after the general one, so it is the one menus end up with.
void applyApplicationPalettes(const AppThemeData &theme)
{
    QApplication::setPalette(theme.toPalette());
    QApplication::setPalette(theme.menuPalette(), "QMenu");
}

// Replaces the whole style sheet of the widget, so rules set on it earlier are lost. The
// declaration has no selector and therefore reaches the child widgets as well. A null widget is
// ignored.
void setTextColor(QWidget *widget, const QColor &color)
{
    if (widget)
        widget->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
}

// For properties the sheet selects by, such as "error" or "variant": setting "error" to true on a
// line edit brings in the [error="true"] rules, since the value is compared as text.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    if (!widget)
        return;
    // The property has to be set before polishing, because the style matches its selectors then. A
    // new value alone would leave the old look: unpolish drops the rules worked out earlier,
    // polish finds the new ones and update repaints.
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace qb
