#include "main.h"

#include "services/api_config.h"

#include <QFile>
#include <QFontDatabase>
#include <QTimer>
#include <QDebug>

namespace qb {

bool startApp(QMainWindow *window, const QStringList &arguments, std::function<void()> onFirstFrame)
{
    Q_UNUSED(arguments); // the app reads no arguments
    if (!window)
        return false;
    const QString problem = ApiConfig::validate();
    if (!problem.isEmpty()) {
        qCritical().noquote() << problem;
        return false;
    }
    QTimer::singleShot(0, window, [cb = std::move(onFirstFrame)] {
        if (cb)
            cb();
    });
    return true;
}

} // namespace qb
