#pragma once
// "Open" (outlined) and "Download" (filled) for one attachment, side by side; a row given a
// width below which it is narrower puts one above the other there. Each button is disabled
// while its action runs; a failure shows in the snack bar ("Unable to open: ...", "Download
// failed: ...").

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

class QBoxLayout;
class QPushButton;

namespace qb {

class SaveRoutine;

class AttachmentButtonRow : public QWidget
{
    Q_OBJECT
public:
    // The register detail's width: at least this wide, the buttons stand side by side.
    static constexpr int kSideBySideWidth = 330;
    // The object names of the row and its two buttons.
    struct Names
    {
        QString row, open, download;
    };

    // sideBySideWidth 0: always side by side.
    AttachmentButtonRow(const QString &url, const QString &fileName, const Names &names, int sideBySideWidth,
                        QWidget *parent = nullptr);
    bool sideBySide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> open();
    QCoro::Task<> download();
    void arrange(int width);

    QString m_url;
    QString m_fileName;
    int m_sideBySideWidth;
    QBoxLayout *m_layout = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_download = nullptr;
    SaveRoutine *m_opening = nullptr;
    SaveRoutine *m_downloading = nullptr;
};

} // namespace qb
