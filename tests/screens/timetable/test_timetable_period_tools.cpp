// The period tools of the class timetable, driven from the screen as a manager would: the Row
// tool with its stored lists and the deletion of a row, the Column tool, editing and deleting a
// period, and "Create Period Table" with its name fields, regeneration and refusals.
#include "timetable_screen_support.h"

using namespace qb;
using namespace qb::test;
using namespace qb::test::timetableScreen;

// Drives the timetable screen with clicks and typed text, then checks what the user sees (rows,
// columns, toasts, open sheets), what was stored under the per-class preference keys and which
// requests the fake backend recorded. A test opens the screen first and then changes stored lists
// or replies, except where the first load itself needs other data. Replies marked as held stay
// open until they are released, which lets a test look at the state in the middle of a run.
// Confirmation dialogs take answers queued beforehand. Because the work ends later than the click,
// results are awaited with the QTRY macros, and a check that nothing was sent mostly follows a
// settled backend.
class TimetablePeriodToolsTest : public QObject, protected TimetableScreenHarness
{
    Q_OBJECT

private slots:
    // Dialogs is used through static calls, so without this an answer left unused by one test
    // could be taken by the next.
    void init() { Dialogs::reset(); }
    // QtTest runs this after each test function, also when a failed check has returned early from
    // it.
    void cleanup() { f.tearDown(); }

