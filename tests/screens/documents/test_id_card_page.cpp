// The drawn ID card: element sizes at ratio 1 and 3, the standard portrait and landscape
// layouts and the back side read from their placed items, pixel spot checks (the pattern, the
// "Premium Dark" landscape fill and footer, the photo frame in dark mode, the back side), and
// (with QB_SCREENSHOT_DIR set) every design in both orientations, student and staff, light and
// dark, with and without pictures.
#include "core/fonts.h"
#include "screens/documents/id_card_page.h"
#include "support/environment.h"

#include <QDir>
#include <QPainter>

using namespace qb;
using namespace qb::documents;

namespace {

// Draws a simple head and shoulders in two colours. The shoulders start at y 90 and are 80 high,
// so they run past the image's 150 and are cut off by its lower edge.
QImage picture(const QColor &a, const QColor &b)
{
    QImage image(120, 150, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), a);
    p.setBrush(b);
    // Without this the default pen would draw a thin black outline round both shapes.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(30, 20, 60, 60));
    p.drawRoundedRect(QRectF(15, 90, 90, 80), 30, 30);
    return image;
}

// Builds a fully filled card with the back side on. Tests start from it and change only the fields
// they are about, so a changed text here also changes expected texts further down.
IdCardModel card(const QString &design, bool portrait, bool staff = false, bool pictures = true)
{
    IdCardModel m;
    m.design = design;
    m.portrait = portrait;
    m.schoolName = QStringLiteral("Greenfield Public Senior Secondary School");
    m.address = QStringLiteral("12 Mall Road, Ludhiana, Punjab");
    m.schoolPhone = QStringLiteral("0161-2345678");
    m.parentPhone = QStringLiteral("98765 43210");
    m.includeBackSide = true;
    // The staff record has no class, subject or vehicle, and the two switches turned on match the
    // fields it does have. The standard portrait layout should therefore show role, qualification,
    // birth date and contact.
    if (staff) {
        m.person = Json{{"role", "office_executive"}, {"name", "Neha Arora"}, {"phone", "99887 76655"},
                        {"qualification", "MBA"}, {"date_of_birth", "1990-04-12"}, {"profile_photo_url", "/storage/n.jpg"}};
        m.showStaffQualification = true;
        m.showStaffDob = true;
    } else {
        // The student record has no phone of its own; the contact on the card comes from the
        // parent phone set above.
        m.person = Json{{"name", "Aarav Sharma"}, {"class_name", "8"}, {"section", "A"}, {"father_name", "Rajesh Sharma"},
                        {"mother_name", "Sunita Sharma"}, {"date_of_birth", "2012-08-12"},
                        {"profile_photo_url", "/storage/a.jpg"}};
    }
    if (pictures) {
        m.profilePhoto = picture(QColor(0xDB, 0xEA, 0xFE), QColor(0x1E, 0x3A, 0x8A));
        // The path is built from QB_SOURCE_DIR, and QImage gives a null image when the file can't
        // be read. The logo is thus there only when that variable points at the source tree.
        m.logo = QImage(QString::fromLocal8Bit(qgetenv("QB_SOURCE_DIR"))
                        + QStringLiteral("/tools/sample_backend/data/files/schools/greenfield-logo.png"));
    } else {
        // The URL is removed as well, so the card is in the "no photo" state. A URL left without
        // an image would count as a photo that failed to load and give a bare fill.
        m.person.erase("profile_photo_url");
    }
    return m;
}

// Compares red, green and blue separately and ignores alpha. The tolerance applies to each
// channel: 0x2563EB and 0x2864EB differ by 3, 1 and 0 and count as near.
bool near(QRgb a, QRgb b, int tolerance = 4)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A translucent colour over an opaque one.
QRgb over(QRgb top, QRgb bottom)
{
    // Mixes each channel by the top colour's alpha. For 0x1F2563EB over 0xFFF8FAFC the alpha is
    // 31, so red is (37 * 31 + 248 * 224) / 255 = 222. The division rounds down, which the
    // tolerance of near() absorbs.
    const int a = qAlpha(top);
    auto mix = [a](int t, int b) { return (t * a + b * (255 - a)) / 255; };
    return qRgb(mix(qRed(top), qRed(bottom)), mix(qGreen(top), qGreen(bottom)), mix(qBlue(top), qBlue(bottom)));
}

} // namespace

