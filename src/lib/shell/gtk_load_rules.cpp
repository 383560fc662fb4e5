#include "gtk_load_rules.hpp"

#include "gtk_handles.hpp"

#include <memory>

namespace vimora::shell::gtk {

namespace {

using Filter = std::unique_ptr<WebKitUserContentFilter, ReleaseWith<&webkit_user_content_filter_unref>>;

void add_when_compiled(GObject* store, GAsyncResult* result, gpointer content_reference) {
    const auto content = adopt(static_cast<WebKitUserContentManager*>(content_reference));
    GError* error = nullptr;
    const Filter filter{
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error)};
    if (!filter) {
        // The page still works; it is only less confined than it should be.
        const OwnedError owned{error};
        g_warning("load rules not compiled: %s", owned->message);
        return;
    }
    webkit_user_content_manager_add_filter(content.get(), filter.get());
}

}  // namespace

void add_load_rules(WebKitUserContentManager* content, std::string_view rules, const char* store_dir) {
    const auto store = adopt(webkit_user_content_filter_store_new(store_dir));
    const Bytes source{g_bytes_new(rules.data(), rules.size())};
    // The callback holds its own reference: a compile may end after the window has gone.
    webkit_user_content_filter_store_save(store.get(), "load-rules", source.get(), nullptr, &add_when_compiled,
                                          g_object_ref(content));
}

}  // namespace vimora::shell::gtk
