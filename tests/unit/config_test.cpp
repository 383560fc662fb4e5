/*
 * Checks the compiled-in configuration against the rules and files it has to match. Tables of bad
 * and good spellings go to the predicates for the application id and the private origin. The
 * colour test reads app.html from the dist folder, takes a property out of its :root rule with
 * root_property and turns it into an Rgb with parse_hex_colour, two helpers that have a test of
 * their own. The last test builds a whole context and compares what its parts answer with the
 * record it carries.
 */
#include "config.hpp"
#include "application_context.hpp"
#include "private_origin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimora {
namespace {

// The identifier names the profile and cache folders, the GApplication and WM_CLASS; the record
// itself is held to these rules at compile time.
TEST(Configuration, TheApplicationIdRulesRejectWhatGApplicationRejects) {
    // These break one rule or another: no dot, an empty element at the start, middle or end, a
    // slash, an element that begins with a digit, a trailing space, and no text at all.
    for (const std::string_view bad : {"vimora", "com..vimora", ".com.vimora", "com.vimora.", "com/corvane.vimora",
                                       "com.1corvane.vimora", "com.corvane.vimora ", "../com.vimora", ""})
        EXPECT_FALSE(is_application_id(bad)) << bad;
    for (const std::string_view good : {"com.corvane.vimora", "a.b", "org.example_app.Vimora-2"})
        EXPECT_TRUE(is_application_id(good)) << good;
    // The string is "a." followed by 254 letters, so it is well formed except for its 256
    // characters; GApplication takes at most 255.
    EXPECT_FALSE(is_application_id(std::string(256, 'a').replace(1, 1, ".")));
}

TEST(Configuration, TheOriginSpellingRulesRejectWhatTheEngineWritesOtherwise) {
    for (const PrivateOrigin& o : {
             PrivateOrigin{"Vimora", "app", "Vimora://app", "Vimora://app/"},
             PrivateOrigin{"1vimora", "app", "1vimora://app", "1vimora://app/"},
             PrivateOrigin{"vim_ora", "app", "vim_ora://app", "vim_ora://app/"},
             PrivateOrigin{"", "app", "://app", "://app/"},
             PrivateOrigin{"vimora", "", "vimora://", "vimora:///"},
             PrivateOrigin{"vimora", "app:80", "vimora://app:80", "vimora://app:80/"},
             PrivateOrigin{"vimora", "a/pp", "vimora://a/pp", "vimora://a/pp/"},
         })
        EXPECT_FALSE(is_engine_spelled(o)) << o.scheme << ' ' << o.host;
    EXPECT_TRUE(is_engine_spelled(PrivateOrigin{"x-app+v1.0", "app", "x-app+v1.0://app", "x-app+v1.0://app/"}));
}

// The origin has to be exactly scheme, "://" and host, and the root exactly the origin plus one
// slash. The cases go wrong by a letter too few or too many, a lost slash, a doubled slash or
// another scheme.
TEST(Configuration, TheOriginSpellingCheckRejectsRecordsThatDisagree) {
    EXPECT_TRUE(spells_origin(app_config.origin));
    for (const PrivateOrigin& o : {
             PrivateOrigin{"vimora", "app", "vimora://ap", "vimora://ap/"},
             PrivateOrigin{"vimora", "app", "vimora:/app", "vimora:/app/"},
             PrivateOrigin{"vimora", "app", "vimora://appp", "vimora://appp/"},
             PrivateOrigin{"vimora", "app", "vimora://app", "vimora://app"},
             PrivateOrigin{"vimora", "app", "vimora://app", "vimora://app//"},
             PrivateOrigin{"vimora", "app", "vimora://app", "other://app/"},
             PrivateOrigin{"vimora", "app", "vimorx://app", "vimorx://app/"},
         })
        EXPECT_FALSE(spells_origin(o)) << o.origin << ' ' << o.root;
}

// The value of a custom property declared in the style sheet's :root rule, or "" when absent.
std::string root_property(const std::string& page, std::string_view name) {
    const std::size_t rule = page.find(":root");
    // A search that starts at npos finds nothing and returns npos, so a missing rule carries
    // through both searches and one check afterwards covers all three.
    const std::size_t open = page.find('{', rule);
    const std::size_t close = page.find('}', open);
    if (rule == std::string::npos || open == std::string::npos || close == std::string::npos) return {};
    const std::string block = page.substr(open + 1, close - open - 1);
    // The colon is part of the search text so that "--bg" does not stop at "--bg-dim:", which
    // stands before it in the test sheet.
    const std::size_t at = block.find(std::string{name} + ':');
    if (at == std::string::npos) return {};
    // Starts just past the colon and skips blanks, so "--surface:#111b2e" and "--bg: #0B1121" are
    // both read from their '#'.
    const std::size_t value = block.find_first_not_of(" \t\n", at + name.size() + 1);
    const std::size_t end = block.find(';', value);
    if (value == std::string::npos || end == std::string::npos) return {};
    return block.substr(value, end - value);
}

// Accepts only '#' and six hex digits, with the channels at offsets 1, 3 and 5: "#0B1121" gives
// 11, 17 and 33.
std::optional<Rgb> parse_hex_colour(std::string_view text) {
    if (text.size() != 7 || text.front() != '#') return std::nullopt;
    const auto channel = [text](std::size_t at) -> std::optional<std::uint8_t> {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 2, value, 16);
        // from_chars stops without an error at the first character that is no digit, so "1G" would
        // pass as 1 if the end were not compared as well.
        if (error != std::errc{} || end != text.data() + at + 2) return std::nullopt;
        return static_cast<std::uint8_t>(value);
    };
    const auto red = channel(1), green = channel(3), blue = channel(5);
    if (!red || !green || !blue) return std::nullopt;
    return Rgb{.red = *red, .green = *green, .blue = *blue};
}

