// The book catalogue and the content registers tried as a new user would, against the sample
// backend: the demo librarian opens "Book Catalog" from the desk, downloads the sample, imports
// it, exports the catalogue and adds a reservation from "Reservations"; the demo receptionist adds
// an admission enquiry. The pictures: the catalogue as librarian and as teacher, its help, and
// every register with its items and with its form open, light and dark. With QB_SCREENSHOTS set
// to a folder the pictures are written there, and so are the two workbooks.

#include "screens/sample_session.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/library/book_catalog_sheets.h"
#include "screens/library/books_screen.h"
#include "screens/library/library_desk_screen.h"
#include "screens/library/library_registers.h"
#include "workspace/feature_form_sheet.h"
#include "workspace/feature_tile_view.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Runs the catalogue and register screens end to end against one sample backend, started once
// before the first test. Each test signs in, opens a route on the fixture's navigator, finds
// widgets by object name, sends them real clicks and keys, and compares the tiles, toasts and
// files that result. Almost every step is asynchronous, so the helpers poll with a time limit
// instead of checking once. The Qt Test macros only return from the function they stand in, so
// tests look at currentTestFailed() after openForm() before going on. The theme, palette, style
// sheet and HOME are process-wide and are put back after use.
class BooksDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Stands in as HOME for the whole run and is deleted with its contents when the test object
    // goes; files that should outlast the run are copied out by keep().
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    ScreenFixture f;
    // Set only by applyTheme(), so it is null in tests that don't choose a theme; cleanup() drops
    // it after each test.
    std::unique_ptr<ThemeProvider> m_theme;

    bool signIn(const char *email, const char *password) { return signInToSample(f, m_sample, email, password); }

    // Opens the page of route, with the catalogue's and the registers' routes beside it.
    bool openRoute(const QString &route)
    {
        // The pointer is read once here and captured by every builder below, so sign-in has to
        // come before openRoute(), and the auth object has to outlive the pages built with it.
        AuthProvider *auth = f.auth.get();
        const QHash<QString, std::function<QWidget *()>> screens = {
            {QStringLiteral("/library"), [auth] { return new LibraryDeskScreen(*auth); }},
            {QStringLiteral("/books"), [auth] { return new BooksScreen(*auth); }},
            {QStringLiteral("/library-overview"), [auth] { return new ModuleFeatureScreen(libraryRegisters::reservations(), *auth); }},
            {QStringLiteral("/study-material"), [auth] { return new ModuleFeatureScreen(libraryRegisters::studyMaterial(), *auth); }},
            {QStringLiteral("/syllabus"), [auth] { return new ModuleFeatureScreen(libraryRegisters::syllabus(), *auth); }},
            {QStringLiteral("/date-sheets"), [auth] { return new ModuleFeatureScreen(libraryRegisters::dateSheets(), *auth); }},
            {QStringLiteral("/resources"), [auth] { return new ModuleFeatureScreen(libraryRegisters::resources(), *auth); }},
            {QStringLiteral("/insights"), [auth] { return new ModuleFeatureScreen(libraryRegisters::insights(), *auth); }},
            {QStringLiteral("/admissions"), [auth] { return new ModuleFeatureScreen(libraryRegisters::admissions(), *auth); }},
        };
        if (!f.open(QStringLiteral("/home"), [] { return standIn(QStringLiteral("/home")); }))
            return false;
        for (auto it = screens.cbegin(); it != screens.cend(); ++it) {
            // Copied out of the hash because the route's lambda runs after this function has
            // returned and the local hash is gone.
            const auto build = it.value();
            f.navigator->addRoute(it.key(), [build](const RouteSettings &) { return build(); });
        }
        launch(f.navigator->push(route));
        // Returns false after 10 seconds instead of failing the test itself, so callers wrap the
        // call in QVERIFY. Arriving at the route says nothing about its data; loaded() waits for
        // that.
        return QTest::qWaitFor([this, route] { return f.navigator->currentName() == route; }, 10000);
    }

    // Null while the current page is of another type, such as the library desk. It is looked up
    // afresh on each call, so it follows the navigator from page to page.
    ModuleFeatureScreen *workspace() const { return qobject_cast<ModuleFeatureScreen *>(f.navigator->currentPage()); }
    bool loaded() const
    {
        // Any state other than loading ends the wait, so a true result doesn't promise that there
        // are tiles. A test that needs them also checks for State::content or for a match count.
        return QTest::qWaitFor([this] {
            ModuleFeatureScreen *w = workspace();
            return w && w->state() != ModuleFeatureScreen::State::loading;
        }, 20000);
    }
    QToolButton *barButton(const char *name) const
    {
        return workspace() ? workspace()->findChild<QToolButton *>(QString::fromLatin1(name)) : nullptr;
    }
    // Gives one "title / subtitle" string for each item tile, in list order, leaving out tiles of
    // other kinds. The workspace is used without a null check, so call it only when a register or
    // the catalogue is the current page.
    QStringList titles() const
    {
        QStringList shown;
        for (const FeatureTile &tile : workspace()->listView()->tileModel()->tiles())
            if (tile.kind == FeatureTile::Kind::item)
                shown << tile.title + QStringLiteral(" / ") + tile.subtitle;
        return shown;
    }
    // Gives an empty string when there is no toast or it has no message label, which lets
    // QTRY_COMPARE keep polling until the expected text turns up.
    static QString toastText()
    {
        QWidget *toast = AppFeedback::currentToast();
        auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
        return message ? message->text() : QString();
    }
    QWidget *savedPopup() const { return f.navigator->findChild<QWidget *>(QStringLiteral("fileSavedPopup")); }
    void closeSavedPopup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(f.navigator->findChild<QPushButton *>(QStringLiteral("fileSavedLater")), 20000);
        click(f.navigator->findChild<QPushButton *>(QStringLiteral("fileSavedLater")));
        // Waiting for the popup to go matters for the next export or download: savedPopup() would
        // otherwise find the old popup and end that wait too early.
        QTRY_VERIFY(!savedPopup());
    }

    // Null when the navigator holds no form, which save() relies on to tell that the form has
    // closed.
    FeatureFormSheet *sheet() const { return f.navigator->findChild<FeatureFormSheet *>(QStringLiteral("featureFormSheet")); }
    QWidget *inForm(const QString &name) const
    {
        if (!sheet())
            return nullptr;
        // Several widgets in the sheet can carry the same name, so the first one not hidden within
        // the sheet is taken. isVisibleTo() judges visibility relative to the sheet, so the result
        // doesn't depend on the sheet itself being on screen.
        for (QWidget *w : sheet()->findChildren<QWidget *>(name))
            if (w->isVisibleTo(sheet()))
                return w;
        return nullptr;
    }
    void openForm()
    {
        // A failed wait below returns only from this helper, which is why each caller checks
        // currentTestFailed() before touching the form.
        click(barButton("featureAdd"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && sheet()->isVisible(), 20000);
    }
    // Picks the first option of a field's picker whose label starts with label.
    void choose(const QString &field, const QString &label)
    {
        // The field is drawn again once the students of a chosen class are in.
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && !sheet()->state().studentsLoading && inForm(field) && inForm(field)->isEnabled(), 20000);
        // Looked up after the wait, not before it, because a redraw of the field could leave an
        // earlier pointer dangling.
        QWidget *row = inForm(field);
        QTest::mouseClick(row, Qt::LeftButton);
        QListView *list = nullptr;
        // The assignment sits inside the polled condition, so list is filled on the first try that
        // finds the picker. On a timeout the message names the field.
        QTRY_VERIFY2((list = f.navigator->findChild<QListView *>(QStringLiteral("pickerList"))) != nullptr, qPrintable(field));
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            // A prefix match lets the option carry more text after the label. The first match in
            // row order wins, so a label has to be long enough to tell its option from earlier
            // ones.
            if (index.data().toString().startsWith(label)) {
                // visualRect() gives viewport coordinates, so a row further down the list must be
                // scrolled into view before its centre can be clicked.
                list->scrollTo(index);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
                // Waits until the picker has gone, as the next choose() finds its list by the same
                // object name and could otherwise pick from this one.
                QTRY_VERIFY(!f.navigator->findChild<QListView *>(QStringLiteral("pickerList")));
                return;
            }
        }
        // Reached only when no row matched; the picker is then still open.
        QFAIL(qPrintable(QStringLiteral("no option %1 in %2").arg(label, field)));
    }
    void type(const QString &field, const QString &text)
    {
        QWidget *w = inForm(field);
        QVERIFY2(w, qPrintable(field));
        // Multi-line fields are QPlainTextEdit and take the keys directly. Any other field named
        // here has to be a QLineEdit, since the cast in the other branch isn't checked.
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            plain->setFocus();
            QTest::keyClicks(plain, text);
        } else {
            typeInto(qobject_cast<QLineEdit *>(w), text);
        }
    }
    void save()
    {
        QWidget *button = inForm(QStringLiteral("featureFormSave"));
        QVERIFY(button);
        click(button);
        // The closing of the sheet is the sign that the save went through. A form that stays open
        // fails here after 20 seconds; the toast and the new tile are left to the caller to check.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet(), 20000);
    }

    // The folder the pictures and workbooks go to, or "" when they are not kept.
    static QString shots() { return qEnvironmentVariable("QB_SCREENSHOTS"); }
    void keep(const QString &path)
    {
        if (shots().isEmpty())
            return;
        QDir().mkpath(shots());
        const QString target = QDir(shots()).filePath(QFileInfo(path).fileName());
        // QFile::copy() refuses to overwrite, so a copy left by an earlier run has to go first.
        QFile::remove(target);
        QVERIFY(QFile::copy(path, target));
    }
    QImage picture(const QString &name)
    {
        // Lets pending layout and paint events run, so the grab shows the current state of the
        // page.
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        if (!shots().isEmpty()) {
            QDir().mkpath(shots());
            image.save(QDir(shots()).filePath(name + QStringLiteral(".png")));
        }
        return image;
    }
    // Sets the theme in all the places used here: the provider, the dark flag, and the
    // application's palette and style sheet. pictures() calls it before any screen is built, and
    // cleanup() undoes each part.
    void applyTheme(bool dark)
    {
        m_theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData data = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB)) : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(data.toPalette());
        qApp->setStyleSheet(data.styleSheet());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // Set before the backend starts and before any screen exists, so that code resolving its
        // folders from HOME ends up in the temporary one.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    // The toast stays for 60 seconds, longer than the 20-second waits used here, so it can't time
    // out before toastText() has read it.
    void init() { AppFeedback::setToastDuration(60000); }
    void cleanup()
    {
        // Qt Test runs cleanup() after a failed test too, so nothing a test left half done carries
        // over to the next. The fixture goes before the theme object, the reverse of the order in
        // which pictures() sets them up.
        Dialogs::reset();
        f.tearDown();
        m_theme.reset();
        ThemeProvider::setDarkFlag(false);
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
    }

    // Book Catalog from the desk: the sample downloaded and imported, the catalogue exported;
    // then a reservation added from Reservations.
    void theLibrarianKeepsTheCatalogue()
    {
        QVERIFY(signIn("library@greenfield.example", "Library@123"));
        QVERIFY(openRoute(QStringLiteral("/library")));
        // This pointer is used again after the catalogue is popped, so the desk page has to stay
        // alive beneath it in the navigator.
        auto *desk = qobject_cast<LibraryDeskScreen *>(f.navigator->currentPage());
        QTRY_VERIFY_WITH_TIMEOUT(!desk->page()->isLoading(), 20000);
        click(desk->findChild<QWidget *>(QStringLiteral("toolCatalog")));
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/books"));
        QVERIFY(loaded());
        // Counts below are taken relative to this figure, so the sample may gain books without
        // breaking the test.
        const int seeded = workspace()->matchCount();
        QVERIFY(seeded >= 10);

        // The help's own dialog, and its "Download sample".
        click(barButton("bookCatalogInfo"));
        QPushButton *download = nullptr;
        // The help is a dialog whose confirming button does the download, so the button is found
        // by its general name and then told apart by its text.
        QTRY_VERIFY((download = f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk"))) != nullptr);
        QCOMPARE(download->text(), QStringLiteral("Download sample"));
        click(download);
        QTRY_VERIFY_WITH_TIMEOUT(savedPopup(), 20000);
        const QString sample = QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(QStringLiteral("book_catalog_sample.xlsx"));
        QVERIFY(QFileInfo::exists(sample));
        keep(sample);
        closeSavedPopup();

        // The sample imported unchanged.
        Dialogs::preload(Dialogs::Answer::file(sample));
        // The file answer is preloaded before this click, so that it is ready when the import asks
        // for a file.
        click(barButton("bookCatalogImport"));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("1 books imported successfully"), 20000);
        // The toast can appear before the list has been fetched again, so the new total is waited
        // for separately.
        QTRY_VERIFY_WITH_TIMEOUT(workspace()->state() == ModuleFeatureScreen::State::content
                                     && workspace()->matchCount() == seeded + 1, 20000);
        QTest::keyClicks(workspace()->findChild<QLineEdit *>(QStringLiteral("featureSearchField")), QStringLiteral("BOOK-001"));
        // Comparing the whole list proves that exactly one book matches. BOOK-001 isn't part of
        // the tile's text, so the search must look beyond what the tile shows.
        QTRY_COMPARE(titles(), QStringList{QStringLiteral("Mathematics 1 / All Classes - All Subjects")});
        // Imported twice, the backend skips the book it has, and the toast says so.
        Dialogs::preload(Dialogs::Answer::file(sample));
        click(barButton("bookCatalogImport"));
        // The count differs from the first import's, so the toast still up from that import can't
        // satisfy this check.
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("0 books imported successfully"), 20000);

        // The export holds every book, the imported one too.
        QTRY_VERIFY(barButton("bookCatalogExport")->isEnabled());
        click(barButton("bookCatalogExport"));
        QTRY_VERIFY_WITH_TIMEOUT(savedPopup(), 20000);
        // Only the start and the ending of the export's name are fixed, so the full name is read
        // from the popup and then used to find the file.
        const QString name = f.navigator->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text();
        QVERIFY2(name.startsWith(QStringLiteral("book_catalog_export_")) && name.endsWith(QStringLiteral(".xlsx")), qPrintable(name));
        const QString exported = QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(name);
        keep(exported);
        closeSavedPopup();
        const spreadsheet::SheetRows rows = spreadsheet::readSheetFile(exported, books::bookReadOptions());
        // One header row, the seeded books and the imported one: with 10 seeded books, 12 rows. No
        // step here clears the search typed earlier, yet the file is expected to hold the whole
        // catalogue.
        QCOMPARE(rows.size(), seeded + 2);
        QCOMPARE(rows.first(), books::bookExportColumns());
        QVERIFY(rows.contains(QStringList{"Mathematics 1", "BOOK-001", "978000000001", "Example Author", "Mathematics", "450", "1", "1"}));
        const auto jungleBook = std::find_if(rows.cbegin(), rows.cend(), [](const QStringList &row) { return row.first() == u"The Jungle Book"; });
        QVERIFY(jungleBook != rows.cend());
        // Compares the first seven columns and leaves the eighth out of the check.
        QCOMPARE(jungleBook->mid(0, 7), (QStringList{"The Jungle Book", "LIB-0001", "9780141325293", "Rudyard Kipling", "Fiction", "250", "3"}));

        // A reservation from the desk's "Reservations".
        QVERIFY(f.navigator->pop());
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/library"));
        click(desk->findChild<QWidget *>(QStringLiteral("toolReservations")));
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/library-overview"));
        QVERIFY(loaded());
        const int before = workspace()->matchCount();
        openForm();
        if (QTest::currentTestFailed())
            return;
        // The class comes first because the student options depend on it; the next choose() waits
        // until the students have loaded.
        choose(QStringLiteral("classIdField"), QStringLiteral("Class 5 - A"));
        choose(QStringLiteral("studentIdField"), QStringLiteral("Meera Nair"));
        choose(QStringLiteral("bookIdField"), QStringLiteral("Malgudi Days"));
        save();
        QTRY_COMPARE(toastText(), QStringLiteral("Library Reservations saved"));
        QTRY_VERIFY_WITH_TIMEOUT(workspace()->matchCount() == before + 1, 20000);
        // The new reservation is expected at the top of the list, ahead of those already there.
        QCOMPARE(titles().first(), QStringLiteral("Malgudi Days / Meera Nair - Status pending"));
    }

    void theReceptionistAddsAnEnquiry()
    {
        QVERIFY(signIn("reception@greenfield.example", "Reception@123"));
        QVERIFY(openRoute(QStringLiteral("/admissions")));
        QVERIFY(loaded());
        // Checks one enquiry the sample already holds, which also proves that the list has content
        // and how its subtitle is put together.
        QVERIFY(titles().contains(QStringLiteral("Sara Thomas / ENQ-2025-003 - Joseph Thomas - 9833344455 - Documents pending")));
        openForm();
        if (QTest::currentTestFailed())
            return;
        type(QStringLiteral("studentNameField"), QStringLiteral("Kavya Menon"));
        type(QStringLiteral("guardianNameField"), QStringLiteral("Arun Menon"));
        type(QStringLiteral("phoneField"), QStringLiteral("9812300456"));
        type(QStringLiteral("emailField"), QStringLiteral("arun.menon@example.com"));
        choose(QStringLiteral("classIdField"), QStringLiteral("Class 2 - B"));
        type(QStringLiteral("sourceField"), QStringLiteral("Walk-in"));
        type(QStringLiteral("notesField"), QStringLiteral("Moving from Kochi; wants the school van."));
        save();
        QTRY_COMPARE(toastText(), QStringLiteral("Admissions saved"));
        // Only the year follows the date: a run in 2026 expects ENQ-2026-006. The 006 is fixed, so
        // it depends on which enquiries the sample holds before this save.
        const QString number = QStringLiteral("ENQ-%1-006").arg(QDate::currentDate().year());
        // The emptiness test comes first because the list may have no items while it reloads, and
        // first() must not be called on an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!titles().isEmpty()
                                     && titles().first()
                                            == QStringLiteral("Kavya Menon / %1 - Arun Menon - 9812300456 - New enquiry").arg(number),
                                 20000);
        // No way to delete an enquiry.
        QVERIFY(!workspace()->listView()->tileModel()->tileAt(0).mayDelete);
    }

    // ---- Pictures -------------------------------------------------------------------------

    void pictures_data()
    {
        // The order of the columns must match the order in which the values are streamed into each
        // row at the end of this function.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shown"); // list, form or help
        QTest::addColumn<bool>("dark");
        struct Row
        {
            const char *name, *route, *email, *password, *shown;
        };
        const Row rows[] = {
            {"catalogue-librarian", "/books", "library@greenfield.example", "Library@123", "list"},
            {"catalogue-teacher", "/books", "priya.verma@greenfield.example", "Teacher@123", "list"},
            {"catalogue-help", "/books", "library@greenfield.example", "Library@123", "help"},
            {"catalogue-form", "/books", "library@greenfield.example", "Library@123", "form"},
            {"reservations", "/library-overview", "library@greenfield.example", "Library@123", "list"},
            {"reservations-form", "/library-overview", "library@greenfield.example", "Library@123", "form"},
            {"study-material", "/study-material", "priya.verma@greenfield.example", "Teacher@123", "list"},
            {"study-material-form", "/study-material", "priya.verma@greenfield.example", "Teacher@123", "form"},
            {"syllabus", "/syllabus", "priya.verma@greenfield.example", "Teacher@123", "list"},
            {"syllabus-form", "/syllabus", "priya.verma@greenfield.example", "Teacher@123", "form"},
            {"date-sheets", "/date-sheets", "priya.verma@greenfield.example", "Teacher@123", "list"},
            {"date-sheets-form", "/date-sheets", "priya.verma@greenfield.example", "Teacher@123", "form"},
            {"resources", "/resources", "library@greenfield.example", "Library@123", "list"},
            {"resources-form", "/resources", "library@greenfield.example", "Library@123", "form"},
            {"insights", "/insights", "priya.verma@greenfield.example", "Teacher@123", "list"},
            {"insights-form", "/insights", "priya.verma@greenfield.example", "Teacher@123", "form"},
            {"admissions", "/admissions", "reception@greenfield.example", "Reception@123", "list"},
            {"admissions-form", "/admissions", "reception@greenfield.example", "Reception@123", "form"},
        };
        for (const Row &row : rows) {
            // Each of the 18 rows is run in both themes, giving 36 cases. The tag also becomes the
            // picture's file name, for example catalogue-help-dark.png, so row names have to stay
            // unique.
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(row.name), dark ? "dark" : "light")))
                    << row.route << row.email << row.password << row.shown << dark;
        }
    }
    void pictures()
    {
        QFETCH(QString, route);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, shown);
        QFETCH(bool, dark);
        applyTheme(dark);
        QVERIFY(signIn(email.toLatin1().constData(), password.toLatin1().constData()));
        QVERIFY(openRoute(route));
        QVERIFY(loaded());
        // loaded() accepts any state that isn't loading, so content is asked for explicitly, and
        // at least three matches keep the picture from being nearly empty.
        QCOMPARE(workspace()->state(), ModuleFeatureScreen::State::content);
        QVERIFY(workspace()->matchCount() >= 3);
        if (shown == u"form") {
            openForm();
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY(inForm(QStringLiteral("featureFormSave")));
        } else if (shown == u"help") {
            click(barButton("bookCatalogInfo"));
            QTRY_VERIFY(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk")));
        }
        const QImage image = picture(QString::fromLatin1(QTest::currentDataTag()));
        // The grab is in device pixels. At a ratio of 2 the image is 2560 by 1440, and dividing by
        // the ratio gives 1280 by 720 again.
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1280, 720));
        // The page ground beside the tiles follows the theme.
        const QPoint corner = QPoint(4, f.navigator->height() - 4) * image.devicePixelRatio();
        // The sampled point lies 4 pixels in from the left and 4 up from the bottom, scaled to
        // device pixels: (4, 716) at ratio 1 and (8, 1432) at ratio 2. Only list pictures are
        // compared, as an open form or dialog may change what is seen there.
        if (shown == u"list")
            QCOMPARE(image.pixelColor(corner).rgb(), Palette::pageBackground.pick(dark).rgb());
    }
};

// Supplies a main() with a QApplication, which the widgets and the qApp calls need. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(BooksDemoTest)
#include "test_books_demo.moc"
