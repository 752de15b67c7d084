#pragma once
// A QR code drawn from a text: the text's UTF-8 bytes encoded in byte mode at error-correction
// level M, in the smallest version that holds them, the encoder choosing the mask.
//
// QrCodeWidget shows it on a white card s by s (rounded corners, a soft shadow) inside a
// margin of 10, so the code fills a square of s − 20; each module is (s − 20) ÷ n across, not
// snapped to whole pixels, and no quiet zone is added beyond the margin. A text too long for
// the largest version gives a light grey box with "QR Code could not be generated".

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;
class QRectF;

namespace qb {

// The encoded modules of one text and the painting of them.
class QrPainter
{
public:
    // None when the text cannot be encoded (too long for version 40).
    static std::optional<QrPainter> encode(const QString &text);

    int modules() const { return m_size; }
    int version() const { return m_version; }
    bool isDark(int column, int row) const { return m_dark[static_cast<size_t>(row * m_size + column)] != 0; }

    // Fills the dark modules in black inside area (a square); light modules are left alone.
    void paint(QPainter &painter, const QRectF &area) const;

private:
    QrPainter() = default;
    int m_size = 0;
    int m_version = 0;
    std::vector<unsigned char> m_dark;
};

class QrCodeWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMargin = 10;
    static constexpr int kRadius = 16;

    QrCodeWidget(const QString &data, int size, QWidget *parent = nullptr);

    // Encodes a new text (the widget repaints).
    void setData(const QString &data);
    QString data() const { return m_data; }
    // False when the text could not be encoded and the grey box shows.
    bool isEncoded() const { return m_code.has_value(); }
    const std::optional<QrPainter> &code() const { return m_code; }

    static QString failureText() { return QStringLiteral("QR Code could not be generated"); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_data;
    int m_side;
    std::optional<QrPainter> m_code;
};

} // namespace qb
