#pragma once
// An image from the network (through the shared NetworkImageCache) scaled to fit a fixed box
// and centred in it, or a broken-image mark when it cannot be loaded (a failed fetch, a body
// that is no picture, an address that is not a web address). Its properties tell tests which
// shows: "url", "loaded" once the picture is drawn, "broken" once the mark is.

#include <QImage>
#include <QUrl>
#include <QWidget>

namespace qb {

class FittedNetworkImage : public QWidget
{
    Q_OBJECT
public:
    // url as the app resolved it; the box is side by side.
    FittedNetworkImage(const QString &url, int side, QWidget *parent = nullptr);

    bool isLoaded() const { return !m_image.isNull(); }
    bool isBroken() const { return property("broken").toBool(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void take();
    void setBroken();

    QUrl m_url;
    QImage m_image;
};

} // namespace qb
