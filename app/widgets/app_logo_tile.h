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

    explicit AppLogoTile(int size = 100, int radius = 22, QWidget *parent = nullptr);
    bool hasLogo() const { return !m_logo.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_logo;
    int m_radius;
};

} // namespace qb
