// Content rule lists: the engine's own filter on every load a page makes.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace vimora::shell::gtk {

// Compiles `rules` (WebKit's JSON form) into `store_dir` and adds the result to `content` when
// ready. The compile runs beside the first load, which comes from the application's own store
// and needs no filter.
void add_load_rules(WebKitUserContentManager* content, std::string_view rules, const char* store_dir);

}  // namespace vimora::shell::gtk
