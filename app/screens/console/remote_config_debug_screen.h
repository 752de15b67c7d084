#pragma once
// The remote-configuration diagnostics ("/debug/remote-config"): what the shared
// RemoteConfigService delivers now — its state, last fetch and error, the update parameters
// with their sources, the update dialog they would trigger (with a preview) and the feature
// flags. It rebuilds whenever the service reports a change; entering it fetches nothing.

#include <QPointer>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace qb {

class ProgressRing;
class RemoteConfigService;

class RemoteConfigDebugScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RemoteConfigDebugScreen(RemoteConfigService &service, QWidget *parent = nullptr);

    // The preview of the mandatory-update dialog with message: it closes only through
    // "Update", which then asks the platform to open the app's store page.
    static void showUpdateDialogPreview(const QString &message);

private:
    void rebuild();

    QPointer<RemoteConfigService> m_service;
    QToolButton *m_refreshButton = nullptr;
    ProgressRing *m_refreshRing = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
};

} // namespace qb
