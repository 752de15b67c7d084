// The timetable's shareable picture: its geometry, file name and heading texts, the decoded
// JPEG's pixels in light and dark, the letter tile when the logo cannot be had, the texts cut
// with "...", and the share driven from the grid's menu against a loopback backend.
#include "core/app_theme.h"
#include "core/fonts.h"
#include "core/private_temp.h"
#include "screens/screen_fixture.h"
#include "screens/timetable/class_timetable_grid_screen.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_management_screen.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_picture.h"
#include "support/await.h"
#include "support/fake_platform.h"
#include "support/picture_replies.h"
#include "support/settle.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/choice_sheet.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPainter>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using namespace qb::timetable;

namespace {

// Wraps a payload in the envelope that the backend's list replies use here: success true and the
// value itself under "data". routes() passes all of its replies through it.
Json dataOf(const Json &value)
{
    return Json{{"success", true}, {"data", value}};
}

// The id is used three times: as the id, as the sort order and in the name, so period(2, ...) is
// "P2" in second place. The times go in exactly as written, which lets routes() mix "08:00:00"
// with "08:40".
Json period(int id, int classId, const char *start, const char *end)
{
    return Json{{"id", id}, {"name", QStringLiteral("P%1").arg(id).toStdString()}, {"start_time", start},
                {"end_time", end}, {"sort_order", id}, {"class_id", classId}};
}

// A content of periods × days with the first cell filled, the second holding a teacher only.
PictureContent contentOf(int periods, int days, bool dark)
{
    PictureContent c;
    c.schoolName = QStringLiteral("Greenfield Public School");
    c.classLabel = QStringLiteral("Class 5 - A");
    c.color = QColor::fromRgba(0xFF0F766E);
    c.dark = dark;
    for (int i = 0; i < periods; ++i)
        c.columns.push_back({QStringLiteral("Period %1").arg(i + 1), QStringLiteral("08:00-08:40")});
    for (int j = 0; j < days; ++j) {
        c.days << QStringLiteral("Day %1").arg(j + 1);
        // Adds one day's row holding as many empty cells as there are periods, so cells is indexed
        // by day first and by period second.
        c.cells.emplace_back(size_t(periods));
    }
    // These two assignments need at least one day and two periods. The smallest table built here
    // is 3 periods by 6 days, so both indexes exist.
    c.cells[0][0] = {QStringLiteral("Maths"), QStringLiteral("Priya Verma")};
    c.cells[0][1] = {QString(), QStringLiteral("Arun Rao")};
    return c;
}

// Sends the painted picture through the real JPEG encoder and back, so the pixel checks see what a
// receiver of the file would see. JPEG is lossy, which is why colours are compared with near() and
// not for equality.
QImage decoded(const PictureContent &content)
{
    return QImage::fromData(encodeTimetablePicture(paintTimetablePicture(content)), "JPG");
}

// Compares channel by channel, and one channel beyond the tolerance is enough to fail. With the
// default of 8, 0xFFF5F7FF does not pass for white, because its red is 245 against 255. Alpha is
// ignored.
bool near(QRgb a, QRgb b, int tolerance = 8)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Blends one opaque colour over another per channel as below + alpha * (top - below), rounded. For
// the light chip, 0xFFEEF2FF at 0.58 over white gives red 255 + 0.58 * (238 - 255) = 245.14, so
// 245, then green 247 and blue 255.
QRgb over(QRgb top, qreal alpha, QRgb below)
{
    const auto mix = [alpha](int t, int b) { return int(std::lround(b + alpha * (t - b))); };
    return qRgb(mix(qRed(top), qRed(below)), mix(qGreen(top), qGreen(below)), mix(qBlue(top), qBlue(below)));
}

// Counts matching pixels with the wider tolerance of 24, since the edges of small glyphs are
// smoothed and then compressed. Both borders of the area are included, as QRect's right() and
// bottom() name the last column and row inside it. The area must lie within the image.
int pixelsNear(const QImage &image, const QRect &area, QRgb color)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(image.pixel(x, y), color, 24);
    return n;
}

