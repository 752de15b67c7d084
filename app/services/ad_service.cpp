/*
 * Stands in for advertising with constant answers: both waits are coroutines that reach co_return
 * without awaiting, and configure() may run repeatedly because it just clears a flag.
 */
#include "services/ad_service.h"

namespace qb {

AdService &AdService::instance()
{
    static AdService service;
    return service;
}

void AdService::configure()
{
    m_adsEnabled = false;
}

QCoro::Task<bool> AdService::waitForAppOpenAdAndShow()
{
    co_return false;
}

QCoro::Task<bool> AdService::waitForRewardedInterstitialAdAndShow()
{
    co_return false;
}

AdMobBanner::AdMobBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adBanner"));
    setFixedSize(0, 0);
}

} // namespace qb
