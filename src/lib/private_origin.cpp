#include "private_origin.hpp"

namespace vimora {

namespace {

std::string escaped_for_pattern(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view{R"(\^$.*+?()[]{}|)"}.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string escaped_for_json(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

bool is_private_origin_url(std::string_view origin, std::string_view url) {
    if (!url.starts_with(origin)) return false;
    const std::string_view rest = url.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::array<std::string, 2> private_origin_url_patterns(std::string_view origin) {
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on a literal + string here.
    std::string start{"^"};
    start.append(escaped_for_pattern(origin));
    std::string with_path = start;
    with_path.append("[/?#]");
    std::string alone = start;
    alone.append("$");
    return {with_path, alone};
}

std::string private_origin_only_load_rules(std::string_view origin) {
    std::string rules = R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}})";
    // Case matters: a host of another case is another origin under a scheme of our own.
    for (const std::string& pattern : private_origin_url_patterns(origin)) {
        rules += R"(,{"trigger":{"url-filter":")" + escaped_for_json(pattern) +
                 R"(","url-filter-is-case-sensitive":true},"action":{"type":"ignore-previous-rules"}})";
    }
    return rules + "]";
}

}  // namespace vimora
