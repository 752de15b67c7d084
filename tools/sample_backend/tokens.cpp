/*
 * Issues and checks the session tokens: three base64url parts joined by dots, the last an
 * HMAC-SHA256 over the first two. issue and verify share sign and the same encoding options, so a
 * token checks out only under the secret it was issued with. No token is stored here; whether a
 * session has ended is for the caller to decide from the claims.
 */
#include "tokens.h"

#include "core/json.h"
#include "credentials.h"

#include <QList>
#include <QMessageAuthenticationCode>

namespace qb::sample {
namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Without the abort option Qt skips characters outside the alphabet, and different texts would
// decode to the same bytes.
std::optional<QByteArray> decodePart(const QByteArray &part)
{
    auto decoded = QByteArray::fromBase64Encoding(part, kBase64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

TokenSigner::TokenSigner(QByteArray secret)
    : m_secret(std::move(secret))
{
    // Q_ASSERT is active in debug builds only, so the caller must see to the length.
    Q_ASSERT(m_secret.size() >= 32);
}

QByteArray TokenSigner::sign(const QByteArray &signingInput) const
{
    return QMessageAuthenticationCode::hash(signingInput, m_secret, QCryptographicHash::Sha256);
}

QByteArray TokenSigner::issue(const TokenClaims &claims) const
{
    const Json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const Json payload = {
        {"iss", "quillbury-sample-backend"},
        {"sub", ss(claims.userId)},
        {"sid", ss(claims.sessionId)},
        {"typ", ss(claims.kind)},
        {"jti", ss(claims.tokenId)},
        {"iat", claims.issuedAt},
        {"exp", claims.expiresAt},
    };
    // The signature covers the encoded text, not the JSON, so verify can check the received bytes
    // without rebuilding the JSON in the same key order.
    const QByteArray input = dumpJsonBytes(header).toBase64(kBase64Url) + '.' + dumpJsonBytes(payload).toBase64(kBase64Url);
    return input + '.' + sign(input).toBase64(kBase64Url);
}

TokenCheck TokenSigner::verify(const QByteArray &token, const QString &kind, qint64 now, TokenClaims *claims,
                               bool allowExpired) const
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return TokenCheck::Invalid;
    const auto signature = decodePart(parts[2]);
    // Checked before the parts are decoded and parsed, so JSON that was not signed with this
    // secret is not read. The comparison takes constant time so that its duration does not tell
    // how much of a signature matched.
    if (!signature || !constantTimeEquals(*signature, sign(parts[0] + '.' + parts[1])))
        return TokenCheck::Invalid;
    const auto headerBytes = decodePart(parts[0]);
    const auto payloadBytes = decodePart(parts[1]);
    if (!headerBytes || !payloadBytes)
        return TokenCheck::Invalid;
    const auto header = parseJson(*headerBytes);
    const auto payload = parseJson(*payloadBytes);
    if (!header || !payload || !payload->is_object() || json::text(json::find(*header, "alg")) != QLatin1String("HS256"))
        return TokenCheck::Invalid;

    TokenClaims read;
    read.userId = json::text(json::find(*payload, "sub"));
    read.sessionId = json::text(json::find(*payload, "sid"));
    read.kind = json::text(json::find(*payload, "typ"));
    read.tokenId = json::text(json::find(*payload, "jti"));
    const auto issuedAt = json::wholeNumber(json::find(*payload, "iat"));
    const auto expiresAt = json::wholeNumber(json::find(*payload, "exp"));
    // The kind test stops a refresh token from being accepted as an access token and the other way
    // round.
    if (read.kind != kind || read.userId.isEmpty() || read.sessionId.isEmpty() || !issuedAt || !expiresAt)
        return TokenCheck::Invalid;
    read.issuedAt = *issuedAt;
    read.expiresAt = *expiresAt;
    // Filled before the expiry test, so the caller also gets the claims with Expired; on Invalid
    // they are left untouched.
    if (claims)
        *claims = read;
    // The expiry second itself is already too late: with exp 1000, a token is valid at 999 and
    // expired at 1000.
    if (!allowExpired && read.expiresAt <= now)
        return TokenCheck::Expired;
    return TokenCheck::Valid;
}

// 18 bytes are a multiple of three, so they make exactly 24 characters and need no padding.
QString randomId()
{
    return QString::fromLatin1(secureRandomBytes(18).toBase64(kBase64Url));
}

} // namespace qb::sample
