// "Add with Excel", "Export Excel" and "Info" of the users screen against a loopback backend,
// driven as an administrator would: the file dialog, the mapper, the progress dialog and its
// batches, where the list stands after an import, the export files and the example files with
// their saved-file popups.
#include "support/environment.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "support/temporary_home.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/users_import_dialogs.h"
#include "screens/screen_fixture.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/action_card_view.h"
#include "widgets/loading_page.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Gives an empty string both when no toast is up and when the toast has no message label, so the
// tests compare with an empty string to say that nothing was reported.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Wraps a payload in the success and data pair that the canned backend answers share; refusals are
// built by hand in the tests, with success false and a message.
Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// Gives an empty string when the root is null, the label is missing or the label is hidden within
// root. A match with a non-empty text therefore also proves that the label is shown.
QString labelText(QWidget *root, const QString &name)
{
    auto *label = root ? root->findChild<QLabel *>(name) : nullptr;
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// Counts the paint events of the widget it is installed on, which tells a label that was really
// drawn from one whose text was merely set.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The event is counted on its way in, and returning false lets it go on to the widget, so
        // watching does not stop the drawing.
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// Each test starts with openAs(), which sets the fixture up and brings the screen to its loaded
// state, then works the widgets by object name and checks the recorded requests, the dialogs and
// the files. Qt Test calls init() and cleanup() around every test and every data row, and the
// slots ending in _data supply those rows.
class UsersImportScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // A QPointer turns null when the screen is destroyed, which lets a test wait for the screen to
    // be gone after the navigator has left it.
    QPointer<AdminUsersScreen> screen;
    // The folder lasts as long as the test object, so files of an earlier test are still there; a
    // test that needs a fresh path has to remove the old file itself.
    QTemporaryDir files;
    // Counts the answered list requests of either mode. Tests keep the value from before an action
    // and wait for a higher one to see that the list was loaded again.
    int listLoads = 0;

    // Returns false when the route does not open, the page is of another type, or the content
    // state does not come within 10 seconds. The backend routes are set before the screen opens,
    // because opening it starts the first load.
    bool openAs(bool studentMode)
    {
        f.setUp();
        listLoads = 0;
        // This route and the students route below both raise the counter, so listLoads works in
        // staff and student mode. A test that replaces one of them must count in its own handler
        // if it relies on the counter.
        f.backend->on("GET", QStringLiteral("/api/admin/users"), [this](const RecordedRequest &) {
            ++listLoads;
            return CannedReply::json(envelopeOf(Json::array()));
        });
        f.backend->on("GET", QStringLiteral("/api/meta/students"), [this](const RecordedRequest &) {
            ++listLoads;
            return CannedReply::json(envelopeOf(Json::array()));
        });
        // The only class known to the backend. The cells "Class 10 - A" in the student sheets
        // match its name and section, which is where the class_id 4 of an imported row comes from.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(envelopeOf(Json::array({Json{{"id", 4}, {"name", "Class 10"}, {"section", "A"}}}))));
        f.backend->on("GET", QStringLiteral("/api/school/custom-fields"), CannedReply::json(envelopeOf(Json::array())));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        // The screen takes the provider by reference, so the fixture's f.auth has to keep it alive
        // for as long as the screen exists.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/admin-users"), [auth, studentMode] {
                return new AdminUsersScreen(*auth, studentMode ? QStringLiteral("student") : QStringLiteral("teacher"), studentMode);
            }))
            return false;
        screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
        return screen && QTest::qWaitFor([this] { return screen->page()->state() == LoadingPage::State::content; }, 10000);
    }

    // Opening for writing empties an older file of the same name. The QFile closes as the function
    // returns, so the bytes are written out before a caller uses the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Builds rows numbered from 1 with ten-digit phones: row 1 gets 98765 followed by 10001, so
    // 9876510001, the number that the check of the first sent row expects.
    QString studentsCsv(int rows)
    {
        QByteArray text = "Student Name,Class Name,Mobile\n";
        for (int i = 1; i <= rows; ++i)
            text += "Student " + QByteArray::number(i) + ",Class 10 - A,98765" + QByteArray::number(10000 + i) + "\n";
        return writeFile(QStringLiteral("students.csv"), text);
    }

    // Picks path in the file dialog and presses "Add with Excel".
    void importFile(const QString &path)
    {
        // The answer has to be waiting before the click, since the click is what opens the file
        // dialog.
        Dialogs::preload(Dialogs::Answer::file(path));
        f.find<QPushButton>(QStringLiteral("adminUsersImport"))->click();
    }

    // Looks the dialog up afresh on each call and gives null when none of that name is open, so
    // the same call serves to wait for a dialog and to check that it is absent.
    QWidget *modal(const QString &name) const { return modalNamed(f.navigator, name).content(); }

    // Compares the path alone, not the method, so it also counts the GET requests of the exports.
    // It returns pointers rather than copies; callers use them at once and ask again for a later
    // look.
    QList<const RecordedRequest *> importsTo(const QString &path) const
    {
        QList<const RecordedRequest *> found;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.path == path)
                found << &r;
        }
        return found;
    }

    // Lists bare file names, so a caller adds the folder to open one. Folders are left out, and a
    // folder that bears the name of a file does not count as a download.
    static QStringList downloads(const QString &pattern)
    {
        return QDir(AttachmentActions::getAppDownloadsDirectory()).entryList({pattern}, QDir::Files);
    }

    static QString readAll(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

private slots:
    // Emptying the downloads folder lets a test expect exactly one file for its pattern. It also
    // clears the folder that failedExampleWriteIsReported() puts in the place of a file, which
    // would block the next write of that name.
    void init()
    {
        Dialogs::reset();
        QDir(AttachmentActions::getAppDownloadsDirectory()).removeRecursively();
    }
    // Qt Test runs this even after a failed check has ended the test early, so the fixture set up
    // by openAs() is taken down in that case too.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    // 45 rows go as 20, 20 and 5, one request at a time; the line moves after each batch and
    // the dialog draws between them; counts given as text and as numbers add up.
    void batchesOneAtATime()
    {
        QVERIFY(openAs(true));
        int answered = 0;
        // The three answers differ on purpose: a count as text, an error without a skipped count,
        // and a bare imported count. Missing counts must add nothing to the totals.
        f.backend->on("POST", QStringLiteral("/api/admin/students/import"), [&answered](const RecordedRequest &) {
            const Json answers[] = {Json{{"imported", "7"}, {"skipped", 13}},
                                    Json{{"imported", 20}, {"errors", Json::array({"Row 4: the phone is already taken."})}},
                                    Json{{"imported", 5}}};
            // The index stops at 2, so an unexpected fourth request would get the last answer
            // again instead of reading past the array, and the request counts would show it.
            CannedReply reply = CannedReply::json(envelopeOf(answers[std::min(answered++, 2)]));
            // A held answer stays back until releaseHeld(), which gives the test time to look at
            // the dialog in the middle of a batch.
            reply.held = true;
            return reply;
        });
        importFile(studentsCsv(45));
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("columnMapperDialog")), 10000);
        // The mapper is confirmed as it stands, so this import also relies on the columns being
        // matched by their headings.
        modal(QStringLiteral("columnMapperDialog"))->findChild<QPushButton *>(QStringLiteral("columnMapperConfirm"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("importProgressDialog")), 10000);
        auto *dialog = qobject_cast<ImportProgressDialog *>(modal(QStringLiteral("importProgressDialog")));
        QCOMPARE(labelText(dialog, QStringLiteral("importProgressTitle")), QStringLiteral("Ready to import"));
        QCOMPARE(labelText(dialog, QStringLiteral("importProgressCount")), QStringLiteral("45 data row(s) ready to import"));
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("importProgressStart"))->text(), QStringLiteral("Import 45 rows"));
        // The counter is installed before Start is pressed, so that the paints of the whole import
        // are seen.
        PaintCounter painted;
        dialog->findChild<QLabel *>(QStringLiteral("importProgressLine"))->installEventFilter(&painted);
        const int loadsBefore = listLoads;
        dialog->findChild<QPushButton *>(QStringLiteral("importProgressStart"))->click();

        const QString path = QStringLiteral("/api/admin/students/import");
        // The percentages are rounded to the nearest whole: 20 of 45 is 44.4 and gives 44, while
        // 40 of 45 is 88.9 and gives 89.
        const QStringList lines{"0 / 45 processed (0%)", "20 / 45 processed (44%)", "40 / 45 processed (89%)"};
        const QList<int> sizes{20, 20, 5};
        int paintsBefore = 0;
        // In each pass exactly one request is unanswered. In pass 1, for example, two requests are
        // on record, the line reads 20 of 45 because only the first batch was answered, and the
        // body holds rows 21 to 40.
        for (int batch = 0; batch < 3; ++batch) {
            QTRY_COMPARE_WITH_TIMEOUT(importsTo(path).size(), batch + 1, 10000);
            // The request of a batch leaves only once the one before has been answered and shown.
            QCOMPARE(labelText(dialog, QStringLiteral("importProgressLine")), lines.at(batch));
            QCOMPARE(labelText(dialog, QStringLiteral("importProgressTitle")), QStringLiteral("Importing data"));
            QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("importProgressDone"))->isVisible());
            // The first pass has no earlier count to compare with. From the second on, a higher
            // count shows that the dialog drew the line between two requests and did not just
            // change its text.
            if (batch > 0)
                QVERIFY(painted.paints > paintsBefore);
            paintsBefore = painted.paints;
            const Json body = importsTo(path).at(batch)->json();
            QCOMPARE(int(body["rows"].size()), sizes.at(batch));
            // The result is the number of answers let go. Exactly 1 means that no second batch was
            // waiting beside this one.
            QCOMPARE(f.backend->releaseHeld(), 1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), ImportProgressDialog::State::finished, 10000);
        QCOMPARE(labelText(dialog, QStringLiteral("importProgressTitle")), QStringLiteral("Import complete"));
        QCOMPARE(labelText(dialog, QStringLiteral("importProgressLine")), QStringLiteral("45 / 45 processed (100%)"));
        // The totals are 7 + 20 + 5 = 32 imported, with the "7" read from text, and 13 + 0 + 0 =
        // 13 skipped.
        QCOMPARE(labelText(dialog, QStringLiteral("importProgressSummary")), QStringLiteral("Imported 32, skipped 13"));
        // Only the second batch reports an error, so the text must survive the third batch, which
        // has none.
        QCOMPARE(dialog->findChild<ElidedLabel *>(QStringLiteral("importProgressFirstError"))->text(),
                 QStringLiteral("Row 4: the phone is already taken."));
        // The bar takes the success colour although rows were skipped and an error was listed; a
        // refused batch is what leaves it in the brand colour, as refusedMiddleBatch() checks.
        QCOMPARE(dialog->findChild<QProgressBar *>(QStringLiteral("importProgressBar"))->property("barColor").value<QColor>(),
                 Palette::success.pick());
        // The first row as sent: the mapped keys and the matched class.
        const Json first = importsTo(path).at(0)->json()["rows"][0];
        // Comparing the dumped text fixes the order of the keys as well as their values. In
        // student mode the "Mobile" column goes out as parent_phone, and the phone stays text.
        QCOMPARE(qs(dumpJson(first)),
                 QStringLiteral(R"({"name":"Student 1","class_name":"Class 10 - A","parent_phone":"9876510001","class_id":4})"));
        // The list is loaded again before Done is pressed, so the reload does not depend on
        // closing the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(listLoads > loadsBefore, 10000);
        dialog->findChild<QPushButton *>(QStringLiteral("importProgressDone"))->click();
        QTRY_VERIFY(!modal(QStringLiteral("importProgressDialog")));
        // The button is usable again only when the whole import has ended, which makes it the sign
        // that the flow is over.
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("adminUsersImport"))->isEnabled());
    }

    // Scrolled down the students, the user imports a sheet: the list reloaded with the new
    // students comes back from its top.
    void theListShowsItsTopAfterAnImport()
    {
        QVERIFY(openAs(true));
        Json rows = Json::array();
        // Thirty rows are meant to be more than the view can show; scrollDown() below reports a
        // failure if the list could not be moved.
        for (int i = 1; i <= 30; ++i)
            rows.push_back(Json{{"id", 100 + i}, {"name", "Student " + std::to_string(100 + i)}, {"class_name", "Class 10"}});
        // This replaces the route of openAs(), so it has to raise listLoads itself; otherwise the
        // wait for a reload after the import would time out.
        f.backend->on("GET", QStringLiteral("/api/meta/students"), [this, rows](const RecordedRequest &) {
            ++listLoads;
            return CannedReply::json(envelopeOf(rows));
        });
        f.backend->on("POST", QStringLiteral("/api/admin/students/import"), CannedReply::json(envelopeOf(Json{{"imported", 3}})));
        // The list opened empty with the first route, so a refresh is needed to bring in the 30
        // students before scrolling.
        click(f.find<QPushButton>(QStringLiteral("adminUsersRefresh")));
        ActionCardView *list = screen->list();
        QTRY_COMPARE(list->model()->rowCount(), 30);
        // The result converts to false and carries a reason when the list did not scroll. Without
        // this check the test could pass on a list that had been at its top all along.
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        importFile(studentsCsv(3));
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("columnMapperDialog")), 10000);
        modal(QStringLiteral("columnMapperDialog"))->findChild<QPushButton *>(QStringLiteral("columnMapperConfirm"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("importProgressDialog")), 10000);
        auto *dialog = qobject_cast<ImportProgressDialog *>(modal(QStringLiteral("importProgressDialog")));
        // Taken after the refresh, so that only a load caused by the import can satisfy the wait
        // below.
        const int loadsBefore = listLoads;
        dialog->findChild<QPushButton *>(QStringLiteral("importProgressStart"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), ImportProgressDialog::State::finished, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(listLoads > loadsBefore, 10000);
        // A raised counter says only that the backend answered; the page must also have finished
        // loading before the place of the list means anything.
        QTRY_VERIFY(!screen->page()->isLoading());
        click(dialog->findChild<QPushButton *>(QStringLiteral("importProgressDone")));
        QTRY_VERIFY(!modal(QStringLiteral("importProgressDialog")));
        // Lets the pending events run first, so that a late change of the scroll position would be
        // caught by the check below.
        QVERIFY(drainEvents());
        // An empty text means that the list stands at its top; otherwise the text tells where it
        // is and becomes the failure message.
        const QString top = notAtTop(list);
        QVERIFY2(top.isEmpty(), qPrintable(top));
    }

    // A refused middle batch: the totals before it, the failure's text, the reload, no third.
    void refusedMiddleBatch()
    {
        QVERIFY(openAs(false));
        int answered = 0;
        f.backend->on("POST", QStringLiteral("/api/admin/users/import"), [&answered](const RecordedRequest &) {
            // The counter is raised after the comparison, so the second request is the one refused
            // with 422, and the others report 20 imported rows.
            if (answered++ == 1)
                return CannedReply::json(Json{{"success", false}, {"message", "The import is closed for today."}}, 422);
            return CannedReply::json(envelopeOf(Json{{"imported", 20}, {"skipped", 0}}));
        });
        QByteArray text = "role,name,phone\n";
        // Each phone is a 9 followed by nine digits, so the first is 9100000000. The 45 rows would
        // need three batches if nothing were refused.
        for (int i = 0; i < 45; ++i)
            text += "teacher,Teacher " + QByteArray::number(i) + ",9" + QByteArray::number(100000000 + i) + "\n";
        importFile(writeFile(QStringLiteral("staff.csv"), text));
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("columnMapperDialog")), 10000);
        modal(QStringLiteral("columnMapperDialog"))->findChild<QPushButton *>(QStringLiteral("columnMapperConfirm"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("importProgressDialog")), 10000);
        auto *dialog = qobject_cast<ImportProgressDialog *>(modal(QStringLiteral("importProgressDialog")));
        const int loadsBefore = listLoads;
        dialog->findChild<QPushButton *>(QStringLiteral("importProgressStart"))->click();
        // A refusal also ends in the finished state, so the dialog does not stay stuck in the
        // import.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), ImportProgressDialog::State::finished, 10000);
        // One accepted and one refused request; a third would mean that the import went on after
        // the refusal.
        QCOMPARE(importsTo(QStringLiteral("/api/admin/users/import")).size(), 2);
        QCOMPARE(labelText(dialog, QStringLiteral("importProgressTitle")), QStringLiteral("Import complete"));
        QCOMPARE(labelText(dialog, QStringLiteral("importProgressFailure")), QStringLiteral("The import is closed for today."));
        QCOMPARE(labelText(dialog, QStringLiteral("importProgressSummary")), QStringLiteral("Imported 20, skipped 0"));
        // The refused batch does not count as processed: the line stays at 20 of 45, which is 44
        // percent, instead of moving to 40.
        QCOMPARE(labelText(dialog, QStringLiteral("importProgressLine")), QStringLiteral("20 / 45 processed (44%)"));
        QCOMPARE(dialog->findChild<QProgressBar *>(QStringLiteral("importProgressBar"))->property("barColor").value<QColor>(),
                 Palette::brand.pick());
        // The first 20 rows were taken before the refusal, so the list must be loaded again even
        // though the import failed.
        QTRY_VERIFY_WITH_TIMEOUT(listLoads > loadsBefore, 10000);
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("importProgressDone"))->isVisible());
    }

    // A read that takes long says that it reads, and its Cancel ends the import: nothing
    // follows it, neither the mapper nor a request nor a message. The file is a named pipe,
    // so the read goes on until the test writes the file, after the Cancel.
    void aLongReadCanBeCancelled()
    {
        QVERIFY(openAs(true));
        const QString path = files.filePath(QStringLiteral("slow_students.csv"));
        // mkfifo() fails when the path already exists, so anything left under that name has to go
        // first.
        QFile::remove(path);
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Taken before the import starts, so the comparison at the end catches a request to any
        // route, not just the import.
        const qsizetype requestsBefore = f.backend->requests().size();
        importFile(path);
        // Opening a named pipe for reading blocks until someone opens it for writing, so the
        // progress dialog is sure to stay up while the test looks at it.
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("workProgressContent")), 10000);
        QWidget *reading = modal(QStringLiteral("workProgressContent"));
        QCOMPARE(labelText(reading, QStringLiteral("workProgressTitle")), QStringLiteral("Reading slow_students.csv"));
        QCOMPARE(labelText(reading, QStringLiteral("workProgressText")), QStringLiteral("Reading 0%"));
        // The button stays off while a read is running, so a second import cannot be started
        // beside the first.
        QVERIFY(!f.find<QPushButton>(QStringLiteral("adminUsersImport"))->isEnabled());
        auto *cancel = reading->findChild<QPushButton *>(QStringLiteral("workProgressCancel"));
        QVERIFY(cancel && cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The dialog stays open with this text because the read is still blocked in the pipe and
        // cannot notice the Cancel yet.
        QCOMPARE(labelText(reading, QStringLiteral("workProgressText")), QStringLiteral("Cancelling…"));
        // The file arrives: the read sees the Cancel at once.
        QFile pipe(path);
        // Opening the pipe for writing frees the blocked reader. The content is a complete, valid
        // sheet, so the Cancel is the one reason left for the mapper not to open.
        QVERIFY(pipe.open(QIODevice::WriteOnly));
        pipe.write("Student Name,Class Name,Mobile\nStudent 1,Class 10 - A,9876510001\n");
        pipe.close();
        QTRY_VERIFY_WITH_TIMEOUT(!modal(QStringLiteral("workProgressContent")), 10000);
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("adminUsersImport"))->isEnabled());
        // The checks below are for things that must not appear, so whatever is still queued has to
        // run first.
        QVERIFY(test::drainEvents());
        QVERIFY(!modal(QStringLiteral("columnMapperDialog")));
        QCOMPARE(f.backend->requests().size(), requestsBefore);
        // A cancelled read is not a failure, so it must not end in an "Import failed" toast.
        QCOMPARE(toastText(), QString());
    }

    // The expected toast also steers the test: one that starts with "Excel" belongs to a file that
    // could be read but holds no usable row, the others to a file that could not be read at all.
    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("toast");
        // The byte E9 would start a three-byte sequence in UTF-8, but a comma follows it, so the
        // text is invalid.
        QTest::newRow("csv that is not UTF-8") << "list.csv" << QByteArray("name,class,phone\nJos\xE9,5,1\n")
                                               << "Import failed: The file is not UTF-8 text.";
        QTest::newRow("old binary xls") << "list.xls" << QByteArray::fromHex("D0CF11E0A1B11AE10000000000000000")
                                        << "Import failed: The file is not UTF-8 text.";
        // With no row below the header the import stops before the mapper. Rows made of commas and
        // spaces do get as far as the mapper, and are found to be empty after it is confirmed.
        QTest::newRow("header only") << "empty.csv" << QByteArray("name,class,phone\n") << "Excel file has no usable data rows.";
        QTest::newRow("only blank rows") << "blank.csv" << QByteArray("name,class,phone\n,,\n , ,\n")
                                         << "Excel file has no usable data rows.";
    }
    void unreadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, toast);
        QVERIFY(openAs(true));
        importFile(writeFile(name, bytes));
        // Of the four rows this picks blank.csv alone, the one file that reaches the mapper and
        // needs its Confirm before the toast can come.
        if (toast.startsWith(u"Excel") && name != u"empty.csv") {
            QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("columnMapperDialog")), 10000);
            modal(QStringLiteral("columnMapperDialog"))->findChild<QPushButton *>(QStringLiteral("columnMapperConfirm"))->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), toast, 10000);
        QVERIFY(!modal(QStringLiteral("importProgressDialog")));
        QCOMPARE(importsTo(QStringLiteral("/api/admin/students/import")).size(), 0);
        // For the unreadable files the custom fields were not requested either, which shows that
        // the file is read before the backend is asked for anything about the mapping.
        if (!toast.startsWith(u"Excel")) {
            QVERIFY(!modal(QStringLiteral("columnMapperDialog")));
            QCOMPARE(importsTo(QStringLiteral("/api/school/custom-fields")).size(), 0);
        }
    }

    // The mapper shows each column with its first value (passwords masked) and its field;
    // a staff column that the rules send to a student field shows "Ignore this column".
    void mapperShowsAndMasks()
    {
        QVERIFY(openAs(false));
        // The headings cover the cases: "Name" and "Role" match a staff field, "Login Pwd" is
        // taken as the password, "Mobile" leads to a student field, and "Secret" is not recognised
        // as a password.
        importFile(writeFile(QStringLiteral("staff.csv"), "Name,Mobile,Login Pwd,Secret,Role\nAsha,9876500001,Kestrel@123,Owl@456,teacher\n"));
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("columnMapperDialog")), 10000);
        auto *mapper = qobject_cast<ColumnMapperDialog *>(modal(QStringLiteral("columnMapperDialog")));
        // The labels are numbered by column from 0, and each call reads the label again, so the
        // same helper shows a change of the mapping.
        const auto example = [mapper](int column) {
            return mapper->findChild<ElidedLabel *>(QStringLiteral("columnMapperExample%1").arg(column))->text();
        };
        QCOMPARE(example(0), QStringLiteral("Example Data: Asha"));
        // Checks only that the password cannot be read, and leaves the look of the mask open.
        QVERIFY(!example(2).contains(QStringLiteral("Kestrel")));
        // This column is not mapped to the password yet, so its value is still shown in full.
        QCOMPARE(example(3), QStringLiteral("Example Data: Owl@456"));
        QCOMPARE(mapper->selectorOf(0)->currentData().toString(), QStringLiteral("name"));
        // No entry is selected at index -1, and a combo box shows its placeholder text then, so
        // the two checks belong together.
        QCOMPARE(mapper->selectorOf(1)->currentIndex(), -1);
        QCOMPARE(mapper->selectorOf(1)->placeholderText(), QStringLiteral("Ignore this column"));
        QCOMPARE(mapper->selectorOf(2)->currentData().toString(), QStringLiteral("password"));
        // Choosing "Password" for another column masks its example too.
        QComboBox *secret = mapper->selectorOf(3);
        const int password = secret->findData(QStringLiteral("password"));
        // Setting the index from code does not emit activated(), which Qt keeps for a choice made
        // by the user, so the test emits it by hand to make the mapper react.
        secret->setCurrentIndex(password);
        emit secret->activated(password);
        QVERIFY(!example(3).contains(QStringLiteral("Owl")));
        // The ignored column is given a field by hand, which is why the phone is in the row sent
        // below.
        QComboBox *mobile = mapper->selectorOf(1);
        const int phone = mobile->findData(QStringLiteral("phone"));
        mobile->setCurrentIndex(phone);
        emit mobile->activated(phone);
        f.backend->on("POST", QStringLiteral("/api/admin/users/import"), CannedReply::json(envelopeOf(Json{{"imported", 1}})));
        mapper->findChild<QPushButton *>(QStringLiteral("columnMapperConfirm"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("importProgressDialog")), 10000);
        modal(QStringLiteral("importProgressDialog"))->findChild<QPushButton *>(QStringLiteral("importProgressStart"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(importsTo(QStringLiteral("/api/admin/users/import")).size(), 1, 10000);
        // There is one password in the row, and it comes from "Secret", the column chosen last,
        // not from "Login Pwd", which was matched at first. The keys follow the order of the
        // columns, and a staff row has no class_id.
        QCOMPARE(qs(dumpJson(importsTo(QStringLiteral("/api/admin/users/import")).at(0)->json()["rows"][0])),
                 QStringLiteral(R"({"name":"Asha","phone":"9876500001","password":"Owl@456","role":"teacher"})"));
    }

    // Cancelling is a quiet end: no progress dialog follows and no message is shown.
    void mapperCancelSendsNothing()
    {
        QVERIFY(openAs(true));
        importFile(studentsCsv(3));
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("columnMapperDialog")), 10000);
        modal(QStringLiteral("columnMapperDialog"))->findChild<QPushButton *>(QStringLiteral("columnMapperCancel"))->click();
        // The button coming back marks the end of the flow, so the checks for absent things below
        // do not run too early.
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("adminUsersImport"))->isEnabled());
        QVERIFY(!modal(QStringLiteral("importProgressDialog")));
        QVERIFY(toastText().isEmpty());
    }

    // The staff export asks all roles at once and joins them in role order, whatever order the
    // answers come in.
    void staffExportInRoleOrder()
    {
        QVERIFY(openAs(false));
        // Each role gets one record that carries its own name, such as "A teacher", so a line in
        // the file can be traced to the request it came from.
        f.backend->on("GET", QStringLiteral("/api/admin/users"), [](const RecordedRequest &r) {
            const QString role = r.query.queryItemValue(QStringLiteral("role"));
            CannedReply reply = CannedReply::json(envelopeOf(Json::array(
                {Json{{"role", ss(role)}, {"name", ss(QStringLiteral("A ") + role)}, {"phone", "1"}, {"vehicle_no", "V"}}})));
            reply.held = role == u"teacher"; // the first role answers last
            return reply;
        });
        // Opening the screen already asked this path for the list, so the record is cleared to
        // count the requests of the export alone.
        f.backend->clearRequests();
        f.find<QPushButton>(QStringLiteral("adminUsersExport"))->click();
        // All nine requests are out while the teacher answer is still held, which shows that they
        // do not wait for one another.
        QTRY_COMPARE_WITH_TIMEOUT(importsTo(QStringLiteral("/api/admin/users")).size(), 9, 10000);
        QVERIFY(!f.find<QPushButton>(QStringLiteral("adminUsersExport"))->isEnabled());
        // The eight other roles have been answered at once; letting the teacher answer go last
        // would put it at the end of a file joined in order of arrival.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("fileSavedContent")), 10000);
        const QStringList written = downloads(QStringLiteral("staff_export_*.csv"));
        QCOMPARE(written.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^staff_export_[0-9]+\\.csv$")).match(written.first()).hasMatch());
        const QStringList lines = readAll(QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(written.first()))
                                      .split(u'\n', Qt::SkipEmptyParts);
        // A header and one line for each of the nine roles. Splitting at line breaks works here
        // because no cell of these records contains one.
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.first(), QStringLiteral("role,name,email,phone,subject,date_of_birth,class_name,vehicle_number,can_access_fees"));
        // Cells are quoted while the header is not, keys missing from the record become empty
        // cells, and vehicle_no fills the vehicle_number column.
        QCOMPARE(lines.at(1), QStringLiteral(R"("teacher","A teacher","","1","","","","V","")"));
        QVERIFY(lines.last().startsWith(QStringLiteral(R"("admin")")));
    }

    // The student export, opened as a file: quotes, commas and a line break in cells, Devanagari
    // and emoji, keys in camel case, numbers and flags, a parent map with and without its keys
    // and none at all, classes that name their section or not (and two whose texts run
    // together alike) give the bytes of a file written by hand.
    void studentExportFile()
    {
        QVERIFY(openAs(true));
        // Students 4 and 5 are the pair whose texts run together alike: "Class 1" with "0 A" and
        // "Class 10" with " A" both join to "Class 10 A", so class and section have to be kept
        // apart when classes are compared.
        const Json students = Json::array({
            Json{{"id", 1}, {"name", "Asha \"AK\", Rao"}, {"class_name", "Class 10"}, {"section", "A"}, {"roll_no", 12},
                 {"admission_number", "ADM-1"}, {"aadhaar_number", "123456789012"}, {"date_of_birth", "2012-04-01"},
                 {"father_name", "Ravi Rao"}, {"mother_name", "सीता देवी"},
                 {"parent", Json{{"phone", "9876500001"}, {"email", "p@example.com"}}}},
            Json{{"id", 2}, {"name", "Line\nbreak"}, {"className", " Class 10 - B "}, {"section", "b"}, {"rollNo", 3.0},
                 {"date_of_birth", nullptr}, {"dateOfBirth", nullptr}, {"fatherName", "😀 Dev"}, {"parent_phone", "98"},
                 {"parentEmail", "x@y"}},
            Json{{"id", 3}, {"name", "Zoya"}, {"class_name", "Class 10"}, {"section", "B"}, {"aadhaar_number", 123456789012LL},
                 {"parent", Json{{"email", "z@example.com"}}}, {"parent_phone", "99"}},
            // A leading byte-order mark is dropped, as every text read from a record drops it.
            Json{{"id", 4}, {"name", "\xEF\xBB\xBF" "Bom"}, {"class_name", "Class 1"}, {"section", "0 A"}},
            Json{{"id", 5}, {"name", "Kabir"}, {"class_name", "Class 10"}, {"section", " A"}, {"mother_name", "Meera, \"M\""},
                 {"parent", nullptr}, {"parent_email", "k@example.com"}},
            Json{{"id", 6}, {"name", "Num"}, {"class_name", 7}, {"section", nullptr}, {"admission_number", ""}, {"roll_no", true}},
        });
        // Replaces the route after the screen has opened on an empty list, so the students in the
        // file come from the requests of the export and not from the list on screen.
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelopeOf(students)));
        f.find<QPushButton>(QStringLiteral("adminUsersExport"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("fileSavedContent")), 10000);
        const QStringList written = downloads(QStringLiteral("students_export_*.csv"));
        QCOMPARE(written.size(), 1);
        // The expected file is read from the source tree, so QB_SOURCE_DIR has to be set when the
        // test runs.
        const QByteArray expected =
            fileBytes(qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/tests/screens/administration/students_export_expected.csv"));
        // A missing or misplaced expected file fails here, with a clearer cause than a mismatch
        // against empty bytes.
        QVERIFY(!expected.isEmpty());
        // Whole files are compared as bytes, so line ends, quoting and encoding count as well as
        // the values.
        QCOMPARE(fileBytes(QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(written.first())), expected);
    }

    // A student request that fails fails the export: a toast, and no file.
    void studentExportFailureWritesNothing()
    {
        QVERIFY(openAs(true));
        // Only requests that name a class are refused, while one without class_id still succeeds,
        // so a single kind of failing request must be enough to stop the export.
        f.backend->on("GET", QStringLiteral("/api/meta/students"), [](const RecordedRequest &r) {
            if (r.query.hasQueryItem(QStringLiteral("class_id")))
                return CannedReply::json(Json{{"success", false}, {"message", "Students could not be loaded."}}, 500);
            return CannedReply::json(envelopeOf(Json::array({Json{{"id", 1}, {"name", "Asha"}}})));
        });
        f.find<QPushButton>(QStringLiteral("adminUsersExport"))->click();
        // Only the prefix is compared, so the wording after it may change without breaking this
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(toastText().startsWith(QStringLiteral("Export failed: ")), 10000);
        QVERIFY(downloads(QStringLiteral("students_export_*.csv")).isEmpty());
        QVERIFY(!modal(QStringLiteral("fileSavedContent")));
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("adminUsersExport"))->isEnabled());
    }

    // A screen left while its export's list comes writes nothing and shows nothing once the
    // list is in.
    void exportOfALeftScreenWritesNothing()
    {
        QVERIFY(openAs(true));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), [](const RecordedRequest &) {
            CannedReply reply = CannedReply::json(envelopeOf(Json::array({Json{{"id", 1}, {"name", "Asha"}}})));
            reply.held = true;
            return reply;
        });
        // Drops the request of the first load, so the wait below is met by the request of the
        // export.
        f.backend->clearRequests();
        f.find<QPushButton>(QStringLiteral("adminUsersExport"))->click();
        // The screen may be left only once the request is under way; leaving earlier would not
        // test an answer that arrives too late.
        QTRY_VERIFY_WITH_TIMEOUT(!importsTo(QStringLiteral("/api/meta/students")).isEmpty(), 10000);
        launch(f.navigator->replace(QStringLiteral("/home")), QStringLiteral("leave the screen"));
        // The pointer turns null when the page is really destroyed, so the answer released below
        // finds no screen.
        QTRY_VERIFY(!screen);
        // A request made from here on is answered at once, so it cannot be held and keep the
        // backend from settling; the one already held is not affected.
        f.backend->on("GET", QStringLiteral("/api/meta/students"),
                      CannedReply::json(envelopeOf(Json::array({Json{{"id", 1}, {"name", "Asha"}}}))));
        // Exactly one answer was waiting, so the late list is really delivered after the screen
        // has gone.
        QCOMPARE(f.backend->releaseHeld(), 1);
        // The backend has to finish and the queued events have to run before the absence of a
        // file, a popup or a toast proves anything.
        QVERIFY(f.backend->settle());
        QVERIFY(test::drainEvents());
        QVERIFY(downloads(QStringLiteral("students_export_*.csv")).isEmpty());
        QVERIFY(!modal(QStringLiteral("fileSavedContent")));
        QVERIFY(!modal(QStringLiteral("workProgressContent")));
        QCOMPARE(toastText(), QString());
    }

    // The mode decides the title, the button text and the file name together, so each row carries
    // all of them.
    void helpSheetWritesTheExample_data()
    {
        QTest::addColumn<bool>("studentMode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::newRow("student") << true << "Student Management" << "Download Student Example Excel" << "student_import_example.csv";
        QTest::newRow("staff") << false << "Staff Management" << "Download Staff Example Excel" << "staff_import_example.csv";
    }
    void helpSheetWritesTheExample()
    {
        QFETCH(bool, studentMode);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, file);
        QVERIFY(openAs(studentMode));
        QString previous;
        // The first round compares with an empty text and passes for any content; the second needs
        // a text that differs from the first.
        for (int round = 0; round < 2; ++round) {
            screen->findChild<QAction *>(QStringLiteral("adminUsersInfo"))->trigger();
            QTRY_VERIFY(modal(QStringLiteral("managementInfoSheet")));
            QWidget *sheet = modal(QStringLiteral("managementInfoSheet"));
            QCOMPARE(labelText(sheet, QStringLiteral("managementInfoTitle")), title);
            auto *download = sheet->findChild<QPushButton *>(QStringLiteral("managementInfoDownload"));
            QCOMPARE(download->text(), button);
            download->click();
            QTRY_VERIFY_WITH_TIMEOUT(modal(QStringLiteral("fileSavedContent")), 10000);
            // The sheet must have closed by the time the saved-file popup is up, so the two are
            // not stacked.
            QVERIFY(!modal(QStringLiteral("managementInfoSheet")));
            // The list is checked for exactly one name, so a numbered copy in the second round
            // would fail here.
            QCOMPARE(downloads(QStringLiteral("*.csv")), QStringList{file});
            const QString text = readAll(QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(file));
            QVERIFY(text.endsWith(u'\n'));
            // A second write replaces the file, with new passwords.
            QVERIFY(text != previous);
            previous = text;
            // The popup is closed before the next round, or the wait for it there would be met at
            // once by the old one.
            modalNamed(f.navigator, QStringLiteral("fileSavedContent")).close();
            QTRY_VERIFY(!modal(QStringLiteral("fileSavedContent")));
        }
    }

    // The blocked path makes the write itself fail, so this covers the report of the failure and
    // the absence of the saved-file popup.
    void failedExampleWriteIsReported()
    {
        QVERIFY(openAs(true));
        // A folder where the file should go: the write cannot succeed.
        QVERIFY(QDir(AttachmentActions::getAppDownloadsDirectory()).mkpath(QStringLiteral("student_import_example.csv")));
        screen->findChild<QAction *>(QStringLiteral("adminUsersInfo"))->trigger();
        QTRY_VERIFY(modal(QStringLiteral("managementInfoSheet")));
        modal(QStringLiteral("managementInfoSheet"))->findChild<QPushButton *>(QStringLiteral("managementInfoDownload"))->click();
        // The reason after the prefix is left open, since only the kind of message matters here.
        QTRY_VERIFY_WITH_TIMEOUT(toastText().startsWith(QStringLiteral("Download failed: ")), 10000);
        QVERIFY(!modal(QStringLiteral("fileSavedContent")));
    }
};

// The class is declared with Q_OBJECT in a source file rather than a header, so its generated moc
// code has to be included at the end of this file.
QB_TEST_MAIN(UsersImportScreenTest)
#include "test_users_import_screen.moc"
