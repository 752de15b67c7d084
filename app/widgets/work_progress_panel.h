#pragma once
// A strip that follows long work on a worker: "Generating 120 of 486" over a progress bar, and
// Cancel. It reads the shared WorkProgress on a short timer, so the worker never waits for the
// UI thread; Cancel marks the work cancelled and turns into "Cancelling…" until the caller hides
// the strip. Hidden while no work is followed.
//
// Widgets a test reaches: <name>Text (the label), <name>Bar, <name>Cancel, where <name> is the
// strip's objectName.

#include "core/work_progress.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qb {

class WorkProgressPanel : public QWidget
{
    Q_OBJECT
public:
    // verb starts the line ("Generating" gives "Generating 120 of 486").
    explicit WorkProgressPanel(const QString &name, const QString &verb, QWidget *parent = nullptr);

    // Shows the strip, brings it into view in the scroll areas around it and follows progress
    // until finish().
    void follow(std::shared_ptr<WorkProgress> progress);
    // Hides the strip and lets the work go.
    void finish();
    // The count as a share of the total ("Reading 40%"), for work counted in units that mean
    // nothing to the user (the kilobytes of a file read).
    void showPercent() { m_percent = true; }

    QString text() const;

signals:
    void cancelRequested();

private:
    void refresh();

    QString m_verb;
    bool m_percent = false;
    std::shared_ptr<WorkProgress> m_progress;
    QLabel *m_text = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace qb
