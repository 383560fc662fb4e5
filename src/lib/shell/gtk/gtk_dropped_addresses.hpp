// Addresses dropped on the web view.
#pragma once

#include <webkit2/webkit2.h>

namespace vimora::shell::gtk {

// A dropped address list that holds a javascript: address is taken as empty. The engine would
// otherwise run it in the page as if it were a link the page had followed: the navigation
// policy never sees such an address.
void refuse_dropped_scripts(WebKitWebView* view);

}  // namespace vimora::shell::gtk
