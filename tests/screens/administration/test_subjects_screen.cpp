// The subjects screen against a loopback backend: class chips and the narrowed list, the
// editor's starting selection, search and "Select All", its checks and saving state, where the
// list stands after a save, delete, the class labels, and what a parent sees.
#include "screens/administration/subjects_screen.h"
#include "screens/screen_fixture.h"
#include "core/dialogs.h"
#include "support/in_view.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Wraps data in the success envelope that the list, create and update replies of this test share.
Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// The rows differ on purpose: the name comes under "name" or "class_name", and the id under "id"
// or as text under "class_id". The last row has no id, so it must get neither a chip nor a check
// box; the tests expect just 3, 4 and 9.
Json classes()
{
    return Json::array({Json{{"id", 3}, {"class_name", "Class 2"}, {"section", "B"}},
                        Json{{"id", 4}, {"name", "Class 2"}, {"section", "A"}},
                        Json{{"class_id", "9"}, {"class_name", "Class 10"}, {"section", "C"}},
                        Json{{"name", "No id"}}});
}

// The first subject mixes a list of ids holding an unusable "x" with a separate "class_id", so its
// starting selection must come out as 4, 3, 9. The second has a blank code and class name, for the
// card without a second line.
Json subjects()
{
    return Json::array({Json{{"id", 12}, {"name", "Mathematics"}, {"code", "MATH"}, {"class_name", "Class 2 - B"},
                             {"description", "Numbers"}, {"class_ids", Json::array({4, "x", 3})}, {"class_id", 9}},
                        Json{{"id", 13}, {"name", "Art"}, {"code", ""}, {"class_name", ""}}});
}

// Gives an empty text when no toast is up, so a comparison can be retried until the toast appears
// without touching a null pointer.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace

// Each test opens its own screen over canned replies, works the widgets by object name and then
// reads the requests the backend recorded. The helpers look widgets and requests up afresh on each
// call, because the list and the sheet change while a test runs.
class SubjectsScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // A QPointer turns null when the page is destroyed, so it does not dangle after the navigator
    // lets the page go.
    QPointer<SubjectsScreen> screen;

    // Registers the replies first, because the screen starts loading as soon as it is opened. It
    // returns false instead of failing by itself, so callers wrap it in QVERIFY. With classesHeld
    // the class reply stays back until releaseHeld(), and the wait for the classes is left out, as
    // it could not end.
    bool openScreen(const char *role = "admin", bool classesHeld = false, Json rows = subjects())
    {
        f.setUp();
        CannedReply classReply = CannedReply::json(envelopeOf(classes()));
        classReply.held = classesHeld;
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), classReply);
        f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(envelopeOf(rows)));
        f.backend->on("POST", QStringLiteral("/api/subjects"), CannedReply::json(envelopeOf(Json{{"id", 20}}), 201));
        f.backend->on("PUT", QStringLiteral("/api/subjects/12"), CannedReply::json(envelopeOf(Json{{"id", 12}})));
        f.backend->on("DELETE", QStringLiteral("/api/subjects/12"), CannedReply::json(Json{{"success", true}}));
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/subjects"), [auth] { return new SubjectsScreen(*auth); }))
            return false;
        screen = qobject_cast<SubjectsScreen *>(f.navigator->currentPage());
        return QTest::qWaitFor([this] { return screen->page()->state() != LoadingPage::State::loading && !screen->page()->isLoading(); }, 10000)
               && (classesHeld || QTest::qWaitFor([this] { return screen->classesLoaded(); }, 10000));
    }

    // Null while no editor is open, so the tests wait on it both for the sheet to appear and for
    // it to close.
    SubjectEditorSheet *editor() const { return f.find<SubjectEditorSheet>(QStringLiteral("subjectEditorSheet")); }

    // Takes everything that is not a GET as a write, so an unexpected request of another kind also
    // shows up in the counts. The pointers refer to the recorded entries, so the tests call this
    // again for each check rather than keep a result.
    QList<const RecordedRequest *> writes() const
    {
        QList<const RecordedRequest *> found;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method != "GET")
                found << &r;
        return found;
    }

    // The path is compared without its query, so narrowed and full loads of the list both count.
    // Tests take the size before an action and wait for one more.
    QList<const RecordedRequest *> listLoads() const
    {
        QList<const RecordedRequest *> found;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == "GET" && r.path == QLatin1String("/api/subjects"))
                found << &r;
        return found;
    }

    // Reads the class ids back from the object names of the check boxes: the prefix
    // "subjectClassCheck_" is 18 characters long, so "subjectClassCheck_4" gives "4". A box counts
    // if it exists in the sheet, whether or not it is visible. The editor must be open.
    QStringList shownChecks() const
    {
        QStringList ids;
        for (QCheckBox *box : editor()->findChildren<QCheckBox *>())
            if (box->objectName().startsWith(QLatin1String("subjectClassCheck_")))
                ids << box->objectName().mid(18);
        return ids;
    }

