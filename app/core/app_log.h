#pragma once
// The app's own log: what it notes for a developer (a skipped initialisation, a failed poll, a
// file it could not read) and a user cannot act on. Off unless asked for, so a plain start
// prints only real warnings; turn it on with QT_LOGGING_RULES="quillbury.debug=true".

#include <QLoggingCategory>

namespace qb {

Q_DECLARE_LOGGING_CATEGORY(appLog)

} // namespace qb
