// Content types of served documents.
#pragma once

#include <string_view>

namespace vimora {

// Recognises the type from the leading bytes of `body`; where they show nothing particular, from
// the extension of `path`. An unknown extension counts as HTML, since every document is a page.
std::string_view mime_type_for(std::string_view body, std::string_view path);

}  // namespace vimora
