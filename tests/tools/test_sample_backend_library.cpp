// The sample backend's library over HTTP: whose loans and reservations each account reads, an
// issue that takes one copy and a return that gives it back, the refusals of both, the desk's
// figures following them, and the staff lists the library's people may read.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// Signs four demo accounts in to one backend and drives the library endpoints as each of them,
// often checking a reply against what the librarian reads. The tests share that backend and its
// stored state, so those that change or could change it compare counts taken before and after a
// call, and the issue test returns the copy it took. Small helpers turn a reply into rows, one
// book's free copies or one dashboard figure. Json is declared a metatype so that it can be a
// column in the test tables and be fetched from them.
Q_DECLARE_METATYPE(qb::Json)

class SampleBackendLibraryTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Filled once by signInDemo under the account names given to it; the tests only read it.
    QMap<QString, QString> m_tokens;

    // A name that was never signed in gives an empty string, not a failure, so each account used
    // in a table has to be in the signInDemo list.
    QString token(const QString &who) const { return m_tokens.value(who); }

    // A failed read becomes a default Json, which is_array() tells apart from a successful empty
    // list.
    Json rows(const QString &path, const QString &who)
    {
        const BackendReply r = m_backend.call("GET", path, nullptr, token(who));
        return r.succeeded() ? r.data() : Json();
    }

    // Read as the librarian whichever account a test exercises, so the check does not hang on that
    // account's rights.
    Json book(qint64 id)
    {
        return m_backend.call("GET", QStringLiteral("/books/%1").arg(id), nullptr, token("librarian")).data();
    }

    // -1 stands for a count that could not be read. It cannot slip through the issue test: with
    // before at -1, the next comparison wants -2.
    qint64 available(qint64 id) { return json::wholeNumber(json::find(book(id), "available_copies")).value_or(-1); }

    // Asks the dashboard afresh on each call, so two calls around a request show what the request
    // changed.
    qint64 figure(const char *key)
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/library/dashboard"), nullptr, token("librarian"));
        return json::wholeNumber(json::find(r.data(), key)).value_or(-1);
    }

    // A negative offset goes back in time: today(-1) is yesterday. The ISO text is both what the
    // requests send and what the replies are compared with.
    static QString today(int days = 0) { return QDate::currentDate().addDays(days).toString(Qt::ISODate); }

