#include "core/app_log.h"

namespace qb {

Q_LOGGING_CATEGORY(appLog, "quillbury", QtInfoMsg)

} // namespace qb
