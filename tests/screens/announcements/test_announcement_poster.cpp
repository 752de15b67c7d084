// The shareable poster: the fitting functions as tables, the line limits with "...", the logo
// letter, the file name (with and without an id, an id holding path characters), the same file
// overwritten, logos that fail or never answer, light and dark themes, and pixel spot checks.
#include "context/theme_provider.h"
#include "core/fonts.h"
#include "core/private_temp.h"
#include "screens/announcements/announcement_poster.h"
#include "services/api_config.h"
#include "services/school_api_service.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/images.h"
#include "support/picture_replies.h"
#include "support/loopback_backend.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

using namespace qb;
using namespace qb::announcements;

// The tables below have Json columns, so the type is made known to Qt's meta-type system before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(qb::Json)

namespace {

// Local time, so its milliseconds differ between time zones. The expected file names and the value
// passed to posterFilePath both come from this constant, which keeps them equal on any machine.
const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 0));

// The primary colour 0F766E is what the pixel checks look for in the header band and in the logo
// letter, so changing it here means changing it there. With the default empty logo there is no
// logo address to fetch.
AppUser user(const QString &school = QStringLiteral("Greenfield Public School"), const QString &logo = {})
{
    AppUser u;
    u.id = QStringLiteral("7");
    u.role = UserRole::teacher;
    u.schoolName = school;
    u.schoolLogoUrl = logo;
    u.primaryColor = 0xFF0F766E;
    return u;
}

// Bytes that do not decode as PNG leave a null image of size 0 by 0, which the size checks in the
// tests catch.
QImage decode(const QByteArray &png)
{
    QImage image;
    image.loadFromData(png, "PNG");
    return image;
}

// Compares channel by channel and ignores alpha. The default of 6 is tight enough to tell the
// background F8FAFC from the white card: red differs by 255 - 248 = 7. A larger default would blur
// that difference in the pixel checks.
bool near(QRgb a, QRgb b, int tolerance = 6)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Joins the lines with hard breaks, numbered from 1. The "unlimited" row expects 12 lines back
// from 12, so a line must stay short enough not to wrap at size 34 in a width of 856.
QString longText(int lines)
{
    QStringList parts;
    for (int i = 1; i <= lines; ++i)
        parts << QStringLiteral("Line %1 of the notice with a few more words in it").arg(i);
    return parts.join(u'\n');
}

} // namespace

// Two kinds of test share this class. The tables call the fitting, layout and naming functions
// directly; the others build a whole poster through awaitTask, decode the PNG and sample pixels at
// fixed positions. Pictures come from a loopback backend that is new for each test row, so request
// counts start from zero.
class TestAnnouncementPoster : public QObject
{
    Q_OBJECT

    test::FakePlatform m_fake;
    std::unique_ptr<test::LoopbackBackend> m_backend;

private slots:
    // Line breaks and text widths depend on the fonts, so they are loaded once before any test
    // lays out text.
    void initTestCase() { loadAppFonts(); }
    // Runs before each data row too. useAsApi points the API at the loopback backend, which is how
    // a relative address such as /storage/logo.png reaches the replies set up in a test.
    void init()
    {
        m_fake = test::installFakePlatform();
        m_fake.clock->current = kNow;
        m_backend = std::make_unique<test::LoopbackBackend>();
        m_backend->useAsApi();
    }
    // The timeouts and the API override are static and outlive this object. Qt Test runs cleanup
    // after a failed test as well, so a failure does not carry them into the next one.
    void cleanup()
    {
        m_backend.reset();
        SchoolApiService::setTimeouts({});
        ApiConfig::setOverride({}, {});
    }

