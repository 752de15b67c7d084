/*
 * Puts questions to the Dialogs façade and opens modals on the Overlay of a real Navigator, with a
 * fake platform behind the file dialogs. A question takes the next preloaded answer if one is
 * waiting; otherwise confirm, choose, textInput and message show a modal in the window, and the
 * file questions go to the platform. Answers come back through coroutine tasks or a ModalHandle's
 * result, which awaitTask turns into plain values. Preloaded answers and the log of asked
 * questions are static, so init() resets them before it builds a navigator showing /home.
 */
#include "core/dialogs.h"
#include "core/navigator.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/fake_platform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace qb;

namespace {

// Asks one question of the façade by name and gives its answer as a QVariant: confirm → bool,
// choose → int, textInput → QString or invalid, message → invalid, file dialogs → the paths.
QCoro::Task<QVariant> askByName(QString question, QString title, QString text)
{
    // The parameters are taken by value so that they live in the coroutine's own frame: a caller
    // may pass temporaries and await the task only after the dialog has been answered.
    if (question == "message") {
        co_await Dialogs::message(title, text);
        co_return QVariant();
    }
    if (question == "confirm") {
        const bool yes = co_await Dialogs::confirm(title, text, QStringLiteral("Delete"), QStringLiteral("Keep"));
        co_return yes;
    }
    if (question == "choose") {
        // Three options make 0 to 2 the valid indices; the rows that preload index 2 as fitting
        // and index 3 as an error depend on this count.
        const QStringList options{QStringLiteral("Class 5"), QStringLiteral("Class 6"), QStringLiteral("Class 7")};
        const int index = co_await Dialogs::choose(title, options);
        co_return index;
    }
    if (question == "textInput") {
        const auto entered = co_await Dialogs::textInput(title, text, QStringLiteral("draft"));
        // Keeps an empty entry apart from a cancelled one: empty text becomes a valid QVariant
        // holding "", cancelling an invalid one.
        co_return entered ? QVariant(*entered) : QVariant();
    }
    if (question == "openFiles") {
        const QStringList files = co_await Dialogs::openFiles(title, {}, true);
        co_return files;
    }
    if (question == "saveFile") {
        const QString file = co_await Dialogs::saveFile(title, text);
        co_return file;
    }
    // Reached by any name not matched above, so a misspelt question in a table row would ask for
    // an image instead of failing.
    const QString image = co_await Dialogs::pickImage(title);
    co_return image;
}

} // namespace

// Lets an Answer be the type of a test-data column.
Q_DECLARE_METATYPE(qb::Dialogs::Answer)

class DialogsTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> m_nav;
    test::FakePlatform m_platform{};

    QWidget *findShown(const QString &objectName) const
    {
        // findChild also returns hidden widgets, so visibility is checked separately. The result
        // is null both when nothing has that name and when the widget is not on screen.
        auto *widget = m_nav->findChild<QWidget *>(objectName);
        return widget && widget->isVisible() ? widget : nullptr;
    }

