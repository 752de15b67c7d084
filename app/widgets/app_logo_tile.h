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
    // The sizes the logo is also rendered at, at build time (":/logo/icon_<size>.png").
    static constexpr int kRenderedSizes[] = {128, 256};

    // The image the tile decodes for a side of that many pixels.
    static QString logoResourceFor(int side);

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
