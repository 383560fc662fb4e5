// Content rule lists: the engine's own filter on every load a page makes.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace vimora::shell::gtk {

// Adds `rules` (WebKit's JSON form) to `content` once they are ready: loaded from `store_dir`
// when a list of the same rules was compiled there before, else compiled into it (and lists of
// other rules removed). Either runs beside the first load, which comes from the application's
// own store and needs no filter.
void add_load_rules(WebKitUserContentManager* content, std::string_view rules, const char* store_dir);

}  // namespace vimora::shell::gtk
