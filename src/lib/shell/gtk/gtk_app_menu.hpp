// The web view's context menu, cut down to what a desktop application offers.
#pragma once

#include <webkit2/webkit2.h>

namespace vimora::shell::gtk {

// From then on a right click in `view` offers the editing actions (and input methods) in an
// editable field, Copy over selected text, and no menu anywhere else: no navigation, reload,
// link, image or download entries.
void offer_app_menu_only(WebKitWebView* view);

}  // namespace vimora::shell::gtk
