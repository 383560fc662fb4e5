#include "gtk_web_engine.hpp"

#include "gtk_app_menu.hpp"
#include "gtk_dropped_addresses.hpp"
#include "gtk_scheme.hpp"
#include "gtk_signal.hpp"
#include "private_origin.hpp"
#include "shell/linux/linux_private_folder.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace vimora::shell::gtk {

namespace {

gboolean decide_policy(const PrivateOrigin& origin, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            // Links, dropped files and scripted navigations alike: the document stays the
            // application's.
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (uri != nullptr && is_private_origin_url(origin.origin, uri)) return FALSE;
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        default:
            return FALSE;
    }
}

gboolean deny_permission(WebKitWebView*, WebKitPermissionRequest* request) {
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean report_permission_denied(WebKitWebView*, WebKitPermissionStateQuery* query) {
    webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
}

// Print dialogs and full screen belong to a browser; the page asks for neither on its own. (Full
// screen is also off in the settings; this covers any request that does not go by them.)
gboolean refuse_full_screen(WebKitWebView*) { return TRUE; }
gboolean refuse_print(WebKitWebView*, WebKitPrintOperation*) { return TRUE; }

// Nothing of the application is a file to save; without this a link's download would land in
// the user's download folder.
void cancel_download(WebKitWebContext*, WebKitDownload* download) { webkit_download_cancel(download); }

using FeatureList = std::unique_ptr<WebKitFeatureList, ReleaseWith<&webkit_feature_list_unref>>;

// Lets the page render its endless decoration at a rate of its own choosing (Animation.frameRate):
// in software rendering every frame costs CPU, and a blinking dot would otherwise be painted at the
// display's rate all day. Off by default in this engine; an engine without it simply leaves the
// page at the full rate.
void allow_custom_animation_frame_rates(WebKitSettings* settings) {
    const FeatureList features{webkit_settings_get_all_features()};
    for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
        if (std::string_view{webkit_feature_get_identifier(feature)} == "WebAnimationsCustomFrameRate") {
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
            return;
        }
    }
}

}  // namespace

ProfileFolders prepare_profile(const ApplicationContext& context, const std::filesystem::path& cache) {
    const std::string id{context.config.identity.identifier};
    const String data_dir{g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr)};

    // The profile holds health data (the emergency contact, the risk result, the schedule): only its
    // owner may read it. A folder that cannot hold it ends the start here, before a page could take a
    // save that would be lost.
    make_private_folder(data_dir.get());
    make_private_folder(cache);
    return {data_dir.get(), cache};
}

WebEngine create_web_engine(const ApplicationContext& context, const ProfileFolders& folders, bool sandboxed) {
    WebEngine engine;
    engine.data_manager = adopt(webkit_website_data_manager_new(
        "base-data-directory", folders.data.c_str(), "base-cache-directory", folders.cache.c_str(), nullptr));
    engine.context = adopt(webkit_web_context_new_with_website_data_manager(engine.data_manager.get()));
    // The page process then sees none of the person's files, the profile included: the documents
    // come from this process's memory and page storage is kept by the network helper. It must be
    // set before the context starts its first page process.
    webkit_web_context_set_sandbox_enabled(engine.context.get(), sandboxed ? TRUE : FALSE);
    // One document with inline style and script: memory caches would only cost memory.
    webkit_web_context_set_cache_model(engine.context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    serve_private_origin(engine.context.get(), context.config.origin.scheme, context.documents);
    attach(engine.context.get(), signals::download_started, &cancel_download);
    engine.rule_store_dir.reset(g_build_filename(folders.cache.c_str(), "content-rules", nullptr));
    return engine;
}

WebKitWebView* create_web_view(WebKitWebContext* engine, WebKitUserContentManager* content, const PrivateOrigin& origin,
                               bool controlled_by_automation) {
    auto settings = adopt(webkit_settings_new());
    // Measured here: software rendering paints the first frame sooner and uses less memory.
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    // The documents are UTF-8 whether or not they say so.
    webkit_settings_set_default_charset(settings.get(), "utf-8");
    allow_custom_animation_frame_rates(settings.get());
    if (controlled_by_automation) webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
    // An application window has no full-screen mode: requests fail in the page, which knows then.
    webkit_settings_set_enable_fullscreen(settings.get(), FALSE);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine, "user-content-manager",
                                              content, "settings", settings.get(), "is-controlled-by-automation",
                                              controlled_by_automation ? TRUE : FALSE, nullptr));
    // The origin's texts are the configuration's own, which lives as long as the program.
    attach(view, signals::decide_policy,
           [origin](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
               return decide_policy(origin, decision, type);
           });
    attach(view, signals::permission_request, &deny_permission);
    attach(view, signals::query_permission_state, &report_permission_denied);
    attach(view, signals::print, &refuse_print);
    attach(view, signals::enter_fullscreen, &refuse_full_screen);
    offer_app_menu_only(view);
    refuse_dropped_scripts(view);
    return view;
}

}  // namespace vimora::shell::gtk
