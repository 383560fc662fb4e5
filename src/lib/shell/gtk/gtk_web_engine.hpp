// The browser engine behind the window: profile, engine context, the web view and its policies.
#pragma once

#include "application_context.hpp"
#include "gtk_handles.hpp"

#include <webkit2/webkit2.h>

#include <filesystem>

namespace vimora::shell::gtk {

struct WebEngine {
    Object<WebKitWebsiteDataManager> data_manager;
    Object<WebKitWebContext> context;
    String rule_store_dir;  // compiled content rule lists, beside the engine's cache
};

// The profile under the user's data folder, named by the application's identifier, and its cache.
struct ProfileFolders {
    std::filesystem::path data;
    std::filesystem::path cache;
};

// Both folders made readable by the user alone and proven writable, else UnusableFolder is thrown,
// naming the folder.
ProfileFolders prepare_profile(const ApplicationContext& context, const std::filesystem::path& cache);

// A persistent profile in `folders`, and an engine context that serves the private origin from
// `context.documents`, which must outlive the engine, and cancels every download. With `sandboxed`,
// its page processes run in the engine's sandbox.
WebEngine create_web_engine(const ApplicationContext& context, const ProfileFolders& folders, bool sandboxed);

// A web view (floating reference) that stays on the private origin `origin`: navigations elsewhere
// and new windows are refused, permission requests denied, developer tools off, print and
// full-screen requests refused, and only an application's context menu.
WebKitWebView* create_web_view(WebKitWebContext* engine, WebKitUserContentManager* content, const PrivateOrigin& origin,
                               bool controlled_by_automation);

}  // namespace vimora::shell::gtk
