#pragma once
// The one way out to the network. Every request of the app goes through RequestFunnel::send:
// the backend operations, the session calls, the form, uploads, downloads of stored files,
// network images and map tiles (sendWithin, request_limits.h). It decides, for each request:
// - the address: a backend path joined onto the base URL (ids and texts in a path are single
//   percent-encoded segments, see services/school_api_paths.h); only http and https are asked;
// - the credentials: the client key and the bearer token are added here and nowhere else, and
//   only to the backend's own origin (scheme, host and port);
// - the deadline: none, the total deadline, or the three phases of an upload (connecting,
//   sending the body, then a deadline of its own for the answer);
// - the redirect rule: only within the request's own origin, or hop by hop (downloads), where a
//   hop to another origin goes without credentials, and so does every hop after it, back on the
//   backend's origin too (where it leads is then an outside server's choice). Redirects are
//   followed here, never by Qt: a read is read again at the new address; a change answered 301,
//   302, 307 or 308 was not carried out and goes to the new address with its own method and
//   body. A change answered 303 was carried out: its result is read with a GET of the new
//   address when the rule follows it there, and the change succeeds whatever becomes of that
//   read (another origin, a failure): the user must not send it again. Any other redirect the
//   rule does not follow (another origin, https, past five hops) is answered here (moved): a
//   refusal worded as the backend words one, {"success":false,"message":...}, saying that the
//   server moved the address, and for a change that nothing was stored;
// - what counts as a reply: a body over kMaxReplyBytes is dropped unread, and a reply that ends
//   with a network error is no reply, whatever arrived before it;
// - how often a request goes out: a request that changes data (any method but GET, HEAD,
//   OPTIONS and TRACE) is sent at most once, whatever its connection does. Qt's client sends a
//   request again when its connection closes before the answer, and the server may have acted
//   on it already (a fee stored twice); such a request ends as "Connection closed" instead, and
//   the user decides whether to try again. A change that went out whole and got no answer (a
//   drop, a deadline) says that the server may have stored it. Reads may be sent again.
// Its clients keep no cookies. The two rules that turn a failed reply into the text to show
// live here as well, one function per rule; the fallback text is the operation's own.

#include "services/http_client.h"
#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFile;

namespace qb {

// Called while an upload's body is sent: bytes sent so far, total bytes.
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;
// Receives the body of a successful reply piece by piece, as it arrives.
using BodySink = std::function<void(const QByteArray &chunk)>;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Time limits. Tests may shorten them; they apply to requests started afterwards.
struct RequestTimeouts
{
    int requestMs = 30'000;        // total deadline (Deadline::total)
    int uploadConnectMs = 45'000;  // upload: until the connection carries the body
    int uploadSendMs = 300'000;    // upload: until the whole body is sent, as far as the client can tell
    // upload: until the answer is complete, from the last byte handed to the connection; while
    // no reply has begun, the sending deadline holds as well (the body may still be in the
    // system's buffers), and only the later of the two ends the upload
    int uploadReceiveMs = 300'000;
};

enum class Deadline
{
    none,
    total,        // totalMs (else RequestTimeouts::requestMs) for the whole exchange, redirects included
    uploadPhases, // connect, send and answer, each with its own limit
};

enum class Redirects
{
    sameOrigin, // followed only within the request's origin; a redirect elsewhere is the reply
    hopByHop,   // up to five hops anywhere on http(s); credentials only on the backend's origin
};

// A multipart/form-data body (services/multipart_form.h builds it): its content type, which
// names the boundary, and its pieces in order, each bytes or an open file read as it is sent.
struct FormBody
{
    struct Piece
    {
        QByteArray bytes;
        std::shared_ptr<QFile> file; // when set, the piece is the file's content
        qint64 fileSize = 0;
    };
    QByteArray contentType;
    std::vector<Piece> pieces;
};

struct OutgoingRequest
{
    QByteArray method = "GET";
    QUrl url;
    // Credentials, sent only while the address is on the backend's origin: the bearer token
    // when it is given and not empty, the client key when asked for and configured.
    std::optional<QString> token;
    bool clientKey = true;
    HeaderList headers;             // Accept, Content-Type, cache control
    std::optional<QByteArray> body; // none: no body (POST and PUT then send an empty one)
    std::shared_ptr<FormBody> form; // a multipart body, sent instead of body
    Deadline deadline = Deadline::none;
    int totalMs = 0;                // Deadline::total: this limit instead of requestMs when above 0
    Redirects redirects = Redirects::sameOrigin;
    // When set, the body of a 2xx reply goes here as it arrives rather than into the reply
    // (no size limit then: the receiver writes it away).
    BodySink sink;
    UploadProgress progress;
};

// What came back from one request, whatever it was.
struct RawReply
{
    int status = 0;          // the HTTP status; 0 when no whole reply arrived (204 for a change
                             // answered 303 whose result was not read: it was carried out)
    QByteArray body;         // empty when handed to a sink or dropped for its size
    QByteArray contentType;
    QString errorText;       // why no reply arrived, when status is 0
    QString timeoutText;     // set when the deadline ended the exchange (status is 0 then)
    bool tooLarge = false;   // the body passed kMaxReplyBytes and was dropped unread
    bool moved = false;      // a redirect the rule does not follow ended it: status is the redirect's,
                             // body the funnel's refusal, and errorText its message

