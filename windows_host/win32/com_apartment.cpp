#include "com_apartment.h"

#include <objbase.h>

namespace qb::win32 {

ComApartment::ComApartment() noexcept
    : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
{
}

ComApartment::~ComApartment()
{
    // S_OK and S_FALSE both count one initialisation; a failure (another apartment model on
    // this thread) counts none, and uninitialising then would end someone else's apartment.
    if (SUCCEEDED(m_result))
        CoUninitialize();
}

} // namespace qb::win32
