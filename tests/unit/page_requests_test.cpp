#include "page_requests.hpp"
#include "application_context.hpp"
#include "private_origin.hpp"
#include "stored_rules_name.hpp"

#include "fake_shell.hpp"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>

namespace vimora {
namespace {

constexpr std::string_view origin = app_config.origin.origin;

struct OriginCase {
    const char* url;
    bool private_origin;
    friend std::ostream& operator<<(std::ostream& out, const OriginCase& c) { return out << c.url; }
};

class PrivateOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(PrivateOrigin, OnlyTheExactSchemeAndHost) {
    EXPECT_EQ(is_private_origin_url(origin, GetParam().url), GetParam().private_origin) << GetParam().url;
}

// The engine's load rules must draw the same line as the navigation check.
TEST_P(PrivateOrigin, LoadRulePatternsAgreeWithTheCheck) {
    const std::string url = GetParam().url;
    bool matched = false;
    for (const std::string& pattern : private_origin_url_patterns(origin))
        matched = matched || std::regex_search(url, std::regex{pattern});
    EXPECT_EQ(matched, GetParam().private_origin) << url;
}

// std::regex above reads the patterns as ECMAScript; the engine reads them in its content-rule
// dialect, which has no alternation, groups or counted repetition and refuses a list that uses
// them. Literal characters (escaped where special), a bracket class, "^" and "$" mean the same in
// both, so while the patterns keep to those, the agreement above holds in the engine too.
TEST(PrivateOriginLoadRules, PatternsKeepToWhatBothDialectsReadAlike) {
    const std::regex common_subset{R"(\^(\\[^a-zA-Z0-9]|[a-zA-Z0-9:/_-]|\[[^\]\\^]*\])*\$?)"};
    for (const std::string& pattern : private_origin_url_patterns(origin))
        EXPECT_TRUE(std::regex_match(pattern, common_subset)) << pattern;
    EXPECT_FALSE(std::regex_match(std::string{"^vimora://(app|other)/"}, common_subset));
    EXPECT_FALSE(std::regex_match(std::string{"^vimora://a{2}pp/"}, common_subset));
}

INSTANTIATE_TEST_SUITE_P(
    Urls, PrivateOrigin,
    testing::Values(OriginCase{"vimora://app/app.html", true}, OriginCase{"vimora://app/", true},
                    OriginCase{"vimora://app", true}, OriginCase{"vimora://app?x", true},
                    OriginCase{"vimora://app#x", true}, OriginCase{"vimora://app.evil/app.html", false},
                    OriginCase{"vimora://app@evil/", false}, OriginCase{"vimora://app:8080/", false},
                    OriginCase{"vimora://application/", false}, OriginCase{"vimora://other/app.html", false},
                    OriginCase{"VIMORA://app/", false}, OriginCase{"vimora://APP/", false},
                    OriginCase{"file:///vimora://app/", false}, OriginCase{"https://app/", false},
                    OriginCase{"about:blank", false}, OriginCase{"", false}));

// A rule list read as JSON into one value per path: "0/action/type" is the first rule's action.
// It reads what a list of objects, strings and truth values needs, and refuses any other text.
class JsonPaths {
public:
    explicit JsonPaths(std::string_view text) : text_{text} {
        value("");
        space();
        if (at_ != text_.size()) refuse();
    }
    const std::map<std::string, std::string>& values() const { return values_; }

private:
    // `path` names the value and ends in "/" (the whole text: empty), as the paths inside it begin.
    void value(const std::string& path) {
        space();
        if (take('{')) {
            items(path, '}', [&](const std::string& inner) {
                space();
                const std::string key = quoted();
                space();
                if (!take(':')) refuse();
                value(inner + key + "/");
            });
        } else if (take('[')) {
            int index = 0;
            items(path, ']', [&](const std::string& inner) { value(inner + std::to_string(index++) + "/"); });
        } else if (peek() == '"') {
            values_[leaf(path)] = quoted();
        } else if (word("true")) {
            values_[leaf(path)] = "true";
        } else if (word("false")) {
            values_[leaf(path)] = "false";
        } else {
            refuse();
        }
    }
    template <typename Item>
    void items(const std::string& path, char close, Item item) {
        space();
        if (take(close)) return;
        do item(path);
        while ((space(), take(',')));
        space();
        if (!take(close)) refuse();
    }
    static std::string leaf(const std::string& path) { return path.empty() ? path : path.substr(0, path.size() - 1); }
    std::string quoted() {
        if (!take('"')) refuse();
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c == '\\') {
                if (at_ == text_.size() || std::string_view{R"("\/)"}.find(text_[at_]) == std::string_view::npos)
                    refuse();
                c = text_[at_++];
            }
            out += c;
        }
        if (!take('"')) refuse();
        return out;
    }
    bool word(std::string_view w) {
        if (!text_.substr(at_).starts_with(w)) return false;
        at_ += w.size();
        return true;
    }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    void space() {
        while (at_ < text_.size() && std::string_view{" \t\r\n"}.find(text_[at_]) != std::string_view::npos) ++at_;
    }
    [[noreturn]] void refuse() const { throw std::runtime_error{"not JSON at " + std::to_string(at_)}; }

