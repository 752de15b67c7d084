// Documents against plain Qt doing the same work, in turns in the same run (a different side
// first each round), medians, spread and ratio printed:
// - 60 ID cards (front and back side at ratio 3, every design in turn) drawn by the card
//   renderer, against the same cards drawn by hand with QPainter (plain_id_card.h: each design's
//   shapes, texts, photo frame, table or rows, pill, shadows and back side, no app code); every
//   card's pixels of both sides are compared first;
// - a 60-card JPG pack as "ZIP class" writes it, from the drawn cards on: each card flattened
//   on white and encoded as JPEG 95, then all archived, against the same done with QImage,
//   QImageWriter and QuaZip (no app code); the cards' pictures are drawn before the clock, and
//   every card's JPEG bytes of both sides are compared;
// - a certificate JPG as the studio writes it (page at ratio 3, JPEG 94), measured alone (no
//   ratio): a QPainter painting only the page's fill, border, texts and signature leaves out
//   part of the page, so it is no floor; its page is compared with the app's pixel for pixel to
//   show how much it leaves out.

#include "bench_summary.h"
#include "core/fonts.h"
#include "measured_alone.h"
#include "paired_rounds.h"
#include "plain_card_pack.h"
#include "picture_difference.h"
#include "sample_id_cards.h"
#include "screens/documents/certificate_files.h"
#include "screens/documents/certificate_page.h"
#include "screens/documents/id_card_page.h"
#include "screens/documents/id_card_redraw.h"
#include "services/spreadsheet/spreadsheet_reader.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <cstdio>
#include <functional>
#include <utility>

using namespace qb;
using namespace qb::documents;

namespace {

constexpr int kCards = 60;
constexpr int kRounds = 7;

CertificateModel certificate()
{
    CertificateModel m;
    m.design = QStringLiteral("Classic Gold");
    m.kind = QStringLiteral("Achievement Certificate");
    m.ratio = QStringLiteral("Landscape");
    m.issuedOn = QDate(2026, 3, 5);
    m.schoolName = QStringLiteral("Greenfield Public Senior Secondary School");
    m.fields = {{"certificate_no", "CERT-20260305-0930"}, {"student_name", "Aarav Sharma"}, {"class", "Class 8 - A"},
                {"roll", "14"}, {"father", "Rajesh Sharma"}, {"mother", "Sunita Sharma"}, {"dob", "12 Aug 2012"},
                {"session", "2025-26"}, {"principal", "Dr. Meera Kapoor"}};
    QImage signature(240, 70, QImage::Format_ARGB32_Premultiplied);
    signature.fill(Qt::transparent);
    QPainter p(&signature);
    p.setPen(QPen(QColor(0x1E, 0x3A, 0x8A), 4));
    p.drawLine(10, 50, 230, 20);
    p.end();
    m.signature = signature;
    return m;
}

// The plain painter's certificate: fill, border, the texts of the page and the signature.
QImage plainCertificate(const CertificateModel &m)
{
    const QSizeF size = m.pageSize();
    QImage image((size * 3).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(3);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(QPointF(0, 0), size), QColor(0xFD, 0xFA, 0xF3));
    p.setPen(QPen(QColor(0xC9, 0xA0, 0x4E), 2));
    p.drawRect(QRectF(QPointF(1, 1), size - QSizeF(2, 2)));
    auto text = [&p](const QRectF &box, const QString &line, int px, int weight, const QColor &colour, int flags) {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(px);
        font.setWeight(QFont::Weight(weight));
        p.setFont(font);
        p.setPen(colour);
        p.drawText(box, flags, line);
    };
    const qreal w = size.width();
    const QColor navy(0x0B, 0x1F, 0x3A);
    text(QRectF(90, 40, 420, 24), m.schoolName, 15, 900, navy, Qt::AlignLeft);
    text(QRectF(90, 62, 420, 12), QStringLiteral("OFFICIAL SCHOOL CERTIFICATE"), 8, 400, Qt::gray, Qt::AlignLeft);
    text(QRectF(w - 230, 40, 200, 28), QStringLiteral("Certificate No: CERT-20260305-0930\nIssue Date: 05 Mar 2026"), 8, 400,
         Qt::gray, Qt::AlignRight);
    text(QRectF(0, 110, w, 14), QStringLiteral("ACHIEVEMENT CERTIFICATE"), 10, 900, QColor(0xC9, 0xA0, 0x4E), Qt::AlignHCenter);
    text(QRectF(0, 130, w, 40), QStringLiteral("Certificate of Achievement"), 31, 900, navy, Qt::AlignHCenter);
    text(QRectF(0, 186, w, 18), QStringLiteral("This certificate is presented to"), 12, 400, Qt::gray, Qt::AlignHCenter);
    text(QRectF(0, 210, w, 36), QStringLiteral("Aarav Sharma"), 27, 900, navy, Qt::AlignHCenter);
    const QStringList grid{QStringLiteral("Class 8 - A"), QStringLiteral("14"), QStringLiteral("12 Aug 2012"),
                           QStringLiteral("Rajesh Sharma"), QStringLiteral("Sunita Sharma")};
    for (int i = 0; i < grid.size(); ++i)
        text(QRectF(40 + (i % 3) * 250, 262 + (i / 3) * 30, 240, 24), grid[i], 9, 900, Qt::black, Qt::AlignLeft);
    text(QRectF(110, 340, w - 220, 90),
         QStringLiteral("This certificate is proudly awarded to Aarav Sharma, son/daughter of Rajesh Sharma, of class Class 8 - A "
                        "for outstanding achievement, sincere participation, and dedication during academic session 2025-26."),
         13, 400, Qt::black, Qt::AlignHCenter | Qt::TextWordWrap);
    p.drawImage(QRectF(w - 170, size.height() - 110, 118, 34), m.signature);
    text(QRectF(w - 180, size.height() - 70, 150, 14), QStringLiteral("Dr. Meera Kapoor"), 9, 900, navy, Qt::AlignHCenter);
    text(QRectF(40, size.height() - 60, 400, 14), QStringLiteral("Certificate No: CERT-20260305-0930 | 05 Mar 2026"), 8, 400,
         Qt::gray, Qt::AlignLeft);
    return image;
}

} // namespace

