/*
 * Keeps the theme mode and the process-wide dark flag in step: after construction both change
 * together in apply(). A choice by the user is applied, announced and then stored, while load()
 * applies a stored mode and announces it only if it differs from the current one.
 */
#include "context/theme_provider.h"

#include "core/app_log.h"
#include "core/app_theme.h"
#include "platform/platform.h"

#include <QDebug>

#include <exception>

namespace qb {

ThemeProvider::ThemeProvider(ThemeMode initialMode, QObject *parent) : QObject(parent), m_mode(initialMode)
{
    // Set at once, so screens built before the queued load() already have the right colours.
    setDarkFlag(m_mode == ThemeMode::dark);
    QMetaObject::invokeMethod(this, &ThemeProvider::load, Qt::QueuedConnection);
}

bool ThemeProvider::isDark()
{
    return processDarkFlag();
}

void ThemeProvider::setDarkFlag(bool dark)
{
    setProcessDarkFlag(dark);
}

void ThemeProvider::toggle()
{
    setMode(m_mode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
}

void ThemeProvider::setMode(ThemeMode mode)
{
    apply(mode);
    emit changed();
    try {
        platform::preferences().setValue(kPreferenceKey, word(mode));
    } catch (const std::exception &e) {
        // The new mode stays in force for this run; it is only not remembered.
        qCDebug(qb::appLog).noquote() << "Theme mode not stored:" << e.what();
    }
}

QString ThemeProvider::word(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        return QStringLiteral("system");
    case ThemeMode::light:
        break;
    }
    return QStringLiteral("light");
}

ThemeMode ThemeProvider::modeFromStored(const std::optional<QString> &stored)
{
    return stored && *stored == QLatin1String("dark") ? ThemeMode::dark : ThemeMode::light;
}

void ThemeProvider::load()
{
    std::optional<QString> stored;
    try {
        stored = platform::preferences().string(kPreferenceKey);
    } catch (const std::exception &e) {
        qCDebug(qb::appLog).noquote() << "Theme mode not read:" << e.what();
        return;
    }
    // Without a stored value the mode in force is kept, in its light/dark reading.
    const ThemeMode loaded = modeFromStored(stored ? stored : std::optional<QString>(word(m_mode)));
    // With nothing stored, a current mode of system becomes the word "system", which reads as
    // light, so it is replaced and announced; light and dark map to themselves and stop here.
    if (loaded == m_mode)
        return;
    apply(loaded);
    emit changed();
}

void ThemeProvider::apply(ThemeMode mode)
{
    m_mode = mode;
    setDarkFlag(mode == ThemeMode::dark);
}

} // namespace qb
