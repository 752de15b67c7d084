// The yardstick of the start-up benchmark: a plain Qt window of the program's size that shows
// what the program's first frame shows, its splash: the brand-blue ground, the logo cover-fitted
// in a white rounded tile of 100 pixels (corner 22), the product name in white Inter 24/700
// under it and a white ring of 36 pixels (stroke 4) turning under the name, in a centred column.
// The logo is read from the same build-time pixels as the program's (icon_128.pixels, a header
// of "QBPX", width and height, then premultiplied ARGB rows), compiled into this program's own
// resources, and scaled to the tile with Qt. After 1.2 s, as the program's splash gives way to
// its sign-in page, it shows that page as the program draws it (signInPage below), the page the
// memory measure sits on; the benchmark compares the two pictures of it.
// Linked against Qt Widgets only; it calls no code of the app. Prints "first frame" once it has
// painted for the first time.

#include "first_frame_reporter.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResource>
#include <QScrollArea>
#include <QtEndian>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBrand(0x25, 0x63, 0xEB);
const QColor kSecondaryText(0x64, 0x74, 0x8B);

QImage logoPixels(int side)
{
    const QResource file(QStringLiteral(":/bare/icon_128.pixels"));
    const QByteArray bytes = file.compressionAlgorithm() == QResource::NoCompression
        ? QByteArray::fromRawData(reinterpret_cast<const char *>(file.data()), file.size())
        : file.uncompressedData();
    if (bytes.size() < 12 || !bytes.startsWith("QBPX"))
        return {};
    const int width = int(qFromLittleEndian<quint32>(bytes.constData() + 4));
    const int height = int(qFromLittleEndian<quint32>(bytes.constData() + 8));
    if (width <= 0 || height <= 0 || qint64(width) * height * 4 != bytes.size() - 12)
        return {};
    const QImage pixels(reinterpret_cast<const uchar *>(bytes.constData() + 12), width, height, width * 4,
                        QImage::Format_ARGB32_Premultiplied);
    if (side >= width)
        return pixels.copy();
    return pixels.scaled(QSize(width, height).scaled(side, side, Qt::KeepAspectRatioByExpanding), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
}

class LogoTile : public QWidget
{
public:
    LogoTile()
    {
        setFixedSize(100, 100);
        m_logo = logoPixels(int(std::ceil(100 * devicePixelRatioF())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 22, 22);
        p.fillPath(tile, Qt::white);
        p.setClipPath(tile);
        const QSizeF scaled = QSizeF(m_logo.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height()), m_logo);
    }

private:
    QImage m_logo;
};

class Name : public QWidget
{
public:
    explicit Name(const QString &text) : m_text(text)
    {
        QFont f = QApplication::font();
        f.setPixelSize(24);
        f.setWeight(QFont::Bold);
        setFont(f);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text) + 2, int(std::ceil(QFontMetricsF(font()).lineSpacing()))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(Qt::white);
        p.setFont(font());
        p.drawText(QRect(0, 0, width(), sizeHint().height()), Qt::AlignHCenter | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

// The turning ring: its arc grows and shrinks over a cycle of 2.666 s while it turns.
class Ring : public QWidget
{
public:
    Ring()
    {
        setFixedSize(36, 36);
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(1.0);
        m_turn.setDuration(2666);
        m_turn.setLoopCount(-1);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        m_turn.start();
        QWidget::showEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        const qreal phase = m_turn.currentValue().toReal();
        const auto ease = [](qreal x) { return 0.5 - 0.5 * std::cos(M_PI * std::clamp(x, 0.0, 1.0)); };
        const qreal head = ease(phase * 2) * 250;
        const qreal tail = ease(phase * 2 - 1) * 250;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::white, 4);
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        const qreal start = 90 - phase * 540 - tail;
        p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), int(start * 16), int(-(28 + head - tail) * 16));
    }

private:
    QVariantAnimation m_turn;
};

class Splash : public QWidget
{
public:
    Splash()
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(0);
        column->addStretch(1);
        column->addWidget(new LogoTile, 0, Qt::AlignHCenter);
        column->addSpacing(24);
        column->addWidget(new Name(QStringLiteral("Quillbury")), 0, Qt::AlignHCenter);
        column->addSpacing(28);
        column->addWidget(new Ring, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kBrand); }
};

