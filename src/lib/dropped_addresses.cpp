/*
 * Walks a dropped list line by line, rebuilding just enough of a line's start to compare it with
 * the javascript scheme, and stops at the first match.
 */
#include "dropped_addresses.hpp"

#include "ascii_case.hpp"

#include <string>

namespace vimora {

namespace {

bool is_script_address(std::string_view line) {
    std::string scheme;
    for (const char c : line) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        // Without the cast, bytes from 0x80 up could be negative and pass for control characters.
        if (scheme.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
        scheme.push_back(c);
        if (scheme.size() == 11) break;
    }
    return equals_ignoring_case(scheme, "javascript:");
}

}  // namespace

bool holds_script_address(std::string_view list) {
    while (!list.empty()) {
        const auto end = list.find('\n');
        if (is_script_address(list.substr(0, end))) return true;
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace vimora
