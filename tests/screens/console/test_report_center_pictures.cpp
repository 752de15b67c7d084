// The report centre as it is drawn at 1280×720, light and dark: the cards, the report filter
// dialog, the attendance options dialog and the class picker, and the screen under its
// loading layer. The cards' grounds and the layer's dimming are checked; with
// QB_SCREENSHOT_DIR set, each picture is also written there.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "screens/console/report_center_screen.h"
#include "support/environment.h"
#include "support/pictures.h"

#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

// Draws one view of the report centre per data row, in a light and a dark variant, and grabs the
// navigator as an image. Each row applies its theme, signs in, opens the screen, brings it to the
// wanted state and then samples one pixel near the corner of the first card. That pixel tells
// whether the card lies open or is dimmed by something above it.
class TestReportCenterPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Kept for the length of a case, because the screen is drawn with it; cleanup() releases it
    // only after the fixture has taken the widgets down.
    std::unique_ptr<ThemeProvider> theme;

    void applyTheme(bool dark) { theme = applyTestTheme(dark); }

    QImage picture()
    {
        // Lets pending layout and paint events run first, so the picture shows the state just
        // reached.
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        // The data tag serves as the file name, for example "reports-cards-dark.png", so tags must
        // stay unique and fit for a file name.
        savePicture(image, QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
        return image;
    }

    ModalHandle modal(const QString &name) const { return modalNamed(f.navigator, name); }

private slots:
    void init()
    {
        f.setUp();
        f.fake.clock->current = QDateTime(QDate(2025, 3, 5), QTime(10, 0));
        Json classes = Json::array();
        // Odd numbers get section A and even ones B: "Class 1" is in A, "Class 2" in B. Twelve
        // entries give the picker a list worth drawing.
        for (int i = 1; i <= 12; ++i)
            classes.push_back(Json{{"id", i}, {"name", ss(QStringLiteral("Class %1").arg(i))}, {"section", i % 2 ? "A" : "B"}});
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(envelope(classes)));
    }
    void cleanup()
    {
        f.tearDown();
        theme.reset();
        resetTestTheme();
    }

    void asDrawn_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const char *view : {"reports-cards", "reports-filter-dialog", "reports-attendance-dialog", "reports-class-picker",
                                 "reports-loading"}) {
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(view), dark ? "dark" : "light")))
                    << QString::fromLatin1(view) << dark;
        }
    }
    void asDrawn()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        applyTheme(dark);
        if (view == u"reports-loading") {
            CannedReply held = CannedReply::json(envelope(Json::array()));
            // A held reply is not sent until releaseHeld(), so the screen stays in its loading
            // state while it is drawn. It replaces the reply from init() and must be set before
            // the report is started.
            held.held = true;
            f.backend->on("GET", QStringLiteral("/api/meta/classes"), held);
        }
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/reports"), [auth] { return new ReportCenterScreen(auth); }));
        auto *screen = qobject_cast<ReportCenterScreen *>(f.navigator->currentPage());
        // A point of the first card that neither dialog covers.
        QWidget *card = f.find<QWidget>(QStringLiteral("feeCollectionCard"));
        // Mapped to the navigator because the picture is a grab of the navigator. The point lies
        // 20 units in from the card's right edge and 12 up from its bottom.
        const QPoint inside = card->mapTo(f.navigator, QPoint(card->width() - 20, card->height() - 12));

        if (view == u"reports-filter-dialog" || view == u"reports-class-picker") {
            screen->handleFeeCollectionReport();
            QTRY_VERIFY(modal(QStringLiteral("reportFilterDialog")).isValid());
        } else if (view == u"reports-attendance-dialog") {
            screen->handleAttendanceReport();
            QTRY_VERIFY(modal(QStringLiteral("attendanceOptionsDialog")).isValid());
        } else if (view == u"reports-loading") {
            screen->handleStudentStrengthReport();
            // Waits for the request as well as the flag, so that there is a held request to
            // release at the end.
            QTRY_VERIFY(screen->isLoading() && f.requestsTo(QStringLiteral("/api/meta/classes")) == 1);
        }
        if (view == u"reports-class-picker") {
            modal(QStringLiteral("reportFilterDialog")).content()->findChild<QPushButton *>(QStringLiteral("reportClassField"))->click();
            QTRY_VERIFY(modal(QStringLiteral("reportClassSheet")).isValid());
        }
        const QImage image = picture();
        QVERIFY(!image.isNull());
        // The image is in device pixels: at a ratio of 2 the point (100, 50) is read at (200,
        // 100).
        const QColor ground = image.pixelColor(inside * image.devicePixelRatio());
        const QColor cardColor = Palette::card.pick(dark);
        if (view == u"reports-cards") {
            // With nothing on top the pixel must be exactly the card colour of the theme, which
            // also confirms that the theme reached the widgets.
            QCOMPARE(ground, cardColor);
        } else if (view != u"reports-class-picker") { // there the sheet covers the card's corner
            // Dimmed by the layer or the scrim: darker than the card itself.
            QVERIFY2(ground.lightness() < cardColor.lightness(), qPrintable(ground.name()));
        }
        // Answers the waiting request before cleanup(), so the run does not end with a reply still
        // held.
        if (view == u"reports-loading")
            f.backend->releaseHeld();
    }
};

QB_TEST_MAIN(TestReportCenterPictures)
#include "test_report_center_pictures.moc"