private slots:
    // The dialog answers and the record of questions are shared by the whole process, so they are
    // cleared before a test as well as after it.
    void init() { Dialogs::reset(); }
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    void classLabels_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("label");
        QTest::newRow("name and section") << R"({"name":" Class 5 ","section":" A "})" << "Class 5 - A";
        QTest::newRow("class_name when there is no name") << R"({"class_name":"Class 5","section":"B"})" << "Class 5 - B";
        QTest::newRow("no section") << R"({"name":"Nursery"})" << "Nursery";
        QTest::newRow("only a section") << R"({"section":"C"})" << "Section C";
        QTest::newRow("neither") << R"({"id":4})" << "Class";
        // Texts of spaces alone count as missing, so this row ends at the same fallback as a row
        // with neither key.
        QTest::newRow("blank texts") << R"({"name":"  ","section":" "})" << "Class";
    }

    void classLabels()
    {
        QFETCH(QString, row);
        // The row must be valid JSON, since the parsed result is dereferenced without a check.
        QTEST(SubjectsScreen::classLabelOf(*parseJson(row.toUtf8())), "label");
    }

    // The chips come only once the classes are in; a chip narrows the list.
    void chipsNarrowTheList()
    {
        QVERIFY(openScreen("admin", true));
        QVERIFY(!f.find<QWidget>(QStringLiteral("subjectsClassChips"))->isVisible());
        // The request has to reach the backend before the next step, or there would be no held
        // reply to release and the count of 1 would not be met.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/admin/classes")), 1);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("subjectsClassChips"))->isVisible());
        // This class came with its id as the text "9" under "class_id", so the chip shows that
        // such an id is read as well.
        QVERIFY(f.find<QPushButton>(QStringLiteral("subjectClassChip_9")));
        QCOMPARE(f.find<QPushButton>(QStringLiteral("subjectClassChip_3"))->text(), QStringLiteral("Class 2 - B"));
        // Taken before the click, so the loads made while opening do not count towards the one the
        // chip causes.
        const int loads = listLoads().size();
        f.find<QPushButton>(QStringLiteral("subjectClassChip_4"))->click();
        QTRY_COMPARE(listLoads().size(), loads + 1);
        QCOMPARE(listLoads().last()->query.queryItemValue(QStringLiteral("class_id")), QStringLiteral("4"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("subjectClassChip_4"))->isChecked());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("subjectClassChip_3"))->isChecked());
    }

    void cards()
    {
        QVERIFY(openScreen());
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("subjectCard_1")));
        // The second line joins the class name and the code with a bullet. The other subject has
        // both blank, and then the label must not exist at all, not merely be empty.
        QCOMPARE(f.find<QWidget>(QStringLiteral("subjectCard_0"))->findChild<QLabel *>(QStringLiteral("subjectMeta"))->text(),
                 QStringLiteral("Class 2 - B • MATH"));
        // Neither class name nor code: no second line.
        QVERIFY(!f.find<QWidget>(QStringLiteral("subjectCard_1"))->findChild<QLabel *>(QStringLiteral("subjectMeta")));
        QVERIFY(f.find<QToolButton>(QStringLiteral("subjectEdit_0")));
    }

    void editorStart_data()
    {
        QTest::addColumn<int>("chip");    // the chip tapped first; 0 for none
        QTest::addColumn<bool>("edit");   // edit the first subject
        QTest::addColumn<QList<qint64>>("selected");
        QTest::newRow("add without narrowing") << 0 << false << QList<qint64>{};
        QTest::newRow("add while narrowed") << 4 << false << QList<qint64>{4};
        // Chip 3 is tapped first to show that narrowing does not decide what an edit starts with.
        // The subject holds class_ids 4, "x", 3 and class_id 9: "x" is dropped and 9 goes to the
        // end, giving 4, 3, 9.
        QTest::newRow("edit: class_ids then class_id, each once") << 3 << true << QList<qint64>{4, 3, 9};
    }

    void editorStart()
    {
        QFETCH(int, chip);
        QFETCH(bool, edit);
        QFETCH(QList<qint64>, selected);
        QVERIFY(openScreen());
        if (chip) {
            const int loads = listLoads().size();
            f.find<QPushButton>(QStringLiteral("subjectClassChip_%1").arg(chip))->click();
            // Both waits are needed: the first shows that the narrowed load was sent, the second
            // that the page is done with it. Otherwise the edit button found below could belong to
            // a card about to be replaced.
            QTRY_COMPARE(listLoads().size(), loads + 1);
            QTRY_VERIFY(!screen->page()->isLoading());
        }
        if (edit) {
            QTRY_VERIFY(f.find<QToolButton>(QStringLiteral("subjectEdit_0")));
            f.find<QToolButton>(QStringLiteral("subjectEdit_0"))->click();
        } else {
            f.find<QAction>(QStringLiteral("subjectsAdd"))->trigger();
        }
        QTRY_VERIFY(editor());
        // Lists compare by position, so the order of the ids is checked along with their presence.
        QCOMPARE(editor()->selectedIds(), selected);
        QCOMPARE(editor()->findChild<QLabel *>(QStringLiteral("subjectClassCount"))->text(),
                 QString::number(selected.size()) + QStringLiteral(" section(s) selected"));
    }

    // The search narrows the check list only; "Select All" takes every class with an id.
    void searchAndSelectAll()
    {
        QVERIFY(openScreen());
        f.find<QAction>(QStringLiteral("subjectsAdd"))->trigger();
        QTRY_VERIFY(editor());
        // The class without an id is left out, as there would be nothing to send for it when
        // saving.
        QCOMPARE(shownChecks(), (QStringList{"3", "4", "9"}));
        auto *search = editor()->findChild<QLineEdit *>(QStringLiteral("subjectClassSearch"));
        // The search text is trimmed and matched inside the whole label: "2 - A" is found in
        // "Class 2 - A" but not in "Class 2 - B" or "Class 10 - C", which leaves id 4.
        typeInto(search, QStringLiteral(" 2 - A "));
        QCOMPARE(shownChecks(), QStringList{"4"});
        typeInto(search, QStringLiteral("zz"));
        QVERIFY(shownChecks().isEmpty());
        // Pressed while the search shows no box at all, so the three ids that follow cannot have
        // come from the visible rows.
        editor()->findChild<QPushButton *>(QStringLiteral("subjectClassSelectAll"))->click();
        QCOMPARE(editor()->selectedIds(), (QList<qint64>{3, 4, 9}));
        QCOMPARE(editor()->findChild<QLabel *>(QStringLiteral("subjectClassCount"))->text(), QStringLiteral("3 section(s) selected"));
        editor()->findChild<QPushButton *>(QStringLiteral("subjectClassClear"))->click();
        QVERIFY(editor()->selectedIds().isEmpty());
    }

    void checksBeforeSaving_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("toast");
        // Each row breaks one check alone: here a class is ticked and the name is just spaces, in
        // the next the name is good and no class is ticked. That ties each message to its own
        // cause.
        QTest::newRow("no name") << "   " << true << "Subject name is required" << "";
        QTest::newRow("nothing ticked") << "Physics" << false << "" << "Select at least one class section";
    }

    void checksBeforeSaving()
    {
        QFETCH(QString, name);
        QFETCH(bool, tick);
        QFETCH(QString, error);
        QFETCH(QString, toast);
        QVERIFY(openScreen());
        f.find<QAction>(QStringLiteral("subjectsAdd"))->trigger();
        QTRY_VERIFY(editor());
        editor()->findChild<QLineEdit *>(QStringLiteral("subjectNameField"))->setText(name);
        if (tick)
            editor()->findChild<QCheckBox *>(QStringLiteral("subjectClassCheck_3"))->click();
        editor()->findChild<QPushButton *>(QStringLiteral("subjectSaveButton"))->click();
        auto *errorLine = editor()->findChild<QLabel *>(QStringLiteral("subjectNameFieldError"));
        // A hidden error line counts as no error, whatever text it may still hold.
        QCOMPARE(errorLine->isVisible() ? errorLine->text() : QString(), error);
        if (!toast.isEmpty())
            QTRY_COMPARE(toastText(), toast);
        // Lets the backend come to rest first; a request still on its way would otherwise be
        // missed and the empty list of writes would prove nothing.
        QVERIFY(f.backend->settle());
        QVERIFY(writes().isEmpty());
        // A failed check must leave the sheet open, so the user's input is not lost.
        QVERIFY(editor());
    }

    // An add while the save runs: everything off and "Saving..."; then the body, the reload and the toast.
    void savingAnAdd()
    {
        QVERIFY(openScreen());
        // Takes the place of the immediate reply openScreen() registered for this route. Holding
        // it back keeps the screen in its saving state for as long as the checks below need.
        CannedReply created = CannedReply::json(envelopeOf(Json{{"id", 20}}), 201);
        created.held = true;
        f.backend->on("POST", QStringLiteral("/api/subjects"), created);
        f.find<QAction>(QStringLiteral("subjectsAdd"))->trigger();
        QTRY_VERIFY(editor());
        typeInto(editor()->findChild<QLineEdit *>(QStringLiteral("subjectNameField")), QStringLiteral(" Physics "));
        // Class 9 is ticked before class 3, against their order in the list, so the body expected
        // at the end, [9,3], shows that ids are sent in the order they were ticked.
        editor()->findChild<QCheckBox *>(QStringLiteral("subjectClassCheck_9"))->click();
        editor()->findChild<QCheckBox *>(QStringLiteral("subjectClassCheck_3"))->click();
        auto *save = editor()->findChild<QPushButton *>(QStringLiteral("subjectSaveButton"));
        QCOMPARE(save->text(), QStringLiteral("Add Subject"));
        const int loads = listLoads().size();
        save->click();
        // Once the request is recorded and its reply is held, the saving state is stable, so the
        // checks that follow can compare directly without retrying.
        QTRY_COMPARE(writes().size(), 1);
        QCOMPARE(save->text(), QStringLiteral("Saving..."));
        QVERIFY(!save->isEnabled());
        QVERIFY(editor()->findChild<QProgressBar *>(QStringLiteral("subjectEditorProgress"))->isVisible());
        for (const char *name : {"subjectClassSearch", "subjectNameField", "subjectCodeField"})
            QVERIFY2(!editor()->findChild<QLineEdit *>(QLatin1String(name))->isEnabled(), name);
        QVERIFY(!editor()->findChild<QPlainTextEdit *>(QStringLiteral("subjectDescriptionField"))->isEnabled());
        // This box was not ticked, so the check covers the whole list being locked and not just
        // the chosen classes.
        QVERIFY(!editor()->findChild<QCheckBox *>(QStringLiteral("subjectClassCheck_4"))->isEnabled());
        QVERIFY(!editor()->findChild<QPushButton *>(QStringLiteral("subjectClassSelectAll"))->isEnabled());
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!editor());
        // The sheet closing and the list loading again are separate effects of a save, so each
        // gets its own wait.
        QTRY_COMPARE(listLoads().size(), loads + 1);
        QCOMPARE(toastText(), QStringLiteral("Subject added"));
        // Comparing the dumped text checks the order of the keys and the exact set of fields too.
        // The name typed as " Physics " is sent trimmed, and the code and description left blank
        // go out as empty strings instead of being omitted.
        QCOMPARE(QString::fromStdString(writes().first()->json().dump()),
                 QStringLiteral(R"({"name":"Physics","code":"","description":"","class_ids":[9,3]})"));
    }

    // Saves the first subject without touching a field, so the body shows what the editor itself
    // makes of the loaded row: the same texts, and class_ids 4, 3 with class_id 9 merged into one
    // list.
    void anEdit()
    {
        QVERIFY(openScreen());
        QTRY_VERIFY(f.find<QToolButton>(QStringLiteral("subjectEdit_0")));
        f.find<QToolButton>(QStringLiteral("subjectEdit_0"))->click();
        QTRY_VERIFY(editor());
        QCOMPARE(editor()->findChild<QPushButton *>(QStringLiteral("subjectSaveButton"))->text(), QStringLiteral("Save Changes"));
        editor()->findChild<QPushButton *>(QStringLiteral("subjectSaveButton"))->click();
        QTRY_VERIFY(!editor());
        QCOMPARE(toastText(), QStringLiteral("Subject updated"));
        // The 12 in the path is the id of the subject, not its place in the list, which is 0.
        QCOMPARE(writes().first()->path, QStringLiteral("/api/subjects/12"));
        QCOMPARE(QString::fromStdString(writes().first()->json().dump()),
                 QStringLiteral(R"({"name":"Mathematics","code":"MATH","description":"Numbers","class_ids":[4,3,9]})"));
    }

    // Scrolled down the subjects, the user adds a subject: the list comes back from its top; an
    // edit leaves the list where the user was.
    void theListAfterASave_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("a new subject shows the top") << true;
        QTest::newRow("an edit keeps the place") << false;
    }
    void theListAfterASave()
    {
        QFETCH(bool, adding);
        // Thirty rows make the list long enough to scroll. Ids run from 101 to 130 while cards
        // count from 0, so card i holds the subject with id 101 + i.
        Json rows = Json::array();
        for (int i = 1; i <= 30; ++i)
            rows.push_back(Json{{"id", 100 + i}, {"name", "Subject " + std::to_string(i)}, {"code", "S" + std::to_string(i)},
                                {"class_name", "Class 2 - B"}, {"class_ids", Json::array({3})}});
        QVERIFY(openScreen("admin", false, rows));
        auto *list = f.find<QScrollArea>(QStringLiteral("subjectsList"));
        // Keeps the place reached by scrolling, to be compared after the save. The check on the
        // next line stops the test if the list could not be scrolled, as both cases would then
        // mean nothing.
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        if (adding) {
            f.find<QAction>(QStringLiteral("subjectsAdd"))->trigger();
            QTRY_VERIFY(editor());
            typeInto(editor()->findChild<QLineEdit *>(QStringLiteral("subjectNameField")), QStringLiteral("Physics"));
            editor()->findChild<QCheckBox *>(QStringLiteral("subjectClassCheck_3"))->click();
        } else {
            // The edit button of a card the user sees, down the list.
            int shown = -1;
            // Takes the first card that is in view, where an empty text from notInView() means
            // that nothing is wrong. Card 0 is left out, since an edit at the very top would not
            // show whether the place is kept.
            for (int i = 1; i < 30 && shown < 0; ++i)
                if (notInView(f.find<QWidget>(QStringLiteral("subjectCard_%1").arg(i))).isEmpty())
                    shown = i;
            QVERIFY(shown > 0);
            // The fixture answers PUT for subject 12 alone, so the chosen card needs a reply of
            // its own. Card 5, for example, is "Subject 6" with id 106.
            f.backend->on("PUT", QStringLiteral("/api/subjects/%1").arg(101 + shown), CannedReply::json(envelopeOf(Json{{"id", 101 + shown}})));
            click(f.find<QToolButton>(QStringLiteral("subjectEdit_%1").arg(shown)));
            QTRY_VERIFY(editor());
        }
        const int loads = listLoads().size();
        click(editor()->findChild<QPushButton *>(QStringLiteral("subjectSaveButton")));
        QTRY_VERIFY(!editor());
        // The order of these waits matters: the new load is sent, the page finishes with it, and
        // pending events are drained so the layout is up to date. Measuring the scroll position
        // earlier could still see the old list.
        QTRY_COMPARE(listLoads().size(), loads + 1);
        QTRY_VERIFY(!screen->page()->isLoading());
        QVERIFY(drainEvents());
        // Both helpers return a description of what is wrong, or an empty text, so the failure
        // message can say where the list ended up.
        const QString wrong = adding ? notAtTop(list, f.find<QWidget>(QStringLiteral("subjectCard_0"))) : placeNotKept(list, scrolled);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void deleting_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }

    void deleting()
    {
        QFETCH(bool, confirm);
        QVERIFY(openScreen());
        QTRY_VERIFY(f.find<QToolButton>(QStringLiteral("subjectDelete_0")));
        // The answer must be queued before the click, because the question is put while the click
        // is being handled.
        Dialogs::preload(confirm ? Dialogs::Answer::yes() : Dialogs::Answer::no());
        const int loads = listLoads().size();
        f.find<QToolButton>(QStringLiteral("subjectDelete_0"))->click();
        QTRY_COMPARE(Dialogs::asked().size(), 1);
        QCOMPARE(Dialogs::asked().first().title, QStringLiteral("Delete Subject?"));
        QCOMPARE(Dialogs::asked().first().text, QStringLiteral("Remove \"Mathematics\" from subjects?"));
        if (!confirm) {
            // Waits until the backend is idle, so a delete sent in spite of the "no" would have
            // been recorded by now.
            QVERIFY(f.backend->settle());
            QVERIFY(writes().isEmpty());
            return;
        }
        // The reload is the last step waited for; by then the write has been recorded and can be
        // read without another wait.
        QTRY_COMPARE(listLoads().size(), loads + 1);
        QCOMPARE(toastText(), QStringLiteral("Subject deleted"));
        QCOMPARE(QString::fromLatin1(writes().first()->method) + QLatin1Char(' ') + writes().first()->path,
                 QStringLiteral("DELETE /api/subjects/12"));
    }

    // A second press while the first delete runs neither asks nor sends again.
    void oneDeleteAtATime()
    {
        QVERIFY(openScreen());
        CannedReply deleted = CannedReply::json(Json{{"success", true}});
        // With the reply held, the first delete is still running when the button is pressed for
        // the second time.
        deleted.held = true;
        f.backend->on("DELETE", QStringLiteral("/api/subjects/12"), deleted);
        QTRY_VERIFY(f.find<QToolButton>(QStringLiteral("subjectDelete_0")));
        // Two answers are queued though one question is expected. If the second press did ask, it
        // would be answered at once and show up in the counts instead of leaving a dialog waiting.
        Dialogs::preload(Dialogs::Answer::yes());
        Dialogs::preload(Dialogs::Answer::yes());
        auto *remove = f.find<QToolButton>(QStringLiteral("subjectDelete_0"));
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        QTRY_COMPARE(writes().size(), 1);
        // Looked up again rather than reused, so the second press goes to whatever button the list
        // holds at that moment.
        remove = f.find<QToolButton>(QStringLiteral("subjectDelete_0"));
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        QCOMPARE(Dialogs::asked().size(), 1);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(toastText(), QStringLiteral("Subject deleted"));
        // Counted again after the first delete has finished, to show that the second press was not
        // merely put off until then.
        QCOMPARE(writes().size(), 1);
    }

    void whatEachRoleSees_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("buttons");
        QTest::addColumn<QString>("emptyText");
        QTest::newRow("parent") << "parent" << false << "Subjects will appear here after teachers add them.";
        QTest::newRow("teacher") << "teacher" << true << "Tap + to add subjects for your class.";
    }

    void whatEachRoleSees()
    {
        QFETCH(QString, role);
        QFETCH(bool, buttons);
        QFETCH(QString, emptyText);
        // The temporary byte array lives until the end of this statement, which covers the whole
        // call that reads the role.
        QVERIFY(openScreen(role.toLatin1().constData()));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("subjectCard_0")));
        QCOMPARE(f.find<QAction>(QStringLiteral("subjectsAdd")) != nullptr, buttons);
        QCOMPARE(f.find<QToolButton>(QStringLiteral("subjectEdit_0")) != nullptr, buttons);
        QCOMPARE(f.find<QToolButton>(QStringLiteral("subjectDelete_0")) != nullptr, buttons);
        // The role is first checked with subjects in the list, then the reply is swapped for an
        // empty list and loaded again, so one signed-in screen covers both the buttons and the
        // empty text.
        f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(envelopeOf(Json::array())));
        screen->reload();
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::empty);
        QVERIFY(f.find<QWidget>(QStringLiteral("subjectsEmpty"))->findChildren<QLabel *>().size() > 0);
        // The empty view is searched label by label for the exact text, so the test does not
        // depend on the name or position of the label that holds it.
        bool found = false;
        for (QLabel *label : f.find<QWidget>(QStringLiteral("subjectsEmpty"))->findChildren<QLabel *>())
            found = found || label->text() == emptyText;
        QVERIFY(found);
    }
};

QTEST_MAIN(SubjectsScreenTest)
#include "test_subjects_screen.moc"
