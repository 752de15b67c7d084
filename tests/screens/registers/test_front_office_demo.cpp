// The front-office registers tried as a new user would, against the sample backend: the demo
// office executive logs a visitor and checks them out, books an appointment and approves it,
// and records an enquiry with a follow-up date.
#include "core/dialogs.h"
#include "screens/registers/front_office_registers.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// The journeys share one sample backend, started once in initTestCase, while the screen fixture is
// torn down after each test, so each journey signs in and opens its own register. A journey adds a
// record through the sheet, waits for the list to come back, and finds the card again by its
// title, because a reload can move rows.
class FrontOfficeDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    ScreenFixture f;

    // Signs the demo office executive in and opens a register with the session.
    OfficeRegisterScreen *open(const QString &route, OfficeRegister (*describe)())
    {
        if (!signInToSample(f, m_sample, "frontdesk@greenfield.example", "Desk@123"))
            return nullptr;
        // The screen gets a reference to the provider, which f.auth goes on owning, so f.auth has
        // to stay in place as long as the screen is open.
        AuthProvider *auth = f.auth.get();
        if (!f.open(route, [auth, describe] { return new OfficeRegisterScreen(describe(), *auth); }))
            return nullptr;
        // If another page is current the cast gives nullptr, the wait is skipped and the caller's
        // QVERIFY reports it.
        auto *screen = qobject_cast<OfficeRegisterScreen *>(f.navigator->currentPage());
        if (screen && !QTest::qWaitFor([screen] { return !screen->isLoading(); }, 15000))
            return nullptr;
        return screen;
    }

    // Searches only the cards the current chip lets through, so -1 can also mean a stored record
    // that is filtered out. With equal titles the first row wins.
    static int rowOf(OfficeRegisterScreen *screen, const QString &title)
    {
        for (int row = 0; row < screen->cards()->rowCount(); ++row) {
            if (screen->cards()->card(row).title == title)
                return row;
        }
        return -1;
    }

    void clickAction(OfficeRegisterScreen *screen, int row, int button)
    {
        // A failed QVERIFY returns from this helper only; the calling test is marked failed but
        // runs on.
        QVERIFY(row >= 0);
        // The click goes to the viewport at a point inside it, so the card is scrolled into view
        // before its point is asked for.
        screen->list()->scrollTo(screen->cards()->index(row));
        const QPoint at = screen->actionPoint(row, button);
        QVERIFY(!at.isNull());
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, at);
    }

    // Each pair is a field's object name and the text to type. On return the sheet is gone, but
    // the list may still be reloading, so callers wait for that themselves.
    void fillAndSubmit(const QList<QPair<QString, QString>> &fields)
    {
        f.find<QPushButton>(QStringLiteral("addFab"))->click();
        QVERIFY(modalNamed(f.navigator, QStringLiteral("registerSheet")).isValid());
        for (const auto &[field, text] : fields)
            typeInto(f.field(field), text);
        click(f.find<QPushButton>(QStringLiteral("submitButton")));
        // A refused create leaves the sheet open, so it shows up here as a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!modalNamed(f.navigator, QStringLiteral("registerSheet")).isValid(), 15000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // Set before the backend starts, so that whatever reads HOME from here on sees the
        // temporary directory.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    void cleanup()
    {
        // Runs after failed tests too, so an answer preloaded by one test does not wait for the
        // next.
        Dialogs::reset();
        f.tearDown();
    }

    void logAndCheckOutVisitor()
    {
        auto *screen = open(QStringLiteral("/office-visitors"), &visitorRegister);
        QVERIFY(screen);
        // Today's seeded visitors, written in local time and in UTC, are listed under "Today".
        QVERIFY(rowOf(screen, QStringLiteral("Ravi Patil")) >= 0);
        QVERIFY(rowOf(screen, QStringLiteral("Meena Joshi")) >= 0);
        QCOMPARE(rowOf(screen, QStringLiteral("Anil Deshmukh")), -1);
        fillAndSubmit({{QStringLiteral("nameField"), QStringLiteral("Nikhil Rane")},
                       {QStringLiteral("mobileField"), QStringLiteral("9811100022")},
                       {QStringLiteral("purposeField"), QStringLiteral("Drop a lunch box")}});
        // Both conditions are needed: a card can be listed while later pages are still loading.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(screen, QStringLiteral("Nikhil Rane")) >= 0 && !screen->isLoading(), 15000);
        QCOMPARE(screen->cards()->card(rowOf(screen, QStringLiteral("Nikhil Rane"))).badge, QStringLiteral("In"));
        clickAction(screen, rowOf(screen, QStringLiteral("Nikhil Rane")), 0);
        // The row is looked up afresh on each try, and the >= 0 test comes before card() so that a
        // list caught in mid-reload never leads to card(-1).
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && rowOf(screen, QStringLiteral("Nikhil Rane")) >= 0
                                     && screen->cards()->card(rowOf(screen, QStringLiteral("Nikhil Rane"))).badge == QLatin1String("Left"),
                                 15000);
        QVERIFY(screen->cards()->card(rowOf(screen, QStringLiteral("Nikhil Rane"))).rows.last().text.contains(QStringLiteral("  Out: ")));
    }

    void bookAndApproveAppointment()
    {
        auto *screen = open(QStringLiteral("/office-appointments"), &appointmentRegister);
        QVERIFY(screen);
        fillAndSubmit({{QStringLiteral("nameField"), QStringLiteral("Suresh Pillai")},
                       {QStringLiteral("purposeField"), QStringLiteral("Discuss the bus route")}});
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 15000);
        // The new appointment is looked for under the upcoming chip; changing chips filters the
        // loaded records without a new request.
        click(f.find<QPushButton>(QStringLiteral("chip_upcoming")));
        const int row = rowOf(screen, QStringLiteral("Suresh Pillai"));
        QVERIFY(row >= 0);
        QCOMPARE(screen->cards()->card(row).badge, QStringLiteral("Pending"));
        clickAction(screen, row, 0); // Approve
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && rowOf(screen, QStringLiteral("Suresh Pillai")) >= 0
                                     && screen->cards()->card(rowOf(screen, QStringLiteral("Suresh Pillai"))).badge == QLatin1String("Approved"),
                                 15000);
        // Once approved, the card offers no further buttons.
        QVERIFY(screen->cards()->card(rowOf(screen, QStringLiteral("Suresh Pillai"))).buttons.isEmpty());
    }

    void recordEnquiryWithFollowUp()
    {
        auto *screen = open(QStringLiteral("/office-enquiries"), &enquiryRegister);
        QVERIFY(screen);
        // Two seeded enquiries are due today (one written in UTC).
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("followUpBanner"))->isVisible());
        // The count holds only before this test adds its own enquiry, and relies on the seeded
        // ones alone.
        QVERIFY(f.find<QPushButton>(QStringLiteral("followUpBanner"))->text().startsWith(QStringLiteral("2 enquiries need")));
        // Run on 17 Dec 2026, this gives 20 Dec 2026: "20 Dec 2026" on the sheet's line,
        // "Follow-up: 2026-12-20" on the card.
        const QDate followUp = QDate::currentDate().addDays(3);
        // The answer must be waiting before followUpLine is clicked, since that click asks for the
        // date.
        Dialogs::preload(Dialogs::Answer::text(followUp.toString(Qt::ISODate)));
        // The steps of fillAndSubmit are written out here because the date has to be picked
        // between opening the sheet and submitting it.
        f.find<QPushButton>(QStringLiteral("addFab"))->click();
        click(f.find<QPushButton>(QStringLiteral("followUpLine")));
        QTRY_COMPARE(f.find<QLabel>(QStringLiteral("followUpLineTitle"))->text(), followUp.toString(QStringLiteral("dd MMM yyyy")));
        typeInto(f.field(QStringLiteral("parentNameField")), QStringLiteral("Anjali Desai"));
        typeInto(f.field(QStringLiteral("studentNameField")), QStringLiteral("Kiara Desai"));
        typeInto(f.field(QStringLiteral("mobileField")), QStringLiteral("9822334455"));
        click(f.find<QPushButton>(QStringLiteral("submitButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!modalNamed(f.navigator, QStringLiteral("registerSheet")).isValid(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && rowOf(screen, QStringLiteral("Anjali Desai")) >= 0, 15000);
        const OfficeCard card = screen->cards()->card(rowOf(screen, QStringLiteral("Anjali Desai")));
        QCOMPARE(card.badge, QStringLiteral("New"));
        QCOMPARE(card.subtitle, QStringLiteral("Student: Kiara Desai"));
        QVERIFY(card.rows.contains(OfficeCard::Row{QStringLiteral("calendar"), QStringLiteral("Follow-up: ") + followUp.toString(Qt::ISODate)}));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(FrontOfficeDemoTest)
#include "test_front_office_demo.moc"
