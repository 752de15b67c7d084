// The kit's controls read in the dark theme as they do in the light one, measured on their
// painted pixels: the selected chip of a chip row against the chips beside it, the tick box of a
// pick-list row against the row's ground. A click on a pick-list row's text ticks its box.
#include "core/app_theme.h"
#include "support/painted_box.h"
#include "support/pictures.h"
#include "support/text_contrast.h"
#include "widgets/chip_row.h"
#include "widgets/pick_list.h"

#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// A card-coloured page holding one control, shown until the measure is taken.
struct Page
{
    QWidget window;
    QVBoxLayout *column;
    Page()
    {
        window.setObjectName(QStringLiteral("darkControlsPage"));
        window.setStyleSheet(QStringLiteral("QWidget#darkControlsPage { background: %1; }").arg(cssColor(Palette::card.pick())));
        column = new QVBoxLayout(&window);
        window.resize(420, 200);
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

// The most common colour of area in image.
QRgb groundOf(const QImage &image, QRect area)
{
    return measureTextContrast(image, area).ground.rgb();
}

// How far the selected chip's ground stands from an unselected chip's and from the page around
// the row, whichever is less.
double selectedChipContrast()
{
    Page page;
    auto *row = new ChipRow(&page.window);
    QPushButton *on = makeChoiceChip(QStringLiteral("Selected"), QStringLiteral("chipOn"), true, nullptr);
    QPushButton *off = makeChoiceChip(QStringLiteral("Other"), QStringLiteral("chipOff"), false, nullptr);
    row->addChip(on);
    row->addChip(off);
    page.column->addWidget(row);
    page.column->addStretch(1);
    if (!page.show())
        return 0;
    const QImage seen = page.window.grab().toImage();
    const auto ground = [&](QWidget *chip) {
        const QRect r(chip->mapTo(&page.window, QPoint()), chip->size());
        return groundOf(seen, r.adjusted(3, 3, -3, -3));
    };
    // The page beside the row, where no chip is.
    const QRect around(row->mapTo(&page.window, QPoint()), row->size());
    const QRgb pageGround = seen.pixel(around.right() - 4, around.center().y());
    return std::min(contrastRatio(ground(on), ground(off)), contrastRatio(ground(on), pageGround));
}

// The strongest contrast the painted tick box makes with its row's ground.
double pickBoxContrast(bool ticked)
{
    Page page;
    auto *list = new QListView(&page.window);
    list->setObjectName(QStringLiteral("pickList"));
    auto *model = new QStandardItemModel(list);
    auto *item = new QStandardItem(QStringLiteral("Aarav Sharma"));
    item->setCheckable(true);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    model->appendRow(item);
    list->setModel(model);
    list->setItemDelegate(new PickListDelegate(list));
    page.column->addWidget(list);
    if (!page.show())
        return 0;
    const QRect row = list->visualRect(model->index(0, 0));
    const QImage seen = list->viewport()->grab().toImage();
    const QRgb ground = groundOf(seen, QRect(row.right() - 40, row.top() + 2, 30, row.height() - 6));
    return strongestContrast(seen, PickListDelegate::boxRect(row), ground);
}

} // namespace

class DarkControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { resetTestTheme(); }

    void readsInDarkAsInLight_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("selected chip") << QStringLiteral("selected chip");
        QTest::newRow("pick-list box") << QStringLiteral("pick-list box");
        QTest::newRow("ticked pick-list box") << QStringLiteral("ticked pick-list box");
    }
    void readsInDarkAsInLight()
    {
        QFETCH(QString, control);
        const auto measure = [&control] {
            if (control == QLatin1String("selected chip"))
                return selectedChipContrast();
            return pickBoxContrast(control == QLatin1String("ticked pick-list box"));
        };
        double light = 0;
        {
            const auto theme = applyTestTheme(false);
            light = measure();
        }
        double dark = 0;
        {
            const auto theme = applyTestTheme(true);
            dark = measure();
        }
        QVERIFY2(light > 1.05, qPrintable(QStringLiteral("light %1").arg(light)));
        QVERIFY2(dark >= light * 0.95, qPrintable(QStringLiteral("dark %1, light %2").arg(dark).arg(light)));
    }

    // A click on a row's text, where it is painted, ticks the row's box, and a second unticks it.
    void aClickOnTheTextTicksTheBox()
    {
        const auto theme = applyTestTheme(true);
        Page page;
        auto *list = new QListView(&page.window);
        auto *model = new QStandardItemModel(list);
        auto *item = new QStandardItem(QStringLiteral("Aarav Sharma"));
        item->setCheckable(true);
        model->appendRow(item);
        list->setModel(model);
        list->setItemDelegate(new PickListDelegate(list));
        page.column->addWidget(list);
        QVERIFY(page.show());
        const QRect row = list->visualRect(model->index(0, 0));
        const QRect band(PickListDelegate::boxRect(row).right() + 4, row.top(), row.width() / 2, row.height() - 1);
        const QRect text = paintedBox(list->viewport(), band, [](QRgb pixel) {
            return contrastRatio(pixel, Palette::card.pick().rgb()) > 4.5;
        }, 1);
        QVERIFY2(!text.isEmpty(), "no text painted");
        const auto boxTicked = [&] {
            return !paintedBox(list->viewport(), PickListDelegate::boxRect(row), Palette::brand.pick(), 8).isEmpty();
        };
        QVERIFY(!boxTicked());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, text.center());
        QTRY_VERIFY(boxTicked());
        QCOMPARE(item->checkState(), Qt::Checked);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, text.center());
        QTRY_VERIFY(!boxTicked());
    }
};

QTEST_MAIN(DarkControlsTest)
#include "test_dark_controls.moc"
