// The front-office registers' filter pass over 20,000 records, as every keystroke in the
// search field runs it: the chip, the register's further conditions, the search over its keys
// and, for appointments, the sort. Visitors (today's, by name, mobile or purpose), enquiries
// (a status chip with the follow-ups of today) and upcoming appointments.
// Unpaired: a floor doing the same work (the same kept records from a plain loop over the same
// fields, compared record by record) is not written yet, so QtTest's time per run is printed
// alone, with no ratio.

#include "screens/registers/front_office_registers.h"

#include <QTest>

using namespace qb;

class BenchFrontOfficeFilter : public QObject
{
    Q_OBJECT

    static constexpr int kRecords = 20'000;
    JsonList visitors, enquiries, appointments;

    static std::string day(int offset)
    {
        return QDate(2026, 12, 17).addDays(offset).toString(Qt::ISODate).toStdString();
    }

    static OfficeFilter filter(const char *word, const char *search, bool followUpOnly = false)
    {
        OfficeFilter f;
        f.word = QString::fromLatin1(word);
        f.search = QString::fromLatin1(search);
        f.day = QStringLiteral("2026-12-17");
        f.followUpOnly = followUpOnly;
        return f;
    }

private slots:
    void initTestCase()
    {
        const char *const names[] = {"Aarav", "Ananya", "Kabir", "Diya", "Ishita", "Vihaan", "Meera", "Arjun"};
        const char *const statuses[] = {"new", "contacted", "follow_up", "interested", "admission_done", "not_interested"};
        for (int i = 0; i < kRecords; ++i) {
            const std::string name = std::string(names[i % 8]) + " " + std::to_string(i);
            const std::string mobile = "98" + std::to_string(10000000 + i);
            visitors.push_back(Json{{"id", i}, {"name", name}, {"mobile", mobile}, {"purpose", i % 3 ? "Fee enquiry" : "Meeting"},
                                    {"check_in", day(-(i % 30)) + "T09:30:00"}});
            enquiries.push_back(Json{{"id", i}, {"parent_name", name}, {"student_name", "Child " + std::to_string(i)},
                                     {"mobile", mobile}, {"status", statuses[i % 6]}, {"follow_up_date", day(i % 7 - 3)}});
            appointments.push_back(Json{{"id", i}, {"name", name}, {"status", "pending"},
                                        {"appointment_date", day(i % 60 - 30) + "T" + std::to_string(10 + i % 8) + ":00:00"}});
        }
    }

    void visitorsKeystroke()
    {
        const OfficeRegister r = visitorRegister();
        const OfficeFilter f = filter("today", "aarav 1");
        size_t kept = 0;
        QBENCHMARK { kept = filterRegister(r, visitors, f).size(); }
        QVERIFY(kept > 0);
    }

    void enquiriesKeystroke()
    {
        const OfficeRegister r = enquiryRegister();
        const OfficeFilter f = filter("contacted", "98", true);
        size_t kept = 0;
        QBENCHMARK { kept = filterRegister(r, enquiries, f).size(); }
        QVERIFY(kept > 0);
    }

    void upcomingAppointments()
    {
        const OfficeRegister r = appointmentRegister();
        const OfficeFilter f = filter("upcoming", "");
        size_t kept = 0;
        QBENCHMARK { kept = filterRegister(r, appointments, f).size(); }
        QVERIFY(kept > 0);
    }
};

QTEST_MAIN(BenchFrontOfficeFilter)
#include "bench_front_office_filter.moc"
