// The shared panels and tiles: buttons of ServerState and EmptyState, ModuleCard's badge and
// compact steps, the shimmer bars, the multi-line cut and the school logo's loading rules.
#include "context/theme_provider.h"
#include "support/environment.h"
#include "support/images.h"
#include "support/loopback_backend.h"
#include "widgets/elided_label.h"
#include "widgets/empty_state.h"
#include "widgets/icon_tile.h"
#include "widgets/module_card.h"
#include "widgets/network_image.h"
#include "widgets/school_logo.h"
#include "widgets/server_state.h"
#include "widgets/shimmer_loading.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>

using namespace qb;

namespace {


} // namespace

// Builds the shared panels, cards, labels, shimmer widgets and logos directly and checks what they
// show, mostly by child widgets found under their object names or by painted pixels. Qt Test runs
// each slot ending in _data first, then the slot of the same name once per row of that table.
// Widgets live on the stack of one test, so what can leak from test to test is global: the dark
// flag, which cleanup resets, and the image cache, which the logo tests clear before they start.
// The logo tests answer their requests from a loopback backend that must be in place before a logo
// is built.
class SharedPanelsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and data row, also when a failed check returned
    // early, so a dark flag left on cannot change the colours a later test sees.
    void cleanup() { ThemeProvider::setDarkFlag(false); }

    // Null and empty strings differ in this table: a null label means no label is passed at all, a
    // null shown means no button may exist.
    void serverStateButton_data()
    {
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<QString>("label"); // null: none given
        QTest::addColumn<QString>("shown"); // null: no button
        QTest::newRow("action without label") << true << QString() << "Retry";
        QTest::newRow("action with label") << true << "Reload" << "Reload";
        QTest::newRow("label without action") << false << "Reload" << QString();
        QTest::newRow("neither") << false << QString() << QString();
    }

    void serverStateButton()
    {
        QFETCH(bool, withAction);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        int pressed = 0;
        std::function<void()> action;
        // Without an action the std::function stays empty, and that alone must keep the button
        // away: the row "label without action" passes "Reload" and still expects none.
        if (withAction)
            action = [&pressed] { ++pressed; };
        // A null label becomes nullopt rather than an empty text, so the panel falls back to its
        // own "Retry".
        ServerState panel(QStringLiteral("No data"), QStringLiteral("Nothing here yet."), 0xE983, action,
                          label.isNull() ? std::nullopt : std::optional<QString>(label));
        auto *button = panel.findChild<QPushButton *>(QStringLiteral("serverStateAction"));
        QCOMPARE(button != nullptr, !shown.isNull());
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("serverStateTitle"))->text(), QStringLiteral("No data"));
        // The rows without a button end here, since the checks below dereference it.
        if (!button)
            return;
        QCOMPARE(button->text(), shown);
        button->click();
        QCOMPARE(pressed, 1);
    }

    // The plus icon goes with "Add" in exactly that case, anywhere in the label: "Quick Add" has
    // it, while "Update address" holds only a lower-case "add" and "ADD STUDENT" only capitals, so
    // both get the refresh icon.
    void emptyStateIconFollowsTheLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::newRow("Add First Asset") << "Add First Asset" << "plus";
        QTest::newRow("Add anywhere") << "Quick Add" << "plus";
        QTest::newRow("Create Batch") << "Create Batch" << "refresh-cw";
        QTest::newRow("lower-case add") << "Update address" << "refresh-cw";
        QTest::newRow("capitals") << "ADD STUDENT" << "refresh-cw";
    }

    void emptyStateIconFollowsTheLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, icon);
        int pressed = 0;
        EmptyState panel(0xE923, QStringLiteral("No assets"), QStringLiteral("Add one to start."), label,
                         [&pressed] { ++pressed; });
        // The rule is checked twice, by the static function and by the name the button keeps in
        // its actionIcon property; a QIcon can't be compared by name, so for the icon itself only
        // its presence is checked.
        QCOMPARE(EmptyState::actionIconFor(label), icon);
        auto *button = panel.findChild<QPushButton *>(QStringLiteral("emptyStateAction"));
        QVERIFY(button);
        QCOMPARE(button->text(), label);
        QCOMPARE(button->property("actionIcon").toString(), icon);
        QVERIFY(!button->icon().isNull());
        button->click();
        QCOMPARE(pressed, 1);
    }

    void emptyStateWithoutActionHasNoButton()
    {
        // A label is given but no action, and the label alone must not bring a button. The search
        // names no object, so a push button of any name would fail it.
        EmptyState panel(0xE923, QStringLiteral("No assets"), QStringLiteral("Nothing yet."), QStringLiteral("Add"));
        QVERIFY(!panel.findChild<QPushButton *>());
        QCOMPARE(panel.findChild<IconTile *>(QStringLiteral("emptyStateIcon"))->edge(), 80);
    }

    // Counts of zero or less have no badge, 1 to 99 show as they are, and from 100 on the text
    // stays "99+".
    void moduleCardBadge_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("badge"); // null: no badge
        QTest::newRow("zero") << qint64(0) << QString();
        QTest::newRow("negative") << qint64(-3) << QString();
        QTest::newRow("one") << qint64(1) << "1";
        QTest::newRow("99") << qint64(99) << "99";
        QTest::newRow("100") << qint64(100) << "99+";
        QTest::newRow("1000") << qint64(1000) << "99+";
        QTest::newRow("64-bit") << qint64(1) << "1";
        // Guards the 64-bit count: cut to 32 bits the largest qint64 would become -1, and the
        // badge would vanish instead of reading "99+".
        QTest::newRow("huge") << std::numeric_limits<qint64>::max() << "99+";
    }

    void moduleCardBadge()
    {
        QFETCH(qint64, count);
        QFETCH(QString, badge);
        ModuleCard card(0xE927, QStringLiteral("Attendance"), count, Qt::white, Qt::blue, [] {});
        card.resize(130, 130);
        card.show();
        // The geometry read below is settled only once the card is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(card.badge() != nullptr, !badge.isNull());
        if (!card.badge())
            return;
        QCOMPARE(card.badge()->text(), badge);
        // On the square's top-right corner, 5 px beyond it upward and to the right.
        const QRect square = card.iconSquare()->geometry();
        // Both rectangles are relative to their parent widget, so comparing them directly relies
        // on badge and square sharing one coordinate system. QRect::right() is one less than left
        // plus width, but on both sides, so the difference of 5 is true pixels.
        const QRect pill = card.badge()->geometry();
        QCOMPARE(pill.top(), square.top() - 5);
        QCOMPARE(pill.right(), square.right() + 5);
        QCOMPARE(pill.height(), 18);
        // The height is fixed while the width has only a lower bound, because it may grow with the
        // text, as for "99+".
        QVERIFY(pill.width() >= 18);
    }

    // The rows sit on both sides of each step: narrow begins below 118 and very narrow below 104.
    // The title's width is the card's less 16 normally (118 gives 102) and less 12 once narrow
    // (117 gives 105), so the title gains 3 px as the card loses one.
    void moduleCardCompactSteps_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("veryNarrow");
        QTest::addColumn<int>("square");
        QTest::addColumn<int>("titleWidth");
        QTest::newRow("118 normal") << 118 << false << false << 40 << 102;
        QTest::newRow("117 narrow") << 117 << true << false << 40 << 105;
        QTest::newRow("104 narrow") << 104 << true << false << 40 << 92;
        QTest::newRow("103 very narrow") << 103 << true << true << 34 << 91;
    }

    void moduleCardCompactSteps()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        QFETCH(bool, veryNarrow);
        QFETCH(int, square);
        QFETCH(int, titleWidth);
        ModuleCard card(0xE927, QStringLiteral("Attendance"), 0, Qt::white, Qt::blue, [] {});
        card.resize(width, 120);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const ModuleCard::Metrics m = card.metrics();
        QCOMPARE(m.narrow, narrow);
        QCOMPARE(m.veryNarrow, veryNarrow);
        QCOMPARE(card.iconSquare()->width(), square);
        QCOMPARE(card.titleLabel()->width(), titleWidth);
        // The font shrinks only at the second step; a narrow card keeps 11 px.
        QCOMPARE(card.titleLabel()->font().pixelSize(), veryNarrow ? 10 : 11);
    }

    void moduleCardSwapsColoursInDarkMode()
    {
        const QColor background(0xFF, 0xED, 0xD5);
        const QColor foreground(0xEA, 0x58, 0x0C);
        ModuleCard card(0xE951, QStringLiteral("Fees"), 0, background, foreground, [] {});
        QCOMPARE(card.iconSquare()->backgroundColor(), background);
        QCOMPARE(card.iconSquare()->iconColor(), foreground);
        // The flag changes after the card was built and no event loop runs before the checks, so
        // the square must give the swapped colours at once, without the card being created again.
        ThemeProvider::setDarkFlag(true);
        QCOMPARE(card.iconSquare()->backgroundColor(), foreground);
        QCOMPARE(card.iconSquare()->iconColor(), background);
    }

    void moduleCardTitleAndTap()
    {
        int taps = 0;
        ModuleCard card(0xE951, QStringLiteral("Fee Payment Requests From Parents And Guardians"), 3, Qt::white,
                        Qt::blue, [&taps] { ++taps; });
        card.resize(110, 120);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // The title is too long for two lines at this width, so the second must end in the
        // ellipsis character U+2026.
        const QStringList lines = card.titleLabel()->visibleLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(10, 100));
        QTest::keyClick(&card, Qt::Key_Space);
        // One tap comes from the mouse and one from the space key, so a card that answered only
        // one of them would stop at 1.
        QCOMPARE(taps, 2);
    }

    // Reaching the limit is not a cut: four lines into four are not elided, six into four are, and
    // both give four lines.
    void elidedLabelCutsTheLastAllowedLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        QTest::newRow("six lines into four") << "a\nb\nc\nd\ne\nf" << 4 << 4 << true;
        QTest::newRow("fits") << "a\nb" << 4 << 2 << false;
        QTest::newRow("exactly four") << "a\nb\nc\nd" << 4 << 4 << false;
        QTest::newRow("wrapped words")
            << "Attendance could not be saved because the session expired, please sign in again" << 2 << 2 << true;
    }

    void elidedLabelCutsTheLastAllowedLine()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(int, lines);
        QFETCH(bool, elided);
        ElidedLabel label(text);
        label.setMaxLines(maxLines);
        QFont font = label.font();
        // A fixed pixel size keeps the wrapping at 160 px from depending on the default font size;
        // the label is never shown, as the width is passed to the calls below.
        font.setPixelSize(13);
        label.setFont(font);
        QCOMPARE(label.linesAt(160).size(), lines);
        QCOMPARE(label.isElidedAt(160), elided);
    }

    // A label keeps the lines of the width it last laid out; whatever changes them is shown at
    // once: the label, painted, then changed, paints what a new label with the change paints.
    void elidedLabelShowsWhatChanged_data()
    {
        // The values are matched by text in the test's configure step. A name it doesn't know
        // would change nothing and fail the final comparison with the first picture.
        QTest::addColumn<QString>("change");
        QTest::newRow("text") << "text";
        QTest::newRow("line limit") << "maxLines";
        QTest::newRow("font") << "font";
        QTest::newRow("break characters") << "breakAfter";
    }

    void elidedLabelShowsWhatChanged()
    {
        QFETCH(QString, change);
        // Sets every property on each call and varies only the one named by the row, so two labels
        // configured alike differ in nothing but their past.
        const auto configure = [&change](ElidedLabel &label, bool changed) {
            label.setMaxLines(changed && change == QLatin1String("maxLines") ? 1 : 3);
            QFont font = label.font();
            font.setPixelSize(changed && change == QLatin1String("font") ? 18 : 13);
            label.setFont(font);
            label.setText(changed && change == QLatin1String("text") ? QStringLiteral("Fees for the second term are due in June")
                                                                      : QStringLiteral("attendance_register_class_seven_b_march.pdf"));
            // Set only for the changed state and never cleared, so a label may go from unchanged
            // to changed but not back.
            if (changed && change == QLatin1String("breakAfter"))
                label.setProperty("breakAfter", QStringLiteral("_"));
            // The size is the same in both calls, so the second causes no resize that could
            // refresh the kept lines and hide a missed update.
            label.resize(160, 80);
        };
        ElidedLabel shown;
        configure(shown, false);
        // This grab makes the label lay out and paint its first state; without it there would be
        // no old lines for the change to replace.
        const QImage before = shown.grab().toImage();
        configure(shown, true);
        ElidedLabel fresh;
        configure(fresh, true);
        const QImage after = shown.grab().toImage();
        QCOMPARE(after, fresh.grab().toImage());
        // Makes sure the change is visible at all; otherwise a label still painting its old lines
        // could pass the comparison above.
        QVERIFY(after != before);
    }

    // The bars take 40% and 25% of the window's width, not of the card's: 1000 gives 400 and 250,
    // 800 gives 320 and 200, while the card stays 300 wide.
    void shimmerBarsFollowTheWindowWidth()
    {
        QWidget window;
        window.resize(1000, 600);
        auto *card = new ShimmerCard(&window);
        card->setGeometry(0, 0, 300, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(card->mediumBar()->width(), 400);
        QCOMPARE(card->shortBar()->width(), 250);
        window.resize(800, 600);
        QTRY_COMPARE(card->mediumBar()->width(), 320);
        QCOMPARE(card->shortBar()->width(), 200);
    }

    void shimmerAnimatesOnlyWhileShown()
    {
        QWidget window;
        auto *list = new ShimmerList(3, &window);
        window.resize(600, 600);
        QCOMPARE(list->findChildren<ShimmerCard *>().size(), 3);
        auto *card = list->findChildren<ShimmerCard *>().first();
        // The cards exist but are not yet visible, so merely being created must not start the
        // animation.
        QVERIFY(!card->isAnimating());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(card->isAnimating());
        const qreal before = card->bandPosition();
        // Waits for the band to move, since a running flag alone would not show that the position
        // advances.
        QTRY_VERIFY(card->bandPosition() != before);
        QVERIFY(card->bandPosition() >= -2 && card->bandPosition() <= 2);
        window.hide();
        QVERIFY(!card->isAnimating());
    }

    void shimmerPaintsTheBandOnlyOverTheChild()
    {
        // A transparent box with one opaque square: the band lands on the square only.
        QWidget window;
        window.resize(200, 100);
        auto *child = new QWidget;
        child->setFixedSize(200, 100);
        auto *square = new ShimmerBox(50, 50, 0, child);
        square->move(75, 25);
        auto *shimmer = new ShimmerLoading(child, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starts fully transparent, and render is asked for children only, without the window
        // background, so any opacity found comes from the widgets' own painting.
        QImage image(shimmer->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        shimmer->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The square covers x 75 to 124 and y 25 to 74: this point lies outside it and must stay
        // clear, while (100, 50) below is inside.
        QCOMPARE(image.pixelColor(10, 10).alpha(), 0);
        // The square is painted over by the band (0xFFE8EDF5 … white), not in its own grey.
        const QColor middle = image.pixelColor(100, 50);
        QCOMPARE(middle.alpha(), 255);
        QVERIFY2(middle.red() >= 0xE8 && middle.green() >= 0xED, qPrintable(middle.name()));
    }

    void schoolLogoLoads_data()
    {
        QTest::addColumn<QString>("url"); // "{origin}" is the loopback origin
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("path"); // of the request, when one is made
        QTest::addColumn<int>("content");
        // The enum travels as int, which Qt Test can store and print without further registration.
        const int image = int(SchoolLogo::Content::image);
        const int placeholder = int(SchoolLogo::Content::placeholder);
        // Spaces alone count as no address, and in the next row the spaces around a real one are
        // dropped before the request.
        QTest::newRow("blank") << "   " << 0 << "" << placeholder;
        QTest::newRow("image") << " {origin}/logo.png " << 1 << "/logo.png" << image;
        QTest::newRow("missing") << "{origin}/missing.png" << 1 << "/missing.png" << placeholder;
        // The server does answer here, but with HTML, so a reply that cannot be decoded ends in
        // the placeholder just as a missing file does.
        QTest::newRow("not an image") << "{origin}/page.html" << 1 << "/page.html" << placeholder;
        QTest::newRow("file URL never fetched") << "file:///etc/hostname" << 0 << "" << placeholder;
        // Stored references are made absolute on the backend, as every attachment is.
        QTest::newRow("site-relative storage path") << "/storage/logo.png" << 1 << "/storage/logo.png" << image;
        // An upload path gains the /storage/ prefix, and in the rows below a development host is
        // replaced by the backend, with /api dropped in front of /storage.
        QTest::newRow("upload name") << "school_uploads/logo.png" << 1 << "/storage/school_uploads/logo.png" << image;
        QTest::newRow("development host") << "http://localhost:8000/storage/logo.png" << 1 << "/storage/logo.png" << image;
        QTest::newRow("development host, API storage path")
            << "http://127.0.0.1:8000/api/storage/logo.png" << 1 << "/storage/logo.png" << image;
        // A name without any folder is not taken as an upload path, so nothing is requested.
        QTest::newRow("bare name") << "logo.png" << 0 << "" << placeholder;
    }

    void schoolLogoLoads()
    {
        QFETCH(QString, url);
        QFETCH(int, requests);
        QFETCH(QString, path);
        QFETCH(int, content);
        // The cache is one for the whole process. Several rows end at the same path, and a picture
        // kept from an earlier row could spare the request this one counts.
        NetworkImageCache::instance().clear();
        test::LoopbackBackend backend;
        // Must come before the logo is built, as stored references are resolved against the
        // backend set here.
        backend.useAsApi();
        // Twice as wide as high: to cover the 100 px square it is scaled to 200 by 100 and loses
        // 50 px on either side, so the middle is plain red.
        const test::CannedReply png{200, test::pngBytes(QSize(8, 4), Qt::red), "image/png"};
        for (const char *served : {"/logo.png", "/storage/logo.png", "/storage/school_uploads/logo.png"})
            backend.on("GET", QString::fromLatin1(served), png);
        backend.on("GET", QStringLiteral("/page.html"), test::CannedReply::text("<html></html>"));
        url.replace(QStringLiteral("{origin}"), backend.origin());

        SchoolLogo logo(url, 100, Qt::white, Qt::blue, 22);
        if (requests > 0) {
            QVERIFY(backend.waitForRequests(requests));
            // The request's arrival does not mean the reply was handled; the logo stays at its
            // background until it has settled on image or placeholder.
            QTRY_VERIFY(logo.content() != SchoolLogo::Content::background);
            // A plain GET: neither the client key nor a token goes with it.
            QVERIFY(backend.last().header("authorization").isEmpty());
            QVERIFY(backend.last().header("x-quillby-client-key").isEmpty());
            QCOMPARE(backend.last().path, path);
        } else {
            // With no request to wait for, the backend is given time to settle first, so that an
            // unwanted request would show in the count below.
            QVERIFY(backend.settle());
        }
        QCOMPARE(int(logo.content()), content);
        QCOMPARE(backend.count(), requests);
        if (logo.content() == SchoolLogo::Content::image) {
            // Cover-fitted and clipped: the middle is the image, the corner the background.
            const QImage shot = logo.grab().toImage();
            QCOMPARE(shot.pixelColor(50, 50), QColor(Qt::red));
        }
    }

    void schoolLogoSharesTheCache()
    {
        NetworkImageCache::instance().clear();
        test::LoopbackBackend backend;
        backend.useAsApi();
        backend.on("GET", QStringLiteral("/logo.png"), test::CannedReply{200, test::pngBytes(QSize(8, 4), Qt::green), "image/png", {}, 100});
        const QString url = backend.origin() + QStringLiteral("/logo.png");
        SchoolLogo first(url, 40, Qt::white, Qt::blue, 8);
        // No event loop runs between the two constructors, so the first download cannot have
        // finished; the second logo has to join it rather than find a stored picture.
        SchoolLogo second(url, 100, Qt::white, Qt::blue, 22);
        QTRY_COMPARE(second.content(), SchoolLogo::Content::image);
        // Checked without waiting: the one reply that served the second logo must have served the
        // first as well.
        QCOMPARE(first.content(), SchoolLogo::Content::image);
        SchoolLogo third(url, 60, Qt::white, Qt::blue, 12);
        QCOMPARE(third.content(), SchoolLogo::Content::image); // at once, from the cache
        // Three logos of different sizes cost one request, so the picture is shared by address
        // whatever the size it is shown at.
        QCOMPARE(backend.count(), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// below it or the test won't link.
QB_TEST_MAIN(SharedPanelsTest)
#include "test_shared_panels.moc"