    std::string_view text_;
    std::size_t at_ = 0;
    std::map<std::string, std::string> values_;
};

// Whether the engine loads `url` under a list of content rules, as it applies them: in order, each
// whose url-filter (a regular expression, case-blind unless the rule says otherwise) matches the
// address taking effect; "block" blocks, "ignore-previous-rules" undoes every rule before it.
bool loads_under_rules(const JsonPaths& rules, const std::string& url) {
    const auto& values = rules.values();
    bool blocked = false;
    for (int i = 0;; ++i) {
        const std::string rule = std::to_string(i) + "/";
        const auto filter = values.find(rule + "trigger/url-filter");
        if (filter == values.end()) break;
        const auto cased = values.find(rule + "trigger/url-filter-is-case-sensitive");
        const bool case_sensitive = cased != values.end() && cased->second == "true";
        const auto flags = case_sensitive ? std::regex::ECMAScript : std::regex::ECMAScript | std::regex::icase;
        if (!std::regex_search(url, std::regex{filter->second, flags})) continue;
        const std::string action = values.at(rule + "action/type");
        if (action == "block") {
            blocked = true;
        } else if (action == "ignore-previous-rules") {
            blocked = false;
        } else {
            ADD_FAILURE() << "an action this reading does not know: " << action;
        }
    }
    return !blocked;
}

// A rule with any other condition or action would not mean what the reading above takes it to.
TEST(PrivateOriginLoadRules, HoldOnlyWhatTheirReadingKnows) {
    const JsonPaths rules{private_origin_only_load_rules(origin)};
    const std::regex known{R"(\d+/(trigger/url-filter|trigger/url-filter-is-case-sensitive|action/type))"};
    ASSERT_FALSE(rules.values().empty());
    for (const auto& [path, value] : rules.values()) EXPECT_TRUE(std::regex_match(path, known)) << path;
}

TEST_P(PrivateOrigin, LoadRulesLetThroughOnlyThePrivateOrigin) {
    static const JsonPaths rules{private_origin_only_load_rules(origin)};
    EXPECT_EQ(loads_under_rules(rules, GetParam().url), GetParam().private_origin) << GetParam().url;
}

// A build reuses a compiled list only when its rules are the very same text.
TEST(StoredRulesName, FollowsTheRulesText) {
    const std::string rules = private_origin_only_load_rules(origin);
    EXPECT_EQ(stored_rules_name(rules), stored_rules_name(std::string{rules}));
    std::string changed = rules;
    changed.back() = ' ';
    EXPECT_NE(stored_rules_name(changed), stored_rules_name(rules));
    EXPECT_NE(stored_rules_name(rules + " "), stored_rules_name(rules));
    // The first 64 bits of the SHA-256 digest, in a name fit for a file.
    EXPECT_EQ(stored_rules_name(""), "load-rules-e3b0c44298fc1c14");
    EXPECT_TRUE(std::regex_match(stored_rules_name(rules), std::regex{"load-rules-[0-9a-f]{16}"}));
}

struct RequestCase {
    const char* label;
    const char* url;
    std::optional<std::string_view> body;
    bool accepted;
    friend std::ostream& operator<<(std::ostream& out, const RequestCase& c) {
        return out << c.label << ' ' << c.url << ' ' << c.body.value_or("(not text)");
    }
};

class CloseRequestRule : public testing::TestWithParam<RequestCase> {};

TEST_P(CloseRequestRule, AcceptsOnlyCloseFromTheMainWindowOnThePrivateOrigin) {
    const auto& c = GetParam();
    static const ApplicationContext context = build_application_context();
    EXPECT_EQ(accepts_close_request(context, {.window_label = c.label, .document_url = c.url, .body = c.body}),
              c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Senders, CloseRequestRule,
                         testing::Values(RequestCase{"main", "vimora://app/app.html", "close", true},
                                         RequestCase{"main", "vimora://app/", "close", true},
                                         RequestCase{"main", "vimora://app/app.html?x#y", "close", true},
                                         RequestCase{"main", "vimora://app/app.html", "Close", false},
                                         RequestCase{"main", "vimora://app/app.html", "close ", false},
                                         RequestCase{"main", "vimora://app/app.html", "open", false},
                                         RequestCase{"main", "vimora://app/app.html", "", false},
                                         RequestCase{"main", "vimora://app/app.html", std::nullopt, false},
                                         RequestCase{"main", "file:///home/u/app.html", "close", false},
                                         RequestCase{"main", "https://example.com/", "close", false},
                                         RequestCase{"main", "vimora://other/app.html", "close", false},
                                         RequestCase{"main", "", "close", false},
                                         RequestCase{"second", "vimora://app/app.html", "close", false},
                                         RequestCase{"", "vimora://app/app.html", "close", false}));

// The window the context names is closed, and no other; once it is gone there is nothing left to
// close, and the request is still answered without an error.
TEST(CloseRequestHandler, ClosesTheMainWindowOnlyWhileItExists) {
    struct Case {
        std::optional<std::string> window;
        int closes;
    };
    for (const auto& [window, closes] : {Case{"main", 1}, Case{"other", 0}, Case{std::nullopt, 0}}) {
        testing_shell::FakeApp app;
        if (window) app.window.emplace(*window);
        const auto answer = handle_page_request(app, {"main", "vimora://app/app.html", "close"});
        EXPECT_EQ(answer.error, std::nullopt) << window.value_or("no window");
        EXPECT_EQ(app.looked_up, std::vector<std::string>{"main"}) << window.value_or("no window");
        if (app.window) {
            EXPECT_EQ(app.window->close_calls, closes) << *window;
        }
    }
}

TEST(CloseRequestHandler, TakesTheGrantOriginAndWindowFromItsContext) {
    testing_shell::FakeApp app{testing_shell::context_unlike_the_table()};
    app.window.emplace("second");
    EXPECT_TRUE(handle_page_request(app, {"main", "vimora://app/app.html", "close"}).error.has_value());
    EXPECT_TRUE(handle_page_request(app, {"second", "vimora://app/app.html", "close"}).error.has_value());
    EXPECT_EQ(app.window->close_calls, 0);
    EXPECT_EQ(handle_page_request(app, {"second", "test://elsewhere/app.html", "close"}).error, std::nullopt);
    EXPECT_EQ(app.looked_up, std::vector<std::string>{"second"});
    EXPECT_EQ(app.window->close_calls, 1);
}

TEST(CloseRequestHandler, RefusesEverythingElseAndDoesNothing) {
    testing_shell::FakeApp app;
    app.window.emplace("main");
    for (const shell::PageRequest& request : {shell::PageRequest{"main", "vimora://app/app.html", "minimize"},
                                              shell::PageRequest{"main", "file:///x.html", "close"},
                                              shell::PageRequest{"main", "vimora://app/app.html", std::nullopt}}) {
        const auto answer = handle_page_request(app, request);
        EXPECT_TRUE(answer.error.has_value());
    }
    EXPECT_EQ(app.window->close_calls, 0);
    EXPECT_TRUE(app.looked_up.empty()) << "a refused request does not even look for a window";
}

}  // namespace
}  // namespace vimora