// A share channel that answers every call, as a platform with a share handler does.
class AnsweringChannels : public PlatformChannels
{
public:
    // calls and arguments grow together, one item per invoke(), so the last item of one belongs to
    // the last item of the other. A call is kept as "channel/method".
    QStringList calls;
    QList<QVariantMap> arguments;
    QCoro::Task<QVariant> invoke(const QString &channel, const QString &method, const QVariantMap &args) override
    {
        calls << channel + QLatin1Char('/') + method;
        arguments << args;
        // A true answer is what lets the share end without the failure toast that the other
        // channels lead to.
        co_return QVariant(true);
    }
};

// An empty result means that no toast is up or that it has no message label, so a test can wait
// for a text and can also check that nothing was shown.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace

class TimetablePictureTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // A QPointer because the screen belongs to the opened page: once that page is destroyed this
    // turns null instead of dangling. openWith() sets it, so share() must not run before
    // openWith() has succeeded.
    QPointer<ClassTimetableGridScreen> screen;

    void routes(const Json &classList)
    {
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(dataOf(classList)));
        // Both periods belong to class 5, so class 7 ("Nursery") has no columns. The first period
        // carries seconds while the entry below says "08:00", so the cell is filled only if the
        // times are matched without their seconds.
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"),
                      CannedReply::json(dataOf(Json::array({period(1, 5, "08:00:00", "08:40:00"), period(2, 5, "08:40", "09:20")}))));
        f.backend->on("GET", QStringLiteral("/api/timetable/entries"),
                      CannedReply::json(dataOf(Json::array({Json{{"id", 11}, {"class_id", 5}, {"weekday", "Monday"},
                                                                 {"start_time", "08:00"}, {"end_time", "08:40"}, {"subject", "Maths"},
                                                                 {"teacher_name", "Priya Verma - Maths"}}}))));
    }

    // A teacher of "Green Vale" whose logo is at /storage/logo.png, on the timetable screen.
    bool openWith(const Json &classList, CannedReply logo)
    {
        // The backend must exist before routes are added, and the routes must be in place before
        // the screen opens and starts to load.
        f.setUp();
        routes(classList);
        f.backend->on("GET", QStringLiteral("/storage/logo.png"), std::move(logo));
        Json user = backendUser("teacher");
        // The blanks around the path are deliberate: the request still has to arrive at
        // /storage/logo.png, so the address must be trimmed on its way from the user record to the
        // loader.
        user["school_logo_url"] = " /storage/logo.png ";
        // The fixture keeps the provider because the screen holds a reference to it. The lambda
        // below therefore captures only the raw pointer.
        f.auth = f.signedIn(nullptr, false, user);
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/timetable"), [auth] { return new TimetableManagementScreen(*auth); }))
            return false;
        auto *page = qobject_cast<TimetableManagementScreen *>(f.navigator->currentPage());
        screen = page ? page->grid() : nullptr;
        if (!screen)
            return false;
        // A finite limit keeps a share from waiting on the logo for good. A test that holds the
        // logo reply has to release it before this limit runs out.
        screen->setLogoDeadline(2000);
        // Opening the page only starts the loading. Waiting until neither the page nor its state
        // reports loading ensures that classes, periods and entries are there before a test
        // touches the menu.
        return QTest::qWaitFor([this] { return !screen->page()->isLoading() && screen->page()->state() != LoadingPage::State::loading; }, 10000);
    }

    // Class 5 comes first and is the one with periods, so it is the class shown at the start.
    // Nursery has no section, so its label is the bare name.
    Json twoClasses() const
    {
        return Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}, Json{{"id", 7}, {"name", "Nursery"}}});
    }

    // Chooses "Share timetable JPG" from the menu as a user does.
    bool share()
    {
        click(f.find<QToolButton>(QStringLiteral("timetableMenuButton")));
        ActionMenu *menu = nullptr;
        // The menu appears some time after the click, so it is looked up again on each pass until
        // it exists and is visible.
        if (!QTest::qWaitFor([&] { return (menu = screen->findChild<ActionMenu *>(QStringLiteral("timetableOptionsMenu"))) && menu->isVisible(); }))
            return false;
        auto *action = menu->findChild<QAction *>(QStringLiteral("timetableMenu_share"));
        if (!action)
            return false;
        // Triggering the action starts the share but does not wait for it. A true result says that
        // the menu entry was there, not that a picture was made, so callers wait for a toast, a
        // logo request or a channel call.
        action->trigger();
        menu->close();
        return true;
    }

    bool pickClass(const QString &label)
    {
        click(f.find<QWidget>(QStringLiteral("timetableClassField")));
        ChoiceSheet *sheet = nullptr;
        if (!QTest::qWaitFor([&] { return (sheet = f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet"))) != nullptr; }))
            return false;
        QListView *list = sheet->list();
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            if (index.data().toString() == label) {
                // The click goes to the viewport, because the rectangle of an item is given in
                // viewport coordinates. The row must be in view, which holds for the two classes
                // used here.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
                auto *field = f.find<TimetablePickerTile>(QStringLiteral("timetableClassField"));
                // The choice counts as done when the field shows the label, so a following share()
                // works on the newly picked class.
                return QTest::qWaitFor([&] { return field && field->value() == label; });
            }
        }
        return false;
    }

    // Ownership passes to the platform, and the returned pointer is for reading the recorded
    // calls. It is valid until other channels are installed.
    AnsweringChannels *answering()
    {
        auto channels = std::make_unique<AnsweringChannels>();
        AnsweringChannels *installed = channels.get();
        platform::setChannels(std::move(channels));
        return installed;
    }

    int logoRequests() const { return f.requestsTo(QStringLiteral("/storage/logo.png")); }

    // The file name contains the time in milliseconds. Taking it from the fixture's clock, not the
    // system's, makes the path predictable. It is built for "Class 5 - A" and fits no other class.
    QString expectedPath() const
    {
        return QDir::toNativeSeparators(pictureFilePath(privateTempFolder(), QStringLiteral("Class 5 - A"),
                                                        f.fake.clock->current.toMSecsSinceEpoch()));
    }

private slots:
    // The text measurements and the letter in the tile depend on the app's own fonts, so these are
    // loaded once before the first test.
    void initTestCase() { loadAppFonts(); }
    // Qt Test calls this after each test function and each data row, also after a failure, so
    // tearDown() runs even for tests that never called setUp().
    void cleanup() { f.tearDown(); }

    void geometry_data()
    {
        QTest::addColumn<int>("periods");
        QTest::addColumn<int>("days");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        // The rows fit 178 pixels per period, 150 for the day column and a margin of 56 at both
        // sides: 8 * 178 + 150 + 112 = 1686. Each day adds 86 pixels to the height, so 6 days give
        // 912 and 7 give 998.
        QTest::newRow("8 x 6: the table fills the card") << 8 << 6 << QSize(1686, 912) << 56 << 1630;
        // The table needs 3 * 178 + 150 = 684 pixels, which is too little for the smallest width
        // of 1180. The remainder is split evenly: (1180 - 684) / 2 = 248 on the left, and 248 +
        // 684 = 932 on the right.
        QTest::newRow("3 x 6: the narrow table centred") << 3 << 6 << QSize(1180, 912) << 248 << 932;
        QTest::newRow("5 x 7: the smallest width") << 5 << 7 << QSize(1180, 998) << 70 << 1110;
        QTest::newRow("20 x 7") << 20 << 7 << QSize(3822, 998) << 56 << 3766;
    }
    void geometry()
    {
        QFETCH(int, periods);
        QFETCH(int, days);
        QFETCH(QSize, size);
        const PictureGeometry g = pictureGeometry(periods, days);
        QCOMPARE(QSize(g.width, g.height), size);
        QTEST(g.tableLeft, "left");
        QTEST(g.tableRight, "right");
        // The painter has to arrive at the same size as the geometry function, since the pixel
        // tests use that geometry to find their places in the painted image.
        QCOMPARE(paintTimetablePicture(contentOf(periods, days, false)).size(), size);
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("class and section") << "Class 10 - A" << "Class_10_-_A";
        QTest::newRow("runs and a trailing sign") << "Grade 5 / B!" << "Grade_5_B";
        QTest::newRow("trimmed, one leading _ removed") << "  __Nursery" << "Nursery";
        // The run "../../" turns into a single "_", which is then dropped from the front, and the
        // later "/" becomes the "_" in the middle. Neither dots nor slashes survive.
        QTest::newRow("path signs cannot leave the folder") << "../../etc/x" << "etc_x";
        QTest::newRow("other scripts") << "कक्षा 5" << "5";
        QTest::newRow("nothing left") << " !!! " << "class";
        QTest::newRow("empty") << "" << "class";
    }
    void safeFileNames()
    {
        QFETCH(QString, text);
        QTEST(safeFileName(text), "expected");
    }

    void headingTimes_data()
    {
        QTest::addColumn<Json>("start");
        QTest::addColumn<Json>("end");
        QTest::addColumn<QString>("expected");
        QTest::newRow("seconds dropped") << Json("09:00:00") << Json("09:40:00") << "09:00-09:40";
        QTest::newRow("four characters or fewer kept") << Json("9:00") << Json("940") << "9:00-940";
        QTest::newRow("missing times") << Json() << Json(nullptr) << "-";
    }
    void headingTimes()
    {
        QFETCH(Json, start);
        QFETCH(Json, end);
        Json column = Json{{"id", 1}, {"class_id", 5}};
        // A null start is left out of the record while a null end is stored as null, so the row of
        // missing times covers an absent key and a null value together. Both count as empty text,
        // leaving just the dash.
        if (!start.is_null())
            column["start_time"] = start;
        column["end_time"] = end;
        TimetableGridModel model;
        model.setGrid({QStringLiteral("Monday")}, {column}, {}, 5);
        const PictureContent content = pictureContent(model, QStringLiteral("Class 5 - A"), nullptr, false);
        QCOMPARE(content.columns.size(), size_t(1));
        QTEST(content.columns[0].times, "expected");
        // The column has no name and no user is passed, so these lines check the fallbacks:
        // "Period", "School" and the light brand colour.
        QCOMPARE(content.columns[0].name, QStringLiteral("Period"));
        QCOMPARE(content.schoolName, QStringLiteral("School"));
        QCOMPARE(content.color, Palette::brand.pick(false));
    }

    void pixels_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void pixels()
    {
        QFETCH(bool, dark);
        const PictureContent content = contentOf(8, 6, dark);
        const QImage image = decoded(content);
        QCOMPARE(image.size(), QSize(1686, 912));
        const PictureGeometry g = pictureGeometry(8, 6);
        // Dark mode changes the colour of the day cells and, through the blend, of the chips. The
        // background, header band and card are expected to be the same in both modes.
        const QRgb dayCell = dark ? 0xFF2D3748 : 0xFFEEF2FF;
        QVERIFY(near(image.pixel(20, 20), 0xFFF8FAFC));                      // background
        QVERIFY(near(image.pixel(g.width - 80, 200), content.color.rgb()));  // header band
        QVERIFY(near(image.pixel(g.width / 2, g.height - 52), 0xFFFFFFFF));  // the card stays light
        const int y = pictureRowTop(0);
        QVERIFY(near(image.pixel(g.tableLeft + 4, y + 4), dayCell));         // day column
        // A chip is the day cell's colour at 0.58 over the white card. In dark mode red is 255 +
        // 0.58 * (45 - 255) = 133, clearly apart from both the white card and the day cell.
        const QRgb chip = over(dayCell, 0.58, 0xFFFFFFFF);
        QVERIFY(near(image.pixel(pictureColumnLeft(g, 0) + 14, y + 14), chip)); // filled chip
        QVERIFY(near(image.pixel(pictureColumnLeft(g, 1) + 14, y + 14), chip)); // a teacher alone
        QVERIFY(near(image.pixel(pictureColumnLeft(g, 2) + 14, y + 14), 0xFFFFFFFF)); // empty cell
        QVERIFY(near(image.pixel(pictureColumnLeft(g, 2) + 14, pictureRowTop(1) + 14), 0xFFF8FAFC)); // odd row
    }

    void logoTile_data()
    {
        QTest::addColumn<bool>("withLogo");
        QTest::newRow("the letter in the school colour") << false;
        QTest::newRow("the logo covers the tile, rounded") << true;
    }
    void logoTile()
    {
        QFETCH(bool, withLogo);
        PictureContent content = contentOf(3, 6, false);
        if (withLogo)
            content.logo = QImage::fromData(pngBytes(QSize(40, 20), Qt::green));
        const QImage image = decoded(content);
        // The inner 77 by 77 pixels of the tile, both corners included. The letter is painted in
        // the school's colour, so pixels near that colour tell whether it is there.
        const int letter = pixelsNear(image, QRect(QPoint(98, 98), QPoint(174, 174)), content.color.rgb());
        if (withLogo) {
            QCOMPARE(letter, 0);
            QVERIFY(near(image.pixel(136, 136), qRgb(0, 255, 0)));
            QVERIFY(near(image.pixel(99, 99), 0xFFFFFFFF)); // outside the rounded clip
        } else {
            QVERIFY2(letter > 150, qPrintable(QString::number(letter)));
        }
    }

    void longTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("maxLines");
        const QString name = QStringLiteral("The Greenfield International Residential Senior Secondary School and "
                                            "Junior College of Arts, Sciences and Commerce of the Northern Hills");
        QTest::newRow("school name: two lines") << name << 38 << 900 << 2;
        QTest::newRow("class label: one line") << name << 27 << 800 << 1;
    }
    void longTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(int, maxLines);
        // The smallest picture width less 302, which leaves 878 pixels for a line of text.
        const qreal width = 1180 - 302;
        const PictureTextStyle style{Qt::white, size, weight};
        // Without a limit the text has to need more lines than allowed, or the cut tested below
        // would never happen.
        QCOMPARE(pictureTextLines(text, style, width).size() > maxLines, true);
        const QStringList lines = pictureTextLines(text, style, width, maxLines);
        QCOMPARE(lines.size(), maxLines);
        QVERIFY(lines.last().endsWith(QLatin1String("...")));
        // The blank before the cut is removed first, so the dots follow a word directly.
        QVERIFY(!lines.last().endsWith(QLatin1String(" ...")));
        // Measures the lines with a font set up here on its own, so the width check does not lean
        // on the code that did the wrapping. The dots are part of the measured line.
        QFont font;
        font.setFamilies({QStringLiteral("Inter")});
        font.setPixelSize(size);
        font.setWeight(QFont::Weight(weight));
        for (const QString &line : lines)
            QVERIFY2(QFontMetricsF(font).horizontalAdvance(line) <= width, qPrintable(line));
        // A short text is not cut.
        QCOMPARE(pictureTextLines(QStringLiteral("Class 5 - A"), style, width, maxLines), QStringList{"Class 5 - A"});
    }

    void logoLoading_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("image");
        QTest::newRow("a picture, the URL trimmed") << " /storage/logo.png " << "png" << 1 << true;
        QTest::newRow("404") << "/storage/logo.png" << "404" << 1 << false;
        QTest::newRow("not an image") << "/storage/logo.png" << "text" << 1 << false;
        QTest::newRow("never answers") << "/storage/logo.png" << "never" << 1 << false;
        // The route would answer with a good picture, so an empty result together with zero
        // requests shows that the address itself was turned down.
        QTest::newRow("blank: not fetched") << "   " << "png" << 0 << false;
        QTest::newRow("not http(s): not fetched") << "ftp://cdn.test/logo.png" << "png" << 0 << false;
    }
    void logoLoading()
    {
        QFETCH(QString, url);
        QFETCH(QString, reply);
        f.setUp();
        f.backend->on("GET", QStringLiteral("/storage/logo.png"), pictureReply(reply, QSize(40, 20), Qt::red));
        // The loader's own limit of 300 ends the wait in the row that never answers. The 5000 of
        // awaitTask is far larger, so it does not decide the result.
        const std::optional<QImage> logo = awaitTask(loadTimetableLogo(url, 300), 5000);
        QTEST(logo.has_value(), "image");
        QTEST(f.requestsTo(QStringLiteral("/storage/logo.png")), "requests");
        if (logo) {
            QCOMPARE(logo->size(), QSize(40, 20));
            // The logo's address comes from user data and may point to another host, so the
            // request must carry neither the session's token nor the client key.
            QVERIFY(f.backend->last().header("authorization").isEmpty());
            QVERIFY(f.backend->last().header("x-quillby-client-key").isEmpty());
        }
    }

    // Without classes the screen offers no menu; a class without periods refuses the share.
    void shareRefusedWithoutATable()
    {
        QVERIFY(openWith(twoClasses(), pictureReply(QStringLiteral("png"), QSize(40, 20), Qt::red)));
        AnsweringChannels *channels = answering();
        QVERIFY(pickClass(QStringLiteral("Nursery")));
        QVERIFY(share());
        QTRY_COMPARE(toastText(), QStringLiteral("Create timetable before sharing"));
        QVERIFY(channels->calls.isEmpty());
        // Lets the backend come to rest before counting, so a late logo request would still be
        // seen. The refusal has to come before the logo is fetched and before a file is written.
        QVERIFY(f.backend->settle());
        QCOMPARE(logoRequests(), 0);
        QVERIFY(QDir(privateTempFolder()).entryList({QStringLiteral("timetable_*")}).isEmpty());
    }

    void shareAnswered()
    {
        QVERIFY(openWith(twoClasses(), pictureReply(QStringLiteral("png"), QSize(40, 20), Qt::red)));
        AnsweringChannels *channels = answering();
        QVERIFY(share());
        QTRY_COMPARE(channels->calls, QStringList{"tavenmoor/share/shareImage"});
        const QVariantMap arguments = channels->arguments.last();
        QCOMPARE(arguments.value(QStringLiteral("path")).toString(), expectedPath());
        QCOMPARE(arguments.value(QStringLiteral("text")).toString(), QStringLiteral("Class 5 - A timetable"));
        QVERIFY(QFileInfo(expectedPath()).fileName().startsWith(QLatin1String("timetable_Class_5_-_A_")));
        const QImage written(expectedPath());
        // Two periods are narrower than the smallest width, hence 1180, and the six standard days
        // give the height of 912.
        QCOMPARE(written.size(), QSize(1180, 912));
        QVERIFY(near(written.pixel(136, 136), qRgb(255, 0, 0))); // the logo
        // Pending events run first, so a toast that was merely queued would be caught by the next
        // check. A successful share shows none.
        QVERIFY(test::drainEvents());
        QVERIFY(toastText().isEmpty());
        QFile::remove(expectedPath());
    }

    // This platform has no handler: the file is written, then the failure shows.
    void shareOnThisPlatform()
    {
        QVERIFY(openWith(twoClasses(), pictureReply(QStringLiteral("png"), QSize(40, 20), Qt::red)));
        platform::setChannels(real::makeChannels());
        QVERIFY(share());
        QTRY_COMPARE(toastText(), QStringLiteral("Unable to share timetable image"));
        // The file is written before the channel is asked, so it is there although the share
        // failed.
        QVERIFY(QFileInfo::exists(expectedPath()));
        QCOMPARE(QImage(expectedPath()).size(), QSize(1180, 912));
        QFile::remove(expectedPath());
    }

    // One share at a time: while the logo is held no second share starts; once it has failed
    // (the fake channel fails as this platform does) the menu shares again.
    void oneShareAtATime()
    {
        CannedReply held = pictureReply(QStringLiteral("png"), QSize(40, 20), Qt::red);
        // The reply is kept back until releaseHeld(), which freezes the first share at the moment
        // it waits for its logo. The flag stays on the route, so the second logo request is held
        // as well.
        held.held = true;
        QVERIFY(openWith(twoClasses(), held));
        QVERIFY(share());
        QTRY_COMPARE(logoRequests(), 1);
        // share() is true here because the menu entry can still be triggered. That no second share
        // began shows in the unchanged number of logo requests.
        QVERIFY(share());
        QVERIFY(f.backend->settle());
        QCOMPARE(logoRequests(), 1);
        QCOMPARE(f.fake.channels->calls.size(), 0);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(f.fake.channels->calls.size(), 1);
        QTRY_COMPARE(toastText(), QStringLiteral("Unable to share timetable image"));
        // Swaps the failing channel for one that answers. The next share asks for the logo again,
        // so the count goes to 2: the picture from the first share is not kept.
        AnsweringChannels *channels = answering();
        QVERIFY(share());
        QTRY_COMPARE(logoRequests(), 2);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(channels->calls.size(), 1);
        QFile::remove(expectedPath());
    }

};

// Creates the application object before the tests run, which the widgets and fonts used above
// need.
QTEST_MAIN(TimetablePictureTest)
#include "test_timetable_picture.moc"
