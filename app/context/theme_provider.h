#pragma once
// The user's light/dark choice for the whole run, and the process-wide dark flag from which
// every screen picks its colours when it builds.

#include <QObject>
#include <QString>

#include <optional>

namespace qb {

enum class ThemeMode { light, dark, system };

class ThemeProvider : public QObject
{
    Q_OBJECT
public:
    // Preference key of the stored mode.
    static inline const QString kPreferenceKey = QStringLiteral("theme_mode");

    // Takes the mode the entry read at start, sets the dark flag from it and then, once the
    // constructor has returned, reads the stored mode once more.
    explicit ThemeProvider(ThemeMode initialMode, QObject *parent = nullptr);

    ThemeMode themeMode() const { return m_mode; }

    // The process-wide dark flag: true exactly while the mode in force is dark. Screens read
    // it each time they build; reading it does not subscribe to changes.
    static bool isDark();
    // Only the entry (at start) and ThemeProvider itself write the flag.
    static void setDarkFlag(bool dark);

    // Dark becomes light; light and system become dark.
    void toggle();
    // Sets and announces the mode at once, then stores it. A failed store keeps the new mode
    // for this run.
    void setMode(ThemeMode mode);

    // The stored word of a mode: "dark", "light" or "system".
    static QString word(ThemeMode mode);
    // The mode a stored value means: only the exact "dark" is dark; no value, "light",
    // "system" and any other text are light.
    static ThemeMode modeFromStored(const std::optional<QString> &stored);

signals:
    void changed();

private:
    void load();
    void apply(ThemeMode mode);

    ThemeMode m_mode;
};

} // namespace qb
