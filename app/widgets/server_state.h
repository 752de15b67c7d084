#pragma once
// The centred panel a screen shows instead of its content when its load failed or its list is
// empty: an icon on a tinted square, a title, a message and, when an action is given, a
// button (labelled "Retry" unless told otherwise).

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace qb {

class ServerState : public QWidget
{
    Q_OBJECT
public:
    ServerState(const QString &title, const QString &message, char32_t icon,
                std::function<void()> onAction = {}, std::optional<QString> actionLabel = std::nullopt,
                QWidget *parent = nullptr);

    // The button, or nullptr when no action was given.
    QPushButton *actionButton() const { return m_button; }

private:
    QPushButton *m_button = nullptr;
};

// The failure panel of a loading page (LoadingPage::setFailurePanel) when a list did not load:
// "No data available" and "Please try again after a moment." under icon, and Retry running the
// page's retry; named name.
std::function<QWidget *(const QString &failure, std::function<void()> retry)> noDataPanel(const QString &name, char32_t icon);

} // namespace qb
