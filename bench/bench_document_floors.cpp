// Documents against plain Qt doing the same work, in turns in the same run (a different side
// first each round), medians, spread and ratio printed:
// - a 60-card JPG pack as "ZIP class" writes it, from the drawn cards on: each card flattened
//   on white and encoded as JPEG 95, then all archived, against the same done with QImage,
//   QImageWriter and QuaZip (no app code); the cards' pictures are drawn before the clock, and
//   every card's JPEG bytes of both sides are compared;
// - a certificate JPG as the studio writes it (page at ratio 3, JPEG 94), against a QPainter
//   painting the page's fill, border, texts and signature and a QImageWriter; the two pages are
//   compared pixel for pixel: the floor paints less than the page holds, so its ratio is for
//   reference only;
// - 60 ID cards (front and back at ratio 3, every design in turn) painted by the card renderer,
//   against a QPainter painting one generic card: that floor draws none of the designs' shapes,
//   tables, pills, photo frames or shadows, so its ratio is for reference only.
// The drawing of the cards has no floor doing the same work yet: no figure of it is a bound.

#include "bench_summary.h"
#include "core/fonts.h"
#include "paired_rounds.h"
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

QImage photo()
{
    QImage image(300, 380, QImage::Format_RGB32);
    image.fill(QColor(0xDB, 0xEA, 0xFE));
    QPainter p(&image);
    p.setBrush(QColor(0x60, 0x7D, 0x8B));
    p.drawEllipse(QRectF(90, 60, 120, 140));
    return image;
}

// The plain painter's card: what a program drawing the same card by hand paints.
QImage plainCard(const IdCardPackEntry &card)
{
    const IdCardModel &m = card.model;
    const QSizeF size = idCardSize(m.portrait, m.includeBackSide);
    const qreal ratio = kIdCardFileRatio;
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal sideWidth = m.includeBackSide ? (size.width() - 12) / 2 : size.width();
    QFont title(QStringLiteral("Inter"));
    title.setPixelSize(12);
    title.setWeight(QFont::Black);
    QFont body(QStringLiteral("Inter"));
    body.setPixelSize(9);
    body.setWeight(QFont::DemiBold);
    for (int side = 0; side < (m.includeBackSide ? 2 : 1); ++side) {
        const QRectF box(side * (sideWidth + 12), 0, sideWidth, size.height());
        // The card's ground with its border, a translucent wave and a circle over it, a band.
        QPainterPath rounded;
        rounded.addRoundedRect(box.adjusted(1, 1, -1, -1), 10, 10);
        p.setPen(QPen(QColor(0x25, 0x63, 0xEB), 2));
        p.setBrush(QColor(0xFF, 0xFF, 0xFF));
        p.drawPath(rounded);
        p.save();
        p.setClipPath(rounded);
        QPainterPath wave;
        wave.moveTo(box.topLeft());
        wave.lineTo(box.topRight());
        wave.lineTo(box.right(), box.top() + 64);
        wave.quadTo(QPointF(box.left() + 0.55 * box.width(), box.top() + 88), QPointF(box.left(), box.top() + 58));
        wave.closeSubpath();
        p.fillPath(wave, QColor(0x25, 0x63, 0xEB, 30));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x25, 0x63, 0xEB, 30));
        p.drawEllipse(QPointF(box.right() - 18, box.top() + 28), 34, 34);
        p.restore();
        p.fillRect(QRectF(box.left() + 2, box.top() + 2, box.width() - 4, 52), QColor(0x1E, 0x3A, 0x8A));
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(QRectF(box.left() + 52, box.top() + 10, box.width() - 62, 40), Qt::AlignVCenter | Qt::TextWordWrap, m.schoolName);
        p.setPen(QColor(0x1A, 0x1F, 0x36));
        p.setFont(body);
        if (side == 0) {
            p.drawImage(QRectF(box.left() + 10, box.top() + 12, 34, 34), m.logo);
            p.drawImage(QRectF(box.center().x() - 45, box.top() + 86, 90, 112), m.profilePhoto);
            p.setFont(title);
            p.drawText(QRectF(box.left(), box.top() + 206, box.width(), 18), Qt::AlignCenter,
                       QString::fromStdString(m.person["name"].get<std::string>()));
            p.setFont(body);
            const QStringList lines{QStringLiteral("Class: 8 - A"), QStringLiteral("Roll No: 14"), QStringLiteral("Father: Rajesh Sharma"),
                                    QStringLiteral("DOB: 12 Aug 2012"), QStringLiteral("Phone: ") + m.parentPhone};
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(QRectF(box.left() + 16, box.top() + 232 + i * 16, box.width() - 32, 14), Qt::AlignLeft, lines[i]);
        } else {
            const QStringList lines{QStringLiteral("Address: ") + m.address, QStringLiteral("School: ") + m.schoolPhone,
                                    QStringLiteral("Mother: Sunita Sharma"), QStringLiteral("If found, please return to the school."),
                                    QStringLiteral("Valid till March 2027")};
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(QRectF(box.left() + 16, box.top() + 96 + i * 18, box.width() - 32, 16), Qt::AlignLeft, lines[i]);
        }
    }
    return image;
}

