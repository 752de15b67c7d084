// The import guide and the import sheet with a mixed preview as they are drawn at 1280×720,
// light and dark. The preview's tiles take their state colours (green ready, red otherwise, a red
// frame only for rows to review). With QB_SCREENSHOTS set to a folder, each picture is written
// there.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/academics/results_import_sheet.h"
#include "screens/academics/results_screen.h"
#include "screens/academics/results_tiles.h"
#include "screens/screen_fixture.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Draws the same two sheets once per theme. Colours and counts are checked on every run, while
// image files are written only on request.
class ResultsImportPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Kept alive from applyTheme until cleanup, so it exists as long as the widgets drawn with it.
    std::unique_ptr<ThemeProvider> theme;
    QTemporaryDir files;

    // Has to run before any widget is built, so the screen is created with the palette, style
    // sheet and dark flag of the theme under test.
    void applyTheme(bool dark)
    {
        theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
        ThemeProvider::setDarkFlag(dark);
        // Both themes are derived from the same brand colour, pick(false), also when dark is set.
        const AppThemeData data = dark ? AppTheme::buildDark(Palette::brand.pick(false)) : AppTheme::buildLight(Palette::brand.pick(false));
        qApp->setPalette(data.toPalette());
        qApp->setStyleSheet(data.styleSheet());
    }

    // Grabs the whole navigator, so an open modal is in the picture together with the page behind
    // it.
    QImage picture(const QString &name)
    {
        // Lets pending layout and paint events run first, otherwise the grab could show the state
        // before the last click or scroll.
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        if (const QString dir = qEnvironmentVariable("QB_SCREENSHOTS"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            // The data tag keeps the two runs apart: result_guide becomes result_guide_light.png
            // and result_guide_dark.png.
            image.save(QDir(dir).filePath(name + u'_' + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
        }
        return image;
    }

    // The order counts: theme first, then the fixture, then the canned replies, and the screen
    // last, because it asks for its data once it is open.
    bool openAs(bool dark)
    {
        applyTheme(dark);
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(envelope(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}}))));
        f.backend->on("GET", QStringLiteral("/api/exam-results/teacher"), CannedReply::json(envelope(Json::array())));
        Json pupils = Json::array();
        const char *const names[] = {"Aarav Sharma", "Diya Patel", "Anika Banerjee", "Ishaan Gupta"};
        // The roll numbers are out of order, so a pupil is found by roll number and not by
        // position in the list.
        const char *const rolls[] = {"12", "3", "2", "9"};
        for (int i = 0; i < 4; ++i)
            pupils.push_back(Json{{"id", 1001 + i}, {"name", names[i]}, {"roll_no", rolls[i]}, {"class_name", "Class 5"}, {"section", "A"}});
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelope(pupils)));
        f.auth = f.signedIn(nullptr, false, backendUser("teacher"));
        AuthProvider *auth = f.auth.get();
        return f.open(QStringLiteral("/results"), [auth] { return new ResultsScreen(*auth, ResultsScreenMode::exam); });
    }

private slots:
    void cleanup()
    {
        Dialogs::reset();
        // The widgets go before the theme provider they were drawn with.
        f.tearDown();
        theme.reset();
        // The dark flag is static and would otherwise stay set for whatever runs next.
        ThemeProvider::setDarkFlag(false);
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pictures()
    {
        QFETCH(bool, dark);
        QVERIFY(openAs(dark));

        QTest::mouseClick(f.find<QToolButton>(QStringLiteral("guideButton")), Qt::LeftButton);
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("resultGuideSheet")).isValid());
        QVERIFY(!picture(QStringLiteral("result_guide")).isNull());
        auto *guideScroll = f.navigator->findChild<QScrollArea *>(QStringLiteral("resultGuideScroll"));
        // The guide is longer than its view, so a second picture is taken from its end.
        guideScroll->verticalScrollBar()->setValue(guideScroll->verticalScrollBar()->maximum());
        QVERIFY(!picture(QStringLiteral("result_guide_end")).isNull());
        modalNamed(f.navigator, QStringLiteral("resultGuideSheet")).close();

        const QString path = files.filePath(QStringLiteral("Term1_Marks.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Four pupils with three subjects give 12 rows, of which 7 are ready: all 3 of roll 12, 2
        // of roll 3, whose Math is empty, none of roll 44, who is not in the class, and 2 of roll
        // 9, whose 120 exceeds the total of 100.
        file.write("Roll Number,Student Name,English,Math,Science\n12,Aarav Sharma,85,92,78\n3,Diya Patel,74,,68\n"
                   "44,Rohan Mehta,66,71,70\n9,Ishaan,120,88,91\n");
        file.close();
        Dialogs::preload(Dialogs::Answer::file(path));
        QTest::mouseClick(f.find<QToolButton>(QStringLiteral("importButton")), Qt::LeftButton);
        // Looks the sheet up on every call, so the wait below can poll it before it has opened.
        const auto sheet = [this] {
            return qobject_cast<ResultImportSheet *>(modalNamed(f.navigator, QStringLiteral("resultImportSheet")).content());
        };
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && !sheet()->isPreviewLoading(), 20000);
        QCOMPARE(sheet()->counts().rows, 12);
        QCOMPARE(sheet()->counts().matched, 7);
        for (ImportPreviewTile *tile : sheet()->findChildren<ImportPreviewTile *>()) {
            QCOMPARE(tile->stateColour(), QColor::fromRgba(tile->matched() ? 0xFF059669 : 0xFFDC2626));
            // Compares two truth values, so it checks both directions: a tile that needs review
            // has the red frame, and a ready one does not.
            QCOMPARE(tile->borderColour() == QColor::fromRgba(0xFFDC2626), !tile->matched());
        }
        QVERIFY(!picture(QStringLiteral("result_import_sheet")).isNull());
        auto *sheetScroll = sheet()->findChild<QScrollArea *>(QStringLiteral("resultImportScroll"));
        sheetScroll->ensureWidgetVisible(sheet()->findChild<QWidget *>(QStringLiteral("resultImportPreview")), 0, 0);
        // Bringing the preview into view may show only its top edge, so the view moves 260 pixels
        // further down to the tiles. The scroll bar stops at its maximum by itself.
        sheetScroll->verticalScrollBar()->setValue(sheetScroll->verticalScrollBar()->value() + 260);
        QVERIFY(!picture(QStringLiteral("result_import_preview")).isNull());
    }
};

QTEST_MAIN(ResultsImportPictures)
#include "test_results_import_pictures.moc"
