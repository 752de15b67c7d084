// The notice board's costs: painting and encoding one poster, and the list pipeline (search
// filter, newest-first order, first page) over 2,000 notices.
// Unpaired: a floor doing the same work (the same poster drawn by hand with QPainter and the same
// list rows, compared pixel for pixel and row by row) is not written yet, so QtTest's time per run
// is printed alone, with no ratio.

#include "core/fonts.h"
#include "screens/announcements/announcement_poster.h"
#include "screens/announcements/announcement_rules.h"

#include <QApplication>
#include <QTest>

using namespace qb;
using namespace qb::announcements;

class BenchAnnouncements : public QObject
{
    Q_OBJECT

    std::vector<Json> notices;
    PosterContent poster;

private slots:
    void initTestCase()
    {
        loadAppFonts();
        const char *categories[] = {"General", "Event", "Vacation", "Fee", "PTM"};
        for (int i = 0; i < 2000; ++i) {
            Json r = Json::object();
            r["id"] = i + 1;
            r["title"] = "Notice " + std::to_string(i + 1) + (i % 7 == 0 ? " about the term fee" : " for all classes");
            r["body"] = "Students and parents are informed that the programme of day " + std::to_string(i % 30 + 1)
                + " changes. Please read the details and contact the office with any questions.";
            r["category"] = categories[i % 5];
            if (i % 50 == 0)
                r["published_at"] = "soon";
            else
                r["published_at"] = QDate(2026, 1, 1).addDays(i % 365).toString(Qt::ISODate).toStdString() + "T09:"
                    + std::to_string(10 + i % 50) + ":00";
            notices.push_back(r);
        }
        poster = posterContent(Json{{"title", "Annual Sports Day"},
                                    {"body", "Sports Day will be held on the main ground. Students report in house colours by 8:00 AM."},
                                    {"published_at", "2026-12-16"}},
                               nullptr);
        QImage picture(1200, 675, QImage::Format_RGB32);
        picture.fill(QColor(0x4a, 0xde, 0x80));
        poster.image = picture;
    }

    void paintPoster()
    {
        QBENCHMARK {
            const QImage image = announcements::paintPoster(poster);
            Q_UNUSED(image);
        }
    }

    void paintAndEncodePoster()
    {
        QBENCHMARK {
            const QByteArray png = encodePoster(announcements::paintPoster(poster));
            Q_UNUSED(png);
        }
    }

    void listPipeline_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("no search") << QString();
        QTest::newRow("search FEE") << QStringLiteral("FEE");
    }
    void listPipeline()
    {
        QFETCH(QString, search);
        QBENCHMARK {
            const auto rows = filterAndSort(notices, search);
            const int shown = shownCount(1, int(rows.size()));
            Q_UNUSED(shown);
        }
    }
};

QTEST_MAIN(BenchAnnouncements)
#include "bench_announcements.moc"
