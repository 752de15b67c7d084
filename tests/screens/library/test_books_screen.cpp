// The book catalogue against the loopback backend: which title-bar buttons each role sees, the
// import (the sample sent unchanged in one request, the count it announces, its failures), the
// export (the file it writes and its failures), the help dialog and its sample file, and the
// librarian's "Books" and "Resources" tabs.

#include "support/workspace_fixture.h"

#include "screens/home/home_tabs.h"
#include "screens/home/tab_bodies.h"
#include "screens/library/book_catalog_sheets.h"
#include "screens/library/books_screen.h"
#include "screens/library/library_registers.h"
#include "services/spreadsheet/csv_writer.h"
#include "context/theme_provider.h"
#include "support/zip_entries.h"
#include "support/environment.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

// Drives a BooksScreen through a WorkspaceFixture whose backend gives canned replies, and checks
// three outcomes: what the user sees (buttons, toasts, popups), which requests the backend
// recorded, and which files reach the downloads folder. Every test but the one for the home tabs
// begins with openCatalogue, which registers the book list before the page is built. Dialogs get
// their answer from a reply preloaded before the click that raises them. The fixture is set up and
// torn down around each test, and the downloads folder is removed with it, so no test meets
// another's files. The metatype below lets a Json value be a column of a data table.
Q_DECLARE_METATYPE(qb::Json)

namespace {

// The literal must be valid JSON: the assertion states that, and the value is dereferenced
// straight after it.
Json parsed(const char *text)
{
    auto value = parseJson(std::string_view(text));
    Q_ASSERT(value);
    return *value;
}

// The two books spell the same facts with different keys: accession_no, author, category_id and
// unit_cost in the first, book_code, author_name, category_name and price in the second. The
// export test expects both in the same columns, so neither spelling may be tidied away. The second
// has no isbn, which must come out as an empty cell, and its price is a number where the first has
// text.
const char *const kShelf = R"([
 {"id":1,"title":"The Jungle Book","accession_no":"LIB-0001","isbn":"9780141325293","author":"Rudyard Kipling","category_id":"Fiction","unit_cost":"250","all_classes":true,"all_subjects":true,"description":"Class reader","total_copies":3,"available_copies":2},
 {"id":2,"title":"Wings of Fire","book_code":"LIB-0002","author_name":"A. P. J. Abdul Kalam","category_name":"Biography","price":399,"total_copies":4,"available_copies":4}
])";

} // namespace

// QtTest runs init and cleanup around each row of a data table too, so each row gets a fresh
// sign-in and starts without a downloads folder left by the row before.
class BooksScreenTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;
    // Holds the files to import for the whole run, apart from the downloads folder that cleanup
    // removes. A name used again, such as books.csv, is overwritten, because opening with
    // WriteOnly truncates.
    QTemporaryDir m_files;

    // Signs in first because the screen is built from f.auth, then registers the list reply so
    // that the first load finds it. It returns a bool instead of using QVERIFY, which would leave
    // just this helper; callers verify the result and so stop their own test.
    bool openCatalogue(const char *role)
    {
        f.signIn(role);
        f.backend->on("GET", QStringLiteral("/api/books"), CannedReply::json(listReply(parsed(kShelf).get<std::vector<Json>>())));
        // The factory also stores the page in f.screen, which the wait below tests for null before
        // it reads the state.
        const bool opened = f.openPage(QStringLiteral("/books"), [this] {
            auto *page = new BooksScreen(*f.auth);
            f.screen = page;
            return page;
        });
        return opened && QTest::qWaitFor([this] { return f.screen && f.screen->state() == ModuleFeatureScreen::State::content; }, 15000);
    }
    QToolButton *button(const char *name) const { return f.barButton(QString::fromLatin1(name)); }
    // A missing button and a hidden one both count as not shown, so the role table holds whichever
    // way a screen withholds a button.
    bool shown(const char *name) const
    {
        QToolButton *b = button(name);
        return b && b->isVisible();
    }
    // A failed open or a short write gives an empty path, not a test failure at this point. The
    // QFile is destroyed on return, which flushes and closes it before the import reads the path.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
        return path;
    }
    // Asked for instead of spelled out, so the tests find the files whatever path the platform
    // gives.
    static QString downloads() { return AttachmentActions::getAppDownloadsDirectory(); }
    QWidget *savedPopup() const { return f.navigator->findChild<QWidget *>(QStringLiteral("fileSavedPopup")); }
    // Waits until the popup object is gone, not merely clicked away, so that a later savedPopup()
    // cannot find this one again. The QTRY checks return from this helper alone: a failure is
    // recorded, but the caller goes on.
    void closeSavedPopup()
    {
        QTRY_VERIFY(f.navigator->findChild<QPushButton *>(QStringLiteral("fileSavedLater")));
        click(f.navigator->findChild<QPushButton *>(QStringLiteral("fileSavedLater")));
        QTRY_VERIFY(!savedPopup());
    }
    // Imports the file through the Import button (the file dialog answers with path).
    void importFile(const QString &path)
    {
        // The answer has to be in place before the click, since the dialog takes it when it is
        // asked.
        Dialogs::preload(Dialogs::Answer::file(path));
        click(button("bookCatalogImport"));
    }