private slots:
    // Qt Test runs this slot first and skips the others if it fails, so they may rely on a running
    // backend and on the tokens.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        QString refused;
        QVERIFY2(m_backend.signInDemo({"librarian", "admin", "parent", "teacher"}, m_tokens, &refused), qPrintable(refused));
    }

    // Each account reads the loans and reservations that are its own to see.
    void whoSeesWhat_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        // The field whose id is looked up in "only"; the rows that expect the whole list leave it
        // empty.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<qint64>>("only"); // empty: every record of the school
        QTest::newRow("librarian loans") << "librarian" << "/library/loans" << "" << QList<qint64>{};
        QTest::newRow("admin loans") << "admin" << "/library/loans" << "" << QList<qint64>{};
        QTest::newRow("parent loans: the children's") << "parent" << "/library/loans" << "student_id" << QList<qint64>{1001, 1002};
        // A staff member's loans are matched on staff_id, not student_id, so the key changes with
        // the kind of borrower.
        QTest::newRow("teacher loans: her own") << "teacher" << "/library/loans" << "staff_id" << QList<qint64>{102};
        QTest::newRow("parent reservations") << "parent" << "/library/reservations" << "student_id" << QList<qint64>{1001, 1002};
        QTest::newRow("teacher reservations") << "teacher" << "/library/reservations" << "staff_id" << QList<qint64>{102};
    }
    // The expected number is counted from the librarian's full list and not written down, so it
    // stays right when other tests add loans.
    void whoSeesWhat()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QList<qint64>, only);
        const Json all = rows(path, QStringLiteral("librarian"));
        const Json seen = rows(path, who);
        // Both must be real lists before their sizes mean anything: two failed reads could
        // otherwise agree.
        QVERIFY(all.is_array() && seen.is_array());
        if (only.isEmpty()) {
            QCOMPARE(seen.size(), all.size());
            return;
        }
        // Each match adds 1. A row without a usable id reads as 0 and matches nobody: student ids
        // 1001, 1005 and none, against 1001 and 1002, give 1.
        int expected = 0;
        for (const Json &row : all)
            expected += only.contains(json::wholeNumber(json::find(row, key.toStdString())).value_or(0));
        // Without a record of its own to find, an account that sees nothing would pass.
        QVERIFY(expected > 0);
        // The size catches a record that is missing, the loop below one that belongs to somebody
        // else.
        QCOMPARE(int(seen.size()), expected);
        for (const Json &row : seen)
            QVERIFY(only.contains(json::wholeNumber(json::find(row, key.toStdString())).value_or(0)));
    }

    void loansCarryTheirNames()
    {
        for (const Json &loan : rows(QStringLiteral("/library/loans"), QStringLiteral("librarian"))) {
            QVERIFY(!json::text(json::find(loan, "book_title")).isEmpty());
            QVERIFY(!json::text(json::find(loan, "issued_by_name")).isEmpty());
            QVERIFY(!json::text(json::find(loan, "student_name")).isEmpty() || !json::text(json::find(loan, "staff_name")).isEmpty());
            // The fields must be present even when they hold nothing: an open loan still carries
            // returned_on, with a none value.
            QVERIFY(json::find(loan, "due_on") && json::find(loan, "returned_on") && json::find(loan, "status"));
            const bool open = json::text(json::find(loan, "status")) == u"0";
            // Checked both ways: an open loan has no return date, and a loan with any other status
            // must have one.
            QCOMPARE(json::isNone(json::find(loan, "returned_on")), open);
        }
    }

    void issueTakesACopyAndReturnGivesItBack_data()
    {
        QTest::addColumn<QString>("borrowerKey");
        QTest::addColumn<qint64>("borrower");
        QTest::addColumn<QString>("nameKey");
        QTest::addColumn<QString>("name");
        QTest::newRow("student") << "student_id" << qint64(1005) << "student_name" << "Meera Nair";
        QTest::newRow("staff") << "staff_id" << qint64(502) << "staff_name" << "Mahesh Patil";
    }
    // Takes one copy of book 2 out and back. If 3 are free at the start, 2 are after the issue, 3
    // after the return, and still 3 after the refused second return. Ending where it began lets
    // the next row start from the same figures.
    void issueTakesACopyAndReturnGivesItBack()
    {
        QFETCH(QString, borrowerKey);
        QFETCH(qint64, borrower);
        QFETCH(QString, nameKey);
        QFETCH(QString, name);
        const qint64 before = available(2);
        const qint64 issuedBefore = figure("issued");
        Json body{{"book_id", 2}, {borrowerKey.toStdString(), borrower}, {"due_on", qb::ss(today(14))}};
        const BackendReply issued = m_backend.call("POST", QStringLiteral("/library/loans"), body, token("librarian"));
        QCOMPARE(issued.status, 201);
        QCOMPARE(issued.message(), QStringLiteral("Book issued successfully"));
        QCOMPARE(issued.text(nameKey.toStdString()), name);
        QCOMPARE(issued.text("book_title"), QStringLiteral("Wings of Fire"));
        // The body sends neither the issuer nor the title, so the reply has to supply both.
        QCOMPARE(issued.text("issued_by_name"), QStringLiteral("Meena Iyer"));
        QCOMPARE(issued.text("due_on"), today(14));
        QCOMPARE(issued.text("status"), QStringLiteral("0"));
        QCOMPARE(available(2), before - 1);
        QCOMPARE(figure("issued"), issuedBefore + 1);
        // The newest loan comes first.
        QCOMPARE(json::text(json::find(rows(QStringLiteral("/library/loans"), QStringLiteral("librarian"))[0], "id")),
                 issued.text("id"));

        // The id comes from the reply, so the loan closed is the one just made and not one that
        // was there before.
        const QString back = QStringLiteral("/library/loans/%1/return").arg(issued.text("id"));
        const BackendReply returned = m_backend.call("PUT", back, Json::object(), token("librarian"));
        QVERIFY(returned.succeeded());
        QCOMPARE(returned.message(), QStringLiteral("Book returned successfully"));
        QCOMPARE(returned.text("status"), QStringLiteral("1"));
        QCOMPARE(returned.text("returned_on"), today());
        QCOMPARE(available(2), before);
        QCOMPARE(figure("issued"), issuedBefore);

        // Returning the same loan twice must not add a second copy, which would leave before + 1
        // on the shelf.
        const BackendReply again = m_backend.call("PUT", back, Json::object(), token("librarian"));
        QCOMPARE(again.status, 422);
        QCOMPARE(available(2), before);
    }

    // Each row breaks one rule, so the field in the error shows which check refused it. The field
    // is empty where the account is refused and not the data.
    void issueRefusals_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<Json>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");
        // A week ahead, so that the date is not what gets the other rows refused.
        const Json due = qb::ss(today(7));
        QTest::newRow("no copy left") << "librarian" << Json{{"book_id", 12}, {"student_id", 1001}, {"due_on", due}} << 422 << "book_id";
        QTest::newRow("unknown book") << "librarian" << Json{{"book_id", 999}, {"student_id", 1001}, {"due_on", due}} << 422 << "book_id";
        // With neither borrower the error lands on student_id; with both, as in the next row, on
        // staff_id.
        QTest::newRow("no borrower") << "librarian" << Json{{"book_id", 1}, {"due_on", due}} << 422 << "student_id";
        QTest::newRow("two borrowers") << "librarian" << Json{{"book_id", 1}, {"student_id", 1001}, {"staff_id", 102}, {"due_on", due}} << 422 << "staff_id";
        QTest::newRow("unknown student") << "librarian" << Json{{"book_id", 1}, {"student_id", 99}, {"due_on", due}} << 422 << "student_id";
        QTest::newRow("a parent is no staff") << "librarian" << Json{{"book_id", 1}, {"staff_id", 101}, {"due_on", due}} << 422 << "staff_id";
        QTest::newRow("due yesterday") << "librarian" << Json{{"book_id", 1}, {"student_id", 1001}, {"due_on", qb::ss(today(-1))}} << 422 << "due_on";
        QTest::newRow("due not a date") << "librarian" << Json{{"book_id", 1}, {"student_id", 1001}, {"due_on", "soon"}} << 422 << "due_on";
        QTest::newRow("a teacher cannot issue") << "teacher" << Json{{"book_id", 1}, {"student_id", 1001}, {"due_on", due}} << 403 << "";
    }
    // A refusal must leave nothing behind, so the loans and the free copies of book 1 are counted
    // on both sides of the request.
    void issueRefusals()
    {
        QFETCH(QString, who);
        QFETCH(Json, body);
        QFETCH(int, status);
        QFETCH(QString, field);
        // Counted as the librarian even in the teacher's row, so both counts cover the same list.
        const qint64 loans = qint64(rows(QStringLiteral("/library/loans"), QStringLiteral("librarian")).size());
        const qint64 copies = available(1);
        const BackendReply r = m_backend.call("POST", QStringLiteral("/library/loans"), body, token(who));
        QCOMPARE(r.status, status);
        QVERIFY(!r.message().isEmpty());
        if (!field.isEmpty())
            QVERIFY2(!r.fieldError(field.toStdString()).isEmpty(), qPrintable(r.message()));
        QCOMPARE(qint64(rows(QStringLiteral("/library/loans"), QStringLiteral("librarian")).size()), loans);
        QCOMPARE(available(1), copies);
    }

    void onlyTheDeskReturns()
    {
        // Holds the parent's loans whatever their status. Since the parent can read the loan, the
        // 403 below concerns the right to return it, not its visibility.
        const Json open = rows(QStringLiteral("/library/loans"), QStringLiteral("parent"));
        QVERIFY(!open.empty());
        const QString path = QStringLiteral("/library/loans/%1/return").arg(json::text(json::find(open[0], "id")));
        QCOMPARE(m_backend.call("PUT", path, Json::object(), token("parent")).status, 403);
        // The librarian has the right to return, so an id without a loan gets as far as 404.
        QCOMPARE(m_backend.call("PUT", QStringLiteral("/library/loans/9999/return"), Json::object(), token("librarian")).status, 404);
    }

    // Works the dashboard's figures out again from the lists: titles counts book records, not
    // copies, and issued counts loans with status 0.
    void figuresCountTheShelf()
    {
        const Json books = rows(QStringLiteral("/books"), QStringLiteral("teacher"));
        QVERIFY(books.is_array() && !books.empty());
        QCOMPARE(figure("titles"), qint64(books.size()));
        qint64 open = 0;
        for (const Json &loan : rows(QStringLiteral("/library/loans"), QStringLiteral("librarian")))
            open += json::text(json::find(loan, "status")) == u"0";
        QCOMPARE(figure("issued"), open);
        QCOMPARE(m_backend.call("GET", QStringLiteral("/library/dashboard"), nullptr, token("parent")).status, 403);
    }

    // The library's people read the staff of the nine borrowing roles, one role or all of them
    // at once (the reservation form's staff list), and no other list.
    void staffListsForTheLibrary_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("status");
        // The same nine roles are listed again in the test below; a change to one list needs the
        // same change in the other.
        for (const char *role : {"teacher", "receptionist", "office_executive", "librarian", "library_staff",
                                 "hostel_warden", "accountant", "driver", "security_guard"})
            QTest::newRow(role) << role << 200;
        QTest::newRow("parent") << "parent" << 403;
        QTest::newRow("admin") << "admin" << 403;
        QTest::newRow("every borrowing role") << "" << 200;
    }
    void staffListsForTheLibrary()
    {
        QFETCH(QString, role);
        QFETCH(int, status);
        const QString path = role.isEmpty() ? QStringLiteral("/admin/users") : QStringLiteral("/admin/users?role=") + role;
        const BackendReply r = m_backend.call("GET", path, nullptr, token("librarian"));
        QCOMPARE(r.status, status);
        if (status == 200) {
            const QStringList borrowing = {"teacher", "receptionist", "office_executive", "librarian", "library_staff",
                                           "hostel_warden", "accountant", "driver", "security_guard"};
            // Only the list without a role must have somebody in it; a single role may have no
            // accounts.
            QVERIFY(!role.isEmpty() || !r.data().empty());
            for (const Json &row : r.data()) {
                const QString rowRole = json::text(json::find(row, "role"));
                // With a role asked, each row must have exactly that role; without one, any of the
                // nine will do.
                QVERIFY2(role.isEmpty() ? borrowing.contains(rowRole) : rowRole == role, qPrintable(rowRole));
            }
        }
    }
};

QTEST_GUILESS_MAIN(SampleBackendLibraryTest)
#include "test_sample_backend_library.moc"
