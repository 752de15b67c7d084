// The class forms driven as a user would, against the loopback backend: the edit sheet's
// teacher offer, its notices (no teacher, a failed teacher load), its body on the wire, the
// save button while the request runs and a map without an id; the "Add Class" dialog; the
// default-levels sheet with its tick order and its toasts; and where the list stands after a
// save.
#include "screens/screen_fixture.h"

#include "core/dialogs.h"
#include "screens/administration/admin_classes_list.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/class_form_sheets.h"
#include "support/environment.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// The edit, defaults and reload checks build on this path: "/5" is added for a save and
// "/defaults" for the default classes, while the bare path is the list itself.
const QString kSections = QStringLiteral("/api/admin/classes");
const QString kLevels = QStringLiteral("/api/admin/class-levels");
const QString kUsers = QStringLiteral("/api/admin/users");

// Gives an empty string without a toast, which addClassLevel() relies on for its blank row, where
// no toast is expected.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

Json J(const char *text)
{
    return Json::parse(text);
}

// The teachers decide what each form may offer: section 5 has Priya Verma, section 6 has Imran
// Sheikh and section 7 has none. Section 5 alone has a room and a capacity, which
// saveSendsTheBody() expects in the fields.
const char *const kSectionRows = R"([
 {"id":5,"name":"10th","section":"A","class_level_id":10,"class_level_name":"10th","teacher_name":"Priya Verma","room_no":"204","capacity":40},
 {"id":6,"name":"10th","section":"B","class_level_id":10,"class_level_name":"10th","teacher_name":"Imran Sheikh"},
 {"id":7,"name":"9th","section":"A","class_level_id":9,"class_level_name":"9th"}])";
// Neha Kapoor and Lakshmi Rao have no section and are free. The entry with a name of two spaces
// must not be offered.
const char *const kTeachers = R"([{"id":1,"name":"Priya Verma"},{"id":2,"name":"Imran Sheikh"},{"id":3,"name":"Neha Kapoor"},
 {"id":4,"name":"  "},{"id":5,"name":"Lakshmi Rao"}])";

} // namespace

// The tests open the forms the way a user does, through a tile's menu or the page's buttons, and
// check both the widgets and the requests the backend recorded. Most replies to a save are held,
// so the state during the request can be checked before releaseHeld() lets it end.
class TestClassFormSheets : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    Json m_sections;
    // Read when the request comes in, like the sections, so noTeachers() can empty it after open()
    // and the edit sheet still sees the change.
    Json m_teachers;

    AdminClassesScreen *screen() const { return qobject_cast<AdminClassesScreen *>(f.navigator->currentPage()); }

    // Registers the sections, levels and teachers before the page opens, then waits for the list.
    // Null on any failure, so a test stops at its QVERIFY.
    AdminClassesScreen *open()
    {
        f.backend->on("GET", kSections, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_sections)); });
        f.backend->on("GET", kLevels, CannedReply::json(envelope(J(R"([{"id":10,"name":"10th"},{"id":9,"name":"9th"}])"))));
        f.backend->on("GET", kUsers, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_teachers)); });
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        if (!f.open(QStringLiteral("/admin-classes"), [this] { return new AdminClassesScreen(*f.auth); }))
            return nullptr;
        AdminClassesScreen *s = screen();
        if (!QTest::qWaitFor([s] { return !s->page()->isLoading(); }, 10000))
            return nullptr;
        return s;
    }

    Json row(qint64 id) const
    {
        for (const Json &r : screen()->rows())
            if (json::wholeNumber(json::find(r, "id")) == id)
                return r;
        return nullptr;
    }

    // Opens the edit sheet through the tile's menu and waits for the teachers.
    ClassEditSheet *edit(const QString &title)
    {
        ClassListModel *model = screen()->list()->classModel();
        int index = -1;
        // The list also has rows of other kinds, so the kind is checked before the title is
        // compared. If two tiles had the same title, the last would win.
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->item(i).kind == ClassListModel::Kind::tile && model->data(model->index(i), Qt::DisplayRole) == title)
                index = i;
        if (index < 0)
            return nullptr;
        // The click goes to the menu area inside the tile's rectangle, so the tile has to be
        // within the viewport. With a scrolled list, the caller has to choose a tile that is in
        // view.
        const QRect rect = screen()->list()->visualRect(model->index(index));
        QTest::mouseClick(screen()->list()->viewport(), Qt::LeftButton, {}, ClassListDelegate::menuRect(rect).center());
        QMenu *menu = nullptr;
        // The menu may appear some time after the click, so it is looked up until it is found.
        if (!QTest::qWaitFor([&] { return (menu = screen()->findChild<QMenu *>(QStringLiteral("classActionsMenu"))) != nullptr; }, 5000))
            return nullptr;
        // The action is triggered directly and the menu closed by hand, since no click on the menu
        // item does it.
        menu->findChild<QAction *>(QStringLiteral("classActionEdit"))->trigger();
        menu->close();
        // Looked up without waiting: triggering the action has to open the sheet at once. What may
        // take time is the load, which the next line waits for.
        ClassEditSheet *sheet = f.find<ClassEditSheet>(QStringLiteral("classEditSheet"));
        if (!sheet || !QTest::qWaitFor([sheet] { return !sheet->isLoading(); }, 10000))
            return nullptr;
        return sheet;
    }

    // Keeps the order of the combo box, so the comparisons check the order of the offer as well as
    // its content.
    QStringList comboItems(QComboBox *box) const
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    // Compares the path without the query, which is recorded separately. Each comparison adds 0 or
    // 1.
    int countWith(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && r.path == path;
        return n;
    }
    // Null when nothing matches. The tests use the result without a check, so they first make sure
    // that such a request has been sent.
    const RecordedRequest *lastWith(const QByteArray &method, const QString &path) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method && r.path == path)
                found = &r;
        return found;
    }

