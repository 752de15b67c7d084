// The certificate studio against the loopback backend, driven as a user would: the class and
// student pickers, the result kind's fields, the body templates and when they are rewritten, the
// academic session with a fixed clock, the checks run only for a file, the mark rows, the two
// arrangements either side of 900 pixels and the row editor either side of 560, the access rule
// over the roles, and the signature kept from one opening to the next. With QB_SCREENSHOT_DIR
// set it writes the studio at 1280 x 720 and 800 x 720, light and dark.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/dialogs.h"
#include "screens/documents/certificate_generator_screen.h"
#include "screens/documents/certificate_mark_rows.h"
#include "screens/documents/certificate_preview.h"
#include "screens/documents/certificate_signature.h"
#include "screens/documents/certificate_studio_rules.h"
#include "support/environment.h"
#include "support/images.h"
#include "support/pictures.h"
#include "widgets/adaptive_split.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_builder.h"
#include "widgets/format_sheet.h"

#include <QBuffer>
#include <QComboBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace qb;
using namespace qb::documents;
using namespace qb::test;

namespace {

// Drives the certificate studio through its widgets and compares fields, certificate text and
// preview model, and checks its label, template and mark-row parts on their own. A screen test
// first registers its backend replies, then calls open(), which signs in on first use and returns
// once the student list has settled; choose(), typeInto() and click(reveal(...)) act from there.
// Replies, clock and session must all be in place before open(), because the studio reads them as
// it starts. init() sets the clock to 31 March 2027, 09:30, which the expected session 2026-27
// relies on.
const QString kResult = QStringLiteral("Exam Result Certificate");

// The first two classes share a name and differ only in section. The third already has its section
// in its name and no student belongs to it, so it also serves as the empty class.
Json classRows()
{
    return Json::parse(R"([{"id": 5, "name": "Class 5", "section": "A"}, {"id": 6, "name": "Class 5", "section": "B"}, {"id": 11, "name": "Class 6 B", "section": "B"}])");
}

// All three have "Class 5" as class_name although one belongs to class 6, so only class_id can
// tell the sections apart. Asha comes first and is the one selected after a load.
Json studentRows()
{
    return Json::parse(R"([{"id": 101, "name": "Asha Verma", "class_id": 5, "class_name": "Class 5", "roll_no": "3", "admission_no": "A-101", "father_name": "Ravi Verma", "mother_name": "Neha Verma", "date_of_birth": "2015-04-02"}, {"id": 102, "name": "Kabir Singh", "class_id": 5, "class_name": "Class 5", "roll_no": "7", "admission_no": "A-102", "father_name": "Harpreet Singh", "mother_name": "Simran Kaur", "date_of_birth": "2015-08-19"}, {"id": 103, "name": "Ira Das", "class_id": 6, "class_name": "Class 5", "roll_no": "1", "admission_no": "A-103", "father_name": "Amit Das", "mother_name": "Rina Das", "date_of_birth": "2015-01-11"}])");
}

} // namespace

class TestCertificateGeneratorScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Holds the picture files offered to the file picker. It belongs to the test object, not the
    // fixture, so its files survive a tearDown().
    QTemporaryDir m_files;

    // Null when the route gave this role some other page than the studio.
    CertificateGeneratorScreen *screen() const { return qobject_cast<CertificateGeneratorScreen *>(f.navigator->currentPage()); }

    // Replies belong to the backend they were registered on, so this has to be called again
    // whenever f.backend is replaced.
    void serveStudents()
    {
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(classRows())));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), [](const RecordedRequest &request) {
            // Filters as the studio expects of the server: without a class_id every student is
            // returned, otherwise only that class. The row's numeric id is turned into text so
            // that it can equal the query's "5".
            const QString classId = request.query.queryItemValue(QStringLiteral("class_id"));
            Json rows = Json::array();
            for (const Json &row : studentRows())
                if (classId.isEmpty() || json::text(row["class_id"]) == classId)
                    rows.push_back(row);
            return CannedReply::json(envelope(rows));
        });
    }

    // The role counts only while there is no session; once f.auth is set, later calls reuse it.
    // The result is false if the page does not open or its students are still loading after ten
    // seconds.
    bool open(QSize size = QSize(1280, 720), const char *role = "teacher")
    {
        if (!f.auth) {
            Json user = backendUser(role);
            user["school_name"] = "Greenfield Public School";
            f.auth = f.signedIn(nullptr, false, user);
        }
        // forRoute() picks the page by role. For a role that gets another page screen() stays null
        // and the wait below would time out, so this helper suits only roles that reach the
        // studio.
        if (!f.open(QStringLiteral("/certificates"), [this] { return CertificateGeneratorScreen::forRoute(*f.auth); }, size))
            return false;
        return QTest::qWaitFor([this] { return screen() && !screen()->isLoadingStudents(); }, 10000);
    }
    QComboBox *combo(const QString &name) const { return f.find<QComboBox>(name); }
    QPlainTextEdit *body() const { return f.find<QPlainTextEdit>(QStringLiteral("bodyField")); }
    // Error labels are named after their field with "Error" added; an empty text is taken as no
    // error.
    QString error(const QString &name) const { return labelTextIn(f.navigator->currentPage(), name + QStringLiteral("Error")); }
    // Scrolls the page until widget is in view, as a user would before clicking it.
    QWidget *reveal(QWidget *widget) const
    {
        if (!widget)
            return nullptr;
        // Once the page has been laid out again (a section that was just shown).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Goes on to the topmost parent instead of stopping at the first scroll area, since areas
        // can be nested and each may have to move.
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up))
                scroll->ensureWidgetVisible(widget, 4, 4);
        }
        return widget;
    }
    // Picks an entry by its shown text. A failed check returns from this helper only, with the
    // failure recorded, so the calling test carries on to its next line.
    void choose(const QString &name, const QString &text)
    {
        QComboBox *box = combo(name);
        QVERIFY2(box, qPrintable(name));
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        // Choosing the entry that is already current emits no change signal, so a test must switch
        // to a different one to see an effect.
        box->setCurrentIndex(index);
    }

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }
    void init()
    {
        f.setUp();
        ThemeProvider::setDarkFlag(false);
        // The last day of an academic year, set after setUp() has created the fake clock and
        // before a test opens the studio.
        f.fake.clock->current = QDateTime(QDate(2027, 3, 31), QTime(9, 30));
    }
    void cleanup()
    {
        f.tearDown();
        resetTestTheme();
    }

    void classLabels_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("label");
        // A section missing from the name is joined to it with a dash: "Class 5" and "A" give
        // "Class 5 - A".
        QTest::newRow("section added") << R"({"id": 1, "name": "Class 5", "section": "A"})" << "Class 5 - A";
        QTest::newRow("section in the name") << R"({"id": 1, "name": "Class 5 A", "section": "A"})" << "Class 5 A";
        // The second set of keys is accepted too, and works the same way.
        QTest::newRow("class_section, class_name") << R"({"class_id": 2, "class_name": "Nursery", "class_section": "Rose"})"
                                                   << "Nursery - Rose";
        QTest::newRow("no name") << R"({"id": 3})" << "Class";
        // The blank name is passed over in favour of className. The lower-case a in "Grade a" is
        // not taken for section "A", so the section is still added.
        QTest::newRow("blank name, case-sensitive section") << R"({"id": 4, "name": " ", "className": "Grade a", "section": "A"})"
                                                            << "Grade a - A";
    }
    void classLabels()
    {
        QFETCH(QString, row);
        QFETCH(QString, label);
        QCOMPARE(certificateClassLabel(Json::parse(row.toStdString())), label);
    }

    // Follows the selection through a full list, one section, an empty class and back, checking
    // that picker, fields and certificate text move together.
    void pickers()
    {
        serveStudents();
        QVERIFY(open());
        QComboBox *classes = combo(QStringLiteral("classIdField"));
        QVERIFY(classes && classes->isVisible());
        QStringList texts;
        for (int i = 0; i < classes->count(); ++i)
            texts << classes->itemText(i);
        // "All classes" comes first, then the classes in the order of the reply; "Class 6 B" is
        // not given its section twice.
        QCOMPARE(texts, (QStringList{"All classes", "Class 5 - A", "Class 5 - B", "Class 6 B"}));
        // The first student is applied once the list has loaded.
        QCOMPARE(screen()->selectedStudentId(), QStringLiteral("101"));
        QCOMPARE(f.field(QStringLiteral("studentNameField"))->text(), QStringLiteral("Asha Verma"));
        QCOMPARE(combo(QStringLiteral("studentIdField"))->count(), 3);
        QCOMPARE(combo(QStringLiteral("studentIdField"))->itemText(0), QStringLiteral("Asha Verma - Class 5"));

        // Only Ira Das has class_id 6. Her class_name is the same as the others', so a filter by
        // name would have kept all three.
        choose(QStringLiteral("classIdField"), QStringLiteral("Class 5 - B"));
        QCOMPARE(screen()->selectedStudentId(), QStringLiteral("103"));
        QCOMPARE(combo(QStringLiteral("studentIdField"))->count(), 1);
        QCOMPARE(screen()->fieldText(QStringLiteral("admission")), QStringLiteral("A-103"));

        // A class without students empties the seven fields and the selection.
        choose(QStringLiteral("classIdField"), QStringLiteral("Class 6 B"));
        QCOMPARE(screen()->selectedStudentId(), QString());
        // The keys come from the studio's own list, so a student field added there is covered here
        // as well.
        for (const QString &key : studentFieldKeys())
            QCOMPARE(screen()->fieldText(key), QString());
        // An empty picker is hidden rather than shown without entries, and the notice takes its
        // place.
        QVERIFY(!combo(QStringLiteral("studentIdField"))->isVisible());
        QVERIFY(f.find(QStringLiteral("studentNotice"))->isVisible());
        QCOMPARE(labelTextIn(screen(), QStringLiteral("studentNoticeText")), QStringLiteral("Enter student details manually."));
        // The text was rewritten too, with placeholders where the previous student's details
        // stood.
        QVERIFY(body()->toPlainText().contains(QStringLiteral("[Student Name]")));

        // "All classes" shows every student again; choosing one applies it.
        choose(QStringLiteral("classIdField"), QStringLiteral("All classes"));
        QCOMPARE(combo(QStringLiteral("studentIdField"))->count(), 3);
        choose(QStringLiteral("studentIdField"), QStringLiteral("Kabir Singh - Class 5"));
        QCOMPARE(f.field(QStringLiteral("fatherField"))->text(), QStringLiteral("Harpreet Singh"));
        // Choosing a student rewrites the certificate text as well as the fields, whereas typing
        // into those fields does not.
        QVERIFY(body()->toPlainText().startsWith(QStringLiteral("This is to certify that Kabir Singh, son/daughter of Harpreet Singh,")));
    }

    // Typed changes are overwritten on purpose: a reload ends by applying the first student, just
    // as the first load does.
    void refreshAppliesFirstStudentAgain()
    {
        serveStudents();
        QVERIFY(open());
        typeInto(f.field(QStringLiteral("studentNameField")), QStringLiteral("Typed Name"));
        typeInto(f.field(QStringLiteral("rollField")), QStringLiteral("99"));
        // Opening the studio has already made requests, so the count is remembered and the wait
        // below looks for a new one.
        const int before = f.requestsTo(QStringLiteral("/api/admin/classes"));
        auto *refresh = f.find<QToolButton>(QStringLiteral("refreshStudentsButton"));
        QVERIFY(refresh && refresh->isEnabled());
        click(refresh);
        QTRY_VERIFY(f.requestsTo(QStringLiteral("/api/admin/classes")) > before);
        // The request being counted does not mean its reply has been applied, so the name is
        // retried; the roll number belongs to the same student and can then be read at once.
        QTRY_COMPARE(f.field(QStringLiteral("studentNameField"))->text(), QStringLiteral("Asha Verma"));
        QCOMPARE(f.field(QStringLiteral("rollField"))->text(), QStringLiteral("3"));
    }

    // With an empty class list and server errors from the other two routes, loading still has to
    // end, which open() waits for, and leave a form that can be filled in by hand.
    void noStudentsAndNoToken()
    {
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(Json::object(), 500));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(Json::object(), 500));
        QVERIFY(open());
        QVERIFY(!combo(QStringLiteral("classIdField"))->isVisible());
        QVERIFY(!combo(QStringLiteral("studentIdField"))->isVisible());
        QCOMPARE(labelTextIn(screen(), QStringLiteral("studentNoticeText")), QStringLiteral("Enter student details manually."));
        // With no student applied, the text starts from the placeholder instead of a blank name.
        QVERIFY(body()->toPlainText().startsWith(QStringLiteral("This is to certify that [Student Name] is a bonafide")));
    }

    // Switches to the result kind and back, to show what the switch changes and what it must keep.
    void resultKind()
    {
        serveStudents();
        QVERIFY(open());
        QVERIFY(!f.field(QStringLiteral("examNameField"))->isVisible());
        QVERIFY(!f.find(QStringLiteral("marksSection"))->isVisible());
        // A design other than Classic Gold is chosen first, so the check after the switch proves
        // that the result kind replaced it.
        choose(QStringLiteral("designField"), QStringLiteral("Modern Minimal"));
        // The rank is typed while its field is still hidden; it has to survive both switches of
        // kind.
        typeInto(f.field(QStringLiteral("classRankField")), QStringLiteral("2"));
        choose(QStringLiteral("typeField"), kResult);
        QCOMPARE(screen()->selectedDesign(), QStringLiteral("Classic Gold"));
        // The names are plain C strings so that the same value can also serve as the failure
        // message.
        for (const char *name : {"examNameField", "classRankField", "classAverageField", "classStudentsField"})
            QVERIFY2(f.field(QString::fromLatin1(name))->isVisible(), name);
        QVERIFY(f.find(QStringLiteral("marksSection"))->isVisible());
        // Nothing was typed for the exam, so "Final Examination" is its default, and 2026-27
        // follows from the clock.
        QVERIFY(body()->toPlainText().contains(QStringLiteral("appeared in Final Examination during the academic session 2026-27")));
        // The exam name rewrites the body as it is typed.
        typeInto(f.field(QStringLiteral("examNameField")), QStringLiteral("Term 1"));
        QVERIFY(body()->toPlainText().contains(QStringLiteral("appeared in Term 1 during")));
        click(reveal(f.find(QStringLiteral("addSubjectButton"))));
        // The result kind starts with five subject rows, so one addition makes six.
        QTRY_COMPARE(screen()->markRows()->editors().size(), 6);

        choose(QStringLiteral("designField"), QStringLiteral("Premium Emerald"));
        choose(QStringLiteral("typeField"), QStringLiteral("Character Certificate"));
        // Leaving the result kind does not touch the design; only entering it resets the choice.
        QCOMPARE(screen()->selectedDesign(), QStringLiteral("Premium Emerald"));
        QVERIFY(!f.field(QStringLiteral("examNameField"))->isVisible());
        QVERIFY(!f.find(QStringLiteral("marksSection"))->isVisible());
        // The result fields are hidden, not cleared, so a user who switches back finds the exam,
        // the rank and all six rows again.
        QCOMPARE(f.field(QStringLiteral("examNameField"))->text(), QStringLiteral("Term 1"));
        QCOMPARE(f.field(QStringLiteral("classRankField"))->text(), QStringLiteral("2"));
        QCOMPARE(screen()->markRows()->editors().size(), 6);
        QVERIFY(body()->toPlainText().contains(QStringLiteral("was a student of class Class 5")));
    }

    // In every row the class is two spaces while the session and exam name are absent, so the
    // expected texts show that blank and missing values both turn into a bracketed placeholder.
    void templateBodies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("father");
        QTest::addColumn<QString>("body");
        QTest::newRow("bonafide, placeholders")
            << "Bonafide Certificate" << "" << ""
            << "This is to certify that [Student Name] is a bonafide student of class [Class] at our school for the academic session [Session]. This certificate is issued on request for official use.";
        // A kind without a template of its own falls back to the bonafide text instead of an empty
        // one.
        QTest::newRow("unknown kind is bonafide, father")
            << "Library Card" << "Asha" << "Ravi"
            << "This is to certify that Asha, son/daughter of Ravi, is a bonafide student of class [Class] at our school for the academic session [Session]. This certificate is issued on request for official use.";
        // The spaces around both names are trimmed, otherwise they would show up before the
        // commas.
        QTest::newRow("character") << "Character Certificate" << " Asha " << " Ravi "
                                   << "This is to certify that Asha, son/daughter of Ravi, was a student of class [Class] during the academic session [Session]. As per school records, the student has maintained good conduct and character.";
        // A father's name is given, yet this template leaves it out.
        QTest::newRow("achievement: no father")
            << "Achievement Certificate" << "Asha" << "Ravi"
            << "This certificate is proudly awarded to Asha of class [Class] for outstanding achievement and sincere participation during the academic session [Session].";
        QTest::newRow("result") << kResult << "Asha" << ""
                                << "This is to certify that Asha of class [Class] appeared in [Exam Name] during the academic session [Session]. The marks, grade, and result summary are recorded below as per school records.";
        QTest::newRow("fee clearance") << "Fee Clearance Certificate" << "" << "Ravi"
                                       << "This is to certify that [Student Name], son/daughter of Ravi, of class [Class] has cleared the applicable school dues as per records for the academic session [Session].";
        QTest::newRow("transfer") << "Transfer Certificate" << "Asha" << ""
                                  << "This is to certify that Asha was enrolled in class [Class] for the academic session [Session]. This certificate is issued on request for school transfer purposes.";
    }
    void templateBodies()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, father);
        QFETCH(QString, body);
        const QHash<QString, QString> fields{{QStringLiteral("student_name"), name}, {QStringLiteral("father"), father},
                                             {QStringLiteral("class"), QStringLiteral("  ")}};
        QCOMPARE(templateBody(kind, fields), body);
    }

    // Guards text the user may have edited by hand: typing into these fields must not replace it,
    // and only the template button does. The exam name behaves differently and rewrites at once.
    void typingLeavesBodyAlone()
    {
        serveStudents();
        QVERIFY(open());
        // Compared as a whole below, so even a small change such as the new session would be
        // caught.
        const QString before = body()->toPlainText();
        typeInto(f.field(QStringLiteral("studentNameField")), QStringLiteral("Meher"));
        typeInto(f.field(QStringLiteral("fatherField")), QStringLiteral("Anil"));
        typeInto(f.field(QStringLiteral("sessionField")), QStringLiteral("2030-31"));
        QCOMPARE(body()->toPlainText(), before);
        // The preview follows the name at once.
        QTRY_COMPARE(screen()->preview()->model().field(QStringLiteral("student_name")), QStringLiteral("Meher"));
        // The button takes up all three typed values in one go: name, father and session.
        click(reveal(f.find(QStringLiteral("useTemplateButton"))));
        QVERIFY(body()->toPlainText().startsWith(QStringLiteral("This is to certify that Meher, son/daughter of Anil, is a bonafide")));
        QVERIFY(body()->toPlainText().contains(QStringLiteral("2030-31")));
    }

    // The session starts in April, so 31 March 2027 still belongs to 2026-27 and the next day
    // opens 2027-28. The second year has two digits with its zero kept: January 2100 falls in the
    // session begun in 2099, giving 2099-00.
    void academicSession_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("session");
        QTest::newRow("31 March") << QDate(2027, 3, 31) << "2026-27";
        QTest::newRow("1 April") << QDate(2027, 4, 1) << "2027-28";
        QTest::newRow("New Year's Day 2100") << QDate(2100, 1, 1) << "2099-00";
    }
    void academicSession()
    {
        QFETCH(QDate, today);
        QFETCH(QString, session);
        // Replaces the time set in init() and must come before open(), as the three fields are
        // filled from the clock when the studio starts.
        f.fake.clock->current = QDateTime(today, QTime(8, 5));
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(Json::array())));
        QVERIFY(open());
        QCOMPARE(f.field(QStringLiteral("sessionField"))->text(), session);
        // The number is made of the date and the time to the minute: 31 March 2027 at 08:05 gives
        // CERT-20270331-0805.
        QCOMPARE(f.field(QStringLiteral("certificateNoField"))->text(),
                 QStringLiteral("CERT-") + today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-0805"));
        QCOMPARE(f.field(QStringLiteral("issueDateField"))->text(), today.toString(QStringLiteral("dd MMM yyyy")));
    }

    void issueDatePicker()
    {
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(Json::array())));
        QVERIFY(open());
        // Drops answers that an earlier test may have left queued. The new one is queued before
        // the click, so that it is waiting when the picker asks.
        Dialogs::reset();
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2026-12-25")));
        click(reveal(f.field(QStringLiteral("issueDateField"))));
        QTRY_COMPARE(f.field(QStringLiteral("issueDateField"))->text(), QStringLiteral("25 Dec 2026"));
        // The picker gives only a date, so the time becomes midnight instead of keeping the
        // clock's 09:30.
        QCOMPARE(screen()->issuedOn(), QDateTime(QDate(2026, 12, 25), QTime(0, 0)));
        QCOMPARE(screen()->preview()->model().issuedOn, QDate(2026, 12, 25));
        Dialogs::preload(Dialogs::Answer::cancel());
        click(reveal(f.field(QStringLiteral("issueDateField"))));
        // The cancel being used up proves that the picker did ask. Without this the unchanged date
        // would also pass if the click had done nothing.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(f.field(QStringLiteral("issueDateField"))->text(), QStringLiteral("25 Dec 2026"));
    }

    // Leaves several fields invalid and shows that no error appears until a file format has been
    // chosen, and that no file work then begins.
    void checksOnlyForAFile()
    {
        serveStudents();
        QVERIFY(open());
        choose(QStringLiteral("typeField"), kResult);
        typeInto(f.field(QStringLiteral("studentNameField")), QString());
        // Only the first row's maximum and marks are spoiled; its subject stays filled, so it can
        // show that valid fields remain unmarked.
        MarkRowEditor *first = screen()->markRows()->editors().first();
        typeInto(first->maxField(), QStringLiteral("abc"));
        typeInto(first->obtainedField(), QString());
        // At this point the fields are already wrong, yet typing alone shows no message.
        QCOMPARE(error(QStringLiteral("studentNameField")), QString());
        QCOMPARE(labelTextIn(first, QStringLiteral("markMaxFieldError")), QString());
        click(f.find(QStringLiteral("certificateDownload")));
        FormatSheet *sheet = waitForShown<FormatSheet>(f.navigator);
        QVERIFY(sheet);
        // Download itself only opens the sheet of formats; choosing one is what runs the checks.
        click(sheet->findChild<QWidget *>(QStringLiteral("certificateFormatPdf")));
        QTRY_COMPARE(error(QStringLiteral("studentNameField")), QStringLiteral("Required"));
        // Text that is no number is "Invalid", while the emptied field beside it is "Required".
        QCOMPARE(labelTextIn(first, QStringLiteral("markMaxFieldError")), QStringLiteral("Invalid"));
        QCOMPARE(labelTextIn(first, QStringLiteral("markObtainedFieldError")), QStringLiteral("Required"));
        QCOMPARE(labelTextIn(first, QStringLiteral("markSubjectFieldError")), QString());
        QVERIFY(screen()); // nothing was opened over the studio
        QVERIFY(!screen()->isWorking());
    }

    // Uses the editor without a screen or window, since its rows, totals and buttons depend only
    // on the data it holds.
    void markRows()
    {
        MarkRowsEditor editor;
        editor.setRows({MarkRow{QStringLiteral("English"), QStringLiteral("100"), QStringLiteral("90")}});
        QCOMPARE(editor.editors().size(), 1);
        // A lone row cannot be removed, so its button is off; it comes on as soon as a second row
        // exists.
        QVERIFY(!editor.editors().first()->removeButton()->isEnabled());
        QCOMPARE(editor.editors().first()->gradeLabel()->text(), QStringLiteral("Grade A+"));
        editor.addSubjectRow();
        QCOMPARE(editor.editors().size(), 2);
        const MarkRow added = editor.editors().last()->row();
        QCOMPARE(added.subject, QString());
        QCOMPARE(added.maxMarks, QStringLiteral("100"));
        QCOMPARE(added.obtainedMarks, QString());
        QVERIFY(editor.editors().first()->removeButton()->isEnabled());
        // A blank mark counts as zero while its maximum still counts: 90 out of 100 + 100 is
        // 45.0%.
        QCOMPARE(editor.totalValue()->text(), QStringLiteral("90.0/200.0"));
        QCOMPARE(editor.percentageValue()->text(), QStringLiteral("45.0%"));
        editor.removeSubjectRow(editor.editors().first());
        QCOMPARE(editor.editors().size(), 1);
        // Asking to remove the last row does nothing, so the editor keeps at least one row even
        // when the button is bypassed.
        editor.removeSubjectRow(editor.editors().first());
        QCOMPARE(editor.editors().size(), 1);
        // An empty list still leaves one row. That row is wholly blank, unlike one from
        // addSubjectRow(), which starts with a maximum of 100.
        editor.setRows({});
        QCOMPARE(editor.editors().size(), 1);
        QCOMPARE(editor.editors().first()->row().maxMarks, QString());
    }

    // The two widths sit on either side of the limit, which belongs to the side-by-side
    // arrangement: 900 is wide enough, 899 is not.
    void arrangements_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("900") << 900 << true;
        QTest::newRow("899") << 899 << false;
    }
    void arrangements()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        serveStudents();
        // Opened wide and resized afterwards, so the rearrangement happens to a studio already in
        // use.
        QVERIFY(open(QSize(1280, 720)));
        QLineEdit *name = f.field(QStringLiteral("studentNameField"));
        // The typed text and the focus act as markers: both would be lost if the form were rebuilt
        // rather than moved.
        typeInto(name, QStringLiteral("Kept Text"));
        QVERIFY(name->hasFocus());
        f.navigator->window()->resize(width, 720);
        // The split follows the window only after a layout pass, so its width is awaited before
        // its arrangement is judged.
        QTRY_COMPARE(screen()->split()->width(), width);
        QTRY_COMPARE(screen()->split()->isSideBySide(), sideBySide);
        AdaptiveSplit *split = screen()->split();
        // Form and preview have different parents, so both positions are mapped into the split's
        // coordinates before they are compared.
        const auto formAt = [split] { return split->mainScroll()->mapTo(split, QPoint(0, 0)); };
        const auto previewAt = [this, split] { return screen()->preview()->mapTo(split, QPoint(0, 0)); };
        // Beside means that the preview begins at or past the form's right edge. Below means that
        // it begins under the form and that the form's area is at least as tall as the form wants,
        // so the page scrolls as a whole.
        if (sideBySide)
            QTRY_VERIFY2(previewAt().x() > formAt().x() + split->mainScroll()->width() - 1, "the preview stands beside the form");
        else
            QTRY_VERIFY2(previewAt().y() >= formAt().y() + screen()->split()->mainScroll()->height() &&
                         screen()->split()->mainScroll()->height() >= screen()->form()->sizeHint().height(),
                     qPrintable(QStringLiteral("the preview stands below the whole form: %1 %2 %3 %4")
                                    .arg(previewAt().y()).arg(formAt().y()).arg(screen()->split()->mainScroll()->height())
                                    .arg(screen()->form()->sizeHint().height())));
        QCOMPARE(name->text(), QStringLiteral("Kept Text"));
        QVERIFY(name->hasFocus());
    }

    // The limit of 560 belongs to the one-line form, and 559 falls to the stacked one.
    void rowEditor_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("559") << 559 << false;
        QTest::newRow("560") << 560 << true;
    }
    void rowEditor()
    {
        QFETCH(int, width);
        QFETCH(bool, oneLine);
        MarkRowEditor row(MarkRow{QStringLiteral("Science"), QStringLiteral("100"), QStringLiteral("75")});
        row.resize(width, 120);
        row.show();
        // The row lays itself out by its real width, so the window must be on screen before its
        // arrangement can be judged.
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QTRY_COMPARE(row.isOneLine(), oneLine);
        if (oneLine) {
            // Equal y positions show a single line; in the stacked form the maximum has to lie
            // lower than the subject.
            QCOMPARE(row.subjectField()->y(), row.maxField()->y());
            QCOMPARE(row.gradeLabel()->width(), 72);
            QVERIFY(row.subjectField()->width() > 2 * row.maxField()->width());
        } else {
            QVERIFY(row.maxField()->y() > row.subjectField()->y());
            QCOMPARE(row.gradeLabel()->width(), 76);
        }
    }

    // Five roles reach the studio, a parent gets the student's certificates, and the remaining
    // three get a panel instead.
    void access_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("page"); // "studio", "parents", "panel"
        QTest::newRow("teacher") << "teacher" << "studio";
        QTest::newRow("admin") << "admin" << "studio";
        QTest::newRow("super admin") << "super_admin" << "studio";
        QTest::newRow("receptionist") << "receptionist" << "studio";
        QTest::newRow("office executive") << "office_executive" << "studio";
        QTest::newRow("parent") << "parent" << "parents";
        QTest::newRow("accountant") << "accountant" << "panel";
        QTest::newRow("librarian") << "librarian" << "panel";
        QTest::newRow("hostel warden") << "hostel_warden" << "panel";
    }
    void access()
    {
        QFETCH(QString, role);
        QFETCH(QString, page);
        // The reply is registered for every role, so a request from a page that should make none
        // would be answered and then counted.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(Json::array())));
        Json user = backendUser(role.toLatin1().constData());
        f.auth = f.signedIn(nullptr, false, user);
        // Goes to the fixture's open directly, because this class's own open() waits for a studio
        // that four of these roles never get.
        QVERIFY(f.open(QStringLiteral("/certificates"), [this] { return CertificateGeneratorScreen::forRoute(*f.auth); }));
        QWidget *top = f.navigator->currentPage();
        // Each comparison works both ways: the page must match its expected kind and must not
        // match the other two.
        QCOMPARE(qobject_cast<CertificateGeneratorScreen *>(top) != nullptr, page == u"studio");
        QCOMPARE(top->objectName() == u"studentCertificates", page == u"parents");
        QCOMPARE(top->objectName() == u"certificatesRolePanel", page == u"panel");
        // The studio may send its first request shortly after opening, so that is retried; the
        // other pages must not have asked for classes.
        if (page == u"studio")
            QTRY_VERIFY(f.requestsTo(QStringLiteral("/api/admin/classes")) >= 1);
        else
            QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/classes")), 0);
    }

    // Picks a signature, reopens the studio, tries a bad file, then removes the signature,
    // checking after each step what is held, shown and stored.
    void signatureKept()
    {
        serveStudents();
        const QString path = m_files.filePath(QStringLiteral("principal.png"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The comparisons further down call signaturePng() again with the same size, so it has
            // to produce identical bytes each time.
            file.write(signaturePng(QSize(300, 100)));
        }
        QVERIFY(open());
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("signatureLabel"))->text(), QStringLiteral("PNG/JPG image upload"));
        QCOMPARE(f.find<QPushButton>(QStringLiteral("signaturePickButton"))->text(), QStringLiteral("Upload"));
        // The answer is queued before the click, because the fake picker takes it at the moment it
        // is asked.
        f.fake.fileDialogs->pickAnswers.enqueue({path});
        click(reveal(f.find(QStringLiteral("signaturePickButton"))));
        QTRY_VERIFY(!screen()->signaturePicked().isEmpty());
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("signatureLabel"))->text(), QStringLiteral("principal.png"));
        QCOMPARE(f.find<QPushButton>(QStringLiteral("signaturePickButton"))->text(), QStringLiteral("Change"));
        QVERIFY(!screen()->preview()->model().signature.isNull());
        QVERIFY(screen()->preview()->model().signature.width() < 300); // cropped to the ink
        QCOMPARE(f.fake.fileDialogs->titles.last(), QStringLiteral("Select Signature Image"));
        QCOMPARE(platform::preferences().string(kSignatureNameKey), std::optional<QString>(QStringLiteral("principal.png")));

        // Leave and open the studio again: the signature is there.
        f.tearDown();
        // Only the backend is made anew here, without a full setUp(); what the studio shows next
        // must come from the preferences written by the first opening.
        f.backend = std::make_unique<LoopbackBackend>();
        f.backend->useAsApi();
        // The new backend knows no routes yet, so the replies are registered again.
        serveStudents();
        QVERIFY(open());
        // The kept bytes are the whole file as picked, not the cropped picture used in the
        // preview.
        QTRY_COMPARE(screen()->signaturePicked(), signaturePng(QSize(300, 100)));
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("signatureLabel"))->text(), QStringLiteral("principal.png"));

        // A file that is no image is refused and changes nothing.
        const QString text = m_files.filePath(QStringLiteral("notes.png"));
        {
            QFile file(text);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The name ends in .png but the content is no picture, so the refusal has to come from
            // decoding rather than from the extension.
            file.write("not a picture");
        }
        f.fake.fileDialogs->pickAnswers.enqueue({text});
        click(reveal(f.find(QStringLiteral("signaturePickButton"))));
        QTRY_COMPARE(currentToastText(), QStringLiteral("Unable to read selected image"));
        QCOMPARE(screen()->signaturePicked(), signaturePng(QSize(300, 100)));

        click(reveal(f.find(QStringLiteral("signatureRemoveButton"))));
        // Removing clears the held bytes, the preview's picture, the label and the stored
        // preference together; if the last one stayed, the signature would return at the next
        // opening.
        QVERIFY(screen()->signaturePicked().isEmpty());
        QVERIFY(screen()->preview()->model().signature.isNull());
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("signatureLabel"))->text(), QStringLiteral("PNG/JPG image upload"));
        QVERIFY(!platform::preferences().value(kSignatureBytesKey));
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOT_DIR"))
            QSKIP("QB_SCREENSHOT_DIR is not set");
        serveStudents();
        // The signature is placed in the preferences as base64 text, the form the studio reads at
        // start, so every picture shows one without going through the picker.
        platform::preferences().setValue(kSignatureBytesKey, QString::fromLatin1(signaturePng(QSize(300, 100)).toBase64()));
        platform::preferences().setValue(kSignatureNameKey, QStringLiteral("principal-signature.png"));
        for (const bool dark : {false, true}) {
            // Held in a variable so that it lives to the end of this pass and not just to the end
            // of the statement.
            const auto theme = applyTestTheme(dark);
            for (const QSize size : {QSize(1280, 720), QSize(800, 720)}) {
                // Two themes, two sizes and two kinds make eight pictures.
                for (const bool result : {false, true}) {
                    QVERIFY(open(size));
                    // The stored signature can arrive after the students have loaded, so the
                    // picture waits for it.
                    QTRY_VERIFY(!screen()->signaturePicked().isEmpty());
                    if (result) {
                        choose(QStringLiteral("typeField"), kResult);
                        const QStringList marks{"88", "94", "79", "85", "91"};
                        // Five marks match the five subject rows that the result kind starts with,
                        // so at(i) stays in range.
                        for (int i = 0; i < marks.size(); ++i)
                            typeInto(screen()->markRows()->editors().at(i)->obtainedField(), marks.at(i));
                        typeInto(f.field(QStringLiteral("classAverageField")), QStringLiteral("72.5"));
                        // Showing the title first and then the button below the rows leaves the
                        // view on the marks section.
                        reveal(f.find(QStringLiteral("marksSectionTitle")));
                        reveal(f.find(QStringLiteral("addSubjectButton")));
                    }
                    QCoreApplication::processEvents();
                    savePicture(f.navigator->window()->grab().toImage(),
                                QStringLiteral("certificate_studio_%1_%2x%3_%4.png")
                                    .arg(result ? QStringLiteral("result") : QStringLiteral("display"))
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
                    // The next pass opens a studio of its own, while the session in f.auth is kept
                    // and used again.
                    destroyNavigator(f.navigator);
                }
            }
            // Undone after each theme, so the next pass starts from the default one.
            resetTestTheme();
        }
    }
};

QB_TEST_MAIN(TestCertificateGeneratorScreen)
#include "test_certificate_generator_screen.moc"
