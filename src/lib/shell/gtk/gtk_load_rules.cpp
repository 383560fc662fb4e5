#include "gtk_load_rules.hpp"

#include "gtk_handles.hpp"
#include "stored_rules_name.hpp"

#include <exception>
#include <memory>
#include <string>

namespace vimora::shell::gtk {

namespace {

using Filter = std::unique_ptr<WebKitUserContentFilter, ReleaseWith<&webkit_user_content_filter_unref>>;
using Strings = std::unique_ptr<gchar*, ReleaseWith<&g_strfreev>>;

// What the asynchronous steps carry from one to the next. The content manager is held by its own
// reference: a step may end after the window has gone.
struct Pending {
    Object<WebKitUserContentManager> content;
    std::string rules;
    std::string name;
    RuleStores stores;
    RulesAdded added;
    std::string preferred_failure;  // why the preferred store could not take the list
};

// Each step takes the Pending back from the engine and hands it on to the next, or frees it.
std::unique_ptr<Pending> take(gpointer pending) { return std::unique_ptr<Pending>{static_cast<Pending*>(pending)}; }

WebKitUserContentFilterStore* as_store(GObject* store) { return WEBKIT_USER_CONTENT_FILTER_STORE(store); }

std::string message_of(GError* error) {
    const OwnedError owned{error};
    return owned ? owned->message : "unknown error";
}

void forgotten(GObject* store, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    webkit_user_content_filter_store_remove_finish(as_store(store), result, &error);
    const OwnedError ignored{error};  // a list left behind costs a few hundred bytes, nothing more
}

// Lists compiled by earlier builds, under other names, are never read again.
void forget_older_lists(GObject* store, GAsyncResult* result, gpointer pending_data) {
    const auto pending = take(pending_data);
    const Strings names{webkit_user_content_filter_store_fetch_identifiers_finish(as_store(store), result)};
    if (!names) return;
    for (gchar** name = names.get(); *name != nullptr; ++name) {
        const std::string_view stored{*name};
        if (stored.starts_with(stored_rules_prefix) && stored != pending->name)
            webkit_user_content_filter_store_remove(as_store(store), *name, nullptr, &forgotten, nullptr);
    }
}

void add(Pending& pending, WebKitUserContentFilter* filter) {
    webkit_user_content_manager_add_filter(pending.content.get(), filter);
    pending.added(std::nullopt);
}

void compile(WebKitUserContentFilterStore* store, std::unique_ptr<Pending> pending, GAsyncReadyCallback next) {
    const Bytes source{g_bytes_new(pending->rules.data(), pending->rules.size())};
    const std::string name = pending->name;  // read before the Pending is handed on
    webkit_user_content_filter_store_save(store, name.c_str(), source.get(), nullptr, next, pending.release());
}

void added_from_fallback(GObject* store, GAsyncResult* result, gpointer pending_data) {
    const auto pending = take(pending_data);
    GError* error = nullptr;
    const Filter filter{webkit_user_content_filter_store_save_finish(as_store(store), result, &error)};
    if (filter)
        add(*pending, filter.get());
    else
        pending->added(Error{pending->preferred_failure + "; in a temporary folder: " + message_of(error)});
}

// The page must never run unconfined: a store that cannot be written (a full disk, a cache folder
// that is a file or belongs to someone else) costs a compile at every start instead.
void compile_into_fallback(std::unique_ptr<Pending> pending) {
    std::string folder;
    try {
        folder = pending->stores.make_fallback().string();
    } catch (const std::exception& e) {
        pending->added(Error{pending->preferred_failure + "; " + e.what()});
        return;
    }
    const auto store = adopt(webkit_user_content_filter_store_new(folder.c_str()));
    compile(store.get(), std::move(pending), &added_from_fallback);
}

void added_compiled(GObject* store, GAsyncResult* result, gpointer pending_data) {
    auto pending = take(pending_data);
    GError* error = nullptr;
    const Filter filter{webkit_user_content_filter_store_save_finish(as_store(store), result, &error)};
    if (!filter) {
        pending->preferred_failure = "in " + pending->stores.preferred + ": " + message_of(error);
        compile_into_fallback(std::move(pending));
        return;
    }
    add(*pending, filter.get());
    webkit_user_content_filter_store_fetch_identifiers(as_store(store), nullptr, &forget_older_lists,
                                                       pending.release());
}

void add_stored_or_compile(GObject* store, GAsyncResult* result, gpointer pending_data) {
    auto pending = take(pending_data);
    GError* error = nullptr;
    const Filter filter{webkit_user_content_filter_store_load_finish(as_store(store), result, &error)};
    if (filter) {
        add(*pending, filter.get());
        return;
    }
    // Not stored yet, or stored by an engine whose format differs: compile the rules again.
    const OwnedError not_loaded{error};
    compile(as_store(store), std::move(pending), &added_compiled);
}

}  // namespace

void add_load_rules(WebKitUserContentManager* content, std::string_view rules, RuleStores stores, RulesAdded added) {
    const auto store = adopt(webkit_user_content_filter_store_new(stores.preferred.c_str()));
    auto pending = std::make_unique<Pending>(Pending{
        .content = ref(content),
        .rules = std::string{rules},
        .name = stored_rules_name(rules),
        .stores = std::move(stores),
        .added = std::move(added),
        .preferred_failure = {},
    });
    const std::string name = pending->name;
    webkit_user_content_filter_store_load(store.get(), name.c_str(), nullptr, &add_stored_or_compile,
                                          pending.release());
}

}  // namespace vimora::shell::gtk
