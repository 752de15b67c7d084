// The flow the certificate studio and the ID card designer share (StudioFlow), proven once
// through both studios against the loopback backend, as a user meets it: the students load
// and the first one is drawn, another student chosen is drawn instead (the painted preview
// changes), and Publish then sends that student's document while the studio's controls are
// locked; the reply decides the toast and its kind (published, refused by the backend, a server
// failure), or the studio refuses before sending when no student is there. Afterwards every
// control is back and a second Publish sends again.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "screens/documents/certificate_generator_screen.h"
#include "screens/documents/certificate_preview.h"
#include "screens/documents/id_card_generator_screen.h"
#include "support/environment.h"
#include "support/home_sandbox.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace qb;
using namespace qb::test;

namespace {

Json students()
{
    return Json::parse(R"([{"id": 101, "name": "Asha Verma", "class_id": 5, "class_name": "Class 5", "section": "A", "roll_no": "3", "father_name": "Ravi Verma"},
                           {"id": 102, "name": "Kabir Singh", "class_id": 5, "class_name": "Class 5", "section": "A", "roll_no": "7", "father_name": "Harpreet Singh"}])");
}

// What differs between the two studios; the flow is the same.
struct Studio
{
    QString route;
    QString prefix;       // object names: certificatePublish, idCardPublish, ...
    QString documentType; // as published
    QString published;    // the success toast
    QString failure;      // the failure toast's prefix
    QString noStudent;    // the refusal when nobody is chosen
};

Studio studio(const QString &name)
{
    if (name == u"certificate")
        return {QStringLiteral("/certificates"), QStringLiteral("certificate"), QStringLiteral("certificate"),
                QStringLiteral("Certificate content published."), QStringLiteral("Unable to publish certificate: "),
                QStringLiteral("Select a student before publishing.")};
    return {QStringLiteral("/id-cards"), QStringLiteral("idCard"), QStringLiteral("id_card"), QStringLiteral("ID card content published."),
            QStringLiteral("Unable to publish ID card: "), QStringLiteral("Select a student first")};
}

QString toastKind()
{
    QWidget *toast = AppFeedback::currentToast();
    return toast ? toast->property("kind").toString() : QString();
}

} // namespace

class TestStudioFlow : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    std::unique_ptr<HomeSandbox> m_home;

    QWidget *page() const { return f.navigator->currentPage(); }
    bool loading() const
    {
        if (auto *certificates = qobject_cast<CertificateGeneratorScreen *>(page()))
            return certificates->isLoadingStudents();
        if (auto *cards = qobject_cast<IdCardGeneratorScreen *>(page()))
            return cards->isLoading();
        return true;
    }
    QWidget *preview() const
    {
        if (auto *certificates = qobject_cast<CertificateGeneratorScreen *>(page()))
            return certificates->preview();
        if (auto *cards = qobject_cast<IdCardGeneratorScreen *>(page()))
            return cards->preview();
        return nullptr;
    }
    QImage painted() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return preview()->grab().toImage();
    }
    bool open(const Studio &s)
    {
        Json user = backendUser("teacher");
        user["school_name"] = "Greenfield Public School";
        user["school_logo_url"] = "";
        f.auth = f.signedIn(nullptr, false, user);
        const auto make = [this, s]() -> QWidget * {
            if (s.route == u"/certificates")
                return CertificateGeneratorScreen::forRoute(*f.auth);
            return IdCardGeneratorScreen::forRoute(*f.auth);
        };
        if (!f.open(s.route, make))
            return false;
        return QTest::qWaitFor([this] { return page() && !loading(); }, 10000);
    }
    QAbstractButton *button(const Studio &s, const char *what) const
    {
        return f.find<QAbstractButton>(s.prefix + QString::fromLatin1(what));
    }

