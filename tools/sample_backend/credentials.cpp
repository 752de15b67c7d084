/*
 * Makes and checks salted password and PIN hashes. hashSecret() draws a salt, runs derive() and
 * joins scheme, iteration count, salt and hash with '$'; parse() takes such a string apart again
 * for isSecretHash() and verifySecret(). The count and salt travel inside each stored string, so
 * checking needs no other state.
 */
#include "credentials.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace qb::sample {
namespace {

constexpr int kIterations = 20000;
// A stored count outside these bounds makes parse() refuse the hash, so one entry cannot make a
// check run for an arbitrarily long time.
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 1000000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr char kScheme[] = "pbkdf2-sha256";

struct ParsedHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QByteArray &stored, ParsedHash *out)
{
    // Base64 contains no '$', so a well-formed hash splits into exactly four parts.
    const QList<QByteArray> parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < kMinIterations || iterations > kMaxIterations)
        return false;
    // Without the abort flag Qt skips invalid characters, and a damaged entry would decode to
    // other bytes.
    const auto salt = QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3], QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() < 8 || hash.decoded.size() != kHashBytes)
        return false;
    *out = ParsedHash{iterations, salt.decoded, hash.decoded};
    return true;
}

QByteArray derive(const QString &secret, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(), salt, iterations,
                                              kHashBytes);
}

} // namespace

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray secureRandomBytes(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

QByteArray hashSecret(const QString &secret)
{
    const QByteArray salt = secureRandomBytes(kSaltBytes);
    return QByteArray(kScheme) + '$' + QByteArray::number(kIterations) + '$' + salt.toBase64() + '$'
        + derive(secret, salt, kIterations).toBase64();
}

bool isSecretHash(const QByteArray &stored)
{
    ParsedHash parsed;
    return parse(stored, &parsed);
}

bool verifySecret(const QString &secret, const QByteArray &stored)
{
    ParsedHash parsed;
    if (!parse(stored, &parsed))
        return false;
    // Uses the entry's own count, so hashes stay valid when kIterations changes.
    return constantTimeEquals(derive(secret, parsed.salt, parsed.iterations), parsed.hash);
}

void spendOneSecretCheck(const QString &secret)
{
    static const QByteArray salt(kSaltBytes, '\0');
    // The result is dropped; only the work counts.
    derive(secret, salt, kIterations);
}

} // namespace qb::sample
