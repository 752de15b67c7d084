// The gallery's rules as tables: grid columns and card heights at the breakpoints, the
// "<n> photos" text, the viewer's heading fallbacks and the name a download is saved under.
#include "screens/gallery/gallery_rules.h"
#include "support/environment.h"
#include "widgets/attachment_actions.h"

#include <QtTest>

using namespace qb;

// Checks the gallery's plain functions, and the naming of downloads, without opening a window or
// talking to a backend. Each check has a table method of the same name ending in _data, and runs
// once for each of its rows. Records are written as JSON text and parsed in the check, so missing,
// null and oddly typed values reach the rules as they would from a reply.
class TestGalleryRules : public QObject
{
    Q_OBJECT

private slots:
    // The rows stand on both sides of each breakpoint. From 359 to 360 only the card height
    // changes, from 599 to 600 only the number of columns, so a limit that is off by one fails in
    // one named row.
    void albumGrid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardHeight");
        QTest::newRow("narrow phone") << 320 << 2 << 238;
        QTest::newRow("359") << 359 << 2 << 238;
        QTest::newRow("360") << 360 << 2 << 266;
        QTest::newRow("599") << 599 << 2 << 266;
        QTest::newRow("600") << 600 << 3 << 266;
        QTest::newRow("desktop") << 1280 << 3 << 266;
    }
    void albumGrid()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cardHeight);
        QCOMPARE(gallery::albumColumns(width), columns);
        QCOMPARE(gallery::albumCardHeight(width), cardHeight);
    }

    // At 479 there are three columns: 479 less 16 at the sides and 16 for two gaps leaves 447, and
    // a third of that is 149.
    void photoGrid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("tile");
        // Tiles: the width less 8 on each side and 8 between tiles, shared by the columns.
        QTest::newRow("479") << 479 << 3 << 149;
        // One pixel wider brings a fourth column, so the tiles get smaller: 480 - 16 - 24 = 440,
        // and 440 / 4 = 110.
        QTest::newRow("480") << 480 << 4 << 110;
        // The division rounds down: 699 - 40 = 659, and 659 / 4 = 164.75 gives 164. Spare pixels
        // stay unused, so a row does not grow wider than the view.
        QTest::newRow("699") << 699 << 4 << 164;
        QTest::newRow("700") << 700 << 5 << 130;
        QTest::newRow("desktop") << 1280 << 5 << 246;
    }
    void photoGrid()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, tile);
        QCOMPARE(gallery::photoColumns(width), columns);
        // The width is worked out from the table's column count and not from photoColumns, so a
        // mistake in one rule does not change the result of the other.
        QCOMPARE(gallery::cellWidth(width, columns, gallery::kPhotoPadding, gallery::kPhotoGap), tile);
    }

    // The count is shown as it was sent, without being turned into a whole number first; only a
    // missing or null count becomes 0.
    void photosText_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << R"({"id": 1})" << "0 photos";
        QTest::newRow("null") << R"({"items_count": null})" << "0 photos";
        QTest::newRow("one: no singular") << R"({"items_count": 1})" << "1 photos";
        QTest::newRow("many") << R"({"items_count": 24})" << "24 photos";
        QTest::newRow("as sent: text") << R"({"items_count": "7"})" << "7 photos";
        // The parser keeps 3.0 as a decimal number, so the text is 3.0 and not 3.
        QTest::newRow("as sent: decimal") << R"({"items_count": 3.0})" << "3.0 photos";
    }
    void photosText()
    {
        QFETCH(QString, album);
        QFETCH(QString, text);
        QCOMPARE(gallery::photosText(Json::parse(album.toStdString())), text);
    }

    // A missing name has two fallbacks, "Untitled" for the title and "Album" for the page title,
    // so the two functions cannot replace each other.
    void albumTexts_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pageTitle");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("cover");
        QTest::newRow("complete") << R"({"name": "Annual Day", "description": "  Evening show \n", "cover_image": " /storage/a.jpg "})"
                                  << "Annual Day" << "Annual Day" << "Evening show" << "/storage/a.jpg";
        QTest::newRow("nothing") << R"({})" << "Untitled" << "Album" << "" << "";
        QTest::newRow("nulls") << R"({"name": null, "description": null, "cover_image": null})" << "Untitled" << "Album" << "" << "";
        // An empty name that was sent is kept and gets no fallback, while a cover made of blanks
        // counts as no cover.
        QTest::newRow("blank cover") << R"({"name": "", "cover_image": "   "})" << "" << "" << "" << "";
    }
    void albumTexts()
    {
        QFETCH(QString, album);
        const Json record = Json::parse(album.toStdString());
        // QTEST compares with the column of that name in the current row, so the expected texts
        // need no QFETCH.
        QTEST(gallery::albumTitle(record), "title");
        QTEST(gallery::albumPageTitle(record), "pageTitle");
        QTEST(gallery::albumDescription(record), "description");
        QTEST(gallery::coverImage(record), "cover");
    }

    // The heading is the trimmed title, else the album's name, else "Gallery Image". The file name
    // is then built from that heading, with the ending taken from the picture's URL.
    void viewerHeadingAndFile_data()
    {
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("albumName");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("titled photo") << R"({"title": " Prize giving ", "image_url": "/storage/uploads/gallery/x/IMG_20.jpg"})"
                                      << "Annual Day" << "Prize giving" << "Prize_giving.jpg";
        QTest::newRow("blank title: album name") << R"({"title": "  ", "image_url": "/storage/gallery/lake.png"})"
                                                 << "Nature Walk" << "Nature Walk" << "Nature_Walk.png";
        // The query is not part of the ending: sunrise.webp?v=3 gives .webp.
        QTest::newRow("no title: album name") << R"({"image_url": "https://cdn.example.org/p/sunrise.webp?v=3"})"
                                              << "Nature Walk" << "Nature Walk" << "Nature_Walk.webp";
        QTest::newRow("no names at all") << R"({"title": null, "image_url": "/storage/gallery/track.jpeg"})" << ""
                                         << "Gallery Image" << "Gallery_Image.jpeg";
        // The heading already ends in .png, so the URL's .jpg is not added to it.
        QTest::newRow("heading with its own extension") << R"({"title": "poster.png", "image_url": "/storage/gallery/p.jpg"})"
                                                        << "" << "poster.png" << "poster.png";
        QTest::newRow("URL without extension") << R"({"title": "Choir", "image_url": "/storage/gallery/choir"})" << ""
                                               << "Choir" << "Choir";
        // The name stays inside the downloads folder: no separator survives.
        QTest::newRow("path characters in the title") << R"({"title": "../../etc/passwd", "image_url": "/storage/g/a.jpg"})"
                                                      << "" << "../../etc/passwd" << ".._..etcpasswd";
    }
    void viewerHeadingAndFile()
    {
        QFETCH(QString, photo);
        QFETCH(QString, albumName);
        QFETCH(QString, heading);
        const Json record = Json::parse(photo.toStdString());
        const QString shown = gallery::viewerHeading(record, albumName);
        QCOMPARE(shown, heading);
        // Uses the heading just computed and the resolved URL, so the row checks the two rules
        // working together.
        QTEST(AttachmentActions::downloadFileName(AttachmentActions::resolveUrl(gallery::photoUrl(record)), shown), "fileName");
    }

    // The table lists the roles by hand. A role added to UserRole is not checked until it has a
    // row here.
    void managers_data()
    {
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<bool>("manager");
        QTest::newRow("admin") << UserRole::admin << true;
        QTest::newRow("receptionist") << UserRole::receptionist << true;
        QTest::newRow("superAdmin") << UserRole::superAdmin << true;
        QTest::newRow("teacher") << UserRole::teacher << false;
        QTest::newRow("officeExecutive") << UserRole::officeExecutive << false;
        QTest::newRow("parent") << UserRole::parent << false;
    }
    void managers()
    {
        QFETCH(UserRole, role);
        QTEST(gallery::isManager(role), "manager");
    }
};

QB_TEST_MAIN(TestGalleryRules)
#include "test_gallery_rules.moc"
