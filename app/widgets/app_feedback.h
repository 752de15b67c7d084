#pragma once
// How screens tell the user how an action ended.
//
// AppFeedback shows one toast at a time at the top of the main window for 4 seconds (or until
// the user closes it or swipes it up, or a newer toast replaces it). Every message has a kind:
// a completed action (dark green, a tick), refused input (dark amber, a warning sign) or an
// action that failed (dark red, an error sign). A refusal or a failure never shows as a
// success. The caller that knows the kind says it: showMessage(text, kind), or a snack-bar
// request built with its kind. Only a request whose kind is not known (SnackBarRequest::plain
// without one) has its style decided from its words (looksLikeError).
//
// FloatingSnackBar is the bottom message bar that a few screens keep instead of the toast; it
// marks a refusal or a failure with its sign.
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

// How the action a message tells of ended.
enum class MessageKind {
    success, // the action completed
    refusal, // input refused: a validation message, a choice missing, a rule not met
    failure, // the action was tried and failed (the server, the disk, the network)
};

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
    // How the action ended, when the caller knows it; none leaves it to the word test.
    std::optional<MessageKind> kind;
    // Presentation settings: only FloatingSnackBar uses them.
    int durationMs = 4000;
    QString actionLabel;
    std::function<void()> onAction;

    static SnackBarRequest plain(const QString &text);
    static SnackBarRequest plain(const QString &text, MessageKind kind);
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

    // Shows message as the toast in the style of its kind, replacing any toast on screen.
    static void showMessage(const QString &message, MessageKind kind);
    // Shows the request's text as a toast in the style of its kind; a request without a kind
    // is a failure when looksLikeError says so and a success otherwise. A request without
    // text, or with blank text, shows nothing and leaves a toast on screen alone.
    static void showSnackBar(const SnackBarRequest &request);
    static const AppFeedbackMessenger &messenger();

    // The word test: the lower-cased text contains "error", "failed", "unable", "denied",
    // "required" or "invalid" anywhere.
    static bool looksLikeError(const QString &text);
    // The plain text, else the rich text's plain text, else none.
    static std::optional<QString> snackBarText(const SnackBarRequest &request);

    // The kind a request shows with: its own, else the word test's answer.
    static MessageKind kindOf(const SnackBarRequest &request, const QString &text);
    // "success", "refusal" or "failure": the toast's "kind" property.
    static QString kindName(MessageKind kind);

    // The toast on screen (objectName "feedbackToast"; properties "kind", and "isError",
    // true for a refusal or a failure), or nullptr.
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