    void fitted_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QRectF>("contain");
        QTest::addColumn<QRectF>("cover");
        const QRectF box(100, 200, 800, 400); // 2:1
        // Contain takes the smaller scale, min(800/300, 400/600) = 2/3, giving 200 by 400 with
        // left at 100 + (800 - 200) / 2 = 400. Cover cuts a 2:1 slice from the source instead: 300
        // wide, 150 high, with top at (600 - 150) / 2 = 225.
        QTest::newRow("tall image fills the height, centred across")
            << QSizeF(300, 600) << box << QRectF(400, 200, 200, 400) << QRectF(0, 225, 300, 150);
        QTest::newRow("wide image fills the width, centred up and down")
            << QSizeF(1600, 400) << box << QRectF(100, 300, 800, 200) << QRectF(400, 0, 800, 400);
        QTest::newRow("same ratio fills the box")
            << QSizeF(200, 100) << box << box << QRectF(0, 0, 200, 100);
        // The box is 1:3, so cover keeps the full height of 500 and a width of 500 / 3. The rest
        // is split evenly, which makes the left edge (500 - 500 / 3) / 2 = 500 / 3 as well.
        QTest::newRow("square in a tall box")
            << QSizeF(500, 500) << QRectF(0, 0, 100, 300) << QRectF(0, 100, 100, 100) << QRectF(500.0 / 3, 0, 500.0 / 3, 500);
    }
    void fitted()
    {
        QFETCH(QSizeF, image);
        QFETCH(QRectF, box);
        QFETCH(QRectF, contain);
        QFETCH(QRectF, cover);
        const QRectF c = fittedImageRect(image, box);
        // qFuzzyCompare is relative and does not work against zero, and one row expects a left
        // edge of 0. Adding 1 to both sides moves the positions away from zero; the sizes are
        // never zero here and need no shift.
        QVERIFY2(qFuzzyCompare(c.left() + 1, contain.left() + 1) && qFuzzyCompare(c.top() + 1, contain.top() + 1)
                     && qFuzzyCompare(c.width(), contain.width()) && qFuzzyCompare(c.height(), contain.height()),
                 qPrintable(QStringLiteral("contain %1,%2 %3x%4").arg(c.left()).arg(c.top()).arg(c.width()).arg(c.height())));
        // The result is in the picture's own coordinates, not the poster's. An absolute tolerance
        // suits it, since several expected edges are 0 and others are thirds.
        const QRectF s = coverSourceRect(image, box);
        QVERIFY2(qAbs(s.left() - cover.left()) < 1e-6 && qAbs(s.top() - cover.top()) < 1e-6
                     && qAbs(s.width() - cover.width()) < 1e-6 && qAbs(s.height() - cover.height()) < 1e-6,
                 qPrintable(QStringLiteral("cover %1,%2 %3x%4").arg(s.left()).arg(s.top()).arg(s.width()).arg(s.height())));
    }

    void lineLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("lineHeight");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        QTest::newRow("title of four long lines is cut after the third") << longText(4) << 52 << 1.12 << 3 << 3 << true;
        QTest::newRow("body of twenty lines, no image: nine") << longText(20) << 34 << 1.35 << 9 << 9 << true;
        QTest::newRow("body of twenty lines, with an image: five") << longText(20) << 34 << 1.35 << 5 << 5 << true;
        QTest::newRow("short text is not cut") << QStringLiteral("Sports Day") << 52 << 1.12 << 3 << 1 << false;
        QTest::newRow("exactly at the limit is not cut") << QStringLiteral("A\nB\nC") << 52 << 1.12 << 3 << 3 << false;
        // A maxLines of 0 in this table stands for no limit; lineLimits turns it into an empty
        // optional.
        QTest::newRow("unlimited") << longText(12) << 34 << 1.35 << 0 << 12 << false;
        QTest::newRow("empty text keeps one line's height") << QString() << 34 << 1.35 << 9 << 1 << false;
    }
    void lineLimits()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(qreal, lineHeight);
        QFETCH(int, maxLines);
        QFETCH(int, lines);
        QFETCH(bool, elided);
        // The width of 856 is the one the wide picture fills in pixels(), so the text is laid out
        // as wide as the poster's image box.
        const TextBlock block = layoutText(text, {Qt::black, size, 700, lineHeight}, 856,
                                           maxLines ? std::optional<int>(maxLines) : std::nullopt);
        QCOMPARE(block.lines.size(), lines);
        QCOMPARE(block.elided, elided);
        // Checks the dots in both directions: a cut text must end with them and an uncut one must
        // not. The isEmpty test comes first because last() may not be called on an empty list.
        QCOMPARE(block.lines.isEmpty() ? false : block.lines.last().endsWith(QLatin1String("...")), elided);
        // Height follows from the line count, size and line height alone, not from the font's own
        // metrics: three title lines give 3 * 52 * 1.12 = 174.72. The positions in pixels() are
        // worked out with the same rule.
        QVERIFY(qAbs(block.height - lines * size * lineHeight) < 1e-6);
        for (qreal w : block.lineWidths)
            QVERIFY(w <= 856 + 0.5);
    }

    void logoLetters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("first letter in upper case") << "greenfield" << "G";
        QTest::newRow("leading blanks ignored") << "  riverside" << "R";
        // Once the blanks are ignored nothing is left to take a letter from, so the fixed "S"
        // stands in, as for an empty name.
        QTest::newRow("blank name") << "   " << "S";
        QTest::newRow("empty name") << "" << "S";
    }
    void logoLetters()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QCOMPARE(logoLetter(name), letter);
    }

    void fileNames_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("name");
        // Names without a usable id fall back to the time passed in. A missing id, a null, an
        // empty text and one made of blanks all end there.
        const QString epoch = QString::number(kNow.toMSecsSinceEpoch());
        QTest::newRow("numeric id") << Json{{"id", 12}} << "announcement_12.png";
        QTest::newRow("text id") << Json{{"id", "a-7"}} << "announcement_a-7.png";
        QTest::newRow("no id") << Json{{"title", "x"}} << "announcement_" + epoch + ".png";
        QTest::newRow("null id") << Json{{"id", nullptr}} << "announcement_" + epoch + ".png";
        QTest::newRow("id with path characters stays in the folder") << Json{{"id", "../../etc/x"}} << "announcement_.._..etcx.png";
        QTest::newRow("id with a backslash") << Json{{"id", "..\\x"}} << "announcement_..x.png";
        QTest::newRow("id of blanks: nothing left") << Json{{"id", "   "}} << "announcement_" + epoch + ".png";
        QTest::newRow("empty id") << Json{{"id", ""}} << "announcement_" + epoch + ".png";
    }
    void fileNames()
    {
        QFETCH(Json, record);
        QFETCH(QString, name);
        const QString folder = QStringLiteral("/tmp/posters");
        const QString path = posterFilePath(folder, record, kNow.toMSecsSinceEpoch());
        QCOMPARE(QFileInfo(path).fileName(), name);
        // The folder is checked as well as the name: a separator surviving from the id would move
        // the file elsewhere while its last part could still look right.
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
    }

    void shareWritesAndOverwritesTheSameFile()
    {
        const Json first{{"id", 31}, {"title", "Sports Day"}, {"body", "On the ground."}};
        QString path;
        try {
            // The fake platform has no handler for the share channel, so the call ends in
            // PlatformError. The file is written and the channel call recorded before that, which
            // is what the checks after the catch rely on.
            path = test::awaitTask(shareAnnouncement(first, user()));
            QFAIL("the share channel has no handler here");
        } catch (const PlatformError &) {
        }
        QCOMPARE(m_fake.channels->calls, QStringList{"tavenmoor/share/shareImage"});
        // The share throws instead of returning a path, so the path is read from the recorded
        // channel arguments.
        path = m_fake.channels->arguments.last().value(QStringLiteral("path")).toString();
        QCOMPARE(m_fake.channels->arguments.last().value(QStringLiteral("text")).toString(), QStringLiteral("Sports Day"));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("announcement_31.png"));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(privateTempFolder()).absoluteFilePath());
        // The QFile lives inside the lambda and is closed when it returns, so the file is not held
        // open while the second share overwrites it.
        const QImage a = decode([&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }());
        QCOMPARE(a.size(), QSize(kPosterWidth, kPosterHeight));

        // The id stays 31, so the path must stay the same. The empty title also tests the fallback
        // share text, and the long body makes the second picture differ from the first.
        Json second = first;
        second["title"] = "";
        second["body"] = ss(longText(20));
        try {
            test::awaitTask(shareAnnouncement(second, user()));
        } catch (const PlatformError &) {
        }
        QCOMPARE(m_fake.channels->arguments.last().value(QStringLiteral("path")).toString(), path);
        QCOMPARE(m_fake.channels->arguments.last().value(QStringLiteral("text")).toString(), QStringLiteral("Announcement"));
        const QImage b = decode([&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }());
        QVERIFY(a != b);
        // Exactly one poster may remain, so the second share must neither add a numbered copy nor
        // leave a temporary file under this prefix.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("announcement_*")}).size(), 1);
    }

    void logoReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("logoDrawn");
        QTest::newRow("logo served") << "ok" << true;
        QTest::newRow("logo 404") << "404" << false;
        QTest::newRow("logo not a picture") << "text" << false;
        QTest::newRow("logo never answers") << "never" << false;
    }
    void logoReplies()
    {
        QFETCH(QString, reply);
        QFETCH(bool, logoDrawn);
        const test::CannedReply canned = test::pictureReply(reply, QSize(64, 64), QColor(0xDC, 0x26, 0x26));
        m_backend->on("GET", QStringLiteral("/storage/logo.png"), canned);
        const QImage poster = decode(test::awaitTask(buildAnnouncementImage(
            Json{{"id", 1}, {"title", "Notice"}}, user(QStringLiteral("Greenfield"), QStringLiteral("/storage/logo.png")))));
        // One request in total: a logo that fails is not asked for again, and a notice without a
        // picture causes no other fetch.
        QCOMPARE(m_backend->count(), 1);
        // The picture is fetched without the session's token.
        QVERIFY(!m_backend->last().headers.contains("authorization"));
        // The logo's centre: red when drawn; the tile's white or the letter's colour otherwise.
        const QRgb centre = poster.pixel(163, 135);
        // Comparing with logoDrawn tests both ways: a served logo must show its red at the centre,
        // and a failed one must leave no red there.
        QCOMPARE(near(centre, qRgb(0xDC, 0x26, 0x26)), logoDrawn);
        if (!logoDrawn) {
            // The letter "G" in the primary colour somewhere in the tile.
            bool letter = false;
            // The exact strokes of the letter depend on the font, so the area is scanned and the
            // search stops at the first match. The tolerance of 20 allows for smoothed edges.
            for (int y = 118; y < 200 && !letter; ++y)
                for (int x = 120; x < 206 && !letter; ++x)
                    letter = near(poster.pixel(x, y), 0xFF0F766E, 20);
            QVERIFY(letter);
        }
    }

    void pixels()
    {
        // A wide red picture under a short body: the image box fills the width at (540, y).
        m_backend->on("GET", QStringLiteral("/storage/wide.png"),
                      test::CannedReply::text(test::pngBytes(QSize(1600, 400), QColor(0x05, 0x96, 0x69)), 200, "image/png"));
        const Json record{{"id", 2}, {"title", "Trip"}, {"body", "Zoo visit."}, {"image_url", "/storage/wide.png"},
                          {"published_at", "5 Mar 2025"}};
        const QImage poster = decode(test::awaitTask(buildAnnouncementImage(record, user())));
        QCOMPARE(poster.size(), QSize(1080, 1350));
        QVERIFY(near(poster.pixel(4, 4), 0xFFF8FAFC));               // background, top left
        QVERIFY(near(poster.pixel(1075, 1345), 0xFFEFF6FF));         // background, bottom right
        QVERIFY(near(poster.pixel(540, 70), 0xFF0F766E));            // header band
        // A tolerance of 10 would accept white too, but what lies inside the corner is the teal
        // header band, which is far from this colour.
        QVERIFY(near(poster.pixel(60, 60), 0xFFF8FAFC, 10));         // outside the card's rounded corner
        QVERIFY(near(poster.pixel(540, 300), 0xFFFFFFFF));           // card below the band
        QVERIFY(near(poster.pixel(540, 1280), 0xFFFFFFFF));          // card bottom
        // Image box: from below the body to 1144; the wide picture is 856 wide, 214 high, centred.
        const qreal bodyTop = 350 + 52 * 1.12 + 30;
        // The body starts at 350 + 58.24 + 30 = 438.24 and one line adds 45.9, so the box is asked
        // for below 484.14. This holds only while the title and the body both fit on one line.
        const QRectF box = imageBox(bodyTop + 34 * 1.35);
        const QRectF placed = fittedImageRect(QSizeF(1600, 400), box);
        QVERIFY(near(poster.pixel(placed.center().toPoint()), 0xFF059669));
        // Six pixels beyond the picture the card must be white again, above and below, which shows
        // that the picture keeps its ratio and is not stretched to fill the box.
        QVERIFY(near(poster.pixel(QPoint(540, int(placed.top()) - 6)), 0xFFFFFFFF));
        QVERIFY(near(poster.pixel(QPoint(540, int(placed.bottom()) + 6)), 0xFFFFFFFF));
        // Without an image nothing is drawn there.
        Json plain = record;
        plain.erase("image_url");
        const QImage without = decode(test::awaitTask(buildAnnouncementImage(plain, user())));
        QVERIFY(near(without.pixel(placed.center().toPoint()), 0xFFFFFFFF));
    }

    void sameInLightAndDark()
    {
        const Json record{{"id", 3}, {"title", "Fee reminder"}, {"body", "Term fees are due on Friday."}, {"category", "Fee"}};
        ThemeProvider::setDarkFlag(false);
        const QByteArray light = test::awaitTask(buildAnnouncementImage(record, user()));
        // The two builds differ in nothing but this flag. Decoded pixels are compared, so the PNG
        // encoding itself plays no part.
        ThemeProvider::setDarkFlag(true);
        const QByteArray dark = test::awaitTask(buildAnnouncementImage(record, user()));
        ThemeProvider::setDarkFlag(false);
        QCOMPARE(decode(light), decode(dark));
    }

    void noUser()
    {
        const PosterContent c = posterContent(Json::object(), nullptr);
        QCOMPARE(c.schoolName, QStringLiteral("Quillbury"));
        QCOMPARE(c.primary.rgba(), QRgb(0xFF2563EB));
        QCOMPARE(c.title, QStringLiteral("Announcement"));
        QCOMPARE(c.footer, QStringLiteral("School Announcement"));
        // An empty published_at is passed over here and the footer shows created_at as it was
        // written. The sort order in filterAndSort treats the same empty text differently: it does
        // not fall through.
        const PosterContent d = posterContent(Json{{"published_at", ""}, {"created_at", "2026-01-02"}}, nullptr);
        QCOMPARE(d.footer, QStringLiteral("2026-01-02"));
    }
};

QB_TEST_MAIN(TestAnnouncementPoster)
#include "test_announcement_poster.moc"
