// Content rule lists: the engine's own filter on every load a page makes.
#pragma once

#include "error.hpp"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vimora::shell::gtk {

struct RuleStores {
    // Where the list belongs: kept there, so later starts only load it.
    std::string preferred;
    // Makes a folder of this process's own for when the preferred one cannot take the list;
    // throws when it cannot.
    std::function<std::filesystem::path()> make_fallback;
};

// Called once, on the main loop: with nothing when the rules are in `content`, else with why not.
using RulesAdded = std::function<void(std::optional<Error>)>;

// Adds `rules` (WebKit's JSON form) to `content`: loaded from the preferred store when a list of
// the same rules was compiled there before, else compiled into it (and lists of other rules
// removed), else compiled into the fallback folder. Then calls `added`, which must stay callable
// for as long as the main loop runs.
void add_load_rules(WebKitUserContentManager* content, std::string_view rules, RuleStores stores, RulesAdded added);

}  // namespace vimora::shell::gtk
