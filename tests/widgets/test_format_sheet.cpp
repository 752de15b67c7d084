// The format sheet as a user meets it: the title and the rows in the caller's order with their
// lines; a click or Enter on an enabled row gives its value, a disabled row gives nothing, and a
// dismissal (Esc, the scrim) gives none. With QB_SCREENSHOT_DIR set the sheet is pictured,
// light and dark.
#include "core/navigator.h"
#include "core/overlay.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/pictures.h"
#include "support/settle.h"
#include "support/sheet_head.h"
#include "widgets/format_sheet.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// The setup the tests share: row 0 is PDF and enabled, row 1 is JPG and enabled only if jpgEnabled
// is true. The name prefix stays at its default, under which the tests look up names such as
// "formatSheetTitle".
FormatSheetSetup downloadFormat(bool jpgEnabled = true)
{
    FormatSheetSetup setup;
    setup.title = QStringLiteral("Download Format");
    setup.rows = {FormatRow::pdf(QStringLiteral("Best for printing and publishing")),
                  FormatRow::jpg(QStringLiteral("Best for quick sharing as image"), jpgEnabled)};
    return setup;
}

} // namespace

class FormatSheetTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> navigator;

    // Starts the pick and waits until its sheet is up. The running task goes into the caller's
    // variable, so it lives as long as the sheet is open and can be awaited after the sheet was
    // answered. Callers check the returned pointer themselves, because QVERIFY leaves only the
    // function it stands in.
    FormatSheet *open(QCoro::Task<std::optional<QString>> &task, FormatSheetSetup setup)
    {
        task = pickFormat(std::move(setup));
        return waitForShown<FormatSheet>(navigator);
    }