    bool arrived() const { return status != 0; }
    bool isSuccess() const { return status >= 200 && status <= 299; }
};

class RequestFunnel
{
public:
    RequestFunnel() = delete;

    // A reply body larger than this is refused without being kept.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024 * 1024;

    static RequestTimeouts timeouts();
    static void setTimeouts(const RequestTimeouts &value);

    // The backend address of path: the base URL followed by path.
    static QUrl backendUrl(const QString &path);

    // A client that keeps no cookies. The last owner may let go of it inside one of its
    // replies' signals: it is deleted from the event loop. Nothing is loaded or made until its
    // first request.
    static std::shared_ptr<HttpClient> makeClient();
    // The process-wide client of downloads, made at its first request.
    static std::shared_ptr<HttpClient> sharedClient();

    // "X-Quillby-Client-Key" (when asked for and configured) and "Authorization: Bearer <token>"
    // (when token is not empty), only when url has exactly the backend's scheme, host and
    // port; none for any other address.
    static HeaderList credentialHeaders(const QUrl &url, const std::optional<QString> &token, bool clientKey = true);
    // Whether url has exactly the backend's scheme, host and port.
    static bool isBackendOrigin(const QUrl &url);

    // Sends request on client. Never throws for the network's sake: a failure is a reply with
    // status 0. The call keeps client alive until it ends; when the client is destroyed all the
    // same, the call ends with status 0.
    static QCoro::Task<RawReply> send(std::shared_ptr<HttpClient> client, OutgoingRequest request);

    // ---- Reading replies -------------------------------------------------------------------

    // The body as JSON, read in the character set its content type names (without one, UTF-8
    // for JSON and Latin-1 for anything else). Null for an empty body, none when not JSON.
    static std::optional<Json> decodeBody(const QByteArray &contentType, const QByteArray &body);
    // decodeBody for a reply body, awaited: how every client reads a body it has received. A
    // large body is decoded on a worker thread and the caller resumes on its own thread.
    static QCoro::Task<std::optional<Json>> decodeBodyAsync(QByteArray contentType, QByteArray body);
    // The body as UTF-8 JSON whatever its content type (the session calls and the registration
    // form read bodies so), awaited, a large body off the calling thread. None when it is not JSON.
    static QCoro::Task<std::optional<Json>> parseBodyAsync(QByteArray body);

    // Error text of the backend client: the message with the diagnostics' last error in
    // parentheses (or that error alone); else message (error when message is missing or
    // null); else the first non-null entry of errors; else fallback. A text that is blank
    // counts as none.
    static QString backendErrorText(const Json &body, const QString &fallback);
    // Error text of the session calls and the registration form: message (error when
    // message is missing or null), else the first non-null entry of errors, else fallback.
    // A text that is blank counts as none.
    static QString sessionErrorText(const Json &body, const QString &fallback);
};

} // namespace qb