    // Goes through the three outcomes of a typed day name: refused as a duplicate, restored from
    // the hidden days, and added as a new last row.
    void theRowTool()
    {
        QVERIFY(openAs("admin"));
        // The key ends in the class id. Class 5 is the one shown; the list of class 6 is there to
        // prove that the work on class 5 leaves it alone.
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_5"), QStringList{"Saturday"});
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_6"), QStringList{"Friday"});
        // The stored lists are read again when the class is chosen again.
        click(f.find<QWidget>(QStringLiteral("timetableClassField")));
        ChoiceSheet *classes = nullptr;
        // The assignment sits inside the macro because the sheet may open later: the lookup is
        // repeated until it gives a pointer that is not null.
        QTRY_VERIFY((classes = f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet"))));
        // Item views take mouse events on their viewport, so the click goes there, to the centre
        // of row 0, which is class 5 again.
        QTest::mouseClick(classes->list()->viewport(), Qt::LeftButton, {}, classes->list()->visualRect(classes->list()->model()->index(0, 0)).center());
        QTRY_VERIFY(!screen->timetableDays().contains(QStringLiteral("Saturday")));

        click(f.find<QPushButton>(QStringLiteral("timetableRowTool")));
        QLineEdit *name = nullptr;
        // Waiting for the focus as well shows that the sheet puts the cursor in its field without
        // a click.
        QTRY_VERIFY((name = f.find<QLineEdit>(QStringLiteral("addRowDayField"))) && name->hasFocus());
        // "monday" differs from the existing "Monday" in letter case alone, so the refusal shows
        // that duplicates are found whatever the case.
        typeInto(name, QStringLiteral("monday"));
        click(f.find<QPushButton>(QStringLiteral("addRowButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("This row already exists"));
        QCOMPARE(toastKind(), QStringLiteral("refusal"));
        QVERIFY(f.navigator->overlay()->hasModal());

        // A hidden standard day comes back in its place, after Friday.
        auto *routine = f.find<QWidget>(QStringLiteral("addRowSheet"))->findChild<SaveRoutine *>();
        // Attached after the refused press, so the spy counts the changes of the successful one:
        // running turns true, then false, which makes two.
        QSignalSpy busy(routine, &SaveRoutine::runningChanged);
        typeInto(name, QStringLiteral(" saturday "));
        click(f.find<QPushButton>(QStringLiteral("addRowButton")));
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        QCOMPARE(busy.size(), 2);
        QCOMPARE(busy.at(0).at(0).toBool(), true);
        // Typed as " saturday ", the day loses its blanks, matches the hidden "Saturday" and shows
        // in the standard spelling, while the custom list below keeps the typed lower case.
        QCOMPARE(screen->timetableDays(), (QStringList{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_custom_days_5")).toStringList(), QStringList{"saturday"});
        // A missing key also reads as an empty list, so this holds whether the key was removed or
        // an empty list was stored.
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_hidden_days_5")).toStringList(), QStringList{});
        // Another class's lists stay as they were; nothing went to the backend.
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_hidden_days_6")).toStringList(), QStringList{"Friday"});
        // Asks for the key itself, since comparing the value could not tell a missing list from an
        // empty one.
        QVERIFY(!f.fake.preferences->values.contains(QStringLiteral("timetable_custom_days_6")));

        // A new day is added as typed, without the blanks, as the last row.
        QTRY_VERIFY(!f.find<QLineEdit>(QStringLiteral("addRowDayField")));
        // The wait above lets the first sheet's field go; otherwise the next lookup could find
        // that old field instead of the new one.
        click(f.find<QPushButton>(QStringLiteral("timetableRowTool")));
        QTRY_VERIFY((name = f.find<QLineEdit>(QStringLiteral("addRowDayField"))));
        typeInto(name, QStringLiteral("  Sunday "));
        // Return in the field submits the sheet just as its button does.
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        QCOMPARE(screen->timetableDays().constLast(), QStringLiteral("Sunday"));
        // Six standard days and Sunday make 7. Saturday counts once, although "saturday" is now in
        // the custom list too.
        QCOMPARE(screen->gridModel()->rowCount(), 7);
    }

    // When the preference write fails, the error text reaches the toast, the sheet stays open and
    // the grid gains no row, so the screen never shows a day that was not stored.
    void aFailedStoreShowsItsText()
    {
        QVERIFY(openAs("admin"));
        f.fake.preferences->failWrites = true;
        click(f.find<QPushButton>(QStringLiteral("timetableRowTool")));
        QLineEdit *name = nullptr;
        QTRY_VERIFY((name = f.find<QLineEdit>(QStringLiteral("addRowDayField"))));
        typeInto(name, QStringLiteral("Sunday"));
        click(f.find<QPushButton>(QStringLiteral("addRowButton")));
        QTRY_VERIFY(toastText().contains(QStringLiteral("write failed")));
        QVERIFY(f.navigator->overlay()->hasModal());
        QVERIFY(!screen->timetableDays().contains(QStringLiteral("Sunday")));
    }

    void deletingARow()
    {
        QVERIFY(openAs("admin"));
        // A custom list unrelated to Saturday, so that the end of the test can show that deleting
        // a row leaves it unchanged.
        f.fake.preferences->values.insert(QStringLiteral("timetable_custom_days_5"), QStringList{"Exam Day"});
        CannedReply held = CannedReply::json(envelopeOf(nullptr));
        // Holding the first reply freezes the run after one request, which is what makes the order
        // of the deletions visible below.
        held.held = true;
        f.backend->on("DELETE", QStringLiteral("/api/timetable/entries/12"), held);
        const int row = int(screen->gridModel()->days().indexOf(QStringLiteral("Saturday")));
        // Rows count from 0 at Monday, so Saturday is 5. A day that is not found would give -1 and
        // fail here rather than click a wrong heading.
        QCOMPARE(row, 5);

        // "Cancel" deletes nothing.
        Dialogs::preload(Dialogs::Answer::no());
        clickHeading(grid()->dayHeader(), row);
        // No pending answer means the question was really asked; settling then gives a wrongly
        // sent request time to arrive before the count of zero.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QVERIFY(f.backend->settle());
        QCOMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/12")), 0);

        // Queued before the click, because the dialog takes its answer when it is asked.
        Dialogs::preload(Dialogs::Answer::yes());
        clickHeading(grid()->dayHeader(), row);
        QTRY_COMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/12")), 1);
        const Dialogs::Asked asked = Dialogs::asked().constLast();
        QCOMPARE(asked.title, QStringLiteral("Delete Row"));
        QCOMPARE(asked.text, QStringLiteral("Delete Saturday row and remove all timetable entries saved under this day?"));
        // One at a time: the second waits for the first.
        QCOMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/13")), 0);
        // Counted while the first deletion is still held, so the reload that follows the run
        // cannot be in the number yet.
        const int periodsBefore = requestsFor("GET", QStringLiteral("/api/timetable/periods"));
        f.backend->releaseHeld();
        QTRY_COMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/13")), 1);
        // The day is hidden for this class only, and everything loads again.
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), periodsBefore + 1);
        QVERIFY(loaded());
        QCOMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/14")), 0);
        QCOMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/15")), 0);
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_hidden_days_5")).toStringList(), QStringList{"Saturday"});
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_custom_days_5")).toStringList(), QStringList{"Exam Day"});
        QVERIFY(!f.fake.preferences->values.contains(QStringLiteral("timetable_hidden_days_6")));
        // Hidden in any letter case: the lower-case entry (not deleted) makes no row either.
        QVERIFY(!timetable::containsDay(screen->timetableDays(), QStringLiteral("Saturday")));
    }

    // The first entry's refusal ends the run: the second entry is not requested, the day is not
    // stored as hidden and its row stays, so the user can still see what is left.
    void aFailedDeletionStopsThere()
    {
        QVERIFY(openAs("admin"));
        f.backend->on("DELETE", QStringLiteral("/api/timetable/entries/12"), CannedReply::json(Json{{"message", "Entry is locked"}}, 422));
        Dialogs::preload(Dialogs::Answer::yes());
        clickHeading(grid()->dayHeader(), 5);
        QTRY_COMPARE(toastText(), QStringLiteral("Entry is locked"));
        QCOMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/13")), 0);
        QVERIFY(!f.fake.preferences->values.contains(QStringLiteral("timetable_hidden_days_5")));
        QVERIFY(screen->timetableDays().contains(QStringLiteral("Saturday")));
    }

    // Covers the suggested values, the time check, the tidying of typed times and the guard
    // against sending twice.
    void addingAColumn()
    {
        QVERIFY(openAs("admin"));
        CannedReply held = CannedReply::json(envelopeOf(Json{{"id", 99}, {"created_at", "now"}}), 201);
        // Keeps the request running so that the second press falls in the middle of it.
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/timetable/periods"), held);
        click(f.find<QPushButton>(QStringLiteral("timetableColumnTool")));
        QTRY_VERIFY(periodSheet());
        TimetablePeriodSheet *sheet = periodSheet();
        QCOMPARE(sheet->mode(), TimetablePeriodSheet::Mode::add);
        // After Period 2 (08:40 to 09:20): the next number, 40 minutes from its end.
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Period 3"));
        QCOMPARE(sheet->startField()->text(), QStringLiteral("09:20"));
        QCOMPARE(sheet->endField()->text(), QStringLiteral("10:00"));
        // The start now equals the suggested end of 10:00. A period of no length is refused, and
        // no request goes out.
        typeInto(sheet->startField(), QStringLiteral("10:00"));
        click(sheet->saveButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Enter valid start/end time"));
        QCOMPARE(toastKind(), QStringLiteral("refusal"));
        QCOMPARE(requestsFor("POST", QStringLiteral("/api/timetable/periods")), 0);
        // Single digits are filled up and blanks dropped: "9:5" is sent as "09:05" and " 10:0 " as
        // "10:00".
        typeInto(sheet->startField(), QStringLiteral("9:5"));
        typeInto(sheet->endField(), QStringLiteral(" 10:0 "));
        click(sheet->saveButton());
        QTRY_COMPARE(requestsFor("POST", QStringLiteral("/api/timetable/periods")), 1);
        // A second press while the request runs sends nothing.
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        // Comparing the text of the body pins the order of the keys too. The sort order 3 follows
        // the two existing periods.
        QCOMPARE(QString::fromUtf8(f.lastTo(QStringLiteral("/api/timetable/periods"))->body),
                 QStringLiteral(R"({"name":"Period 3","start_time":"09:05","end_time":"10:00","sort_order":3,"class_id":5,)"
                                R"("class_name":"Class 5 - A"})"));
        const int reloads = requestsFor("GET", QStringLiteral("/api/timetable/periods"));
        f.backend->releaseHeld();
        QTRY_VERIFY(!periodSheet());
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), reloads + 1);
        // Counted again after the sheet has closed, so a second press that was merely queued
        // behind the first would show.
        QCOMPARE(requestsFor("POST", QStringLiteral("/api/timetable/periods")), 1);
    }

    // A refusal from the server leaves the typed name in the open sheet and the button usable for
    // another try, and adds no column.
    void aRefusedColumnKeepsItsSheet()
    {
        QVERIFY(openAs("admin"));
        f.backend->on("POST", QStringLiteral("/api/timetable/periods"),
                      CannedReply::json(Json{{"success", false}, {"message", "The name has already been taken."}}, 422));
        click(f.find<QPushButton>(QStringLiteral("timetableColumnTool")));
        QTRY_VERIFY(periodSheet());
        typeInto(periodSheet()->nameField(), QStringLiteral("Games"));
        click(periodSheet()->saveButton());
        QTRY_COMPARE(toastText(), QStringLiteral("The name has already been taken."));
        QVERIFY(periodSheet());
        QCOMPARE(periodSheet()->nameField()->text(), QStringLiteral("Games"));
        QVERIFY(periodSheet()->saveButton()->isEnabled());
        QCOMPARE(screen->gridModel()->columnCount(), 2);
    }

    // An edit sends the loaded record back whole, so a key the sheet does not show survives as it
    // came: the sort order stays the text "1", not a number.
    void editingAPeriod()
    {
        QVERIFY(openAs("admin"));
        clickHeading(grid()->periodHeader(), 0);
        QTRY_VERIFY(periodSheet());
        TimetablePeriodSheet *sheet = periodSheet();
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Period 1"));
        QCOMPARE(sheet->startField()->text(), QStringLiteral("08:00"));
        QCOMPARE(sheet->endField()->text(), QStringLiteral("08:40"));
        // Hours end at 23 and minutes at 59, so "25:99" is no time at all and nothing is sent.
        typeInto(sheet->endField(), QStringLiteral("25:99"));
        click(sheet->saveButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Enter valid start/end time"));
        QCOMPARE(requestsFor("PUT", QStringLiteral("/api/timetable/periods/1")), 0);
        typeInto(sheet->nameField(), QStringLiteral(" Assembly "));
        typeInto(sheet->endField(), QStringLiteral("8:45"));
        click(sheet->saveButton());
        QTRY_COMPARE(requestsFor("PUT", QStringLiteral("/api/timetable/periods/1")), 1);
        // The whole record as loaded, its three keys replaced.
        QCOMPARE(QString::fromUtf8(f.lastTo(QStringLiteral("/api/timetable/periods/1"))->body),
                 QStringLiteral(R"({"id":1,"name":"Assembly","start_time":"08:00","end_time":"08:45","sort_order":"1","class_id":5})"));
        QTRY_VERIFY(!periodSheet());
        QVERIFY(loaded());
    }

    // The entries are deleted one after another and the period last, so the column still exists
    // while its entries are being removed.
    void deletingAColumn()
    {
        QVERIFY(openAs("admin"));
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_5"), QStringList{"Saturday"});
        CannedReply held = CannedReply::json(envelopeOf(nullptr));
        held.held = true;
        f.backend->on("DELETE", QStringLiteral("/api/timetable/entries/13"), held);
        clickHeading(grid()->periodHeader(), 1);
        QTRY_VERIFY(periodSheet());
        Dialogs::preload(Dialogs::Answer::no());
        click(periodSheet()->deleteButton());
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QVERIFY(f.backend->settle());
        QVERIFY(sent("DELETE").isEmpty());
        QCOMPARE(Dialogs::asked().constLast().title, QStringLiteral("Delete Column"));
        QCOMPARE(Dialogs::asked().constLast().text,
                 QStringLiteral("Delete Period 2 column and remove entries saved under this period?"));

        Dialogs::preload(Dialogs::Answer::yes());
        // The same sheet is used again: answering no closed the question but not the sheet.
        click(periodSheet()->deleteButton());
        // With the reply for entry 13 held, exactly one deletion is out; the others follow after
        // its release.
        QTRY_COMPARE(sent("DELETE").size(), 1);
        QCOMPARE(sent("DELETE"), QStringList{"/api/timetable/entries/13"});
        f.backend->releaseHeld();
        // Every day's entry at the column's exact times (a hidden day's too), then the column.
        QTRY_COMPARE(sent("DELETE"), (QStringList{"/api/timetable/entries/13", "/api/timetable/entries/15",
                                                  "/api/timetable/periods/2"}));
        QTRY_VERIFY(!periodSheet());
        QVERIFY(loaded());
    }

    void theNameFieldsFollowTheTotal()
    {
        QVERIFY(openAs("admin"));
        TimetableGeneratorSheet *sheet = generator();
        QVERIFY(sheet);
        QCOMPARE(sheet->nameFields().size(), 8);
        typeInto(sheet->nameFields().at(1), QStringLiteral("Assembly"));
        typeInto(sheet->totalField(), QStringLiteral("25"));
        // A total above 20 is cut to 20 fields, so 25 gives 20.
        QCOMPARE(sheet->nameFields().size(), 20);
        QVERIFY(sheet->nameList()->height() <= 220);
        typeInto(sheet->totalField(), QStringLiteral("ab"));
        // Text that is no number counts as a total of 1. This shrinking also drops the second
        // field, and "Assembly" with it, so the next total of 3 brings back "Period 2".
        QCOMPARE(nameTexts(sheet), QStringList{"Period 1"});
        typeInto(sheet->totalField(), QStringLiteral("3"));
        QCOMPARE(nameTexts(sheet), (QStringList{"Period 1", "Period 2", "Period 3"}));
        typeInto(sheet->nameFields().at(2), QStringLiteral("Games"));
        // Typing over the selection takes the total from 3 straight to 4. A smaller value in
        // between would drop the third field and lose "Games".
        sheet->totalField()->setFocus();
        sheet->totalField()->selectAll();
        QTest::keyClicks(sheet->totalField(), QStringLiteral("4")); // typed over the selection
        QCOMPARE(nameTexts(sheet), (QStringList{"Period 1", "Period 2", "Games", "Period 4"}));
        // The checks come before anything is sent.
        typeInto(sheet->endField(), QStringLiteral("07:00"));
        click(sheet->createButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Enter valid start/end time"));
        QVERIFY(f.backend->settle());
        QVERIFY(sent("POST").isEmpty() && sent("PUT").isEmpty());
    }

    // Regenerating 8 periods as 6: 1 to 6 updated in place, 7 and 8 deleted, the hidden days
    // cleared; a period without a usable sort order and the second of a sort order stay.
    void regeneratingAClass()
    {
        // Set up by hand instead of through openAs, because the stored periods must be in place
        // before the screen opens and loads them.
        f.setUp();
        routes();
        Json stored = Json::array();
        // Ids 101 to 108 carry the sort orders 1 to 8. The room number is a key the generator does
        // not set, there to show that it is kept.
        for (int i = 1; i <= 8; ++i)
            stored.push_back(Json{{"id", 100 + i}, {"name", "Old " + std::to_string(i)}, {"start_time", "07:00"}, {"end_time", "07:30"},
                                  {"sort_order", i}, {"class_id", 6}, {"room_number", "R" + std::to_string(i)}});
        // Shares sort order 2 with period 102, which comes earlier in the list and is the one
        // updated.
        stored.push_back(Json{{"id", 120}, {"name", "Twin"}, {"sort_order", 2}, {"class_id", 6}, {"start_time", "09:00"}});
        stored.push_back(Json{{"id", 121}, {"name", "Loose"}, {"sort_order", "x"}, {"class_id", 6}});
        // Sort order 7 lies beyond the new total of 6, so this period would be deleted if the
        // class were not compared. It also makes class 5 the one shown at first.
        stored.push_back(Json{{"id", 130}, {"name", "Other class"}, {"sort_order", 7}, {"class_id", 5}});
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(stored)));
        // The periods that must stay get replies as well, so a wrong request to them would go
        // through and appear in the list of writes below.
        for (int id : {101, 102, 103, 104, 105, 106, 107, 108, 120, 121, 130}) {
            f.backend->on("PUT", QStringLiteral("/api/timetable/periods/%1").arg(id), CannedReply::json(envelopeOf(Json{{"id", id}, {"updated", true}})));
            f.backend->on("DELETE", QStringLiteral("/api/timetable/periods/%1").arg(id), CannedReply::json(envelopeOf(nullptr)));
        }
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        QCOMPARE(screen->selectedClassId().value_or(0), 5); // class 5 has a period of its own
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_6"), QStringList{"Saturday"});
        TimetableGeneratorSheet *sheet = generator();
        QVERIFY(sheet);
        // Another class than the one shown.
        click(sheet->classField());
        ChoiceSheet *classes = nullptr;
        QTRY_VERIFY((classes = f.find<ChoiceSheet>(QStringLiteral("generatorClassSheet"))));
        QTest::mouseClick(classes->list()->viewport(), Qt::LeftButton, {}, classes->list()->visualRect(classes->list()->model()->index(1, 0)).center());
        QTRY_COMPARE(sheet->classField()->value(), QStringLiteral("Class 5 - B"));
        typeInto(sheet->totalField(), QStringLiteral("6"));
        typeInto(sheet->nameFields().at(2), QStringLiteral(""));
        // Drops the requests made while loading, so that the list below starts with the press on
        // the create button.
        f.backend->clearRequests();
        click(sheet->createButton());
        QTRY_VERIFY(!f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet")));
        QStringList writes;
        for (const RecordedRequest &r : f.backend->requests()) {
            // Reads are left out because the reload at the end sends its own, and their place
            // among the writes does not matter here.
            if (r.method != "GET")
                writes << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        }
        QCOMPARE(writes, (QStringList{"PUT /api/timetable/periods/101", "PUT /api/timetable/periods/102", "PUT /api/timetable/periods/103",
                                      "PUT /api/timetable/periods/104", "PUT /api/timetable/periods/105", "PUT /api/timetable/periods/106",
                                      "DELETE /api/timetable/periods/107", "DELETE /api/timetable/periods/108"}));
        // In place: every other key kept, the new ones laid over them; an emptied name is the number.
        const RecordedRequest *third = f.lastTo(QStringLiteral("/api/timetable/periods/103"));
        QCOMPARE(QString::fromUtf8(third->body),
                 QStringLiteral(R"({"id":103,"name":"Period 3","start_time":"10:00","end_time":"11:00","sort_order":3,"class_id":6,)"
                                R"("room_number":"R3","class_name":"Class 5 - B"})"));
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_hidden_days_6")).toStringList(), QStringList{});
        // The grid shows the generated class and loads again.
        QCOMPARE(screen->selectedClassId().value_or(0), 6);
        // The class is compared before and after loading, since a reload that chose afresh could
        // go back to class 5.
        QVERIFY(loaded());
        QCOMPARE(screen->selectedClassId().value_or(0), 6);
    }

    // The first update is refused, so the run stops with that one request; the sheet stays open
    // and can be used again.
    void aRefusedTableEndsTheBusyState()
    {
        QVERIFY(openAs("admin"));
        f.backend->on("PUT", QStringLiteral("/api/timetable/periods/1"), CannedReply::json(Json{{"success", false}, {"message", "Locked period"}}, 422));
        TimetableGeneratorSheet *sheet = generator();
        QVERIFY(sheet);
        click(sheet->createButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Locked period"));
        QVERIFY(f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet")));
        // Awaited, because the toast may appear a moment before the busy state ends.
        QTRY_VERIFY(sheet->createButton()->isEnabled());
        QCOMPARE(sent("PUT"), QStringList{"/api/timetable/periods/1"});
        QVERIFY(f.backend->settle());
        // Class 5 has two periods and the sheet starts with eight names, so a run that went on
        // would have had new periods to create.
        QVERIFY(sent("POST").isEmpty());
    }
};

QB_TEST_MAIN(TimetablePeriodToolsTest)
#include "test_timetable_period_tools.moc"
