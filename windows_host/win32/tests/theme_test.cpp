// The title bar's theme, read from the wine prefix's registry of the current user.
#include "theme.h"

#include "recorded_calls.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <optional>
#include <vector>

using qb::win32::ApplySystemTheme;
using qb::win32::IsThemeChangeMessage;
using qb::win32::kDwmUseImmersiveDarkMode;
using qb::win32::testing::boolBytes;
using qb::win32::testing::RecordedCalls;
using qb::win32::testing::TestWindow;

namespace {

constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kValue[] = L"AppsUseLightTheme";

// What the Personalize key holds for AppsUseLightTheme: no key, a key without the value, or a
// value of some registry type.
struct RegistryState
{
    // When false, the other two fields are ignored: writeRegistry stops after deleting the key.
    bool key = true;
    DWORD type = REG_NONE; // REG_NONE: no value
    std::vector<unsigned char> data;
};

// Stores the number's in-memory bytes, which is the form RegSetValueExW expects for REG_DWORD; 1
// becomes 01 00 00 00.
RegistryState dword(DWORD value)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
    return RegistryState{true, REG_DWORD, std::vector<unsigned char>(bytes, bytes + sizeof(value))};
}

RegistryState qword(std::uint64_t value)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
    return RegistryState{true, REG_QWORD, std::vector<unsigned char>(bytes, bytes + sizeof(value))};
}

// The + 1 counts the terminator, which REG_SZ data should include. L"0" is thus four bytes, the
// size of a DWORD, so the text row can be rejected by its type but not by its length.
RegistryState text(const wchar_t *value)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(value);
    return RegistryState{true, REG_SZ, std::vector<unsigned char>(bytes, bytes + (wcslen(value) + 1) * sizeof(wchar_t))};
}

void writeRegistry(const RegistryState &state)
{
    // Starting from an absent key keeps a value of the previous row from leaking into this one.
    // The result is ignored because the key may not exist.
    RegDeleteTreeW(HKEY_CURRENT_USER, kPersonalize);
    if (!state.key)
        return;
    HKEY key = nullptr;
    // A fatal assertion in a helper returns from the helper alone; the calling test continues,
    // though it is marked as failed.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // With REG_NONE the key has been created but stays empty, which is the "missing value" state.
    if (state.type != REG_NONE) {
        EXPECT_EQ(RegSetValueExW(key, kValue, 0, state.type, state.data.data(), static_cast<DWORD>(state.data.size())),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

// Keeps the user's own setting (should these tests run on a real Windows) and puts it back.
class ThemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DWORD value = 0;
        DWORD size = sizeof(value);
        // The type filter means that a value of another type counts as absent, leaving m_saved
        // empty.
        if (RegGetValueW(HKEY_CURRENT_USER, kPersonalize, kValue, RRF_RT_REG_DWORD, nullptr, &value, &size)
            == ERROR_SUCCESS)
            m_saved = value;
    }

    void TearDown() override
    {
        if (m_saved) {
            writeRegistry(dword(*m_saved));
        } else {
            // Nothing was saved, so the value a test wrote is removed. Opening instead of creating
            // the key avoids leaving a new one behind after the "missing_key" row.
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
                RegDeleteValueW(key, kValue);
                RegCloseKey(key);
            }
        }
    }

private:
    std::optional<DWORD> m_saved;
};

struct ThemeCase
{
    const char *name;
    RegistryState registry;
    std::optional<BOOL> dark; // the attribute's value, or no call
};

void PrintTo(const ThemeCase &row, std::ostream *out)
{
    *out << row.name;
}

// Deriving from ThemeTest gives each row the save and restore of the setting, and
// WithParamInterface adds the parameter without a second Test base.
class ThemeRegistryTest : public ThemeTest, public ::testing::WithParamInterface<ThemeCase>
{
};

TEST_P(ThemeRegistryTest, SetsTheDarkTitleBarFromTheSetting)
{
    const ThemeCase &row = GetParam();
    writeRegistry(row.registry);
    RecordedCalls recorded;
    // An invented handle is enough, because the recorder stores it without passing it to Windows.
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x4242));

    // A row with a value expects success even when that value is FALSE; has_value() tells whether
    // the attribute is set at all, not whether it is dark.
    EXPECT_EQ(ApplySystemTheme(window), row.dark.has_value());

    if (!row.dark) {
        EXPECT_TRUE(recorded.dwmCalls.empty());
        return;
    }
    ASSERT_EQ(recorded.dwmCalls.size(), 1u);
    EXPECT_EQ(recorded.dwmCalls[0].window, window);
    // The literal, not kDwmUseImmersiveDarkMode, so an accidental change of that constant is
    // caught here.
    EXPECT_EQ(recorded.dwmCalls[0].attribute, 20u);
    EXPECT_EQ(recorded.dwmCalls[0].value, boolBytes(*row.dark));
}

