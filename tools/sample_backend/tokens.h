#pragma once
// Signed session tokens in the JSON Web Token form (HS256): the app reads the expiry from the
// "exp" claim of the access token. Access and refresh tokens differ in their "typ" claim and
// lifetime; both name the session ("sid") that sign-out ends.

#include <QByteArray>
#include <QString>

namespace qb::sample {

struct TokenClaims
{
    QString userId;    // "sub"
    QString sessionId; // "sid"
    QString kind;      // "typ": "access" or "refresh"
    QString tokenId;   // "jti"
    qint64 issuedAt = 0;
    qint64 expiresAt = 0;
};

enum class TokenCheck { Valid, Expired, Invalid };

class TokenSigner
{
public:
    // secret: at least 32 bytes.
    explicit TokenSigner(QByteArray secret);

    QByteArray issue(const TokenClaims &claims) const;
    // Checks the form, the signature, the kind and (unless allowExpired) the expiry at now
    // (seconds since 1970). Fills claims when the token is well formed and signed by us.
    TokenCheck verify(const QByteArray &token, const QString &kind, qint64 now, TokenClaims *claims,
                      bool allowExpired = false) const;

private:
    QByteArray sign(const QByteArray &signingInput) const;

    QByteArray m_secret;
};

// A random token id or session id (base64url, no padding).
QString randomId();

} // namespace qb::sample
