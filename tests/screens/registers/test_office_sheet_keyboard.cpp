// The office registers' add sheets after a failed add, as the user meets it: the fields are
// clicked and typed into through the window, Save is clicked, the server refuses or cannot be
// reached. The sheet stays with what was typed and the keyboard is back in the field the user
// was in: the next letters land at its end and replace nothing, and a Space typed then is a
// space in the field, never a press of the sheet's close button.
#include "screens/registers/office_add_sheet.h"
#include "screens/registers/office_register_fixture.h"
#include "screens/registers/office_register_screens.h"

#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "support/environment.h"
#include "support/settle.h"
#include "support/window_clicks.h"
#include "support/window_keys.h"
#include "widgets/form_builder.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

using Describe = OfficeRegister (*)();

// A register's sheet as the test fills it: a route for its window, the path it adds to, and the
// required fields typed in this order, as "key=text".
struct SheetCase
{
    QString route;
    QString list;
    Describe describe;
    QStringList typed;
};

SheetCase caseOf(const QString &name)
{
    if (name == u"visitor")
        return {QStringLiteral("/office-visitors"), QStringLiteral("/api/office/visitors"), &visitorRegister,
                {QStringLiteral("name=Asha Rao"), QStringLiteral("purpose=Fees")}};
    if (name == u"appointment")
        return {QStringLiteral("/office-appointments"), QStringLiteral("/api/office/appointments"), &appointmentRegister,
                {QStringLiteral("name=Ravi"), QStringLiteral("purpose=Admission")}};
    if (name == u"enquiry")
        return {QStringLiteral("/office-enquiries"), QStringLiteral("/api/office/enquiries"), &enquiryRegister,
                {QStringLiteral("parent_name=Meera"), QStringLiteral("mobile=9845012345")}};
    if (name == u"complaint")
        return {QStringLiteral("/office-complaints"), QStringLiteral("/api/office/complaints"), &complaintRegister,
                {QStringLiteral("title=Broken bench")}};
    if (name == u"courier")
        return {QStringLiteral("/office-couriers"), QStringLiteral("/api/office/couriers"), &courierRegister,
                {QStringLiteral("company=Blue Dart"), QStringLiteral("recipient=Principal")}};
    return {QStringLiteral("/office-student-requests"), QStringLiteral("/api/office/student-requests"), &studentRequestRegister,
            {QStringLiteral("student_name=Kiran")}};
}

// The field of a sheet's key: "parent_name" is "parentNameField".
QString fieldName(const QString &key)
{
    QString name;
    bool upper = false;
    for (const QChar ch : key) {
        if (ch == u'_') {
            upper = true;
            continue;
        }
        name += upper ? ch.toUpper() : ch;
        upper = false;
    }
    return name + QStringLiteral("Field");
}

} // namespace

class OfficeSheetKeyboardTest : public QObject
{
    Q_OBJECT

    OfficeRegisterFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    void failedAddKeepsTheKeyboardInTheForm_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("reachable"); // the server answers with a refusal, else drops the line
        for (const char *sheet : {"visitor", "appointment", "enquiry", "complaint", "courier", "student request"}) {
            QTest::addRow("%s, refused", sheet) << QString::fromLatin1(sheet) << true;
            QTest::addRow("%s, unreachable", sheet) << QString::fromLatin1(sheet) << false;
        }
    }
    void failedAddKeepsTheKeyboardInTheForm()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, reachable);
        const SheetCase c = caseOf(sheet);
        const QString prefix = c.describe().failurePrefix;
        CannedReply answer = CannedReply::json(failure("The record could not be saved."), 422);
        answer.dropLine = !reachable;
        f.backend->on("POST", c.list, answer);
        // The sheet on the overlay of a signed-in window, as the register's add button opens it.
        f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
        QVERIFY(f.open(c.route, [] { return new QLabel(QStringLiteral("register")); }));
        auto *content = new OfficeAddSheet(c.describe(), *f.auth, [] {});
        const ModalHandle handle = f.navigator->overlay()->openSheet(
            content, ModalOptions{.dismissible = true, .objectName = QStringLiteral("registerSheetScrim")});
        QTRY_VERIFY(content->isVisible());

        // Each field clicked and typed into, as the user fills the form.
        QLineEdit *last = nullptr;
        QHash<QLineEdit *, QString> texts;
        for (const QString &entry : c.typed) {
            const QString key = entry.section(u'=', 0, 0);
            const QString text = entry.section(u'=', 1);
            QLineEdit *field = f.field(fieldName(key));
            QVERIFY2(field, qPrintable(fieldName(key)));
            QVERIFY(clickInWindow(field).window);
            QTRY_VERIFY(field->hasFocus());
            typeInWindow(field, text);
            QCOMPARE(field->text(), text);
            texts.insert(field, text);
            last = field;
        }

        auto *save = content->findChild<QPushButton *>(c.describe().submitObjectName);
        QVERIFY(save);
        QVERIFY(clickInWindow(save).window);
        QTRY_VERIFY_WITH_TIMEOUT(f.lastRequest("POST", c.list), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!content->form()->isBusy(), 15000);
        QTRY_VERIFY(snackBarText().startsWith(prefix));
        if (reachable)
            QCOMPARE(snackBarText(), prefix + QStringLiteral("The record could not be saved."));
        QVERIFY(handle.isOpen());

        // The keyboard is back in the last field: the letters go to its end, nothing selected.
        QTRY_VERIFY(last->hasFocus());
        QVERIFY(!last->hasSelectedText());
        typeInWindow(content, QStringLiteral("xy"));
        QCOMPARE(last->text(), texts.value(last) + QStringLiteral("xy"));
        // A Space is typed into the field: the sheet stays with everything typed.
        pressInWindow(content, Qt::Key_Space);
        QVERIFY(drainEvents());
        QVERIFY(handle.isOpen());
        QCOMPARE(last->text(), texts.value(last) + QStringLiteral("xy "));
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            if (it.key() != last)
                QCOMPARE(it.key()->text(), it.value());
        }
    }
};

QB_TEST_MAIN(OfficeSheetKeyboardTest)
#include "test_office_sheet_keyboard.moc"
