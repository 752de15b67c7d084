// The form builder: the body in the declared order for every kind of field, required fields
// and the screen's checks under their fields, the pickers (searchable list, date, time, file),
// submitting only from the button, the busy lock (no second submit, no dismissal of its sheet),
// the failure text in the footer, the tab order of the declaration, hidden fields, replaced
// options and the busy label beside the ring.
#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "core/pending_result.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/navigation.h"
#include "support/settle.h"
#include "widgets/elided_label.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/progress_ring.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

// Builds one field definition; kind-specific settings such as options, lines and a default are
// added by the caller. The hint is made from the label, and later tests rely on it: an empty file
// row for the label Attachment must show "Enter Attachment".
FieldDef field(FieldKind kind, const char *key, const QString &label, bool required = false)
{
    FieldDef def;
    def.kind = kind;
    def.key = key;
    def.label = label;
    def.hint = QStringLiteral("Enter ") + label;
    def.required = required;
    return def;
}

// One field of every kind, in a deliberate order.
QList<FieldDef> everyKind()
{
    // The class options carry numbers and the student options carry strings, so the tests can tell
    // whether a choice keeps its JSON type: picking the second class must give 5, not "5".
    FieldDef klass = field(FieldKind::dropDown, "class_id", QStringLiteral("Class"));
    klass.options = {{3, QStringLiteral("Class 3")}, {5, QStringLiteral("Class 5")}};
    // The names are picked for the search test: two of them contain "ka", only one contains "kav",
    // and Meera Nair contains neither.
    FieldDef student = field(FieldKind::searchablePicker, "student_id", QStringLiteral("Student"));
    student.options = {{"s1", QStringLiteral("Kabir Rao")}, {"s2", QStringLiteral("Kavya Singh")}, {"s3", QStringLiteral("Meera Nair")}};
    FieldDef notes = field(FieldKind::multiLine, "notes", QStringLiteral("Notes"));
    notes.lines = 3;
    // On by default, so an untouched form already sends true for it and a single click must turn
    // it to false.
    FieldDef notify = field(FieldKind::toggle, "notify", QStringLiteral("Notify parents"));
    notify.defaultValue = true;
    // This order is the contract of several tests. The dumped body and the tab order are both
    // compared with it, so adding or moving a field here means changing those expected values too.
    return {field(FieldKind::text, "title", QStringLiteral("Title")),
            field(FieldKind::date, "due_date", QStringLiteral("Due date")),
            klass,
            field(FieldKind::number, "marks", QStringLiteral("Marks")),
            student,
            field(FieldKind::time, "starts_at", QStringLiteral("Starts at")),
            field(FieldKind::email, "email", QStringLiteral("Email")),
            field(FieldKind::phone, "phone", QStringLiteral("Phone")),
            field(FieldKind::password, "password", QStringLiteral("Password")),
            notes,
            notify,
            field(FieldKind::file, "file_url", QStringLiteral("Attachment")),
            field(FieldKind::image, "photo", QStringLiteral("Photo"))};
}

// Sends one key press per character, so the text passes through the widget's own input handling,
// which setting the text directly would skip. Characters go through toLatin1(), so only Latin-1
// text can be typed. A second call continues the text already there.
void typeInto(QWidget *widget, const QString &text)
{
    widget->setFocus();
    for (const QChar ch : text)
        QTest::keyClick(widget, ch.toLatin1());
}

} // namespace

// Each test shows a Navigator whose route builder creates the form, drives it with mouse and key
// events, and checks the JSON body, the signals and the named child widgets. Most tests start with
// open(); those that need a sheet, or a control of their own between the fields, build the route
// themselves. Widgets are looked up by object name, which follows the field's key in camel case:
// class_id gives classIdField, classIdFieldCaption and so on.
class FormBuilderTest : public QObject
{
    Q_OBJECT

    FakePlatform fake;
    // Both are QPointers because the widgets can go away on their own: the pointers then turn null
    // instead of dangling. The form is also null until the route builder has run, which is why
    // tests wait for it.
    QPointer<Navigator> navigator;
    QPointer<FormBuilder> form;
    QTemporaryDir folder;

    // A page holding the form, as the first page of the main navigator.
    void open(const QList<FieldDef> &defs)
    {
        navigator = new Navigator;
        // The definitions are captured by value, because the navigator keeps the builder and may
        // run it after the caller's list is gone.
        navigator->addRoute(QStringLiteral("/form"), [this, defs](const RouteSettings &) {
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("saveButton"), page);
            form->addFields(defs);
            layout->addWidget(form);
            layout->addStretch(1);
            return page;
        });
        // A failing QVERIFY here returns only from open(), not from the test that called it.
        // Callers must therefore check QTest::currentTestFailed() right afterwards, or they would
        // go on with a form that is not there.
        QVERIFY(showNavigator(navigator, QStringLiteral("/form"), QSize(900, 1100)));
        QTRY_VERIFY(form);
    }
    // Searches everything below the navigator, including sheets and dialogs opened in its overlay,
    // and gives null when no widget of type T has that name. Names must be unique within the tree
    // for the result to be certain.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return navigator->findChild<T *>(name);
    }

