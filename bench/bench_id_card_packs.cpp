// A class pack of 60 ID cards with their back sides, as "ZIP class" writes it: every card
// painted at ratio 3 and encoded (JPEG at quality 95, or a one-page PDF), then archived. The
// designer runs this on a worker, so the window keeps repainting meanwhile. The yardstick is
// painting the same 60 cards without encoding or archiving them.

#include "core/fonts.h"
#include "screens/documents/id_card_page.h"
#include "screens/documents/id_card_redraw.h"

#include <QApplication>
#include <QTest>

using namespace qb;
using namespace qb::documents;

namespace {

std::vector<IdCardPackEntry> classOf60()
{
    QImage photo(300, 380, QImage::Format_RGB32);
    photo.fill(QColor(0xDB, 0xEA, 0xFE));
    QImage logo(128, 128, QImage::Format_RGB32);
    logo.fill(QColor(46, 125, 50));
    std::vector<IdCardPackEntry> cards;
    for (int i = 0; i < 60; ++i) {
        IdCardModel m;
        m.design = idCardDesigns().at(i % idCardDesigns().size());
        m.includeBackSide = true;
        m.schoolName = QStringLiteral("Greenfield Public Senior Secondary School");
        m.address = QStringLiteral("12 Mall Road, Ludhiana, Punjab");
        m.schoolPhone = QStringLiteral("0161-2345678");
        m.parentPhone = QStringLiteral("98765 %1").arg(43210 + i);
        const std::string name = "Student " + std::to_string(i + 1);
        m.person = Json{{"id", 1000 + i}, {"name", name}, {"class_name", "8"}, {"section", "A"}, {"father_name", "Rajesh Sharma"},
                        {"mother_name", "Sunita Sharma"}, {"date_of_birth", "2012-08-12"}, {"profile_photo_url", "/p.jpg"}};
        m.profilePhoto = photo;
        m.logo = logo;
        cards.push_back({m, QStringLiteral("ID_Card_Student_%1").arg(i + 1)});
    }
    return cards;
}

} // namespace

class BenchIdCardPacks : public QObject
{
    Q_OBJECT

    std::vector<IdCardPackEntry> m_cards;

private slots:
    void initTestCase()
    {
        loadDocumentFonts();
        m_cards = classOf60();
    }

    void paintOnly()
    {
        QBENCHMARK_ONCE {
            for (const IdCardPackEntry &card : m_cards) {
                const QImage image = renderIdCard(card.model, kIdCardFileRatio);
                Q_UNUSED(image);
            }
        }
    }

    void pack_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("jpg") << QStringLiteral("jpg");
        QTest::newRow("pdf") << QStringLiteral("pdf");
    }
    void pack()
    {
        QFETCH(QString, format);
        QByteArray zip;
        QBENCHMARK_ONCE {
            zip = packIdCards(m_cards, format, encodeIdCardFile);
        }
        QVERIFY(!zip.isEmpty());
        qInfo("%s pack: %.1f MB", qPrintable(format), zip.size() / 1e6);
    }
};

QTEST_MAIN(BenchIdCardPacks)
#include "bench_id_card_packs.moc"
