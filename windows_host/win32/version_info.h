#pragma once
// Strings of a program's version block.

#include <string>

namespace qb::win32 {

// The named string ("CompanyName", "ProductName" …) of the version block of the given program
// file, in the block's first language, as UTF-8. Empty when the file, the block or the string
// is missing.
std::string VersionString(const wchar_t *programPath, const wchar_t *name);

// The same for the running program.
std::string ProgramVersionString(const wchar_t *name);

} // namespace qb::win32