// A Feather icon from this program's resources, its strokes in color, drawn at side pixels by
// Qt's SVG image reader (its plugin, and Qt Svg with it, load at the first icon).
QPixmap featherIcon(const QString &name, const QColor &color, int side, qreal ratio)
{
    QFile file(QStringLiteral(":/bare/feather/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QBuffer source(&svg);
    QImageReader reader(&source, "svg");
    reader.setScaledSize(QSize(side, side) * ratio);
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QLabel *label(const QString &text, const QString &style)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

QLineEdit *field(const QString &placeholder, const QString &icon, qreal ratio)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setFixedHeight(48);
    field->addAction(QIcon(featherIcon(icon, kSecondaryText, 18, ratio)), QLineEdit::LeadingPosition);
    return field;
}

// The sign-in page: the badge with the open book, the product's name and the line under it, the
// white card (its heading and line, the two captioned fields with their icons, the Sign In
// button) with its soft shadow, and the outlined Add Your School button, in a column of 440
// centred on the brand ground; its looks in one style sheet.
QWidget *signInPage(qreal ratio)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    page->setStyleSheet(QStringLiteral(
        "QWidget#page { background: #2563eb; }"
        "QScrollArea, QWidget#host { background: transparent; border: none; }"
        "QLabel#badge { background: rgba(255, 255, 255, 41); border: 1px solid rgba(255, 255, 255, 69); border-radius: 24px; }"
        "QFrame#card { background: #ffffff; border: 1px solid #e2e8f0; border-radius: 20px; }"
        "QLineEdit { background: #f1f5f9; color: #1a1f36; border: 1px solid #e2e8f0; border-radius: 12px;"
        " padding: 13px 14px 13px 14px; font-size: 14px; lineedit-password-character: 8226; }"
        "QPushButton#signIn { background: #2563eb; color: #ffffff; border: none; border-radius: 10px; padding: 13px 20px;"
        " font-size: 14px; font-weight: 700; }"
        "QPushButton#addSchool { background: transparent; color: #ffffff; border: 1px solid rgba(255, 255, 255, 178);"
        " border-radius: 10px; padding: 13px 20px; font-size: 14px; font-weight: 600; }"));
    page->setAttribute(Qt::WA_StyledBackground);
    QPalette hints = page->palette();
    hints.setColor(QPalette::PlaceholderText, kSecondaryText);
    page->setPalette(hints);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *badge = new QLabel;
    badge->setObjectName(QStringLiteral("badge"));
    badge->setFixedSize(80, 80);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(featherIcon(QStringLiteral("book-open"), Qt::white, 38, ratio));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addSpacing(14);
    auto *name = label(QStringLiteral("Quillbury"), QStringLiteral("color: #ffffff; font-size: 32px; font-weight: 800;"));
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name);
    layout->addSpacing(6);
    auto *line = label(QStringLiteral("Sign in with your account"),
                       QStringLiteral("color: rgba(255, 255, 255, 204); font-size: 15px; font-weight: 500;"));
    line->setAlignment(Qt::AlignHCenter);
    layout->addWidget(line);
    layout->addSpacing(22);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 41));
    card->setGraphicsEffect(shadow);
    auto *form = new QVBoxLayout(card);
    form->setContentsMargins(26, 26, 26, 26);
    form->setSpacing(0);
    form->addWidget(label(QStringLiteral("Welcome Back"), QStringLiteral("color: #1a1f36; font-size: 22px; font-weight: 800;")));
    form->addSpacing(4);
    form->addWidget(label(QStringLiteral("Use your school credentials to continue"), QStringLiteral("color: #64748b; font-size: 13px;")));
    form->addSpacing(18);
    const QString caption = QStringLiteral("color: #64748b; font-size: 12px; font-weight: 600;");
    form->addWidget(label(QStringLiteral("EMAIL / PHONE"), caption));
    form->addSpacing(6);
    form->addWidget(field(QStringLiteral("Enter registered email or phone"), QStringLiteral("user"), ratio));
    form->addSpacing(16);
    form->addWidget(label(QStringLiteral("PASSWORD"), caption));
    form->addSpacing(6);
    QLineEdit *password = field(QStringLiteral("Enter password"), QStringLiteral("lock"), ratio);
    password->setEchoMode(QLineEdit::Password);
    password->addAction(QIcon(featherIcon(QStringLiteral("eye"), kSecondaryText, 18, ratio)), QLineEdit::TrailingPosition);
    form->addWidget(password);
    form->addSpacing(14 + 18);
    auto *signIn = new QPushButton(QStringLiteral("Sign In"));
    signIn->setObjectName(QStringLiteral("signIn"));
    signIn->setFixedHeight(50);
    form->addWidget(signIn);
    layout->addWidget(card);
    layout->addSpacing(14);

    auto *addSchool = new QPushButton(QStringLiteral("Add Your School"));
    addSchool->setObjectName(QStringLiteral("addSchool"));
    addSchool->setFixedHeight(48);
    // The icon with a gap of 6 before the label, as wide as Qt leaves none.
    QPixmap padded(QSize(18 + 6, 18) * ratio);
    padded.setDevicePixelRatio(ratio);
    padded.fill(Qt::transparent);
    QPainter(&padded).drawPixmap(0, 0, featherIcon(QStringLiteral("plus-circle"), Qt::white, 18, ratio));
    addSchool->setIcon(QIcon(padded));
    addSchool->setIconSize(QSize(18 + 6, 18));
    layout->addWidget(addSchool);

    // Centred in the window, 20 from its edges, in a scroll area for a window too short for it.
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("host"));
    auto *rows = new QVBoxLayout(host);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->addStretch(1);
    auto *columns = new QHBoxLayout;
    columns->addStretch(1);
    column->setMaximumWidth(440);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    columns->addWidget(column, 100);
    columns->addStretch(1);
    rows->addLayout(columns);
    rows->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(host);
    host->setAutoFillBackground(false);
    auto *whole = new QVBoxLayout(page);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scroll);
    return page;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QFont body = QApplication::font();
    body.setFamilies({QStringLiteral("Inter")});
    body.setPixelSize(14);
    QApplication::setFont(body);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setGeometry(10, 10, 1280, 720);
    window.setCentralWidget(new Splash);
    FirstFrameReporter firstFrame(&window);
    window.show();
    QTimer::singleShot(1200, &window, [&window] { window.setCentralWidget(signInPage(window.devicePixelRatioF())); });
    return app.exec();
}
