// The program's resources, read back from the built probe program, which carries the same
// resource script, manifest and icon.
#include "host_window.h"
#include "version_info.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using qb::win32::VersionString;

namespace {

// Builds the probe's path from the folder of the running test program, so both executables must
// lie in the same folder, whatever the working directory is.
std::wstring probePath()
{
    wchar_t own[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH * 4);
    std::wstring path(own, length);
    // The + 1 keeps the separator. If there were none, npos + 1 wraps to 0 and the result is the
    // bare file name.
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"quillbury_probe.exe";
}

// The probe loaded for its resources only.
class ProbeResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loaded as data, the probe's code doesn't run and its imports aren't resolved; the
        // resource functions still accept the handle.
        m_module = LoadLibraryExW(probePath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks the handle for null.
        ASSERT_NE(m_module, nullptr) << "cannot load the probe, error " << GetLastError();
    }

    void TearDown() override
    {
        if (m_module)
            FreeLibrary(m_module);
    }

    // Copies the resource out, so the result doesn't depend on the module staying loaded. A
    // resource that isn't found gives an empty vector, which callers check before reading.
    std::vector<unsigned char> resource(LPCWSTR name, LPCWSTR type) const
    {
        const HRSRC found = FindResourceW(m_module, name, type);
        if (!found)
            return {};
        // The loaded data belongs to the module and needs no release of its own; FreeLibrary in
        // TearDown ends its life.
        const HGLOBAL loaded = LoadResource(m_module, found);
        const auto *data = static_cast<const unsigned char *>(LockResource(loaded));
        return std::vector<unsigned char>(data, data + SizeofResource(m_module, found));
    }

    HMODULE m_module = nullptr;
};

struct VersionStringCase
{
    const wchar_t *name;
    std::string value;
};

class VersionStringTest : public ::testing::TestWithParam<VersionStringCase>
{
};

TEST_P(VersionStringTest, ReadsTheStringFromTheVersionBlock)
{
    EXPECT_EQ(VersionString(probePath().c_str(), GetParam().name), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, VersionStringTest,
                         ::testing::Values(VersionStringCase{L"CompanyName", "Brackwyn"},
                                           VersionStringCase{L"FileDescription", "Quillbury School Management"},
                                           VersionStringCase{L"FileVersion", "1.0.2+12"},
                                           VersionStringCase{L"InternalName", "Quillbury"},
                                           VersionStringCase{L"LegalCopyright",
                                                             "Copyright (C) Brackwyn. All rights reserved."},
                                           VersionStringCase{L"OriginalFilename", "Quillbury.exe"},
                                           VersionStringCase{L"ProductName", "Quillbury"},
                                           VersionStringCase{L"ProductVersion", "1.0.2+12"},
                                           VersionStringCase{L"Comments", ""}),
                         [](const auto &info) {
                             // GoogleTest wants a narrow name of letters, digits and underscores.
                             // The version string names in the table are plain ASCII letters, so
                             // the cast loses nothing.
                             std::string name;
                             for (const wchar_t *c = info.param.name; *c; ++c)
                                 name += static_cast<char>(*c);
                             return name;
                         });

// The size query returns 0 for a file that can't be opened, and VersionString turns that into an
// empty string instead of an error.
TEST(VersionString, MissingFileGivesNothing)
{
    EXPECT_EQ(VersionString(L"C:\\no\\such\\program.exe", L"CompanyName"), "");
}

// Reads the version block directly through the Windows calls, because VersionString exposes just
// the strings and not the numeric part.
TEST(VersionBlock, FixedPartAndLanguage)
{
    const std::wstring path = probePath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    // VerQueryValueW returns a pointer into block, so block must stay alive and unresized while
    // fixed and translation are used.
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixedSize));
    ASSERT_GE(fixedSize, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(12, 2));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(12, 2));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    // Only the bits set in the mask are meaningful, so the flags are masked before being required
    // to be zero; a debug or prerelease mark would fail here.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);

    WORD *translation = nullptr;
    UINT translationSize = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation),
                               &translationSize));
    // Exactly one language and code page pair is expected, four bytes in all. VersionString uses
    // the first pair, so this also fixes which string table it reads.
    ASSERT_EQ(translationSize, 2 * sizeof(WORD));
    EXPECT_EQ(translation[0], 0x0409); // US English
    EXPECT_EQ(translation[1], 1252);
}