class BenchDocumentFloors : public QObject
{
    Q_OBJECT

    std::vector<bench::PlainStudent> m_students;
    std::vector<IdCardPackEntry> m_cards;

private slots:
    void initTestCase()
    {
        loadDocumentFonts();
        m_students = bench::sampleStudents(kCards, bench::samplePhoto());
        m_cards = bench::classPackOf(m_students, QStringLiteral(".jpg"));
        // One warm-up of each, so fonts and caches are there for both sides alike.
        renderIdCard(m_cards.front().model, kIdCardFileRatio);
        bench::plainIdCard(m_students.front());
        // The ZIP writer's module is loaded at the first archive: not part of either side.
        spreadsheet::writeZip({{QStringLiteral("warm.txt"), QByteArray("warm")}});
    }

    void packFromTheDrawnCards()
    {
        // The drawn cards, as the pack holds them before it encodes them.
        QList<QPair<QString, QImage>> drawn;
        for (const IdCardPackEntry &card : m_cards)
            drawn.append({card.name, renderIdCard(card.model, kIdCardFileRatio)});
        const QSizeF page = idCardSize(m_cards.front().model.portrait, m_cards.front().model.includeBackSide);
        QByteArray zip;
        QByteArray plain;
        const auto appPack = [&] {
            QList<QPair<QString, QByteArray>> entries;
            for (const auto &[name, picture] : drawn)
                entries.append({name, encodeIdCardFile(picture, QStringLiteral("jpg"), page)});
            zip = spreadsheet::writeZip(entries);
        };
        const auto floorPack = [&] {
            QList<QPair<QString, QByteArray>> entries;
            for (const auto &[name, picture] : drawn)
                entries.append({name, bench::plainJpeg(picture, 95)});
            plain = bench::plainZip(entries);
        };
        bench::comparePaired("60-card JPG pack from the drawn cards (encode and archive)", kRounds, appPack,
                             "(QImage on white, QImageWriter JPEG 95, QuaZip)", floorPack, 1.3);
        QVERIFY(!zip.isEmpty() && !plain.isEmpty());
        int same = 0;
        for (const auto &[name, picture] : drawn)
            same += encodeIdCardFile(picture, QStringLiteral("jpg"), page) == bench::plainJpeg(picture, 95);
        std::printf("  card JPEGs byte for byte the same on both sides: %d of %d; archives %.1f MB and %.1f MB\n", same,
                    int(drawn.size()), zip.size() / 1e6, plain.size() / 1e6);
        std::fflush(stdout);
    }

