// The private origin's URI scheme, answered from the document store.
#pragma once

#include "document_store.hpp"

#include <webkit2/webkit2.h>

#include <string_view>

namespace vimora::shell::gtk {

// Answers every request of `scheme` on the private origin from `documents` (which must outlive
// `engine`) and fails requests for any other host of the scheme.
void serve_private_origin(WebKitWebContext* engine, std::string_view scheme, const DocumentStore& documents);

}  // namespace vimora::shell::gtk
