// Costs of a long finance report: 2,000 accountant records turned into rows, laid out into
// pages and rendered as PDF bytes, each step alone, then the whole document.
// Run with QT_QPA_PLATFORM=offscreen on a machine without a display.
// Unpaired: a floor doing the same work (the same pages written with QPdfWriter and QPainter,
// compared as pictures) is not written yet, so QtTest's time per run is printed alone, with no
// ratio.

#include "screens/fees/finance_pdf.h"
#include "services/pdf/pdf_renderer.h"

#include <QTest>

#include <vector>

using namespace qb;

namespace {

constexpr int kRecords = 2000;

std::vector<Json> records()
{
    std::vector<Json> out;
    out.reserve(kRecords);
    for (int i = 1; i <= kRecords; ++i) {
        out.push_back(Json{{"id", i},
                           {"receipt_no", QStringLiteral("EXP-%1").arg(i, 5, 10, QLatin1Char('0')).toStdString()},
                           {"title", "Stationery and printing for the primary wing"},
                           {"amount", 1250.5 + i % 700},
                           {"payment_mode", i % 3 ? "UPI" : "Cash"},
                           {"expense_date", "2025-01-05"},
                           {"note", "Approved by the principal"}});
    }
    return out;
}

QList<FinancePdf::Table> tables(const std::vector<Json> &source)
{
    QList<FinancePdf::Table> out;
    out.reserve(static_cast<qsizetype>(source.size()));
    for (const Json &record : source)
        out.append(FinancePdf::recordRows(record));
    return out;
}

const QDateTime kNow(QDate(2025, 1, 5), QTime(14, 3, 22, 123));

} // namespace

class FinancePdfBench : public QObject
{
    Q_OBJECT

private slots:
    void rows()
    {
        const std::vector<Json> source = records();
        QBENCHMARK {
            const QList<FinancePdf::Table> built = tables(source);
            Q_UNUSED(built);
        }
    }

    void layout()
    {
        const QList<FinancePdf::Table> built = tables(records());
        int pages = 0;
        QBENCHMARK {
            pages = FinancePdf::pages(std::nullopt, QStringLiteral("Greenfield Public School"), built, QStringLiteral("Expense Report"), kNow)
                        .count();
        }
        qInfo("%d records on %d pages", kRecords, pages);
    }

    void render()
    {
        const pdf::Pages laidOut = FinancePdf::pages(std::nullopt, QStringLiteral("Greenfield Public School"), tables(records()),
                                                     QStringLiteral("Expense Report"), kNow);
        qsizetype size = 0;
        QBENCHMARK {
            size = pdf::writePdf(laidOut, QStringLiteral("Expense Report")).size();
        }
        qInfo("%lld bytes", static_cast<long long>(size));
    }

    void wholeReport()
    {
        const std::vector<Json> source = records();
        QBENCHMARK {
            const pdf::Pages laidOut = FinancePdf::pages(std::nullopt, QStringLiteral("Greenfield Public School"), tables(source),
                                                         QStringLiteral("Expense Report"), kNow);
            const QByteArray bytes = pdf::writePdf(laidOut, QStringLiteral("Expense Report"));
            Q_UNUSED(bytes);
        }
    }
};

QTEST_MAIN(FinancePdfBench)
#include "bench_finance_pdf.moc"
