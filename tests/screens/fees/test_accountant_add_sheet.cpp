// The accountant's add sheet driven as a user would, against the loopback backend: the
// required rules of each kind (nothing is sent while one fails), the body each kind sends with
// the clock fixed, the student search of a refund (a student whose id is a number written as
// text is offered, the chosen student stays chosen), a failed search and a failed save as
// toasts, and a sheet that cannot be dismissed while its save runs.
#include "screens/screen_fixture.h"

#include "core/dialogs.h"
#include "screens/fees/accountant_add_sheet.h"
#include "screens/fees/accountant_cards.h"
#include "screens/fees/accountant_tool_screen.h"
#include "support/fake_platform.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "support/wait_for.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_builder.h"
#include "widgets/loading_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Recorded requests are compared with this by path alone, so a load with a "search" parameter
// counts as a request to it too.
const QString kStudents = QStringLiteral("/api/fees/students");

// The parse result is dereferenced without a check, so text must be valid JSON.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

// Gives an empty string when no toast is up or it has no message label, so comparing with a
// non-empty text also proves that a toast is on screen.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// "key=text" pairs: what to type into which field of the sheet.
using Typing = QStringList;

} // namespace

// Each test registers its routes on the loopback backend, opens a tool and its sheet with
// openSheet(), fills the fields with type() and clicks "Save", then judges the outcome by the
// recorded requests, the toast and whether sheet() still finds the modal. All tests share the
// fixture f, which init() sets up and cleanup() tears down around each of them. A route has to be
// in place before the step that requests it: the tool's list before openTool(), the students
// before a refund sheet opens, the POST before the click.
class TestAccountantAddSheet : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // The tool of kind, listing listed as it stands at each request (none: an empty list).
    AccountantToolScreen *openTool(const QString &kind, std::shared_ptr<Json> listed = nullptr)
    {
        // The handler holds the shared list and reads it at each request, so a test that changes
        // the list through its own pointer changes what the next load returns. Without a list the
        // reply is one fixed empty array.
        if (listed)
            f.backend->on("GET", QStringLiteral("/api/accountant/") + kind,
                          [listed](const RecordedRequest &) { return CannedReply::json(envelope(*listed)); });
        else
            f.backend->on("GET", QStringLiteral("/api/accountant/") + kind, CannedReply::json(envelope(Json::array())));
        // The fixture owns the session and the page factory captures only a raw pointer to it, so
        // f.auth must be set before open() and stay in place while the screen lives.
        f.auth = f.signedIn(nullptr, false, backendUser("accountant"));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/tool"), [auth, kind] { return new AccountantToolScreen(kind, *auth); }))
            return nullptr;
        auto *tool = qobject_cast<AccountantToolScreen *>(f.navigator->currentPage());
        // The first load has to end here: tests count requests afterwards, and a list request
        // still on its way would blur those counts.
        if (!QTest::qWaitFor([tool] { return !tool->page()->isLoading(); }, 10000))
            return nullptr;
        return tool;
    }

    // Looks the modal up anew at each call and gives null once it is gone, so tests use it both to
    // wait for the sheet to open and to see that it has closed.
    AccountantAddSheet *sheet() const
    {
        const ModalHandle handle = modalNamed(f.navigator, QStringLiteral("accountantAddSheet"));
        return handle.isValid() ? qobject_cast<AccountantAddSheet *>(handle.content()) : nullptr;
    }

    // Opens the tool and its sheet from the "Add" button.
    AccountantAddSheet *openSheet(const QString &kind, std::shared_ptr<Json> listed = nullptr)
    {
        AccountantToolScreen *tool = openTool(kind, std::move(listed));
        if (!tool || !tool->addButton())
            return nullptr;
        QTest::mouseClick(tool->addButton(), Qt::LeftButton);
        // The sheet is polled for rather than read straight after the click, as it need not be
        // there when mouseClick() returns.
        if (!test::waitOrFail([this] { return sheet() != nullptr; }, "the add sheet to open"))
            return nullptr;
        return sheet();
    }

    // Finds each field by its form key and fills it according to its widget type. A failed check
    // in here returns from this function only; the calling test runs on, already marked as failed.
    static void type(AccountantAddSheet *s, const Typing &typing)
    {
        for (const QString &entry : typing) {
            // The key is what stands before the first "=", the value everything after it, blanks
            // and further "=" included. "title= Office stationery " gives the key "title" and the
            // value " Office stationery ", which lets a test see whether the sheet trims it.
            const QString key = entry.section(u'=', 0, 0);
            const QString value = entry.section(u'=', 1);
            QWidget *field = s->form()->fieldWidget(ss(key));
            if (auto *line = qobject_cast<QLineEdit *>(field)) {
                typeInto(line, value);
            } else if (auto *combo = qobject_cast<QComboBox *>(field)) {
                // findText() matches the whole text by default, so a student has to be written
                // exactly as the combo shows it, double blanks included; -1 means there is no such
                // entry.
                const int index = combo->findText(value);
                QVERIFY2(index >= 0, qPrintable(value));
                combo->setCurrentIndex(index);
            } else {
                QFAIL(qPrintable(QStringLiteral("no field ") + key));
            }
        }
    }

    // An empty path counts the requests of that method to all paths, which is how a test shows
    // that nothing was posted anywhere.
    int count(const QByteArray &method, const QString &path = {}) const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && (path.isEmpty() || r.path == path);
        return n;
    }

    // The loop runs on after a match, so the newest matching request wins. Null means none has
    // arrived yet, which lets QTRY_VERIFY wait on the result.
    const RecordedRequest *last(const QByteArray &method, const QString &path) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method && r.path == path)
                found = &r;
        return found;
    }

    // Keeps the order of the combo, so a comparison with a list checks the order of the students
    // as well as their texts.
    static QStringList comboTexts(QComboBox *combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }

