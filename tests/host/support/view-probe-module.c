/* A GTK module for the real-host suites, loaded into the release build through GTK_MODULES, that
 * lets a test look into the program's web view without the automation build. The program itself
 * is not changed; nothing happens unless VIMORA_TEST_PROBE_DIR names a folder:
 *
 *   <dir>/in-<n>.js      a function body the test writes (n = 1, 2, ...). The module runs it in the
 *                        page's own world as an async function and writes the outcome to
 *   <dir>/out-<n>.json   {"value": <JSON of the result>} or {"error": "<message>"}.
 *   <dir>/events         one line per event: "load-started <uri> <ms> ms after the view was placed",
 *                        "load-finished <uri>", "context-menu offered <actions>"
 *                        (the engine's menu before the program saw it), "context-menu shown
 *                        <actions>" (what the program left to show; the module then shows nothing
 *                        itself, so no popup grabs the test's pointer, unless
 *                        VIMORA_TEST_SHOW_MENUS is set), "web-view <n>" when the
 *                        module takes on a new view, "download-started <uri>" and then
 *                        "download-finished <file>" or "download-failed <message>", "print offered"
 *                        (the page asked to print, before the program saw it) and "print shown" (the
 *                        program let the engine go on to its print dialog; the module then stops it,
 *                        so no dialog opens either way), "inspector open-window" or "inspector attach"
 *                        (the engine is about to show its developer tools).
 *
 *   <dir>/act-<n>.txt    an input the test asks for (n = 1, 2, ...), put through GTK as if it came
 *                        from the display, for sessions that have no input devices of their own (a
 *                        headless compositor has no seat): "click X Y [BUTTON]" presses and
 *                        releases the button (the primary one unless named) at X, Y of the
 *                        view; "key NAME" presses and releases the key of that GDK name in the
 *                        window that has it; "state" does nothing. The module answers in
 *                        <dir>/act-<n>.json {"grab": true|false}: whether a window of the
 *                        program (a list's popup, a menu) holds GTK's grab then.
 *
 * With VIMORA_TEST_EARLY_SCRIPT the module also adds that script to every document at its start,
 * as the first thing that runs in it. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static const gchar* probe_dir;
static WebKitWebView* current_view;
static guint next_request = 1;
static guint views_seen;

static void append_event(const gchar* line) {
    gchar* path = g_build_filename(probe_dir, "events", NULL);
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    g_free(path);
    if (fd < 0) return;
    gchar* text = g_strconcat(line, "\n", NULL);
    ssize_t written = write(fd, text, strlen(text));
    (void)written;
    g_free(text);
    close(fd);
}

static gchar* action_names(WebKitContextMenu* menu) {
    GString* names = g_string_new(NULL);
    GEnumClass* actions = g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION);
    for (GList* node = webkit_context_menu_get_items(menu); node != NULL; node = node->next) {
        WebKitContextMenuItem* item = node->data;
        const gchar* name = "separator";
        if (!webkit_context_menu_item_is_separator(item)) {
            GEnumValue* value = g_enum_get_value(actions, webkit_context_menu_item_get_stock_action(item));
            name = value != NULL ? value->value_nick : "unknown";
        }
        g_string_append_printf(names, "%s%s", names->len ? "," : "", name);
    }
    g_type_class_unref(actions);
    return g_string_free(names, FALSE);
}

static void log_menu(const gchar* what, WebKitContextMenu* menu) {
    gchar* names = action_names(menu);
    gchar* line = g_strdup_printf("context-menu %s %s", what, names);
    append_event(line);
    g_free(line);
    g_free(names);
}

/* Runs before any handler of the signal: the menu as the engine made it. */
static gboolean menu_offered(GSignalInvocationHint* hint, guint n_params, const GValue* params, gpointer data) {
    (void)hint;
    (void)n_params;
    (void)data;
    log_menu("offered", WEBKIT_CONTEXT_MENU(g_value_get_object(&params[1])));
    return TRUE;
}

/* Connected after the program's own handler: reached only when the program lets a menu be shown. */
static gboolean menu_shown(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                           gpointer data) {
    (void)view;
    (void)event;
    (void)hit;
    (void)data;
    log_menu("shown", menu);
    /* With VIMORA_TEST_SHOW_MENUS the engine shows the menu after all, for a test of its grab. */
    return g_getenv("VIMORA_TEST_SHOW_MENUS") == NULL;
}

/* Runs before any handler of the signal: the page's print request reached the view. */
static gboolean print_offered(GSignalInvocationHint* hint, guint n_params, const GValue* params, gpointer data) {
    (void)hint;
    (void)n_params;
    (void)params;
    (void)data;
    append_event("print offered");
    return TRUE;
}

/* Connected after the program's own handler (before the engine's, which opens the dialog): reached only
 * when the program lets the dialog open. */
static gboolean print_shown(WebKitWebView* view, WebKitPrintOperation* operation, gpointer data) {
    (void)view;
    (void)operation;
    (void)data;
    append_event("print shown");
    return TRUE;
}