private slots:
    void init()
    {
        m_home = std::make_unique<HomeSandbox>();
        f.setUp();
        ThemeProvider::setDarkFlag(false);
        f.fake.clock->current = QDateTime(QDate(2026, 12, 19), QTime(9, 30, 5));
    }
    void cleanup()
    {
        f.tearDown();
        m_home.reset();
    }

    void publish_data()
    {
        QTest::addColumn<QString>("studio");
        QTest::addColumn<bool>("withStudents");
        QTest::addColumn<int>("status");    // the backend's answer to the publish
        QTest::addColumn<QString>("message"); // its message
        QTest::addColumn<QString>("toast");   // after the prefix for a failure
        QTest::addColumn<QString>("kind");
        for (const QString &name : {QStringLiteral("certificate"), QStringLiteral("idCard")}) {
            const Studio s = studio(name);
            const QByteArray tag = name.toLatin1();
            QTest::newRow(tag + ": published") << name << true << 201 << QString() << s.published << "success";
            // The backend refusing the document is an action tried and failed: the failure's style.
            QTest::newRow(tag + ": refused by the backend")
                << name << true << 422 << QStringLiteral("Student is archived.") << s.failure + QStringLiteral("Student is archived.")
                << "failure";
            QTest::newRow(tag + ": server failure")
                << name << true << 500 << QStringLiteral("Server Error") << s.failure + QStringLiteral("Server Error") << "failure";
            // Nobody to publish for: refused before anything is sent.
            QTest::newRow(tag + ": no student") << name << false << 0 << QString() << s.noStudent << "refusal";
        }
    }
    void publish()
    {
        QFETCH(QString, studio);
        QFETCH(bool, withStudents);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, toast);
        QFETCH(QString, kind);
        const Studio s = ::studio(studio);
        const QString documents = QStringLiteral("/api/students/102/documents");

        // Load: the classes and the students.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(envelope(Json::parse(R"([{"id": 5, "name": "Class 5", "section": "A"}])"))));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelope(withStudents ? students() : Json::array())));
        CannedReply reply = status < 300 ? CannedReply::json(envelope(Json{{"id", 9}}), status)
                                         : CannedReply::json(Json{{"success", false}, {"message", message.toStdString()}}, status);
        reply.held = true;
        f.backend->on("POST", documents, reply);
        QVERIFY(open(s));
        QVERIFY(f.requestsTo(QStringLiteral("/api/meta/students")) >= 1);
        QPushButton *publish = qobject_cast<QPushButton *>(button(s, "Publish"));
        QAbstractButton *download = button(s, "Download");
        QAbstractButton *list = button(s, "ListButton");
        QVERIFY(publish && download && list);
        QSignalSpy ended(page(), SIGNAL(actionEnded()));

        if (!withStudents) {
            click(publish);
            QTRY_COMPARE(currentToastText(), toast);
            QCOMPARE(toastKind(), kind);
            QVERIFY(f.backend->settle());
            QCOMPARE(f.requestsTo(QStringLiteral("/api/students/101/documents")) + f.requestsTo(documents), 0);
            QVERIFY(publish->isEnabled() && download->isEnabled() && list->isEnabled());
            QCOMPARE(ended.count(), 0);
            return;
        }

        // Draw: the first student is drawn; choosing the second draws the page again.
        const QImage first = painted();
        QVERIFY(!first.isNull());
        auto *chooser = f.find<QComboBox>(QStringLiteral("studentIdField"));
        QVERIFY(chooser && chooser->count() == 2);
        chooser->setCurrentIndex(1);
        QTRY_VERIFY(painted() != first);

        // Publish: that student's document, the studio locked while it is sent.
        click(publish);
        QTRY_COMPARE(f.requestsTo(documents), 1);
        QCOMPARE(f.lastTo(documents)->json()["document_type"].get<std::string>(), s.documentType.toStdString());
        QVERIFY(!download->isEnabled());
        QVERIFY(!list->isEnabled());
        if (auto *busy = qobject_cast<BusyButton *>(publish))
            QVERIFY(busy->isBusy());
        else
            QVERIFY(!publish->isEnabled());
        click(download); // nothing while locked
        QVERIFY(!f.navigator->findChild<QWidget *>(s.prefix + QStringLiteral("FormatSheet")));
        QTest::mouseClick(publish, Qt::LeftButton); // no second request
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(currentToastText(), toast);
        QCOMPARE(toastKind(), kind);
        QCOMPARE(f.requestsTo(documents), 1);
        QTRY_COMPARE(ended.count(), 1);

        // Restore: every control is back, and Publish sends again.
        QVERIFY(download->isEnabled());
        QVERIFY(list->isEnabled());
        QVERIFY(publish->isEnabled());
        if (auto *busy = qobject_cast<BusyButton *>(publish))
            QVERIFY(!busy->isBusy());
        f.backend->on("POST", documents, CannedReply::json(envelope(Json{{"id", 10}}), 201));
        click(publish);
        QTRY_COMPARE(f.requestsTo(documents), 2);
        QTRY_COMPARE(currentToastText(), s.published);
        QTRY_COMPARE(ended.count(), 2);
    }
};

QB_TEST_MAIN(TestStudioFlow)
#include "test_studio_flow.moc"
