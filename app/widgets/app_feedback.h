#pragma once
// How screens tell the user how an action ended.
//
// AppFeedback shows one toast at a time at the top of the main window, dark red for a failure
// and dark green otherwise, for 4 seconds (or until the user closes it or swipes it up, or a
// newer toast replaces it). Screens that know the outcome call showMessage with isError;
// screens that build a snack-bar request hand it to showSnackBar (or to the messenger), which
// shows its text and decides the style from its words.
//
// FloatingSnackBar is the bottom message bar that a few screens keep instead of the toast.
//
// Everything reaches the window through the main navigator's overlay; before the navigator
// exists a message is dropped without an error.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace qb {

// Rich text as a tree of spans; its plain text is every span's text in order.
struct TextSpan
{
    QString text;
    QList<TextSpan> children;

    QString toPlainText() const;
};

// A request for a brief message, as screens build it. Its content is a text element holding
// plain text or rich text; neither means the content is not text.
struct SnackBarRequest
{
    std::optional<QString> text;
    std::optional<TextSpan> richText;
    // Presentation settings: only FloatingSnackBar uses them.
    int durationMs = 4000;
    QString actionLabel;
    std::function<void()> onAction;

    static SnackBarRequest plain(const QString &text);
    static SnackBarRequest rich(const TextSpan &span);
};

// The messenger some screens use in place of a per-screen one; see AppFeedback::messenger().
class AppFeedbackMessenger
{
public:
    void showSnackBar(const SnackBarRequest &request) const;
};

class AppFeedback
{
public:
    static constexpr int kToastMs = 4000;

    // Shows message as the toast, replacing any toast on screen.
    static void showMessage(const QString &message, bool isError = false);
    // Shows the request's text as a toast, red when looksLikeError says so. A request
    // without text, or with blank text, shows nothing and leaves a toast on screen alone.
    static void showSnackBar(const SnackBarRequest &request);
    static const AppFeedbackMessenger &messenger();

    // The word test: the lower-cased text contains "error", "failed", "unable", "denied",
    // "required" or "invalid" anywhere.
    static bool looksLikeError(const QString &text);
    // The plain text, else the rich text's plain text, else none.
    static std::optional<QString> snackBarText(const SnackBarRequest &request);

    // The toast on screen (objectName "feedbackToast"), or nullptr.
    static QWidget *currentToast();
    // How long a toast stays (tests shorten it).
    static void setToastDuration(int milliseconds);
    static int toastDuration();
};

class FloatingSnackBar
{
public:
    // Shows the request's text (and its action, when it has one) at the bottom of the main
    // window for its duration, replacing a bar already shown. Returns the bar (objectName
    // "floatingSnackBar"), or nullptr when there is no navigator or no text.
    static QWidget *show(const SnackBarRequest &request);
    static QWidget *current();
};

} // namespace qb