private slots:
    void init()
    {
        // Runs before every test and every data row, so answers queued in one file dialog fake do
        // not reach the next row.
        fake = installFakePlatform();
        Dialogs::reset();
    }
    void cleanup()
    {
        // Qt Test calls this even when the test stopped at a failed check, so the tests leave the
        // navigator to be destroyed here.
        destroyNavigator(navigator);
        Dialogs::reset();
    }

    // An empty save of a form longer than its page, the button at the bottom: the first field
    // that fails comes into view and takes the focus, in a page and in a sheet.
    void aRefusedSaveShowsTheFirstFailingField_data()
    {
        QTest::addColumn<bool>("inSheet");
        // Every field from this index on is required. With 14, entries 0 to 13 may stay empty, so
        // the first failure is entry_14, in the middle of the form.
        QTest::addColumn<int>("firstRequired");
        QTest::newRow("page, the first field") << false << 0;
        QTest::newRow("page, a field in the middle") << false << 14;
        QTest::newRow("sheet, the first field") << true << 0;
    }
    void aRefusedSaveShowsTheFirstFailingField()
    {
        QFETCH(bool, inSheet);
        QFETCH(int, firstRequired);
        QList<FieldDef> defs;
        std::vector<std::string> keys;
        for (int i = 0; i < 30; ++i) {
            keys.push_back("entry_" + std::to_string(i));
            defs << field(FieldKind::text, keys.back().c_str(), QStringLiteral("ENTRY %1").arg(i), i >= firstRequired);
        }
        navigator = new Navigator;
        navigator->addRoute(QStringLiteral("/form"), [this, defs, inSheet](const RouteSettings &) {
            form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("saveButton"));
            form->addFields(defs);
            if (inSheet)
                return static_cast<QWidget *>(new QLabel(QStringLiteral("page")));
            // Both returns are cast to QWidget so that the lambda has a single return type.
            return static_cast<QWidget *>(makeCentredColumn(new QWidget, form, 600));
        });
        QVERIFY(showNavigator(navigator, QStringLiteral("/form"), QSize(1280, 720)));
        ModalHandle handle;
        if (inSheet) {
            form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("saveButton"));
            form->addFields(defs);
            handle = navigator->overlay()->openSheet(form);
        }
        // The form pointer is tested first, since it stays null until the route builder or the
        // sheet branch has set it.
        QTRY_VERIFY(form && form->isVisible());
        QWidget *save = find(QStringLiteral("saveButton"));
        QWidget *window = navigator->window();
        // The user scrolls down to the button (in a page; a sheet keeps it in view) and presses it.
        for (QWidget *w = save->parentWidget(); w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w))
                area->ensureWidgetVisible(save);
        }
        // A simulated click needs the button really inside the window, so this waits until
        // scrolling and layout have brought its whole rectangle there.
        QTRY_VERIFY(window->rect().contains(QRect(save->mapTo(window, QPoint(0, 0)), save->size())));
        QTest::mouseClick(save, Qt::LeftButton);
        QWidget *first = form->fieldWidget(keys[size_t(firstRequired)]);
        QLabel *message = form->messageLabel(keys[size_t(firstRequired)]);
        QTRY_VERIFY(message->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), first);
        // In view: inside the viewport of every scroll area around it, and in the window.
        QTRY_VERIFY([&] {
            // QTRY_VERIFY runs this lambda again until it returns true, which allows for scrolling
            // that finishes later. isVisible() would not do, because Qt also calls a widget
            // visible when it is scrolled out of sight.
            for (QWidget *w = first->parentWidget(); w; w = w->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(w)) {
                    // The field's rectangle is moved into the viewport's coordinates, and all of
                    // it must fit; a field cut off at the edge does not count as in view.
                    const QRect inViewport(first->mapTo(area->viewport(), QPoint(0, 0)), first->size());
                    if (!area->viewport()->rect().contains(inViewport))
                        return false;
                }
            }
            return window->rect().contains(QRect(first->mapTo(window, QPoint(0, 0)), first->size()));
        }());
        // The handle is valid only in the sheet row; the page rows never opened one.
        if (handle.isValid())
            handle.close();
    }

    void bodyInTheDeclaredOrder()
    {
        open(everyKind());
        if (QTest::currentTestFailed())
            return;
        // The untouched form: text, date and time fields give an empty string, choices and files
        // give null, and the toggle gives its default. Comparing the dumped text also checks the
        // order of the keys, which a comparison of single values would miss.
        QCOMPARE(qs(form->body().dump()),
                 QStringLiteral(R"({"title":"","due_date":"","class_id":null,"marks":"","student_id":null,"starts_at":"",)"
                                R"("email":"","phone":"","password":"","notes":"","notify":true,"file_url":null,"photo":null})"));

        // The spaces at both ends must go from the body but stay in the raw values, which are
        // checked further down.
        typeInto(find(QStringLiteral("titleField")), QStringLiteral("  Fractions  "));
        // The letter must not reach the body: "4a2.5" becomes "42.5", and it is sent as a string,
        // not as a number.
        typeInto(find(QStringLiteral("marksField")), QStringLiteral("4a2.5"));
        // Dash and space are dropped as well, leaving the digits 9876543210.
        typeInto(find(QStringLiteral("phoneField")), QStringLiteral("98-765 43210"));
        typeInto(find(QStringLiteral("emailField")), QStringLiteral(" ravi@school.in "));
        // A password is the exception to trimming: spaces may be part of it, so the body must hold
        // " secret " unchanged.
        typeInto(find(QStringLiteral("passwordField")), QStringLiteral(" secret "));
        typeInto(find(QStringLiteral("notesField")), QStringLiteral("Bring a ruler. "));
        // Index 1 is the second option, Class 5, whose value is the number 5.
        find<QComboBox>(QStringLiteral("classIdField"))->setCurrentIndex(1);
        find<QCheckBox>(QStringLiteral("notifyField"))->click();
        // The pickers: a date and a time (preloaded answers), a student from the sheet, files.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2025-03-05")));
        // The answer has to be preloaded before this click, because the click is what asks for a
        // date.
        QTest::mouseClick(find(QStringLiteral("dueDateField")), Qt::LeftButton);
        QTRY_COMPARE(find<QLineEdit>(QStringLiteral("dueDateField"))->text(), QStringLiteral("2025-03-05"));
        // From the keyboard too.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("09:30")));
        QTest::keyClick(find(QStringLiteral("startsAtField")), Qt::Key_Space);
        QTRY_COMPARE(find<QLineEdit>(QStringLiteral("startsAtField"))->text(), QStringLiteral("09:30"));
        // The fake hands out the queued list in place of a real file dialog. The test never
        // creates marks.pdf; only its path matters here.
        fake.fileDialogs->pickAnswers.enqueue(QStringList{folder.filePath(QStringLiteral("marks.pdf"))});
        QTest::mouseClick(find(QStringLiteral("fileUrlPicker")), Qt::LeftButton);
        // The row shows just the file name, while the body below holds the full path.
        QTRY_COMPARE(find<ElidedLabel>(QStringLiteral("fileUrlText"))->text(), QStringLiteral("marks.pdf"));

        const Json body = form->body();
        QCOMPARE(qs(body.dump()),
                 QStringLiteral(R"({"title":"Fractions","due_date":"2025-03-05","class_id":5,"marks":"42.5","student_id":null,)"
                                R"("starts_at":"09:30","email":"ravi@school.in","phone":"9876543210","password":" secret ",)"
                                R"("notes":"Bring a ruler.","notify":false,"file_url":")")
                     + folder.filePath(QStringLiteral("marks.pdf")) + QStringLiteral(R"(","photo":null})"));
        // The raw values keep what was typed.
        QCOMPARE(json::text(json::find(form->values(), "title")), QStringLiteral("  Fractions  "));
        // The file's clear button takes it away again.
        QTest::mouseClick(find(QStringLiteral("fileUrlClearButton")), Qt::LeftButton);
        // A cleared file goes back to null rather than to an empty string, and the row shows its
        // hint again.
        QVERIFY(json::isNone(json::find(form->body(), "file_url")));
        QCOMPARE(find<ElidedLabel>(QStringLiteral("fileUrlText"))->text(), QStringLiteral("Enter Attachment"));
    }

    // The calendar opens on the field's own date, even outside the usual range (a year back, two
    // years ahead), so confirming keeps the date.
    void dateRangeTakesInTheStoredDate_data()
    {
        QTest::addColumn<int>("daysFromToday");
        // 1095 days back lies before the usual start of 365 days back, so the calendar's minimum
        // must move to the stored date while the maximum stays at 730 days ahead. The last row
        // does the same at the other end with 1460 days, and the middle row moves neither end.
        QTest::newRow("three years back") << -3 * 365;
        QTest::newRow("inside the range") << 10;
        QTest::newRow("four years ahead") << 4 * 365;
    }
    void dateRangeTakesInTheStoredDate()
    {
        QFETCH(int, daysFromToday);
        open({field(FieldKind::date, "due_date", QStringLiteral("Due date"))});
        if (QTest::currentTestFailed())
            return;
        const QDate stored = QDate::currentDate().addDays(daysFromToday);
        form->setValue("due_date", ss(stored.toString(Qt::ISODate)));
        QTest::mouseClick(find(QStringLiteral("dueDateField")), Qt::LeftButton);
        QTRY_VERIFY(find<QCalendarWidget>(QStringLiteral("dialogCalendar")));
        auto *calendar = find<QCalendarWidget>(QStringLiteral("dialogCalendar"));
        // A calendar whose range left the stored date out would move its selection to the nearest
        // allowed day, and pressing OK would then quietly change the field.
        QCOMPARE(calendar->selectedDate(), stored);
        QCOMPARE(calendar->minimumDate(), std::min(stored, QDate::currentDate().addDays(-365)));
        QCOMPARE(calendar->maximumDate(), std::max(stored, QDate::currentDate().addDays(730)));
        find<QPushButton>(QStringLiteral("dialogOk"))->click();
        QTRY_VERIFY(!navigator->overlay()->hasModal());
        // OK was pressed without touching the calendar, so the field must hold exactly the date it
        // started with.
        QCOMPARE(form->text("due_date"), stored.toString(Qt::ISODate));
    }

    // A control of the screen's own stands in its place among the fields and stays out of the body.
    void ownControlsKeepTheirPlace()
    {
        // The route is built by hand instead of through open(), since the label has to be added
        // between two addField() calls.
        navigator = new Navigator;
        navigator->addRoute(QStringLiteral("/form"), [this](const RouteSettings &) {
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("saveButton"), page);
            form->addField(field(FieldKind::text, "title", QStringLiteral("Title")));
            auto *own = new QLabel(QStringLiteral("own"), form);
            own->setObjectName(QStringLiteral("ownControl"));
            form->addWidget(own);
            form->addField(field(FieldKind::text, "note", QStringLiteral("Note")));
            layout->addWidget(form);
            return page;
        });
        QVERIFY(showNavigator(navigator, QStringLiteral("/form"), QSize(600, 600)));
        QTRY_VERIFY(form);
        auto *own = find(QStringLiteral("ownControl"));
        QVERIFY(own->y() > find(QStringLiteral("titleField"))->y());
        QVERIFY(own->y() < find(QStringLiteral("noteField"))->y());
        // Only the two declared fields appear; the label has no key and adds nothing to the body.
        QCOMPARE(qs(form->body().dump()), QStringLiteral(R"({"title":"","note":""})"));
    }

    void searchablePickerSheet()
    {
        open(everyKind());
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(find(QStringLiteral("studentIdField")), Qt::LeftButton);
        QTRY_VERIFY(navigator->overlay()->hasModal());
        auto *search = find<QLineEdit>(QStringLiteral("pickerSearch"));
        auto *list = find<QListView>(QStringLiteral("pickerList"));
        // With an empty search the list offers all the student options.
        QCOMPARE(list->model()->rowCount(), 3);
        // Letter case does not count; the text is used as typed.
        typeInto(search, QStringLiteral("KA"));
        // Kabir Rao and Kavya Singh contain "ka", Meera Nair does not. The next call adds a
        // letter, so the search reads "KAv" and only Kavya Singh is left.
        QCOMPARE(list->model()->rowCount(), 2);
        typeInto(search, QStringLiteral("v"));
        QCOMPARE(list->model()->rowCount(), 1);
        const QRect row = list->visualRect(list->model()->index(0, 0));
        // The click goes to the viewport because item views take their mouse events there, and
        // visualRect() gives its result in viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTRY_VERIFY(!navigator->overlay()->hasModal());
        // The row shows the option's label while the body carries its value, s2.
        QTRY_COMPARE(find<ElidedLabel>(QStringLiteral("studentIdText"))->text(), QStringLiteral("Kavya Singh"));
        QCOMPARE(json::text(json::find(form->body(), "student_id")), QStringLiteral("s2"));
        // Closing the sheet without a pick changes nothing.
        QTest::mouseClick(find(QStringLiteral("studentIdField")), Qt::LeftButton);
        QTRY_VERIFY(navigator->overlay()->hasModal());
        QTest::keyClick(find(QStringLiteral("pickerSearch")), Qt::Key_Escape);
        QTRY_VERIFY(!navigator->overlay()->hasModal());
        QCOMPARE(json::text(json::find(form->body(), "student_id")), QStringLiteral("s2"));
    }

    void checksShowUnderTheirFields_data()
    {
        // The field kind travels through the table as an int and is cast back to FieldKind in the
        // test.
        QTest::addColumn<int>("kind");
        // Left empty, the message is made from the label, as in "Reason is required"; otherwise
        // this text is shown as it stands.
        QTest::addColumn<QString>("requiredText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << int(FieldKind::text) << "" << "Reason is required";
        QTest::newRow("blank text counts as empty") << int(FieldKind::multiLine) << "" << "Reason is required";
        QTest::newRow("own text") << int(FieldKind::date) << "Pick a day" << "Pick a day";
        QTest::newRow("no choice") << int(FieldKind::dropDown) << "" << "Reason is required";
        QTest::newRow("no file") << int(FieldKind::image) << "" << "Reason is required";
        // The field is marked required here too, but off is a real answer for a switch, so no
        // message is expected.
        QTest::newRow("a switch is never empty") << int(FieldKind::toggle) << "" << "";
    }
    void checksShowUnderTheirFields()
    {
        QFETCH(int, kind);
        QFETCH(QString, requiredText);
        QFETCH(QString, shown);
        FieldDef reason = field(FieldKind(kind), "reason", QStringLiteral("Reason"), true);
        reason.requiredText = requiredText;
        // Set for every kind, though only the drop-down needs it: "sick" must be on offer there
        // for the later setValue() to choose it.
        reason.options = {{"sick", QStringLiteral("Sick")}};
        // Three spaces for the multi-line row check that blank text counts as empty; the other
        // rows start with no value at all.
        reason.defaultValue = kind == int(FieldKind::multiLine) ? Json("   ") : Json();
        open({reason, field(FieldKind::text, "days", QStringLiteral("Days"))});
        if (QTest::currentTestFailed())
            return;
        int requested = 0;
        connect(form.data(), &FormBuilder::submitRequested, this, [&requested] { ++requested; });
        // The screen's own check of another field shows with it.
        form->setValidator([](const Json &values) {
            QHash<QString, QString> problems;
            // The days field is not marked required, so its message can come only from this
            // validator. It returns messages by field key, and an empty hash means nothing is
            // wrong.
            if (json::text(json::find(values, "days")).isEmpty())
                problems.insert(QStringLiteral("days"), QStringLiteral("Enter the number of days"));
            return problems;
        });
        QTest::mouseClick(find(QStringLiteral("saveButton")), Qt::LeftButton);
        // One press must report both kinds of problem together; the missing required value must
        // not keep the validator from running.
        QCOMPARE(form->fieldError("reason"), shown);
        QCOMPARE(form->fieldError("days"), QStringLiteral("Enter the number of days"));
        QCOMPARE(form->messageLabel("days")->objectName(), QStringLiteral("daysFieldError"));
        QCOMPARE(form->fieldWidget("days")->property("error").toBool(), true);
        QCOMPARE(requested, 0);
        // Put right, the messages go and the form asks to send.
        typeInto(find(QStringLiteral("daysField")), QStringLiteral("2"));
        // The value only has to be non-empty for its kind: a path for the image, the word "sick"
        // for the others. The toggle row skips this, as it never failed.
        if (!shown.isEmpty())
            form->setValue("reason", kind == int(FieldKind::image) ? Json("/tmp/note.png") : Json("sick"));
        QTest::mouseClick(find(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(form->fieldError("reason"), QString());
        QCOMPARE(form->fieldError("days"), QString());
        // The total is one because the first, refused press did not emit the signal.
        QCOMPARE(requested, 1);
    }

    void submitsOnlyFromItsButton()
    {
        open({field(FieldKind::text, "title", QStringLiteral("Title")), field(FieldKind::password, "pin", QStringLiteral("PIN"))});
        if (QTest::currentTestFailed())
            return;
        QList<Json> requested;
        // The signal carries the body to send. Sender and receiver share a thread, so the lambda
        // runs during the click and the count can be compared at once, without waiting.
        connect(form.data(), &FormBuilder::submitRequested, this, [&requested](const Json &body) { requested << body; });
        typeInto(find(QStringLiteral("titleField")), QStringLiteral("Trip"));
        QTest::keyClick(find(QStringLiteral("titleField")), Qt::Key_Return);
        QTest::keyClick(find(QStringLiteral("pinField")), Qt::Key_Enter);
        // Neither Return in the text field nor Enter in the password field may send the form.
        QCOMPARE(requested.size(), 0);
        QTest::mouseClick(find(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(json::text(json::find(requested.at(0), "title")), QStringLiteral("Trip"));
    }

    void busyFormInASheet_data()
    {
        QTest::addColumn<QVariant>("answer"); // a failure text, or none for success
        QTest::newRow("failure") << QVariant(QStringLiteral("Title already taken"));
        QTest::newRow("success") << QVariant();
    }
    void busyFormInASheet()
    {
        QFETCH(QVariant, answer);
        navigator = new Navigator;
        navigator->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return new QLabel(QStringLiteral("home")); });
        QVERIFY(showNavigator(navigator, QStringLiteral("/home")));
        form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("saveButton"));
        form->addField(field(FieldKind::text, "title", QStringLiteral("Title")));
        form->addField(field(FieldKind::toggle, "urgent", QStringLiteral("Urgent")));
        int calls = 0;
        // Holds the request open: the action waits on it until the test calls complete(), so the
        // busy state can be examined for as long as needed.
        auto reply = std::make_shared<PendingResult>();
        form->setSubmitAction([&calls, reply](Json) -> QCoro::Task<std::optional<QString>> {
            ++calls;
            // The inner lambda is the coroutine and takes the pointer as a parameter, because
            // parameters are copied into the coroutine's own frame. A captured pointer would live
            // in the lambda object, which may be gone while the coroutine is suspended.
            return [](std::shared_ptr<PendingResult> r) -> QCoro::Task<std::optional<QString>> {
                const QVariant value = co_await PendingResult::wait(r);
                // The form reads the result as a failure text. An invalid QVariant becomes
                // nullopt, meaning success; a valid one becomes the message for the footer.
                co_return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
            }(reply);
        });
        int submitted = 0;
        connect(form.data(), &FormBuilder::submitted, this, [&submitted] { ++submitted; });
        const ModalHandle sheet = navigator->overlay()->openSheet(form);
        QTRY_VERIFY(form->isVisible());
        typeInto(find(QStringLiteral("titleField")), QStringLiteral("Trip"));
        // A field the screen switched off stays off after the request.
        find(QStringLiteral("urgentField"))->setEnabled(false);
        QTest::mouseClick(find(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(calls, 1);
        QVERIFY(form->isBusy());
        QVERIFY(find<BusyButton>(QStringLiteral("saveButton"))->isBusy());
        // Both inputs are off now, but for different reasons: the title through the busy lock, the
        // toggle because the test had switched it off before.
        QVERIFY(!find(QStringLiteral("titleField"))->isEnabled());
        QVERIFY(!find(QStringLiteral("urgentField"))->isEnabled());
        // No second request, and no way to close the sheet while this one runs.
        form->submit();
        // The second attempt is made twice, by a direct submit() and by the button, and the
        // counter must not move for either.
        QTest::mouseClick(find(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(calls, 1);
        QVERIFY(!sheet.isDismissible());
        QTest::keyClick(find(QStringLiteral("saveButton")), Qt::Key_Escape);
        // Lets pending events run first, so that a close started by Escape would have happened by
        // now. Without this the check below could pass too early.
        QVERIFY(test::drainEvents());
        QVERIFY(sheet.isOpen());

        reply->complete(answer);
        // The waiting coroutine may resume through the event loop, so the end of the busy state is
        // awaited rather than checked at once.
        QTRY_VERIFY(!form->isBusy());
        QVERIFY(find(QStringLiteral("titleField"))->isEnabled());
        // Unlocking must restore each field's earlier state instead of enabling them all.
        QVERIFY(!find(QStringLiteral("urgentField"))->isEnabled());
        QVERIFY(sheet.isDismissible());
        if (answer.isValid()) {
            // After a failure the text stands in the footer and submitted is not emitted; after a
            // success it is the other way round.
            QCOMPARE(form->footer()->error(), answer.toString());
            QCOMPARE(submitted, 0);
        } else {
            QCOMPARE(form->footer()->error(), QString());
            QCOMPARE(submitted, 1);
        }
        sheet.close();
    }

    void anActionThatThrowsShowsItsText()
    {
        open({field(FieldKind::text, "title", QStringLiteral("Title"))});
        if (QTest::currentTestFailed())
            return;
        // This lambda has no co_await or co_return, so it is an ordinary function: it throws while
        // being called, before any task exists. The form therefore has to guard the call itself
        // and not only the awaiting of its result.
        form->setSubmitAction([](Json) -> QCoro::Task<std::optional<QString>> { throw std::runtime_error("Disk full"); });
        QTest::mouseClick(find(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(form->footer()->error(), QStringLiteral("Disk full"));
        // The lock must be released after an exception too, or the form could not be sent again.
        QVERIFY(!form->isBusy());
    }

    void tabOrderFollowsTheDeclaration()
    {
        open(everyKind());
        if (QTest::currentTestFailed())
            return;
        QStringList order;
        QWidget *widget = find(QStringLiteral("titleField"));
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
        order << widget->objectName();
        // Thirteen fields mean thirteen Tab presses, and the last one leads from the photo picker
        // to the save button, giving fourteen names with the starting field.
        for (int i = 0; i < everyKind().size(); ++i) {
            // The key goes to whichever widget has the focus now. The multi-line notes field must
            // let Tab move on instead of inserting a tab character, or the walk would stop there.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        // File and image rows are entered through their picker buttons. With no file chosen, their
        // clear buttons are not stops on the way.
        QCOMPARE(order, (QStringList{"titleField", "dueDateField", "classIdField", "marksField", "studentIdField",
                                     "startsAtField", "emailField", "phoneField", "passwordField", "notesField",
                                     "notifyField", "fileUrlPicker", "photoPicker", "saveButton"}));
    }

    // A hidden field and a hidden control of the screen's own leave no room behind, and a
    // hidden field is not checked.
    void hiddenFieldsLeaveNoRoom()
    {
        QPointer<QLabel> own;
        navigator = new Navigator;
        // The builder writes the label through a reference to a local variable, so it has to run
        // before the test returns; the wait after showing the page ensures that.
        navigator->addRoute(QStringLiteral("/form"), [this, &own](const RouteSettings &) {
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("saveButton"), page);
            form->addField(field(FieldKind::text, "title", QStringLiteral("Title")));
            own = new QLabel(QStringLiteral("own"), form);
            own->setObjectName(QStringLiteral("ownControl"));
            form->addWidget(own);
            form->addField(field(FieldKind::text, "subject", QStringLiteral("Subject"), true));
            form->addField(field(FieldKind::text, "note", QStringLiteral("Note")));
            layout->addWidget(form);
            layout->addStretch(1);
            return page;
        });
        QVERIFY(showNavigator(navigator, QStringLiteral("/form"), QSize(600, 800)));
        QTRY_VERIFY(form && own);
        // Positions mean something only after the first layout pass, so this waits for it before
        // the two heights are recorded.
        QTRY_VERIFY(own->y() > 0);
        const int ownY = own->y();
        const int noteY = find(QStringLiteral("noteFieldCaption"))->y();
        // Subject is required and empty, so this both fails and puts up a message, which has to
        // disappear together with the field further down.
        QVERIFY(!form->validate());
        QCOMPARE(form->fieldError("subject"), QStringLiteral("Subject is required"));

        // A field is hidden by its key, a control of the screen's own by its widget pointer.
        form->setShown("subject", false);
        form->setShown(own, false);
        QVERIFY(!find(QStringLiteral("subjectField"))->isVisible());
        QVERIFY(!find(QStringLiteral("subjectFieldCaption"))->isVisible());
        QVERIFY(!find(QStringLiteral("subjectFieldError"))->isVisible());
        // The note's caption moves up to where the hidden control began.
        QTRY_COMPARE(find(QStringLiteral("noteFieldCaption"))->y(), ownY);
        // Title and note are optional and the hidden subject is skipped, so nothing is left to
        // fail.
        QVERIFY(form->validate());

        form->setShown("subject", true);
        form->setShown(own, true);
        // This height was recorded before the first validate(), so the returning field must take
        // exactly its old room, without extra space for the earlier message.
        QTRY_COMPARE(find(QStringLiteral("noteFieldCaption"))->y(), noteY);
        // Shown again, the field is checked again.
        QVERIFY(!form->validate());
    }

    // New options keep the choice when they still offer its value, else clear it, with one
    // valueChanged for a cleared choice; the caption can be changed.
    void optionsReplaced_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("chosen");      // invalid: nothing chosen
        QTest::addColumn<QVariantList>("offered"); // the new options' values ...
        QTest::addColumn<QStringList>("labels");   // ... and texts
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("shown");        // the drop-down's text, or the picker row's
        QTest::newRow("offered again") << "class_id" << QVariant(5) << QVariantList{7, 5} << QStringList{"Class 7", "Class 5"}
                                       << true << "Class 5";
        QTest::newRow("gone") << "class_id" << QVariant(5) << QVariantList{7} << QStringList{"Class 7"} << false << "";
        QTest::newRow("no options") << "class_id" << QVariant(5) << QVariantList{} << QStringList{} << false << "";
        QTest::newRow("nothing chosen") << "class_id" << QVariant() << QVariantList{7} << QStringList{"Class 7"} << false << "";
        QTest::newRow("drop-down keeps") << "class_id" << QVariant(5) << QVariantList{7, 5} << QStringList{"Class 7", "Class 5"}
                                         << true << "Class 5";
        // The text "Class 5" is still on offer but now belongs to value 8. The choice is matched
        // by value and not by text, so it must be cleared.
        QTest::newRow("drop-down clears") << "class_id" << QVariant(5) << QVariantList{7, 8} << QStringList{"Class 7", "Class 5"}
                                          << false << "";
        // The value s2 stays while its text changes, so the row must show the new text "Kavya S."
        // and not the old name.
        QTest::newRow("picker keeps") << "student_id" << QVariant("s2") << QVariantList{"s9", "s2"}
                                      << QStringList{"Ira Das", "Kavya S."} << true << "Kavya S.";
        // A cleared picker row falls back to its hint, unlike the drop-down, which shows nothing.
        QTest::newRow("picker clears") << "student_id" << QVariant("s2") << QVariantList{"s9", "s8"}
                                       << QStringList{"Ira Das", "Kavya S."} << false << "Enter Student";
    }
    void optionsReplaced()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, chosen);
        QFETCH(QVariantList, offered);
        QFETCH(QStringList, labels);
        QFETCH(bool, kept);
        QFETCH(QString, shown);
        const auto jsonOf = [](const QVariant &value) {
            // Keeps the number type of class values, since Json(5) and Json("5") are not equal.
            return value.typeId() == QMetaType::Int ? Json(value.toInt()) : Json(ss(value.toString()));
        };
        open(everyKind());
        if (QTest::currentTestFailed())
            return;
        const std::string name = ss(key);
        if (chosen.isValid())
            form->setValue(name, jsonOf(chosen));
        // The spy is made after the first setValue(), so a signal from that call is not counted.
        QSignalSpy changed(form.data(), &FormBuilder::valueChanged);
        QList<FieldOption> options;
        for (int i = 0; i < offered.size(); ++i)
            options.append({jsonOf(offered.at(i)), labels.at(i)});
        form->setOptions(name, options);

        const Json value = form->values()[name];
        QVERIFY(value == (kept ? jsonOf(chosen) : Json()));
        QCOMPARE(json::text(json::find(form->values(), name)), kept ? json::text(jsonOf(chosen)) : QString());
        // Only losing a choice is a change. The "gone" row had 5 and loses it, giving one signal;
        // "nothing chosen" had nothing to lose and gives none, and neither does a kept choice.
        QCOMPARE(changed.count(), chosen.isValid() && !kept ? 1 : 0);
        if (key == u"class_id") {
            auto *combo = find<QComboBox>(QStringLiteral("classIdField"));
            QCOMPARE(combo->count(), offered.size());
            for (int i = 0; i < offered.size(); ++i)
                QCOMPARE(combo->itemText(i), labels.at(i));
            // For the offered values 7 and 5 a kept 5 sits at index 1. A cleared choice must give
            // -1; otherwise the drop-down would seem to have chosen the first new option by
            // itself.
            QCOMPARE(combo->currentIndex(), kept ? int(offered.indexOf(chosen)) : -1);
            QCOMPARE(combo->currentText(), shown);
        } else {
            QCOMPARE(find<ElidedLabel>(QStringLiteral("studentIdText"))->text(), shown);
        }

        form->setLabel(name, QStringLiteral("Loading..."));
        QCOMPARE(form->label(name), QStringLiteral("Loading..."));
        const QString caption = key == u"class_id" ? QStringLiteral("classIdFieldCaption") : QStringLiteral("studentIdFieldCaption");
        // The caption on screen must follow the new label, not only the text that label() returns.
        QCOMPARE(find<QLabel>(caption)->text(), QStringLiteral("Loading..."));
    }

    // A busy label stands beside the ring, and the button's own icon comes back afterwards.
    void busyLabelBesideTheRing()
    {
        open({field(FieldKind::text, "title", QStringLiteral("Title"))});
        if (QTest::currentTestFailed())
            return;
        auto *button = find<BusyButton>(QStringLiteral("saveButton"));
        setButtonIcon(button, QStringLiteral("save"), Qt::white);
        // The cache key identifies the icon's contents, so an equal key after the busy state shows
        // that the same icon was put back.
        const qint64 icon = button->icon().cacheKey();
        button->setBusyLabel(QStringLiteral("Saving..."));
        button->setBusy(true);
        QCOMPARE(button->text(), QStringLiteral("Saving..."));
        QVERIFY(button->ring()->isVisible());
        const int label = button->fontMetrics().horizontalAdvance(button->text());
        const QRect ring = button->ring()->geometry();
        // Half the width left over by the label is where the text alone would start if centred. In
        // a 200 pixel button with a 60 pixel label that is 70, and the ring has to begin left of
        // it.
        QVERIFY(ring.x() < (button->width() - label) / 2);
        // The label must still fit between the ring's right edge and the button's end.
        QVERIFY(ring.right() + label < button->width());
        button->setBusy(false);
        QCOMPARE(button->text(), QStringLiteral("Save"));
        QCOMPARE(button->icon().cacheKey(), icon);
        QVERIFY(!button->ring()->isVisible());
    }

    void valuesFromARecord()
    {
        QList<FieldDef> defs = everyKind();
        // The first definition is the title, whose null in the record must give this default.
        defs[0].defaultValue = "Untitled";
        open(defs);
        if (QTest::currentTestFailed())
            return;
        // Present values are taken as text; null and absent keys give the default.
        form->setValues(*parseJson(QByteArray(R"({"title":null,"marks":12.0,"class_id":"3","student_id":"s3",)"
                                              R"("notify":0,"due_date":"2024-11-02","photo":"/srv/crest.png"})")));
        const Json body = form->body();
        QCOMPARE(json::text(json::find(body, "title")), QStringLiteral("Untitled"));
        // The number's decimal part is kept when it turns into text: "12.0", not "12".
        QCOMPARE(json::text(json::find(body, "marks")), QStringLiteral("12.0"));
        // The record holds the string "3" while the option's value is the number 3. They match by
        // text, and the body then carries the option's own value.
        QVERIFY(*json::find(body, "class_id") == Json(3));
        QCOMPARE(json::text(json::find(body, "student_id")), QStringLiteral("s3"));
        // Zero is a present value, so it overrides the toggle's default of true, and it comes out
        // as a real boolean.
        QVERIFY(*json::find(body, "notify") == Json(false));
        QCOMPARE(json::text(json::find(body, "due_date")), QStringLiteral("2024-11-02"));
        // The file's display name is the last part of the stored path.
        QCOMPARE(form->file("photo")->name, QStringLiteral("crest.png"));
        // Only the value s3 was in the record; the text on the row is looked up among the options.
        QCOMPARE(find<ElidedLabel>(QStringLiteral("studentIdText"))->text(), QStringLiteral("Meera Nair"));
    }
};

QB_TEST_MAIN(FormBuilderTest)
#include "test_form_builder.moc"
