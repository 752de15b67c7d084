#pragma once
// Password and PIN hashes (PBKDF2-HMAC-SHA256 with a per-hash random salt) and the
// constant-time comparison every secret check goes through.
//
// Stored form: "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>". A seed file entry can
// be made with Python:
//   import hashlib, base64, os; s = os.urandom(16)
//   h = hashlib.pbkdf2_hmac("sha256", b"<password>", s, 20000)
//   print("pbkdf2-sha256$20000$" + base64.b64encode(s).decode() + "$" + base64.b64encode(h).decode())

#include <QByteArray>
#include <QString>

namespace qb::sample {

// True when a and b hold the same bytes; the time taken depends only on the lengths.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// n bytes from the system's cryptographically secure random source.
QByteArray secureRandomBytes(int n);

// A new stored hash of secret, with a fresh random salt.
QByteArray hashSecret(const QString &secret);

// Whether stored is a well-formed hash that this program can check.
bool isSecretHash(const QByteArray &stored);

// Whether secret matches stored; false for a malformed stored hash.
bool verifySecret(const QString &secret, const QByteArray &stored);

// Spends the time of one check, for answers that must not reveal that an account is unknown.
void spendOneSecretCheck(const QString &secret);

} // namespace qb::sample
