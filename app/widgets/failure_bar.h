#pragma once
// The bar that marks content as stale: a reload failed while the content stayed on screen. It
// shows the failure's text, "Retry" and ✕ on the error ground, at the top of the page, and
// stays until a reload succeeds (the page hides it) or the user closes it. Unlike a toast it
// never times out and no later message replaces it; a newer failure only changes its text.
//
// LoadingPage puts one over its content for every screen built on it; a screen that reloads
// without LoadingPage places one itself:
//
//     m_stale = new FailureBar(this);
//     column->insertWidget(0, m_stale);
//     connect(m_stale, &FailureBar::retryRequested, this, &MyScreen::reload);
//     ... on a failed reload over shown rows: m_stale->showFailure(text); on success: m_stale->dismiss();

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;

namespace qb {

class FailureBar : public QFrame
{
    Q_OBJECT
public:
    explicit FailureBar(QWidget *parent = nullptr);

    // Shows the bar with text (or changes its text while it is shown).
    void showFailure(const QString &text);
    // Hides the bar (a reload succeeded, or a load replaced the content).
    void dismiss();
    QString text() const;
    // While a retry runs its button is disabled, so one press sends one request.
    void setRetrying(bool retrying);

    QPushButton *retryButton() const { return m_retry; }
    QToolButton *closeButton() const { return m_close; }

signals:
    void retryRequested();
    // The user closed the bar with ✕.
    void closed();

private:
    QLabel *m_text;
    QPushButton *m_retry;
    QToolButton *m_close;
};

} // namespace qb