private slots:
    // The rows and teachers are set afresh each time because some tests replace them.
    void init()
    {
        f.setUp();
        Dialogs::reset();
        m_sections = J(kSectionRows);
        m_teachers = J(kTeachers);
    }
    void cleanup()
    {
        f.tearDown();
        Dialogs::reset();
    }

    void teacherOffer_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("preselected");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QStringList>("offeredAfter");
        // Priya Verma is offered because she has this very section, Imran Sheikh is left out
        // because he has 10th - B, and the blank name is dropped. After Neha Kapoor is chosen,
        // Priya Verma leaves the offer too: a teacher with a section is kept only while selected.
        QTest::newRow("the own teacher offered and preselected, other sections' left out")
            << "10th - A" << "Priya Verma" << QStringList{"Priya Verma", "Neha Kapoor", "Lakshmi Rao"}
            << "Neha Kapoor" << QStringList{"Neha Kapoor", "Lakshmi Rao"};
        // 9th - A has no teacher, so the box starts empty and both taken teachers are missing.
        // Choosing a free one leaves the offer as it was.
        QTest::newRow("no teacher yet: only the free ones, nothing chosen")
            << "9th - A" << "" << QStringList{"Neha Kapoor", "Lakshmi Rao"} << "Lakshmi Rao" << QStringList{"Neha Kapoor", "Lakshmi Rao"};
    }
    void teacherOffer()
    {
        QFETCH(QString, tile);
        QFETCH(QString, preselected);
        QFETCH(QString, choose);
        QVERIFY(open());
        ClassEditSheet *sheet = edit(tile);
        QVERIFY(sheet);
        // The teachers are asked for by role, while the sections are asked for without any query.
        // The sheet needs all sections to know who is taken.
        QCOMPARE(lastWith("GET", kUsers)->rawQuery, QByteArray("role=teacher"));
        QCOMPARE(lastWith("GET", kSections)->rawQuery, QByteArray());
        QComboBox *box = sheet->teacherField();
        QVERIFY(box->isVisible());
        // The progress bar and the box take turns, so once loading is over the bar has to be
        // hidden.
        QVERIFY(!f.find<QProgressBar>(QStringLiteral("classTeacherLoading"))->isVisible());
        QTEST(comboItems(box), "offered");
        QCOMPARE(box->currentText(), preselected);
        box->showPopup();
        const int index = box->findText(choose);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        // In Qt, setCurrentIndex() does not emit activated(), which stands for a choice by the
        // user. It is emitted by hand so the sheet reacts as it would to a real choice.
        emit box->activated(index);
        box->hidePopup();
        // Read again after the choice, since the sheet rebuilds the offer around the new
        // selection.
        QTEST(comboItems(box), "offeredAfter");
        QCOMPARE(box->currentText(), choose);
    }

    void saveSendsTheBody()
    {
        QVERIFY(open());
        f.backend->on("PUT", kSections + QStringLiteral("/5"), [](const RecordedRequest &) {
            CannedReply r = CannedReply::json(envelope(Json::object()));
            // Holds the answer, so the checks on the disabled button and the second save happen
            // while the request is still running.
            r.held = true;
            return r;
        });
        ClassEditSheet *sheet = edit(QStringLiteral("10th - A"));
        QVERIFY(sheet);
        // The fields start with the values of the tapped section; the capacity, a number in the
        // row, shows as the text "40".
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("10th"));
        QCOMPARE(sheet->roomField()->text(), QStringLiteral("204"));
        QCOMPARE(sheet->capacityField()->text(), QStringLiteral("40"));
        typeInto(sheet->nameField(), QStringLiteral(" 10th "));
        typeInto(sheet->sectionField(), QStringLiteral(" Maple "));
        // A capacity that is no number is no error: it goes out as 0, as the body below shows.
        typeInto(sheet->capacityField(), QStringLiteral("forty"));
        QSignalSpy finished(sheet, &ClassEditSheet::saveFinished);
        click(sheet->saveButton());
        QTRY_COMPARE(countWith("PUT", kSections + QStringLiteral("/5")), 1);
        // Compares the body as text and not as parsed JSON, so the order of the keys matters too.
        // The name goes out twice, under "name" and "class_name", and both the name and the
        // section are trimmed.
        QCOMPARE(QString::fromUtf8(lastWith("PUT", kSections + QStringLiteral("/5"))->body),
                 QStringLiteral(R"({"name":"10th","class_name":"10th","section":"Maple","teacher_name":"Priya Verma","room_no":"204","capacity":0})"));
        // While it runs the button is disabled and the sheet stays.
        QVERIFY(!sheet->saveButton()->isEnabled());
        // The user must not be able to dismiss the sheet while the answer is outstanding.
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("classEditSheet")).isDismissible());
        // Calls save() directly, past the disabled button. The sheet has to ignore it, which the
        // PUT count of 1 further down confirms.
        launch(sheet->save());
        // Taken before the answer is released, because the reload follows the successful save.
        const int loads = countWith("GET", kSections);
        f.backend->releaseHeld();
        QTRY_COMPARE(toastText(), QStringLiteral("Class updated successfully"));
        // The sheet closes after a success, so it is looked up by name and the old pointer is not
        // used again.
        QTRY_VERIFY(!f.find<ClassEditSheet>(QStringLiteral("classEditSheet")));
        QCOMPARE(countWith("PUT", kSections + QStringLiteral("/5")), 1);
        QTRY_COMPARE(countWith("GET", kSections), loads + 1);
    }

    void refusalKeepsTheSheet()
    {
        QVERIFY(open());
        // Not held: this test looks at the state after the refusal, not during the request.
        f.backend->on("PUT", kSections + QStringLiteral("/5"), CannedReply::json(Json{{"success", false}, {"message", "Room 204 is taken"}}, 422));
        ClassEditSheet *sheet = edit(QStringLiteral("10th - A"));
        QVERIFY(sheet);
        typeInto(sheet->roomField(), QStringLiteral("305"));
        QSignalSpy finished(sheet, &ClassEditSheet::saveFinished);
        click(sheet->saveButton());
        // A refused save reports its end as well. From then on the toast, the fields and the
        // button can be checked without further waiting.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(toastText(), QStringLiteral("Room 204 is taken"));
        QVERIFY(f.find<ClassEditSheet>(QStringLiteral("classEditSheet")));
        // What the user typed survives the refusal, and with the button enabled again the save can
        // be repeated.
        QCOMPARE(sheet->roomField()->text(), QStringLiteral("305"));
        QVERIFY(sheet->saveButton()->isEnabled());
    }

    void fieldsAreCheckedOnSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("teacherError");
        // Section 10th - A comes with its teacher preselected, so the blank name is the one error
        // here.
        QTest::newRow("blank name") << "   " << "10th - A" << "Class name is required" << "";
        // The name is valid and 9th - A has no teacher, so the error moves to the teacher field.
        QTest::newRow("no teacher chosen") << "9th" << "9th - A" << "" << "Class teacher is required";
    }
    void fieldsAreCheckedOnSave()
    {
        QFETCH(QString, name);
        QFETCH(QString, tile);
        QVERIFY(open());
        ClassEditSheet *sheet = edit(tile);
        QVERIFY(sheet);
        typeInto(sheet->nameField(), name);
        QSignalSpy finished(sheet, &ClassEditSheet::saveFinished);
        click(sheet->saveButton());
        QTRY_COMPARE(finished.count(), 1);
        // The error label carries the field's name with "Error" added. A label that is missing or
        // hidden reads as empty, so each row checks that the other field shows no error.
        const auto message = [this](const char *field) {
            QLabel *label = f.find<QLabel>(QString::fromLatin1(field) + QStringLiteral("Error"));
            return label && label->isVisible() ? label->text() : QString();
        };
        QTEST(message("classNameField"), "nameError");
        QTEST(message("classTeacherField"), "teacherError");
        QVERIFY(f.backend->settle());
        // The tile decides which id to look for: 9th - A is section 7, the other tile is section
        // 5. Settling first makes sure a late PUT would be counted.
        QCOMPARE(countWith("PUT", kSections + QStringLiteral("/") + (tile.startsWith(u"9") ? QStringLiteral("7") : QStringLiteral("5"))), 0);
    }

    void noTeachers_data()
    {
        QTest::addColumn<bool>("loadFails");
        QTest::addColumn<QString>("notice");
        QTest::newRow("a school without teachers") << false << "Please add teacher first";
        QTest::newRow("a failed teacher load says why") << true << "Teachers are unavailable";
    }
    void noTeachers()
    {
        QFETCH(bool, loadFails);
        QFETCH(QString, notice);
        QVERIFY(open());
        // The change comes after open(), which registers its own reply for the teachers and would
        // otherwise replace the failure. The sheet asks for the teachers when it opens, so both
        // ways take effect in time.
        if (loadFails)
            f.backend->on("GET", kUsers, CannedReply::json(Json{{"success", false}, {"message", "Teachers are unavailable"}}, 500));
        else
            m_teachers = Json::array();
        ClassEditSheet *sheet = edit(QStringLiteral("10th - A"));
        QVERIFY(sheet);
        auto *label = f.find<QLabel>(QStringLiteral("classTeacherNotice"));
        QVERIFY(label->isVisible());
        // The same place tells the two cases apart: a school without teachers gets a hint on what
        // to do, a failed load the server's message.
        QCOMPARE(label->text(), notice);
        QVERIFY(!sheet->teacherField()->isVisible());
        QSignalSpy finished(sheet, &ClassEditSheet::saveFinished);
        click(sheet->saveButton());
        QTRY_COMPARE(finished.count(), 1);
        // Saving without a teacher list repeats the notice as a toast and sends nothing.
        QCOMPARE(toastText(), notice);
        QVERIFY(f.backend->settle());
        QCOMPARE(countWith("PUT", kSections + QStringLiteral("/5")), 0);
    }

    void aMapWithoutIdSendsNothing()
    {
        QVERIFY(open());
        // Opened directly, because a tile's section has an id and could not lead here.
        ClassEditSheet *sheet = showClassDialog(screen(), J(R"({"name":"10th","section":"A","teacher_name":"Priya Verma"})"));
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->isLoading());
        QSignalSpy finished(sheet, &ClassEditSheet::saveFinished);
        click(sheet->saveButton());
        QTRY_COMPARE(finished.count(), 1);
        // The map names a teacher from the list, so the form's own checks pass and the missing id
        // is what stops the save. The sheet stays open.
        QCOMPARE(toastText(), QStringLiteral("Class id missing. Refresh classes and try again."));
        QVERIFY(f.find<ClassEditSheet>(QStringLiteral("classEditSheet")));
        // Checks every recorded request and not one path, since without an id it is not clear
        // which path a wrong save would use.
        for (const RecordedRequest &r : f.backend->requests())
            QCOMPARE(r.method, QByteArray("GET"));
    }

    void addClassLevel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");   // under the field
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("stays");
        // The spaces around "11th" are trimmed: the body checked below is the same for this row
        // and the refused one.
        QTest::newRow("added") << " 11th " << 201 << "" << "Class added. Add sections from Section Management." << false;
        // The status has no effect in this row, as a blank name is caught in the dialog and
        // nothing is sent.
        QTest::newRow("blank") << "  " << 201 << "Class level is required" << "" << true;
        QTest::newRow("refused") << "11th" << 422 << "" << "The class 11th already exists." << true;
    }
    void addClassLevel()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(QString, toast);
        QFETCH(bool, stays);
        QVERIFY(open());
        // The lambda runs when the request arrives and copies the status for that moment. A status
        // of 201 gives the new level, any other the refusal.
        f.backend->on("POST", kLevels, [status](const RecordedRequest &) {
            CannedReply r = CannedReply::json(status == 201 ? envelope(J(R"({"id":11,"name":"11th"})"))
                                                            : Json{{"success", false}, {"message", "The class 11th already exists."}},
                                              status);
            r.held = true;
            return r;
        });
        click(f.find<QPushButton>(QStringLiteral("adminClassesAddClass")));
        AddClassLevelDialog *dialog = nullptr;
        QTRY_VERIFY(dialog = f.find<AddClassLevelDialog>(QStringLiteral("addClassDialog")));
        // The name can be typed at once, without a click into the field first.
        QVERIFY(dialog->nameField()->hasFocus());
        typeInto(dialog->nameField(), typed);
        QSignalSpy finished(dialog, &AddClassLevelDialog::addFinished);
        const int loads = countWith("GET", kSections);
        click(dialog->addButton());
        // An expected error under the field means the input was stopped before sending, so the
        // request, the busy button and the held answer are skipped for the blank row.
        if (error.isEmpty()) {
            QTRY_COMPARE(countWith("POST", kLevels), 1);
            QCOMPARE(lastWith("POST", kLevels)->json(), J(R"({"name":"11th"})"));
            QVERIFY(!dialog->addButton()->isEnabled());
            f.backend->releaseHeld();
        }
        QTRY_COMPARE(finished.count(), 1);
        QTRY_COMPARE(toastText(), toast);
        auto *message = f.find<QLabel>(QStringLiteral("classLevelNameFieldError"));
        // A hidden label counts as no error, which is what the added and refused rows expect: a
        // refusal shows as a toast and not under the field.
        QCOMPARE(message && message->isVisible() ? message->text() : QString(), error);
        QCOMPARE(bool(f.find<AddClassLevelDialog>(QStringLiteral("addClassDialog"))), stays);
        // The list reloads once when the dialog closes after a success; a blank name or a refusal
        // leaves the count alone.
        QTRY_COMPARE(countWith("GET", kSections), loads + (stays ? 0 : 1));
        // The pointer is used only while the dialog stays, because after a success it has closed.
        if (stays)
            QVERIFY(dialog->addButton()->isEnabled());
    }

    void defaultLevels_data()
    {
        QTest::addColumn<QStringList>("clicks"); // the group boxes clicked, in order
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("sent");    // empty: nothing sent
        QTest::addColumn<QString>("toast");
        QTest::newRow("primary alone, from the start") << QStringList{} << QByteArray(R"({"created_count":5,"skipped_count":0})")
                                                       << QByteArray(R"({"groups":["primary"]})") << "Created 5, skipped 0";
        // The list starts as primary. High and senior_secondary are added behind it, the first
        // click on primary removes it and the second adds it at the end, which gives high,
        // senior_secondary, primary. The created count comes as the text "7" and still reads as 7.
        QTest::newRow("keys in tick order") << QStringList{"high", "senior_secondary", "primary", "primary"}
                                            << QByteArray(R"({"created_count":"7","skipped_count":5})")
                                            << QByteArray(R"({"groups":["high","senior_secondary","primary"]})") << "Created 7, skipped 5";
        // Primary is ticked from the start, so one click on high sends both. An empty reply is
        // still a success, with both counts taken as 0.
        QTest::newRow("missing counts read 0") << QStringList{"high"} << QByteArray("{}")
                                               << QByteArray(R"({"groups":["primary","high"]})") << "Created 0, skipped 0";
        // The one click removes the tick that primary starts with, which leaves no group. The
        // sheet then asks for a choice instead of sending an empty list.
        QTest::newRow("nothing ticked") << QStringList{"primary"} << QByteArray("{}") << QByteArray() << "Select at least one class group";
    }
    void defaultLevels()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, sent);
        QFETCH(QString, toast);
        QVERIFY(open());
        const QString path = kSections + QStringLiteral("/defaults");
        // The reply is copied into the lambda, which runs later, when the POST arrives.
        f.backend->on("POST", path, [reply](const RecordedRequest &) {
            CannedReply r = CannedReply::json(envelope(J(reply.constData())));
            r.held = true;
            return r;
        });
        click(f.find<QToolButton>(QStringLiteral("adminClassesMenuButton")));
        QMenu *menu = nullptr;
        QTRY_VERIFY(menu = screen()->findChild<QMenu *>(QStringLiteral("adminClassesOverflow")));
        menu->findChild<QAction *>(QStringLiteral("classesMenuDefaults"))->trigger();
        menu->close();
        DefaultLevelsSheet *sheet = nullptr;
        QTRY_VERIFY(sheet = f.find<DefaultLevelsSheet>(QStringLiteral("defaultLevelsSheet")));
        // The expected orders in the data all build on this starting tick.
        QVERIFY(sheet->groupBox(QStringLiteral("primary"))->isChecked());
        for (const QString &key : clicks)
            click(sheet->groupBox(key));
        QSignalSpy finished(sheet, &DefaultLevelsSheet::createFinished);
        const int loads = countWith("GET", kSections);
        click(sheet->createButton());
        // With nothing to send there is no held answer to wait for and no busy state to check.
        if (!sent.isEmpty()) {
            QTRY_COMPARE(countWith("POST", path), 1);
            QCOMPARE(lastWith("POST", path)->json(), J(sent.constData()));
            // Busy: the button and the rows do not react, the sheet stays.
            QVERIFY(sheet->isBusy());
            QVERIFY(!sheet->createButton()->isEnabled());
            QVERIFY(!sheet->groupBox(QStringLiteral("high"))->isEnabled());
            QVERIFY(!modalNamed(f.navigator, QStringLiteral("defaultLevelsSheet")).isDismissible());
            f.backend->releaseHeld();
        }
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(toastText(), toast);
        // The sheet closes after the classes were created and stays when no group was ticked.
        QCOMPARE(bool(f.find<DefaultLevelsSheet>(QStringLiteral("defaultLevelsSheet"))), sent.isEmpty());
        QTRY_COMPARE(countWith("GET", kSections), loads + (sent.isEmpty() ? 0 : 1));
        QVERIFY(f.backend->settle());
        // Counted once more after everything has settled, so a second POST sent late would show.
        QCOMPARE(countWith("POST", path), sent.isEmpty() ? 0 : 1);
    }

    // Scrolled down the classes, the user adds a class or the default classes: the list comes
    // back from its top; an edit leaves the list where the user was.
    void theListAfterASave_data()
    {
        QTest::addColumn<QString>("save"); // "level", "defaults" or "edit"
        QTest::newRow("a new class shows the top") << "level";
        QTest::newRow("the default classes show the top") << "defaults";
        QTest::newRow("an edit keeps the place") << "edit";
    }
    void theListAfterASave()
    {
        QFETCH(QString, save);
        m_sections = Json::array();
        m_teachers = Json::array();
        // Thirty sections make the list long enough to scroll. They get the ids 101 to 130, the
        // names S1 to S30 and a teacher each, so an edit finds a teacher preselected and can be
        // saved without a choice.
        for (int i = 1; i <= 30; ++i) {
            const std::string teacher = "Teacher " + std::to_string(i);
            m_sections.push_back(Json{{"id", 100 + i}, {"name", "10th"}, {"section", "S" + std::to_string(i)}, {"class_level_id", 10},
                                      {"class_level_name", "10th"}, {"teacher_name", teacher}});
            m_teachers.push_back(Json{{"id", i}, {"name", teacher}});
        }
        QVERIFY(open());
        ClassListView *list = screen()->list();
        // Remembers where the list stands after scrolling; the edit case compares with this place
        // at the end. The failure text explains why scrolling did not work.
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        f.backend->on("POST", kLevels, CannedReply::json(envelope(J(R"({"id":11,"name":"11th"})")), 201));
        f.backend->on("POST", kSections + QStringLiteral("/defaults"), CannedReply::json(envelope(J(R"({"created_count":5,"skipped_count":0})"))));
        int loads = 0; // the list's loads before the save
        if (save == QLatin1String("level")) {
            click(f.find<QPushButton>(QStringLiteral("adminClassesAddClass")));
            AddClassLevelDialog *dialog = nullptr;
            QTRY_VERIFY(dialog = f.find<AddClassLevelDialog>(QStringLiteral("addClassDialog")));
            typeInto(dialog->nameField(), QStringLiteral("11th"));
            // Counted right before the save, so the one extra load waited for below can only come
            // from it.
            loads = countWith("GET", kSections);
            click(dialog->addButton());
        } else if (save == QLatin1String("defaults")) {
            click(f.find<QToolButton>(QStringLiteral("adminClassesMenuButton")));
            QMenu *menu = nullptr;
            QTRY_VERIFY(menu = screen()->findChild<QMenu *>(QStringLiteral("adminClassesOverflow")));
            menu->findChild<QAction *>(QStringLiteral("classesMenuDefaults"))->trigger();
            menu->close();
            DefaultLevelsSheet *sheet = nullptr;
            QTRY_VERIFY(sheet = f.find<DefaultLevelsSheet>(QStringLiteral("defaultLevelsSheet")));
            loads = countWith("GET", kSections);
            click(sheet->createButton());
        } else {
            // A class the user sees, down the list.
            const QModelIndex shown = list->indexAt(list->viewport()->rect().center());
            // The middle of the viewport has to hold a tile and not the first row, or the edit
            // would not take place down the list.
            QVERIFY(shown.row() > 0 && list->classModel()->item(shown.row()).kind == ClassListModel::Kind::tile);
            const QString title = list->model()->data(shown, Qt::DisplayRole).toString();
            // The id is read back from the title: "10th - S17" has 17 after its last S, which
            // gives 117, the id that section was created with.
            const QString id = QString::number(100 + title.section(QLatin1Char('S'), -1).toInt());
            f.backend->on("PUT", kSections + QLatin1Char('/') + id, CannedReply::json(envelope(Json::object())));
            ClassEditSheet *sheet = edit(title);
            QVERIFY(sheet);
            // Opening the sheet may still cause requests for the sections. They have to be over
            // before the count is taken, or one of them could pass for the reload.
            QVERIFY(f.backend->settle());
            loads = countWith("GET", kSections);
            click(sheet->saveButton());
        }
        QTRY_COMPARE(countWith("GET", kSections), loads + 1);
        QTRY_VERIFY(!screen()->page()->isLoading());
        // The order matters: the reload arrives, the page stops loading, and the remaining events
        // are handled. Only then does the list have its final position.
        QVERIFY(drainEvents());
        // The helpers return a description of what is wrong, and an empty text means the place is
        // right. New classes bring the list to its top, an edit keeps the remembered place.
        const QString wrong = save == QLatin1String("edit") ? placeNotKept(list, scrolled) : notAtTop(list);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

QB_TEST_MAIN(TestClassFormSheets)
#include "test_class_form_sheets.moc"
