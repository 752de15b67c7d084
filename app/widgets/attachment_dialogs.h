#pragma once
// The contents of the two attachment dialogs: the popup that reports a saved file and offers
// to open it, and the full-window image preview with zoom and pan.

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

class QTimer;

namespace qb {

// "File Saved Successfully" (or the caller's title), the file's name, and two buttons:
// "Do it later" (objectName "fileSavedLater") closes the entry with false, "Open"
// ("fileSavedOpen") with true.
class FileSavedPopup : public QWidget
{
    Q_OBJECT
public:
    FileSavedPopup(const QString &title, const QString &fileName, QWidget *parent = nullptr);
};

// A picture fitted inside a black area, which the user can zoom (wheel or double-click, up to
// four times) and pan (drag). While the picture loads a spinner turns in its place; when it
// fails a broken-picture mark does.
class ZoomableImage : public QWidget
{
    Q_OBJECT
public:
    enum class State { loading, shown, failed };

    explicit ZoomableImage(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void setFailed();
    State state() const { return m_state; }
    const QImage &image() const { return m_image; }
    double zoom() const { return m_zoom; }
    // Zooms by factor around a point of the widget (limited to 1 … 4 times the fitted size).
    void zoomBy(double factor, const QPointF &around);

    static constexpr double kMaxZoom = 4.0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF fittedRect() const;
    QRectF shownRect() const;
    void clampPan();

    State m_state = State::loading;
    QImage m_image;
    double m_zoom = 1.0;
    QPointF m_pan;
    QPointF m_dragFrom;
    bool m_dragging = false;
    int m_spinAngle = 0;
    QTimer *m_spinner = nullptr;
};

// The preview: a header with the title ("Image" when blank, objectName "imagePreviewTitle")
// and a close button ("imagePreviewClose", tooltip "Close"), a divider, and the picture.
// It asks for 78 % of the window's height and all of its width but a margin.
class ImagePreviewContent : public QWidget
{
    Q_OBJECT
public:
    ImagePreviewContent(const QString &title, QWidget *window, QWidget *parent = nullptr);
    ZoomableImage *viewer() const { return m_viewer; }
    QSize sizeHint() const override;
    // Its height follows the window, not its width.
    bool hasHeightForWidth() const override { return false; }

private:
    QWidget *m_window;
    ZoomableImage *m_viewer;
};

} // namespace qb
