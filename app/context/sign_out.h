#pragma once
// Signing out from anywhere: the sign-in page replaces every page, then the session is
// forgotten and the backend told. Signing out never fails, so the backend being away keeps no
// one signed in.

namespace qb {

class AuthProvider;

void signOut(AuthProvider &auth);

} // namespace qb