// Archives entries with QuaZip, each with its name, as a plain program would.
QByteArray plainZip(const QList<QPair<QString, QByteArray>> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto &[name, data] : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return {};
        file.write(data);
        file.close();
    }
    zip.close();
    return bytes;
}

// The picture on white, pixel for pixel (a picture of ratio 3 drawn as it is would be painted at
// a third of its size), written as a JPEG.
QByteArray jpegOf(const QImage &image, int quality)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        QImage pixels = image;
        pixels.setDevicePixelRatio(1);
        p.drawImage(0, 0, pixels);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(flat);
    return bytes;
}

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

    std::vector<IdCardPackEntry> m_cards;

private slots:
    void initTestCase()
    {
        loadDocumentFonts();
        m_cards = bench::sampleClassPack(kCards, photo(), QStringLiteral(".jpg"));
        // One warm-up of each, so fonts and caches are there for both sides alike.
        renderIdCard(m_cards.front().model, kIdCardFileRatio);
        plainCard(m_cards.front());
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
                entries.append({name, jpegOf(picture, 95)});
            plain = plainZip(entries);
        };
        bench::comparePaired("60-card JPG pack from the drawn cards (encode and archive)", kRounds, appPack,
                             "(QImage on white, QImageWriter JPEG 95, QuaZip)", floorPack, 1.3);
        QVERIFY(!zip.isEmpty() && !plain.isEmpty());
        int same = 0;
        for (const auto &[name, picture] : drawn)
            same += encodeIdCardFile(picture, QStringLiteral("jpg"), page) == jpegOf(picture, 95);
        std::printf("  card JPEGs byte for byte the same on both sides: %d of %d; archives %.1f MB and %.1f MB\n", same,
                    int(drawn.size()), zip.size() / 1e6, plain.size() / 1e6);
        std::fflush(stdout);
    }

    void certificateJpgAgainstAPlainPainter()
    {
        const CertificateModel m = certificate();
        QByteArray jpg;
        QByteArray direct;
        const QImage appPage = QImage::fromData(encodeCertificateJpeg(renderCertificate(m, 3.0), 94), "JPEG");
        const QImage floorPage = QImage::fromData(jpegOf(plainCertificate(m), 94), "JPEG");
        const QString difference = bench::pictureDifference(appPage, floorPage);
        std::printf("certificate pages of both sides: %s\n", qPrintable(difference));
        // A floor that paints less than the page holds is for reference only.
        bench::comparePaired(
            "certificate JPG", kRounds * 3, [&m, &jpg] { jpg = encodeCertificateJpeg(renderCertificate(m, 3.0), 94); },
            "(QPainter fill, border, texts, signature + QImageWriter)", [&m, &direct] { direct = jpegOf(plainCertificate(m), 94); },
            0);
        QVERIFY(!jpg.isEmpty() && !direct.isEmpty());
    }

    void idCardsAgainstAGenericCard()
    {
        bench::comparePaired(
            "60 ID cards painted", kRounds,
            [this] {
                for (const IdCardPackEntry &card : m_cards)
                    renderIdCard(card.model, kIdCardFileRatio);
            },
            "(QPainter, one generic card for every design)",
            [this] {
                for (const IdCardPackEntry &card : m_cards)
                    plainCard(card);
            },
            0);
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