/* Logs the inspector's request and lets it go on, so the test sees what a user would. */
static gboolean inspector_opens(WebKitWebInspector* inspector, gpointer how) {
    (void)inspector;
    gchar* line = g_strdup_printf("inspector %s", (const gchar*)how);
    append_event(line);
    g_free(line);
    return FALSE;
}

static gint64 view_placed_at;

static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    (void)data;
    if (event == WEBKIT_LOAD_STARTED) {
        gchar* line =
            g_strdup_printf("load-started %s %.1f ms after the view was placed", webkit_web_view_get_uri(view),
                            (double)(g_get_monotonic_time() - view_placed_at) / 1000.0);
        append_event(line);
        g_free(line);
    }
    if (event != WEBKIT_LOAD_FINISHED) return;
    gchar* line = g_strdup_printf("load-finished %s", webkit_web_view_get_uri(view));
    append_event(line);
    g_free(line);
}

static void write_answer(guint request, const gchar* json) {
    gchar* name = g_strdup_printf("out-%u.json", request);
    gchar* path = g_build_filename(probe_dir, name, NULL);
    gchar* partial = g_strconcat(path, ".partial", NULL);
    if (g_file_set_contents(partial, json, -1, NULL)) rename(partial, path);
    g_free(partial);
    g_free(path);
    g_free(name);
}

static void script_done(GObject* view, GAsyncResult* result, gpointer request) {
    GError* error = NULL;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    gchar* json;
    if (value != NULL) {
        gchar* inner = jsc_value_is_undefined(value) ? g_strdup("null") : jsc_value_to_json(value, 0);
        json = g_strdup_printf("{\"value\":%s}", inner != NULL ? inner : "null");
        g_free(inner);
        g_object_unref(value);
    } else {
        gchar* message = g_strescape(error != NULL ? error->message : "unknown error", NULL);
        json = g_strdup_printf("{\"error\":\"%s\"}", message);
        g_free(message);
        g_clear_error(&error);
    }
    write_answer(GPOINTER_TO_UINT(request), json);
    g_free(json);
}

static guint next_action = 1;

static GdkDevice* seat_device(gboolean keyboard) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (seat == NULL) return NULL;
    return keyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat);
}

static void put_through(GdkEvent* event, gboolean keyboard) {
    GdkDevice* device = seat_device(keyboard);
    if (device != NULL) gdk_event_set_device(event, device);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

static void click(double x, double y, guint button) {
    GtkWidget* view = GTK_WIDGET(current_view);
    GdkWindow* window = gtk_widget_get_window(view);
    if (!gtk_widget_get_has_window(view)) {
        GtkAllocation box;
        gtk_widget_get_allocation(view, &box);
        x += box.x;
        y += box.y;
    }
    const GdkEventType types[] = {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE};
    for (size_t i = 0; i < G_N_ELEMENTS(types); i++) {
        GdkEvent* event = gdk_event_new(types[i]);
        event->button.window = g_object_ref(window);
        event->button.send_event = TRUE;
        event->button.time = (guint32)(g_get_monotonic_time() / 1000);
        event->button.x = x;
        event->button.y = y;
        event->button.button = button;
        if (types[i] == GDK_BUTTON_RELEASE) event->button.state = GDK_BUTTON1_MASK << (button - 1);
        gdk_window_get_root_coords(window, (gint)x, (gint)y, NULL, NULL);
        event->button.x_root = x;
        event->button.y_root = y;
        put_through(event, FALSE);
    }
}

static void press_key(const gchar* name) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(current_view));
    GtkWidget* grab = gtk_grab_get_current();
    GtkWidget* target = grab != NULL ? gtk_widget_get_toplevel(grab) : toplevel;
    guint keyval = gdk_keyval_from_name(name);
    GdkKeymapKey* keys = NULL;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count);
    const GdkEventType types[] = {GDK_KEY_PRESS, GDK_KEY_RELEASE};
    for (size_t i = 0; i < G_N_ELEMENTS(types); i++) {
        GdkEvent* event = gdk_event_new(types[i]);
        event->key.window = g_object_ref(gtk_widget_get_window(target));
        event->key.send_event = TRUE;
        event->key.time = (guint32)(g_get_monotonic_time() / 1000);
        event->key.keyval = keyval;
        event->key.hardware_keycode = count > 0 ? (guint16)keys[0].keycode : 0;
        put_through(event, TRUE);
    }
    g_free(keys);
}

static void poll_actions(void) {
    gchar* name = g_strdup_printf("act-%u.txt", next_action);
    gchar* path = g_build_filename(probe_dir, name, NULL);
    gchar* body = NULL;
    if (g_file_get_contents(path, &body, NULL, NULL)) {
        guint action = next_action++;
        unlink(path);
        double x = 0, y = 0;
        guint button = 1;
        gchar key[64] = "";
        if (sscanf(body, "click %lf %lf %u", &x, &y, &button) >= 2)
            click(x, y, button);
        else if (sscanf(body, "key %63s", key) == 1)
            press_key(key);
        gchar* answer_name = g_strdup_printf("act-%u.json", action);
        gchar* answer = g_build_filename(probe_dir, answer_name, NULL);
        gchar* partial = g_strconcat(answer, ".partial", NULL);
        const gchar* json = gtk_grab_get_current() != NULL ? "{\"grab\":true}" : "{\"grab\":false}";
        if (g_file_set_contents(partial, json, -1, NULL)) rename(partial, answer);
        g_free(partial);
        g_free(answer);
        g_free(answer_name);
        g_free(body);
    }
    g_free(path);
    g_free(name);
}