// Until the page's first frame the window shows its own background: anything but the page's
// background would flash at every start.
TEST(Configuration, TheWindowBackgroundIsThePagesBackground) {
    std::ifstream in(std::string{VIMORA_DIST_DIR} + "/app.html", std::ios::binary);
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened yields an empty string and no exception, so this check tells a
    // missing page from a missing property.
    ASSERT_FALSE(page.empty());
    const std::string declared = root_property(page, "--bg");
    const std::optional<Rgb> bg = parse_hex_colour(declared);
    ASSERT_TRUE(bg.has_value()) << "--bg: '" << declared << "'";
    const Rgb& window = app_config.window.background;
    EXPECT_EQ(window, *bg) << "window " << int{window.red} << ',' << int{window.green} << ',' << int{window.blue}
                           << ", page " << declared;
}

TEST(Configuration, TheStyleSheetReaderFindsRootColours) {
    const std::string sheet =
        ":root {\n  --bg-dim: #000000;\n  --bg: #0B1121;\n  --surface:#111b2e;\n}\n"
        "body { --bg: #FFFFFF; }";
    // The second --bg, in the body rule, lies after the first closing brace and must not be picked
    // up.
    EXPECT_EQ(root_property(sheet, "--bg"), "#0B1121");
    EXPECT_EQ(parse_hex_colour(root_property(sheet, "--surface")), (Rgb{0x11, 0x1B, 0x2E}));
    EXPECT_EQ(root_property(sheet, "--card"), "");
    EXPECT_EQ(parse_hex_colour("#0B112"), std::nullopt);
    EXPECT_EQ(parse_hex_colour("#0B11G1"), std::nullopt);
    // Seven characters long, so the length check passes it and the missing '#' has to refuse it.
    EXPECT_EQ(parse_hex_colour("0B1121;"), std::nullopt);
}

TEST(Configuration, WindowIconIsTheEmbeddedFile) {
    std::ifstream in(VIMORA_ICON_FILE, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(file.size(), 1024u);
    const auto icon = window_icon();
    // With both end iterators given, std::equal also compares the lengths, so an icon that is only
    // a prefix of the file fails.
    EXPECT_TRUE(std::equal(icon.begin(), icon.end(), file.begin(), file.end()));
}

// The store, the origin checks and the grant in one context all work with the origin and the
// window of its record.
TEST(ApplicationContext, ItsPartsAgreeOnTheOriginAndTheWindow) {
    const auto context = build_application_context();
    const PrivateOrigin& origin = context.config.origin;

    EXPECT_EQ(context.documents.origin(), origin.origin);
    const Response start = context.documents.serve(origin.root);
    EXPECT_EQ(start.status, 200);
    // get returns an optional; an empty one never equals a body, so this also fails when the start
    // document cannot be had.
    EXPECT_EQ(start.body, context.documents.get("/index.html"));
    EXPECT_EQ(start.header("Access-Control-Allow-Origin"), origin.origin);
    EXPECT_EQ(context.documents.serve(std::string{origin.root} + "app.html").body, context.documents.get("/app.html"));
    EXPECT_TRUE(context.documents.get("/app.html").has_value());

    EXPECT_TRUE(is_private_origin_url(origin.origin, origin.root));
    EXPECT_TRUE(is_private_origin_url(origin.origin, std::string{origin.root} + "app.html"));
    EXPECT_NE(private_origin_only_load_rules(origin.origin).find(std::string{origin.host}), std::string::npos);

    EXPECT_EQ(context.grant.window_label, context.config.window.label);
    // Compares addresses and not bytes: the context has to refer to the embedded icon itself, not
    // to a copy.
    EXPECT_EQ(context.window_icon.data(), window_icon().data());
}

}  // namespace
}  // namespace vimora