// Two kinds of check are used: layoutIdCard() gives the placed items, whose roles, texts and
// rectangles can be read directly, and renderIdCard() gives an image for looking at single pixels.
// At ratio 1 one layout unit is one pixel, so both use the same coordinates.
class TestIdCardPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadDocumentFonts()); }

    void sizes_data()
    {
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QSize>("size");
        QTest::newRow("portrait") << true << false << QSize(242, 384);
        QTest::newRow("portrait with the back") << true << true << QSize(496, 384);
        QTest::newRow("landscape") << false << false << QSize(384, 242);
        QTest::newRow("landscape with the back") << false << true << QSize(780, 242);
    }
    void sizes()
    {
        QFETCH(bool, portrait);
        QFETCH(bool, back);
        QFETCH(QSize, size);
        IdCardModel m = card(QStringLiteral("Classic Blue"), portrait);
        m.includeBackSide = back;
        QCOMPARE(renderIdCard(m, 1).size(), size);
        // The ratio multiplies the pixel size exactly: 496 x 384 with the back side becomes 1488 x
        // 1152.
        QCOMPARE(renderIdCard(m, 3).size(), size * 3);
        QCOMPARE(layoutIdCard(m).back.isEmpty(), !back);
    }

    // "Emerald Modern" is one of the designs with the standard layout. The landscape labels are
    // the ones of the compact row set, with "Class" and not "Class.".
    void standardLayouts_data()
    {
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("portrait student") << true << false
                                          << QStringList{"Father's Name", "Mother's Name", "D.O.B.", "Contact No."};
        QTest::newRow("portrait staff") << true << true << QStringList{"Role", "Qual.", "D.O.B.", "Contact No."};
        QTest::newRow("landscape student") << false << false << QStringList{"Father", "Mother", "Class", "D.O.B.", "Mob"};
    }
    void standardLayouts()
    {
        QFETCH(bool, portrait);
        QFETCH(bool, staff);
        QFETCH(QStringList, labels);
        const IdCardPicture c = layoutIdCard(card(QStringLiteral("Emerald Modern"), portrait, staff));
        QCOMPARE(c.texts(QStringLiteral("row.label")), labels);
        // The whole list is compared, so this also checks that the name is placed exactly once.
        QCOMPARE(c.texts(QStringLiteral("name")), QStringList{staff ? "Neha Arora" : "Aarav Sharma"});
        // The back side shows the parent phone on a staff card too, though that record has a phone
        // of its own.
        QCOMPARE(c.texts(QStringLiteral("back.phone")), QStringList{"98765 43210"});
        QCOMPARE(c.texts(QStringLiteral("back.address")), QStringList{"12 Mall Road, Ludhiana, Punjab"});
        // Nothing runs past the inner area.
        for (const PlacedItem &item : c.content) {
            // Only texts have to stay inside. The slack of 0.01 on each side allows for
            // floating-point rounding in the placed rectangles, and a failure prints the role of
            // the item.
            if (item.kind == PlacedItem::Kind::text)
                QVERIFY2(c.inner.adjusted(-0.01, -0.01, 0.01, 0.01).contains(item.rect), qPrintable(item.role));
        }
        if (!portrait)
            QCOMPARE(c.texts(QStringLiteral("footer.text")), QStringList{"Contact No. 98765 43210"});
    }

    // The same emptied card is laid out first in landscape and then in portrait, because the two
    // orientations use different texts for a missing address and phone.
    void fallbacks()
    {
        IdCardModel m = card(QStringLiteral("Classic Blue"), false, false, false);
        m.address.clear();
        m.parentPhone.clear();
        m.schoolPhone.clear();
        const IdCardPicture c = layoutIdCard(m);
        QCOMPARE(c.texts(QStringLiteral("address")).first(), QStringLiteral("School Address"));
        // With no phone at all, landscape leaves the line out, while the portrait card below keeps
        // it as "Phone No.: -".
        QVERIFY(c.texts(QStringLiteral("phone")).isEmpty());
        // The footer keeps its label without a dash or trailing space, whereas the back side shows
        // a dash.
        QCOMPARE(c.texts(QStringLiteral("footer.text")), QStringList{"Contact No."});
        QCOMPARE(c.texts(QStringLiteral("back.phone")), QStringList{"-"});
        m.portrait = true;
        const IdCardPicture p = layoutIdCard(m);
        QCOMPARE(p.texts(QStringLiteral("address")).first(), QStringLiteral("Place your address"));
        QCOMPARE(p.texts(QStringLiteral("phone")), QStringList{"Phone No.: -"});
    }

    // The values are the designs' accent colours with a low alpha: 0x1F is 31 of 255, about 12 %,
    // and 0x29 is 41 of 255, about 16 %.
    void patternColour_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<quint32>("paint");
        QTest::newRow("Classic Blue") << "Classic Blue" << 0x1F2563EBu;
        QTest::newRow("Kids Bright") << "Kids Bright" << 0x29EC4899u;
    }
    void patternColour()
    {
        QFETCH(QString, design);
        QFETCH(quint32, paint);
        // A landscape card's footer leaves the pattern at the margin near the top-left visible.
        const IdCardModel m = card(design, false);
        const QImage image = renderIdCard(m, 1);
        // The point (8, 40) lies in the margin of 14 round the inner area, where only the pattern
        // covers the background. For "Classic Blue" the expected colour is therefore about (222,
        // 231, 249).
        QVERIFY(near(image.pixel(8, 40), over(paint, idCardTheme(design).background.rgba())));
        // Below the wave: the card's own fill.
        QVERIFY(near(image.pixel(6, 200), idCardTheme(design).background.rgba()));
    }

    void premiumDarkLandscape()
    {
        const QImage image = renderIdCard(card(QStringLiteral("Premium Dark"), false), 1);
        // The inner area is the card less 14 on each side, so it is 384 - 28 = 356 wide and 242 -
        // 28 = 214 high. The offsets below count from its corner.
        const qreal x = 14, y = 14; // the inner area's origin
        QVERIFY(near(image.pixel(int(x + 110), int(y + 170)), 0xFF0F172A));
        // Four pixels above the lower edge of the inner area, at (54, 224), the footer must have
        // the accent colour.
        QVERIFY(near(image.pixel(int(x + 40), int(y + 214 - 4)), 0xFFF59E0B));
        // The back side is the one that is not its accent colour.
        QVERIFY(near(image.pixel(384 + 12 + 10, 120), 0xFF7F1D1D));
    }

    // Only the fill inside the frame changes with dark mode; the frame's line is expected in the
    // same blue in both rows.
    void photoFrameInDarkMode_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<quint32>("fill");
        QTest::newRow("light") << false << 0xFFFFFFFFu;
        QTest::newRow("dark") << true << 0xFF1E2235u;
    }
    void photoFrameInDarkMode()
    {
        QFETCH(bool, dark);
        QFETCH(quint32, fill);
        // Made without pictures, so that no photo covers the fill that is about to be sampled.
        IdCardModel m = card(QStringLiteral("Classic Blue"), true, false, false);
        m.dark = dark;
        const IdCardPicture c = layoutIdCard(m);
        // The frame's place is read from the layout, so the pixel checks keep working if the photo
        // is moved.
        const QRectF frame = c.items(QStringLiteral("photo")).first().rect;
        const QImage image = renderIdCard(m, 1);
        QVERIFY(near(image.pixel(int(frame.left() + 8), int(frame.top() + 8)), fill));
        // Samples the line itself at half height on the left edge. Smoothing can blend the edge
        // with its surroundings, hence the wider tolerance of 12.
        QVERIFY(near(image.pixel(int(frame.left() + 0.5), int(frame.center().y())), 0xFF2563EB, 12));
    }

    void portraitShapes()
    {
        // Inner area origin (14, 14), 214 wide.
        const QImage green = renderIdCard(card(QStringLiteral("Green Geometric"), true), 1);
        // The triangle below the header's right end: its upright side at the right edge.
        QVERIFY(near(green.pixel(14 + 214 - 3, 14 + 72 + 18), 0xFFFFD23F));
        // Farther left, at (182, 88), there must be no yellow yet. Together with the point at the
        // right edge this limits how far the triangle reaches.
        QVERIFY(!near(green.pixel(14 + 214 - 46, 14 + 72 + 2), 0xFFFFD23F));
        // The "Navy Diagonal" header: 118 high at the left edge, 73.16 at the right.
        const QImage navy = renderIdCard(card(QStringLiteral("Navy Diagonal"), true), 1);
        // The header's lower edge falls from 118 to 73.16 across 214, so 3 from the left it is
        // still at about 117.4 and a point 112 down is inside.
        QVERIFY(near(navy.pixel(14 + 3, 14 + 112), 0xFF122F52));
        // At 211 across, the edge is at 118 - 44.84 * 211 / 214, about 73.8. A point 70 down is
        // therefore inside the header, and the next check at 77 is outside.
        QVERIFY(near(navy.pixel(14 + 211, 14 + 70), 0xFF122F52));
        // In a negative check a larger tolerance is stricter: the colour has to differ by more
        // than 20 in some channel, so a slightly blended header colour would fail.
        QVERIFY(!near(navy.pixel(14 + 211, 14 + 77), 0xFF122F52, 20));
    }

    // The strip picks its phone as the back side does, parent before school before a dash, and
    // puts "Contact: " in front in all three cases.
    void greenContactStrip_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("shown");
        QTest::newRow("parent phone") << "98765 43210" << "0161-2345678" << "Contact: 98765 43210";
        QTest::newRow("school phone") << "" << "0161-2345678" << "Contact: 0161-2345678";
        QTest::newRow("neither") << "" << "" << "Contact: -";
    }
    void greenContactStrip()
    {
        QFETCH(QString, parent);
        QFETCH(QString, school);
        QFETCH(QString, shown);
        IdCardModel m = card(QStringLiteral("Green Geometric"), false);
        m.parentPhone = parent;
        m.schoolPhone = school;
        QCOMPARE(layoutIdCard(m).texts(QStringLiteral("strip.text")), QStringList{shown});
        // The yellow strip along the bottom of the inner area, 18 in from its sides.
        const QImage image = renderIdCard(m, 1);
        // The strip starts 18 in, so 20 in is yellow and the point at 16 in, checked next, is not.
        // Both are 2 above the lower edge of the inner area.
        QVERIFY(near(image.pixel(14 + 20, 14 + 214 - 2), 0xFFFFD23F));
        QVERIFY(!near(image.pixel(14 + 16, 14 + 214 - 2), 0xFFFFD23F));
    }

    void darkRowBoxes_data()
    {
        QTest::addColumn<QString>("design");
        QTest::newRow("Navy Diagonal") << "Navy Diagonal";
        QTest::newRow("Pastel Kids") << "Pastel Kids";
        QTest::newRow("Lanyard Blue") << "Lanyard Blue";
    }
    void darkRowBoxes()
    {
        QFETCH(QString, design);
        // A new card is built on each pass, so nothing carries over from light to dark.
        for (bool dark : {false, true}) {
            IdCardModel m = card(design, true);
            m.dark = dark;
            const IdCardPicture c = layoutIdCard(m);
            const QList<PlacedItem> values = c.items(QStringLiteral("row.value"));
            // Without this check a layout with no rows would pass, since the loop below would have
            // nothing to compare.
            QVERIFY(!values.isEmpty());
            // Labels and values are both checked, and both ways: the pale text colour must be
            // there in dark mode and must not be there in light mode.
            for (const PlacedItem &item : values + c.items(QStringLiteral("row.label")))
                QCOMPARE(item.style.color.rgba() == 0xFFE8EDF5u, dark);
        }
    }

    void shadowFallsOff_data()
    {
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("GUI thread") << false;
        QTest::newRow("worker") << true;
    }
    // Paints the same layout on the GUI thread or on a worker, then reads the shadow's alpha at
    // three distances left of the card. The same limits must hold on both threads.
    void shadowFallsOff()
    {
        QFETCH(bool, onWorker);
        // A preview with room around the card: the shadow shows outside the frame and fades.
        const IdCardPicture c = layoutIdCard(card(QStringLiteral("Classic Blue"), true));
        // Leaves 40 free on every side for the shadow. The format needs an alpha channel, because
        // the checks read the shadow's strength from it.
        QImage image(242 + 80, 384 + 80, QImage::Format_ARGB32_Premultiplied);
        auto paint = [&] {
            // The new image's pixels are uninitialised; starting from transparent means that any
            // alpha outside the card comes from the painting.
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.translate(40, 40);
            paintIdCard(p, c);
        };
        if (onWorker) {
            QThread *worker = QThread::create(paint);
            worker->start();
            // The lambda works on local variables by reference, so the thread must have finished
            // before the pixels are read and the thread object is deleted.
            QVERIFY(worker->wait(60000));
            delete worker;
        } else {
            paint();
        }
        // Half the card's height, 384 / 2 = 192, plus the offset of 40. There the shadow of the
        // left side is sampled well away from the corners.
        const int y = 40 + 192;
        const int near1 = qAlpha(image.pixel(40 - 2, y));
        const int near6 = qAlpha(image.pixel(40 - 6, y));
        const int far = qAlpha(image.pixel(40 - 20, y));
        QVERIFY2(near1 > near6 && near6 > far, qPrintable(QStringLiteral("%1 %2 %3").arg(near1).arg(near6).arg(far)));
        // At 20 outside the frame the shadow must have ended completely; the comparison above
        // would also accept a faint rest.
        QCOMPARE(far, 0);
        // Even 2 outside the frame the alpha may be at most 0x22, or 34 of 255, which keeps the
        // shadow light.
        QVERIFY(near1 <= 0x22);
    }

    // Renders the same model on a worker and on the test's own thread. QImage compares size and
    // pixels, so the two results must agree exactly, without any tolerance.
    void paintsOnAWorker()
    {
        const IdCardModel m = card(QStringLiteral("Kids Bright"), true);
        QImage fromWorker;
        QThread *worker = QThread::create([&] { fromWorker = renderIdCard(m, 2); });
        worker->start();
        QVERIFY(worker->wait(60000));
        delete worker;
        QCOMPARE(fromWorker, renderIdCard(m, 2));
    }

    void screenshots()
    {
        const QString out = qEnvironmentVariable("QB_SCREENSHOT_DIR");
        // Writing pictures is optional: without the variable the test is reported as skipped and
        // does not fail.
        if (out.isEmpty())
            QSKIP("QB_SCREENSHOT_DIR is not set");
        // Counts the pictures and chooses the variant of each. For i = 5, the landscape "Modern
        // Rounded", 5 % 2 gives staff, (5 / 2) % 2 = 0 gives light and 5 % 3 = 2 gives no
        // pictures.
        int i = 0;
        for (const QString &design : idCardDesigns()) {
            for (bool portrait : {true, false}) {
                const bool staff = i % 2;
                const bool dark = (i / 2) % 2;
                const bool pictures = i % 3 != 2;
                ++i;
                IdCardModel m = card(design, portrait, staff, pictures);
                m.dark = dark;
                // Design and orientation are both part of the name, so no picture overwrites
                // another in the same run. "Classic Blue-Orange" becomes "classic-blue-orange".
                const QString name = QStringLiteral("idcard_%1_%2_%3_%4%5.png")
                                         .arg(QString(design).replace(u' ', u'-').toLower(),
                                              portrait ? QStringLiteral("portrait") : QStringLiteral("landscape"),
                                              staff ? QStringLiteral("staff") : QStringLiteral("student"),
                                              dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                              pictures ? QString() : QStringLiteral("_nopictures"));
                // save() returns false when the file can't be written, for instance because the
                // folder does not exist, and that fails the test.
                QVERIFY(renderIdCard(m, 2).save(QDir(out).filePath(name)));
            }
        }
    }
};

// As the class is defined in a .cpp file, the moc output is included below it; without that the
// meta-object code that Q_OBJECT declares would be undefined at link time.
QB_TEST_MAIN(TestIdCardPage)
#include "test_id_card_page.moc"
