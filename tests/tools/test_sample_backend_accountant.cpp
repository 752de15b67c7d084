// The sample backend's accountant books over HTTP: the four kinds listed newest first with
// seeded records in several status codes (a lower-case word and an empty status among them),
// a new record of each kind with its starting status, a status change and its refusals, the
// cash closing's net amount, a refund completed with the student's name, the dashboard and the
// account report following the records, and who may read them.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QDateTime>
#include <QtTest>

#include <cmath>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// Lets Json be used as a test data column and be fetched again with QFETCH. The macro has to stand
// at global scope, hence the full type name.
Q_DECLARE_METATYPE(qb::Json)

class SampleBackendAccountantTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // One token for each role, filled by initTestCase. The slots share the backend and run in
    // declared order, so records made by one slot are seen by the following ones.
    QString m_accountant, m_admin, m_parent, m_teacher;

    // The token is a parameter because the same paths are read under different roles in the access
    // checks.
    BackendReply get(const QString &path, const QString &token)
    {
        return m_backend.call("GET", path, nullptr, token);
    }

    // Loads the dashboard anew for each figure, so a value read after a change reflects it. A
    // figure that cannot be read becomes NaN and not 0, which could pass for a real amount.
    double figure(const char *key)
    {
        return json::number(json::find(get(QStringLiteral("/accountant/dashboard"), m_accountant).data(), key)).value_or(NAN);
    }

    // ISO form, year first, as the date fields of the request bodies expect it.
    QString today() const { return QDate::currentDate().toString(Qt::ISODate); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_accountant = m_backend.signIn(QStringLiteral("accounts@greenfield.example"), QStringLiteral("Accounts@123"));
        m_admin = m_backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        m_parent = m_backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        m_teacher = m_backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        // All four are required, because an empty token would turn a check of a role into a check
        // of someone not signed in.
        QVERIFY(!m_accountant.isEmpty() && !m_admin.isEmpty() && !m_parent.isEmpty() && !m_teacher.isEmpty());
    }

    // Every kind is seeded with several codes, a lower-case word and an empty status.
    void seededKindsCarrySeveralStatuses_data()
    {
        // The kind is both the row's value and the last part of the request path.
        QTest::addColumn<QString>("kind");
        QTest::newRow("expenses") << "expenses";
        QTest::newRow("refunds") << "refunds";
        QTest::newRow("cash-closings") << "cash-closings";
        QTest::newRow("payment-matches") << "payment-matches";
    }
    void seededKindsCarrySeveralStatuses()
    {
        QFETCH(QString, kind);
        const BackendReply r = get(QStringLiteral("/accountant/") + kind, m_accountant);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        const Json rows = r.data();
        QVERIFY(rows.is_array() && rows.size() >= 5);
        QSet<QString> statuses;
        // Starts at the largest value so that the first row passes. After that each id must be
        // strictly smaller than the one before, which rules out duplicates as well.
        qint64 previous = std::numeric_limits<qint64>::max();
        for (const Json &row : rows) {
            statuses << json::text(json::find(row, "status"));
            const qint64 id = json::wholeNumber(json::find(row, "id")).value_or(0);
            QVERIFY(id < previous); // newest first
            previous = id;
        }
        int codes = 0;
        bool lowerWord = false;
        for (const QString &status : statuses) {
            // A code is one upper-case letter, while a word is longer and equal to its own
            // lower-case form. For the set A, P, U, pending and an empty status this gives three
            // codes and one word; the empty status counts as neither.
            codes += status.size() == 1 && status.at(0).isUpper();
            lowerWord = lowerWord || (status.size() > 1 && status == status.toLower());
        }
        QVERIFY2(codes >= 3, qPrintable(QStringList(statuses.values()).join(u',')));
        QVERIFY(lowerWord);
        // A null QString equals an empty one, so this finds the record whose status is "".
        QVERIFY(statuses.contains(QString()));
    }

    // A new record of each kind, as the app's sheet sends it, with its starting status.
    void aNewRecordOfEachKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("status");
        // Json takes standard strings, so the Qt dates are converted here once for the rows that
        // use them.
        const std::string day = qb::ss(QDate::currentDate().toString(Qt::ISODate));
        const std::string now = qb::ss(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        // An empty note is accepted. No status is sent, so the P has to come from the backend.
        QTest::newRow("expense") << "expenses"
                                 << Json{{"title", "Printer toner"}, {"amount", 2400.0}, {"expense_date", day}, {"payment_mode", "UPI"}, {"note", ""}}
                                 << "P";
        QTest::newRow("refund") << "refunds" << Json{{"student_id", 1003}, {"amount", 250.0}, {"reason", "Paid twice"}} << "P";
        // The first of the students the office's roster adds to the class lists.
        QTest::newRow("refund to a student of the roster") << "refunds" << Json{{"student_id", 5000}, {"amount", 250.0}, {"reason", "Paid twice"}} << "P";
        // Zero amounts are allowed in a closing, although a refund of zero is refused further
        // down. Only the UPI amount is set, so the net amount must come out as the same 1500.5.
        QTest::newRow("closing") << "cash-closings"
                                 << Json{{"closing_date", day}, {"cash_amount", 0}, {"upi_amount", 1500.5}, {"bank_amount", 0},
                                         {"expense_amount", 0}, {"note", "Evening counter"}}
                                 << "P";
        // Unlike the other kinds, a match is sent with its status, and the reply must keep it.
        QTest::newRow("match") << "payment-matches"
                               << Json{{"provider_reference", "pay_TEST1"}, {"amount", 499.0}, {"provider", "ONLINE"}, {"paid_at", now}, {"status", "U"}}
                               << "U";
    }
    void aNewRecordOfEachKind()
    {
        QFETCH(QString, kind);
        QFETCH(Json, body);
        QFETCH(QString, status);
        const BackendReply r = m_backend.call("POST", QStringLiteral("/accountant/") + kind, body, m_accountant);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.text("status"), status);
        const Json listed = get(QStringLiteral("/accountant/") + kind, m_accountant).data();
        // The list is newest first, so the new record has to be its first row.
        QCOMPARE(json::text(json::find(listed[0], "id")), r.text("id"));
        // Two rows share this kind and are told apart by the student id. The names of 1003 are
        // known exactly; for the roster student it is enough that the backend found a name and a
        // class.
        if (kind == u"refunds" && body["student_id"] == Json(1003)) {
            QCOMPARE(r.text("student_name"), QStringLiteral("Diya Patel"));
            QCOMPARE(r.text("class_name"), QStringLiteral("Class 5 - A"));
        } else if (kind == u"refunds") {
            QVERIFY(!r.text("student_name").isEmpty());
            QVERIFY(!r.text("class_name").isEmpty());
        }
        if (kind == u"cash-closings") {
            QCOMPARE(r.text("net_amount"), QStringLiteral("1500.5"));
            // The reference is the closing date without its hyphens: 2025-01-05 gives
            // CLOSE-20250105.
            QCOMPARE(r.text("reference_no"), QStringLiteral("CLOSE-") + QString(today()).remove(u'-'));
        }
    }

    void badRecordsAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Json>("body");
        // The field the refusal must name. Each row spoils a single field, so the error can be
        // tied to it.
        QTest::addColumn<QString>("field");
        QTest::newRow("expense without title") << "expenses"
                                               << Json{{"amount", 10.0}, {"expense_date", "2025-01-05"}, {"payment_mode", "CASH"}}
                                               << "title";
        // A number written as text with a thousands separator must be refused, not converted.
        QTest::newRow("amount as text") << "expenses"
                                        << Json{{"title", "x"}, {"amount", "1,500"}, {"expense_date", "2025-01-05"}, {"payment_mode", "CASH"}}
                                        << "amount";
        QTest::newRow("zero amount") << "refunds" << Json{{"student_id", 1003}, {"amount", 0.0}, {"reason", "x"}} << "amount";
        QTest::newRow("refund without student") << "refunds" << Json{{"amount", 5.0}, {"reason", "x"}} << "student_id";
        QTest::newRow("closing with a bad date") << "cash-closings"
                                                 << Json{{"closing_date", "05/01/2025"}, {"cash_amount", 1.0}, {"upi_amount", 0},
                                                         {"bank_amount", 0}, {"expense_amount", 0}}
                                                 << "closing_date";
        // The code A is accepted for an expense in the next slot, so the allowed codes depend on
        // the kind of record.
        QTest::newRow("match with an unknown status")
            << "payment-matches"
            << Json{{"provider_reference", "p"}, {"amount", 1.0}, {"provider", "UPI"}, {"paid_at", "2025-01-05T10:00:00.000"}, {"status", "A"}}
            << "status";
    }
    void badRecordsAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(Json, body);
        QFETCH(QString, field);
        const BackendReply r = m_backend.call("POST", QStringLiteral("/accountant/") + kind, body, m_accountant);
        QCOMPARE(r.status, 422);
        // The status alone would also be 422 if some other field were refused, so the error must
        // be attached to the expected one.
        QVERIFY2(!r.fieldError(qb::ss(field)).isEmpty(), qPrintable(r.message()));
    }

    // Approving a new expense of today adds it to this month's expenses on the dashboard and in
    // the report; an unknown code is refused.
    void theDashboardFollowsTheRecords()
    {
        // Earlier slots and the seed leave expenses behind, so the checks compare with this
        // starting figure and not with a fixed sum. With 10000 before, approval must give 13150.5.
        const double before = figure("monthly_expenses");
        const double reportBefore = json::number(json::find(get(QStringLiteral("/accountant/reports"), m_accountant).data(), "expenses")).value_or(NAN);
        // The dashboard and the report must agree before the change, or the two later comparisons
        // with the same sum would not make sense.
        QCOMPARE(reportBefore, before);
        const BackendReply created = m_backend.call(
            "POST", QStringLiteral("/accountant/expenses"),
            Json{{"title", "Exam papers"}, {"amount", 3150.5}, {"expense_date", qb::ss(today())}, {"payment_mode", "CASH"}, {"note", ""}},
            m_accountant);
        QCOMPARE(created.status, 201);
        QCOMPARE(figure("monthly_expenses"), before); // pending does not count
        const QString path = QStringLiteral("/accountant/expenses/") + created.text("id");
        // Lower-case words occur among the stored statuses, but a change accepts only the code.
        // The refusal must leave the expense pending for the next call.
        QCOMPARE(m_backend.call("PUT", path, Json{{"status", "approved"}}, m_accountant).status, 422);
        const BackendReply approved = m_backend.call("PUT", path, Json{{"status", "A"}}, m_accountant);
        QVERIFY2(approved.succeeded(), qPrintable(approved.message()));
        // Only the status was sent, so the title shows that the update keeps the other fields and
        // returns the whole record.
        QCOMPARE(approved.text("title"), QStringLiteral("Exam papers"));
        QCOMPARE(figure("monthly_expenses"), before + 3150.5);
        QCOMPARE(json::number(json::find(get(QStringLiteral("/accountant/reports"), m_accountant).data(), "expenses")).value_or(NAN),
                 before + 3150.5);

        // An unmatched payment marked matched leaves the count.
        const double unmatched = figure("unmatched_payments");
        const Json matches = get(QStringLiteral("/accountant/payment-matches"), m_accountant).data();
        QString id;
        // There is no break, so the last unmatched row is kept, which is the oldest one in a list
        // sorted newest first. Any unmatched row would serve.
        for (const Json &row : matches)
            if (json::text(json::find(row, "status")) == u"U")
                id = json::text(json::find(row, "id"));
        QVERIFY(!id.isEmpty());
        QVERIFY(m_backend.call("PUT", QStringLiteral("/accountant/payment-matches/") + id, Json{{"status", "M"}}, m_accountant).succeeded());
        // The count is read again from the dashboard and must drop by exactly the one payment that
        // was matched.
        QCOMPARE(figure("unmatched_payments"), unmatched - 1);
    }

    void theDashboardsFigures()
    {
        const BackendReply r = get(QStringLiteral("/accountant/dashboard"), m_accountant);
        QVERIFY(r.succeeded());
        const Json data = r.data();
        // Every key must be present as a JSON number; the key itself is the failure message, so
        // the log names the missing figure.
        for (const char *key : {"today_collection", "monthly_collection", "pending_fees", "monthly_expenses", "overdue_fees",
                                "total_collection", "unmatched_payments"})
            QVERIFY2(json::find(data, key) && json::find(data, key)->is_number(), key);
        // The month is part of the total, and overdue fees are part of the pending ones, so
        // neither part may exceed its whole. The fallback of 0 cannot hide a gap here, because the
        // loop above has already checked these keys.
        QVERIFY(json::number(json::find(data, "total_collection")).value_or(0) >= json::number(json::find(data, "monthly_collection")).value_or(0));
        QVERIFY(json::number(json::find(data, "pending_fees")).value_or(0) >= json::number(json::find(data, "overdue_fees")).value_or(0));
        const Json recent = data["recent_transactions"];
        QVERIFY(recent.is_array() && !recent.empty());
        QVERIFY(!json::text(json::find(recent[0], "student_name")).isEmpty());
        // Times in one ISO format sort as text in time order, so comparing strings is enough.
        // Equal times are allowed, and starting at 1 keeps i - 1 valid.
        for (size_t i = 1; i < recent.size(); ++i)
            QVERIFY(json::text(json::find(recent[i - 1], "paid_at")) >= json::text(json::find(recent[i], "paid_at")));

        const Json report = get(QStringLiteral("/accountant/reports"), m_accountant).data();
        // The collection must be fully explained by the three ways of paying: 100 in cash, 50 by
        // UPI and 25 by bank make 175.
        const double parts = json::number(json::find(report, "cash")).value_or(0) + json::number(json::find(report, "upi")).value_or(0)
                             + json::number(json::find(report, "bank")).value_or(0);
        // A missing collection becomes -1, which cannot match the 0 that three missing parts would
        // add up to.
        QCOMPARE(json::number(json::find(report, "collection")).value_or(-1), parts);
        // The two fallbacks differ on purpose: if both fields were missing, equal fallbacks would
        // make the comparison pass.
        QCOMPARE(json::number(json::find(report, "collection")).value_or(-1), json::number(json::find(data, "monthly_collection")).value_or(-2));
    }

    void whoMayReadTheBooks_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("allowed");
        // The accountant's own access is covered by the slots above, so only the other roles are
        // listed.
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("parent") << "parent" << false;
        QTest::newRow("teacher") << "teacher" << false;
    }
    void whoMayReadTheBooks()
    {
        QFETCH(QString, who);
        QFETCH(bool, allowed);
        // Any name other than admin or parent falls through to the teacher's token, so a row for a
        // further role needs its own branch here.
        const QString token = who == u"admin" ? m_admin : who == u"parent" ? m_parent : m_teacher;
        QCOMPARE(get(QStringLiteral("/accountant/dashboard"), token).status, allowed ? 200 : 403);
        QCOMPARE(get(QStringLiteral("/accountant/reports"), token).status, allowed ? 200 : 403);
        // The lists answer differently from the dashboard and the report: a role without access
        // gets a successful reply with no rows instead of a 403.
        const BackendReply list = get(QStringLiteral("/accountant/expenses"), token);
        QVERIFY(list.succeeded());
        QCOMPARE(list.data().empty(), !allowed);
        const BackendReply write = m_backend.call("PUT", QStringLiteral("/accountant/expenses/2"), Json{{"status", "A"}}, token);
        // Either refusal will do for a role without access, whether the record is forbidden or
        // reported as not found. For the administrator it is only checked that neither of the two
        // comes back. That call may change expense 2, which disturbs nothing because this is the
        // last slot.
        QCOMPARE(write.status == 403 || write.status == 404, !allowed);
    }
};

// Runs the slots under a QCoreApplication, without a display. The moc output is included after it
// because the test class lives in this source file.
QTEST_GUILESS_MAIN(SampleBackendAccountantTest)
#include "test_sample_backend_accountant.moc"
