// The library's loan search over 5,000 loans, as every keystroke runs it: the desk's pass (the
// query trimmed and lower-cased, against the texts of title, code, book id, student, staff, due
// date and status read once per load) for a rare word, a common one and one that matches
// nothing; the reading of those texts once per load; and My library's pass (title and code,
// the query as typed).
// Unpaired: a floor doing the same work (the same kept loans from a plain loop over the same
// fields, compared loan by loan) is not written yet, so QtTest's time per run is printed alone,
// with no ratio.

#include "screens/library/library_desk_rules.h"

#include <QTest>

using namespace qb;

class BenchLibraryLoansFilter : public QObject
{
    Q_OBJECT

    static constexpr int kLoans = 5'000;
    qb::JsonList loans;
    std::vector<QString> texts;

    size_t deskPass(const QString &typed) const
    {
        const QString query = library::deskQuery(typed);
        size_t kept = 0;
        for (const QString &text : texts)
            kept += query.isEmpty() || text.contains(query);
        return kept;
    }

private slots:
    void initTestCase()
    {
        const char *const titles[] = {"The Jungle Book", "Wings of Fire", "Malgudi Days", "Panchatantra Tales",
                                      "A Brief History of Time", "Matilda", "The Room on the Roof", "Tenali Raman Stories"};
        const char *const names[] = {"Aarav Sharma", "Ananya Sharma", "Kabir Singh", "Diya Patel", "Meera Nair", "Arjun Menon"};
        for (int i = 0; i < kLoans; ++i) {
            Json loan{{"id", i + 1},
                      {"book_id", i % 400 + 1},
                      {"book_title", titles[i % 8]},
                      {"book_code", "LIB-" + std::to_string(10000 + i % 400)},
                      {"issued_by_name", "Meena Iyer"},
                      {"due_on", QDate(2026, 12, 1).addDays(i % 60).toString(Qt::ISODate).toStdString()},
                      {"returned_on", nullptr},
                      {"status", i % 3 ? 1 : 0}};
            loan[i % 4 ? "student_name" : "staff_name"] = std::string(names[i % 6]) + " " + std::to_string(i);
            loans.push_back(std::move(loan));
        }
        for (const Json &loan : loans)
            texts.push_back(library::loanSearchText(loan));
    }

    void readTextsOncePerLoad()
    {
        std::vector<QString> read;
        QBENCHMARK {
            read.clear();
            read.reserve(loans.size());
            for (const Json &loan : loans)
                read.push_back(library::loanSearchText(loan));
        }
        QCOMPARE(read.size(), loans.size());
    }

    void deskKeystroke_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a borrower") << QStringLiteral("  Meera Nair 4");
        QTest::newRow("a common word") << QStringLiteral("the");
        QTest::newRow("no match") << QStringLiteral("zzzz");
    }
    void deskKeystroke()
    {
        QFETCH(QString, typed);
        size_t kept = 0;
        QBENCHMARK { kept = deskPass(typed); }
        QVERIFY(kept <= loans.size());
    }

    void myLibraryKeystroke()
    {
        const QString query = QStringLiteral("jungle");
        size_t kept = 0;
        QBENCHMARK {
            kept = 0;
            for (const Json &loan : loans)
                kept += library::myLoanMatches(loan, query);
        }
        QVERIFY(kept > 0);
    }
};

QTEST_MAIN(BenchLibraryLoansFilter)
#include "bench_library_loans_filter.moc"
