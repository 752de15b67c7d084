#pragma once
// The dialogs of the module workspace's item actions, shown on the main navigator's overlay:
// the gate-pass code dialog and the reply dialog with its sending state.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qb {

class ProgressRing;
class SaveRoutine;

// "Verify Gatepass Code": one field of at most six characters. "Verify & Approve" closes it
// with the field's trimmed text only when that is exactly six characters long; "Cancel" or a
// click outside closes it without a code.
class GatepassCodeDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCodeLength = 6;

    explicit GatepassCodeDialog(QWidget *parent = nullptr);

    // Opens the dialog and waits for it: the code, or none when the user gave up (or there is
    // no main window to show it in).
    static QCoro::Task<std::optional<QString>> ask();

    QLineEdit *field() const { return m_field; }

private:
    void verify();

    QLineEdit *m_field;
    QLabel *m_counter;
};

// "Reply to Feedback": a four-line field that starts with the current reply, "Cancel" and
// "Send". Send with a blank text does nothing; otherwise sendRequested carries the text and the
// owner puts the dialog in its sending state until the request ends.
class ReplyDialog : public QWidget
{
    Q_OBJECT
public:
    explicit ReplyDialog(const QString &initialText, QWidget *parent = nullptr);

    QString text() const;
    // The send: while it runs the field and both buttons are disabled, "Send" shows a progress
    // ring and "Sending...", and the dialog cannot be dismissed; a failure shows as the toast.
    SaveRoutine *sending() const { return m_sending; }
    bool isSending() const;

signals:
    void sendRequested(const QString &text);

private:
    QPlainTextEdit *m_field;
    QPushButton *m_cancel;
    QPushButton *m_send;
    ProgressRing *m_ring;
    SaveRoutine *m_sending;

    void showSending(bool sending);
};

} // namespace qb
