#pragma once
// COM for the program's main thread: a single-threaded apartment for the whole run.

#include <windows.h>

namespace qb::win32 {

// Initialises COM for an apartment-threaded thread for its own lifetime. Declare it before the
// objects that use COM (the application object), so that COM ends after them. A failed
// initialisation is not an error for the program: it goes on without the apartment, and only an
// initialisation that succeeded is undone.
class ComApartment
{
public:
    ComApartment() noexcept;
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
};

} // namespace qb::win32
