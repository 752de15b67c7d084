#pragma once
// The school's logo from its stored URL, cover-fitted in a rounded box, or a placeholder icon
// (an open book unless told otherwise) when there is no URL or the image cannot be loaded. A stored reference is made
// absolute first, as every attachment is (AttachmentActions::resolveUrl): "/storage/…",
// "school_uploads/…" and the backend's development host all load from the backend.

#include <QColor>
#include <QImage>
#include <QUrl>
#include <QWidget>

namespace qb {

class SchoolLogo : public QWidget
{
    Q_OBJECT
public:
    enum class Content { background, image, placeholder };

    static constexpr char32_t kBookIcon = 0xE922;
    static constexpr char32_t kHomeIcon = 0xE980;

    SchoolLogo(const QString &logoUrl, int size, const QColor &backgroundColor, const QColor &iconColor, int radius,
               QWidget *parent = nullptr, char32_t placeholderIcon = kBookIcon);

    char32_t placeholderIcon() const { return m_placeholderIcon; }

    // What the box shows now: only its background (while the image loads), the image, or
    // the placeholder.
    Content content() const { return m_content; }
    // The absolute URL being shown (empty for the placeholder).
    QUrl url() const { return m_url; }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showImage(const QImage &image);

    int m_size;
    QColor m_background;
    QColor m_iconColor;
    int m_radius;
    char32_t m_placeholderIcon;
    QUrl m_url;
    QImage m_image;
    Content m_content = Content::placeholder;
};

} // namespace qb