private slots:
    // When this check fails QtTest skips the test functions, none of which could write its input
    // files.
    void initTestCase() { QVERIFY(m_files.isValid()); }
    void init() { f.setUp(); }
    // Runs after a failed test as well. Removing the whole folder also clears the directories that
    // two tests place where a file should go, which would otherwise block the next write of the
    // same name.
    void cleanup()
    {
        f.tearDown();
        QDir(downloads()).removeRecursively();
    }

    // ---- Who sees what --------------------------------------------------------------------

    void titleBarByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("buttons");
        // Kept in the order in which titleBarByRole collects names, because the two lists are
        // compared element by element.
        const QStringList all = {"featureAdd", "featureSelectToggle", "bookCatalogInfo", "bookCatalogImport", "bookCatalogExport"};
        QTest::newRow("teacher: Add only") << "teacher" << QStringList{"featureAdd"};
        QTest::newRow("library staff: everything") << "library_staff" << all;
        QTest::newRow("librarian: everything") << "librarian" << all;
        QTest::newRow("admin: everything") << "admin" << all;
        // An empty list still expects the catalogue itself: openCatalogue must reach its content
        // and the tile checks at the end run for these roles too.
        QTest::newRow("parent: nothing") << "parent" << QStringList{};
        QTest::newRow("super admin: nothing") << "super_admin" << QStringList{};
    }
    void titleBarByRole()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, buttons);
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid for the whole call.
        QVERIFY(openCatalogue(role.toLatin1().constData()));
        QStringList seen;
        for (const char *name : {"featureAdd", "featureSelectToggle", "bookCatalogInfo", "bookCatalogImport", "bookCatalogExport"})
            if (shown(name))
                seen << QString::fromLatin1(name);
        QCOMPARE(seen, buttons);
        // Skipped for the teacher, parent and super admin rows, where button() may give null for
        // these names.
        if (buttons.contains(QStringLiteral("bookCatalogInfo"))) {
            // In this order, after "Refresh" and before "Select".
            auto *row = static_cast<QHBoxLayout *>(button("featureRefresh")->parentWidget()->layout());
            // The positions are relative to "Refresh". A layout counts spacers as items and
            // indexOf gives -1 for a widget outside it, so exact steps mean that nothing stands
            // between the buttons: with "Refresh" at 2, the help button must be at 3 and "Select"
            // at 6.
            const int refresh = row->indexOf(button("featureRefresh"));
            QCOMPARE(row->indexOf(button("bookCatalogInfo")), refresh + 1);
            QCOMPARE(row->indexOf(button("bookCatalogImport")), refresh + 2);
            QCOMPARE(row->indexOf(button("bookCatalogExport")), refresh + 3);
            QCOMPARE(row->indexOf(button("featureSelectToggle")), refresh + 4);
            QCOMPARE(button("bookCatalogInfo")->toolTip(), QStringLiteral("Book import help and sample file"));
            QCOMPARE(button("bookCatalogImport")->text(), QStringLiteral("Import"));
            QCOMPARE(button("bookCatalogExport")->text(), QStringLiteral("Export"));
        }
        // The tiles show the catalogue's titles and subtitles.
        QCOMPARE(f.tile(0).title, QStringLiteral("The Jungle Book"));
        // The first two parts answer to the all_classes and all_subjects flags of the first book,
        // the third to its description.
        QCOMPARE(f.tile(0).subtitle, QStringLiteral("All Classes - All Subjects - Class reader"));
        // A tile without any status, which is not the same as one with an empty status text.
        QCOMPARE(f.tile(0).status, std::nullopt);
    }

    // ---- Import ---------------------------------------------------------------------------

    // The sample imported unchanged: its one row, with both sets of keys, in one POST, then the
    // list loads again and the toast counts what the backend took.
    void theSampleImportedUnchanged()
    {
        QVERIFY(openCatalogue("librarian"));
        f.backend->on("POST", QStringLiteral("/api/books/import"),
                      CannedReply::json(envelope(parsed(R"({"imported":1,"skipped":0})"))));
        // Counted after the page has loaded, so that the check further down measures the import's
        // own reload.
        const int loads = f.listRequests();
        // The bytes come from the same function whose output the help dialog is expected to save,
        // so this covers a user who downloads the sample and imports it as it is.
        const QString path = file(QStringLiteral("book_catalog_sample.xlsx"), books::bookSampleXlsx());
        importFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), QStringLiteral("1 books imported successfully"), 20000);
        // Asked for by the shorter path, which also finds requests below it, so a second POST to
        // another address under /api/books would show up in the count.
        const QList<const RecordedRequest *> posts = f.requestsOf("POST", QStringLiteral("/api/books"));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first()->path, QStringLiteral("/api/books/import"));
        // A body that does not parse becomes a null Json and fails the comparison. Each column of
        // the file is sent under its own heading and, isbn apart, under a second key: book_name as
        // title, book_code as accession_no, author_name as author, category as category_id, price
        // as unit_cost. The price stays text.
        QCOMPARE(parseJson(posts.first()->body).value_or(Json()),
                 parsed(R"({"rows":[{"book_name":"Mathematics 1","book_code":"BOOK-001","isbn":"978000000001","author_name":"Example Author","category":"Mathematics","price":"450","title":"Mathematics 1","accession_no":"BOOK-001","author":"Example Author","category_id":"Mathematics","unit_cost":"450"}]})"));
        // Waited for, because the new list request may come later than the toast. One more than
        // before means a single reload.
        QTRY_COMPARE(f.listRequests(), loads + 1);
        // The dialog asked for the catalogue's kinds of file.
        const QList<Dialogs::Asked> asked = Dialogs::asked();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Import Book Catalog (Excel/CSV)"));
        QTRY_VERIFY(button("bookCatalogImport")->isEnabled());
    }

    // The toast counts the rows the backend reports as imported; only a reply without that
    // number counts the rows sent.
    void theToastCountsWhatWasImported_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("one of two imported") << envelope(parsed(R"({"imported":1,"skipped":1})")) << "1 books imported successfully";
        // A count given as text is still a count: the toast must say 0 and not fall back on the 2
        // rows sent.
        QTest::newRow("a count as text") << envelope(parsed(R"({"imported":"0","skipped":"2"})")) << "0 books imported successfully";
        // There is data but no "imported" in it, so the two rows of the file are counted.
        QTest::newRow("no count: the rows sent") << envelope(parsed(R"({"created":[]})")) << "2 books imported successfully";
        // Passed without envelope(), so the reply has no data part at all, and the fallback must
        // cope with that too.
        QTest::newRow("no data at all") << parsed(R"({"success":true,"message":"Queued"})") << "2 books imported successfully";
    }
    void theToastCountsWhatWasImported()
    {
        QFETCH(Json, reply);
        QFETCH(QString, toast);
        QVERIFY(openCatalogue("library_staff"));
        f.backend->on("POST", QStringLiteral("/api/books/import"), CannedReply::json(reply));
        // Two rows with a book name, which makes the fallback count 2 and keeps it apart from the
        // counts of 1 and 0 in the replies.
        importFile(file(QStringLiteral("books.csv"), "book_name,book_code\nAtlas,B-1\nGlobe,B-2\n"));
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), toast, 20000);
    }

    void importFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status"); // of the backend's answer; 0: no request expected
        QTest::addColumn<QString>("toast");
        QTest::newRow("only a header row") << "books.csv" << QByteArray("book_name,book_code\n") << 0 << "No valid book rows found";
        // The first name is empty and the second is blanks. Both rows carry an isbn, so it is the
        // missing book name that rules them out.
        QTest::newRow("no row has a book name") << "books.csv" << QByteArray("book_name,isbn\n,978\n  ,979\n") << 0
                                                << "No valid book rows found";
        // The same text would import as books.csv; under an .xlsx name it is read as a workbook
        // and refused.
        QTest::newRow("not a workbook") << "books.xlsx" << QByteArray("book_name\nAtlas\n") << 0
                                        << "Unable to import file: The file is not a valid XLSX workbook (not a ZIP archive).";
        // The byte E9 opens a three-byte sequence in UTF-8, and the newline after it cannot
        // continue one.
        QTest::newRow("not UTF-8 text") << "books.csv" << QByteArray("book_name\nCaf\xE9\n") << 0
                                        << "Unable to import file: The file is not UTF-8 text.";
        // The backend's message is shown as it stands, without the "Unable to import file: " that
        // precedes errors in reading the file.
        QTest::newRow("refused by the backend") << "books.csv" << QByteArray("book_name\nAtlas\n") << 422
                                                << "Invalid book code: another book already has it.";
    }
    void importFailures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QString, toast);
        QVERIFY(openCatalogue("librarian"));
        // Rows with status 0 get a reply as well, with code 500. Should a request go out by
        // mistake, the toast would carry the refusal text and the comparison below would fail.
        f.backend->on("POST", QStringLiteral("/api/books/import"),
                      CannedReply::json(parsed(R"({"success":false,"message":"Invalid book code: another book already has it."})"), status ? status : 500));
        const int loads = f.listRequests();
        importFile(file(name, bytes));
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), toast, 20000);
        // The files that fail to read or hold no valid rows must never reach the backend; the
        // refused one is sent once and not tried again.
        QCOMPARE(f.requestsOf("POST", QStringLiteral("/api/books/import")).size(), status ? 1 : 0);
        QCOMPARE(f.listRequests(), loads); // nothing is reloaded after a failure
        QTRY_VERIFY(button("bookCatalogImport")->isEnabled());
    }

    void aCancelledDialogDoesNothing()
    {
        QVERIFY(openCatalogue("librarian"));
        Dialogs::preload(Dialogs::Answer::cancel());
        click(button("bookCatalogImport"));
        QTRY_VERIFY(button("bookCatalogImport")->isEnabled());
        // One question asked shows that the press did reach the dialog, so the absence of a
        // request and a toast is due to the cancelling.
        QCOMPARE(Dialogs::asked().size(), 1);
        QVERIFY(f.requestsOf("POST", QStringLiteral("/api/books")).isEmpty());
        QCOMPARE(f.toastText(), QString());
    }

    // A second press while an import is on its way starts nothing.
    void oneImportAtATime()
    {
        QVERIFY(openCatalogue("librarian"));
        CannedReply held = CannedReply::json(envelope(parsed(R"({"imported":1})")));
        // The backend keeps this reply back until releaseHeld, which holds the import in its
        // middle for as long as the checks need.
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/books/import"), held);
        importFile(file(QStringLiteral("one.csv"), "book_name\nAtlas\n"));
        // The request must have arrived before the button is examined, or the second press might
        // come before the import is under way.
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsOf("POST", QStringLiteral("/api/books/import")).size(), 1, 20000);
        QVERIFY(!button("bookCatalogImport")->isEnabled());
        // A disabled widget ignores mouse events. The number of dialogs asked therefore stays at
        // the one from importFile.
        QTest::mouseClick(button("bookCatalogImport"), Qt::LeftButton);
        QCOMPARE(Dialogs::asked().size(), 1);
        // The return value is the number of replies let go, which confirms that exactly one
        // request was waiting.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(f.toastText(), QStringLiteral("1 books imported successfully"));
        QTRY_VERIFY(button("bookCatalogImport")->isEnabled());
        QCOMPARE(f.requestsOf("POST", QStringLiteral("/api/books/import")).size(), 1);
    }

    // ---- Export ---------------------------------------------------------------------------

    void theExportWritesTheCatalogue()
    {
        QVERIFY(openCatalogue("librarian"));
        // Set before the click because the file name carries the time: 5 December 2026, 09:07:03
        // becomes 20261205_090703, each part padded with zeros.
        f.fake.clock->current = QDateTime(QDate(2026, 12, 5), QTime(9, 7, 3));
        click(button("bookCatalogExport"));
        QTRY_VERIFY_WITH_TIMEOUT(savedPopup(), 20000);
        QCOMPARE(f.navigator->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("File Saved Successfully"));
        const QString path = QDir(downloads()).filePath(QStringLiteral("book_catalog_export_20261205_090703.xlsx"));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(f.navigator->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text(), QFileInfo(path).fileName());
        // Read back through the spreadsheet reader, so that cells are compared and not the bytes
        // of an archive.
        const spreadsheet::SheetRows rows = spreadsheet::readSheetFile(path, books::bookReadOptions());
        // Every cell comes back as text: the price 399 and the copy counts, numbers in the reply,
        // read as "399", "4" and "4". The isbn that the second book lacks is an empty cell, which
        // keeps the later columns in place.
        QCOMPARE(rows, (spreadsheet::SheetRows{
                           books::bookExportColumns(),
                           {"The Jungle Book", "LIB-0001", "9780141325293", "Rudyard Kipling", "Fiction", "250", "3", "2"},
                           {"Wings of Fire", "LIB-0002", "", "A. P. J. Abdul Kalam", "Biography", "399", "4", "4"}}));
        // The export asked the backend once more for the whole catalogue.
        QCOMPARE(f.listRequests(), 2);
        closeSavedPopup();
        QTRY_VERIFY(button("bookCatalogExport")->isEnabled());
    }

    void exportFailures_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("toast"); // its start
        QTest::newRow("refused by the backend") << true << "Books are being re-indexed";
        QTest::newRow("the file cannot be written") << false << "Unable to export books: ";
    }
    void exportFailures()
    {
        QFETCH(bool, refused);
        QFETCH(QString, toast);
        QVERIFY(openCatalogue("admin"));
        // Fixes the file name, so that the folder made below stands exactly where the export will
        // write.
        f.fake.clock->current = QDateTime(QDate(2026, 12, 5), QTime(9, 7, 3));
        // Replaces the list reply after openCatalogue has succeeded with the good one, so that the
        // refusal meets the export's request and not the page's first load. In the other case
        // mkpath creates the downloads folder along the way, and a directory cannot be opened as a
        // file for writing.
        if (refused)
            f.backend->on("GET", QStringLiteral("/api/books"),
                          CannedReply::json(parsed(R"({"success":false,"message":"Books are being re-indexed"})"), 503));
        else // a folder stands where the file would go
            QVERIFY(QDir(downloads()).mkpath(QStringLiteral("book_catalog_export_20261205_090703.xlsx")));
        click(button("bookCatalogExport"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.toastText().isEmpty(), 20000);
        // Just the start is compared, since the rest of a write error is worded by the operating
        // system.
        QVERIFY2(f.toastText().startsWith(toast), qPrintable(f.toastText()));
        if (!refused)
            QVERIFY(f.toastText().size() > toast.size()); // with the file system's own text
        QVERIFY(!savedPopup());
        QTRY_VERIFY(button("bookCatalogExport")->isEnabled());
    }

    // ---- Help and sample ------------------------------------------------------------------

    void theHelpOffersTheSample_data()
    {
        QTest::addColumn<bool>("download");
        QTest::newRow("Download sample") << true;
        QTest::newRow("Close") << false;
    }
    void theHelpOffersTheSample()
    {
        QFETCH(bool, download);
        QVERIFY(openCatalogue("library_staff"));
        // "Yes" stands for downloading the sample and "no" for closing the dialog.
        Dialogs::preload(download ? Dialogs::Answer::yes() : Dialogs::Answer::no());
        click(button("bookCatalogInfo"));
        const QString path = QDir(downloads()).filePath(QStringLiteral("book_catalog_sample.xlsx"));
        if (download) {
            QTRY_VERIFY_WITH_TIMEOUT(savedPopup(), 20000);
            // Entry by entry: the archive stamps each entry with the time it was written.
            const auto written = zipEntries(path);
            // Two empty lists would also compare equal, so the written archive must be shown to
            // have entries first.
            QVERIFY(!written.isEmpty());
            QCOMPARE(written, zipEntriesOf(books::bookSampleXlsx()));
            closeSavedPopup();
        }
        QTRY_VERIFY(button("bookCatalogInfo")->isEnabled());
        // Closing the dialog must leave no file. The check can be trusted to mean this row because
        // cleanup has removed the folder after the previous one.
        QCOMPARE(QFileInfo::exists(path), download);
        const QList<Dialogs::Asked> asked = Dialogs::asked();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Book Catalog Import"));
        QCOMPARE(asked.first().text,
                 QStringLiteral("Add books one by one with Add, or import up to 5,000 books from CSV/XLSX. Use the sample file so "
                                "the column names match: book_name, book_code, isbn, author_name, category, price."));
    }

    // The sample replaces an older file; a write that fails is reported.
    void theSampleIsWrittenOrTheFailureShown()
    {
        QVERIFY(openCatalogue("librarian"));
        const QString path = QDir(downloads()).filePath(QStringLiteral("book_catalog_sample.xlsx"));
        // Needed because the folder may not exist yet, and the older file cannot be created
        // without it.
        QVERIFY(QDir().mkpath(downloads()));
        {
            // The inner scope closes the file before the click, so its content is on disk and no
            // handle is open when the sample replaces it.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older sample");
        }
        Dialogs::preload(Dialogs::Answer::yes());
        click(button("bookCatalogInfo"));
        QTRY_VERIFY_WITH_TIMEOUT(savedPopup(), 20000);
        // Sizes are compared because the time stamps inside the archive differ from one build to
        // the next but take the same space. The older text is 15 bytes, so leaving it there or
        // appending to it would give another size.
        QCOMPARE(QFileInfo(path).size(), books::bookSampleXlsx().size());
        closeSavedPopup();
        QTRY_VERIFY(button("bookCatalogInfo")->isEnabled());

        // The file has to go first: mkpath cannot make a folder at a path that a file occupies.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path)); // a folder where the file would go
        Dialogs::preload(Dialogs::Answer::yes());
        click(button("bookCatalogInfo"));
        QTRY_VERIFY_WITH_TIMEOUT(f.toastText().startsWith(QStringLiteral("Download failed: ")), 20000);
        QVERIFY(!savedPopup());
    }

    // ---- Home tabs ------------------------------------------------------------------------

    void theLibrariansTabsAreTheCatalogueAndTheResources()
    {
        f.signIn("librarian");
        // Both lists are empty, as this test is about which screens the tabs hold and not about
        // their content.
        f.backend->on("GET", QStringLiteral("/api/books"), CannedReply::json(listReply({})));
        f.backend->on("GET", QStringLiteral("/api/resources"), CannedReply::json(listReply({})));
        ThemeProvider theme(ThemeMode::light);
        const QList<HomeTab> tabs = tabsFor(UserRole::librarian);
        // The positions rely on the order that tabsFor gives a librarian, with the catalogue
        // second and the resources third. The widgets are declared after the theme and have no
        // parent, so they are destroyed before the theme they were given.
        std::unique_ptr<QWidget> booksTab(buildTabBody(tabs.at(1).body, *f.auth, theme));
        std::unique_ptr<QWidget> resourcesTab(buildTabBody(tabs.at(2).body, *f.auth, theme));
        // The cast gives null for any other class, so this tab must be a BooksScreen. The
        // resources tab need only be a ModuleFeatureScreen and is told apart by its object name.
        auto *catalogue = qobject_cast<BooksScreen *>(booksTab.get());
        auto *resources = qobject_cast<ModuleFeatureScreen *>(resourcesTab.get());
        QVERIFY(catalogue && resources && resources->objectName() == QLatin1String("resourcesScreen"));
        QCOMPARE(catalogue->config().title, QStringLiteral("Book Catalog"));
        QCOMPARE(resources->config().title, QStringLiteral("Resources"));
        // In place as tabs, neither offers a way back.
        for (QWidget *tab : {booksTab.get(), resourcesTab.get()}) {
            // The tab must be shown first: isVisible is false for every child of a hidden widget,
            // so the check on the back button would otherwise pass without meaning anything.
            tab->resize(1000, 700);
            tab->show();
            QVERIFY(!tab->findChild<QToolButton *>(QStringLiteral("backButton"))->isVisible());
        }
        // Waits for the first load to end; which state follows an empty list is left open.
        QTRY_VERIFY(catalogue->state() != ModuleFeatureScreen::State::loading);
        QTRY_VERIFY(resources->state() != ModuleFeatureScreen::State::loading);
    }
};

QB_TEST_MAIN(BooksScreenTest)
#include "test_books_screen.moc"