TEST_F(ProbeResources, ManifestAsksForAsInvokerPerMonitorV2AndWindows10)
{
    // Windows takes an executable's own manifest from resource ID 1; under another ID the settings
    // checked below would not apply to the process.
    const std::vector<unsigned char> data = resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_FALSE(data.empty());
    const std::string manifest(data.begin(), data.end());

    EXPECT_TRUE(std::regex_search(
        manifest, std::regex(R"(<requestedExecutionLevel\s+level="asInvoker"\s+uiAccess="false"\s*/>)")))
        << manifest;
    // The [^>]* leaves room for a namespace attribute on the element, and \s* for line breaks
    // around the value.
    EXPECT_TRUE(std::regex_search(manifest, std::regex(R"(<dpiAwareness[^>]*>\s*PerMonitorV2\s*</dpiAwareness>)")))
        << manifest;
    EXPECT_TRUE(std::regex_search(manifest,
                                  std::regex(R"(<supportedOS\s+Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"\s*/>)")))
        << manifest;
}

#pragma pack(push, 2)
// Two-byte packing makes these structs match the stored layout. With default alignment
// IconGroupEntry would be padded from 14 to 16 bytes, and each entry after the first would be read
// from the wrong place.
struct IconGroupHeader
{
    WORD reserved;
    WORD type;
    WORD count;
};
struct IconGroupEntry
{
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    // The ID of the RT_ICON resource that holds the image; an .ico file has a file offset here
    // instead.
    WORD id;
};
#pragma pack(pop)

TEST_F(ProbeResources, IconGroup101HasSevenImagesOf32Bits)
{
    const std::vector<unsigned char> group = resource(MAKEINTRESOURCEW(qb::win32::kIconGroupId), RT_GROUP_ICON);
    ASSERT_GE(group.size(), sizeof(IconGroupHeader));
    const auto *header = reinterpret_cast<const IconGroupHeader *>(group.data());
    EXPECT_EQ(header->type, 1); // icons, not cursors
    ASSERT_EQ(header->count, 7);
    // Six header bytes plus seven entries of 14 make 104. The exact match keeps the indexing of
    // entries below inside the buffer.
    ASSERT_EQ(group.size(), sizeof(IconGroupHeader) + 7 * sizeof(IconGroupEntry));
    const auto *entries = reinterpret_cast<const IconGroupEntry *>(group.data() + sizeof(IconGroupHeader));

    // The order matters too: entry i of the group must have size i of this list.
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    for (int i = 0; i < 7; ++i) {
        // Adds the size to failure messages, which would otherwise not tell which of the seven
        // images was wrong.
        SCOPED_TRACE(sizes[i]);
        const IconGroupEntry &entry = entries[i];
        // The directory writes 256 as 0.
        EXPECT_EQ(entry.width == 0 ? 256 : entry.width, sizes[i]);
        EXPECT_EQ(entry.height == 0 ? 256 : entry.height, sizes[i]);
        EXPECT_EQ(entry.bitCount, 32);

        // The image itself: a 32-bit bitmap of that size (its height counts the mask too).
        const std::vector<unsigned char> image = resource(MAKEINTRESOURCEW(entry.id), RT_ICON);
        ASSERT_EQ(image.size(), entry.bytes);
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        // A PNG-compressed image doesn't start with this header, so the checks below also require
        // the 256 pixel image to be stored as a bitmap.
        const auto *bitmap = reinterpret_cast<const BITMAPINFOHEADER *>(image.data());
        EXPECT_EQ(bitmap->biWidth, sizes[i]);
        EXPECT_EQ(bitmap->biHeight, 2 * sizes[i]);
        EXPECT_EQ(bitmap->biBitCount, 32);
    }
}

} // namespace
