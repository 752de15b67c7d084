// The home page as it is drawn for a parent, a teacher and an admin, wide and narrow, light and
// dark: the header in the school's colour, the page background, the selected destination, the
// unread dots of the first tab. With QB_SCREENSHOT_DIR set, each picture is also written there.
#include "screens/home/home_fixture.h"

#include "core/app_theme.h"
#include "screens/home/dashboard_grids.h"
#include "screens/home/notification_dots.h"
#include "support/environment.h"

#include <QDir>

using namespace qb;
using namespace qb::test;

class HomeLayoutTest : public QObject
{
    Q_OBJECT

    HomeFixture f;

    static QColor at(const QImage &image, QPoint point)
    {
        return image.pixelColor(point * image.devicePixelRatio());
    }

private slots:
    void init() { f.setUpHome(); }
    void cleanup()
    {
        f.tearDownHome();
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
    }

    void homeAsDrawn_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("dottedRoute");
        for (const char *role : {"parent", "teacher", "admin"}) {
            for (int width : {1280, 800}) {
                for (bool dark : {false, true}) {
                    const QString name = QStringLiteral("%1-%2-%3").arg(QLatin1String(role)).arg(width).arg(dark ? "dark" : "light");
                    QTest::newRow(qPrintable(name)) << QString::fromLatin1(role) << width << dark
                                                    << (QLatin1String(role) == "admin" ? QStringLiteral("/leave")
                                                                                       : QStringLiteral("/homework"));
                }
            }
        }
    }
    void homeAsDrawn()
    {
        QFETCH(QString, role);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QString, dottedRoute);
        f.onSummary(Json{{"homework", 3}, {"announcements", 1}, {"circulars", 0}, {"gallery", 120}, {"leave", 2}});
        f.theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
        QTRY_COMPARE(ThemeProvider::isDark(), dark);
        // The application's theme, as the frame applies it.
        const AppThemeData theme = dark ? AppTheme::buildDark(Palette::brand.pick(false))
                                        : AppTheme::buildLight(Palette::brand.pick(false));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        QVERIFY(f.openHome(roleUser(role.toLatin1().constData(), UserFlags{true, true, true}), QSize(width, 720)));
        HomeScreen *home = f.home();
        QTRY_COMPARE(home->dotScope()->countForRoute(dottedRoute), dottedRoute == QStringLiteral("/leave") ? 2 : 3);
        QCoreApplication::processEvents();

        const QImage image = f.navigator->grab().toImage();
        if (const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
        }
        // The header band in the school's colour (the default blue).
        const QRect header = home->header()->geometry();
        QCOMPARE(at(image, QPoint(header.right() - 60, header.top() + 4)).rgb(), Palette::brand.pick(false).rgb());
        // The page background between the body's cards.
        QCOMPARE(at(image, home->contentArea()->geometry().bottomRight() - QPoint(2, 2)).rgb(),
                 Palette::pageBackground.pick(dark).rgb());
        if (width >= 900) {
            QVERIFY(home->sidebar()->isVisible());
            QCOMPARE(at(image, QPoint(100, home->height() - 200)).rgb(), Palette::card.pick(dark).rgb());
        } else {
            QVERIFY(home->bottomBar()->isVisible());
            QCOMPARE(home->bottomBar()->items().at(0)->drawColor(), Palette::brand.pick(false));
        }
    }
};

QB_TEST_MAIN(HomeLayoutTest)
#include "test_home_layout.moc"
