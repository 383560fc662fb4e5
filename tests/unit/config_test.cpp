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

bool is_element_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// GApplication's rules for an application id: at most 255 characters, two or more elements
// separated by dots, each element non-empty, of letters, digits, "_" and "-", and not starting
// with a digit.
bool is_application_id(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    int elements = 0;
    for (std::size_t start = 0; start <= id.size(); ++elements) {
        const std::size_t end = std::min(id.find('.', start), id.size());
        const std::string_view element = id.substr(start, end - start);
        if (element.empty() || (element.front() >= '0' && element.front() <= '9') ||
            !std::all_of(element.begin(), element.end(), is_element_char))
            return false;
        start = end + 1;
    }
    return elements >= 2;
}

// The identifier names the profile and cache folders, the GApplication and WM_CLASS: it must be
// one folder name that GApplication takes as an application id, or the host cannot start.
TEST(Configuration, TheIdentifierIsAnApplicationIdAndOneFolderName) {
    for (const std::string_view bad : {"vimora", "com..vimora", ".com.vimora", "com.vimora.", "com/corvane.vimora",
                                       "com.1corvane.vimora", "com.corvane.vimora ", "../com.vimora", ""})
        EXPECT_FALSE(is_application_id(bad)) << bad;
    EXPECT_TRUE(is_application_id(app_config.identity.identifier)) << app_config.identity.identifier;
}

TEST(Configuration, TheWindowOpensAtASizeItMayHave) {
    const WindowConfig& w = app_config.window;
    EXPECT_GT(w.min_width, 0);
    EXPECT_GT(w.min_height, 0);
    EXPECT_LE(w.min_width, w.width);
    EXPECT_LE(w.min_height, w.height);
    EXPECT_FALSE(w.title.empty());
}

// The engine writes a URL's scheme in lower case; a scheme written otherwise here would make
// every document of the window look foreign to the checks that compare against it.
TEST(Configuration, ThePrivateOriginIsWrittenAsTheEngineWritesIt) {
    const PrivateOrigin& o = app_config.origin;
    ASSERT_FALSE(o.scheme.empty());
    EXPECT_TRUE(o.scheme.front() >= 'a' && o.scheme.front() <= 'z') << o.scheme;
    for (const char c : o.scheme)
        EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') << o.scheme;
    // A host with one of these would end or split the authority that the checks compare.
    EXPECT_FALSE(o.host.empty());
    EXPECT_EQ(o.host.find_first_of(":/?#@[]\\ "), std::string_view::npos) << o.host;
}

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
    const std::size_t open = page.find('{', rule);
    const std::size_t close = page.find('}', open);
    if (rule == std::string::npos || open == std::string::npos || close == std::string::npos) return {};
    const std::string block = page.substr(open + 1, close - open - 1);
    const std::size_t at = block.find(std::string{name} + ':');
    if (at == std::string::npos) return {};
    const std::size_t value = block.find_first_not_of(" \t\n", at + name.size() + 1);
    const std::size_t end = block.find(';', value);
    if (value == std::string::npos || end == std::string::npos) return {};
    return block.substr(value, end - value);
}

std::optional<Rgb> parse_hex_colour(std::string_view text) {
    if (text.size() != 7 || text.front() != '#') return std::nullopt;
    const auto channel = [text](std::size_t at) -> std::optional<std::uint8_t> {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 2, value, 16);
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
    EXPECT_EQ(root_property(sheet, "--bg"), "#0B1121");
    EXPECT_EQ(parse_hex_colour(root_property(sheet, "--surface")), (Rgb{0x11, 0x1B, 0x2E}));
    EXPECT_EQ(root_property(sheet, "--card"), "");
    EXPECT_EQ(parse_hex_colour("#0B112"), std::nullopt);
    EXPECT_EQ(parse_hex_colour("#0B11G1"), std::nullopt);
    EXPECT_EQ(parse_hex_colour("0B1121;"), std::nullopt);
}

TEST(Configuration, WindowIconIsTheEmbeddedFile) {
    std::ifstream in(VIMORA_ICON_FILE, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(file.size(), 1024u);
    const auto icon = window_icon();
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
    EXPECT_EQ(start.body, context.documents.get("/index.html"));
    EXPECT_EQ(start.header("Access-Control-Allow-Origin"), origin.origin);
    EXPECT_EQ(context.documents.serve(std::string{origin.root} + "app.html").body, context.documents.get("/app.html"));
    EXPECT_TRUE(context.documents.get("/app.html").has_value());

    EXPECT_TRUE(is_private_origin_url(origin.origin, origin.root));
    EXPECT_TRUE(is_private_origin_url(origin.origin, std::string{origin.root} + "app.html"));
    EXPECT_NE(private_origin_only_load_rules(origin.origin).find(std::string{origin.host}), std::string::npos);

    EXPECT_EQ(context.grant.window_label, context.config.window.label);
    EXPECT_EQ(context.window_icon.data(), window_icon().data());
}

}  // namespace
}  // namespace vimora
