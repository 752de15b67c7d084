// The ID card's cost: laying out and painting one card with its back side at ratio 3 for each
// design and orientation, as a class pack does once per student. The yardstick is filling a
// bare image of the same size.

#include "core/fonts.h"
#include "screens/documents/id_card_page.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

using namespace qb;
using namespace qb::documents;

class BenchIdCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { loadDocumentFonts(); }

    void bareImageAtRatio3()
    {
        QBENCHMARK {
            QImage image(496 * 3, 384 * 3, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.fillRect(QRectF(0, 0, 496 * 3, 384 * 3), Qt::white);
        }
    }

    void cardAtRatio3_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<bool>("portrait");
        for (const QString &design : idCardDesigns()) {
            QTest::addRow("%s portrait", qPrintable(design)) << design << true;
            QTest::addRow("%s landscape", qPrintable(design)) << design << false;
        }
    }
    void cardAtRatio3()
    {
        QFETCH(QString, design);
        QFETCH(bool, portrait);
        IdCardModel m;
        m.design = design;
        m.portrait = portrait;
        m.includeBackSide = true;
        m.schoolName = QStringLiteral("Greenfield Public Senior Secondary School");
        m.address = QStringLiteral("12 Mall Road, Ludhiana, Punjab");
        m.schoolPhone = QStringLiteral("0161-2345678");
        m.parentPhone = QStringLiteral("98765 43210");
        m.person = Json{{"name", "Aarav Sharma"}, {"class_name", "8"}, {"section", "A"}, {"father_name", "Rajesh Sharma"},
                        {"mother_name", "Sunita Sharma"}, {"date_of_birth", "2012-08-12"}, {"profile_photo_url", "/p.jpg"}};
        QImage photo(300, 380, QImage::Format_RGB32);
        photo.fill(QColor(0xDB, 0xEA, 0xFE));
        m.profilePhoto = photo;
        QImage logo(128, 128, QImage::Format_RGB32);
        logo.fill(QColor(46, 125, 50));
        m.logo = logo;
        QBENCHMARK {
            const QImage image = renderIdCard(m, 3);
            Q_UNUSED(image);
        }
    }
};

QTEST_MAIN(BenchIdCards)
#include "bench_id_cards.moc"