private slots:
    void init()
    {
        m_platform = test::installFakePlatform();
        // Without this, an answer left unused by one row would answer the first question of the
        // next, and the counts of asked questions would add up across rows.
        Dialogs::reset();
        m_nav = new Navigator;
        m_nav->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return new QLabel(QStringLiteral("Home")); });
        // A page with an input field of its own, for the tests that check that keys and clicks
        // meant for a dialog do not reach the page beneath it.
        m_nav->addRoute(QStringLiteral("/form"), [](const RouteSettings &) {
            auto *form = new QWidget;
            auto *layout = new QVBoxLayout(form);
            layout->addWidget(new QLabel(QStringLiteral("Name")));
            auto *field = new QLineEdit(form);
            field->setObjectName(QStringLiteral("formField"));
            layout->addWidget(field);
            layout->addWidget(new QPushButton(QStringLiteral("Save")));
            return form;
        });
        QVERIFY(test::showNavigator(m_nav, QStringLiteral("/home")));
    }

    // In the test that deletes the navigator itself, the QPointer has gone null by the time this
    // runs.
    void cleanup() { test::destroyNavigator(m_nav); }

    // Cancelling has a different result for each kind of question: false for confirm, -1 for
    // choose, an invalid QVariant for textInput, an empty list for openFiles and an empty string
    // for saveFile.
    void preloadedAnswersShowNothing_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<Dialogs::Answer>("answer");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("message") << "message" << Dialogs::Answer::yes() << QVariant();
        QTest::newRow("confirm yes") << "confirm" << Dialogs::Answer::yes() << QVariant(true);
        QTest::newRow("confirm no") << "confirm" << Dialogs::Answer::no() << QVariant(false);
        QTest::newRow("confirm cancel") << "confirm" << Dialogs::Answer::cancel() << QVariant(false);
        QTest::newRow("choose an index") << "choose" << Dialogs::Answer::index(2) << QVariant(2);
        QTest::newRow("choose cancel") << "choose" << Dialogs::Answer::cancel() << QVariant(-1);
        QTest::newRow("text") << "textInput" << Dialogs::Answer::text(QStringLiteral("Grade A")) << QVariant("Grade A");
        // Must differ from the cancel row below: this QVariant is valid and holds an empty string,
        // that one is invalid.
        QTest::newRow("empty text is an answer") << "textInput" << Dialogs::Answer::text({}) << QVariant(QString(""));
        QTest::newRow("text cancel") << "textInput" << Dialogs::Answer::cancel() << QVariant();
        QTest::newRow("open files") << "openFiles" << Dialogs::Answer::files({"/tmp/a.csv", "/tmp/b.csv"})
                                    << QVariant(QStringList{"/tmp/a.csv", "/tmp/b.csv"});
        QTest::newRow("open cancel") << "openFiles" << Dialogs::Answer::cancel() << QVariant(QStringList{});
        QTest::newRow("save as") << "saveFile" << Dialogs::Answer::file(QStringLiteral("/tmp/receipt.pdf"))
                                 << QVariant(QStringLiteral("/tmp/receipt.pdf"));
        QTest::newRow("save cancel") << "saveFile" << Dialogs::Answer::cancel() << QVariant(QString());
        QTest::newRow("image") << "pickImage" << Dialogs::Answer::file(QStringLiteral("/tmp/p.jpg"))
                               << QVariant(QStringLiteral("/tmp/p.jpg"));
    }
    void preloadedAnswersShowNothing()
    {
        QFETCH(QString, question);
        QFETCH(Dialogs::Answer, answer);
        QFETCH(QVariant, expected);
        Dialogs::preload(answer);
        int modalsShown = 0;
        // Connected before the question is asked, so that even a modal opened and closed again
        // within the call would be counted; a look at the overlay afterwards would miss it.
        connect(m_nav->overlay(), &Overlay::modalsChanged, this, [&modalsShown] { ++modalsShown; });
        const QVariant result = test::awaitTask(askByName(question, QStringLiteral("Delete notice"),
                                                          QStringLiteral("notice.pdf")));
        QCOMPARE(result, expected);
        QCOMPARE(modalsShown, 0);
        QCOMPARE(m_platform.fileDialogs->opened, 0);
        // The answer was used up and the question logged exactly once, so a preloaded answer
        // serves one question only.
        QCOMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(Dialogs::asked().size(), 1);
        QCOMPARE(Dialogs::asked().constLast().title, QStringLiteral("Delete notice"));
        // askByName passes no text to these three questions, so their log entries have none to
        // compare.
        if (question != "choose" && question != "openFiles" && question != "pickImage")
            QCOMPARE(Dialogs::asked().constLast().text, QStringLiteral("notice.pdf"));
    }

    void answersAreTakenInOrder()
    {
        // Two different answers, so that taking them in the wrong order would swap the results:
        // the first question must get no, the second yes.
        Dialogs::preload(Dialogs::Answer::no());
        Dialogs::preload(Dialogs::Answer::yes());
        QCOMPARE(test::awaitTask(Dialogs::confirm(QStringLiteral("First"), {})), false);
        QCOMPARE(test::awaitTask(Dialogs::confirm(QStringLiteral("Second"), {})), true);
        QCOMPARE(Dialogs::asked().size(), 2);
        QCOMPARE(Dialogs::asked().at(0).question, Dialogs::Question::confirm);
        QCOMPARE(Dialogs::asked().at(0).title, QStringLiteral("First"));
    }

    void anAnswerThatDoesNotFitIsAnError_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<Dialogs::Answer>("answer");
        QTest::newRow("text for a confirmation") << "confirm" << Dialogs::Answer::text(QStringLiteral("x"));
        // askByName offers three options with indices 0 to 2, so 3 is the first one out of range.
        QTest::newRow("index past the options") << "choose" << Dialogs::Answer::index(3);
        QTest::newRow("yes for a file") << "saveFile" << Dialogs::Answer::yes();
        QTest::newRow("a file for a message") << "message" << Dialogs::Answer::file(QStringLiteral("/tmp/x"));
    }
    void anAnswerThatDoesNotFitIsAnError()
    {
        QFETCH(QString, question);
        QFETCH(Dialogs::Answer, answer);
        Dialogs::preload(answer);
        // The error is thrown while the coroutine runs and comes out of awaitTask, where the test
        // can catch it. A mismatched answer therefore stops the test instead of turning into a
        // cancel.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, test::awaitTask(askByName(question, QStringLiteral("T"), {})));
    }

    void withoutAnAnswerTheFileDialogsGoToThePlatform()
    {
        // One answer is queued for picking and one for saving. openFiles uses up the first, so
        // pickImage, asked last, gets an empty path as if the user had cancelled.
        m_platform.fileDialogs->pickAnswers.enqueue(QStringList{QStringLiteral("/tmp/staff.xlsx")});
        m_platform.fileDialogs->saveAnswers.enqueue(QStringLiteral("/tmp/out.csv"));
        QCOMPARE(test::awaitTask(Dialogs::openFiles(QStringLiteral("Import staff"))), QStringList{"/tmp/staff.xlsx"});
        QCOMPARE(test::awaitTask(Dialogs::saveFile(QStringLiteral("Export"), QStringLiteral("out.csv"))),
                 QStringLiteral("/tmp/out.csv"));
        QCOMPARE(test::awaitTask(Dialogs::pickImage(QStringLiteral("Photo"))), QString());
        // The titles show that all three questions reached the platform, in the order they were
        // asked.
        QCOMPARE(m_platform.fileDialogs->titles, (QStringList{"Import staff", "Export", "Photo"}));
    }

    // Without a preloaded answer the real in-window dialog is shown and answered as a user would.
    void shownDialogsAnsweredByTheUser_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("gesture"); // "click <objectName>", "type <text>", "escape", "scrim"
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("message ok") << "message" << "click dialogOk" << QVariant();
        QTest::newRow("confirm ok") << "confirm" << "click dialogOk" << QVariant(true);
        QTest::newRow("confirm cancel") << "confirm" << "click dialogCancel" << QVariant(false);
        QTest::newRow("confirm escape") << "confirm" << "escape" << QVariant(false);
        QTest::newRow("confirm scrim click") << "confirm" << "scrim" << QVariant(false);
        QTest::newRow("choose an option") << "choose" << "click dialogOption1" << QVariant(1);
        QTest::newRow("choose cancel") << "choose" << "click dialogCancel" << QVariant(-1);
        QTest::newRow("choose escape") << "choose" << "escape" << QVariant(-1);
        QTest::newRow("text ok") << "textInput" << "click dialogOk" << QVariant(QStringLiteral("draft"));
        // The two spaces are intended: the first ends the "type " prefix, the second is typed.
        // Added to the initial "draft", " Grade A" gives "draft Grade A".
        QTest::newRow("text typed and entered") << "textInput" << "type  Grade A" << QVariant(QStringLiteral("draft Grade A"));
        QTest::newRow("text cancel") << "textInput" << "click dialogCancel" << QVariant();
    }
    void shownDialogsAnsweredByTheUser()
    {
        QFETCH(QString, question);
        QFETCH(QString, gesture);
        QFETCH(QVariant, expected);
        // The task starts running at once and suspends when the dialog is open, which is why the
        // overlay already holds one modal on the next line. It is awaited only after the gesture.
        auto task = askByName(question, QStringLiteral("Delete notice"), QStringLiteral("It cannot be undone."));
        QCOMPARE(m_nav->overlay()->modals().size(), 1);
        QWidget *title = findShown(QStringLiteral("dialogTitle"));
        QVERIFY(title);
        QCOMPARE(qobject_cast<QLabel *>(title)->text(), QStringLiteral("Delete notice"));
        // Watches the content widget, to see below that it is really destroyed and not just
        // hidden.
        QPointer<QWidget> content = m_nav->overlay()->modals().constFirst().content();

        if (gesture.startsWith("click ")) {
            // Drops the six characters of "click ", leaving the object name: "click dialogOption1"
            // looks for dialogOption1, the option with index 1.
            auto *button = qobject_cast<QPushButton *>(findShown(gesture.mid(6)));
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (gesture.startsWith("type ")) {
            auto *field = qobject_cast<QLineEdit *>(findShown(QStringLiteral("dialogInput")));
            QVERIFY(field);
            field->setFocus();
            // Moves the cursor behind the existing text and clears any selection, so the typed
            // keys are added to "draft" instead of replacing it.
            field->end(false);
            QTest::keyClicks(field, gesture.mid(5));
            QTest::keyClick(field, Qt::Key_Return);
        } else if (gesture == "escape") {
            // Sent to the title label and not to a button, so closing does not depend on which
            // control gets the key.
            QTest::keyClick(findShown(QStringLiteral("dialogTitle")), Qt::Key_Escape);
        } else if (gesture == "scrim") {
            // The scrim is named after the question, such as confirmDialog. The point (5, 5) lies
            // in its top left corner, well away from the centred card.
            QTest::mouseClick(m_nav->findChild<QWidget *>(question + "Dialog"), Qt::LeftButton, {}, QPoint(5, 5));
        }
        QCOMPARE(test::awaitTask(std::move(task)), expected);
        QVERIFY(!m_nav->overlay()->hasModal());
        // The modal is gone from the overlay at once, but its content may be destroyed later from
        // the event loop, so this waits for it.
        QTRY_VERIFY(content.isNull());
        QCOMPARE(m_nav->names(), QStringList{"/home"}); // the page beneath was left alone
    }

    void twoDialogsAreClosedEachByItsOwnHandle()
    {
        Overlay *overlay = m_nav->overlay();
        auto *firstContent = new QLabel(QStringLiteral("Uploading"));
        auto *secondContent = new QLabel(QStringLiteral("Confirm"));
        const ModalHandle first = overlay->openDialog(firstContent);
        const ModalHandle second = overlay->openDialog(secondContent);
        // Both results are requested while the dialogs are open; each must complete only when its
        // own dialog closes, and with the value given to that close.
        auto firstResult = first.result();
        auto secondResult = second.result();

        QVERIFY(overlay->close(first, 7));
        QCOMPARE(test::awaitTask(std::move(firstResult)), QVariant(7));
        QVERIFY(!first.isOpen());
        QVERIFY(second.isOpen());
        // Closing the dialog at the back must leave the one in front open, visible and the only
        // entry.
        QCOMPARE(overlay->modals(), QList<ModalHandle>{second});
        QVERIFY(secondContent->isVisible());
        QVERIFY(!overlay->close(first, 8)); // closing again does nothing

        // Closing the one beneath leaves the one in front; a handle closes only its entry.
        const ModalHandle third = overlay->openDialog(new QLabel(QStringLiteral("Third")));
        // Now the older of two open dialogs is closed through its handle, which has the same
        // effect as overlay->close() with that handle.
        QVERIFY(second.close(QStringLiteral("done")));
        QCOMPARE(test::awaitTask(std::move(secondResult)), QVariant(QStringLiteral("done")));
        QCOMPARE(overlay->modals(), QList<ModalHandle>{third});
        // The overlay can find the handle again from the content widget alone.
        QCOMPARE(Overlay::handleOf(third.content()), third);
        QVERIFY(third.close());
    }

    void dismissal_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("closes");
        // Dialogs and sheets must obey the same five cases, so the loop gives ten rows, named for
        // example "sheet, Esc".
        for (const bool sheet : {false, true}) {
            const char *kind = sheet ? "sheet" : "dialog";
            QTest::addRow("%s, Esc", kind) << sheet << true << "escape" << true;
            QTest::addRow("%s, scrim click", kind) << sheet << true << "scrim" << true;
            QTest::addRow("%s, click on the card", kind) << sheet << true << "card" << false;
            QTest::addRow("%s not dismissible, Esc", kind) << sheet << false << "escape" << false;
            QTest::addRow("%s not dismissible, scrim click", kind) << sheet << false << "scrim" << false;
        }
    }
    void dismissal()
    {
        QFETCH(bool, sheet);
        QFETCH(bool, dismissible);
        QFETCH(QString, gesture);
        QFETCH(bool, closes);
        // Puts a second page on the stack. If Esc or a click got through to the page, /form would
        // be popped and the check of the names below would notice.
        m_nav->push(QStringLiteral("/form"));
        auto *content = new QLabel(QStringLiteral("Saving…"));
        content->setMinimumSize(300, 120);
        ModalOptions options;
        options.dismissible = dismissible;
        options.objectName = QStringLiteral("savingPanel");
        Overlay *overlay = m_nav->overlay();
        const ModalHandle handle = sheet ? overlay->openSheet(content, options) : overlay->openDialog(content, options);
        // The object name from the options is set on the scrim around the card, not on the
        // content.
        auto *scrim = m_nav->findChild<QWidget *>(QStringLiteral("savingPanel"));
        QVERIFY(scrim);
        if (gesture == "escape")
            QTest::keyClick(content, Qt::Key_Escape);
        else if (gesture == "scrim")
            QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::mouseClick(content, Qt::LeftButton);
        QCOMPARE(handle.isOpen(), !closes);
        QCOMPARE(m_nav->names(), (QStringList{"/home", "/form"})); // the page beneath stays
        if (!closes) {
            // Once the save is over, the entry is dismissible again.
            handle.setDismissible(true);
            QTest::keyClick(content, Qt::Key_Escape);
            QVERIFY(!handle.isOpen());
        }
        // The result can still be requested after the modal has closed; a dismissal, or a close
        // without a value, gives an invalid QVariant.
        QCOMPARE(test::awaitTask(handle.result()), QVariant());
    }

    void cardsArePlacedByKind_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QRect>("expected");
        // Host 1000×700, content 400×200: dialogs centred, sheets on the bottom edge.
        QTest::newRow("dialog") << false << QRect(300, 250, 400, 200);
        // The dialog keeps its content's size: x is (1000 - 400) / 2 = 300 and y is (700 - 200) /
        // 2 = 250. The sheet is 640 wide although its content is 400: x is (1000 - 640) / 2 = 180
        // and y is 700 - 200 = 500.
        QTest::newRow("sheet") << true << QRect(180, 500, 640, 200);
    }
    void cardsArePlacedByKind()
    {
        QFETCH(bool, sheet);
        QFETCH(QRect, expected);
        auto *content = new QWidget;
        content->setFixedSize(400, 200);
        const ModalHandle handle = sheet ? m_nav->overlay()->openSheet(content) : m_nav->overlay()->openDialog(content);
        QWidget *card = content->parentWidget();
        QCOMPARE(card->objectName(), sheet ? QStringLiteral("sheetCard") : QStringLiteral("dialogCard"));
        QCOMPARE(card->property(sheet ? "sheet" : "dialog").toBool(), true);
        QCOMPARE(card->geometry(), expected);
        m_nav->resize(800, 600); // follows the window
        // QRect::bottom() is y + height - 1, so a card on the lower edge of a 600 high window ends
        // at 599. The centred dialog moves to y = 200 and ends at 399, so the comparison is false
        // for it, as expected.
        QCOMPARE(card->geometry().bottom() == 599, sheet);
        handle.close();
    }

    void theKeyboardStaysInTheDialogInFront()
    {
        m_nav->activateWindow();
        // QApplication::focusWidget() is null while no window is active, so the focus checks below
        // need this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_nav));
        m_nav->push(QStringLiteral("/form"));
        auto *field = m_nav->findChild<QLineEdit *>(QStringLiteral("formField"));
        field->setFocus();
        QCOMPARE(QApplication::focusWidget(), field);

        auto answer = Dialogs::confirm(QStringLiteral("Discard changes?"), {});
        // Opening the dialog moves the focus from the page's field to the OK button without any
        // key press.
        QCOMPARE(QApplication::focusWidget(), findShown(QStringLiteral("dialogOk")));
        // Four Tabs are more than the OK and Cancel buttons need, so the focus has to wrap round
        // inside the dialog and not move on to the form.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(m_nav->findChild<QWidget *>(QStringLiteral("confirmDialog"))->isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(test::awaitTask(std::move(answer)), false);
        QCOMPARE(m_nav->names(), (QStringList{"/home", "/form"}));
        // Esc closed the dialog alone, and the focus went back to the field that had it before.
        QCOMPARE(QApplication::focusWidget(), field);

        // With no dialog open, Esc in the page goes back.
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(m_nav->names(), QStringList{"/home"});
        // On the last remaining page Esc has nothing to go back to and leaves /home in place.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(m_nav->names(), QStringList{"/home"});
    }

    void withoutAWindowAQuestionIsCancelled()
    {
        // Deleting the navigator also clears Navigator::instance(), so the question finds no
        // overlay to open in.
        delete m_nav;
        QCOMPARE(Navigator::instance(), nullptr);
        // Has to be set before the question is asked. It also makes the test fail if the warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("before the main window exists"));
        // The task must finish with false, as after a cancel, and not wait for a dialog that
        // cannot be shown.
        QCOMPARE(test::awaitTask(Dialogs::confirm(QStringLiteral("Sign out?"), {})), false);
    }
};

QB_TEST_MAIN(DialogsTest)
#include "test_dialogs.moc"
