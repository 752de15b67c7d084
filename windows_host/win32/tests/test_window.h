/*
 * Registers a window class, creates one window of it without WS_VISIBLE, and undoes both on
 * destruction. The class name is fixed and the procedure belongs to the class, so one object
 * should be alive at a time. Creation failure isn't reported by the constructor; tests check
 * handle() for null first.
 */
#pragma once
// A hidden top-level window for tests, with an optional window procedure.

#include <windows.h>

namespace qb::win32::testing {

class TestWindow
{
public:
    explicit TestWindow(WNDPROC procedure = DefWindowProcW)
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QuillburyTestWindow";
        // Drops a class left over from earlier, since registration under an existing name fails
        // and the old procedure would stay in force.
        UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
        RegisterClassExW(&windowClass);
        m_handle = CreateWindowExW(0, windowClass.lpszClassName, L"Quillbury test", WS_OVERLAPPEDWINDOW,
                                   CW_USEDEFAULT, CW_USEDEFAULT, 320, 240, nullptr, nullptr,
                                   windowClass.hInstance, nullptr);
    }

    ~TestWindow()
    {
        // The window goes first, because a class can't be unregistered while a window of it
        // exists.
        if (m_handle)
            DestroyWindow(m_handle);
        UnregisterClassW(L"QuillburyTestWindow", GetModuleHandleW(nullptr));
    }

    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    HWND handle() const { return m_handle; }

private:
    HWND m_handle = nullptr;
};

} // namespace qb::win32::testing
