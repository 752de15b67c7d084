// The cell editor of the class timetable, opened from a cell of the grid as a manager would:
// saving, clearing and copying a cell, the custom period dialog, one write per press, a sheet
// closed during its save, refusals, copies without a choice, and adding a subject.
#include "timetable_screen_support.h"

using namespace qb;
using namespace qb::test;
using namespace qb::test::timetableScreen;

// Each case scripts the backend's replies, opens the screen, opens a cell with openCell(day row,
// period column) and presses the sheet's controls by object name. It then checks three things: the
// requests the backend recorded, the toast text, and whether cellSheet() still finds the sheet. A
// reply must be registered before the press that needs it. The QTRY_ checks poll because requests,
// toasts and closing sheets arrive through the event loop.
class TimetableCellEditorTest : public QObject, protected TimetableScreenHarness
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row as well as each plain case, so the rows
    // of a _data table do not share a fixture.
    void init() { Dialogs::reset(); }
    // Runs even when a check has returned early from the test, so the cases need no teardown on
    // their failure paths.
    void cleanup() { f.tearDown(); }

    void savingACell()
    {
        f.setUp();
        routes();
        // Registered after routes() and before openScreen(), so the two-subject list is in place
        // by the time the screen can ask for it.
        f.backend->on("GET", QStringLiteral("/api/subjects"),
                      CannedReply::json(envelopeOf(Json::array({Json{{"id", 1}, {"name", "Maths"}}, Json{{"id", 2}, {"name", "Science"}}}))));
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/11"), CannedReply::json(envelopeOf(Json{{"id", 11}})));
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(Json{{"id", 50}}), 201));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        // Monday, Period 1 holds "Maths" without ids: a custom label.
        openCell(0, 0);
        // A failed check inside openCell returns from openCell alone. Without this test the case
        // would run on and dereference tiles that were never found.
        if (QTest::currentTestFailed())
            return;
        auto *subject = f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"));
        QCOMPARE(subject->value(), QStringLiteral("Maths"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("cellClearButton")));
        click(subject);
        ChoiceSheet *choices = nullptr;
        // The assignment inside the check is repeated on each poll, so choices holds the sheet as
        // soon as it exists. The inner parentheses mark the assignment as intended.
        QTRY_VERIFY((choices = f.find<ChoiceSheet>(QStringLiteral("cellSubjectSheet"))));
        // Item views take mouse events on their viewport, and visualRect is in viewport
        // coordinates. Row 1 is the second subject served above, Science with id 2.
        QTest::mouseClick(choices->list()->viewport(), Qt::LeftButton, {}, choices->list()->visualRect(choices->list()->model()->index(1, 0)).center());
        QTRY_COMPARE(subject->value(), QStringLiteral("Science"));
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_COMPARE(requestsFor("PUT", QStringLiteral("/api/timetable/entries/11")), 1);
        // Compared as raw text, so key order is fixed too, along with a null teacher_id beside an
        // empty teacher_name. Picking Science replaced the bare label with a real id, 2.
        QCOMPARE(QString::fromUtf8(f.lastTo(QStringLiteral("/api/timetable/entries/11"))->body),
                 QStringLiteral(R"({"class_id":5,"class_name":"Class 5 - A","subject_id":2,"subject":"Science","teacher_id":null,)"
                                R"("teacher_name":"","weekday":"Monday","start_time":"08:00","end_time":"08:40"})"));
        QTRY_VERIFY(!cellSheet());
        QVERIFY(loaded());

        // An empty cell is created; a custom period clears the subject.
        openCell(1, 1);
        if (QTest::currentTestFailed())
            return;
        // Clear is offered for a filled cell, as checked above, and is absent here because
        // Tuesday's second period has no entry.
        QVERIFY(!f.find<QPushButton>(QStringLiteral("cellClearButton")));
        click(f.find<QPushButton>(QStringLiteral("cellAddPeriodButton")));
        TimetableCustomPeriodDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent"))));
        QTest::keyClicks(dialog->field(), QStringLiteral(" Assembly "));
        // The field holds " Assembly " with its spaces, yet chip 1, "Assembly", is checked: the
        // match ignores surrounding blanks. The tile below shows the trimmed text.
        QVERIFY(dialog->chip(1)->isChecked());
        click(dialog->applyButton());
        QTRY_COMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Assembly"));
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_COMPARE(requestsFor("POST", QStringLiteral("/api/timetable/entries")), 1);
        Json created;
        // Each POST overwrites the one before, so created ends as the latest. If there were none
        // it would stay null and the comparisons below would fail.
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method == "POST")
                created = r.json();
        }
        QCOMPARE(created["subject"], Json("Assembly"));
        // A custom period travels as plain text with a null id, unlike the picked subject above,
        // which sent both id and name.
        QCOMPARE(created["subject_id"], Json(nullptr));
        QCOMPARE(created["weekday"], Json("Tuesday"));
        QTRY_VERIFY(!cellSheet());
    }

    void clearingAndCopyingACell()
    {
        QVERIFY(openAs("admin"));
        openCell(0, 0);
        if (QTest::currentTestFailed())
            return;
        click(f.find<QPushButton>(QStringLiteral("cellClearButton")));
        QTRY_COMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/11")), 1);
        QTRY_VERIFY(!cellSheet());
        QVERIFY(loaded());

        // Saturday is the last row: no next day.
        openCell(5, 1);
        if (QTest::currentTestFailed())
            return;
        click(f.find<QPushButton>(QStringLiteral("cellNextDayButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("No next day available"));
        QVERIFY(cellSheet());
        // The refused copy left the sheet open, so it is closed by hand through the newest modal.
        // The cell can then be opened afresh for the full-week copy.
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!cellSheet());

        // Full week writes every row, its own included (Saturday's existing entry updated).
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(Json{{"id", 60}}), 201));
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/13"), CannedReply::json(envelopeOf(Json{{"id", 13}})));
        openCell(5, 1);
        if (QTest::currentTestFailed())
            return;
        // Drops the requests made while opening, so the list below starts with the copy's own
        // writes.
        f.backend->clearRequests();
        click(f.find<QPushButton>(QStringLiteral("cellFullWeekButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Duplicated to full week"));
        QStringList writes;
        for (const RecordedRequest &r : f.backend->requests()) {
            // Reads are skipped because they carry no weekday and are not part of the copy.
            if (r.method != "GET")
                writes << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.json()["weekday"].get<std::string>().c_str();
        }
        // The order is that of the week although the copy started from its last day. Monday to
        // Friday have nothing in this period and are created, while Saturday already holds entry
        // 13 and is updated.
        QCOMPARE(writes, (QStringList{"POST Monday", "POST Tuesday", "POST Wednesday", "POST Thursday", "POST Friday", "PUT Saturday"}));
    }

    void theCustomPeriodDialog()
    {
        QVERIFY(openAs("admin"));
        openCell(1, 1);
        if (QTest::currentTestFailed())
            return;
        click(f.find<QPushButton>(QStringLiteral("cellAddPeriodButton")));
        TimetableCustomPeriodDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent"))));
        QTRY_VERIFY(dialog->field()->hasFocus());
        QStringList chips;
        // The loop ends at the first index for which chip() gives null, so an added, missing or
        // reordered chip fails the comparison below.
        for (int i = 0; dialog->chip(i); ++i)
            chips << dialog->chip(i)->text();
        QCOMPARE(chips, (QStringList{"Lunch Break", "Assembly", "Recess", "Library", "Sports / PT", "Zero Period", "Activity Period",
                                     "Study Hall", "Club Activity", "Moral Science", "Free Period"}));
        // Apply does nothing while the field is blank.
        QTest::keyClicks(dialog->field(), QStringLiteral("   "));
        click(dialog->applyButton());
        QVERIFY(f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent")));
        // A chip fills the field and shows selected; typing on unselects it.
        click(dialog->chip(3));
        // The exact match also shows that the chip replaced the three blanks typed earlier instead
        // of adding to them.
        QCOMPARE(dialog->field()->text(), QStringLiteral("Library"));
        QVERIFY(dialog->chip(3)->isChecked());
        // The text becomes "Library Hour", which equals no chip's label, so a chip is selected by
        // its whole text and not by a prefix.
        QTest::keyClicks(dialog->field(), QStringLiteral(" Hour"));
        QVERIFY(!dialog->chip(3)->isChecked());
        click(f.find<QPushButton>(QStringLiteral("customPeriodCancel")));
        // Waiting for the old dialog to go matters for the second opening: the lookup by name
        // could otherwise return the one being closed.
        QTRY_VERIFY(!f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent")));
        // "Subject" is what the tile shows with nothing chosen, so the cancelled "Library Hour"
        // never reached the cell.
        QCOMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Subject"));
        // Applied: the label replaces the subject, the teacher stays.
        click(f.find<QPushButton>(QStringLiteral("cellAddPeriodButton")));
        QTRY_VERIFY((dialog = f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent"))));
        click(dialog->chip(0));
        click(dialog->applyButton());
        QTRY_COMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Lunch Break"));
    }

    void aSecondPressSendsNothing_data()
    {
        QTest::addColumn<QString>("button");
        // The number of requests one press should cause: one for Save or Next Day, six for Full
        // Week from Monday to Saturday.
        QTest::addColumn<int>("writes");
        QTest::newRow("Save") << "cellSaveButton" << 1;
        QTest::newRow("Next Day") << "cellNextDayButton" << 1;
        QTest::newRow("Full Week") << "cellFullWeekButton" << 6;
    }
    void aSecondPressSendsNothing()
    {
        QFETCH(QString, button);
        QFETCH(int, writes);
        QVERIFY(openAs("admin"));
        CannedReply held = CannedReply::json(envelopeOf(Json{{"id", 70}}), 201);
        // A held reply stays unanswered until releaseHeld(), which freezes the sheet in its busy
        // state for as long as the checks need.
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"), held);
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/11"), held);
        // Full Week from Monday's first period updates entry 11, creates Tuesday to Friday, then
        // updates Saturday's entry 12. All three routes must therefore be held for the copy to
        // stop at every step.
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/12"), held);
        openCell(0, 0);
        if (QTest::currentTestFailed())
            return;
        f.backend->clearRequests();
        auto *pressed = f.find<QPushButton>(button);
        click(pressed);
        // The log was emptied just before the press, so a count of 1 means the first write is out
        // and waiting.
        QTRY_COMPARE(f.backend->count(), 1);
        // Busy: every button and field is inert, a second press sends nothing.
        QVERIFY(!pressed->isEnabled());
        QTest::mouseClick(pressed, Qt::LeftButton);
        QVERIFY(!f.find<QPushButton>(QStringLiteral("cellSaveButton"))->isEnabled());
        // The copies go one after another: each release lets exactly one more through.
        for (int sent = 1; sent <= writes; ++sent) {
            QTRY_COMPARE(f.backend->count(), sent);
            QCOMPARE(f.backend->releaseHeld(), 1);
        }
        QTRY_VERIFY(!cellSheet());
        // Here sent() is the harness function again. Writes are counted by method because the
        // total may include reads made after the sheet closes.
        QCOMPARE(int(sent("POST").size() + sent("PUT").size()), writes);
    }

    void closingTheSheetDuringASaveChangesNothing()
    {
        QVERIFY(openAs("admin"));
        // The reply's subject differs from the cell's "Maths", so applying it would show up in the
        // comparison of entries below.
        CannedReply held = CannedReply::json(envelopeOf(Json{{"id", 11}, {"subject", "Changed"}}));
        held.held = true;
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/11"), held);
        openCell(0, 0);
        if (QTest::currentTestFailed())
            return;
        // A copy, not a reference: it has to keep the entries as they were before the save.
        const std::vector<Json> before = screen->entries();
        f.backend->clearRequests();
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_COMPARE(f.backend->count(), 1);
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!cellSheet());
        QCOMPARE(f.backend->releaseHeld(), 1);
        // Every reply in flight answered (the app's network managers are the application's children).
        QVERIFY(QTest::qWaitFor([] { return qApp->findChildren<QNetworkReply *>().isEmpty(); }));
        QCOMPARE(screen->entries(), before);
        QCOMPARE(sent("GET"), QStringList{});
        // An abandoned save must not leave the page showing as loading either.
        QVERIFY(!screen->page()->isLoading());
    }

    void aRefusalKeepsTheSheet()
    {
        QVERIFY(openAs("admin"));
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/11"),
                      CannedReply::json(Json{{"success", false}, {"message", "This teacher already has Class 5 - B on Monday at 08:00."}}, 422));
        openCell(0, 0);
        if (QTest::currentTestFailed())
            return;
        auto *teacher = f.find<TimetablePickerTile>(QStringLiteral("cellTeacherField"));
        click(teacher);
        QTRY_VERIFY(f.find<ChoiceSheet>(QStringLiteral("cellTeacherSheet")));
        pickRow(f.find<ChoiceSheet>(QStringLiteral("cellTeacherSheet")), 0);
        QTRY_COMPARE(teacher->value(), QStringLiteral("Priya Verma"));
        f.backend->clearRequests();
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("This teacher already has Class 5 - B on Monday at 08:00."));
        QVERIFY(cellSheet());
        // The button comes back after the refusal, so the user can correct the choice and save
        // again.
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("cellSaveButton"))->isEnabled());
        QCOMPARE(teacher->value(), QStringLiteral("Priya Verma"));
        QCOMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Maths"));
        // A refused save changed nothing on the server, so no reload is expected.
        QCOMPARE(sent("GET"), QStringList{});

        // A refused Clear keeps the entry and the sheet.
        f.backend->on("DELETE", QStringLiteral("/api/timetable/entries/11"),
                      CannedReply::json(Json{{"success", false}, {"message", "Entry is locked"}}, 422));
        click(f.find<QPushButton>(QStringLiteral("cellClearButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Entry is locked"));
        QVERIFY(cellSheet());
        // Looks in the screen's own entries, not the sheet: class 5, Monday, first period must
        // still hold its entry after the refused delete.
        QVERIFY(timetable::entryFor(screen->entries(), 5, QStringLiteral("Monday"), screen->gridModel()->periods()[0]));
    }

    void copiesWithNothingChosen_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Next Day") << "cellNextDayButton";
        QTest::newRow("Full Week") << "cellFullWeekButton";
    }
    void copiesWithNothingChosen()
    {
        QFETCH(QString, button);
        QVERIFY(openAs("admin"));
        openCell(1, 1);
        if (QTest::currentTestFailed())
            return;
        f.backend->clearRequests();
        click(f.find<QPushButton>(button));
        QTRY_COMPARE(toastText(), QStringLiteral("Select subject, period name, or teacher first"));
        QCOMPARE(toastKind(), QStringLiteral("refusal"));
        QVERIFY(cellSheet());
        // A count of zero straight after the press would prove little, so the backend is left to
        // settle before counting.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.backend->count(), 0);
    }

    void fullWeekOverACustomDay()
    {
        f.setUp();
        routes();
        // The key ends in 5, the class id seen in the saved bodies. It is stored before the screen
        // opens so that the extra day is there when the grid is built.
        f.fake.preferences->values.insert(QStringLiteral("timetable_custom_days_5"), QStringList{"Exam Day"});
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(Json{{"id", 60}}), 201));
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/11"), CannedReply::json(envelopeOf(Json{{"id", 11}})));
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/12"), CannedReply::json(envelopeOf(Json{{"id", 12}})));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        openCell(0, 0);
        if (QTest::currentTestFailed())
            return;
        f.backend->clearRequests();
        click(f.find<QPushButton>(QStringLiteral("cellFullWeekButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Duplicated to full week"));
        QStringList writes;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method != "GET")
                writes << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.json()["weekday"].get<std::string>().c_str() + QLatin1Char(' ')
                              + r.json()["start_time"].get<std::string>().c_str();
        }
        // Seven writes: the custom day comes after Saturday and is created like any empty day. The
        // start time is listed to show that every copy stays in the 08:00 period.
        QCOMPARE(writes, (QStringList{"PUT Monday 08:00", "POST Tuesday 08:00", "POST Wednesday 08:00", "POST Thursday 08:00",
                                      "POST Friday 08:00", "PUT Saturday 08:00", "POST Exam Day 08:00"}));
        QTRY_VERIFY(!cellSheet());
        QVERIFY(loaded());
    }

    // "Add New Subject" posts the typed name while the dialog stays open: a refusal shows in
    // the dialog, which keeps the name; the created subject closes it and fills the cell.
    void addingASubject_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("refusal"); // empty: created
        // The refusal text does two jobs: when empty it selects the success path, otherwise it is
        // the exact message expected in the dialog.
        QTest::newRow("created") << 201 << "";
        QTest::newRow("refused") << 422 << "The subject name has already been taken.";
        QTest::newRow("a server failure") << 500 << "The server could not add the subject.";
    }
    void addingASubject()
    {
        QFETCH(int, status);
        QFETCH(QString, refusal);
        QVERIFY(openAs("admin"));
        f.backend->on("POST", QStringLiteral("/api/subjects"),
                      refusal.isEmpty() ? CannedReply::json(envelopeOf(Json{{"id", 3}, {"name", "Music"}}), status)
                                        : CannedReply::json(Json{{"success", false}, {"message", refusal.toStdString()}}, status));
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(Json{{"id", 61}}), 201));
        openCell(1, 1);
        if (QTest::currentTestFailed())
            return;
        // Kept so that the refused rows can show the tile is unchanged.
        const QString before = f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value();
        click(f.find<QPushButton>(QStringLiteral("cellAddSubjectButton")));
        QLineEdit *name = nullptr;
        // The visibility test runs only once the lookup has succeeded, so a missing field is
        // polled for and not dereferenced.
        QTRY_VERIFY((name = f.find<QLineEdit>(QStringLiteral("addSubjectName"))) && name->isVisible());
        typeInto(name, QStringLiteral(" Music "));
        click(f.find<QPushButton>(QStringLiteral("addSubjectAdd")));
        QTRY_COMPARE(requestsFor("POST", QStringLiteral("/api/subjects")), 1);
        // The name is trimmed for the request. The whole body is compared, so an extra key would
        // fail too.
        QCOMPARE(f.lastTo(QStringLiteral("/api/subjects"))->json(), Json({{"name", "Music"}}));
        if (!refusal.isEmpty()) {
            QLabel *error = nullptr;
            QTRY_VERIFY((error = f.find<QLabel>(QStringLiteral("addSubjectError"))) && error->isVisible());
            QCOMPARE(error->text(), refusal);
            QVERIFY(f.find<QLineEdit>(QStringLiteral("addSubjectName"))->isVisible());
            // Trimming applies to the request alone: the field keeps " Music " as typed, ready to
            // be corrected.
            QCOMPARE(f.find<QLineEdit>(QStringLiteral("addSubjectName"))->text(), QStringLiteral(" Music "));
            QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("addSubjectAdd"))->isEnabled());
            QCOMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), before);
            // Cancel closes just the dialog; the cell sheet beneath it stays open.
            click(f.find<QPushButton>(QStringLiteral("addSubjectCancel")));
            QTRY_VERIFY(!f.find<QLineEdit>(QStringLiteral("addSubjectName")));
            QVERIFY(cellSheet());
            return;
        }
        QTRY_VERIFY(!f.find<QLineEdit>(QStringLiteral("addSubjectName")));
        QTRY_COMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Music"));
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_COMPARE(requestsFor("POST", QStringLiteral("/api/timetable/entries")), 1);
        // The id comes from the reply to the subject POST, so the new subject is saved as a real
        // one and not as a custom label with a null id.
        QCOMPARE(lastWrite()["subject_id"], Json(3));
        QCOMPARE(lastWrite()["subject"], Json("Music"));
    }
};

// The .moc include that follows is needed because a Q_OBJECT class declared in a .cpp file must
// have its generated meta-object code compiled in that same file.
QB_TEST_MAIN(TimetableCellEditorTest)
#include "test_timetable_cell_editor.moc"
