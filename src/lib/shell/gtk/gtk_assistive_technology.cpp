#include "gtk_assistive_technology.hpp"

#include "gtk_handles.hpp"

namespace vimora::shell::gtk {

namespace {

// A launcher that does not answer within this is taken as absent: the window must not wait on it.
constexpr int answer_limit_ms = 500;

bool flag(GVariant* properties, const char* name) {
    gboolean on = FALSE;
    return g_variant_lookup(properties, name, "b", &on) && on;
}

}  // namespace

bool assistive_technology_on(GDBusConnection* session) {
    if (session == nullptr) return false;
    const Variant reply{
        g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                    "GetAll", g_variant_new("(s)", "org.a11y.Status"), G_VARIANT_TYPE("(a{sv})"),
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, answer_limit_ms, nullptr, nullptr)};
    if (!reply) return false;
    const Variant properties{g_variant_get_child_value(reply.get(), 0)};
    return flag(properties.get(), "IsEnabled") || flag(properties.get(), "ScreenReaderEnabled");
}

}  // namespace vimora::shell::gtk
