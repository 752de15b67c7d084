// UTF-16 to UTF-8 and the command line's arguments.
#include "arguments.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

using qb::win32::SplitCommandLineUtf8;
using qb::win32::WideToUtf8;

namespace {

// One row of input text and the UTF-8 expected from it; null, empty and invalid input share the
// same expected value, as the function does not tell them apart.
struct WideCase
{
    // Also becomes the test's name suffix, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char *name;
    const wchar_t *text;
    std::string utf8;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WideCase; failures then show the row's name instead of its raw bytes.
void PrintTo(const WideCase &row, std::ostream *out)
{
    *out << row.name;
}

class WideToUtf8Test : public ::testing::TestWithParam<WideCase>
{
};

TEST_P(WideToUtf8Test, Converts)
{
    EXPECT_EQ(WideToUtf8(GetParam().text), GetParam().utf8);
}

// In the last row the literal is split after \xdc00 because c and d are hex digits and would
// otherwise extend the escape. That lone low surrogate empties the whole result, including the
// valid ab and cd around it.
INSTANTIATE_TEST_SUITE_P(
    Table, WideToUtf8Test,
    ::testing::Values(WideCase{"none", nullptr, ""}, WideCase{"empty", L"", ""},
                      WideCase{"ascii", L"Quillbury 1.0", "Quillbury 1.0"},
                      WideCase{"u_umlaut_two_bytes", L"\u00fc", "\xc3\xbc"},
                      // U+1F4DA (books) is a surrogate pair in UTF-16 and four bytes in UTF-8.
                      WideCase{"surrogate_pair_four_bytes", L"\xd83d\xdcda", "\xf0\x9f\x93\x9a"},
                      WideCase{"lone_surrogate_is_empty", L"\xd83d", ""},
                      WideCase{"lone_surrogate_inside_text_is_empty", L"ab\xdc00" L"cd", ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct CommandLineCase
{
    const char *name;
    const wchar_t *commandLine;
    // Expected arguments after the program path; an empty list means none, while an empty string
    // is an argument of its own.
    std::vector<std::string> arguments;
};

void PrintTo(const CommandLineCase &row, std::ostream *out)
{
    *out << row.name;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLineTest, SplitsAfterTheProgramPath)
{
    EXPECT_EQ(SplitCommandLineUtf8(GetParam().commandLine), GetParam().arguments);
}

// In odd_backslashes_before_quote three backslashes precede a quote: two give one backslash and
// the third makes the quote literal, so the argument is a\"b. With two, as in
// even_backslashes_before_quote, the quote closes the argument and b stands alone. Quotes in
// mid-word only protect spaces: a"b c"d is the single argument ab cd.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"no_command_line", nullptr, {}},
        CommandLineCase{"program_only", L"Quillbury.exe", {}},
        CommandLineCase{"quoted_program_path_only", L"\"C:\\Program Files\\Quillbury\\Quillbury.exe\"", {}},
        CommandLineCase{"two_plain_arguments", L"Quillbury.exe a b", {"a", "b"}},
        CommandLineCase{"quoted_program_path_with_spaces",
                        L"\"C:\\Program Files\\Quillbury\\Quillbury.exe\" a b",
                        {"a", "b"}},
        CommandLineCase{"quoted_arguments_with_spaces",
                        L"Quillbury.exe \"first argument\" plain \"  padded  \" \"\"",
                        {"first argument", "plain", "  padded  ", ""}},
        CommandLineCase{"runs_of_spaces_separate_once", L"Quillbury.exe   a \t b  ", {"a", "b"}},
        // Backslashes are literal unless they come before a quote: then each pair gives one
        // backslash, and an odd one out makes the quote literal.
        CommandLineCase{"backslashes_without_quote_are_literal", L"Quillbury.exe C:\\data\\ a\\\\b",
                        {"C:\\data\\", "a\\\\b"}},
        CommandLineCase{"escaped_quote", L"Quillbury.exe a\\\"b", {"a\"b"}},
        CommandLineCase{"even_backslashes_before_quote", L"Quillbury.exe \"a\\\\\" b", {"a\\", "b"}},
        CommandLineCase{"odd_backslashes_before_quote", L"Quillbury.exe \"a\\\\\\\"b\" c", {"a\\\"b", "c"}},
        CommandLineCase{"quotes_inside_an_argument", L"Quillbury.exe a\"b c\"d e", {"ab cd", "e"}},
        CommandLineCase{"non_ascii", L"Quillbury.exe \u00fc \"Gr\u00fc\u00dfe aus K\u00f6ln\"",
                        {"\xc3\xbc", "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln"}},
        // An argument that is not valid UTF-16 arrives empty; the count stays.
        CommandLineCase{"lone_surrogate_keeps_the_count", L"Quillbury.exe a \xd800 b", {"a", "", "b"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
