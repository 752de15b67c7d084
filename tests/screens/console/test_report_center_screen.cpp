// The report centre against the loopback backend, driven as a user would: each card's run
// (classes, dialog, report request, printed document), the fee rows of one class, the
// attendance card without classes, cancelling, a failure, the loading layer taking clicks,
// the class pickers and the payroll card; and the class and period labels.
#include "screens/console/report_center_screen.h"
#include "screens/console/report_filter_dialog.h"
#include "core/async.h"
#include "screens/screen_fixture.h"
#include "support/environment.h"
#include "support/pdf_tools.h"
#include "widgets/busy_layer.h"
#include "widgets/elided_label.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

using namespace qb;
using namespace qb::test;

// Lets Json serve as a QTest column type in classLabel_data(). The macro has to stand at global
// scope, before the type's first use with QFETCH or addColumn.
Q_DECLARE_METATYPE(qb::Json)

namespace {

const QString kClasses = QStringLiteral("/api/meta/classes");
const QString kStrength = QStringLiteral("/api/reports/student-strength");
const QString kAttendance = QStringLiteral("/api/reports/attendance");
const QString kFees = QStringLiteral("/api/reports/fee-defaulters");

// Three spellings of a class as the backend may send them: the section under "section_name", the
// name under "class_name" with a blank section, and the plain pair. They become "Grade 5 - A",
// "Grade 6" and "Nursery - B", the labels the cases pick by.
Json classList()
{
    return Json::array({Json{{"id", 5}, {"name", "Grade 5"}, {"section_name", "A"}},
                        Json{{"id", 6}, {"class_name", "Grade 6"}, {"section", " "}},
                        Json{{"id", 7}, {"name", "Nursery"}, {"section", "B"}}});
}

} // namespace

