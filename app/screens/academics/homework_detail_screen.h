#pragma once
// The read-only page of one homework: header with subject, class and due-date chips, the
// teacher, the instructions, and one block per distinct attachment (the picture for images,
// its name, and "Open" / "Download"). It shows the map as loaded and fetches nothing else.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QUrl>
#include <QWidget>

class QPushButton;

namespace qb {

// The picture of an image attachment, 200 high and cropped to fill; a 100-high box with an
// image icon while it cannot be shown (the placeholder).
class HomeworkAttachmentImage : public QWidget
{
    Q_OBJECT
public:
    explicit HomeworkAttachmentImage(const QString &url, QWidget *parent = nullptr);
    bool hasFailed() const { return m_failed; }
    bool hasImage() const { return !m_image.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void take();
    QUrl m_url;
    QImage m_image;
    bool m_failed = false;
};

// "Open" (outlined) and "Download" (filled) side by side for one attachment.
class HomeworkAttachmentActions : public QWidget
{
    Q_OBJECT
public:
    HomeworkAttachmentActions(const QString &url, const QString &fileName, QWidget *parent = nullptr);

private:
    QCoro::Task<> open();
    QCoro::Task<> download();
    QString m_url, m_fileName;
    QPushButton *m_open = nullptr;
    QPushButton *m_download = nullptr;
};

class HomeworkDetailScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HomeworkDetailScreen(Json homework, QWidget *parent = nullptr);
    // The attachment addresses shown, in order.
    QStringList attachmentUrls() const { return m_urls; }

private:
    Json m_homework;
    QStringList m_urls;
};

} // namespace qb
