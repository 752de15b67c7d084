// A class pack of 60 ID cards with their back sides, as "ZIP class" writes it: every card
// painted at ratio 3 and encoded (JPEG at quality 95, or a one-page PDF), then archived. The
// designer runs this on a worker, so the window keeps repainting meanwhile. The yardstick is
// painting the same 60 cards without encoding or archiving them.

#include "core/fonts.h"
#include "sample_id_cards.h"
#include "screens/documents/id_card_page.h"
#include "screens/documents/id_card_redraw.h"

#include <QApplication>
#include <QTest>

using namespace qb;
using namespace qb::documents;

class BenchIdCardPacks : public QObject
{
    Q_OBJECT

    std::vector<IdCardPackEntry> m_cards;

private slots:
    void initTestCase()
    {
        loadDocumentFonts();
        QImage photo(300, 380, QImage::Format_RGB32);
        photo.fill(QColor(0xDB, 0xEA, 0xFE));
        m_cards = bench::sampleClassPack(60, photo);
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
