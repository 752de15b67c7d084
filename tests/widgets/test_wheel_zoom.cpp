// The wheel over a widget that zooms (a map, an image viewer): inside a scrolling page the plain
// wheel scrolls the page and leaves the picture as it was, with the hint "Ctrl + scroll to
// zoom" over it; Ctrl + wheel zooms, and so does the plain wheel once the user has clicked into
// the widget, until they click elsewhere. Where the widget fills its window the plain wheel
// zooms.
#include "support/environment.h"
#include "support/wheel.h"
#include "widgets/attachment_dialogs.h"
#include "widgets/tile_map_view.h"
#include "widgets/wheel_guard.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

enum class Kind { map, image };
enum class Before { nothing, clickInside, clickInsideThenOutside };

// The zooming widget of kind, with something off its centre that moves when it zooms.
QWidget *makeZoomer(Kind kind)
{
    if (kind == Kind::map) {
        auto *map = new TileMapView;
        map->setObjectName(QStringLiteral("map"));
        map->setCamera({10, 10}, 12);
        MapMarker marker;
        marker.point = {10.004, 10.006};
        marker.size = QSizeF(24, 24);
        marker.paint = [](QPainter &painter, const QRectF &box) { painter.fillRect(box, Qt::red); };
        map->setMarkers({marker});
        return map;
    }
    auto *image = new ZoomableImage;
    image->setObjectName(QStringLiteral("image"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(QRect(40, 30, 60, 40), Qt::blue);
    painter.end();
    image->setImage(picture);
    return image;
}

double zoomOf(QWidget *zoomer)
{
    if (auto *map = qobject_cast<TileMapView *>(zoomer))
        return map->zoom();
    return static_cast<ZoomableImage *>(zoomer)->zoom();
}

QWidget *hintOf(QWidget *zoomer)
{
    return zoomer->findChild<QLabel *>(QStringLiteral("wheelZoomHint"));
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Before)

class TestWheelZoom : public QObject
{
    Q_OBJECT

private slots:
    // A page of 480 × 360 that scrolls: a button, the widget (300 high), a long stretch.
    void wheelInsideAScrollingPage_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Qt::KeyboardModifiers>("keys");
        QTest::addColumn<Before>("before");
        QTest::addColumn<bool>("zooms");

        QTest::newRow("map, plain wheel") << Kind::map << Qt::KeyboardModifiers() << Before::nothing << false;
        QTest::newRow("map, Ctrl + wheel") << Kind::map << Qt::KeyboardModifiers(Qt::ControlModifier) << Before::nothing << true;
        QTest::newRow("map, clicked into") << Kind::map << Qt::KeyboardModifiers() << Before::clickInside << true;
        QTest::newRow("map, clicked into, then beside it") << Kind::map << Qt::KeyboardModifiers()
                                                           << Before::clickInsideThenOutside << false;
        QTest::newRow("image, plain wheel") << Kind::image << Qt::KeyboardModifiers() << Before::nothing << false;
        QTest::newRow("image, Ctrl + wheel") << Kind::image << Qt::KeyboardModifiers(Qt::ControlModifier) << Before::nothing << true;
    }
    void wheelInsideAScrollingPage()
    {
        QFETCH(Kind, kind);
        QFETCH(Qt::KeyboardModifiers, keys);
        QFETCH(Before, before);
        QFETCH(bool, zooms);

        QScrollArea page;
        page.setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *button = new QPushButton(QStringLiteral("Elsewhere"));
        column->addWidget(button);
        QWidget *zoomer = makeZoomer(kind);
        zoomer->setFixedHeight(300);
        column->addWidget(zoomer);
        column->addSpacing(2000);
        page.setWidget(content);
        page.resize(480, 360);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The widget stands in the middle of the view, so the wheel can move the page both ways.
        page.verticalScrollBar()->setValue(100);
        QTRY_VERIFY(zoomer->visibleRegion().boundingRect().height() > 200);

        if (before != Before::nothing)
            QTest::mouseClick(zoomer, Qt::LeftButton, {}, zoomer->rect().center());
        if (before == Before::clickInsideThenOutside)
            QTest::mouseClick(button, Qt::LeftButton);
        page.verticalScrollBar()->setValue(100);

        const double zoomBefore = zoomOf(zoomer);
        const QImage shownBefore = zoomer->grab().toImage();
        turnWheel(zoomer, 1, keys);

        if (zooms) {
            QCOMPARE(page.verticalScrollBar()->value(), 100);
            QVERIFY(zoomOf(zoomer) != zoomBefore);
            QVERIFY(zoomer->grab().toImage() != shownBefore);
            QVERIFY(!hintOf(zoomer) || !hintOf(zoomer)->isVisible());
        } else {
            QVERIFY(page.verticalScrollBar()->value() < 100);
            QCOMPARE(zoomOf(zoomer), zoomBefore);
            QWidget *hint = hintOf(zoomer);
            QVERIFY(hint);
            QTRY_VERIFY(hint->isVisible());
            QCOMPARE(static_cast<QLabel *>(hint)->text(), QStringLiteral("Ctrl + scroll to zoom"));
            QVERIFY(zoomer->rect().contains(hint->geometry()));
            // Everything but the hint is painted as before.
            hint->hide();
            QCOMPARE(zoomer->grab().toImage(), shownBefore);
        }
    }

    // A widget that fills its window (the single-van screen's map, the image viewer) zooms
    // with the plain wheel.
    void plainWheelZoomsWhereTheWidgetFillsItsWindow_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("map") << Kind::map;
        QTest::newRow("image") << Kind::image;
    }
    void plainWheelZoomsWhereTheWidgetFillsItsWindow()
    {
        QFETCH(Kind, kind);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        QWidget *zoomer = makeZoomer(kind);
        column->addWidget(zoomer);
        window.resize(480, 360);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const double zoomBefore = zoomOf(zoomer);
        const QImage shownBefore = zoomer->grab().toImage();
        QVERIFY(turnWheel(zoomer, 1));
        QVERIFY(zoomOf(zoomer) > zoomBefore);
        QVERIFY(zoomer->grab().toImage() != shownBefore);
        QVERIFY(!hintOf(zoomer));
    }
};

QB_TEST_MAIN(TestWheelZoom)
#include "test_wheel_zoom.moc"
