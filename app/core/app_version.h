#pragma once
// The app's own version: the build number (the version code a store compares) and the version
// name, both from cmake/QuillburyIdentity.cmake, the one place the program's version is kept.

namespace qb {

int appVersionCode();
const char *appVersionName();

} // namespace qb