static gboolean poll_requests(gpointer data) {
    (void)data;
    if (current_view == NULL) return G_SOURCE_CONTINUE;
    poll_actions();
    gchar* name = g_strdup_printf("in-%u.js", next_request);
    gchar* path = g_build_filename(probe_dir, name, NULL);
    gchar* body = NULL;
    if (g_file_get_contents(path, &body, NULL, NULL)) {
        guint request = next_request++;
        unlink(path);
        webkit_web_view_call_async_javascript_function(current_view, body, -1, NULL, NULL, NULL, NULL, script_done,
                                                       GUINT_TO_POINTER(request));
        g_free(body);
    }
    g_free(path);
    g_free(name);
    return G_SOURCE_CONTINUE;
}

static void log_download(WebKitDownload* download, const gchar* what, const gchar* detail) {
    (void)download;
    gchar* line = g_strdup_printf("download-%s %s", what, detail != NULL ? detail : "");
    append_event(line);
    g_free(line);
}

static void download_failed(WebKitDownload* download, GError* error, gpointer data) {
    (void)data;
    log_download(download, "failed", error->message);
}

static void download_finished(WebKitDownload* download, gpointer data) {
    (void)data;
    log_download(download, "finished", webkit_download_get_destination(download));
}

/* Runs before the program's own handler: every download the engine starts, and how it ends. */
static gboolean download_started(GSignalInvocationHint* hint, guint n_params, const GValue* params, gpointer data) {
    (void)hint;
    (void)n_params;
    (void)data;
    WebKitDownload* download = WEBKIT_DOWNLOAD(g_value_get_object(&params[1]));
    log_download(download, "started", webkit_uri_request_get_uri(webkit_download_get_request(download)));
    g_signal_connect(download, "failed", G_CALLBACK(download_failed), NULL);
    g_signal_connect(download, "finished", G_CALLBACK(download_finished), NULL);
    return TRUE;
}

/* A view is added to its window before its first load, so the module is in place before that. */
static gboolean view_placed(GSignalInvocationHint* hint, guint n_params, const GValue* params, gpointer data) {
    (void)hint;
    (void)n_params;
    (void)data;
    GObject* widget = g_value_get_object(&params[0]);
    if (!WEBKIT_IS_WEB_VIEW(widget) || gtk_widget_get_parent(GTK_WIDGET(widget)) == NULL) return TRUE;
    WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
    if (view == current_view) return TRUE;
    if (current_view != NULL) g_object_remove_weak_pointer(G_OBJECT(current_view), (gpointer*)&current_view);
    current_view = view;
    view_placed_at = g_get_monotonic_time();
    g_object_add_weak_pointer(G_OBJECT(view), (gpointer*)&current_view);
    g_signal_connect(view, "context-menu", G_CALLBACK(menu_shown), NULL);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
    g_signal_connect(view, "print", G_CALLBACK(print_shown), NULL);
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
    g_signal_connect(inspector, "open-window", G_CALLBACK(inspector_opens), (gpointer) "open-window");
    g_signal_connect(inspector, "attach", G_CALLBACK(inspector_opens), (gpointer) "attach");
    const gchar* early = g_getenv("VIMORA_TEST_EARLY_SCRIPT");
    if (early != NULL) {
        WebKitUserScript* script = webkit_user_script_new(early, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
        webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
        webkit_user_script_unref(script);
    }
    gchar* line = g_strdup_printf("web-view %u", ++views_seen);
    append_event(line);
    g_free(line);
    return TRUE;
}

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv) {
    (void)argc;
    (void)argv;
    probe_dir = g_getenv("VIMORA_TEST_PROBE_DIR");
    if (probe_dir == NULL) return;
    /* The module is initialised before any widget exists, so the classes must be made first. */
    gpointer widget_class = g_type_class_ref(GTK_TYPE_WIDGET);
    gpointer view_class = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
    g_signal_add_emission_hook(g_signal_lookup("parent-set", GTK_TYPE_WIDGET), 0, view_placed, NULL, NULL);
    g_signal_add_emission_hook(g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW), 0, menu_offered, NULL, NULL);
    g_signal_add_emission_hook(g_signal_lookup("print", WEBKIT_TYPE_WEB_VIEW), 0, print_offered, NULL, NULL);
    gpointer context_class = g_type_class_ref(WEBKIT_TYPE_WEB_CONTEXT);
    g_signal_add_emission_hook(g_signal_lookup("download-started", WEBKIT_TYPE_WEB_CONTEXT), 0, download_started, NULL,
                               NULL);
    (void)context_class;
    g_timeout_add(20, poll_requests, NULL);
    (void)widget_class;
    (void)view_class;
}
