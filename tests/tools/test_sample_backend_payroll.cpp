// The sample backend's payroll over HTTP: the batches paged ten at a time with search and
// status, a new batch from the structures, a slip saved with its pay recomputed and its
// refusals, processing that locks a batch, the structures saved and refused, the batch and
// structure exports as CSV and their imports back, and who may read and change payroll.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::FormField;
using qb::test::SampleBackendClient;

// One backend and three tokens serve the whole run, and Qt Test calls the slots in the order they
// are declared. That order matters: the paging test expects last month's batch on top, while
// newBatch adds batches for the current month that stay in the backend. A test that creates
// batches therefore belongs after the paging test.
class SampleBackendPayrollTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    QString m_accountant, m_reception, m_teacher;

    // The query is appended as it stands, so it must bring its own "?". Reading is done with the
    // accountant's token, which keeps role refusals out of the paging and search tests.
    BackendReply page(const QString &query)
    {
        return m_backend.call("GET", QStringLiteral("/payroll/batches") + query, nullptr, m_accountant);
    }

    // Returns a null Json for any answer but 201, so callers check is_object() before they index
    // into "id" or "slips".
    Json newBatch(const Json &staffIds)
    {
        // Taken from the clock, so the new batch is one month later than the newest one the paging
        // test expects.
        const QString month = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
        const BackendReply r = m_backend.call("POST", QStringLiteral("/payroll/batches"),
                                              Json{{"salary_month", qb::ss(month)}, {"staff_ids", staffIds}}, m_accountant);
        return r.status == 201 ? r.data() : Json();
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A failure inside initTestCase makes Qt Test skip the remaining test functions, so none
        // of them runs against a backend that did not start.
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_accountant = m_backend.signIn(QStringLiteral("accounts@greenfield.example"), QStringLiteral("Accounts@123"));
        m_reception = m_backend.signIn(QStringLiteral("reception@greenfield.example"), QStringLiteral("Reception@123"));
        m_teacher = m_backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        // Checked here because an empty token would otherwise show up later as misleading status
        // failures in every test that uses it.
        QVERIFY(!m_accountant.isEmpty() && !m_reception.isEmpty() && !m_teacher.isEmpty());
    }

    void batchesArePagedNewestFirst()
    {
        const BackendReply first = page(QStringLiteral("?page=1"));
        QVERIFY(first.succeeded());
        const Json body = first.data();
        QCOMPARE(body["data"].size(), 10u);
        // A missing or non-numeric "last_page" becomes 0 and fails here. At least three pages are
        // needed because page 3 is read below.
        QVERIFY(json::wholeNumber(json::find(body, "last_page")).value_or(0) >= 3);
        const QString newest = json::text(json::find(body["data"][0], "salary_month"));
        // addMonths falls back to the last day of a shorter month, so the comparison holds on
        // month ends too: 2025-03-31 gives 2025-02-28, hence "2025-02" and not "2025-03".
        QCOMPARE(newest, QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM")));
        // A listed batch carries its totals but not its slips; whoever needs the slips has to read
        // the batch by its id, as the later tests do.
        QVERIFY(json::find(body["data"][0], "total_gross"));
        QVERIFY(!json::find(body["data"][0], "slips"));
        const Json third = page(QStringLiteral("?page=3")).data();
        QVERIFY(!third["data"].empty());
    }

    // Each row gives a query, the field to look at in the returned batches, and the text that
    // field must contain.
    void searchAndStatusFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("status paid") << "?page=1&status=paid" << "status" << "paid";
        QTest::newRow("status processed") << "?page=1&status=processed" << "status" << "processed";
        // The search text is upper case while the expected name is spelled as stored, because the
        // comparison in the test itself is case-sensitive.
        QTest::newRow("staff name any case") << "?page=1&search=AMIT" << "staff_name" << "Amit Agarwal";
    }
    void searchAndStatusFilter()
    {
        QFETCH(QString, query);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const Json rows = page(query).data()["data"];
        // Without this an empty answer would pass, as the loop below would compare nothing.
        QVERIFY(!rows.empty());
        for (const Json &row : rows)
            QVERIFY(json::text(json::find(row, qb::ss(key))).contains(expected));
    }

    // Follows one batch from draft to processed, and the order of the steps carries meaning. The
    // invalid bodies and the receptionist's attempt come while the batch is still a draft, so
    // their refusals cannot come from the lock; processing comes last because no slip can be saved
    // after it.
    void slipSaveRecomputesPay()
    {
        // A single staff member gives a single slip, so slips[0] is the one being edited and the
        // batch total must equal that slip's net pay.
        const Json batch = newBatch(Json::array({102}));
        QVERIFY(batch.is_object());
        QCOMPARE(json::text(json::find(batch, "status")), QStringLiteral("draft"));
        const Json slip = batch["slips"][0];
        const QString path = QStringLiteral("/payroll/batches/%1/slips/%2").arg(json::text(batch["id"]), json::text(slip["id"]));
        const Json body{{"basic_pay", 30000.0}, {"lwp_days", 3}, {"allowances", Json::array({Json{{"name", "HRA"}, {"amount", 5000.0}}})},
                        {"deductions", Json::array({Json{{"name", "PF"}, {"amount", 1000.0}}})}};
        const BackendReply saved = m_backend.call("PUT", path, body, m_accountant);
        QVERIFY2(saved.succeeded(), qPrintable(saved.message()));
        // 30000 − 30000 × 3 / 30 + 5000 = 32000; net 31000.
        QCOMPARE(saved.text("gross_pay"), QStringLiteral("32000"));
        // The one deduction is taken off the gross: 32000 − 1000 = 31000.
        QCOMPARE(saved.text("net_pay"), QStringLiteral("31000"));
        // Reads the batch again, since the reply to the save alone would not show that the slip
        // was stored and the batch total brought up to date.
        const Json reloaded = m_backend.call("GET", QStringLiteral("/payroll/batches/") + json::text(batch["id"]), nullptr, m_accountant).data();
        QCOMPARE(json::text(reloaded["slips"][0]["net_pay"]), QStringLiteral("31000"));
        QCOMPARE(json::text(reloaded["total_net"]), QStringLiteral("31000"));

        // Refusals.
        for (const Json &bad : {Json{{"basic_pay", -1}, {"lwp_days", 0}}, Json{{"basic_pay", 100}, {"lwp_days", 1.5}},
                                Json{{"basic_pay", 100}, {"lwp_days", 0}, {"allowances", Json::array({Json{{"name", "x"}}})}}}) {
            // Each body breaks one rule: a negative basic pay, a fraction of an unpaid day, and an
            // allowance with a name but no amount.
            QCOMPARE(m_backend.call("PUT", path, bad, m_accountant).status, 422);
        }
        // The receptionist reads but may not change.
        QVERIFY(m_backend.call("GET", QStringLiteral("/payroll/batches?page=1"), nullptr, m_reception).succeeded());
        // This is the body the accountant saved a moment ago, so the 403 can only come from the
        // role.
        QCOMPARE(m_backend.call("PUT", path, body, m_reception).status, 403);
        // A teacher is refused even the list that the receptionist may read.
        QCOMPARE(m_backend.call("GET", QStringLiteral("/payroll/batches?page=1"), nullptr, m_teacher).status, 403);

        // Processing locks the batch.
        const QString process = QStringLiteral("/payroll/batches/%1/process").arg(json::text(batch["id"]));
        const BackendReply processed = m_backend.call("PUT", process, nullptr, m_accountant);
        QVERIFY(processed.succeeded());
        QCOMPARE(processed.text("status"), QStringLiteral("processed"));
        // Path, body and token are those of the save that succeeded above; only the batch's status
        // has changed. The lock answers 422, not 403.
        QCOMPARE(m_backend.call("PUT", path, body, m_accountant).status, 422);
        // Processing is not repeatable either: a second request is refused instead of being
        // answered as already done.
        QCOMPARE(m_backend.call("PUT", process, nullptr, m_accountant).status, 422);
    }

    void newBatchRefusals_data()
    {
        QTest::addColumn<QString>("body");
        // Staff member 102 can be put in a batch, as the slip test shows, so the month is the only
        // fault here.
        QTest::newRow("month 13") << R"({"salary_month": "2025-13", "staff_ids": [102]})";
        QTest::newRow("no staff") << R"({"salary_month": "2025-01", "staff_ids": []})";
        QTest::newRow("staff without structure") << R"({"salary_month": "2025-01", "staff_ids": [999]})";
    }
    void newBatchRefusals()
    {
        QFETCH(QString, body);
        // The table holds each body as text, which keeps the rows short; it is parsed only here,
        // just before it is sent.
        const Json sent = Json::parse(body.toStdString());
        QCOMPARE(m_backend.call("POST", QStringLiteral("/payroll/batches"), sent, m_accountant).status, 422);
    }

    // Exports a batch of two slips, edits one line of the text and imports it into the same batch,
    // so the slip ids in the file still belong to it.
    void batchExportImportsBack()
    {
        const Json batch = newBatch(Json::array({109, 404}));
        QVERIFY(batch.is_object());
        const QString id = json::text(batch["id"]);
        const BackendReply exported = m_backend.send("GET", QStringLiteral("/payroll/batches/%1/export").arg(id), {}, {}, m_accountant);
        QCOMPARE(exported.status, 200);
        QVERIFY(exported.contentType.startsWith("text/csv"));
        QString text = QString::fromUtf8(exported.bytes);
        QVERIFY(text.startsWith(QStringLiteral("slip_id,staff_id,staff_name,basic_pay,lwp_days,allowances,deductions")));
        // Change the first slip's basic pay and LWP days, then import the file.
        QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // lines[0] is the header and lines[1] the first slip. By that header, index 3 is basic_pay
        // and index 4 is lwp_days. A plain split finds them only while no earlier cell contains a
        // comma; joining with the same character puts the other cells back unchanged.
        QStringList cells = lines[1].split(u',');
        cells[3] = QStringLiteral("50000");
        cells[4] = QStringLiteral("0");
        lines[1] = cells.join(u',');
        // The lines are joined with the same CRLF they were split on. The last one gets no line
        // break after it, so the import also has to accept a file without a final one.
        const BackendReply imported = m_backend.sendForm(QStringLiteral("/payroll/batches/%1/import").arg(id),
                                                         {FormField{"file", lines.join(QStringLiteral("\r\n")).toUtf8(), "batch.csv"}},
                                                         m_accountant);
        QVERIFY2(imported.succeeded(), qPrintable(imported.message()));
        // Two, although only one line was edited: the count covers both slips in the file, not
        // just those whose values differ.
        QCOMPARE(imported.text("updated"), QStringLiteral("2"));
        const Json reloaded = m_backend.call("GET", QStringLiteral("/payroll/batches/") + id, nullptr, m_accountant).data();
        // Basic pay comes back as a floating-point number, hence the ".0", whereas the computed
        // net pay above is compared as "31000".
        QCOMPARE(json::text(reloaded["slips"][0]["basic_pay"]), QStringLiteral("50000.0"));
        // A spreadsheet file is refused with a message.
        const BackendReply excel = m_backend.sendForm(QStringLiteral("/payroll/batches/%1/import").arg(id),
                                                      {FormField{"file", "PK", "batch.xlsx"}}, m_accountant);
        // A zip container, which an xlsx file is, begins with "PK". Name and content both point to
        // a spreadsheet here, so this does not show which of them leads to the refusal.
        QCOMPARE(excel.status, 422);
    }

    void structuresSaveExportAndImport()
    {
        const BackendReply saved = m_backend.call("POST", QStringLiteral("/payroll/structures"),
                                                  Json{{"staff_id", 408}, {"basic_salary", 30000.0},
                                                       {"allowances", Json::array({Json{{"name", "HRA"}, {"amount", 6000.0}}})},
                                                       {"deductions", Json::array()}},
                                                  m_accountant);
        QVERIFY2(saved.succeeded(), qPrintable(saved.message()));
        // Only the staff id was sent, so the name in the reply was looked up by the backend.
        QCOMPARE(saved.text("staff_name"), QStringLiteral("Lakshmi Rao"));
        // 30000 basic + 6000 allowance − 0 deductions = 36000.
        QCOMPARE(saved.text("net_salary"), QStringLiteral("36000"));
        QCOMPARE(m_backend.call("POST", QStringLiteral("/payroll/structures"), Json{{"staff_id", 99999}, {"basic_salary", 1}}, m_accountant).status,
                 422);
        // Staff member 408 was accepted just above, so the negative salary is what gets refused.
        QCOMPARE(m_backend.call("POST", QStringLiteral("/payroll/structures"), Json{{"staff_id", 408}, {"basic_salary", -5}}, m_accountant).status,
                 422);

        const BackendReply exported = m_backend.send("GET", QStringLiteral("/payroll/structures/export"), {}, {}, m_accountant);
        QCOMPARE(exported.status, 200);
        const QString text = QString::fromUtf8(exported.bytes);
        // Allowances are written as name:amount. The two commas in a row are the empty deductions
        // cell, and the last cell is the net salary. The line depends on the structure saved at
        // the start of this test.
        QVERIFY(text.contains(QStringLiteral("408,Lakshmi Rao,teacher,30000.0,HRA:6000.0,,36000")));
        // Has only two of the columns, to show that an import leaves the values it does not
        // mention alone.
        const QByteArray csv = "staff_id,basic_salary\r\n408,31000\r\n";
        const BackendReply imported = m_backend.sendForm(QStringLiteral("/payroll/structures/import"), {FormField{"file", csv, "s.csv"}},
                                                         m_accountant);
        QVERIFY2(imported.succeeded(), qPrintable(imported.message()));
        // The net salary is compared only inside the loop, so a list without staff member 408
        // would pass unnoticed but for this flag.
        bool found = false;
        for (const Json &row : m_backend.call("GET", QStringLiteral("/payroll/structures"), nullptr, m_accountant).data()) {
            if (json::text(row["staff_id"]) == u"408") {
                found = true;
                // 31000 from the file + 6000 from the stored allowance = 37000. Had the import
                // cleared the allowances, this would be 31000.
                QCOMPARE(json::text(row["net_salary"]), QStringLiteral("37000"));
            }
        }
        QVERIFY(found);
        // The same file was accepted from the accountant, so the role alone causes the 403.
        QCOMPARE(m_backend.sendForm(QStringLiteral("/payroll/structures/import"), {FormField{"file", csv, "s.csv"}}, m_reception).status, 403);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(SampleBackendPayrollTest)
#include "test_sample_backend_payroll.moc"
