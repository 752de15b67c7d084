#pragma once
// The locale the application frame runs in, and the localisation check of the frame's own
// texts. Every text of the user interface is fixed English, so nothing here translates.

#include <QLocale>
#include <QObject>
#include <QString>

#include <optional>

namespace qb {

// A language code and an optional country code, exactly as stored ("hi", "en_US").
struct AppLocale
{
    QString languageCode;
    QString countryCode; // empty when there is none

    // "en_US", or "hi" without a country.
    QString name() const;
    QLocale toQLocale() const;

    bool operator==(const AppLocale &) const = default;
};

class LocaleProvider : public QObject
{
    Q_OBJECT
public:
    static inline const QString kPreferenceKey = QStringLiteral("school_app_locale");

    // Starts in English (United States), then reads the stored locale once the constructor
    // has returned.
    explicit LocaleProvider(QObject *parent = nullptr);

    AppLocale locale() const { return m_locale; }

    // The stored text split at "_": the language is the first piece, the country the second
    // when present and not empty; further pieces are ignored. Empty text gives nothing.
    static std::optional<AppLocale> parse(const QString &stored);

signals:
    void changed();

private:
    void load();

    AppLocale m_locale{QStringLiteral("en"), QStringLiteral("US")};
};

// Whether the app's localisation supports a locale: its language (deprecated codes already
// replaced by their current ones) is English, Hindi, Punjabi, Bengali, Marathi, Telugu,
// Tamil or Urdu.
bool isSupportedLocale(const QLocale &locale);

} // namespace qb
