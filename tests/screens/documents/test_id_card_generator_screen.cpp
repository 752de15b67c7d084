// The ID card designer against the loopback backend, with a fixed clock and a temporary
// downloads folder: the loads of students and staff, the selection rules (Parent Mobile and the
// card photo belong to their person), the files (names, pixel sizes, page boxes), the class
// pack (names, repeated entries, a card that fails to encode), publishing (bodies, one request
// at a time, the first failure), and the busy lock. With QB_SCREENSHOT_DIR set the designer is
// pictured in both modes, wide and narrow, light and dark.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "screens/documents/id_card_generator_screen.h"
#include "screens/documents/id_card_redraw.h"
#include "support/environment.h"
#include "support/home_sandbox.h"
#include "support/images.h"
#include "support/in_view.h"
#include "support/pdf_tools.h"
#include "support/pictures.h"
#include "support/zip_entries.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/form_builder.h"
#include "widgets/format_sheet.h"
#include "widgets/segmented_switch.h"

#include <atomic>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QSignalSpy>
#include <QBuffer>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

using namespace qb;
using namespace qb::test;

namespace {

// Drives the real designer page by clicks, typing and drop-down choices, then checks its state,
// the requests that reached the backend and the files on disk. Each test starts from init, which
// sets a temporary home, the fixture, the clock and the normal card encoder; most then call open,
// which registers the replies, signs in and waits for the first load to end. Replies are built
// from the class and student lists held by the test class, so a test that needs other students
// changes the list before opening. Long actions are awaited through actionEnded, whose spy must
// exist before the action starts.
Json student(int id, const char *name, int classId, const char *phone = nullptr)
{
    Json s = {{"id", id}, {"name", name}, {"class_id", classId}, {"class_name", "Class " + std::to_string(classId)},
              {"section", "A"}, {"roll_no", std::to_string(id % 100)}};
    // Without a phone the key is left out altogether, not set to an empty text, so the record is
    // one that has no phone key to read.
    if (phone)
        s["parent_phone"] = phone;
    return s;
}

Json classRow(int id, const char *name)
{
    // With section "A" the drop-down shows the row as, for example, "Class 5 - A", which is the
    // text the tests choose by.
    return {{"id", id}, {"name", name}, {"section", "A"}};
}

} // namespace

