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
