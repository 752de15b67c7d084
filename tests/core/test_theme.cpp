/*
 * Checks the light and dark themes that AppTheme builds from a seed colour, first as plain values,
 * then as style sheet text and image files, and last as pixels of shown widgets. Expected colours
 * are written out as ARGB numbers or worked out from the seed, and both sides are compared as hex
 * text. The dark flag of ThemeProvider and the application's style sheet outlive a single test, so
 * they are reset around each one. A test that depends on the flag has to set it before it builds
 * the theme, and widget tests apply the style sheet before they show anything.
 */
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "support/environment.h"
#include "support/home_sandbox.h"

#include <QCheckBox>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace qb;

namespace {

// Opaque seed for most tests. Its channels are 37, 99 and 235, so it is a clear blue with a hue
// near 221 degrees, well away from the point where hue wraps round.
constexpr QRgb kBrand = 0xFF2563EB;

// Pads to eight digits, so a colour with a small alpha keeps its leading zeros: 0x0A000000 gives
// #0A000000. Upper case is applied to both sides of a comparison, so letter case cannot cause a
// mismatch.
QString hex(QRgb rgba)
{
    return QStringLiteral("#%1").arg(rgba, 8, 16, QLatin1Char('0')).toUpper();
}

// Compares colours as #AARRGGBB so a failure names both.
#define COMPARE_RGBA(actual, expected) QCOMPARE(hex((actual).rgba()), hex(QRgb(expected)))

// CIE L* of a colour, to check the tones of the generated scheme.
double lstar(const QColor &c)
{
    // Undoes the sRGB transfer curve, because luminance may only be summed from linear channel
    // values; the low end is a straight line and the rest a power curve.
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double y = 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    // The cube root holds above the CIE threshold, and a straight line replaces it near black.
    // Black has y = 0, so f = 16/116 and the result is 0; white has y = 1, so f = 1 and the result
    // is 100. Alpha plays no part.
    const double f = y > 216.0 / 24389.0 ? std::cbrt(y) : (24389.0 / 27.0 * y + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

// A pixel of a widget as the window shows it (with whatever lies behind the widget).
QRgb pixelAt(QWidget *w, int x, int y)
{
    // Grabs the whole window rather than the widget, so a transparent widget shows the page behind
    // it. The point is in logical coordinates while the image is indexed in device pixels, so the
    // two match at a device pixel ratio of 1.
    return w->window()->grab().toImage().pixel(w->mapTo(w->window(), QPoint(x, y)));
}

} // namespace

// Qt Test runs init and cleanup around every row of a data-driven test, so a row that sets the
// dark flag does not affect the next one.
class ThemeTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { ThemeProvider::setDarkFlag(false); }
    void cleanup()
    {
        ThemeProvider::setDarkFlag(false);
        // The style sheet belongs to the application, so without this the widgets of a later test
        // would still be drawn with it.
        qApp->setStyleSheet(QString());
    }

    void seedRoles_data()
    {
        QTest::addColumn<QRgb>("seed");
        QTest::newRow("brand blue") << kBrand;
        QTest::newRow("school green") << QRgb(0xFF047857);
        // Grey has no hue and three equal channels, so this row shows that the seed is taken over
        // as it is even when there is no hue to derive anything from.
        QTest::newRow("grey seed") << QRgb(0xFF808080);
    }
    void seedRoles()
    {
        QFETCH(QRgb, seed);
        const QColor s = QColor::fromRgba(seed);
        const AppThemeData light = AppTheme::buildLight(s);
        const AppThemeData dark = AppTheme::buildDark(s);

        COMPARE_RGBA(light.colorScheme.primary, seed);
        // The dark primary is the seed at opacity 0.85 ...
        COMPARE_RGBA(dark.colorScheme.primary, (seed & 0x00FFFFFF) | 0xD9000000);
        // ... while top bars and filled buttons keep the opaque seed in both themes.
        for (const AppThemeData *t : {&light, &dark}) {
            COMPARE_RGBA(t->topBar.background, seed);
            COMPARE_RGBA(t->filledButton.background, seed);
            COMPARE_RGBA(t->input.focusedBorder, seed);
            COMPARE_RGBA(t->switches.thumbOn, seed);
            COMPARE_RGBA(t->colorScheme.secondary, 0xFFF97316);
            COMPARE_RGBA(t->colorScheme.error, 0xFFEF4444);
            // The shadow is the seed at opacity 0.3: 76.5 rounds to 77, or 0x4D.
            COMPARE_RGBA(t->topBar.shadow, (seed & 0x00FFFFFF) | 0x4D000000);
        }
        // A selected chip is the seed at opacity 0.15 in light; on the dark chip ground (0xFF2D3748)
        // that tint sinks below the unselected chips, so dark lays the seed at 0.4 over that ground.
        COMPARE_RGBA(light.chip.selectedBackground, (seed & 0x00FFFFFF) | 0x26000000);
        // Blends one channel and shifts it back into place. For the brand blue, red is 45 * 0.6 +
        // 37 * 0.4 = 41.8, so 42; green comes to 73 and blue to 137, which makes the expected
        // colour 0xFF2A4989. Each channel is rounded before the shift, so no fraction spills into
        // its neighbour.
        const auto over = [&](int ground, int shift) {
            return QRgb(std::lround(ground * 0.6 + ((seed >> shift) & 0xFF) * 0.4)) << shift;
        };
        COMPARE_RGBA(dark.chip.selectedBackground, 0xFF000000 | over(0x2D, 16) | over(0x37, 8) | over(0x48, 0));
        COMPARE_RGBA(light.colorScheme.surface, 0xFFFFFFFF);
        COMPARE_RGBA(dark.colorScheme.surface, 0xFF1E2235);
        QVERIFY(!light.isDark);
        QVERIFY(dark.isDark);
    }

    // Which colours follow the theme's own brightness and which also follow the dark flag.
    void lightAndDarkChoices_data()
    {
        QTest::addColumn<bool>("darkTheme");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QRgb>("page");
        QTest::addColumn<QRgb>("card");
        QTest::addColumn<QRgb>("inputFill");
        QTest::addColumn<QRgb>("chip");
        QTest::addColumn<QRgb>("text");
        QTest::addColumn<QRgb>("secondary");
        QTest::addColumn<QRgb>("outline");
        QTest::addColumn<QRgb>("containerHighest");

        QTest::newRow("light theme") << false << false << QRgb(0xFFF0F4FF) << QRgb(0xFFFFFFFF) << QRgb(0xFFFFFFFF)
                                     << QRgb(0xFFF1F5F9) << QRgb(0xFF1A1F36) << QRgb(0xFF64748B) << QRgb(0xFFE2E8F0)
                                     << QRgb(0xFFF0F4FF);
        // The mixed case: page, chip, text, secondary text and outline turn dark with the flag,
        // while card and input fill stay white because they follow the theme's own brightness.
        QTest::newRow("light theme, dark flag set")
            << false << true << QRgb(0xFF151929) << QRgb(0xFFFFFFFF) << QRgb(0xFFFFFFFF) << QRgb(0xFF2D3748)
            << QRgb(0xFFE8EDF5) << QRgb(0xFF94A3B8) << QRgb(0xFF2D3748) << QRgb(0xFF151929);
        QTest::newRow("dark theme, dark flag set")
            << true << true << QRgb(0xFF151929) << QRgb(0xFF1E2235) << QRgb(0xFF1E2235) << QRgb(0xFF2D3748)
            << QRgb(0xFFE8EDF5) << QRgb(0xFF94A3B8) << QRgb(0xFF2D3748) << QRgb(0xFF151929);
        // Same values as the row above, so a dark theme does not need the flag; it changes the
        // outcome for a light theme alone.
        QTest::newRow("dark theme, flag clear")
            << true << false << QRgb(0xFF151929) << QRgb(0xFF1E2235) << QRgb(0xFF1E2235) << QRgb(0xFF2D3748)
            << QRgb(0xFFE8EDF5) << QRgb(0xFF94A3B8) << QRgb(0xFF2D3748) << QRgb(0xFF151929);
    }
    void lightAndDarkChoices()
    {
        QFETCH(bool, darkTheme);
        QFETCH(bool, flag);
        // Has to come before the build, because the light theme gets different colours depending
        // on the flag.
        ThemeProvider::setDarkFlag(flag);
        const AppThemeData t = darkTheme ? AppTheme::buildDark(QColor::fromRgba(kBrand))
                                         : AppTheme::buildLight(QColor::fromRgba(kBrand));
        QFETCH(QRgb, page);
        QFETCH(QRgb, card);
        QFETCH(QRgb, inputFill);
        QFETCH(QRgb, chip);
        QFETCH(QRgb, text);
        QFETCH(QRgb, secondary);
        QFETCH(QRgb, outline);
        QFETCH(QRgb, containerHighest);
        COMPARE_RGBA(t.pageBackground, page);
        COMPARE_RGBA(t.cardColor, card);
        // Card, list tile, bottom sheet and dialog share one expected value, so a change to the
        // card colour in the theme must reach all four.
        COMPARE_RGBA(t.card.color, card);
        COMPARE_RGBA(t.listTile.color, card);
        COMPARE_RGBA(t.bottomSheet.color, card);
        COMPARE_RGBA(t.dialog.color, card);
        COMPARE_RGBA(t.input.fill, inputFill);
        COMPARE_RGBA(t.chip.background, chip);
        COMPARE_RGBA(t.primaryText, text);
        COMPARE_RGBA(t.text.bodyMedium.color, text);
        COMPARE_RGBA(t.text.displayLarge.color, text);
        COMPARE_RGBA(t.secondaryText, secondary);
        COMPARE_RGBA(t.input.label.color, secondary);
        COMPARE_RGBA(t.dividerColor, outline);
        COMPARE_RGBA(t.card.border, outline);
        COMPARE_RGBA(t.input.border, outline);
        COMPARE_RGBA(t.colorScheme.surfaceContainerHighest, containerHighest);
        // The palette must carry the same split as the theme: with a light theme and the dark flag
        // set, Window is 0xFF151929 while Base stays white.
        const QPalette p = t.toPalette();
        COMPARE_RGBA(p.color(QPalette::Window), page);
        COMPARE_RGBA(p.color(QPalette::WindowText), text);
        COMPARE_RGBA(p.color(QPalette::Base), inputFill);
        COMPARE_RGBA(p.color(QPalette::PlaceholderText), secondary);
    }

    void inputBorders_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<qreal>("width");
        QTest::newRow("idle") << false << false << QRgb(0xFFE2E8F0) << 1.0;
        QTest::newRow("focused") << true << false << kBrand << 1.5;
        QTest::newRow("error") << false << true << QRgb(0xFFEF4444) << 1.0;
        // Error wins over focus for the colour, while focus alone decides the width: both together
        // give the red of an error at the 1.5 of a focused field.
        QTest::newRow("focused with error") << true << true << QRgb(0xFFEF4444) << 1.5;
    }
    void inputBorders()
    {
        QFETCH(bool, focused);
        QFETCH(bool, error);
        QFETCH(QRgb, color);
        QFETCH(qreal, width);
        const auto border = AppTheme::buildLight(QColor::fromRgba(kBrand)).input.borderFor(focused, error);
        COMPARE_RGBA(border.color, color);
        QCOMPARE(border.width, width);
    }