// The slots run on one object. The page, backend, session and fakes are reached through f, and the
// lists below are what the backend serves.
class TestIdCardGeneratorScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Held by pointer so that init can make a new home for each test and cleanup can drop it after
    // the fixture is down.
    std::unique_ptr<HomeSandbox> m_home;
    // Class 5 is first though its number is not the lowest, so the drop-down's order shows that
    // the served order is kept. No student belongs to Class 9, which gives the empty-class case.
    Json m_classes = Json::array({classRow(5, "Class 5"), classRow(2, "Class 2"), classRow(9, "Class 9")});
    // The first record is the one the designer opens on. Diya has no phone key, and Ananya is the
    // only student of Class 2.
    Json m_students = Json::array({student(1001, "Aarav Sharma", 5, "9876543210"), student(1003, "Diya Patel", 5),
                                   student(1004, "Kabir Singh", 5, "9000000004"), student(1002, "Ananya Sharma", 2, "9111111111")});

    // Null whenever the current page is not the designer, so open can use it as a test of whether
    // the page has arrived.
    IdCardGeneratorScreen *screen() const { return qobject_cast<IdCardGeneratorScreen *>(f.navigator->currentPage()); }
    QString downloads() const { return AttachmentActions::getAppDownloadsDirectory(); }
    QComboBox *combo(const char *name) const { return f.find<QComboBox>(QString::fromLatin1(name)); }

    void serve()
    {
        // This body is built once, at registration, whereas the students' handler below reads
        // m_students afresh on every request.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(m_classes)));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), [this](const RecordedRequest &request) {
            const QString classId = request.query.queryItemValue(QStringLiteral("class_id"));
            Json rows = Json::array();
            for (const Json &s : m_students) {
                // The query value is text and class_id is a number, so the number is turned into
                // text before comparing. A request without class_id gets every student.
                if (classId.isEmpty() || json::text(s["class_id"]) == classId)
                    rows.push_back(s);
            }
            return CannedReply::json(envelope(rows));
        });
        f.backend->on("GET", QStringLiteral("/api/admin/users"), [](const RecordedRequest &request) {
            const QString role = request.query.queryItemValue(QStringLiteral("role"));
            Json rows = Json::array();
            // Rohit, 109, is listed under both teacher and accountant, so a role change between
            // the two can keep him selected.
            if (role == QLatin1String("teacher")) {
                rows.push_back({{"id", 102}, {"role", "teacher"}, {"name", "Priya Verma"}, {"phone", "9812345670"}, {"subject", "Maths"}});
                rows.push_back({{"id", 109}, {"role", "teacher"}, {"name", "Rohit Kulkarni"}, {"phone", "9889234567"}});
            } else if (role == QLatin1String("accountant")) {
                // Amit comes first here, so finding 109 selected after the change proves that the
                // member was kept and not just the first row taken.
                rows.push_back({{"id", 105}, {"role", "accountant"}, {"name", "Amit Agarwal"}});
                rows.push_back({{"id", 109}, {"role", "accountant"}, {"name", "Rohit Kulkarni"}});
            } else if (role == QLatin1String("driver")) {
                // The 403 carries a message, which the toast must show after its own "Unable to
                // load staff:" words.
                return CannedReply::json(Json{{"success", false}, {"message", "This action is unauthorized."}}, 403);
            }
            return CannedReply::json(envelope(rows));
        });
        // Only student 1001 can be published by default. A test that publishes others registers
        // their replies itself.
        f.backend->on("POST", QStringLiteral("/api/students/1001/documents"),
                      CannedReply::json(envelope(Json{{"id", 90}, {"title", "ID Card - Aarav Sharma"}})));
    }

    // Returns false instead of failing, so callers wrap it in QVERIFY and stop there. True means
    // that the designer is the current page and its first load has ended, within ten seconds.
    bool open(const char *role = "admin", QSize size = QSize(1280, 720))
    {
        // The replies must be in place before the page exists, as it starts loading when it opens.
        serve();
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        return f.open(QStringLiteral("/id-cards"), [this] { return IdCardGeneratorScreen::forRoute(*f.auth); }, size)
               && QTest::qWaitFor([this] { return screen() && !screen()->isLoading(); }, 10000);
    }

    // Chooses in a form drop-down as a user would.
    void choose(const char *field, const QString &label)
    {
        QComboBox *box = combo(field);
        QVERIFY2(box, field);
        // findText gives -1 for a label that is not listed, and the check below then names the
        // label. The list must already be loaded when this is called.
        const int index = box->findText(label);
        QVERIFY2(index >= 0, qPrintable(label));
        // Qt signals a change only if the index differs, so choosing the entry already shown
        // starts nothing.
        box->setCurrentIndex(index);
    }

    // Opens the format sheet with button and picks format; empty: dismisses it.
    void pickFormatOf(const QString &button, const QString &format)
    {
        click(f.find<QPushButton>(button));
        // The sheet is waited for, since it need not be on screen as soon as the click returns.
        FormatSheet *sheet = waitForShown<FormatSheet>(f.navigator);
        QVERIFY(sheet);
        if (format.isEmpty()) {
            // Closing the modal from outside stands for the user dismissing it, so no format is
            // chosen.
            QVERIFY(modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).close());
            return;
        }
        for (FormatRowButton *row : sheet->rows()) {
            if (row->row().value == format)
                click(row);
        }
    }

    // Adds up the requests for the three students that Class 5 has in the starting list; other
    // students' addresses are not counted.
    int posts() const { return f.requestsTo(QStringLiteral("/api/students/1001/documents")) + f.requestsTo(QStringLiteral("/api/students/1003/documents")) + f.requestsTo(QStringLiteral("/api/students/1004/documents")); }

