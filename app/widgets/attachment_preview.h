#pragma once
// The picture of an attachment, cover-fitted in a rounded field: the image when it has loaded,
// else (not a web address, or the load failed) a lower placeholder with an image icon. Loaded
// through the shared network image cache.

#include <QImage>
#include <QUrl>
#include <QWidget>

namespace qb {

// The picture of an image attachment, filling the width and cropped to fit; a lower box with
// an image icon (the placeholder) while it cannot be shown.
class AttachmentPreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kImageHeight = 200;
    static constexpr int kPlaceholderHeight = 100;

    AttachmentPreview(const QString &url, const QString &objectName, QWidget *parent = nullptr);
    bool hasFailed() const { return m_failed; }
    bool hasImage() const { return !m_image.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void take();
    void fail();
    QUrl m_url;
    QImage m_image;
    bool m_failed = false;
};

} // namespace qb
