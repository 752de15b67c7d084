// The birthday card's PNG as Download and Share make it once per press: the 360-unit card laid
// out, painted at ratio 3 (a 1080-pixel-wide image) and encoded, against plain Qt drawing the
// same card: a QPainter laying out and painting the border, the gradient face, the logo tile
// and school name, the stars and gift, the heading and name, the pills, the wish box and the
// closing line, then QImageWriter's PNG. Rounds alternate which side runs first; before the
// clock both cards are compared pixel for pixel and byte for byte.

#include "document_floor.h"
#include "paired_rounds.h"
#include "picture_difference.h"

#include "core/fonts.h"
#include "screens/documents/birthday_card.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

using namespace qb;
using namespace qb::documents;
using namespace qb::bench;

namespace {

// Feeds one invented student record to two renderers, the app's card code and a hand-placed
// QPainter drawing, and times them against each other. The setup slot fills both inputs once, and
// the later slots only read them. Qt Test runs the slots in the order they are declared, so the
// picture check comes before the timed comparisons, which share this round count and render the
// card afresh on every call.
constexpr int kRounds = 21;

const QString kSchool = QStringLiteral("Greenfield Public Senior Secondary School");
const QString kStudent = QStringLiteral("Ananya Sharma");
const QString kWish = QStringLiteral("Wishing you a year full of learning, laughter and friendship!");

// A flat square built in memory, so the run needs no image file. At 256 pixels it is larger than
// the 126 pixels (42 units at ratio 3) of the tile it goes into.
QImage schoolLogo()
{
    QImage logo(256, 256, QImage::Format_RGB32);
    logo.fill(QColor(46, 125, 50));
    return logo;
}

// What a plain-Qt program given the same record draws: the card in light mode.
struct PlainCard
{
    // The setup fills this struct by position, so the order of the fields matters; the three
    // strings could be swapped without a compile error.
    QString school, student, wish;
    QImage logo;
    QList<QPair<QString, QString>> pills; // Feather name, text
};

// Works in two passes: all texts are wrapped and measured first, because the canvas needs its
// final height before a painter can open on it, then everything is painted at the offsets found.
QImage plainCardImage(const PlainCard &c)
{
    const QColor accent(0xDB, 0x27, 0x77);
    // The edge is the 5-unit border plus 24 of padding, which leaves 360 - 58 = 302 units for the
    // content.
    const qreal width = 360, edge = 5 + 24, inner = width - 2 * edge;

    // Laid out top to bottom first: the card's height follows its texts.
    const FloorStyle schoolStyle{QColor(0x83, 0x18, 0x43), 14, 900, 1.2};
    // The 52 units taken off are the 42-unit logo tile and a gap of 10; the name is later drawn at
    // x = 52 to match.
    const FloorText school = floorWrap(c.school, schoolStyle, inner - 52, 2);
    const qreal headerHeight = std::max<qreal>(42, school.height);
    const FloorStyle headingStyle{QColor(0x9D, 0x17, 0x4D), 31, 900};
    const FloorText heading = floorWrap(QStringLiteral("Happy Birthday"), headingStyle, inner);
    const FloorStyle nameStyle{QColor(0x1A, 0x1F, 0x36), 27, 900};
    const FloorText name = floorWrap(c.student, nameStyle, inner);

    struct Pill
    {
        QString icon;
        FloorText text;
        QRectF box;
    };
    const FloorStyle pillStyle{QColor(0x1A, 0x1F, 0x36), 12, 800};
    QList<Pill> pills;
    for (const auto &[icon, text] : c.pills) {
        // The 46 units are 13 of padding, a 14-unit icon, a gap of 6 and 13 of padding again.
        // Capping the text at inner - 46 keeps even the longest pill within one line of the card.
        const FloorText t = floorWrap(text, pillStyle, std::min(inner - 46, floorNaturalWidth(text, pillStyle)), 1);
        pills.append({icon, t, QRectF(0, 0, 46 + t.width, 18 + std::max<qreal>(14, t.height))});
    }
    // Pills centred line by line, 8 apart both ways.
    qreal pillsHeight = 0;
    // Greedy filling: each line takes its first pill unconditionally, so the loop always advances,
    // then adds more while they fit. Widths of 120, 80 and 100 give 120 + 8 + 80 = 208, and the
    // third would make 316, over 302, so it starts a second line. The first line then begins at
    // (302 - 208) / 2 = 47.
    for (qsizetype first = 0; first < pills.size();) {
        qsizetype last = first;
        qreal lineWidth = pills[first].box.width(), lineHeight = pills[first].box.height();
        while (last + 1 < pills.size() && lineWidth + 8 + pills[last + 1].box.width() <= inner) {
            ++last;
            lineWidth += 8 + pills[last].box.width();
            lineHeight = std::max(lineHeight, pills[last].box.height());
        }
        // The gap goes in only before a second or later line, so a single line adds no stray space
        // and an empty list leaves the height at 0.
        if (pillsHeight > 0)
            pillsHeight += 8;
        qreal x = (inner - lineWidth) / 2;
        for (qsizetype i = first; i <= last; ++i) {
            pills[i].box.moveTo(x, pillsHeight + (lineHeight - pills[i].box.height()) / 2);
            x += pills[i].box.width() + 8;
        }
        pillsHeight += lineHeight;
        first = last + 1;
    }
    const FloorStyle wishStyle{QColor(0x33, 0x41, 0x55), 17, 700, 1.45};
    const FloorText wish = floorWrap(c.wish, wishStyle, inner - 38);
    const FloorStyle closingStyle{QColor(0x47, 0x55, 0x69), 14, 700, 1.4};
    const FloorText closing =
        floorWrap(QStringLiteral("May your year ahead be full of learning, laughter, and success."), closingStyle, inner);

    // These tops are measured from inside the edge, not from the card's corner. Each adds the
    // block above and its gap, so a text that wraps to another line pushes down everything below
    // it.
    const qreal festiveTop = headerHeight + 22;
    const qreal headingTop = festiveTop + 34 + 22;
    const qreal nameTop = headingTop + heading.height + 8;
    const qreal pillsTop = nameTop + name.height + 18;
    const qreal wishTop = pillsTop + pillsHeight + 24;
    const qreal closingTop = wishTop + wish.height + 38 + 24;
    // Both edges are added back here because the tops leave them out. Short texts still give a
    // card of 520 units.
    const qreal height = std::max<qreal>(520, closingTop + closing.height + 2 * edge);

    QImage image = floorCanvas(QSizeF(width, height), 3);
    QPainter p(&image);
    floorHints(p);
    floorBox(p, QRectF(0, 0, width, height), 24, Qt::white);
    // The inset of 5 leaves the white box showing as the border, and the radius of 19 is 24 - 5,
    // which keeps the two corners concentric.
    floorGradientBox(p, QRectF(5, 5, width - 10, height - 10), 19, {QColor(0xFF, 0xF7, 0xED), QColor(0xFC, 0xE7, 0xF3), QColor(0xE0, 0xF2, 0xFE)});
    // From here on the origin is the content's corner, so the offsets computed above can be used
    // as they are.
    p.translate(edge, edge);
    floorLogo(p, c.logo, QRectF(0, (headerHeight - 42) / 2, 42, 42), 12, Qt::white, accent);
    floorDrawText(p, school, schoolStyle, QPointF(52, (headerHeight - school.height) / 2));
    // The row is 98 wide: a 22 star, 10, the 34 gift, 10 and a 22 star. The stars sit 6 lower to
    // centre on the taller gift.
    const qreal festiveLeft = (inner - 98) / 2;
    const QColor star(0xF5, 0x9E, 0x0B);
    floorIcon(p, QStringLiteral("star"), star, QRectF(festiveLeft, festiveTop + 6, 22, 22), true);
    floorIcon(p, QStringLiteral("gift"), accent, QRectF(festiveLeft + 32, festiveTop, 34, 34));
    floorIcon(p, QStringLiteral("star"), star, QRectF(festiveLeft + 76, festiveTop + 6, 22, 22), true);
    floorDrawText(p, heading, headingStyle, QPointF(0, headingTop), FloorAlign::centre);
    floorDrawText(p, name, nameStyle, QPointF(0, nameTop), FloorAlign::centre);
    for (const Pill &pill : pills) {
        const QRectF box = pill.box.translated(0, pillsTop);
        floorBox(p, box, box.height() / 2, Qt::white, QColor(0xFB, 0xCF, 0xE8), 1);
        floorIcon(p, pill.icon, accent, QRectF(box.left() + 13, box.top() + (box.height() - 14) / 2, 14, 14));
        floorDrawText(p, pill.text, pillStyle, QPointF(box.left() + 33, box.top() + (box.height() - pill.text.height) / 2));
    }
    QColor wishGround = Qt::white;
    // Partly transparent, so the gradient beneath tints the wish box.
    wishGround.setAlphaF(0.82f);
    floorBox(p, QRectF(0, wishTop, inner, wish.height + 38), 18, wishGround, Qt::white, 1);
    floorDrawText(p, wish, wishStyle, QPointF(19, wishTop + 19), FloorAlign::centre);
    floorDrawText(p, closing, closingStyle, QPointF(0, closingTop), FloorAlign::centre);
    // The painter is closed before the image it draws on is handed back.
    p.end();
    return image;
}

} // namespace

