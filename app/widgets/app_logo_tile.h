#pragma once
// The product logo (assets/images/app_logo.png) cover-fitted in a white rounded tile.

#include <QImage>
#include <QWidget>

namespace qb {

class AppLogoTile : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kLogoResource = ":/assets/images/app_logo.png";
    // The sizes the logo is also rendered at, at build time, as pixels ready to draw
    // (":/logo/icon_<size>.pixels", beside the PNG images they come from).
    static constexpr int kRenderedSizes[] = {128, 256};

    // The image the tile reads for a side of that many pixels.
    static QString logoResourceFor(int side);
    // The logo in resource (pixels, or a PNG image), scaled down to side pixels when it is
    // larger (side 0: as it is); null when it cannot be read.
    static QImage readLogo(const QString &resource, int side = 0);

    explicit AppLogoTile(int size = 100, int radius = 22, QWidget *parent = nullptr);
    bool hasLogo() const { return !m_logo.isNull(); }
    // The decoded logo's size in pixels: the tile's size at the screen's pixel ratio.
    QSize logoPixelSize() const { return m_logo.size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void decodeLogo(qreal pixelRatio);

    QImage m_logo;
    qreal m_logoRatio = 0;
    int m_radius;
};

} // namespace qb
