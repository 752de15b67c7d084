/*
 * Holds the interface locale, starting from a built-in default and replacing it once with the
 * stored preference. The constructor queues load(), which reads the text, has parse() split it and
 * emits changed() only when a value was found. A separate check tells whether a locale's language
 * is supported.
 */
#include "context/locale_provider.h"

#include "core/app_log.h"
#include "platform/platform.h"

#include <QDebug>

#include <exception>

namespace qb {

QString AppLocale::name() const
{
    return countryCode.isEmpty() ? languageCode : languageCode + QLatin1Char('_') + countryCode;
}

QLocale AppLocale::toQLocale() const
{
    return QLocale(name());
}

LocaleProvider::LocaleProvider(QObject *parent) : QObject(parent)
{
    // Queued, so the creator can connect to changed() before it is emitted.
    QMetaObject::invokeMethod(this, &LocaleProvider::load, Qt::QueuedConnection);
}

std::optional<AppLocale> LocaleProvider::parse(const QString &stored)
{
    if (stored.isEmpty())
        return std::nullopt;
    const QStringList pieces = stored.split(QLatin1Char('_'));
    AppLocale locale;
    locale.languageCode = pieces.first();
    if (pieces.size() >= 2)
        locale.countryCode = pieces.at(1);
    return locale;
}

void LocaleProvider::load()
{
    std::optional<AppLocale> loaded;
    try {
        const auto stored = platform::preferences().string(kPreferenceKey);
        if (stored)
            loaded = parse(*stored);
    } catch (const std::exception &e) {
        qCDebug(qb::appLog).noquote() << "Locale not read:" << e.what();
        // A failed read keeps the default locale and emits nothing.
        return;
    }
    if (!loaded)
        return;
    m_locale = *loaded;
    emit changed();
}

bool isSupportedLocale(const QLocale &locale)
{
    static const QStringList supported = {
        QStringLiteral("en"), QStringLiteral("hi"), QStringLiteral("pa"), QStringLiteral("bn"),
        QStringLiteral("mr"), QStringLiteral("te"), QStringLiteral("ta"), QStringLiteral("ur"),
    };
    // Only the language counts: en_GB is reduced to "en" and accepted.
    return supported.contains(QLocale::languageToCode(locale.language()));
}

} // namespace qb
