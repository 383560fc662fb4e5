/* A GTK module for the real-host suites, loaded into the program under test through GTK_MODULES.
 *
 * The window cannot be narrower than 800 pixels, so a 768-pixel viewport is out of reach at the
 * normal scale. Page zoom is the engine's own way to change how many CSS pixels the window holds:
 * at a zoom of 2 a window 1536 pixels wide is a viewport of exactly 768 CSS pixels, and 1538 is 769.
 * This module gives every web view the zoom named by VIMORA_TEST_ZOOM as it is mapped; the program
 * itself is not changed. */
#include <gtk/gtk.h>

static gdouble page_zoom = 1.0;

static gboolean zoom_web_view(GSignalInvocationHint* hint, guint n_params, const GValue* params, gpointer data) {
    (void)hint;
    (void)n_params;
    (void)data;
    GObject* widget = g_value_get_object(&params[0]);
    /* Only a WebKitWebView has this property; nothing else is touched. */
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(widget), "zoom-level") != NULL)
        g_object_set(widget, "zoom-level", page_zoom, NULL);
    return TRUE;
}

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv) {
    (void)argc;
    (void)argv;
    const gchar* wanted = g_getenv("VIMORA_TEST_ZOOM");
    if (wanted == NULL) return;
    page_zoom = g_ascii_strtod(wanted, NULL);
    /* The module is initialised before any widget exists, so the class must be made first. */
    gpointer widget_class = g_type_class_ref(GTK_TYPE_WIDGET);
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, zoom_web_view, NULL, NULL);
    g_type_class_unref(widget_class);
}