// Runs the report centre against canned replies: init() opens the screen as an admin with three
// classes, and a case replaces the replies it cares about before it clicks a card. A run then asks
// for the classes, shows a dialog, asks for the report, then for the logo, and prints; the cases
// stop it at different points. What was requested is read from the loopback backend and what was
// printed from the fake printer, and isLoading() marks the span of the run.
class TestReportCenterScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    QTemporaryDir m_dir;

    // Null when another page is current, so it may be used only while the report centre is on top.
    ReportCenterScreen *screen() const { return qobject_cast<ReportCenterScreen *>(f.navigator->currentPage()); }
    ModalHandle modal(const QString &name) const { return modalNamed(f.navigator, name); }
    template <typename T>
    T *inModal(const QString &modalName, const QString &child) const
    {
        // The handle is fetched afresh each time; a modal that is closed or has no content gives
        // null.
        const ModalHandle handle = modal(modalName);
        return handle.isValid() && handle.content() ? handle.content()->findChild<T *>(child) : nullptr;
    }

    // Registering the path again replaces the earlier reply, so a case can override the list from
    // init() as long as it does so before clicking a card.
    void serveClasses(const Json &classes)
    {
        f.backend->on("GET", kClasses, CannedReply::json(envelope(classes)));
    }

    // Clicks as a user would, on whatever is drawn at that point of target (its centre when
    // none is given).
    static void clickAt(QWidget *target, std::optional<QPoint> point = std::nullopt)
    {
        QWidget *top = target->window();
        const QPoint at = top->mapFromGlobal(target->mapToGlobal(point.value_or(target->rect().center())));
        // The click goes to the topmost widget at that point and not straight to target. If the
        // busy layer covers a card the layer gets it, and layerTakesClicksDuringRun() depends on
        // this.
        QWidget *hit = top->childAt(at);
        QVERIFY(hit);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(top, at));
    }
    void clickCard(const QString &name) { clickAt(f.find<QWidget>(name)); }

    // The text of what the fake printer received last.
    QString printedText(int page = 0)
    {
        // The two placeholder texts keep "nothing printed" and "could not be written" apart in a
        // failure message.
        if (f.fake.printer->documents.isEmpty())
            return QStringLiteral("<nothing printed>");
        const QString path = m_dir.filePath(QStringLiteral("printed.pdf"));
        if (!writeBytes(path, f.fake.printer->documents.last()))
            return QStringLiteral("<not written>");
        return pdfText(path, page);
    }

    // Goes through the picker of whichever report dialog is open, clicks the row with this exact
    // label and returns when the sheet has closed and the field shows the choice.
    void pickClassRow(const QString &label)
    {
        QPushButton *field = nullptr;
        for (const QString &dialog : {QStringLiteral("reportFilterDialog"), QStringLiteral("attendanceOptionsDialog")})
            if (!field)
                field = inModal<QPushButton>(dialog, QStringLiteral("reportClassField"));
        QVERIFY(field);
        field->click();
        QTRY_VERIFY(modal(QStringLiteral("reportClassSheet")).isValid());
        auto *list = inModal<QListView>(QStringLiteral("reportClassSheet"), QStringLiteral("reportClassList"));
        QVERIFY(list);
        // All exact matches are asked for and one is demanded, so a label that occurs twice is
        // noticed instead of the first being taken.
        const QModelIndexList found = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, label, -1, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // Once the sheet is laid out, the row is where the user sees it.
        QTRY_VERIFY(list->isVisible() && list->viewport()->rect().contains(list->visualRect(found.first())));
        clickAt(list->viewport(), list->visualRect(found.first()).center());
        // The choice is read only after the sheet is gone, when the dialog has had its result.
        QTRY_VERIFY(!modal(QStringLiteral("reportClassSheet")).isValid());
        // The modal is found from the field itself, so the same line serves both dialogs.
        auto *dialog = qobject_cast<ReportFilterDialog *>(Overlay::handleOf(field).content());
        QTRY_COMPARE(dialog->classFieldText(), label);
    }

    // A sheet that is not open also yields an empty list, so callers make sure first that it is
    // there.
    QStringList pickerRows() const
    {
        QStringList rows;
        if (auto *list = inModal<QListView>(QStringLiteral("reportClassSheet"), QStringLiteral("reportClassList")))
            for (int i = 0; i < list->model()->rowCount(); ++i)
                rows << list->model()->index(i, 0).data().toString();
        return rows;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        f.setUp();
        // Fixes "today" in March 2025. The "this month" labels, the preselected month and the year
        // in "Full year (2025)" follow from it.
        f.fake.clock->current = QDateTime(QDate(2025, 3, 5), QTime(10, 0));
        // The school's logo is missing on the server (404) unless a test serves it: each run
        // then prints without it.
        Json user = backendUser("admin");
        user["school_logo_url"] = "/uploads/school/logo.png";
        f.auth = f.signedIn(nullptr, false, user);
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/reports"), [auth] { return new ReportCenterScreen(auth); }));
        f.navigator->addRoute(QStringLiteral("/payroll"), [](const RouteSettings &) { return standIn(QStringLiteral("/payroll")); });
        // Early enough although the screen is already open, because the classes are asked for when
        // a report card is clicked.
        serveClasses(classList());
    }
    void cleanup() { f.tearDown(); }

    void classLabel_data()
    {
        QTest::addColumn<Json>("klass");
        QTest::addColumn<QString>("label");
        QTest::newRow("name and section") << Json{{"name", "Grade 5"}, {"section", "A"}} << "Grade 5 - A";
        QTest::newRow("section_name alias") << Json{{"name", "Grade 5"}, {"section_name", "A"}} << "Grade 5 - A";
        QTest::newRow("blank section") << Json{{"name", "Grade 5"}, {"section", "  "}} << "Grade 5";
        QTest::newRow("section trimmed") << Json{{"name", "Grade 5"}, {"section", " B "}} << "Grade 5 - B";
        QTest::newRow("class_name alias") << Json{{"class_name", "LKG"}} << "LKG";
        // Without a name the word "Class" takes its place, and the section is still added.
        QTest::newRow("no name") << Json{{"section", "C"}} << "Class - C";
        // A name that is a JSON number is turned into text: 7 with section A gives "7 - A".
        QTest::newRow("number name") << Json{{"name", 7}, {"section", "A"}} << "7 - A";
        // When both keys are present "section" wins, so "Z" is not used.
        QTest::newRow("section beats section_name") << Json{{"name", "X"}, {"section", "A"}, {"section_name", "Z"}} << "X - A";
    }
    void classLabel()
    {
        QFETCH(Json, klass);
        QFETCH(QString, label);
        // The label function is static and works on the JSON alone, so no dialog has to be opened.
        QCOMPARE(ReportCenterScreen::classLabel(klass), label);
    }

    void periodLabel_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("label");
        // "all" takes its year from the fake clock; a single month is shown without a year.
        QTest::newRow("full year") << "all" << "Full year (2025)";
        QTest::newRow("January") << "1" << "January";
        QTest::newRow("December") << "12" << "December";
        // A month that cannot be read falls back to the clock's month, March, and so does 13 in
        // the next row, which is a number but no month.
        QTest::newRow("not a number: this month") << "spring" << "March";
        QTest::newRow("out of range: this month") << "13" << "March";
    }
    void periodLabel()
    {
        QFETCH(QString, month);
        QFETCH(QString, label);
        QCOMPARE(ReportCenterScreen::periodLabel(month), label);
    }

    // The strength card: a class and a month picked, the request with both, the document
    // printed with the chosen labels.
    void strengthRun()
    {
        f.backend->on("GET", kStrength,
                      CannedReply::json(envelope(Json{{"total", 31},
                                                      {"classes", Json::array({Json{{"class_name", "Grade 5 - A"},
                                                                                    {"total", 30}, {"male", 16}, {"female", 14}}})}})));
        clickCard(QStringLiteral("studentStrengthCard"));
        QTRY_VERIFY(modal(QStringLiteral("reportFilterDialog")).isValid());
        // The loading state begins with the click and lasts while the dialog is open, not just
        // during the requests.
        QVERIFY(screen()->isLoading());
        QCOMPARE(inModal<QLabel>(QStringLiteral("reportFilterDialog"), QStringLiteral("reportDialogTitle"))->text(),
                 QStringLiteral("Student strength report"));
        auto *dialog = qobject_cast<ReportFilterDialog *>(modal(QStringLiteral("reportFilterDialog")).content());
        QCOMPARE(dialog->classFieldText(), QStringLiteral("All classes"));
        auto *period = inModal<QComboBox>(QStringLiteral("reportFilterDialog"), QStringLiteral("reportPeriod"));
        QCOMPARE(period->currentText(), QStringLiteral("Full year (2025)"));
        // "Full year" at index 0 and twelve months after it make 13 entries, so the index of a
        // month equals its number and index 12 is December.
        QCOMPARE(period->count(), 13);
        QCOMPARE(period->itemText(12), QStringLiteral("December"));

        pickClassRow(QStringLiteral("Grade 5 - A"));
        QCOMPARE(dialog->classFieldText(), QStringLiteral("Grade 5 - A"));
        // Index 3 is March and reaches the request below as "month=3".
        period->setCurrentIndex(3);
        inModal<QPushButton>(QStringLiteral("reportFilterDialog"), QStringLiteral("reportGenerate"))->click();

        QTRY_COMPARE(f.fake.printer->jobs, QStringList{"Document"});
        // The job can reach the printer before the run has ended, so the end is awaited separately
        // before the layer is checked.
        QTRY_VERIFY(!screen()->isLoading());
        QCOMPARE(f.lastTo(kStrength)->query.toString(), QStringLiteral("class_id=5&month=3"));
        // The logo was asked for after the report, and its 404 only left it out.
        QCOMPARE(f.requestsTo(QStringLiteral("/uploads/school/logo.png")), 1);
        const QString text = printedText();
        QVERIFY2(text.contains(QStringLiteral("Grade 5 - A | March")), qPrintable(text));
        // The row number, the class, 30 in total, 16 male, 14 female, and a last column of 0 for a
        // figure the reply does not give.
        QVERIFY(text.contains(QStringLiteral("1 Grade 5 - A 30 16 14 0")));
        QVERIFY(!f.find<BusyLayer>(QStringLiteral("busyLayer"))->isVisible());
    }

    // "All classes" and the full year: no class in the query, and the subtitle says so.
    void allClassesFullYear()
    {
        f.backend->on("GET", kStrength, CannedReply::json(envelope(Json{{"classes", Json::array()}, {"total", 0}})));
        clickCard(QStringLiteral("studentStrengthCard"));
        QTRY_VERIFY(modal(QStringLiteral("reportFilterDialog")).isValid());
        inModal<QPushButton>(QStringLiteral("reportFilterDialog"), QStringLiteral("reportGenerate"))->click();
        QTRY_COMPARE(f.fake.printer->jobs.size(), 1);
        // "All classes" leaves class_id out of the query altogether; the full year is sent as
        // "all".
        QCOMPARE(f.lastTo(kStrength)->query.toString(), QStringLiteral("month=all"));
        const QString text = printedText();
        QVERIFY2(text.contains(QStringLiteral("All classes | Full year (2025)")), qPrintable(text));
        // An empty report is still printed, with this sentence in place of the rows.
        QVERIFY(text.contains(QStringLiteral("No class strength data found.")));
    }

    // The fee report of one class keeps only that class's rows, even when the backend answers
    // others and rows without a class.
    void feeRowsOfOneClass()
    {
        // The rows differ in how they name their class: the number 5, the text "6", none, and the
        // text "5". Ids must compare equal whether number or text, so Diya Nair and Ira Das stay
        // and the other two go.
        const Json rows = Json::array({Json{{"student_name", "Diya Nair"}, {"class_id", 5}, {"class_name", "Grade 5"}, {"pending_amount", 1500}},
                                       Json{{"student_name", "Kabir Rao"}, {"class_id", "6"}, {"pending_amount", 900}},
                                       Json{{"student_name", "Loose Row"}, {"pending_amount", 300}},
                                       Json{{"student_name", "Ira Das"}, {"class_id", "5"}, {"total_due", "250"}}});
        f.backend->on("GET", kFees, CannedReply::json(envelope(rows)));
        clickCard(QStringLiteral("feeCollectionCard"));
        QTRY_VERIFY(modal(QStringLiteral("reportFilterDialog")).isValid());
        QCOMPARE(inModal<QLabel>(QStringLiteral("reportFilterDialog"), QStringLiteral("reportDialogTitle"))->text(),
                 QStringLiteral("Fee collection report"));
        pickClassRow(QStringLiteral("Grade 5 - A"));
        inModal<QPushButton>(QStringLiteral("reportFilterDialog"), QStringLiteral("reportGenerate"))->click();
        QTRY_COMPARE(f.fake.printer->jobs.size(), 1);
        // The class is sent to the backend as well; the filtering of the rows comes on top of
        // that.
        QCOMPARE(f.lastTo(kFees)->query.toString(), QStringLiteral("class_id=5&month=all"));
        const QString text = printedText();
        QVERIFY(text.contains(QStringLiteral("Diya Nair")));
        QVERIFY(text.contains(QStringLiteral("Ira Das")));
        QVERIFY(!text.contains(QStringLiteral("Kabir Rao")));
        QVERIFY(!text.contains(QStringLiteral("Loose Row")));
        // 1500 from "pending_amount" and 250 from "total_due", which is given as text, make 1750.
        // With the two dropped rows it would be 2950, so the total is taken after filtering.
        QVERIFY(text.contains(QStringLiteral("Rs 1750.00")));
        QVERIFY(text.contains(QStringLiteral("Students with pending fees (Full year (2025))")));
    }

    // The attendance card: the first class and this month to start with, the request with the
    // chosen class and month.
    void attendanceRun()
    {
        f.backend->on("GET", kAttendance,
                      CannedReply::json(envelope(Json{{"class_name", "Nursery - B"}, {"month", "March 2025"},
                                                      {"students", Json::array({Json{{"name", "Anaya"}, {"present_count", 9},
                                                                                     {"absent_count", 1}, {"percentage", 90}}})}})));
        clickCard(QStringLiteral("attendanceCard"));
        QTRY_VERIFY(modal(QStringLiteral("attendanceOptionsDialog")).isValid());
        auto *dialog = qobject_cast<ReportFilterDialog *>(modal(QStringLiteral("attendanceOptionsDialog")).content());
        // The first class is chosen from the start, where the other report dialog begins with "All
        // classes".
        QCOMPARE(dialog->classFieldText(), QStringLiteral("Grade 5 - A"));
        auto *month = inModal<QComboBox>(QStringLiteral("attendanceOptionsDialog"), QStringLiteral("reportMonth"));
        QCOMPARE(month->currentText(), QStringLiteral("March"));
        // "all" stands at index 0 here too, so index 2, set below, is February and is sent as
        // "month=2".
        QCOMPARE(month->itemData(0).toString(), QStringLiteral("all"));
        pickClassRow(QStringLiteral("Nursery - B"));
        month->setCurrentIndex(2);
        inModal<QPushButton>(QStringLiteral("attendanceOptionsDialog"), QStringLiteral("reportGenerate"))->click();
        QTRY_COMPARE(f.fake.printer->jobs.size(), 1);
        QCOMPARE(f.lastTo(kAttendance)->query.toString(), QStringLiteral("class_id=7&month=2"));
        const QString text = printedText();
        // The printed period is the one named in the reply, "March 2025", although February was
        // asked for.
        QVERIFY2(text.contains(QStringLiteral("Nursery - B | March 2025")), qPrintable(text));
        // Row number, name, 9 present, 1 absent, and 0 late because the reply leaves that count
        // out.
        QVERIFY(text.contains(QStringLiteral("1 Anaya 9 1 0 90%")));
        // With one decimal this is a figure apart from the row's "90%"; with a single student the
        // two agree.
        QVERIFY(text.contains(QStringLiteral("90.0%")));
    }

    void attendanceWithoutClasses()
    {
        serveClasses(Json::array());
        clickCard(QStringLiteral("attendanceCard"));
        QTRY_COMPARE(snackBarText(), QStringLiteral("Add at least one class before generating attendance reports."));
        QTRY_VERIFY(!screen()->isLoading());
        // The run ends with the message alone: no attendance dialog is opened for an empty list.
        QVERIFY(!f.navigator->overlay()->hasModal());
        // Lets outstanding requests finish first, so the count of 0 below is not merely taken too
        // early.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kAttendance), 0);
    }

    // With no classes the report dialogs offer only "All classes".
    void reportPickerWithoutClasses()
    {
        serveClasses(Json::array());
        clickCard(QStringLiteral("feeCollectionCard"));
        QTRY_VERIFY(modal(QStringLiteral("reportFilterDialog")).isValid());
        inModal<QPushButton>(QStringLiteral("reportFilterDialog"), QStringLiteral("reportClassField"))->click();
        QTRY_VERIFY(modal(QStringLiteral("reportClassSheet")).isValid());
        QCOMPARE(pickerRows(), QStringList{"All classes"});
    }

    void cancelEndsQuietly_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("escape");
        QTest::newRow("strength, Cancel") << "studentStrengthCard" << "reportFilterDialog" << false;
        QTest::newRow("fees, Esc") << "feeCollectionCard" << "reportFilterDialog" << true;
        QTest::newRow("attendance, Cancel") << "attendanceCard" << "attendanceOptionsDialog" << false;
    }
    void cancelEndsQuietly()
    {
        QFETCH(QString, card);
        QFETCH(QString, dialog);
        QFETCH(bool, escape);
        clickCard(card);
        QTRY_VERIFY(modal(dialog).isValid());
        // Esc and the Cancel button must end the run the same way, so the checks below are shared.
        if (escape)
            QTest::keyClick(modal(dialog).content(), Qt::Key_Escape);
        else
            inModal<QPushButton>(dialog, QStringLiteral("reportCancel"))->click();
        QTRY_VERIFY(!screen()->isLoading());
        QVERIFY(!modal(dialog).isValid());
        QVERIFY(!f.find<BusyLayer>(QStringLiteral("busyLayer"))->isVisible());
        QVERIFY(f.backend->settle());
        // Cancelling comes before the report request, so none of the three report paths may have
        // been asked.
        QCOMPARE(f.requestsTo(kStrength) + f.requestsTo(kFees) + f.requestsTo(kAttendance), 0);
        QVERIFY(f.fake.printer->jobs.isEmpty());
        // Cancelling is not a failure and shows no message.
        QCOMPARE(snackBarText(), QString());
    }

    void failureShown_data()
    {
        QTest::addColumn<QString>("failing"); // the path that fails
        QTest::addColumn<QString>("message");
        // This request comes before the dialog, so the run fails without one being shown.
        QTest::newRow("the class list") << kClasses << "Failed to generate report: Classes are unavailable";
        QTest::newRow("the report") << kStrength << "Failed to generate report: Report server is busy";
        // Unlike a missing logo, which is left out, a logo that arrives but cannot be decoded ends
        // the run with an error.
        QTest::newRow("a logo that is no picture") << QStringLiteral("/uploads/school/logo.png")
                                                   << "Failed to generate report: The school logo is not a readable image";
    }
    void failureShown()
    {
        QFETCH(QString, failing);
        QFETCH(QString, message);
        const QString text = failing == kClasses ? QStringLiteral("Classes are unavailable") : QStringLiteral("Report server is busy");
        // A good report is registered first. If the report itself is the failing path, the reply
        // below replaces this one; in the other rows the report must not be what goes wrong.
        f.backend->on("GET", kStrength, CannedReply::json(envelope(Json{{"classes", Json::array()}})));
        // Served as a successful reply with text in it, so the fetch works and the failure lies in
        // reading the picture.
        if (failing.startsWith(QStringLiteral("/uploads")))
            f.backend->on("GET", failing, CannedReply::text("<html>logo</html>"));
        else
            f.backend->on("GET", failing, CannedReply::json(Json{{"success", false}, {"message", ss(text)}}, 500));
        clickCard(QStringLiteral("studentStrengthCard"));
        // For the other two paths the run has to be taken through the dialog to reach the request
        // that fails.
        if (failing != kClasses) {
            QTRY_VERIFY(modal(QStringLiteral("reportFilterDialog")).isValid());
            inModal<QPushButton>(QStringLiteral("reportFilterDialog"), QStringLiteral("reportGenerate"))->click();
        }
        QTRY_COMPARE(snackBarText(), message);
        QTRY_VERIFY(!screen()->isLoading());
        // The failure comes before printing, so no partly made document reaches the printer.
        QVERIFY(f.fake.printer->jobs.isEmpty());
    }

    // While a run waits for its classes, the layer takes clicks and keys meant for the cards.
    void layerTakesClicksDuringRun()
    {
        CannedReply held = CannedReply::json(envelope(classList()));
        held.held = true;
        f.backend->on("GET", kClasses, held);
        clickCard(QStringLiteral("studentStrengthCard"));
        // The request must have arrived before the layer is tested; while its reply is held, the
        // run cannot go on to the dialog.
        QTRY_COMPARE(f.requestsTo(kClasses), 1);
        auto *layer = f.find<BusyLayer>(QStringLiteral("busyLayer"));
        QVERIFY(layer->isVisible());
        // These clicks land on the layer above the cards, so neither card may start a run of its
        // own.
        clickCard(QStringLiteral("attendanceCard"));
        clickCard(QStringLiteral("feeCollectionCard"));
        // Tab would move the focus to a card and Space would press it. The focus has to stay on
        // the layer for both keys to be swallowed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), layer);
        f.backend->releaseHeld();
        QTRY_VERIFY(modal(QStringLiteral("reportFilterDialog")).isValid());
        // The title belongs to the first card clicked, so the later clicks did not replace the
        // run.
        QCOMPARE(inModal<QLabel>(QStringLiteral("reportFilterDialog"), QStringLiteral("reportDialogTitle"))->text(),
                 QStringLiteral("Student strength report"));
        // Still one class request and one modal: the clicks were not queued and carried out after
        // the layer went away.
        QCOMPARE(f.requestsTo(kClasses), 1);
        QCOMPARE(f.navigator->overlay()->modals().size(), 1);
    }

    // The pickers: a trimmed search in any letter case, "All classes" kept, "No matching class
    // found" in the attendance picker, the tick on the current choice.
    void pickerSearch_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("noneShown");
        QTest::newRow("report, nothing typed") << "studentStrengthCard" << ""
                                               << QStringList{"All classes", "Grade 5 - A", "Grade 6", "Nursery - B"} << false;
        // Blanks around the text are cut and letter case is ignored, so "  GRADE " finds both
        // grades. "All classes" stays although it does not match.
        QTest::newRow("report, GRADE with blanks") << "studentStrengthCard" << "  GRADE "
                                                   << QStringList{"All classes", "Grade 5 - A", "Grade 6"} << false;
        QTest::newRow("report, no match keeps All classes") << "feeCollectionCard" << "zzz" << QStringList{"All classes"} << false;
        // Trimmed to "- b", this matches only across the joint of name and section, so the search
        // runs over the whole label.
        QTest::newRow("attendance, section") << "attendanceCard" << " - b" << QStringList{"Nursery - B"} << false;
        // The attendance picker has no "All classes" row, so a search without a match empties the
        // list and the note appears.
        QTest::newRow("attendance, no match") << "attendanceCard" << "zzz" << QStringList{} << true;
    }
    void pickerSearch()
    {
        QFETCH(QString, card);
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        QFETCH(bool, noneShown);
        clickCard(card);
        const QString dialog = card == QLatin1String("attendanceCard") ? QStringLiteral("attendanceOptionsDialog")
                                                                       : QStringLiteral("reportFilterDialog");
        QTRY_VERIFY(modal(dialog).isValid());
        inModal<QPushButton>(dialog, QStringLiteral("reportClassField"))->click();
        QTRY_VERIFY(modal(QStringLiteral("reportClassSheet")).isValid());
        auto *search = inModal<QLineEdit>(QStringLiteral("reportClassSheet"), QStringLiteral("reportClassSearch"));
        QVERIFY(search);
        // Typing waits for the focus, which the sheet gives to the search field by itself.
        QTRY_VERIFY(search->hasFocus());
        QCOMPARE(search->placeholderText(), QStringLiteral("Search class or section"));
        QTest::keyClicks(search, query);
        QCOMPARE(pickerRows(), rows);
        auto *none = inModal<QLabel>(QStringLiteral("reportClassSheet"), QStringLiteral("reportClassEmpty"));
        QCOMPARE(none->isVisible(), noneShown);
        // Dismissing the sheet leaves the choice as it was.
        const QString before = qobject_cast<ReportFilterDialog *>(modal(dialog).content())->classFieldText();
        // Esc closes the sheet on top and not the dialog under it, which is still read on the last
        // line.
        QTest::keyClick(search, Qt::Key_Escape);
        QTRY_VERIFY(!modal(QStringLiteral("reportClassSheet")).isValid());
        QCOMPARE(qobject_cast<ReportFilterDialog *>(modal(dialog).content())->classFieldText(), before);
    }

    // The attendance "Generate" stays disabled while the chosen class has an empty id.
    void attendanceGenerateNeedsAnId()
    {
        // The class with the empty id comes first and is therefore preselected, so the dialog
        // opens with "Generate" disabled.
        serveClasses(Json::array({Json{{"id", ""}, {"name", "Unsaved"}}, Json{{"id", 9}, {"name", "UKG"}, {"section", "A"}}}));
        clickCard(QStringLiteral("attendanceCard"));
        QTRY_VERIFY(modal(QStringLiteral("attendanceOptionsDialog")).isValid());
        auto *generate = inModal<QPushButton>(QStringLiteral("attendanceOptionsDialog"), QStringLiteral("reportGenerate"));
        QVERIFY(!generate->isEnabled());
        // This class has the id 9, and picking it must enable the button at once.
        pickClassRow(QStringLiteral("UKG - A"));
        QVERIFY(generate->isEnabled());
    }

    // A screen closed while its dialog is open ends the run there: no report is asked for,
    // nothing is printed or shown.
    void closedDuringTheDialog()
    {
        clickCard(QStringLiteral("studentStrengthCard"));
        QTRY_VERIFY(modal(QStringLiteral("reportFilterDialog")).isValid());
        // Becomes null when the page is deleted, which shows that the screen is really gone and
        // not merely covered.
        QPointer<ReportCenterScreen> page = screen();
        launch(f.navigator->replace(QStringLiteral("/home")), QStringLiteral("leave the report centre"));
        QTRY_VERIFY(!page);
        // The dialog belongs to the overlay and may still be there after the page. If it is,
        // pressing "Generate" must not continue a run whose screen no longer exists; if it has
        // closed already, there is nothing to press.
        if (auto *generate = inModal<QPushButton>(QStringLiteral("reportFilterDialog"), QStringLiteral("reportGenerate")))
            generate->click();
        QTRY_VERIFY(!modal(QStringLiteral("reportFilterDialog")).isValid());
        // Gives a continuation that was wrongly kept alive the chance to run before the requests
        // are counted.
        QCoreApplication::processEvents();
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kStrength), 0);
        QVERIFY(f.fake.printer->jobs.isEmpty());
        QCOMPARE(snackBarText(), QString());
    }

    void payrollCard()
    {
        clickCard(QStringLiteral("payrollSummaryCard"));
        QTRY_COMPARE(f.pages().last(), QStringLiteral("/payroll"));
        QVERIFY(f.backend->settle());
        // The card only navigates. A class request here would mean that it had started a report
        // run, or that opening the screen asks for the classes.
        QCOMPARE(f.requestsTo(kClasses), 0);
    }
};

QB_TEST_MAIN(TestReportCenterScreen)
#include "test_report_center_screen.moc"
