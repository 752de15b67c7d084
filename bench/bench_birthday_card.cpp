// The birthday card's PNG: laying out, painting and encoding the 360-unit card at ratio 3 (a
// 1080-pixel-wide image), as Download and Share do once per press. The yardsticks are painting
// alone and encoding a bare image of the same size.

#include "core/fonts.h"
#include "screens/documents/birthday_card.h"

#include <QApplication>
#include <QTest>

using namespace qb;
using namespace qb::documents;

class BenchBirthdayCard : public QObject
{
    Q_OBJECT

    BirthdayCardContent content() const
    {
        AppUser user;
        user.schoolName = QStringLiteral("Greenfield Public Senior Secondary School");
        BirthdayCardContent c = birthdayCardContent(
            Json{{"student_name", "Ananya Sharma"}, {"class_name", "Class 3 - A"}, {"roll_no", "14"}, {"age", 8},
                 {"wish", "Wishing you a year full of learning, laughter and friendship!"}},
            &user, false);
        QImage logo(256, 256, QImage::Format_RGB32);
        logo.fill(QColor(46, 125, 50));
        c.logo = logo;
        return c;
    }

private slots:
    void initTestCase() { loadDocumentFonts(); }

    void bareImageEncoded()
    {
        QImage image(1080, 1620, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QBENCHMARK {
            QByteArray bytes = encodeBirthdayCard(image);
            QVERIFY(!bytes.isEmpty());
        }
    }

    void paintedAtRatio3()
    {
        const BirthdayCardContent c = content();
        QBENCHMARK {
            const QImage image = renderBirthdayCard(c);
            QCOMPARE(image.width(), 1080);
        }
    }

    void paintedAndEncodedAtRatio3()
    {
        const BirthdayCardContent c = content();
        QBENCHMARK {
            const QByteArray bytes = encodeBirthdayCard(renderBirthdayCard(c));
            QVERIFY(!bytes.isEmpty());
        }
    }
};

QTEST_MAIN(BenchBirthdayCard)
#include "bench_birthday_card.moc"