private slots:
    // Runs before each test function and each data row, so no sheet or window size carries over
    // from one to the next.
    void init()
    {
        navigator = showBlankNavigator();
        QVERIFY(navigator);
    }
    // After noNavigatorGivesNone this is the second call on the same pointer, so destroyNavigator
    // has to accept a navigator that is already gone.
    void cleanup() { destroyNavigator(navigator); }

    void showsTitleAndRows()
    {
        QCoro::Task<std::optional<QString>> task;
        FormatSheet *sheet = open(task, downloadFormat(false));
        QVERIFY(sheet);
        QCOMPARE(sheet->objectName(), QStringLiteral("formatSheetSheet"));
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("formatSheetHandle")));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("formatSheetTitle"))->text(), QStringLiteral("Download Format"));
        // The size comes first: a failed QCOMPARE returns, so the at(0) and at(1) below stay in
        // range.
        QCOMPARE(sheet->rows().size(), size_t(2));
        QCOMPARE(sheet->rows().at(0)->objectName(), QStringLiteral("formatSheetPdf"));
        QCOMPARE(sheet->rows().at(0)->text(), QStringLiteral("PDF"));
        QCOMPARE(sheet->rows().at(0)->row().line, QStringLiteral("Best for printing and publishing"));
        QCOMPARE(sheet->rows().at(0)->row().icon, QStringLiteral("file-text"));
        QCOMPARE(sheet->rows().at(1)->text(), QStringLiteral("JPG"));
        QCOMPARE(sheet->rows().at(1)->row().icon, QStringLiteral("image"));
        QVERIFY(sheet->rows().at(0)->isEnabled());
        QVERIFY(!sheet->rows().at(1)->isEnabled());
        // Both lines fit the row: it is as high as its two texts with room around them.
        QVERIFY(sheet->rows().at(0)->height() >= sheet->rows().at(0)->sizeHint().height());
        // The sheet must be answered or dismissed before its task is awaited, as the task gets its
        // result only then.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!awaitTask(std::move(task)).has_value());
    }

    // In a window too low for the rows they scroll under the handle and the title, which stay.
    void rowsScrollUnderTheTitleInALowWindow()
    {
        // The window is made low before the sheet opens, so the sheet is laid out for 200 pixels
        // from the start.
        navigator->resize(800, 200);
        QCoro::Task<std::optional<QString>> task;
        FormatSheet *sheet = open(task, downloadFormat());
        QVERIFY(sheet);
        QScrollArea *scroll = nullptr;
        // QTRY_VERIFY evaluates its expression again on each try, so the assignment repeats the
        // lookup until the scroll area exists, is visible and has a range. A maximum above 0 means
        // that the rows are higher than the viewport; without it there would be nothing to scroll
        // and the check below would prove nothing.
        QTRY_VERIFY((scroll = sheet->findChild<QScrollArea *>(QStringLiteral("sheetFitScroll"))) && scroll->isVisible()
                    && scroll->verticalScrollBar()->maximum() > 0);
        // Layout events still queued are to be handled before the head is measured, or a late move
        // could pass for one caused by scrolling.
        QVERIFY(drainEvents());
        // The result is a text that tells what moved, empty if the head stayed, so it also serves
        // as the failure message.
        const QString moved = headStaysWhileScrolling(scroll, {sheet->findChild<QWidget *>(QStringLiteral("formatSheetHandle")),
                                                               sheet->findChild<QWidget *>(QStringLiteral("formatSheetTitle"))});
        QVERIFY2(moved.isEmpty(), qPrintable(moved));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!awaitTask(std::move(task)).has_value());
    }

    // Covers the object names as well: the prefix "cardFormat" gives "cardFormatPdf",
    // "cardFormatScrim" and "cardFormatSheet", while a row with an object name of its own keeps it
    // unprefixed.
    void noTitleNoHeading()
    {
        FormatSheetSetup setup = downloadFormat();
        setup.title.clear();
        setup.namePrefix = QStringLiteral("cardFormat");
        setup.rows.at(1).objectName = QStringLiteral("cardJpg");
        QCoro::Task<std::optional<QString>> task;
        FormatSheet *sheet = open(task, setup);
        QVERIFY(sheet);
        QVERIFY(!sheet->findChild<QLabel *>(QStringLiteral("cardFormatTitle")));
        QCOMPARE(sheet->rows().at(0)->objectName(), QStringLiteral("cardFormatPdf"));
        QCOMPARE(sheet->rows().at(1)->objectName(), QStringLiteral("cardJpg"));
        QVERIFY(navigator->findChild<QWidget *>(QStringLiteral("cardFormatScrim")));
        // Closing through the modal's handle, with no key or click, must also end the task without
        // a value.
        QVERIFY(modalNamed(navigator, QStringLiteral("cardFormatSheet")).close());
        QVERIFY(!awaitTask(std::move(task)).has_value());
    }

    // What each way of leaving the sheet gives back.
    void outcomes_data()
    {
        // The digit in "click 0" and "click 1" is the index of the row to click.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("jpgEnabled");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("click PDF") << QStringLiteral("click 0") << true << QStringLiteral("pdf");
        QTest::newRow("click JPG") << QStringLiteral("click 1") << true << QStringLiteral("jpg");
        QTest::newRow("Enter on the focused row") << QStringLiteral("enter") << true << QStringLiteral("pdf");
        QTest::newRow("Space on the focused row") << QStringLiteral("space") << true << QStringLiteral("pdf");
        QTest::newRow("Esc") << QStringLiteral("escape") << true << QString();
        QTest::newRow("click on the scrim") << QStringLiteral("scrim") << true << QString();
    }
    void outcomes()
    {
        QFETCH(QString, action);
        QFETCH(bool, jpgEnabled);
        QFETCH(QString, expected);
        QCoro::Task<std::optional<QString>> task;
        FormatSheet *sheet = open(task, downloadFormat(jpgEnabled));
        QVERIFY(sheet);
        if (action.startsWith(QLatin1String("click"))) {
            // The last character is the index: "click 1" gives 1, the JPG row. This holds for one
            // digit only, so for rows 0 to 9.
            FormatRowButton *row = sheet->rows().at(size_t(action.back().digitValue()));
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        } else if (action == QLatin1String("enter") || action == QLatin1String("space")) {
            // The test never sets the focus itself; the wait passes only if the opened sheet gives
            // it to the first row.
            QTRY_VERIFY(sheet->rows().at(0)->hasFocus());
            QTest::keyClick(sheet->rows().at(0), action == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Space);
        } else if (action == QLatin1String("escape")) {
            // Esc goes to a row here and to the sheet itself in other tests; both must dismiss.
            QTest::keyClick(sheet->rows().at(0), Qt::Key_Escape);
        } else {
            QWidget *scrim = navigator->findChild<QWidget *>(QStringLiteral("formatSheetScrim"));
            QVERIFY(scrim);
            // A point near the scrim's corner: without a position mouseClick takes the centre,
            // which the sheet may cover.
            QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
        }
        const std::optional<QString> chosen = awaitTask(std::move(task));
        // value_or turns "none" into an empty string, so this line alone could not tell none from
        // a chosen empty value; the comparison of has_value below does.
        QCOMPARE(chosen.value_or(QString()), expected);
        QCOMPARE(chosen.has_value(), !expected.isEmpty());
    }

    // A disabled row takes no click; the sheet stays open until a real choice.
    void disabledRowCannotBeChosen()
    {
        QCoro::Task<std::optional<QString>> task;
        FormatSheet *sheet = open(task, downloadFormat(false));
        QVERIFY(sheet);
        FormatRowButton *jpg = sheet->rows().at(1);
        QTest::mouseClick(jpg, Qt::LeftButton, {}, jpg->rect().center());
        QVERIFY(modalNamed(navigator, QStringLiteral("formatSheetSheet")).isOpen());
        // Getting "pdf" from this click also proves that the click on JPG had not already ended
        // the task.
        QTest::mouseClick(sheet->rows().at(0), Qt::LeftButton, {}, sheet->rows().at(0)->rect().center());
        QCOMPARE(awaitTask(std::move(task)).value_or(QString()), QStringLiteral("pdf"));
    }

    // With the navigator gone there is nowhere to show a sheet, so the task must end by itself
    // with no value instead of waiting for a choice.
    void noNavigatorGivesNone()
    {
        destroyNavigator(navigator);
        QVERIFY(!awaitTask(pickFormat(downloadFormat())).has_value());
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
        // The theme is applied before the sheet is opened, so the sheet is built under it.
        const auto theme = applyTestTheme(dark);
        QCoro::Task<std::optional<QString>> task;
        FormatSheet *sheet = open(task, downloadFormat(false));
        QVERIFY(sheet);
        // The whole navigator is grabbed, not just the sheet, so the scrim is in the picture too.
        savePicture(navigator->grab().toImage(),
                    QStringLiteral("format_sheet_%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        QVERIFY(modalNamed(navigator, QStringLiteral("formatSheetSheet")).close());
        QVERIFY(!awaitTask(std::move(task)).has_value());
        resetTestTheme();
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included here, after the
// class.
QB_TEST_MAIN(FormatSheetTest)
#include "test_format_sheet.moc"
