#pragma once
// The student form as the school's administrators and office staff have it: the class picked
// level first, then section; gender, national ID, social category, address and the school's
// extra fields; a parent or guardian, new or an existing account; and one titled document.
#include "core/json.h"

#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>

namespace qb {

class AdminUsersScreen;
class AuthProvider;
class SchoolApiService;
struct StudentFormRole;
struct StudentFormValues;

// The arguments of the form, its class offered from classes.
StudentFormRole schoolStudentFormRole(std::vector<Json> classes);
// The body the form sends: in an edit the student's own fields, in an admission also the
// parent's (an existing account's id, or the new account's details).
Json schoolStudentBody(const StudentFormValues &values);

// Loads the classes, the parent accounts (for an admission), the school's extra fields and its
// social categories together, then opens the form over screen; completes when the sheet has
// closed, or at once when there is no token. When a load fails, the form opens without lists
// and says why.
QCoro::Task<> openSchoolStudentForm(AdminUsersScreen *screen, AuthProvider *auth, std::shared_ptr<SchoolApiService> api,
                                    std::optional<Json> row);

} // namespace qb
