#include "gtk_dropped_addresses.hpp"

#include "dropped_addresses.hpp"
#include "gtk_handles.hpp"
#include "gtk_signal.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <string_view>

namespace vimora::shell::gtk {

namespace {

using SelectionData = std::unique_ptr<GtkSelectionData, ReleaseWith<&gtk_selection_data_free>>;

bool carries_addresses(GdkAtom target) {
    return target == gdk_atom_intern_static_string("text/uri-list") ||
           target == gdk_atom_intern_static_string("_NETSCAPE_URL");
}

// Runs before the view's own handler. The data belongs to GTK, which frees it after the signal,
// so the view is handed an emptied copy instead and the original emission goes no further.
void on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint info,
                           guint time) {
    if (!carries_addresses(gtk_selection_data_get_target(data))) return;
    const gint length = gtk_selection_data_get_length(data);
    const guchar* bytes = gtk_selection_data_get_data(data);
    if (length <= 0 || bytes == nullptr) return;  // also the emptied copy, on its way through here
    if (!holds_script_address({reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)})) return;
    const SelectionData emptied{gtk_selection_data_copy(data)};
    static constexpr guchar nothing[] = "";
    gtk_selection_data_set(emptied.get(), gtk_selection_data_get_data_type(data), 8, nothing, 0);
    g_signal_stop_emission_by_name(view, "drag-data-received");
    g_signal_emit_by_name(view, "drag-data-received", context, x, y, emptied.get(), info, time);
}

}  // namespace

void refuse_dropped_scripts(WebKitWebView* view) {
    attach(GTK_WIDGET(view), signals::drag_data_received, &on_drag_data_received);
}

}  // namespace vimora::shell::gtk
