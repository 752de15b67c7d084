/*
 * Waits out a short delay on a single-shot timer, then opens a modal dialog whose panel follows
 * the shared WorkProgress. The application's quit and the owner's destruction both cancel that
 * same object, whether or not the dialog is up yet. Destroying the watch takes its timer and
 * connections with it and closes a dialog that was opened, so work that ends within the delay
 * shows nothing.
 */
#include "widgets/work_progress_dialog.h"

#include "core/app_theme.h"
#include "core/navigator.h"
#include "widgets/work_progress_panel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kDialogWidth = 380;

} // namespace

WorkProgressWatch::WorkProgressWatch(QObject *owner, QString title, QString verb, std::shared_ptr<WorkProgress> progress)
    : m_title(std::move(title)), m_verb(std::move(verb)), m_progress(std::move(progress))
{
    // The program waits for its workers as it ends: work left running would keep it alive,
    // hidden, until the work ended.
    const std::shared_ptr<WorkProgress> cancelled = m_progress;
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [cancelled] { cancelled->cancel(); });
    // A null owner is allowed: the run is then cancelled only by quitting or by the panel's
    // button.
    if (owner)
        connect(owner, &QObject::destroyed, this, [cancelled] { cancelled->cancel(); });
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, &WorkProgressWatch::open);
    m_delay->start(kWorkProgressDialogDelayMs);
}

WorkProgressWatch::~WorkProgressWatch()
{
    if (m_dialog)
        m_dialog->close();
}

void WorkProgressWatch::open()
{
    Navigator *navigator = Navigator::instance();
    // The timer fires once, so a run that finds no overlay at this moment gets no dialog later and
    // goes on without one.
    if (!navigator || !navigator->overlay() || m_progress->cancelled())
        return;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("workProgressContent"));
    content->setMinimumWidth(kDialogWidth);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);
    auto *title = new QLabel(m_title, content);
    title->setObjectName(QStringLiteral("workProgressTitle"));
    title->setFont(Type::dialogTitle.font());
    title->setWordWrap(true);
    layout->addWidget(title);
    auto *panel = new WorkProgressPanel(QStringLiteral("workProgress"), m_verb, content);
    panel->showPercent();
    layout->addWidget(panel);
    // Only Cancel ends it: Esc and a click beside it would leave the work running unseen.
    ModalOptions options;
    options.dismissible = false;
    options.objectName = QStringLiteral("workProgressScrim");
    options.maxWidth = kDialogWidth + 40;
    m_dialog = std::make_unique<ModalHandle>(navigator->overlay()->openDialog(content, options));
    // The panel hid itself in its constructor; this call is what shows it.
    panel->follow(m_progress);
}

} // namespace qb
