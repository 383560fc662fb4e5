// Dropped address lists that would run script in the page, in the forms a drop can take.
#include "dropped_addresses.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vimora {
namespace {

// The list is a std::string and not a C string because one case begins with a null byte, which
// would end a C string at once.
struct Drop {
    const char* name;
    std::string list;
    bool holds_script;
};

class DroppedAddresses : public ::testing::TestWithParam<Drop> {};

TEST_P(DroppedAddresses, ScriptAddressesAreFoundAsAParserReadsThem) {
    EXPECT_EQ(holds_script_address(GetParam().list), GetParam().holds_script);
}

// A tab inside the scheme is dropped as URL parsers do, while a line break ends an address:
// "java\r\nscript:x()" is two harmless entries. An address counts only at the start of a line,
// after leading control bytes and spaces. The last case gives its length, 15, because the text
// after the null byte would otherwise be lost.
INSTANTIATE_TEST_SUITE_P(
    Table, DroppedAddresses,
    ::testing::Values(Drop{"plain", "javascript:alert(1)", true},
                      Drop{"upper_and_mixed_case", "JavaScript:alert(1)", true},
                      Drop{"leading_control_bytes", "\x01\x1f javascript:x()", true},
                      Drop{"tab_inside_the_scheme", "java\tscript:x()", true},
                      Drop{"line_breaks_inside_the_scheme", "java\r\nscript:x()", false},
                      Drop{"second_uri_list_line", "vimora://app/app.html\r\njavascript:x()\r\n", true},
                      Drop{"netscape_url_with_title", "javascript:x()\nA title", true},
                      Drop{"comment_line_then_script", "# a comment\njavascript:x()", true},
                      Drop{"ordinary_addresses", "https://example.org/\r\nfile:///tmp/a.txt\r\n", false},
                      Drop{"script_later_in_the_line", "https://example.org/?javascript:x()", false},
                      Drop{"too_short", "javascript", false}, Drop{"empty", "", false},
                      Drop{"nul_before_the_scheme", std::string{"\0javascript:x()", 15}, true}),
    [](const auto& drop) { return std::string{drop.param.name}; });

}  // namespace
}  // namespace vimora
