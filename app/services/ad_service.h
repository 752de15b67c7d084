#pragma once
// Advertising, which this application keeps switched off: nothing is ever requested, loaded
// or shown, every wait for an ad answers at once that none was shown, and the banner takes
// no space.

#include <qcoro/qcorotask.h>

#include <QWidget>

namespace qb {

class AdService
{
public:
    static AdService &instance();

    bool adsEnabled() const { return m_adsEnabled; }
    // Called on every rebuild of the application frame; keeps advertising off.
    void configure();
    // False, at once.
    QCoro::Task<bool> waitForAppOpenAdAndShow();
    QCoro::Task<bool> waitForRewardedInterstitialAdAndShow();

private:
    AdService() = default;
    bool m_adsEnabled = false;
};

// The advertising banner: an empty element of no size.
class AdMobBanner : public QWidget
{
    Q_OBJECT
public:
    explicit AdMobBanner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {0, 0}; }
};

} // namespace qb
