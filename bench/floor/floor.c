// The engine floor: the least a GTK 3 + WebKitGTK program must do to show the application document.
// One window of the application's size, one web view, one custom scheme answering every request
// with the document's bytes straight from memory, a persistent profile like the real host's — and
// nothing else: no store, no decompression, no page bridge, no setup hook, no policies.
//
// usage: vimora-bench-floor [--accel never|always|on-demand] [--document FILE] [--feature NAME]...
//                           [--no-feature NAME]... [--cache-model MODEL]
//   --accel     hardware-acceleration policy of the web view (default: never, the cheapest here)
//   --document  serve FILE instead of the compiled-in document (for experiments on the page)
//   --feature   turn on one of the engine's optional features by its identifier (experiments)
//   --no-feature  turn one off
//   --cache-model document-viewer|document-browser|web-browser  the context's cache model (experiments)
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

extern const unsigned char floor_document[];
extern const size_t floor_document_size;

static void serve(WebKitURISchemeRequest* request, gpointer user_data) {
    GBytes* document = user_data;
    GInputStream* stream = g_memory_input_stream_new_from_bytes(document);
    webkit_uri_scheme_request_finish(request, stream, (gint64)g_bytes_get_size(document), "text/html");
    g_object_unref(stream);
}

static gboolean parse_accel(const char* name, WebKitHardwareAccelerationPolicy* out) {
    if (!strcmp(name, "never"))
        *out = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    else if (!strcmp(name, "always"))
        *out = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    else if (!strcmp(name, "on-demand"))
        *out = WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
    else
        return FALSE;
    return TRUE;
}

int main(int argc, char** argv) {
    WebKitHardwareAccelerationPolicy accel = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    GPtrArray *features = g_ptr_array_new(), *off_features = g_ptr_array_new();
    const char* cache_model = NULL;
    GBytes* document = g_bytes_new_static(floor_document, floor_document_size);
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--accel") && parse_accel(argv[i + 1], &accel)) continue;
        if (!strcmp(argv[i], "--document")) {
            gchar* bytes;
            gsize size;
            if (!g_file_get_contents(argv[i + 1], &bytes, &size, NULL)) return 2;
            g_bytes_unref(document);
            document = g_bytes_new_take(bytes, size);
            continue;
        }
        if (!strcmp(argv[i], "--cache-model")) {
            cache_model = argv[i + 1];
            continue;
        }
        if (!strcmp(argv[i], "--feature")) {
            g_ptr_array_add(features, argv[i + 1]);
            continue;
        }
        if (!strcmp(argv[i], "--no-feature")) {
            g_ptr_array_add(off_features, argv[i + 1]);
            continue;
        }
        fprintf(stderr,
                "usage: vimora-bench-floor [--accel never|always|on-demand] [--document FILE] "
                "[--feature NAME]... [--no-feature NAME]... [--cache-model MODEL]\n");
        return 2;
    }

    gtk_init(&argc, &argv);
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), "vimora-bench-floor", NULL);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), "vimora-bench-floor", NULL);
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, NULL);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    webkit_web_context_register_uri_scheme(context, "floor", serve, document, NULL);
    if (cache_model) {
        if (!strcmp(cache_model, "document-viewer"))
            webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        else if (!strcmp(cache_model, "document-browser"))
            webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
        else if (!strcmp(cache_model, "web-browser"))
            webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
        else
            return 2;
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, accel);
    WebKitFeatureList* all = webkit_settings_get_all_features();
    GPtrArray* lists[2] = {off_features, features};
    for (int enable = 0; enable < 2; enable++) {
        for (guint f = 0; f < lists[enable]->len; f++) {
            gboolean found = FALSE;
            for (gsize k = 0; k < webkit_feature_list_get_length(all); k++) {
                WebKitFeature* feature = webkit_feature_list_get(all, k);
                if (strcmp(webkit_feature_get_identifier(feature), g_ptr_array_index(lists[enable], f))) continue;
                webkit_settings_set_feature_enabled(settings, feature, enable);
                found = TRUE;
            }
            if (!found) {
                fprintf(stderr, "floor: no engine feature '%s'\n", (const char*)g_ptr_array_index(lists[enable], f));
                return 2;
            }
        }
    }
    webkit_feature_list_unref(all);
    g_ptr_array_unref(features);
    g_ptr_array_unref(off_features);
    GtkWidget* view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://app/app.html");
    gtk_widget_show_all(window);
    gtk_main();

    g_object_unref(settings);
    g_object_unref(context);
    g_object_unref(data);
    g_free(cache_dir);
    g_free(data_dir);
    g_bytes_unref(document);
    return 0;
}
