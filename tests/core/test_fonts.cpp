#include "core/fonts.h"
#include "support/environment.h"

#include <QDir>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QTemporaryDir>
#include <QTextLayout>

using namespace qb;

namespace {
const QString kSystemInter = QStringLiteral("/usr/share/fonts/opentype/inter");
} // namespace

class FontsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_original = QApplication::font(); }
    void init() { QApplication::setFont(m_original); }

    void withoutInterKeepsPlatformDefault()
    {
        const QString before = QApplication::font().family();
        const QString family = loadAppFonts({QStringLiteral("/nonexistent/fonts")});
        QCOMPARE(family, before);
        QCOMPARE(QApplication::font().family(), before);
        QCOMPARE(QApplication::font().pixelSize(), 14);
    }

    void missingAssetsFallBackToSystemCopy()
    {
        if (!QDir(kSystemInter).exists())
            QSKIP("fonts-inter is not installed");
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
        QVERIFY(QFile::copy(kSystemInter + QStringLiteral("/Inter-Regular.otf"), assets.filePath(QStringLiteral("Inter-Regular.otf"))));
        QCOMPARE(loadAppFonts({assets.path(), QStringLiteral("/nonexistent/fonts")}), QStringLiteral("Inter"));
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
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const auto runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun &run : runs) {
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(QStringLiteral("missing glyph in %1").arg(run.rawFont().familyName())));
        }
    }

private:
    QFont m_original;
};

QB_TEST_MAIN(FontsTest)
#include "test_fonts.moc"