    // The generated roles sit on the seed's hue at the standard tones.
    void schemeTones_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void schemeTones()
    {
        QFETCH(bool, dark);
        const QColor seed = QColor::fromRgba(kBrand);
        // Tests the generated scheme by itself. Here primary is a tone derived from the seed, 40
        // in light and 80 in dark, whereas the finished themes put the seed itself in that role.
        const ColorScheme s = ColorScheme::fromSeed(seed, dark);
        struct Role
        {
            const char *name;
            QColor color;
            int tone;
        };
        const Role roles[] = {
            {"primary", s.primary, dark ? 80 : 40},
            {"onPrimary", s.onPrimary, dark ? 20 : 100},
            {"primaryContainer", s.primaryContainer, dark ? 30 : 90},
            {"surface", s.surface, dark ? 6 : 98},
            {"onSurface", s.onSurface, dark ? 90 : 10},
            {"outline", s.outline, dark ? 60 : 50},
            {"errorContainer", s.errorContainer, dark ? 30 : 90},
        };
        for (const Role &r : roles) {
            // A tolerance of one tone leaves room for rounding to 8-bit channels. The first role
            // that misses ends the test, so the message gives its name and the tone measured.
            QVERIFY2(std::abs(lstar(r.color) - r.tone) < 1.0,
                     qPrintable(QStringLiteral("%1 has tone %2").arg(QLatin1String(r.name)).arg(lstar(r.color))));
        }
        // Hue runs from 0 to 1, so 0.02 is about 7 degrees. The plain difference is enough because
        // the brand blue lies near 0.61; a seed close to red could wrap from 1 to 0 and would need
        // a circular distance.
        QVERIFY(std::abs(s.primaryContainer.hslHueF() - seed.hslHueF()) < 0.02);
        // Contrast pairs stay readable.
        QVERIFY(std::abs(lstar(s.onSurface) - lstar(s.surface)) > 70);
    }

