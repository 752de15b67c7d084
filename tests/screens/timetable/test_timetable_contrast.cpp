// Every text of the class timetable, read from the window's pixels in the light and the dark
// theme: the screen's labels and buttons, the grid's headings, day names and cells, the empty
// class's panel, the cell editor and the period generator, each at least 4.5:1 against what is
// behind it (3:1 for large text).
#include "screens/screen_fixture.h"
#include "screens/timetable/class_timetable_grid_screen.h"
#include "screens/timetable/timetable_generator_sheet.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_management_screen.h"
#include "support/environment.h"
#include "support/pictures.h"
#include "support/screen_texts.h"
#include "timetable_menu.h"
#include "widgets/loading_page.h"

#include <QFontInfo>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Wraps a payload in the reply shape that every canned answer here shares. The subjects reply, for
// instance, becomes {"success": true, "data": [{"id": 1, "name": "Mathematics"}]}.
Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// Builds one timetable entry for the entries reply. The start and end are given as "HH:MM" text,
// written just as the periods in open() write theirs, so "08:00" to "08:40" names the same span as
// the first period.
Json entry(int id, int classId, const char *day, const char *start, const char *end, const char *subject, const char *teacher)
{
    return Json{{"id", id}, {"class_id", classId}, {"weekday", day}, {"start_time", start}, {"end_time", end},
                {"subject", subject}, {"teacher_name", teacher}};
}

} // namespace

// Each data row runs the whole path once: open() puts the theme on, registers the replies, signs
// in and waits for the filled grid. The test then measures the screen, the cell editor and the
// period generator one after the other, adding what is too faint to a single list. That list is
// checked at the very end, so one run names the faint texts of all three.
class TimetableContrastTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Held for as long as the screen lives; cleanup() lets it go after the fixture has been torn
    // down.
    std::unique_ptr<ThemeProvider> m_theme;
    // The page owns the grid screen, so this is a QPointer, which turns null when the screen is
    // destroyed.
    QPointer<ClassTimetableGridScreen> screen;

    // Gives false when the route does not open, when another kind of page is on top, or when the
    // content does not come within 10 seconds.
    bool open(bool dark, QSize size)
    {
        // The theme goes on before any widget is built, so that the page is made and painted in it
        // from the start.
        m_theme = applyTestTheme(dark);
        f.setUp();
        // The replies are registered before the page opens, because the page asks for its data
        // once it exists. One class has a section and the other has none.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(envelopeOf(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}},
                                                                Json{{"id", 7}, {"name", "Nursery"}}}))));
        Json periods = Json::array();
        // Period i runs from 8 + i o'clock for 40 minutes: i = 0 gives "08:00" to "08:40", i = 5
        // gives "13:00" to "13:40". The hour is padded to two digits, so that 8 becomes "08" and
        // agrees with the entries' times.
        for (int i = 0; i < 6; ++i)
            periods.push_back(Json{{"id", i + 1}, {"name", ss(QStringLiteral("Period %1").arg(i + 1))},
                                   {"start_time", ss(QStringLiteral("%1:00").arg(8 + i, 2, 10, QLatin1Char('0')))},
                                   {"end_time", ss(QStringLiteral("%1:40").arg(8 + i, 2, 10, QLatin1Char('0')))},
                                   {"sort_order", i + 1}, {"class_id", 5}});
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(periods)));
        // The three entries differ in what they carry: subject and teacher, teacher alone, subject
        // alone. They start at 08:00, 09:00 and 10:00, as the first three periods do.
        f.backend->on("GET", QStringLiteral("/api/timetable/entries"),
                      CannedReply::json(envelopeOf(Json::array({entry(1, 5, "Monday", "08:00", "08:40", "Mathematics", "Priya Verma"),
                                                                entry(2, 5, "Tuesday", "09:00", "09:40", "", "Rohit Kulkarni"),
                                                                entry(3, 5, "Saturday", "10:00", "10:40", "Lunch Break", "")}))));
        f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(envelopeOf(Json::array({Json{{"id", 1}, {"name", "Mathematics"}}}))));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelopeOf(Json::array({Json{{"id", 102}, {"name", "Priya Verma"}}}))));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        // The page factory captures this raw pointer and the page keeps working with the provider,
        // so the fixture must hold it at least as long as the page.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/timetable"), [auth] { return new TimetableManagementScreen(*auth); }, size))
            return false;
        auto *page = qobject_cast<TimetableManagementScreen *>(f.navigator->currentPage());
        screen = page ? page->grid() : nullptr;
        // Waiting for the content state matters, since pixels read earlier would belong to the
        // loading page and not to the grid.
        return screen && QTest::qWaitFor([this] { return screen->page()->state() == LoadingPage::State::content; }, 10000);
    }

    // The grid's painted texts: each heading's name and times, each day name, each cell's
    // subject and teacher lines (the upper and the lower half of the cell).
    std::vector<ShownText> gridTexts() const
    {
        std::vector<ShownText> out;
        auto *grid = f.find<TimetableGridView>(QStringLiteral("timetableGrid"));
        QWidget *window = grid->window();
        const QFontInfo small(grid->font());
        // Clips a rectangle to the widget it is painted on, then moves it into window coordinates,
        // where the pixels are read. A section scrolled out of sight leaves an empty rectangle.
        // The size is capped at 14 pixels: a font of 20 is entered as 14, one of 12 stays 12.
        const auto at = [&](QWidget *on, QRect r, const QString &what) {
            out.push_back({what, r.intersected(on->rect()).translated(on->mapTo(window, QPoint(0, 0))), std::min(small.pixelSize(), 14), 400});
        };
        TimetableHeaderView *periods = grid->periodHeader();
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            // With a height of 60, the name's rectangle covers y 4 to 29 and the times' rectangle
            // y 30 to 55, so that each line is measured by itself.
            const QRect r(periods->sectionViewportPosition(c), 0, periods->sectionSize(c), periods->height());
            at(periods->viewport(), r.adjusted(4, 4, -4, -r.height() / 2), QStringLiteral("period name %1").arg(c));
            at(periods->viewport(), r.adjusted(4, r.height() / 2, -4, -4), QStringLiteral("period times %1").arg(c));
        }
        TimetableHeaderView *days = grid->dayHeader();
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            at(days->viewport(), QRect(0, days->sectionViewportPosition(r), days->width(), days->sectionSize(r)).adjusted(2, 2, -2, -2),
               QStringLiteral("day %1").arg(r));
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QModelIndex index = grid->model()->index(r, c);
                // A cell with neither subject nor teacher has no text to measure and is passed
                // over; either one alone is enough to keep it.
                if (index.data().toString().isEmpty() && index.data(TimetableGridModel::TeacherRole).toString().isEmpty())
                    continue;
                const QRect cell = grid->visualRect(index);
                at(grid->viewport(), cell.adjusted(6, 6, -6, -cell.height() / 2), QStringLiteral("cell %1,%2 subject").arg(r).arg(c));
                if (!index.data(TimetableGridModel::TeacherRole).toString().isEmpty())
                    at(grid->viewport(), cell.adjusted(6, cell.height() / 2, -6, -6), QStringLiteral("cell %1,%2 teacher").arg(r).arg(c));
            }
        }
        return out;
    }