private slots:
    void init()
    {
        f.setUp();
        // A minute is longer than a test should need, so a toast is still up when its text is
        // read.
        AppFeedback::setToastDuration(60000);
        Dialogs::reset();
        // The dates in the expected bodies come from this clock: "2025-01-05" for an expense or a
        // closing, "2025-01-05T14:03:22.123" for a payment match.
        f.fake.clock->current = QDateTime(QDate(2025, 1, 5), QTime(14, 3, 22, 123));
        // The default student list, whose one id is the text "17". A test that needs another
        // answer registers the same route again, and the later reply is the one served.
        f.backend->on("GET", kStudents, CannedReply::json(envelope(parsed(R"([{"id":"17","name":"Aarav Sharma","class_name":"Class 5","due":1500}])"))));
    }
    void cleanup() { f.tearDown(); }

    // Validation runs on "Save": every failing field shows its message and nothing is sent.
    void requiredRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Typing>("typing");
        QTest::addColumn<QStringList>("messages");
        // In messages the part after "=" is the expected error, not a typed value, and nothing
        // after it means the field must show no error. So "note=" says that the note is optional.
        QTest::newRow("expense blanks") << "expenses" << Typing{} << QStringList{"title=Required", "amount=Required", "note="};
        // A title of three blanks counts as missing, while an amount that is filled in but is no
        // number gets a different message from an empty one.
        QTest::newRow("expense title of blanks, amount abc")
            << "expenses" << Typing{"title=   ", "amount=abc"} << QStringList{"title=Required", "amount=Enter a valid amount"};
        QTest::newRow("refund without reason and student")
            << "refunds" << Typing{"amount=250"} << QStringList{"title=Required", "student_id=Select student", "amount="};
        QTest::newRow("payment match blanks")
            << "payment-matches" << Typing{} << QStringList{"provider_reference=Required", "amount=Required"};
        QTest::newRow("closing with a thousands separator")
            << "cash-closings" << Typing{"amount=1,500"} << QStringList{"amount=Enter a valid amount"};
        QTest::newRow("expense of -5") << "expenses" << Typing{"title=Refill", "amount=-5"}
                                       << QStringList{"title=", "amount=Enter a valid amount"};
        // Zero is refused just like a negative amount: a number that parses is not enough, it has
        // to be above zero.
        QTest::newRow("cash closing of 0") << "cash-closings" << Typing{"amount=0"} << QStringList{"amount=Enter a valid amount"};
    }
    void requiredRules()
    {
        QFETCH(QString, kind);
        QFETCH(Typing, typing);
        QFETCH(QStringList, messages);
        AccountantAddSheet *s = openSheet(kind);
        QVERIFY(s);
        // Only the refund case waits here. Its student request must be finished before the count
        // below is taken, or it would look like something "Save" had sent.
        if (kind == u"refunds")
            QTRY_VERIFY(!s->isLoadingStudents());
        type(s, typing);
        const int before = f.backend->count();
        click(s->findChild<QPushButton *>(QStringLiteral("accountantSaveButton")));
        for (const QString &expected : messages) {
            const QString key = expected.section(u'=', 0, 0);
            // The key is put in front of both sides so that a failed comparison names the field it
            // belongs to.
            QCOMPARE(key + QLatin1Char('=') + s->form()->fieldError(ss(key)), expected);
        }
        // Lets the backend come to rest before counting; a request wrongly sent by the click could
        // otherwise arrive after the check.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.backend->count(), before);
        QCOMPARE(count("POST"), 0);
        QVERIFY(sheet());
    }

    // One body per kind, sent when "Save" is pressed; the sheet closes and the tool reloads.
    void aSaveSendsTheKindsBody_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Typing>("typing");
        QTest::addColumn<QString>("body");
        // The blanks around the title are trimmed, and the amount typed as "1500" goes out as the
        // number 1500.0. The date is not typed but taken from the fixed clock.
        QTest::newRow("expense") << "expenses" << Typing{"title= Office stationery ", "amount=1500", "payment_mode=UPI", "note=A4 paper"}
                                 << R"({"title":"Office stationery","amount":1500.0,"expense_date":"2025-01-05","payment_mode":"UPI","note":"A4 paper"})";
        // The text id "17" is sent as the number 17 and the title becomes "reason". The payment
        // mode and the note are filled in on purpose, to show that a refund leaves both out.
        QTest::newRow("refund") << "refunds"
                                << Typing{"title=Paid twice", "student_id=Aarav Sharma  Class 5  Due: Rs 1500", "amount=250",
                                          "payment_mode=BANK", "note=not sent"}
                                << R"({"student_id":17,"amount":250.0,"reason":"Paid twice"})";
        // The payment mode picks the field that receives the amount: with UPI, "12.50" becomes
        // upi_amount 12.5 and the cash and bank amounts stay 0. The mode itself is not in the
        // body.
        QTest::newRow("closing by UPI") << "cash-closings" << Typing{"amount=12.50", "payment_mode=UPI"}
                                        << R"({"closing_date":"2025-01-05","cash_amount":0,"upi_amount":12.5,"bank_amount":0,"expense_amount":0,"note":""})";
        QTest::newRow("payment match") << "payment-matches" << Typing{"provider_reference=pay_N1", "amount=499", "payment_mode=ONLINE"}
                                       << R"({"provider_reference":"pay_N1","amount":499.0,"provider":"ONLINE","paid_at":"2025-01-05T14:03:22.123","status":"U"})";
    }
    void aSaveSendsTheKindsBody()
    {
        QFETCH(QString, kind);
        QFETCH(Typing, typing);
        QFETCH(QString, body);
        const QString path = QStringLiteral("/api/accountant/") + kind;
        f.backend->on("POST", path, CannedReply::json(envelope(parsed(R"({"id":40})")), 201));
        AccountantAddSheet *s = openSheet(kind);
        QVERIFY(s);
        if (kind == u"refunds")
            QTRY_VERIFY(!s->isLoadingStudents());
        type(s, typing);
        QSignalSpy saved(s, &AccountantAddSheet::saveFinished);
        click(s->findChild<QPushButton *>(QStringLiteral("accountantSaveButton")));
        QTRY_VERIFY(last("POST", path));
        // Compared as text, so the order of the keys and the form of the numbers count too: 1500
        // in place of 1500.0 would fail.
        QCOMPARE(QString::fromUtf8(last("POST", path)->body), body);
        QTRY_VERIFY(!sheet());
        QCOMPARE(saved.count(), 1);
        // The tool screen loads again.
        QTRY_COMPARE(count("GET", path), 2);
        QCOMPARE(count("POST"), 1);
    }

    // Scrolled down a tool's list, the accountant adds a record: the list comes back from its
    // top, where the new record stands.
    void theListShowsItsTopAfterAnAdd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Typing>("typing");
        QTest::newRow("expense") << "expenses" << Typing{"title=Office stationery", "amount=1500", "payment_mode=UPI"};
        QTest::newRow("refund") << "refunds" << Typing{"title=Paid twice", "student_id=Aarav Sharma  Class 5  Due: Rs 1500", "amount=250"};
        QTest::newRow("cash closing") << "cash-closings" << Typing{"amount=12.50", "payment_mode=UPI"};
        QTest::newRow("payment match") << "payment-matches" << Typing{"provider_reference=pay_N1", "amount=499", "payment_mode=ONLINE"};
    }
    void theListShowsItsTopAfterAnAdd()
    {
        QFETCH(QString, kind);
        QFETCH(Typing, typing);
        const QString path = QStringLiteral("/api/accountant/") + kind;
        auto listed = std::make_shared<Json>(Json::array());
        // Thirty records are meant to overflow the list so that it can scroll. Their ids run from
        // 1 to 30, which leaves 99 free to mark the new record.
        for (int i = 1; i <= 30; ++i)
            listed->push_back(Json{{"id", i}, {"title", "Record " + std::to_string(i)}, {"amount", 100 + i}, {"status", "P"}});
        // Puts the new record at the front of the same list the GET route reads, so the reload
        // after the save finds it first.
        f.backend->on("POST", path, [listed](const RecordedRequest &) {
            listed->insert(listed->begin(), Json{{"id", 99}, {"title", "Newest"}, {"amount", 1}, {"status", "P"}});
            return CannedReply::json(envelope(parsed(R"({"id":99})")), 201);
        });
        AccountantToolScreen *tool = openTool(kind, listed);
        QVERIFY(tool);
        AccountRecordList *list = tool->list();
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        QTest::mouseClick(tool->addButton(), Qt::LeftButton);
        QTRY_VERIFY(sheet());
        if (kind == u"refunds")
            QTRY_VERIFY(!sheet()->isLoadingStudents());
        type(sheet(), typing);
        click(sheet()->findChild<QPushButton *>(QStringLiteral("accountantSaveButton")));
        QTRY_VERIFY(!sheet());
        // The sheet may close before the reload has answered, so this waits for the new record
        // itself. Its numeric id 99 is compared as text.
        QTRY_COMPARE(json::text(json::find(tool->records().front(), "id")), QStringLiteral("99"));
        // Events still queued after the new records arrive may move the list, so they run before
        // its place is read.
        QVERIFY(test::drainEvents());
        // Gives an empty text when the list stands at its top, otherwise the reason for the
        // failure message.
        const QString top = notAtTop(list);
        QVERIFY2(top.isEmpty(), qPrintable(top));
    }

    // The refund's students: loaded when the sheet opens, searched again; a word id is not
    // offered, a text id is; the chosen student stays chosen when a search no longer lists it.
    void theStudentSearch()
    {
        // Replaces the route of init() and has to come before the sheet opens, as opening it sends
        // the first request. The load without a search is held and answers with a page whose
        // students stand under "data"; a search answers at once with a plain array. Both shapes
        // must be read.
        f.backend->on("GET", kStudents, [](const RecordedRequest &r) {
            const QString search = r.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
            CannedReply reply = CannedReply::json(envelope(
                search.isEmpty()
                    ? parsed(R"({"data":[{"id":"17","name":"Aarav Sharma","class_name":"Class 5","due":1500},{"id":"seventeen","name":"Word Id"},{"id":21,"name":"Diya Patel"}],"current_page":1,"last_page":1})")
                    : parsed(R"([{"id":21,"name":"Diya Patel","class_name":"Class 2","due":300.5}])")));
            reply.held = search.isEmpty();
            return reply;
        });
        AccountantAddSheet *s = openSheet(QStringLiteral("refunds"));
        QVERIFY(s);
        QVERIFY(s->isLoadingStudents());
        auto *caption = s->findChild<QLabel *>(QStringLiteral("studentIdFieldCaption"));
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral("Loading students..."));
        QTRY_VERIFY(last("GET", kStudents));
        // Exactly one held reply means that opening the sheet sent one student request, not
        // several.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!s->isLoadingStudents());
        QCOMPARE(caption->text(), QStringLiteral("Student *"));
        QVERIFY(!last("GET", kStudents)->query.hasQueryItem(QStringLiteral("search")));
        auto *combo = s->findChild<QComboBox *>(QStringLiteral("studentIdField"));
        // "seventeen" is no number, so that student is left out. Diya has no class and no due yet:
        // the empty class leaves four blanks in a row and the due reads as 0.
        QCOMPARE(comboTexts(combo), (QStringList{"Aarav Sharma  Class 5  Due: Rs 1500", "Diya Patel    Due: Rs 0"}));

        // A student whose id is a number written as text is chosen; a search no longer lists it.
        combo->setCurrentIndex(0);
        QCOMPARE(s->entry().studentId, std::optional<qint64>(17));
        typeInto(s->findChild<QLineEdit *>(QStringLiteral("studentSearchField")), QStringLiteral(" Diya "));
        // Created after the first load has ended, so a count of 1 stands for the search started by
        // Enter alone.
        QSignalSpy loaded(s, &AccountantAddSheet::studentsLoaded);
        pressEnter(s->findChild<QLineEdit *>(QStringLiteral("studentSearchField")));
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(last("GET", kStudents)->query.queryItemValue(QStringLiteral("search")), QStringLiteral("Diya"));
        // Aarav is not in this reply but stays in front because he is chosen. Diya's entry is
        // replaced by the newer one, with her class and due.
        QCOMPARE(comboTexts(combo), (QStringList{"Aarav Sharma  Class 5  Due: Rs 1500", "Diya Patel  Class 2  Due: Rs 300.5"}));
        QCOMPARE(s->entry().studentId, std::optional<qint64>(17));

        // The search button sends the trimmed text.
        click(s->findChild<QPushButton *>(QStringLiteral("studentSearchButton")));
        QTRY_COMPARE(loaded.count(), 2);
        QCOMPARE(last("GET", kStudents)->rawQuery, QByteArray("search=Diya"));
    }

    void aFailedSearchKeepsTheList()
    {
        AccountantAddSheet *s = openSheet(QStringLiteral("refunds"));
        QVERIFY(s);
        QTRY_VERIFY(!s->isLoadingStudents());
        // Set only after the first load has ended, so there is a list of one student that the
        // failed search could lose.
        f.backend->on("GET", kStudents, CannedReply::json(parsed(R"({"success":false,"message":"Unable to load students"})"), 500));
        QSignalSpy loaded(s, &AccountantAddSheet::studentsLoaded);
        click(s->findChild<QPushButton *>(QStringLiteral("studentSearchButton")));
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toBool(), false);
        QCOMPARE(toastText(), QStringLiteral("Unable to load students"));
        QCOMPARE(comboTexts(s->findChild<QComboBox *>(QStringLiteral("studentIdField"))),
                 (QStringList{"Aarav Sharma  Class 5  Due: Rs 1500"}));
        QCOMPARE(s->findChild<QLabel *>(QStringLiteral("studentIdFieldCaption"))->text(), QStringLiteral("Student *"));
    }

    // A refused save shows its text; the sheet stays open with everything entered.
    void aFailedSaveKeepsTheSheet()
    {
        f.backend->on("POST", QStringLiteral("/api/accountant/expenses"),
                      CannedReply::json(parsed(R"({"success":false,"message":"The books for March are closed."})"), 422));
        AccountantAddSheet *s = openSheet(QStringLiteral("expenses"));
        QVERIFY(s);
        type(s, {QStringLiteral("title=Refill"), QStringLiteral("amount=5")});
        QSignalSpy saved(s, &AccountantAddSheet::saveFinished);
        auto *save = s->findChild<QPushButton *>(QStringLiteral("accountantSaveButton"));
        click(save);
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toBool(), false);
        QCOMPARE(toastText(), QStringLiteral("The books for March are closed."));
        // Compares the pointers, so a sheet closed and opened afresh would not pass for the one
        // that was filled in.
        QVERIFY(sheet() == s);
        QCOMPARE(s->form()->text("title"), QStringLiteral("Refill"));
        QCOMPARE(s->form()->text("amount"), QStringLiteral("5"));
        QTRY_VERIFY(save->isEnabled());
        QVERIFY(!s->form()->isBusy());
    }

    // While the save runs the sheet cannot be dismissed and "Save" sends nothing more.
    void aSavingSheetCannotBeDismissed()
    {
        CannedReply held = CannedReply::json(envelope(parsed(R"({"id":41})")), 201);
        // A held reply keeps the save running for as long as the checks below need it.
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/accountant/cash-closings"), held);
        AccountantAddSheet *s = openSheet(QStringLiteral("cash-closings"));
        QVERIFY(s);
        type(s, {QStringLiteral("amount=1800")});
        auto *save = s->findChild<QPushButton *>(QStringLiteral("accountantSaveButton"));
        click(save);
        QTRY_COMPARE(count("POST"), 1);
        QVERIFY(s->isSaving());
        const ModalHandle handle = modalNamed(f.navigator, QStringLiteral("accountantAddSheet"));
        QVERIFY(!handle.isDismissible());
        QTest::keyClick(s, Qt::Key_Escape);
        QVERIFY(handle.isOpen());
        QVERIFY(!save->isEnabled());
        // Goes straight to the form, past the disabled button, so the form too has to refuse a
        // second save.
        s->form()->submit();
        QVERIFY(!s->findChild<QWidget *>(QStringLiteral("accountantAddSheetClose"))->isEnabled());
        // Both the 1 here and the POST count at the end show that neither Escape nor the second
        // submit led to another request.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!handle.isOpen());
        QCOMPARE(count("POST"), 1);
    }
};

QTEST_MAIN(TestAccountantAddSheet)
#include "test_accountant_add_sheet.moc"