    void styleSheetKeepsFontFallbackAndFindsItsImages()
    {
        const QString sheet = AppTheme::buildDark(QColor::fromRgba(kBrand)).styleSheet();
        // A family pinned in the style sheet would cut the per-glyph fallback for other scripts.
        QVERIFY(!sheet.contains(QLatin1String("font-family")));
        // Looks for template names that were never filled in. Something like {cardColor} matches,
        // but a normal rule body does not, since it holds colons, spaces or semicolons between its
        // braces.
        QVERIFY(!sheet.contains(QRegularExpression(QStringLiteral("\\{[a-zA-Z]+\\}"))));
        const auto urls = QRegularExpression(QStringLiteral("url\\(\"([^\"]+)\"\\)")).globalMatch(sheet);
        int images = 0;
        for (auto it = urls; it.hasNext();) {
            const QString path = it.next().captured(1);
            QVERIFY2(QFile::exists(path), qPrintable(path));
            // Existing is not enough: the file must also load as an image, otherwise the control
            // would be drawn without its mark.
            QVERIFY2(!QIcon(path).pixmap(16).isNull(), qPrintable(path));
            ++images;
        }
        // Without a minimum count, a sheet with no matching url entries would skip the loop and
        // pass.
        QVERIFY(images >= 4);
    }

