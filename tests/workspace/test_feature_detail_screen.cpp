// The detail page of a workspace item: its rows and attachments as tables, then the page driven
// as a user would against the loopback backend — "Open" and "Download" on a picture and on a
// PDF with their failure texts, the button row at 329 and 330 px, the feedback page, the
// gate-pass buttons by role and status, and the gate pass's "Download PDF" and "Print".

#include "support/workspace_fixture.h"

#include "core/overlay.h"
#include "workspace/feature_detail_screen.h"
#include "workspace/feature_registers.h"
#include "support/environment.h"
#include "support/home_sandbox.h"
#include "support/images.h"
#include "support/pdf_tools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QLabel>
#include <QScrollArea>

using namespace qb;
using namespace qb::test;

Q_DECLARE_METATYPE(qb::Json)

namespace {

// Rows as "Label=value", a date row as "@=value".
QStringList rowTexts(const QList<DetailRow> &rows)
{
    QStringList out;
    for (const DetailRow &row : rows)
        out << (row.isDate ? QStringLiteral("@") : row.label) + QLatin1Char('=') + row.value;
    return out;
}

// Several tests depend on these values: id 2 gives the file name gatepass_2.pdf and the print job
// gatepass_2, the student's name is searched for in the PDF, and the code and the reason are
// looked up among the rows. Tests change a copy, for example its status or student_id.
Json approvedPass()
{
    return Json{{"id", 2},
                {"student_id", 1002},
                {"student_name", "Ananya Sharma"},
                {"parent_name", "Rajesh Sharma"},
                {"pickup_person", "Rajesh Sharma"},
                {"pickup_person_phone", "9876543210"},
                {"relation", "father"},
                {"class_name", "Class 2"},
                {"section", "B"},
                {"head_teacher", "Anjali Deshpande"},
                {"reason", "Family function in the evening"},
                {"status", "approved"},
                {"verification_code", "190374"},
                {"requested_by", 101},
                {"review_note", "Approved from mobile app"},
                {"reviewer_name", "Kavita Joshi"},
                {"school_name", "Greenfield Public School"},
                {"created_at", "2025-03-12 12:05:00"}};
}

// A finished PDF: written to its end, not just begun.
bool completePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // The header is present as soon as writing starts, so only the end marker tells a whole file
    // from a partial one. Trimming allows for a line break after %%EOF.
    return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
}

