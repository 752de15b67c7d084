/*
 * Polls a shared WorkProgress on a timer and puts its count into a label and a bar. follow() takes
 * the progress, draws it once and starts the timer; finish() stops the timer, drops the progress
 * and hides the strip. The Cancel button only marks the progress cancelled, and the polling goes
 * on until finish().
 */
#include "widgets/work_progress_panel.h"

#include "core/app_theme.h"
#include "widgets/scroll_into_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

// How often the strip reads the count: often enough to look live, rare enough to cost nothing.
constexpr int kRefreshMs = 100;

} // namespace

WorkProgressPanel::WorkProgressPanel(const QString &name, const QString &verb, QWidget *parent)
    : QWidget(parent), m_verb(verb)
{
    setObjectName(name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_text = new QLabel(this);
    m_text->setObjectName(name + QStringLiteral("Text"));
    m_text->setFont(Type::smallMedium.font());
    row->addWidget(m_text, 1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(name + QStringLiteral("Cancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    row->addWidget(m_cancel);
    column->addLayout(row);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(name + QStringLiteral("Bar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    column->addWidget(m_bar);

    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &WorkProgressPanel::refresh);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_progress || m_progress->cancelled())
            return;
        m_progress->cancel();
        refresh();
        emit cancelRequested();
    });
    hide();
}

void WorkProgressPanel::follow(std::shared_ptr<WorkProgress> progress)
{
    m_progress = std::move(progress);
    // A run cancelled earlier left the button disabled, since refresh() only ever turns it off.
    m_cancel->setEnabled(true);
    refresh();
    show();
    // The work is followed where the user looks: a strip under buttons low on a long page
    // would otherwise start below the fold.
    scrollIntoView(this);
    m_timer->start();
}

void WorkProgressPanel::finish()
{
    m_timer->stop();
    m_progress.reset();
    hide();
}

QString WorkProgressPanel::text() const
{
    return m_text->text();
}

void WorkProgressPanel::refresh()
{
    if (!m_progress)
        return;
    // Raised to 0 first because std::clamp needs a low bound that is not above its high one.
    const int total = std::max(0, m_progress->total());
    const int done = std::clamp(m_progress->done(), 0, total);
    if (m_progress->cancelled()) {
        m_text->setText(QStringLiteral("Cancelling…"));
        m_cancel->setEnabled(false);
    } else if (m_percent) {
        // Widened before multiplying: 30,000,000 done times 100 is past the range of int. The
        // division drops the fraction, so 199 of 200 reads 99%, and 100% appears only once done
        // reaches total.
        m_text->setText(QStringLiteral("%1 %2%").arg(m_verb).arg(total > 0 ? int(qint64(done) * 100 / total) : 0));
    } else {
        m_text->setText(QStringLiteral("%1 %2 of %3").arg(m_verb).arg(done).arg(total));
    }
    // A range of 0 to 0 would turn the bar into a busy indicator; a total of 0 gives 0 to 1 here,
    // an empty bar.
    m_bar->setRange(0, std::max(1, total));
    m_bar->setValue(done);
}

} // namespace qb