    // The control images go to the user's own cache folder, else to the private temporary
    // folder; never to the temporary folder that every local user shares.
    void styleSheetImagesStayPrivate_data()
    {
        QTest::addColumn<bool>("cacheBlocked");
        QTest::addColumn<QString>("folder");
        // The folder names are templates because the real paths are known only once the sandbox of
        // the running row exists.
        QTest::newRow("cache folder") << false << "{cache}/theme";
        QTest::newRow("runtime folder when the cache cannot be made") << true << "{runtime}/Quillbury/tmp/theme";
    }
    void styleSheetImagesStayPrivate()
    {
        QFETCH(bool, cacheBlocked);
        QFETCH(QString, folder);
        test::HomeSandbox sandbox;
        QVERIFY(sandbox.isValid());
        // In Qt's test mode the standard locations lie below .qttest in the home folder, so
        // blocking that name keeps the cache folder from being made and the images must take the
        // fallback.
        if (cacheBlocked)
            QVERIFY(sandbox.block(QStringLiteral(".qttest")));
        folder.replace(QStringLiteral("{cache}"), QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
            .replace(QStringLiteral("{runtime}"), sandbox.runtime());

        const QString sheet = AppTheme::buildLight(QColor::fromRgba(kBrand)).styleSheet();
        int images = 0;
        for (auto it = QRegularExpression(QStringLiteral("url\\(\"([^\"]+)\"\\)")).globalMatch(sheet); it.hasNext();) {
            const QString path = it.next().captured(1);
            // Compares the whole parent folder, so an image in a subfolder or a sibling folder
            // fails too.
            QCOMPARE(QFileInfo(path).absolutePath(), folder);
            QVERIFY2(!path.startsWith(sandbox.sharedTemp()), qPrintable(path));
            QVERIFY2(QFile::exists(path), qPrintable(path));
            ++images;
        }
        QVERIFY(images >= 4);
    }

    // Password fields mask each character with a bullet (U+2022), whatever the style's own mark.
    void passwordFieldsMaskWithBullets()
    {
        // The mask character is a style hint that the style sheet can override, so the sheet is in
        // place before the field is created and polished.
        qApp->setStyleSheet(AppTheme::buildLight(QColor::fromRgba(kBrand)).styleSheet());
        QLineEdit field;
        field.setEchoMode(QLineEdit::Password);
        field.setText(QStringLiteral("pin4"));
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        // displayText gives what is drawn, not what was typed: the four characters of pin4 become
        // four bullets.
        QCOMPARE(field.displayText(), QString(4, QChar(0x2022)));
    }

    // The style sheet draws what the theme says: pixel checks on real widgets.
    void styleSheetPaintsControls_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void styleSheetPaintsControls()
    {
        QFETCH(bool, dark);
        // Keeps the flag in step with the theme, so page and cards are either both light or both
        // dark here.
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData t = dark ? AppTheme::buildDark(QColor::fromRgba(kBrand)) : AppTheme::buildLight(QColor::fromRgba(kBrand));
        qApp->setPalette(t.toPalette());
        qApp->setStyleSheet(t.styleSheet());

        QWidget page;
        // Gives the page a painted ground, which the outlined button is expected to let through
        // inside its border.
        page.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&page);
        auto *filled = new QPushButton(QStringLiteral("Save"));
        auto *outlined = new QPushButton(QStringLiteral("Cancel"));
        // Property selectors are evaluated when a widget is polished, so variant, card and error
        // are set before the page is first shown.
        setStyleProperty(outlined, "variant", QStringLiteral("outlined"));
        auto *card = new QFrame;
        card->setProperty("card", true);
        // An empty frame has no content to give it height; 60 pixels keep its centre well away
        // from the border.
        card->setFixedHeight(60);
        auto *field = new QLineEdit;
        auto *wrong = new QLineEdit;
        setStyleProperty(wrong, "error", true);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        // The layout already belongs to the page, so adding a widget makes the page its parent,
        // and all of them are destroyed with the page on the stack.
        for (QWidget *w : std::initializer_list<QWidget *>{filled, outlined, card, divider, field, wrong})
            layout->addWidget(w);
        page.resize(320, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // Used for both buttons, which are expected to have the same height. At this height x = 0
        // lies on the left border and x = 5 lies inside it, still left of the label.
        const int mid = filled->height() / 2;
        QCOMPARE(hex(pixelAt(filled, 5, mid)), hex(kBrand));
        QCOMPARE(hex(pixelAt(outlined, 0, mid)), hex(kBrand));
        QCOMPARE(hex(pixelAt(outlined, 5, mid)), hex(t.pageBackground.rgba()));
        // Edges are sampled at their middle, where the corners cannot affect the colour.
        QCOMPARE(hex(pixelAt(card, card->width() / 2, 0)), hex(t.dividerColor.rgba()));
        QCOMPARE(hex(pixelAt(card, card->width() / 2, card->height() / 2)), hex(t.cardColor.rgba()));
        QCOMPARE(divider->height(), 1);
        QCOMPARE(hex(pixelAt(divider, divider->width() / 2, 0)), hex(t.dividerColor.rgba()));
        QCOMPARE(hex(pixelAt(field, field->width() / 2, 0)), hex(t.dividerColor.rgba()));
        QCOMPARE(hex(pixelAt(field, field->width() / 2, field->height() / 2)), hex(t.input.fill.rgba()));
        QCOMPARE(hex(pixelAt(wrong, wrong->width() / 2, 0)), hex(0xFFEF4444));
        // Without focus the error border is one pixel wide, so the second row already shows the
        // fill. The same pixel is read again below once the field has focus.
        QCOMPARE(hex(pixelAt(wrong, wrong->width() / 2, 1)), hex(t.input.fill.rgba()));

        // Focused with an error: the wider red border.
        page.activateWindow();
        // A widget has focus only while its window is active, so without this wait the focus
        // checks below could time out.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        wrong->setFocus();
        QTRY_VERIFY(wrong->hasFocus());
        QCOMPARE(hex(pixelAt(wrong, wrong->width() / 2, 0)), hex(0xFFEF4444));
        // The second row has changed from fill to red, so the 1.5 border covers two pixel rows
        // here.
        QCOMPARE(hex(pixelAt(wrong, wrong->width() / 2, 1)), hex(0xFFEF4444));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(hex(pixelAt(field, field->width() / 2, 1)), hex(kBrand));
    }

    void switchShowsItsState()
    {
        const AppThemeData t = AppTheme::buildLight(QColor::fromRgba(kBrand));
        qApp->setStyleSheet(t.styleSheet());
        QCheckBox box;
        box.setProperty("switch", true);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Looks for one exact match anywhere in the widget, so the test does not depend on where
        // the thumb sits. Blended edge pixels do not match, but the flat inside of a shape does.
        // Alpha is forced to opaque so that only the colour counts.
        auto hasColor = [&box](QRgb wanted) {
            const QImage image = box.grab().toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if ((image.pixel(x, y) | 0xFF000000) == wanted)
                        return true;
            return false;
        };
        QVERIFY(hasColor(0xFF9E9E9E));
        // Both colours are checked in both states, so a switch that showed grey and blue at once
        // would fail.
        QVERIFY(!hasColor(kBrand));
        // No waiting is needed after this, because each call of hasColor renders the box afresh in
        // its current state.
        box.setChecked(true);
        QVERIFY(hasColor(kBrand));
        QVERIFY(!hasColor(0xFF9E9E9E));
    }
};

QB_TEST_MAIN(ThemeTest)
#include "test_theme.moc"
