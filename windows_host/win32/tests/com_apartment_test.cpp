// The COM apartment of the main thread. Each case runs on a thread of its own, so that COM
// starts there uninitialised.
#include "com_apartment.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <ole2.h>

#include <functional>

using qb::win32::ComApartment;

namespace {

void runOnNewThread(const std::function<void()> &body)
{
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            (*static_cast<const std::function<void()> *>(parameter))();
            return 0;
        },
        const_cast<std::function<void()> *>(&body), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
}

// The thread's apartment, or none when COM is not initialised on it.
enum class Apartment { None, SingleThreaded, MultiThreaded, Other };

Apartment currentApartment()
{
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    const HRESULT result = CoGetApartmentType(&type, &qualifier);
    if (result == CO_E_NOTINITIALIZED)
        return Apartment::None;
    if (FAILED(result))
        return Apartment::Other;
    switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
        return Apartment::SingleThreaded;
    case APTTYPE_MTA:
        return Apartment::MultiThreaded;
    default:
        return Apartment::Other;
    }
}

TEST(ComApartment, InitialisesASingleThreadedApartmentForItsLifetime)
{
    runOnNewThread([] {
        EXPECT_EQ(currentApartment(), Apartment::None);
        {
            const ComApartment com;
            EXPECT_EQ(com.result(), S_OK);
            EXPECT_EQ(currentApartment(), Apartment::SingleThreaded);
        }
        EXPECT_EQ(currentApartment(), Apartment::None);
    });
}

TEST(ComApartment, OleInitializeAfterwardsSucceedsAsTheApplicationNeedsIt)
{
    runOnNewThread([] {
        const ComApartment com;
        const HRESULT ole = OleInitialize(nullptr);
        EXPECT_TRUE(SUCCEEDED(ole)) << std::hex << ole;
        if (SUCCEEDED(ole))
            OleUninitialize();
        EXPECT_EQ(currentApartment(), Apartment::SingleThreaded);
    });
}

TEST(ComApartment, UninitialisesExactlyOnce)
{
    runOnNewThread([] {
        // An initialisation of the thread's own stays when the guard ends.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        {
            const ComApartment com;
            EXPECT_EQ(com.result(), S_FALSE);
        }
        EXPECT_EQ(currentApartment(), Apartment::SingleThreaded);
        CoUninitialize();
        EXPECT_EQ(currentApartment(), Apartment::None);
    });
}

TEST(ComApartment, FailedInitialisationIsIgnoredAndLeavesTheThreadsApartment)
{
    runOnNewThread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            const ComApartment com;
            EXPECT_EQ(com.result(), RPC_E_CHANGED_MODE);
        }
        // The guard did not uninitialise what it had not initialised.
        EXPECT_EQ(currentApartment(), Apartment::MultiThreaded);
        CoUninitialize();
    });
}

} // namespace
