/*
 * Exercises loading of the Inter fonts and the choice of font files in a folder, then compares the
 * result with what the theme asks for. loadAppFonts takes folders in order of preference and
 * returns the family now in use, while appFontFiles only lists the files to register from one
 * folder. The application font and the registered faces belong to the whole process: the font is
 * put back before each test, but faces stay registered until a test removes them. Tests that need
 * real Inter files skip where the system copy is absent.
 */
#include "core/app_theme.h"
#include "core/fonts.h"
#include "support/environment.h"

#include <QDir>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextLayout>

using namespace qb;

namespace {
// Tests that need real Inter files look for this folder and skip without it. otherScriptsFallBack
// passes it unchecked, since its glyph checks hold for the platform font as well.
const QString kSystemInter = QStringLiteral("/usr/share/fonts/opentype/inter");
} // namespace

class FontsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_original = QApplication::font(); }
    // Runs before each test function and each data row. It restores the font alone, so faces
    // registered by an earlier test are still in the font database.
    void init() { QApplication::setFont(m_original); }

    void withoutInterKeepsPlatformDefault()
    {
        const QString before = QApplication::font().family();
        const QString family = loadAppFonts({QStringLiteral("/nonexistent/fonts")});
        // With no usable folder the returned family is the platform's own, not an empty string.
        QCOMPARE(family, before);
        QCOMPARE(QApplication::font().family(), before);
        // The 14 pixel size is applied even when the family stays as it was.
        QCOMPARE(QApplication::font().pixelSize(), 14);
    }

    void missingAssetsFallBackToSystemCopy()
    {
        if (!QDir(kSystemInter).exists())
            QSKIP("fonts-inter is not installed");
        // This folder exists but holds no fonts, unlike the nonexistent path used above, so the
        // search has to go on to the second entry.
        QTemporaryDir emptyAssets;
        const QString family = loadAppFonts({emptyAssets.path(), kSystemInter});
        QCOMPARE(family, QStringLiteral("Inter"));
        QCOMPARE(QApplication::font().family(), QStringLiteral("Inter"));
        QVERIFY(QFontDatabase::styles(QStringLiteral("Inter")).size() >= 4);
    }

    void bundledCopyIsEnough()
    {
        if (!QDir(kSystemInter).exists())
            QSKIP("fonts-inter is not installed");
        // A copy among the app's assets is used when the system has none.
        QTemporaryDir assets;
        // A single Regular face is enough for the family to count as loaded; the other weights are
        // not required.
        QVERIFY(QFile::copy(kSystemInter + QStringLiteral("/Inter-Regular.otf"), assets.filePath(QStringLiteral("Inter-Regular.otf"))));
        QCOMPARE(loadAppFonts({assets.path(), QStringLiteral("/nonexistent/fonts")}), QStringLiteral("Inter"));
    }

    // Only the faces of the weights the app draws with are registered, not all eighteen.
    void onlyTheAppsFacesAreRegistered()
    {
        if (!QDir(kSystemInter).exists())
            QSKIP("fonts-inter is not installed");
        QStringList names;
        for (const QString &file : appFontFiles(kSystemInter))
            names << QFileInfo(file).fileName();
        // The lists must match in order and length, running from the lightest face to the
        // heaviest, so an italic or display file picked up from the folder would fail here.
        QCOMPARE(names, (QStringList{"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf",
                                     "Inter-ExtraBold.otf"}));
    }

    // Where the platform's font configuration already offers Inter in every weight, its files are
    // not parsed and registered a second time at start, and every weight still draws in Inter.
    void platformFacesAreNotRegisteredAgain()
    {
        if (!QDir(kSystemInter).exists() || !QFontDatabase::hasFamily(QStringLiteral("Inter")))
            QSKIP("the platform offers no Inter");
        // Faces left by earlier tests would be found by the id loop below and look as if this call
        // had registered them.
        QFontDatabase::removeAllApplicationFonts();
        QCOMPARE(loadAppFonts({kSystemInter}), QStringLiteral("Inter"));
        // Qt gives no count of application fonts, so ids 0 to 31 are probed; an id with nothing
        // behind it returns an empty list.
        for (int id = 0; id < 32; ++id)
            QVERIFY2(QFontDatabase::applicationFontFamilies(id).isEmpty(), qPrintable(QString::number(id)));
        for (const int weight : kAppFontWeights) {
            QFont font(QStringLiteral("Inter"));
            font.setWeight(QFont::Weight(weight));
            // QFontInfo describes the face that was matched, not the one requested, so a
            // substituted family or a different weight shows up in the comparisons.
            const QFontInfo info(font);
            QCOMPARE(info.family(), QStringLiteral("Inter"));
            QCOMPARE(info.weight(), weight);
        }
    }

    // The variable font replaces the static faces: with InterVariable.ttf present, the static
    // Bold, the variable italic and the display cut are all left out.
    void variableFontAlone()
    {
        QTemporaryDir assets;
        for (const char *name : {"Inter-Bold.otf", "InterVariable.ttf", "InterVariable-Italic.ttf", "InterDisplay-Regular.otf"}) {
            // Opening for writing creates an empty file, which is enough because appFontFiles
            // chooses by name and does not need valid font data.
            QFile f(assets.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(appFontFiles(assets.path()), QStringList{assets.filePath(QStringLiteral("InterVariable.ttf"))});
    }

    // Every weight the theme asks for has a registered face, and nothing asks for italics, so
    // no text is drawn with a synthesized weight or slant.
    void themeUsesOnlyRegisteredWeights_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void themeUsesOnlyRegisteredWeights()
    {
        QFETCH(bool, dark);
        const QColor seed(0x25, 0x63, 0xEB);
        const AppThemeData theme = dark ? AppTheme::buildDark(seed) : AppTheme::buildLight(seed);
        // Weights may repeat here, as each one is merely looked up at the end.
        QList<int> used;
        const TypeScale &t = theme.text;
        for (const TextStyle *style : {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge,
                                       &t.headlineMedium, &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall,
                                       &t.bodyLarge, &t.bodyMedium, &t.bodySmall, &t.labelLarge, &t.labelMedium,
                                       &t.labelSmall, &theme.topBar.title})
            used << style->weight;
        const QString sheet = theme.styleSheet();
        // Captures words as well as digits, so "font-weight: bold" is caught and fails the number
        // check instead of passing unseen; "font-weight: 600" yields 600.
        static const QRegularExpression weight(QStringLiteral("font-weight:\\s*(\\w+)"));
        for (auto it = weight.globalMatch(sheet); it.hasNext();) {
            const QString value = it.next().captured(1);
            bool isNumber = false;
            const int n = value.toInt(&isNumber);
            QVERIFY2(isNumber, qPrintable(QStringLiteral("font-weight: ") + value));
            used << n;
        }
        QVERIFY(!sheet.contains(QStringLiteral("italic")));
        // The comparison is with the list of weights, not the font database, so this test runs
        // without Inter installed.
        const QList<int> registered(std::begin(kAppFontWeights), std::end(kAppFontWeights));
        for (int w : used)
            QVERIFY2(registered.contains(w), qPrintable(QStringLiteral("weight %1 has no face").arg(w)));
    }

    // Names and texts in the Indian scripts, the rupee sign and emoji are drawn from fallback
    // fonts, glyph by glyph, while Inter stays the application font.
    void otherScriptsFallBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Hindi") << QStringLiteral("अनन्या शर्मा");
        QTest::newRow("Punjabi") << QStringLiteral("ਪੰਜਾਬੀ");
        QTest::newRow("Bengali") << QStringLiteral("বাংলা");
        QTest::newRow("Marathi") << QStringLiteral("मराठी");
        QTest::newRow("Telugu") << QStringLiteral("తెలుగు");
        QTest::newRow("Tamil") << QStringLiteral("தமிழ்");
        QTest::newRow("Urdu") << QStringLiteral("اردو");
        QTest::newRow("rupee") << QStringLiteral("Fee ₹ 1,200");
        QTest::newRow("emoji") << QStringLiteral("Happy birthday 🎉🎂");
    }
    void otherScriptsFallBack()
    {
        QFETCH(QString, text);
        loadAppFonts({kSystemInter});
        QTextLayout layout(text, QApplication::font());
        // A QTextLayout has no glyph runs until a line has been created between beginLayout and
        // endLayout.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const auto runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        // A run covers one font, so mixed text such as the rupee row may give several runs, each
        // with its own fallback font.
        for (const QGlyphRun &run : runs) {
            // Glyph index 0 is the font's "not defined" box, meaning that no font could supply the
            // character.
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(QStringLiteral("missing glyph in %1").arg(run.rawFont().familyName())));
        }
    }

private:
    QFont m_original;
};

QB_TEST_MAIN(FontsTest)
#include "test_fonts.moc"
