/* Loaded into the program under test with LD_PRELOAD by the real-host suites.
 *
 * The host hands scripts to its web view with webkit_web_view_evaluate_javascript and asks for no
 * answer. This library stands in front of that function: each such script still goes to the
 * engine unchanged, followed by a second one that reads the document's address, and when both
 * have ended one line goes to standard error, telling where the script ran and how it ended:
 *   vimora-probe: ran in <address>: ok
 *   vimora-probe: ran in <address>: error <message>
 * Scripts that carry a callback of their own pass through untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

typedef void (*EvaluateFunction)(WebKitWebView*, const char*, gssize, const char*, const char*, GCancellable*,
                                 GAsyncReadyCallback, gpointer);

static EvaluateFunction real_evaluate(void) {
    static EvaluateFunction real = NULL;
    if (real == NULL) real = (EvaluateFunction)dlsym(RTLD_NEXT, "webkit_web_view_evaluate_javascript");
    return real;
}

typedef struct {
    gchar* outcome; /* of the host's script */
    gchar* address; /* of the document it ran in */
    int pending;
} Probe;

static void report_when_both_ended(Probe* probe) {
    if (--probe->pending > 0) return;
    fprintf(stderr, "vimora-probe: ran in %s: %s\n", probe->address, probe->outcome);
    fflush(stderr);
    g_free(probe->outcome);
    g_free(probe->address);
    g_free(probe);
}

static gchar* finish(GObject* view, GAsyncResult* result, gboolean as_outcome) {
    GError* error = NULL;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    gchar* text;
    if (error != NULL)
        text = g_strdup_printf("error %s", error->message);
    else
        text = as_outcome ? g_strdup("ok") : jsc_value_to_string(value);
    if (value != NULL) g_object_unref(value);
    g_clear_error(&error);
    return text;
}

static void script_ended(GObject* view, GAsyncResult* result, gpointer data) {
    Probe* probe = data;
    probe->outcome = finish(view, result, TRUE);
    report_when_both_ended(probe);
}

static void address_read(GObject* view, GAsyncResult* result, gpointer data) {
    Probe* probe = data;
    probe->address = finish(view, result, FALSE);
    report_when_both_ended(probe);
}

void webkit_web_view_evaluate_javascript(WebKitWebView* view, const char* script, gssize length, const char* world,
                                         const char* source_uri, GCancellable* cancellable,
                                         GAsyncReadyCallback callback, gpointer user_data) {
    if (callback != NULL) {
        real_evaluate()(view, script, length, world, source_uri, cancellable, callback, user_data);
        return;
    }
    Probe* probe = g_new0(Probe, 1);
    probe->pending = 2;
    real_evaluate()(view, script, length, world, source_uri, cancellable, script_ended, probe);
    /* Queued right behind it, so it runs in the same document: a navigation the script starts
     * replaces the document only later. */
    real_evaluate()(view, "location.href", -1, world, NULL, NULL, address_read, probe);
}