private slots:
    // QtTest runs this after each data row, also after a failed one. The widgets go first, then
    // the theme provider they were painted with.
    void cleanup()
    {
        f.tearDown();
        m_theme.reset();
        resetTestTheme();
    }

    void everyTextReads_data()
    {
        // The column names must match the variables that QFETCH reads in the test.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("light, 1280×720") << false << QSize(1280, 720);
        QTest::newRow("dark, 1280×720") << true << QSize(1280, 720);
        QTest::newRow("dark, 1920×1080") << true << QSize(1920, 1080);
    }
    void everyTextReads()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QVERIFY(open(dark, size));
        QStringList faint = faintTextsIn(f.navigator, {}, gridTexts());

        // The cell editor over the grid.
        auto *grid = f.find<TimetableGridView>(QStringLiteral("timetableGrid"));
        // visualRect() is given in viewport coordinates, so the click goes to the viewport and not
        // to the grid itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        QWidget *sheet = nullptr;
        // The assignment sits inside the condition so that each try looks the sheet up afresh.
        QTRY_VERIFY((sheet = f.find<QWidget>(QStringLiteral("cellSheet"))) && sheet->isVisible());
        // A sheet that still reaches below the window's edge has texts with no pixels to read, so
        // the measuring waits until its lower edge is inside.
        QTRY_VERIFY2_WITH_TIMEOUT(sheet->y() + sheet->height() <= f.navigator->height(), "the cell editor to lie wholly inside the window", 5000);
        faint << faintTextsIn(sheet, QStringLiteral("cell editor"));
        // The editor must be gone before the generator opens, or it would still lie over the
        // window when the next texts are read.
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());

        // The period generator.
        QVERIFY(chooseTimetableMenuItem(screen, QStringLiteral("Setup periods")));
        TimetableGeneratorSheet *generator = nullptr;
        QTRY_VERIFY((generator = f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet"))) && generator->isVisible());
        QCoreApplication::processEvents();
        faint << faintTextsIn(generator, QStringLiteral("period generator"));
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());

        // Joined one to a line, so that a failure lists each faint text.
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u'\n')));
    }
};

// The .moc file is included because a class with Q_OBJECT is declared in this .cpp and not in a
// header.
QB_TEST_MAIN(TimetableContrastTest)
#include "test_timetable_contrast.moc"