class BenchBirthdayCard : public QObject
{
    Q_OBJECT

    BirthdayCardContent m_content;
    PlainCard m_plain;

private slots:
    void initTestCase()
    {
        // Comes first because both sides measure text with these fonts, and line breaks and card
        // height depend on them.
        loadDocumentFonts();
        AppUser user;
        user.schoolName = kSchool;
        m_content = birthdayCardContent(Json{{"student_name", kStudent.toStdString()}, {"class_name", "Class 3 - A"},
                                             {"roll_no", "14"}, {"age", 8}, {"wish", kWish.toStdString()}},
                                        &user, false);
        m_content.logo = schoolLogo();
        // The plain side takes finished pill texts while the app builds its own from the record,
        // so a change to the class, roll number or age above must be repeated here by hand.
        m_plain = {kSchool, kStudent, kWish, schoolLogo(),
                   {{QStringLiteral("book-open"), QStringLiteral("Class 3 - A")},
                    {QStringLiteral("hash"), QStringLiteral("Roll 14")},
                    {QStringLiteral("calendar"), QStringLiteral("8 years")}}};
    }

    // Prints the outcome without asserting it, so a mismatch does not fail the run; read this line
    // before relying on the ratios below.
    void sameCard()
    {
        const QImage app = renderBirthdayCard(m_content);
        const QImage plain = plainCardImage(m_plain);
        std::printf("The card, app against plain Qt: %s; PNG bytes %s\n", qPrintable(pictureDifference(app, plain)),
                    encodeBirthdayCard(app) == floorEncoded(plain, "PNG") ? "the same" : "differ");
        std::fflush(stdout);
    }

    void painted()
    {
        // The size in the label is fixed text: 1620 pixels stands for a height of 540 units, and
        // it does not follow a change in the record.
        comparePaired("The card painted at ratio 3 (1080 x 1620)", kRounds, [this] { renderBirthdayCard(m_content); },
                      "QPainter laying out and painting the same card", [this] { plainCardImage(m_plain); }, 1.3);
    }

    void paintedAndEncoded()
    {
        // Painting is repeated inside both timed calls, so the figure covers a whole press and not
        // the encoding alone.
        comparePaired("The card's PNG, painted and encoded", kRounds,
                      [this] { encodeBirthdayCard(renderBirthdayCard(m_content)); },
                      "the same card painted, QImageWriter PNG", [this] { floorEncoded(plainCardImage(m_plain), "PNG"); }, 1.2);
    }
};

QTEST_MAIN(BenchBirthdayCard)
#include "bench_birthday_card.moc"