private slots:
    void init()
    {
        // The temporary home comes first, so that the fixture and the downloads folder are set up
        // with it in place.
        m_home = std::make_unique<HomeSandbox>();
        f.setUp();
        // This moment is the source of the stamp 20261219_093005 in every expected file name, and
        // it also decides the default session and expiry date.
        f.fake.clock->current = QDateTime(QDate(2026, 12, 19), QTime(9, 30, 5));
        ThemeProvider::setDarkFlag(false);
        // The encoder hook is static and outlives any one screen, so it is put back here as well
        // as in cleanup.
        IdCardGeneratorScreen::setCardEncoder(nullptr);
        // Tests compare the whole list of files in the folder, so a file left from an earlier run
        // would make them fail.
        QDir(downloads()).removeRecursively();
    }
    void cleanup()
    {
        IdCardGeneratorScreen::setCardEncoder(nullptr);
        // The fixture goes down while the temporary home still exists, the reverse of the order in
        // init.
        f.tearDown();
        m_home.reset();
        ThemeProvider::setDarkFlag(false);
    }

    // Who gets the designer.
    void access_data()
    {
        // The page column holds the object name of the widget that the route should produce for
        // that role.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("page");
        QTest::newRow("admin") << "admin" << "idCardGeneratorScreen";
        QTest::newRow("teacher") << "teacher" << "idCardGeneratorScreen";
        QTest::newRow("office executive") << "office_executive" << "idCardGeneratorScreen";
        QTest::newRow("parent") << "parent" << "studentIdCards";
        QTest::newRow("accountant") << "accountant" << "idCardsRolePanel";
    }
    void access()
    {
        QFETCH(QString, role);
        QFETCH(QString, page);
        serve();
        f.auth = f.signedIn(nullptr, false, backendUser(role.toLatin1().constData()));
        // The fixture's own open is used here, because the helper waits for the designer and would
        // time out for a parent or an accountant.
        QVERIFY(f.open(QStringLiteral("/id-cards"), [this] { return IdCardGeneratorScreen::forRoute(*f.auth); }));
        QCOMPARE(f.navigator->currentPage()->objectName(), page);
    }

    void opensOnTheFirstStudent()
    {
        QVERIFY(open());
        QCOMPARE(screen()->students().size(), size_t(4));
        QCOMPARE(screen()->selectedStudentId(), QStringLiteral("1001"));
        // With the clock in December 2026 the session runs 2026-2027, and the card is valid until
        // the end of March 2027.
        QCOMPARE(screen()->settings().session, QStringLiteral("2026-2027"));
        QCOMPARE(screen()->settings().validTill, QStringLiteral("31 Mar 2027"));
        QCOMPARE(f.field(QStringLiteral("parentPhoneField"))->text(), QStringLiteral("9876543210"));
        QCOMPARE(documents::personName(screen()->shownModel().person), QStringLiteral("Aarav Sharma"));
        // Entry 0 is the "All classes" choice, so the served classes begin at index 1.
        QCOMPARE(combo("classIdField")->itemText(0), QStringLiteral("All classes"));
        QCOMPARE(combo("classIdField")->itemText(1), QStringLiteral("Class 5 - A"));
    }

    // The phone a person has, or none: a person without any phone key clears the field.
    void parentMobileBelongsToItsPerson()
    {
        QVERIFY(open());
        // The move goes from a person with a phone to one without. Were the field only overwritten
        // when a phone exists, Aarav's number would stay on Diya's card.
        choose("studentIdField", QStringLiteral("Diya Patel"));
        QCOMPARE(f.field(QStringLiteral("parentPhoneField"))->text(), QString());
        choose("studentIdField", QStringLiteral("Kabir Singh"));
        QCOMPARE(f.field(QStringLiteral("parentPhoneField"))->text(), QStringLiteral("9000000004"));
        typeInto(f.field(QStringLiteral("parentPhoneField")), QStringLiteral("9222222222"));
        // The typed text reaches the card model without any save step or new selection.
        QCOMPARE(screen()->shownModel().parentPhone, QStringLiteral("9222222222"));
    }

    // The picked photo shows on its student's card only and goes when another is chosen.
    void cardPhotoBelongsToItsStudent()
    {
        QVERIFY(open());
        const QString photo = QDir(m_home->home()).filePath(QStringLiteral("photo.png"));
        QVERIFY(writeBytes(photo, pngBytes(QSize(60, 80), Qt::red)));
        // The answer is queued before the click because the fake file dialog hands it out when the
        // button asks for a file.
        f.fake.fileDialogs->pickAnswers.enqueue({photo});
        click(f.find<QPushButton>(QStringLiteral("idCardPickPhoto")));
        QTRY_COMPARE(screen()->cardPhotoPath(), photo);
        QVERIFY(!screen()->shownModel().cardPhoto.isNull());
        QCOMPARE(f.find<QPushButton>(QStringLiteral("idCardPickPhoto"))->text(), QStringLiteral("Change card photo"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("idCardProfilePhoto"))->isVisible());
        choose("studentIdField", QStringLiteral("Kabir Singh"));
        // Both the path and the loaded image must go. Either one left over could carry Aarav's
        // photo to Kabir's card.
        QVERIFY(screen()->cardPhotoPath().isEmpty());
        QVERIFY(screen()->shownModel().cardPhoto.isNull());
        QCOMPARE(f.find<QPushButton>(QStringLiteral("idCardPickPhoto"))->text(), QStringLiteral("Upload photo for this card"));
    }

    void classWithoutStudents()
    {
        QVERIFY(open());
        // With nobody to select, the id is empty, both class actions are disabled and the preview
        // falls back to a placeholder name.
        choose("classIdField", QStringLiteral("Class 9 - A"));
        QCOMPARE(screen()->selectedStudentId(), QString());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("idCardPack"))->isEnabled());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("idCardPublishClass"))->isEnabled());
        QCOMPARE(documents::personName(screen()->shownModel().person), QStringLiteral("Student Name"));
        // Leaving the empty class must recover on its own: the only student of Class 2 is selected
        // and the pack is enabled again.
        choose("classIdField", QStringLiteral("Class 2 - A"));
        QCOMPARE(screen()->selectedStudentId(), QStringLiteral("1002"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("idCardPack"))->isEnabled());
        choose("classIdField", QStringLiteral("Class 5 - A"));
        // Kabir is not the first of the class, so the return to 1001 after the refresh can be
        // seen.
        choose("studentIdField", QStringLiteral("Kabir Singh"));
        // "Refresh students" returns to the first student of the class.
        QSignalSpy loaded(screen(), &IdCardGeneratorScreen::studentsLoaded);
        screen()->findChild<QAction *>(QStringLiteral("idCardRefresh"))->trigger();
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(screen()->selectedStudentId(), QStringLiteral("1001"));
    }

    // Staff mode loads the teachers once; a role change reloads and keeps a member still listed.
    void staffMode()
    {
        QVERIFY(open());
        click(f.find<QPushButton>(QStringLiteral("idCardModeStaff")));
        QTRY_COMPARE(screen()->staff().size(), size_t(2));
        // One request so far. The same count after switching to students and back shows that the
        // loaded list is reused.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/users")), 1);
        QCOMPARE(f.lastTo(QStringLiteral("/api/admin/users"))->query.queryItemValue(QStringLiteral("role")), QStringLiteral("teacher"));
        QCOMPARE(screen()->selectedStaffId(), QStringLiteral("102"));
        // In staff mode the phone on the card is the member's own, although the model still calls
        // it parentPhone.
        QCOMPARE(screen()->shownModel().parentPhone, QStringLiteral("9812345670"));
        QVERIFY(!f.find<QPushButton>(QStringLiteral("idCardPublish"))->isVisible());
        QCOMPARE(f.find<QPushButton>(QStringLiteral("idCardPack"))->text(), QStringLiteral("ZIP role"));
        click(f.find<QPushButton>(QStringLiteral("idCardModeStudent")));
        click(f.find<QPushButton>(QStringLiteral("idCardModeStaff")));
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/users")), 1);

        choose("staffIdField", QStringLiteral("Rohit Kulkarni"));
        choose("staffRoleField", QStringLiteral("Accountant"));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/admin/users")), 2);
        // The request count rises when the request arrives, before its answer is in the list, so
        // the end of loading is awaited too.
        QTRY_VERIFY(!screen()->isLoading());
        QCOMPARE(f.lastTo(QStringLiteral("/api/admin/users"))->query.queryItemValue(QStringLiteral("role")), QStringLiteral("accountant"));
        QCOMPARE(screen()->selectedStaffId(), QStringLiteral("109"));
        choose("staffRoleField", QStringLiteral("Teacher"));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/admin/users")), 3);
        // The teachers' answer is in: the list the refusal below keeps is theirs.
        QTRY_VERIFY(!screen()->isLoading());
        // Rohit is the second teacher, so this again shows him kept and not the first row taken.
        QCOMPARE(screen()->selectedStaffId(), QStringLiteral("109"));
        choose("staffRoleField", QStringLiteral("Driver"));
        QTRY_COMPARE(currentToastText(), QStringLiteral("Unable to load staff: This action is unauthorized."));
        // Two rows remain after the refusal: a failed load reports itself and does not empty the
        // list.
        QCOMPARE(screen()->staff().size(), size_t(2)); // the previous list stays
    }

    // The designer's files: names, pixels and page boxes, both orientations, with and without
    // the back side.
    void savedFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("backSide");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QString>("box");
        // One side is 726 by 1152 pixels in portrait, and landscape swaps the two. PDF boxes are
        // the pixels divided by 3: 1152 by 726 gives 384 by 242 points.
        QTest::newRow("jpg portrait") << "jpg" << false << false << QSize(726, 1152) << "";
        // Both sides lie next to each other with a gap of 36 pixels: 2 x 1152 + 36 = 2340. In
        // portrait it is 2 x 726 + 36 = 1488.
        QTest::newRow("jpg landscape with back") << "jpg" << true << true << QSize(2340, 726) << "";
        QTest::newRow("pdf portrait with back") << "pdf" << false << true << QSize(1488, 1152) << "0 0 496 384";
        QTest::newRow("pdf landscape") << "pdf" << true << false << QSize(1152, 726) << "0 0 384 242";
    }
    void savedFiles()
    {
        QFETCH(QString, format);
        QFETCH(bool, landscape);
        QFETCH(bool, backSide);
        QFETCH(QSize, pixels);
        QFETCH(QString, box);
        QVERIFY(open());
        if (landscape)
            click(f.find<QPushButton>(QStringLiteral("idCardOrientationLandscape")));
        if (backSide)
            f.find<QAbstractButton>(QStringLiteral("backSideField"))->setChecked(true);
        // The spy is made before the format is picked; made later, it could miss the signal and
        // the wait would time out.
        QSignalSpy ended(screen(), &IdCardGeneratorScreen::actionEnded);
        pickFormatOf(QStringLiteral("idCardDownload"), format);
        QTRY_COMPARE(ended.count(), 1);
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("fileSavedContent")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("ID Card Saved"));
        const QString name = QStringLiteral("ID_Card_Aarav_Sharma_20261219_093005.") + format;
        // The list must match exactly, so a leftover temporary file would fail the test as well.
        QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList{name});
        const QString path = QDir(downloads()).filePath(name);
        if (format == QLatin1String("jpg")) {
            QCOMPARE(QImage(path).size(), pixels);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A list with a single box also means a single page: front and back share it and are
            // not put on two pages.
            QCOMPARE(pdfMediaBoxes(file.readAll()), QStringList{box});
            // The picture inside the PDF keeps its full pixel size. Only the page box is scaled
            // down.
            QCOMPARE(QSize(pdfImages(path).first().width, pdfImages(path).first().height), pixels);
        }
        QVERIFY(!screen()->isBusy());
    }

    // Dismissing the format sheet starts nothing: no busy, no file.
    void dismissedSheetDoesNothing()
    {
        QVERIFY(open());
        QSignalSpy ended(screen(), &IdCardGeneratorScreen::actionEnded);
        pickFormatOf(QStringLiteral("idCardDownload"), QString());
        pickFormatOf(QStringLiteral("idCardPack"), QString());
        // The sheet may take a moment to go, so its disappearance is polled before the idle state
        // is checked.
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).isValid());
        QVERIFY(!screen()->isBusy());
        QCOMPARE(ended.count(), 0);
        // init removed the folder, so it may not exist at all, which counts as no file written.
        QVERIFY(!QDir(downloads()).exists() || QDir(downloads()).entryList(QDir::Files).isEmpty());
    }

    // A class pack: its name, one entry per record with repeats kept, and a card that cannot be
    // encoded left out.
    void classPack_data()
    {
        QTest::addColumn<bool>("staffMode");
        QTest::addColumn<QString>("classLabel"); // chosen first; empty: all classes
        QTest::addColumn<bool>("failOne");
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("class 5") << false << "Class 5 - A" << false << "ID_Cards_Class_5_-_A_20261219_093005.zip"
                                 << QStringList{"ID_Card_Aarav_Sharma.pdf", "ID_Card_Diya_Patel.pdf", "ID_Card_Kabir_Singh.pdf",
                                                "ID_Card_Aarav_Sharma_2.pdf"};
        QTest::newRow("all classes, one card fails") << false << "" << true << "ID_Cards_All_Classes_20261219_093005.zip"
                                                     << QStringList{"ID_Card_Aarav_Sharma.pdf", "ID_Card_Kabir_Singh.pdf",
                                                                    "ID_Card_Ananya_Sharma.pdf", "ID_Card_Aarav_Sharma_2.pdf"};
        // The staff pack still uses the class label, and with no class chosen that is All_Classes.
        QTest::newRow("staff, no class") << true << "" << false << "ID_Cards_All_Classes_20261219_093005.zip"
                                         << QStringList{"ID_Card_Priya_Verma.pdf", "ID_Card_Rohit_Kulkarni.pdf"};
    }
    void classPack()
    {
        QFETCH(bool, staffMode);
        QFETCH(QString, classLabel);
        QFETCH(bool, failOne);
        QFETCH(QString, pack);
        QFETCH(QStringList, entries);
        m_students.push_back(student(1020, "Aarav Sharma", 5)); // a namesake in the same class
        QVERIFY(open());
        if (!classLabel.isEmpty())
            choose("classIdField", classLabel);
        if (staffMode) {
            click(f.find<QPushButton>(QStringLiteral("idCardModeStaff")));
            QTRY_COMPARE(screen()->staff().size(), size_t(2));
        }
        QSignalSpy ended(screen(), &IdCardGeneratorScreen::actionEnded);
        if (failOne) {
            // The second card (Diya's) cannot be encoded.
            int calls = 0;
            // The counter is captured by value in a mutable lambda, so it lives inside the stored
            // encoder. A reference would dangle, as the local goes out of scope before the cards
            // are drawn.
            IdCardGeneratorScreen::setCardEncoder([calls](const QImage &card, const QString &format, const QSizeF &page) mutable {
                // Throwing the file error is how an encoder reports a card it cannot write. The
                // other calls go on to the real encoder.
                if (++calls == 2)
                    throw documents::IdCardFileError(QStringLiteral("Could not encode image"));
                return documents::encodeIdCardFile(card, format, page);
            });
        }
        pickFormatOf(QStringLiteral("idCardPack"), QStringLiteral("pdf"));
        QTRY_COMPARE(ended.count(), 1);
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("fileSavedContent")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("Class ID Cards ZIP"));
        QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList{pack});
        QStringList names;
        for (const auto &[name, bytes] : zipEntries(QDir(downloads()).filePath(pack))) {
            names.append(name);
            // Every entry must hold a real PDF, so a failed card cannot hide as an empty or broken
            // entry.
            QVERIFY(bytes.startsWith("%PDF-"));
        }
        // The order counts too: entries follow the order of the list, and a repeated name gets its
        // suffix at its later place.
        QCOMPARE(names, entries);
    }

    // A long pack shows "Generating n of 200" over a bar while the cards are drawn on a worker:
    // the window's own timers keep firing meanwhile. The 100th card waits for the test, so the
    // check happens mid-pack on any machine. Cancel then stops it and leaves no ZIP behind;
    // left alone it writes every card, as the real unzip lists.
    void longPackShowsProgressAndCancels_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QSize>("window");
        QTest::newRow("run to the end") << false << QSize(1280, 720);
        QTest::newRow("cancelled midway") << true << QSize(1280, 720);
        QTest::newRow("one column") << false << QSize(800, 720);
    }
    void longPackShowsProgressAndCancels()
    {
        QFETCH(bool, cancel);
        QFETCH(QSize, window);
        constexpr int kCards = 200;
        // The class of 200 is this test's own; the tests after it see the usual four.
        const Json usual = m_students;
        // A scope guard and not a last statement, because a failed QVERIFY returns from the middle
        // of the slot.
        const auto restore = qScopeGuard([this, usual] { m_students = usual; });
        m_students = Json::array();
        for (int i = 0; i < kCards; ++i)
            m_students.push_back(student(2000 + i, "Pupil", 5));
        QVERIFY(open("admin", window));
        choose("classIdField", QStringLiteral("Class 5 - A"));
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("idCardPack"))->isEnabled());

        // Shared by the worker that encodes and the test's own thread, hence the atomics.
        struct Gate
        {
            std::atomic<int> calls{0};
            std::atomic<bool> held{false};
            std::atomic<bool> released{false};
        };
        // The encoder holds its own share, so the gate stays alive for a worker still using it if
        // the test returns early.
        auto gate = std::make_shared<Gate>();
        IdCardGeneratorScreen::setCardEncoder([gate](const QImage &card, const QString &, const QSizeF &) {
            // The atomic increment gives each call its own number, so exactly one call sees 100
            // and waits, whatever thread it runs on.
            if (++gate->calls == kCards / 2) {
                gate->held = true;
                // The wait has a limit of 30 seconds, so a test that fails before releasing the
                // gate cannot leave the worker spinning for ever.
                QDeadlineTimer bound(30000);
                while (!gate->released && !bound.hasExpired())
                    QThread::yieldCurrentThread();
            }
            // A short text such as "726x1152" stands in for the JPEG. It keeps 200 cards quick,
            // and this test looks only at entry names.
            return QByteArray::number(card.width()) + 'x' + QByteArray::number(card.height());
        });
        QSignalSpy ended(screen(), &IdCardGeneratorScreen::actionEnded);
        pickFormatOf(QStringLiteral("idCardPack"), QStringLiteral("jpg"));

        auto *panel = f.find<QWidget>(QStringLiteral("idCardPackProgress"));
        QVERIFY(panel);
        // In view from its start, inside the page's scroll area at the window's size.
        QTRY_VERIFY(panel->isVisible());
        QTRY_VERIFY2(notInView(panel).isEmpty(), qPrintable(notInView(panel)));
        // From here to the release the pack cannot finish, so the checks in between do not race
        // with it.
        QTRY_VERIFY_WITH_TIMEOUT(gate->held, 60000);
        // Held on a worker mid-pack: the window still runs its timers and shows the count.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(10);
        // The timer belongs to the window's thread. If the cards were drawn there, the held
        // encoder would block it and no tick would arrive.
        QTRY_VERIFY(ticks >= 3);
        QVERIFY(panel->isVisible());
        const QRegularExpression line(QStringLiteral("^Generating (\\d+) of 200$"));
        QTRY_VERIFY(line.match(f.find<QLabel>(QStringLiteral("idCardPackProgressText"))->text()).hasMatch());
        const int shown = line.match(f.find<QLabel>(QStringLiteral("idCardPackProgressText"))->text()).captured(1).toInt();
        // Strictly between the ends: some cards have been reported, and with the 100th held the
        // count cannot have reached 200.
        QVERIFY2(shown > 0 && shown < kCards, qPrintable(QString::number(shown)));
        auto *bar = f.find<QProgressBar>(QStringLiteral("idCardPackProgressBar"));
        QCOMPARE(bar->maximum(), kCards);
        // The text and the bar must show the same count, which stands still while the gate is
        // held.
        QCOMPARE(bar->value(), shown);
        QVERIFY(!f.find<QPushButton>(QStringLiteral("idCardPack"))->isEnabled());

        // Cancel is clicked while the 100th card is still held, so the request is in before the
        // worker can go on to the next cards.
        if (cancel)
            click(f.find<QPushButton>(QStringLiteral("idCardPackProgressCancel")));
        gate->released = true;
        // The action reports its end when cancelled as well as when finished, so both cases wait
        // on the same signal.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY(!screen()->isBusy());
        const QStringList zips = QDir(downloads()).entryList({QStringLiteral("*.zip")}, QDir::Files);
        if (cancel) {
            QVERIFY2(zips.isEmpty(), qPrintable(zips.join(u',')));
            QVERIFY(!f.find<QWidget>(QStringLiteral("fileSavedContent")));
            // Every file in the folder counts, a half-written one too.
            QVERIFY(!QDir(downloads()).exists() || QDir(downloads()).entryList(QDir::Files).isEmpty());
            // Fewer than 200 calls means that the drawing itself stopped, and not that a finished
            // pack was thrown away.
            QVERIFY(gate->calls < kCards);
            return;
        }
        QCOMPARE(zips, QStringList{QStringLiteral("ID_Cards_Class_5_-_A_20261219_093005.zip")});
        QProcess unzip;
        // -Z1 makes unzip print one entry name per line and nothing else. A separate program reads
        // the archive, so the check does not rest on the library that wrote it.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), QDir(downloads()).filePath(zips.first())});
        QVERIFY(unzip.waitForFinished(30000));
        QCOMPARE(unzip.exitCode(), 0);
        const QStringList listed = QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // All 200 pupils share one name, so the full count shows that no repeat was dropped. The
        // first of them keeps the name without a suffix.
        QCOMPARE(listed.size(), kCards);
        QCOMPARE(listed.first(), QStringLiteral("ID_Card_Pupil.jpg"));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("fileSavedContent")));
    }

    // "Publish": the exact body of one card.
    void publishOneCard()
    {
        QVERIFY(open());
        // Forgets the requests made while loading, so the ones examined below come from the
        // publish click.
        f.backend->clearRequests();
        click(f.find<QPushButton>(QStringLiteral("idCardPublish")));
        QTRY_COMPARE(currentToastText(), QStringLiteral("ID card content published."));
        const RecordedRequest *sent = f.lastTo(QStringLiteral("/api/students/1001/documents"));
        QVERIFY(sent);
        const Json body = sent->json();
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        // The keys are compared in order. They are not alphabetical, so Json must keep the order
        // of insertion.
        QCOMPARE(keys, (QStringList{"title", "document_type", "render_payload"}));
        QCOMPARE(body["title"], Json("ID Card - Aarav Sharma"));
        QCOMPARE(body["document_type"], Json("id_card"));
        // Built in the same order as the sent payload, because the comparison at the end is
        // between the two dumped texts and would fail on a mere change of order.
        Json expected = Json::object();
        expected["version"] = 1;
        expected["template"] = "Classic Blue";
        expected["orientation"] = "Portrait";
        expected["include_back_side"] = false;
        expected["show_student_photo"] = true;
        // The student's record goes out whole, as the backend served it, and not as a selection of
        // fields.
        expected["student"] = m_students[0];
        expected["school_name"] = "Green Vale";
        expected["school_logo_url"] = "";
        expected["session"] = "2026-2027";
        expected["valid_till"] = "31 Mar 2027";
        expected["address"] = "";
        expected["school_phone"] = "";
        expected["parent_phone"] = "9876543210";
        expected["show_staff_subject"] = false;
        // The staff switches are sent for a student's card too, all false, so the payload has the
        // same keys whatever is being published.
        expected["show_staff_class"] = false;
        expected["show_staff_qualification"] = false;
        expected["show_staff_dob"] = false;
        QCOMPARE(QString::fromStdString(body["render_payload"].dump()), QString::fromStdString(expected.dump()));
    }

    // "Publish class": one request at a time, each record with its own phone, a record without
    // an id skipped, the first failure ends the run.
    void publishClass()
    {
        m_students.push_back({{"name", "No Id"}, {"class_id", 5}});
        QVERIFY(open());
        choose("classIdField", QStringLiteral("Class 5 - A"));
        // Typed while Aarav is selected, so it may appear on his card only.
        typeInto(f.field(QStringLiteral("parentPhoneField")), QStringLiteral("9555555555"));
        f.backend->on("POST", QStringLiteral("/api/students/1003/documents"), CannedReply::json(envelope(Json{{"id", 91}})));
        // Kabir is third in the class, so the run has two successes before this refusal.
        f.backend->on("POST", QStringLiteral("/api/students/1004/documents"),
                      CannedReply::json(Json{{"success", false}, {"message", "Student is archived"}}, 422));
        f.backend->clearRequests();
        click(f.find<QPushButton>(QStringLiteral("idCardPublishClass")));
        // Checked straight after the click, without waiting: the lock must be set before the first
        // answer comes back, or a second click could start another run.
        QVERIFY(screen()->isBusy());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("idCardPublish"))->isEnabled());
        click(f.find<QPushButton>(QStringLiteral("idCardPublishClass"))); // ignored while busy
        QTRY_COMPARE(currentToastText(), QStringLiteral("Unable to publish class ID cards: Student is archived"));
        // One request each for 1001, 1003 and 1004. A second run started by the extra click would
        // raise the count.
        QCOMPARE(posts(), 3);
        QStringList phones;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method == "POST")
                phones << QString::fromStdString(r.json()["render_payload"]["parent_phone"].get<std::string>());
        }
        // In the order sent: the typed number for the selected Aarav, an empty text for Diya, who
        // has none, and Kabir's own number.
        QCOMPARE(phones, (QStringList{"9555555555", "", "9000000004"}));
        QVERIFY(!screen()->isBusy());
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("staffMode");
        QTest::addColumn<QSize>("size");
        // Two themes, two modes and two widths give eight rows, with tags such as
        // "dark_staff_800".
        for (bool dark : {false, true}) {
            for (bool staff : {false, true}) {
                for (QSize size : {QSize(1280, 720), QSize(800, 720)}) {
                    const QString tag = QStringLiteral("%1_%2_%3").arg(dark ? "dark" : "light", staff ? "staff" : "student").arg(size.width());
                    QTest::newRow(qPrintable(tag)) << dark << staff << size;
                }
            }
        }
    }
    void pictures()
    {
        QFETCH(bool, dark);
        QFETCH(bool, staffMode);
        QFETCH(QSize, size);
        const auto theme = applyTestTheme(dark);
        QVERIFY(open("admin", size));
        // The columns stand side by side from a width of 820 on, so 1280 shows two columns and 800
        // shows one.
        QCOMPARE(screen()->isSideBySide(), size.width() >= 820);
        if (staffMode) {
            click(f.find<QPushButton>(QStringLiteral("idCardModeStaff")));
            QTRY_COMPARE(screen()->staff().size(), size_t(2));
            // Switches on an option that belongs to this mode, so the picture shows more than the
            // default card. The student branch adds the back side.
            f.find<QAbstractButton>(QStringLiteral("staffSubjectField"))->setChecked(true);
        } else {
            f.find<QAbstractButton>(QStringLiteral("backSideField"))->setChecked(true);
        }
        // The preview reaches its size hint only once the layout has settled; a picture taken
        // earlier could show it at its old size.
        QTRY_COMPARE(screen()->preview()->size(), screen()->preview()->sizeHint());
        QTRY_VERIFY(screen()->preview()->isVisible());
        const QImage shot = f.navigator->grab().toImage();
        // The row's tag goes into the file name, so the eight pictures do not overwrite each
        // other.
        savePicture(shot, QStringLiteral("id_card_designer_%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
        resetTestTheme();
    }
};

QB_TEST_MAIN(TestIdCardGeneratorScreen)
#include "test_id_card_generator_screen.moc"
