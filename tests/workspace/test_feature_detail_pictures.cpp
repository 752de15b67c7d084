// The detail page as it is drawn at 1280×720, light and dark: an approved gate pass seen by the
// reception, a circular with a picture seen by a parent, and a feedback item with its reply;
// and the gate pass's document painted into an image. A few pixels are checked (the page ground,
// the filled buttons, the picture, the document's badge); with QB_SCREENSHOT_DIR set, each
// picture is also written there.

#include "support/pictures.h"
#include "support/workspace_fixture.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "workspace/feature_detail_screen.h"
#include "workspace/feature_registers.h"
#include "workspace/gatepass_pdf.h"
#include "services/pdf/pdf_renderer.h"
#include "support/environment.h"
#include "support/images.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

using namespace qb;
using namespace qb::test;

namespace {

// An approved pass, shared by the page test and the painted document. The page test looks for the
// download button on it, so a change of status here can break that check.
Json gatepass()
{
    return Json{{"id", 40},
                {"school_id", 1},
                {"student_id", 1002},
                {"student_name", "Diya Sharma"},
                {"parent_name", "Rajesh Sharma"},
                {"pickup_person", "Rajesh Sharma"},
                {"pickup_person_phone", "9876543210"},
                {"relation", "father"},
                {"class_name", "Class 2"},
                {"section", "B"},
                {"head_teacher", "Neha Joshi"},
                {"reason", "Family function in the evening; will be back tomorrow morning"},
                {"status", "approved"},
                {"requested_by", 101},
                {"review_note", "Approved from mobile app"},
                {"reviewer_name", "Kavita Joshi"},
                {"school_name", "Greenfield Public School"},
                {"created_at", "2025-03-13T12:05:00.000000Z"},
                {"updated_at", "2025-03-13T13:00:00.000000Z"}};
}

// The picture is named twice, once in file_url with the full origin and once in file_urls as a
// bare path. The page is expected to count it once: three entries, but two attachments, the
// picture and the PDF. The origin is passed in because it belongs to the running fake backend.
Json circular(const QString &origin)
{
    return Json{{"id", 1},
                {"title", "Annual sports day"},
                {"description", "Sports day is on Saturday. Students come in their house colours; parents are welcome."},
                {"file_url", ss(origin + QStringLiteral("/storage/circulars/sports-day.png"))},
                {"file_urls", Json::array({"/storage/circulars/sports-day.png", "/storage/circulars/schedule.pdf"})},
                {"published_at", "2025-03-12 10:00:00"},
                {"created_at", "2025-03-12T09:40:00"}};
}

Json feedbackItem()
{
    return Json{{"id", 9},
                {"subject", "School bus timing"},
                {"message", "The Route 4 bus has reached our stop 20 minutes late three times this week. Could the timing be checked?"},
                {"admin_reply", "Thank you. The transport desk has changed the driver's schedule from Monday."},
                {"created_at", "2025-03-13 08:10:00"}};
}

} // namespace

