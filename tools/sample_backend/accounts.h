#pragma once
// One rule for every way an account is made: an account signs in by its e-mail or its phone, so
// no two accounts share either, whatever their role or school. The accounts are the sign-in
// accounts of the store and the records of the schools' account register (staff_accounts: the
// staff, parents and administrators the admin screens list); an e-mail that a school
// registration request gave counts as used too.

#include "envelope.h"

#include <QString>

namespace qb::sample {

class Collection;
class DemoStore;

// The refusal for an e-mail or a phone that an account already has ("" for a blank one): the
// message, or "" when both are free. self is the register record being changed (its own e-mail
// and phone stay its own), or nullptr for a new account.
QString contactInUse(DemoStore &store, Collection &accounts, const QString &email, const QString &phone,
                     const Json *self = nullptr);

// The same, as field errors of emailField and phoneField.
void checkContact(DemoStore &store, Collection &accounts, const QString &email, const QString &phone, Validator &v,
                  const char *emailField = "email", const char *phoneField = "phone", const Json *self = nullptr);

inline const QString kEmailInUse = QStringLiteral("An account with this email already exists.");
inline const QString kPhoneInUse = QStringLiteral("An account with this phone number already exists.");

} // namespace qb::sample