// The registry value says "light" and the attribute says "dark", so the sense flips: 0 gives TRUE,
// 1 and 2 give FALSE. The last four rows differ in why the read fails, and all must leave the
// window alone. The text and qword rows hold a zero that would mean dark if the type were ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, ThemeRegistryTest,
    ::testing::Values(ThemeCase{"apps_use_dark_theme", dword(0), TRUE},
                      ThemeCase{"apps_use_light_theme", dword(1), FALSE},
                      ThemeCase{"any_other_number_is_light", dword(2), FALSE},
                      ThemeCase{"missing_key", RegistryState{false, REG_NONE, {}}, std::nullopt},
                      ThemeCase{"missing_value", RegistryState{true, REG_NONE, {}}, std::nullopt},
                      ThemeCase{"text_value", text(L"0"), std::nullopt},
                      ThemeCase{"qword_value", qword(0), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ThemeTest, FailedAttributeCallReportsFalse)
{
    writeRegistry(dword(0));
    RecordedCalls recorded;
    recorded.dwmResult = E_INVALIDARG;
    EXPECT_FALSE(ApplySystemTheme(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x4242))));
    // The recorded call shows that false came from the attribute call and not from an unreadable
    // setting, which would have left the list empty.
    EXPECT_EQ(recorded.dwmCalls.size(), 1u);
}

struct MessageCase
{
    const char *name;
    UINT message;
    WPARAM wParam;
    // Passed as lParam, the way WM_SETTINGCHANGE carries the name of the changed setting; it may
    // be null.
    const wchar_t *setting;
    bool changesTheme;
};

void PrintTo(const MessageCase &row, std::ostream *out)
{
    *out << row.name;
}

class ThemeMessageTest : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(ThemeMessageTest, TellsTheMessagesThatChangeTheTheme)
{
    const MessageCase &row = GetParam();
    EXPECT_EQ(IsThemeChangeMessage(row.message, row.wParam, reinterpret_cast<LPARAM>(row.setting)), row.changesTheme);
}

// The "system_parameter" row has the right name but a nonzero wParam, so it must be refused: both
// conditions count. The "setting_without_name" row checks that a null lParam is not read as a
// string.
INSTANTIATE_TEST_SUITE_P(
    Table, ThemeMessageTest,
    ::testing::Values(MessageCase{"colorization_change", WM_DWMCOLORIZATIONCOLORCHANGED, 0, nullptr, true},
                      MessageCase{"immersive_color_set", WM_SETTINGCHANGE, 0, L"ImmersiveColorSet", true},
                      MessageCase{"other_setting", WM_SETTINGCHANGE, 0, L"Policy", false},
                      MessageCase{"setting_without_name", WM_SETTINGCHANGE, 0, nullptr, false},
                      MessageCase{"system_parameter", WM_SETTINGCHANGE, SPI_SETWORKAREA, L"ImmersiveColorSet", false},
                      MessageCase{"theme_change", WM_THEMECHANGED, 0, nullptr, false},
                      MessageCase{"size", WM_SIZE, 0, nullptr, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A window that re-applies the theme on the messages that change it, as the program's window
// does.
LRESULT CALLBACK themedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsThemeChangeMessage(message, wParam, lParam))
        ApplySystemTheme(window);
    // The message is passed on in both cases; applying the theme doesn't consume it.
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ThemeTest, ColorizationMessageReappliesTheSetting)
{
    const TestWindow window(themedWindowProc);
    ASSERT_NE(window.handle(), nullptr);
    // Recording starts once the window exists, so dwmCalls holds what the messages below cause and
    // nothing from its creation.
    RecordedCalls recorded;

    // SendMessageW returns after the window procedure has run, so each message reads the value
    // written just before it. Going from light to dark shows that the setting is read anew each
    // time.
    writeRegistry(dword(1));
    SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    writeRegistry(dword(0));
    SendMessageW(window.handle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    // This message must add no call, which is why two are expected after three messages.
    SendMessageW(window.handle(), WM_SIZE, 0, 0);

    ASSERT_EQ(recorded.dwmCalls.size(), 2u);
    EXPECT_EQ(recorded.dwmCalls[0].window, window.handle());
    EXPECT_EQ(recorded.dwmCalls[0].value, boolBytes(FALSE));
    EXPECT_EQ(recorded.dwmCalls[1].window, window.handle());
    EXPECT_EQ(recorded.dwmCalls[1].attribute, kDwmUseImmersiveDarkMode);
    EXPECT_EQ(recorded.dwmCalls[1].value, boolBytes(TRUE));
}

// No recorder is created, so the call goes through the default table to the system; just the
// reported success can be checked.
TEST_F(ThemeTest, RealCallOnAHiddenWindowSucceeds)
{
    writeRegistry(dword(0));
    const TestWindow window;
    ASSERT_NE(window.handle(), nullptr);
    EXPECT_TRUE(ApplySystemTheme(window.handle()));
}

} // namespace