    void certificateJpgAgainstAPlainPainter()
    {
        const CertificateModel m = certificate();
        QByteArray jpg;
        const QImage appPage = QImage::fromData(encodeCertificateJpeg(renderCertificate(m, 3.0), 94), "JPEG");
        const QImage floorPage = QImage::fromData(bench::plainJpeg(plainCertificate(m), 94), "JPEG");
        const QString difference = bench::pictureDifference(appPage, floorPage);
        std::printf("certificate pages of both sides: %s\n", qPrintable(difference));
        // The plain painter leaves out part of the page, so the JPG is timed alone.
        bench::measureAlone("certificate JPG", kRounds * 3, [&m, &jpg] { jpg = encodeCertificateJpeg(renderCertificate(m, 3.0), 94); });
        QVERIFY(!jpg.isEmpty());
    }

    void idCardsAgainstAPlainPainter()
    {
        // Both sides' pictures of every card, pixel for pixel, and the design where they differ most.
        qint64 differing = 0, pixels = 0;
        int largest = -1;
        QString where;
        for (size_t i = 0; i < m_cards.size(); ++i) {
            const bench::PictureDifference d =
                bench::differenceOf(renderIdCard(m_cards[i].model, kIdCardFileRatio), bench::plainIdCard(m_students[i]));
            differing += d.differing;
            pixels += d.pixels;
            if (d.largest > largest) {
                largest = d.largest;
                where = m_students[i].design;
            }
        }
        std::printf("60 ID cards of both sides: %lld of %lld pixels differ by more than %d of 255, largest difference %d (%s)\n",
                    differing, pixels, bench::kPictureTolerance, largest, qPrintable(where));
        bench::comparePaired(
            "60 ID cards drawn (front and back side at ratio 3)", kRounds,
            [this] {
                for (const IdCardPackEntry &card : m_cards)
                    renderIdCard(card.model, kIdCardFileRatio);
            },
            "(QPainter, QTextLayout and QImage drawing each design by hand)",
            [this] {
                for (const bench::PlainStudent &student : m_students)
                    bench::plainIdCard(student);
            },
            1.3);
        // Where the time goes: the layout alone, then the painting of each kind of item alone.
        std::vector<IdCardPicture> laid;
        const double layout = bench::meanMs(kRounds, [this, &laid] {
            laid.clear();
            for (const IdCardPackEntry &card : m_cards)
                laid.push_back(layoutIdCard(card.model));
        });
        std::printf("  of which the layout: %.1f ms\n", layout);
        const std::pair<PlacedItem::Kind, const char *> kinds[] = {{PlacedItem::Kind::shape, "shapes"}, {PlacedItem::Kind::text, "texts"},
                                                                   {PlacedItem::Kind::image, "images"}, {PlacedItem::Kind::logo, "logos"},
                                                                   {PlacedItem::Kind::icon, "icons"}};
        for (const auto &[kind, name] : kinds) {
            std::vector<IdCardPicture> only = laid;
            for (IdCardPicture &card : only)
                for (QList<PlacedItem> *items : {&card.frame, &card.pattern, &card.content, &card.backSide})
                    items->removeIf([kind = kind](const PlacedItem &item) { return item.kind != kind; });
            const double ms = bench::meanMs(kRounds, [&only] {
                for (const IdCardPicture &card : only)
                    paintedImage(card.size, kIdCardFileRatio, [&card](QPainter &painter) { paintIdCard(painter, card); });
            });
            std::printf("  painting only the %s: %.1f ms\n", name, ms);
        }
        std::fflush(stdout);
    }
};

QTEST_MAIN(BenchDocumentFloors)
#include "bench_document_floors.moc"
