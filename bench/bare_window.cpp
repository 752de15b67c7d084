// The yardstick of the start-up benchmark: a plain Qt window of the program's size that shows
// what the program's first frame shows, its splash: the brand-blue ground, the logo cover-fitted
// in a white rounded tile of 100 pixels (corner 22), the product name in white Inter 24/700
// under it and a white ring of 36 pixels (stroke 4) turning under the name, in a centred column.
// The logo is read from the same build-time pixels as the program's (icon_128.pixels, a header
// of "QBPX", width and height, then premultiplied ARGB rows), compiled into this program's own
// resources, and scaled to the tile with Qt. After 1.2 s, as the program's splash gives way to
// its sign-in page, it shows the sign-in page's texts (the product name, the line under it, the
// card's heading and its line, both captions, both fields with their placeholders, both
// buttons) in Inter at the type scale's sizes and weights: what the memory measure sits on.
// Linked against Qt Widgets only; it calls no code of the app. Prints "first frame" once it has
// painted for the first time.

#include "first_frame_reporter.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResource>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBrand(0x25, 0x63, 0xEB);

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

QFont inter(int pixelSize, int weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

template <typename W>
W *withFont(W *widget, int pixelSize, int weight)
{
    widget->setFont(inter(pixelSize, weight));
    return widget;
}

QWidget *signInPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette brand = page->palette();
    brand.setColor(QPalette::Window, kBrand);
    brand.setColor(QPalette::WindowText, Qt::white);
    page->setPalette(brand);
    auto *column = new QWidget(page);
    column->setFixedWidth(440);
    auto *layout = new QVBoxLayout(column);
    layout->addWidget(withFont(new QLabel(QStringLiteral("Quillbury")), 32, 800));
    layout->addWidget(withFont(new QLabel(QStringLiteral("Sign in with your account")), 15, 500));
    auto *card = new QFrame;
    card->setAutoFillBackground(true);
    QPalette white = card->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    card->setPalette(white);
    auto *form = new QVBoxLayout(card);
    form->setContentsMargins(26, 26, 26, 26);
    form->addWidget(withFont(new QLabel(QStringLiteral("Welcome Back")), 22, 800));
    form->addWidget(withFont(new QLabel(QStringLiteral("Use your school credentials to continue")), 14, 400));
    form->addWidget(withFont(new QLabel(QStringLiteral("EMAIL / PHONE")), 12, 600));
    auto *identifier = withFont(new QLineEdit, 14, 400);
    identifier->setPlaceholderText(QStringLiteral("Enter registered email or phone"));
    form->addWidget(identifier);
    form->addWidget(withFont(new QLabel(QStringLiteral("PASSWORD")), 12, 600));
    auto *password = withFont(new QLineEdit, 14, 400);
    password->setPlaceholderText(QStringLiteral("Enter password"));
    password->setEchoMode(QLineEdit::Password);
    form->addWidget(password);
    form->addWidget(withFont(new QPushButton(QStringLiteral("Sign In")), 14, 800));
    layout->addWidget(card);
    layout->addWidget(withFont(new QPushButton(QStringLiteral("Add Your School")), 14, 800));
    auto *centre = new QVBoxLayout(page);
    centre->addStretch();
    centre->addWidget(column, 0, Qt::AlignHCenter);
    centre->addStretch();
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
    QTimer::singleShot(1200, &window, [&window] { window.setCentralWidget(signInPage()); });
    return app.exec();
}