// Waits for done while handling events, but leaves pending deletions pending: a page popped
// from here is still to be deleted, as a closed page is until the program has finished the
// click that closed it.
bool waitKeepingDeletions(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // The deadline is looked at only after done() has returned false, so a condition that
        // already holds succeeds even with a timeout of 0.
        if (deadline.hasExpired())
            return false;
        // A plain processEvents() call from here does not run deleteLater() deletions, whereas the
        // waiting functions of Qt Test flush them. Replacing this loop with QTRY_VERIFY would
        // delete the popped page too early.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each row of a table. A
// slot ending in _data only fills the table for the slot of the same name, so the two must be
// renamed together, and the columns must match the QFETCH names and types.
class TestFeatureDetailScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<HomeSandbox> m_home;
    WorkspaceFixture f;

    // Dereferences m_home, so it may be called only between initTestCase() and cleanupTestCase().
    QString downloads() const { return QDir(m_home->home()).filePath(QStringLiteral("Downloads/Quillbury")); }

    FeatureDetailScreen *openDetail(const FeatureScreenConfig &config, const Json &item, QSize size = QSize(900, 900))
    {
        if (!f.open(QStringLiteral("/home"), [] { return standIn(QStringLiteral("/home")); }, size))
            return nullptr;
        AuthProvider *auth = f.auth.get();
        // The builder runs when the route is pushed and is held by the navigator, so it captures
        // config and item by value; references to the parameters would dangle once this function
        // returns.
        f.navigator->addRoute(QStringLiteral("/detail"),
                              [config, item, auth](const RouteSettings &) { return new FeatureDetailScreen(config, item, *auth); });
        launch(f.navigator->push(QStringLiteral("/detail")));
        if (!QTest::qWaitFor([this] { return f.navigator->currentName() == QLatin1String("/detail"); }, 5000))
            return nullptr;
        return qobject_cast<FeatureDetailScreen *>(f.navigator->currentPage());
    }

    // Searches only the navigator's current page, so after a pop it looks in the home page and no
    // longer in the detail page. Returns null when nothing matches, which the tests use to prove
    // that a widget is absent. With several matches it gives only the first; repeated widgets such
    // as rows need findChildren().
    template <typename T = QWidget>
    T *inPage(const QString &name) const
    {
        QWidget *page = f.navigator ? f.navigator->currentPage() : nullptr;
        return page ? page->findChild<T *>(name) : nullptr;
    }

    static QString snackBarText() { return test::snackBarText(); }
    ModalHandle modal(const QString &name) const { return test::modalNamed(f.navigator, name); }


    // A register of notices with attachments, reviewed by the default reviewers.
    static FeatureScreenConfig noticesConfig()
    {
        FeatureScreenConfig c;
        c.title = QStringLiteral("Notices");
        c.icon = registers::kCircularsIcon;
        c.listPath = c.createPath = QStringLiteral("/notices");
        // Title and description feed the header but are also ordinary item keys, so both texts
        // appear a second time among the rows; pageShowsHeaderAndRows() expects them there.
        c.titleOf = [](const Json &item) { return json::textOf(item, {"title"}); };
        c.subtitleOf = [](const Json &item) { return json::textOf(item, {"description"}); };
        return c;
    }

private slots:
    // The sandbox has to exist before the first init(), which already asks for the downloads
    // folder inside it.
    void initTestCase() { m_home = std::make_unique<HomeSandbox>(); }
    void cleanupTestCase() { m_home.reset(); }
    void init()
    {
        f.setUp();
        // Files left by an earlier row or test would satisfy the existence checks: gatepass_2.pdf
        // is written by two tests, and the "saved" rows look for map.png and rules.pdf.
        QDir(downloads()).removeRecursively();
    }
    void cleanup()
    {
        f.tearDown();
        // This is a static setter, not part of what tearDown() is called on, so the default value
        // is put back after each test.
        SchoolApiService::setTimeouts({});
    }

    // ---- Rows -------------------------------------------------------------------------------

    void detailRows_data()
    {
        QTest::addColumn<Json>("item");
        QTest::addColumn<bool>("hideCode");
        QTest::addColumn<QStringList>("rows");

        // The item is built from the screen's own list of hidden keys, each with a text that is
        // not blank, so a key that leaks through shows up as an extra row. The title is added last
        // as the one row that must survive.
        Json hidden = Json::object();
        for (const QString &key : FeatureDetailScreen::hiddenKeys())
            hidden[key.toStdString()] = "shown?";
        hidden["title"] = "Kept";
        QTest::newRow("hidden keys") << hidden << false << QStringList{"Title=Kept"};
        // Pins the length of the hidden list, because the row above follows the list whatever it
        // holds. Adding or removing a hidden key means changing the 32 here.
        QTest::newRow("32 hidden keys") << Json{{"x", FeatureDetailScreen::hiddenKeys().size()}} << false
                                        << QStringList{"X=32"};
        // A status of 1 or 0 gives no row, whether 1 comes as a number or as text. Only the exact
        // forms count: the floating-point 1.0 below is kept and shown as "1.0", and a word such as
        // "pending" is shown as it stands.
        QTest::newRow("status 1") << Json{{"status", 1}} << false << QStringList{};
        QTest::newRow("status \"1\"") << Json{{"status", "1"}} << false << QStringList{};
        QTest::newRow("status 0") << Json{{"status", 0}} << false << QStringList{};
        QTest::newRow("status 1.0 is a value") << Json{{"status", 1.0}} << false << QStringList{"Status=1.0"};
        QTest::newRow("status pending") << Json{{"status", "pending"}} << false << QStringList{"Status=pending"};
        QTest::newRow("created_at with Z") << Json{{"created_at", "2024-01-05T10:20:00Z"}} << false
                                           << QStringList{"@=5 Jan 2024"};
        // The day shown is the UTC day: 23:30 on 5 January at -05:00 is 04:30 UTC on the 6th. The
        // next row goes the other way, as 02:00 on the 6th at +05:30 is 20:30 UTC on the 5th.
        QTest::newRow("created_at, an offset moves the day") << Json{{"created_at", "2024-01-05T23:30:00-05:00"}} << false
                                                             << QStringList{"@=6 Jan 2024"};
        QTest::newRow("created_at, an offset back a day") << Json{{"created_at", "2024-01-06T02:00:00+05:30"}} << false
                                                          << QStringList{"@=5 Jan 2024"};
        // Without a zone the written day is kept. One minute before midnight would reveal a
        // conversion from local time in a zone west of UTC, which would turn 31 December into 1
        // January.
        QTest::newRow("created_at without a zone, late") << Json{{"created_at", "2024-12-31T23:59:00"}} << false
                                                         << QStringList{"@=31 Dec 2024"};
        QTest::newRow("created_at with a space") << Json{{"created_at", "2025-03-12 12:05:00"}} << false
                                                 << QStringList{"@=12 Mar 2025"};
        QTest::newRow("created_at, a date") << Json{{"created_at", "2024-09-03"}} << false << QStringList{"@=3 Sep 2024"};
        // Month 13 cannot be parsed, so the text before the "T" is shown instead of a date. The
        // next row has no "T" and is shown whole.
        QTest::newRow("created_at unreadable with a T") << Json{{"created_at", "2024-13-45T10:00:00"}} << false
                                                        << QStringList{"@=2024-13-45"};
        QTest::newRow("created_at unreadable without a T") << Json{{"created_at", "yesterday"}} << false
                                                           << QStringList{"@=yesterday"};
        // Underscores become spaces and only the first letter of each word is raised; the other
        // letters keep their case, so "aBc_dEf" becomes "ABc DEf" and not "Abc Def".
        QTest::newRow("labels from keys") << Json{{"pickup_person_phone", "98"}, {"reason", "Fever"}, {"aBc_dEf", "x"}}
                                          << false << QStringList{"Pickup Person Phone=98", "Reason=Fever", "ABc DEf=x"};
        // Spaces alone, an empty text and null all drop the row, leaving only the room.
        QTest::newRow("blank values") << Json{{"reason", "   "}, {"note", ""}, {"place", nullptr}, {"room", "12"}} << false
                                      << QStringList{"Room=12"};
        // Trimming serves only to detect blank values: " Asha " keeps its spaces when shown, and
        // 12.0 keeps its decimal.
        QTest::newRow("values as received") << Json{{"fee", 12.0}, {"paid", true}, {"name", " Asha "}} << false
                                            << QStringList{"Fee=12.0", "Paid=true", "Name= Asha "};
        // The keys are deliberately not in alphabetical order, so this row fails if either the
        // Json type or detailRows() starts sorting them.
        QTest::newRow("the item's key order")
            << Json{{"reason", "a"}, {"created_at", "2024-01-05"}, {"status", "approved"}, {"class_name", "5"}} << false
            << QStringList{"Reason=a", "@=5 Jan 2024", "Status=approved", "Class Name=5"};
        QTest::newRow("code shown without the Approve right") << Json{{"verification_code", "190374"}} << false
                                                              << QStringList{"Verification Code=190374"};
        QTest::newRow("code hidden from an approver") << Json{{"verification_code", "190374"}, {"reason", "a"}} << true
                                                      << QStringList{"Reason=a"};
        QTest::newRow("nothing to show") << Json{{"id", 4}, {"file_url", "/x.pdf"}} << false << QStringList{};
    }
    void detailRows()
    {
        QFETCH(Json, item);
        QFETCH(bool, hideCode);
        QFETCH(QStringList, rows);
        QCOMPARE(rowTexts(FeatureDetailScreen::detailRows(item, hideCode)), rows);
    }

    // ---- Attachments ------------------------------------------------------------------------

    void attachmentUrls_data()
    {
        QTest::addColumn<Json>("item");
        QTest::addColumn<QStringList>("urls"); // {origin} is the backend's file origin

        // The same address under two keys must give one attachment. The next row shows that
        // duplicates are compared after a relative path has been joined to the origin, not by
        // their raw text.
        QTest::newRow("one file under two keys") << Json{{"file_url", "/storage/c/a.pdf"}, {"file_urls", "/storage/c/a.pdf"}}
                                                 << QStringList{"{origin}/storage/c/a.pdf"};
        QTest::newRow("relative and absolute forms of one file")
            << Json{{"file_url", "/storage/c/a.pdf"}, {"url", "{origin}/storage/c/a.pdf"}}
            << QStringList{"{origin}/storage/c/a.pdf"};
        // Attachments come in a fixed order of keys, file_url, url, image_url, file_urls, whatever
        // order the item has. The item lists them in exactly the reverse order to show this.
        QTest::newRow("key order") << Json{{"file_urls", "https://cdn.example/3.png"}, {"image_url", "https://cdn.example/2.png"},
                                           {"url", "https://cdn.example/1.png"}, {"file_url", "https://cdn.example/0.png"}}
                                   << QStringList{"https://cdn.example/0.png", "https://cdn.example/1.png",
                                                  "https://cdn.example/2.png", "https://cdn.example/3.png"};
        QTest::newRow("a list") << Json{{"file_urls", Json::array({"/storage/a.png", "", "/storage/b.pdf"})}}
                                << QStringList{"{origin}/storage/a.png", "{origin}/storage/b.pdf"};
        // Here file_urls is one string that holds a JSON array, not an array as in the row above;
        // both must give the same two addresses. The following row passes a comma-separated
        // string, whose parts are trimmed and whose blank part is skipped.
        QTest::newRow("a JSON array text") << Json{{"file_urls", R"(["/storage/a.png","/storage/b.pdf"])"}}
                                           << QStringList{"{origin}/storage/a.png", "{origin}/storage/b.pdf"};
        QTest::newRow("comma-separated") << Json{{"file_urls", "/storage/a.png, ,/storage/b.pdf"}}
                                         << QStringList{"{origin}/storage/a.png", "{origin}/storage/b.pdf"};
        // The scheme is checked for each address separately, so one refused entry in a list does
        // not take the https entry beside it away.
        QTest::newRow("not http or https dropped")
            << Json{{"file_url", "ftp://files.example/a.pdf"}, {"url", "javascript:alert(1)"},
                    {"image_url", "data:image/png;base64,AAAA"}, {"file_urls", Json::array({"file:///etc/passwd", "https://x.example/b.pdf"})}}
            << QStringList{"https://x.example/b.pdf"};
        QTest::newRow("blank and null") << Json{{"file_url", "  "}, {"url", nullptr}} << QStringList{};
        QTest::newRow("none") << Json{{"title", "a"}} << QStringList{};
    }
    void attachmentUrls()
    {
        QFETCH(Json, item);
        QFETCH(QStringList, urls);
        const QString origin = f.backend->origin();
        // The backend's origin is known only at run time, so the placeholder is filled in here,
        // directly in the fetched copy of the item. Only top-level strings are handled: a
        // "{origin}" inside an array would stay as it is.
        for (auto &[key, value] : item.items()) {
            if (value.is_string())
                value = QString::fromStdString(value.get<std::string>()).replace(QStringLiteral("{origin}"), origin).toStdString();
        }
        urls.replaceInStrings(QStringLiteral("{origin}"), origin);
        QCOMPARE(FeatureDetailScreen::attachmentUrls(item), urls);
    }

    // ---- The page -----------------------------------------------------------------------------

    // The header, the rows card in the item's order with the date row, and no gate-pass buttons.
    void pageShowsHeaderAndRows()
    {
        f.signIn("parent");
        // The PDF appears under both file keys, once as a text and once in a list, and must give a
        // single button row. Of the remaining keys, id and status 1 produce no row, which leaves
        // four.
        Json item{{"id", 9}, {"title", "Science fair"}, {"description", "Registrations open"}, {"venue", "Main hall"},
                  {"file_url", "/storage/n/rules.pdf"}, {"file_urls", Json::array({"/storage/n/rules.pdf"})},
                  {"created_at", "2024-01-05T10:20:00Z"}, {"status", 1}};
        FeatureDetailScreen *page = openDetail(noticesConfig(), item);
        QVERIFY(page);
        QCOMPARE(inPage<ElidedLabel>(QStringLiteral("featureDetailTitle"))->text(), QStringLiteral("Science fair"));
        QCOMPARE(inPage<ElidedLabel>(QStringLiteral("featureDetailSubtitle"))->text(), QStringLiteral("Registrations open"));
        QCOMPARE(page->findChildren<AttachmentButtonRow *>().size(), 1);
        QCOMPARE(inPage<ElidedLabel>(QStringLiteral("featureAttachmentName"))->text(), QStringLiteral("rules.pdf"));
        // The attachment is a PDF, so no picture preview is expected on the page.
        QVERIFY(!inPage(QStringLiteral("featureAttachmentPreview")));
        QStringList values;
        for (QLabel *value : page->findChildren<QLabel *>(QStringLiteral("featureDetailRowValue")))
            values << value->text();
        QCOMPARE(values, (QStringList{"Science fair", "Registrations open", "Main hall", "5 Jan 2024"}));
        QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("featureDetailDateRow")).size(), 1);
        // Dividers stand only between rows, so four rows have three.
        QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("featureDetailDivider")).size(), 3);
        QVERIFY(!inPage(QStringLiteral("gatepassDocumentActions")));
        QVERIFY(!inPage(QStringLiteral("feedbackInfoCard")));
        // Back returns to the list's page.
        click(inPage<QAbstractButton>(QStringLiteral("backButton")));
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/home"));
    }

    // An item without any displayable key shows the header card alone.
    void headerAlone()
    {
        f.signIn("admin");
        // The id is a hidden key, and the empty title and null description count as blank, so
        // neither a rows card nor a subtitle may be created.
        FeatureDetailScreen *page = openDetail(noticesConfig(), Json{{"id", 3}, {"title", ""}, {"description", nullptr}});
        QVERIFY(page);
        QVERIFY(inPage(QStringLiteral("featureDetailHeader")));
        QVERIFY(!inPage(QStringLiteral("featureDetailRows")));
        QVERIFY(!inPage(QStringLiteral("featureDetailSubtitle")));
        QVERIFY(page->findChildren<AttachmentButtonRow *>().isEmpty());
    }

    // "Open" and "Download" on a picture and on a PDF, and their failure texts.
    void openAndDownload_data()
    {
        QTest::addColumn<QString>("file");   // under /storage/n/
        QTest::addColumn<QString>("button"); // featureAttachmentOpen, featureAttachmentDownload
        QTest::addColumn<int>("status");     // the file's answer
        // Either one of the words "preview", "saved" and "opened", or the start of the failure
        // toast. The test treats every other text as such a start, so a misspelt word would make
        // it wait for a toast.
        QTest::addColumn<QString>("outcome");
        QTest::newRow("picture, open: the preview") << "map.png" << "featureAttachmentOpen" << 200 << "preview";
        QTest::newRow("picture, download") << "map.png" << "featureAttachmentDownload" << 200 << "saved";
        QTest::newRow("picture, download fails") << "map.png" << "featureAttachmentDownload" << 404 << "Download failed: ";
        QTest::newRow("PDF, open: the application") << "rules.pdf" << "featureAttachmentOpen" << 200 << "opened";
        QTest::newRow("PDF, open fails") << "rules.pdf" << "featureAttachmentOpen" << 404 << "Unable to open: ";
        QTest::newRow("PDF, download") << "rules.pdf" << "featureAttachmentDownload" << 200 << "saved";
        QTest::newRow("PDF, download fails") << "rules.pdf" << "featureAttachmentDownload" << 500 << "Download failed: ";
    }
    void openAndDownload()
    {
        QFETCH(QString, file);
        QFETCH(QString, button);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        const QString path = QStringLiteral("/storage/n/") + file;
        const bool picture = file.endsWith(QLatin1String(".png"));
        if (status == 200)
            f.backend->on("GET", path,
                          CannedReply{200, picture ? pngBytes(QSize(60, 40), Qt::darkGreen) : QByteArray("%PDF-1.4 rules"),
                                      picture ? "image/png" : "application/pdf"});
        else
            f.backend->on("GET", path, CannedReply::empty(status));
        f.signIn("parent");
        FeatureDetailScreen *page = openDetail(noticesConfig(), Json{{"id", 1}, {"title", "Sports day"}, {"file_url", ss(path)}});
        QVERIFY(page);
        auto *pressed = inPage<QPushButton>(button);
        click(pressed);
        if (outcome == QLatin1String("preview")) {
            QTRY_VERIFY(modal(QStringLiteral("imagePreviewContent")).isValid());
            // The preview is closed through its own button, and the test waits until it has gone
            // before checking the button that opened it.
            click(modal(QStringLiteral("imagePreviewContent")).content()->findChild<QToolButton *>(QStringLiteral("imagePreviewClose")));
            QTRY_VERIFY(!modal(QStringLiteral("imagePreviewContent")).isValid());
        } else if (outcome == QLatin1String("saved")) {
            QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("fileSavedContent")).isValid(), 15000);
            auto *title = modal(QStringLiteral("fileSavedContent")).content()->findChild<QLabel *>(QStringLiteral("fileSavedTitle"));
            QCOMPARE(title->text(), QStringLiteral("File Downloaded"));
            QVERIFY(QFile::exists(QDir(downloads()).filePath(file)));
            // "Open" in the popup passes the saved file to the fake opener, which only records it,
            // so no application starts.
            click(modal(QStringLiteral("fileSavedContent")).content()->findChild<QPushButton *>(QStringLiteral("fileSavedOpen")));
            QTRY_COMPARE(f.fake.fileOpener->opened.size(), 1);
        } else if (outcome == QLatin1String("opened")) {
            QTRY_COMPARE_WITH_TIMEOUT(f.fake.fileOpener->opened.size(), 1, 15000);
            // Only the file name is compared; this test does not fix the folder from which a PDF
            // is opened.
            QCOMPARE(QFileInfo(f.fake.fileOpener->opened.first()).fileName(), file);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(f.toastText().startsWith(outcome), 15000);
            // The toast must be longer than its fixed start, so that a reason follows "Download
            // failed: " or "Unable to open: ".
            QVERIFY2(f.toastText().size() > outcome.size(), qPrintable(f.toastText()));
            QVERIFY(f.fake.fileOpener->opened.isEmpty());
        }
        // The button takes presses again once its action has ended.
        QTRY_VERIFY(pressed->isEnabled());
    }

    // Side by side from 330 px, one above the other below.
    void buttonRowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("329") << 329 << false;
        QTest::newRow("330") << 330 << true;
        QTest::newRow("331") << 331 << true;
    }
    void buttonRowWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        f.signIn("parent");
        FeatureDetailScreen *page = openDetail(noticesConfig(), Json{{"id", 1}, {"title", "Sports day"}, {"file_url", "/storage/n/r.pdf"}},
                                               QSize(600, 700));
        QVERIFY(page);
        auto *row = page->findChild<AttachmentButtonRow *>();
        QTRY_VERIFY(row->width() > 0);
        QWidget *window = page->window();
        // Widen or narrow the window until the row has the wanted width.
        for (int attempt = 0; attempt < 5 && row->width() != width; ++attempt) {
            window->resize(window->width() + width - row->width(), window->height());
            QTRY_VERIFY(row->width() != 0);
            QCoreApplication::processEvents();
        }
        // Stops the test if the exact width was not reached; at 329 and 330 an error of one pixel
        // would test the wrong side of the limit.
        QCOMPARE(row->width(), width);
        QTRY_COMPARE(row->sideBySide(), sideBySide);
        auto *open = row->findChild<QPushButton *>(QStringLiteral("featureAttachmentOpen"));
        auto *download = row->findChild<QPushButton *>(QStringLiteral("featureAttachmentDownload"));
        // The flag alone could be right while the layout lags behind, so the real positions are
        // compared too. The checks below also make sure that the buttons do not overlap.
        QTRY_COMPARE(open->y() == download->y(), sideBySide);
        if (sideBySide)
            QVERIFY(open->x() + open->width() <= download->x());
        else
            QVERIFY(open->y() + open->height() <= download->y());
    }

    // A feedback register: the feedback card alone, the trimmed message or else the subtitle as
    // its body, and the reply when there is one.
    void feedbackPage_data()
    {
        QTest::addColumn<Json>("item");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("reply");
        QTest::newRow("message trimmed, not the subtitle")
            << Json{{"id", 1}, {"subject", "Canteen"}, {"message", "  More fruit please  "}, {"admin_reply", " Done "}}
            << "More fruit please" << "Done";
        // The expected body comes from the register's own subtitleOf(), so the row pins the choice
        // of the subtitle and not its wording. The item is repeated in the call and must stay the
        // same in both places.
        QTest::newRow("no message: the subtitle") << Json{{"id", 2}, {"subject", "Bus"}, {"feedback", "Late bus"}}
                                                  << registers::feedback().subtitleOf(Json{{"id", 2}, {"subject", "Bus"}, {"feedback", "Late bus"}})
                                                  << "";
        QTest::newRow("null message: the subtitle") << Json{{"id", 3}, {"subject", "Library"}, {"message", nullptr}}
                                                    << registers::feedback().subtitleOf(Json{{"id", 3}, {"subject", "Library"}, {"message", nullptr}})
                                                    << "";
        QTest::newRow("blank reply") << Json{{"id", 4}, {"subject", "Sports"}, {"message", "Nets"}, {"admin_reply", "   "}}
                                     << "Nets" << "";
    }
    void feedbackPage()
    {
        QFETCH(Json, item);
        QFETCH(QString, body);
        QFETCH(QString, reply);
        f.signIn("admin");
        FeatureDetailScreen *page = openDetail(registers::feedback(), item);
        QVERIFY(page);
        auto *card = inPage<FeedbackInfoCard>(QStringLiteral("feedbackInfoCard"));
        QVERIFY(card);
        QCOMPARE(card->tile().title, registers::feedback().titleOf(item));
        QCOMPARE(card->tile().subtitle, body);
        QCOMPARE(card->tile().reply, reply);
        // On this page the card carries neither a status nor a menu.
        QVERIFY(!card->tile().status);
        QVERIFY(!card->tile().hasMenu());
        // The card must be at least as tall as its text needs at the current width; otherwise
        // wrapped lines would be cut off.
        QVERIFY(card->height() >= card->heightForWidth(card->width()));
        QVERIFY(!inPage(QStringLiteral("featureDetailHeader")));
        QVERIFY(!inPage(QStringLiteral("featureDetailRows")));
        QVERIFY(!inPage(QStringLiteral("gatepassDocumentActions")));
    }

    // "Print" and "Download PDF" only for admin, teacher and receptionist, only on an approved
    // pass of a gate-pass register; the code row only for those without the Approve right.
    void gatepassButtons_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("codeRow");
        QTest::addColumn<QString>("studentId"); // the pass's student; empty: as in the pass
        QTest::newRow("admin") << "admin" << "approved" << "Gatepass" << true << false << "";
        QTest::newRow("teacher") << "teacher" << "approved" << "Gatepass" << true << false << "";
        // The capitals show that the status is compared without regard to case. Spaces are not
        // forgiven: " approved" further down offers no buttons.
        QTest::newRow("receptionist") << "receptionist" << "APPROVED" << "Gatepass" << true << false << "";
        // The parent sees the code when the pass carries the student_id "s1", but not in the next
        // row, where the pass keeps 1002. Neither parent gets the buttons.
        QTest::newRow("parent of the student") << "parent" << "approved" << "Gatepass" << false << true << "s1";
        QTest::newRow("parent of another student") << "parent" << "approved" << "Gatepass" << false << false << "";
        QTest::newRow("librarian") << "librarian" << "approved" << "Gatepass" << false << false << "";
        QTest::newRow("super admin") << "super_admin" << "approved" << "Gatepass" << false << false << "";
        QTest::newRow("office executive") << "office_executive" << "approved" << "Gatepass" << false << false << "";
        QTest::newRow("pending") << "admin" << "pending" << "Gatepass" << false << false << "";
        QTest::newRow("rejected") << "receptionist" << "rejected" << "Gatepass" << false << false << "";
        QTest::newRow("approved with spaces") << "admin" << " approved" << "Gatepass" << false << false << "";
        // The register is recognised by its title: the rest of the configuration is still that of
        // the gate pass, yet "Gate Pass" as two words offers nothing.
        QTest::newRow("gate pass as two words") << "admin" << "approved" << "Gate Pass" << false << false << "";
    }
    void gatepassButtons()
    {
        QFETCH(QString, role);
        QFETCH(QString, status);
        QFETCH(QString, title);
        QFETCH(bool, offered);
        QFETCH(bool, codeRow);
        QFETCH(QString, studentId);
        f.signIn(role.toLatin1().constData());
        FeatureScreenConfig config = registers::gatepass();
        config.title = title;
        Json item = approvedPass();
        item["status"] = ss(status);
        if (!studentId.isEmpty())
            item["student_id"] = ss(studentId);
        FeatureDetailScreen *page = openDetail(config, item);
        QVERIFY(page);
        QCOMPARE(inPage(QStringLiteral("gatepassPrintButton")) != nullptr, offered);
        QCOMPARE(inPage(QStringLiteral("gatepassDownloadButton")) != nullptr, offered);
        if (offered)
            QCOMPARE(inPage<QPushButton>(QStringLiteral("gatepassDownloadButton"))->text(), QStringLiteral("Download PDF"));
        QCOMPARE(rowTexts(page->rows()).contains(QStringLiteral("Verification Code=190374")), codeRow);
        // The reason is expected in every case, which shows that a missing code row is not just
        // the result of an empty list.
        QVERIFY(rowTexts(page->rows()).contains(QStringLiteral("Reason=Family function in the evening")));
    }

    // A feedback title wins: a register called "Gatepass Feedback" shows the feedback card and
    // no gate-pass buttons.
    void feedbackWinsOverGatepass()
    {
        f.signIn("admin");
        // Role, item and configuration would all offer the buttons under the title "Gatepass", so
        // only the changed title can be what removes them.
        FeatureScreenConfig config = registers::gatepass();
        config.title = QStringLiteral("Gatepass Feedback");
        FeatureDetailScreen *page = openDetail(config, approvedPass());
        QVERIFY(page);
        QVERIFY(inPage(QStringLiteral("feedbackInfoCard")));
        QVERIFY(!inPage(QStringLiteral("gatepassPrintButton")));
    }

    // "Download PDF" writes the pass into the downloads folder and offers it; "Print" paints one
    // A4 landscape page.
    void gatepassDocuments()
    {
        f.signIn("receptionist");
        FeatureDetailScreen *page = openDetail(registers::gatepass(), approvedPass());
        QVERIFY(page);
        auto *download = inPage<QPushButton>(QStringLiteral("gatepassDownloadButton"));
        click(download);
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("fileSavedContent")).isValid(), 15000);
        QWidget *popup = modal(QStringLiteral("fileSavedContent")).content();
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("Gatepass Downloaded"));
        // The name is built from the pass's id, 2; the print job further down has the same name
        // without the extension.
        const QString path = QDir(downloads()).filePath(QStringLiteral("gatepass_2.pdf"));
        QVERIFY(QFile::exists(path));
        const PdfFacts facts = pdfInfo(path);
        QCOMPARE(facts.pages, 1);
        QVERIFY(facts.pageSize.width() > facts.pageSize.height());
        // Finding the name requires real text in the PDF; a page painted as one picture would fail
        // here.
        QVERIFY(pdfText(path).contains(QStringLiteral("Ananya Sharma")));
        click(popup->findChild<QPushButton *>(QStringLiteral("fileSavedOpen")));
        // The opener receives the path with the platform's own separators, so the expected path is
        // converted before comparing.
        QTRY_COMPARE(f.fake.fileOpener->opened, QStringList{QDir::toNativeSeparators(path)});
        // Wait for the download to end before printing, so that the two actions do not overlap and
        // a late failure cannot be taken for one of the print.
        QTRY_VERIFY(download->isEnabled());

        auto *print = inPage<QPushButton>(QStringLiteral("gatepassPrintButton"));
        click(print);
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.printer->jobs, QStringList{QStringLiteral("gatepass_2")}, 15000);
        QCOMPARE(f.fake.printer->layouts.first().orientation(), QPageLayout::Landscape);
        QTRY_VERIFY(print->isEnabled());
        // A failed print is reported in the snack bar, so an empty one confirms that neither
        // action failed there.
        QVERIFY(snackBarText().isEmpty());
    }

    // A page closed while its pass is being built: the file is still written, but neither the
    // popup nor a snack bar appears over the list.
    void closedPageGetsTheFileOnly()
    {
        CannedReply logo{200, pngBytes(QSize(20, 20), Qt::blue), "image/png"};
        // The held reply stops the build of the pass halfway, at its logo, which leaves a certain
        // moment for closing the page. Without it the file might be finished before the pop.
        logo.held = true;
        f.backend->on("GET", QStringLiteral("/storage/schools/logo.png"), logo);
        f.signIn("admin");
        Json pass = approvedPass();
        pass["school_logo_url"] = "/storage/schools/logo.png";
        FeatureDetailScreen *page = openDetail(registers::gatepass(), pass);
        QVERIFY(page);
        click(inPage<QPushButton>(QStringLiteral("gatepassDownloadButton")));
        // Once the request has arrived the build is known to be waiting for the logo; popping
        // earlier could close the page before its work had begun.
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/storage/schools/logo.png")), 1, 15000);
        // A QPointer becomes null when the page is destroyed, so it can tell a page that is closed
        // but still alive from one that is deleted.
        const QPointer<FeatureDetailScreen> closed = page;
        QVERIFY(f.navigator->pop());
        QCOMPARE(f.navigator->currentName(), QStringLiteral("/home"));
        // Only now can the build go on, with its page already off the navigator.
        f.backend->releaseHeld();
        const QString path = QDir(downloads()).filePath(QStringLiteral("gatepass_2.pdf"));
        QVERIFY(waitKeepingDeletions([&] { return completePdf(path); }, 15000));
        // The page was closed but not yet deleted when its file was done.
        QVERIFY(closed);
        QVERIFY(f.navigator->overlay()->modals().isEmpty());
        QVERIFY(!FloatingSnackBar::current());
        // From here on deletions may run. The overlay is checked once more afterwards, in case
        // destroying the page or a late step brings up a popup.
        QTRY_VERIFY(!closed);
        QVERIFY(f.navigator->overlay()->modals().isEmpty());
    }

    // A print dialog that fails shows its failure in the page's own snack bar, not a toast.
    void gatepassPrintFailure()
    {
        f.signIn("admin");
        // Set before the click, since the fake printer must already fail when the job reaches it.
        // The text comes back at the end of the message, after "Unable to print gatepass:
        // printing: ".
        f.fake.printer->failure = QStringLiteral("no printer");
        FeatureDetailScreen *page = openDetail(registers::gatepass(), approvedPass());
        QVERIFY(page);
        auto *print = inPage<QPushButton>(QStringLiteral("gatepassPrintButton"));
        click(print);
        QTRY_COMPARE_WITH_TIMEOUT(snackBarText(), QStringLiteral("Unable to print gatepass: printing: no printer"), 15000);
        QVERIFY(!AppFeedback::currentToast());
        QTRY_VERIFY(print->isEnabled());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// at the end, after the class is complete; without that include the test does not link.
QB_TEST_MAIN(TestFeatureDetailScreen)
#include "test_feature_detail_screen.moc"