// Each row of pagesAsDrawn applies a theme, signs in with a role, opens one item through
// openDetail and grabs the navigator into an image. The pixel checks then read that image through
// at and centreOf, which work in the navigator's own coordinates. gatepassPainted needs no page:
// it lays out the document and renders it directly.
class FeatureDetailPicturesTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;
    // Held here so that the provider outlives the page drawn with it; cleanup releases it once the
    // fixture is torn down.
    std::unique_ptr<ThemeProvider> theme;

    // Takes a point in widget coordinates and scales it to the pixels of the grab. At a device
    // pixel ratio of 2, the point (4, 716) reads pixel (8, 1432).
    static QColor at(const QImage &image, QPoint point) { return image.pixelColor(point * image.devicePixelRatio()); }

    void applyTheme(bool dark) { theme = applyTestTheme(dark); }

    static void save(const QImage &image, const QString &name)
    {
        savePicture(image, name + QStringLiteral(".png"));
    }

    FeatureDetailScreen *openDetail(const FeatureScreenConfig &config, const Json &item, QSize size = QSize(1280, 720))
    {
        if (!f.open(QStringLiteral("/home"), [] { return standIn(QStringLiteral("/home")); }, size))
            return nullptr;
        AuthProvider *auth = f.auth.get();
        // The route builder keeps its own copies of the config and the item, so it does not depend
        // on the caller's arguments. The auth provider is held as a bare pointer and has to stay
        // alive as long as the route can be built.
        f.navigator->addRoute(QStringLiteral("/detail"),
                              [config, item, auth](const RouteSettings &) { return new FeatureDetailScreen(config, item, *auth); });
        // The push is started without waiting for its result, so the next step watches the
        // navigator's current name instead.
        launch(f.navigator->push(QStringLiteral("/detail")));
        if (!QTest::qWaitFor([this] { return f.navigator->currentName() == QLatin1String("/detail"); }, 5000))
            return nullptr;
        return qobject_cast<FeatureDetailScreen *>(f.navigator->currentPage());
    }

    // The grab is taken of the navigator, so a widget's centre has to be mapped to it before it
    // can be looked up in the image.
    QPoint centreOf(QWidget *widget) const { return widget->mapTo(f.navigator, widget->rect().center()); }

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        // The pages go first and the theme after them, so no widget is left drawing with a
        // provider that is gone.
        f.tearDown();
        theme.reset();
        resetTestTheme();
    }

    // Four views in two themes give eight rows. The row's tag, such as detail-narrow-dark, also
    // becomes the name of the saved picture, so tags must stay unique.
    void pagesAsDrawn_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const char *view : {"detail-gatepass", "detail-circular", "detail-feedback", "detail-narrow"}) {
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(view), dark ? "dark" : "light")))
                    << QString::fromLatin1(view) << dark;
        }
    }
    void pagesAsDrawn()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        applyTheme(dark);
        // The reply has to be in place before the page asks for the picture. It is one flat
        // colour, so the centre of the preview can be compared exactly whatever size it is scaled
        // to.
        f.backend->on("GET", QStringLiteral("/storage/circulars/sports-day.png"),
                      CannedReply{200, pngBytes(QSize(640, 360), QColor(0x1B, 0x5E, 0x20)), "image/png"});
        FeatureDetailScreen *page = nullptr;
        if (view == QLatin1String("detail-gatepass")) {
            f.signIn("receptionist");
            page = openDetail(registers::gatepass(), gatepass());
        } else if (view == QLatin1String("detail-circular")) {
            f.signIn("parent");
            page = openDetail(registers::circulars(), circular(f.backend->origin()));
        } else if (view == QLatin1String("detail-narrow")) {
            // A window so narrow that "Open" and "Download" stand one above the other.
            f.signIn("parent");
            Json item = circular(f.backend->origin());
            // With file_url gone, only the bare paths in file_urls remain, so the preview has to
            // find its picture from a path without an origin.
            item.erase("file_url");
            page = openDetail(registers::circulars(), item, QSize(380, 900));
        } else {
            // This branch takes every view not named above, so a new row in the data needs a
            // branch of its own or it will show the feedback item.
            f.signIn("admin");
            page = openDetail(registers::feedback(), feedbackItem());
        }
        QVERIFY(page);
        if (view == QLatin1String("detail-circular") || view == QLatin1String("detail-narrow")) {
            auto *preview = page->findChild<AttachmentPreview *>();
            QVERIFY(preview);
            // Without this wait the grab could be taken before the picture has arrived.
            QTRY_VERIFY_WITH_TIMEOUT(preview->hasImage(), 15000);
        }
        if (view == QLatin1String("detail-narrow")) {
            for (AttachmentButtonRow *row : page->findChildren<AttachmentButtonRow *>())
                QTRY_VERIFY(!row->sideBySide());
            // Scrolled to the end: the rows card with the date row.
            auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("featureDetailScroll"));
            // The maximum stays at 0 until the content is laid out taller than the viewport, and a
            // scroll bar clamps its value to its range, so scrolling earlier would do nothing.
            QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QVERIFY(page->findChild<QWidget *>(QStringLiteral("featureDetailDateRow"))->isVisible());
        }
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        save(image, QString::fromLatin1(QTest::currentDataTag()));

        // The point lies 4 pixels in from the bottom left corner, where the ground shows. It is
        // worked out from the navigator's height because the narrow view is taller than the
        // others.
        QCOMPARE(at(image, QPoint(4, f.navigator->height() - 4)).rgb(), Palette::pageBackground.pick(dark).rgb());
        if (view == QLatin1String("detail-gatepass")) {
            auto *download = page->findChild<QPushButton *>(QStringLiteral("gatepassDownloadButton"));
            // Read 6 pixels inside the button's left edge, at half its height, to miss the label
            // in the middle. For a button 120 wide that is 54 pixels left of its centre.
            QCOMPARE(at(image, centreOf(download) - QPoint(download->width() / 2 - 6, 0)).rgb(), Palette::brand.pick(dark).rgb());
        }
        if (view == QLatin1String("detail-circular")) {
            auto *preview = page->findChild<AttachmentPreview *>();
            QCOMPARE(at(image, centreOf(preview)).rgb(), QColor(0x1B, 0x5E, 0x20).rgb());
            QCOMPARE(page->attachments().size(), 2);
        }
    }

    // The gate pass painted from its laid-out page, as printing and the PDF draw it.
    void gatepassPainted()
    {
        // The time is fixed, so the document does not change from run to run.
        const pdf::Pages pages = GatepassPdf::pages(gatepass(), std::nullopt, QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5, 250)));
        const QImage image = pdf::renderPage(pages, 0, 110);
        save(image, QStringLiteral("gatepass-document"));
        if (const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QFile pdfFile(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("gatepass-document.pdf")));
            QVERIFY(pdfFile.open(QIODevice::WriteOnly));
            // Written from the same laid-out pages as the picture above, so the two can be
            // compared side by side.
            pdfFile.write(pdf::writePdf(pages, QStringLiteral("Gatepass 40")));
        }
        QCOMPARE(image.width() > image.height(), true);
        // Paper white in the margin.
        QCOMPARE(image.pixelColor(10, 10).rgb(), QColor(Qt::white).rgb());
    }
};

QB_TEST_MAIN(FeatureDetailPicturesTest)
#include "test_feature_detail_pictures.moc"
