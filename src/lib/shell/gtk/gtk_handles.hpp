// Owning handles for GLib, GObject and WebKit values: one unique pointer per kind of release.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace vimora::shell::gtk {

template <auto Release>
struct ReleaseWith {
    template <class T>
    void operator()(T* handle) const {
        Release(handle);
    }
};

// A reference to a GObject (window widgets excepted: GTK owns toplevels until destroyed).
template <class T>
using Object = std::unique_ptr<T, ReleaseWith<&g_object_unref>>;

using String = std::unique_ptr<gchar, ReleaseWith<&g_free>>;
using Bytes = std::unique_ptr<GBytes, ReleaseWith<&g_bytes_unref>>;
using OwnedError = std::unique_ptr<GError, ReleaseWith<&g_error_free>>;
using Variant = std::unique_ptr<GVariant, ReleaseWith<&g_variant_unref>>;

// Takes over a reference the caller already holds, as returned by the *_new functions.
template <class T>
Object<T> adopt(T* handle) {
    return Object<T>{handle};
}

// Takes a reference of its own to an object someone else holds (a borrowed pointer), for as long
// as the handle lives.
template <class T>
Object<T> ref(T* handle) {
    return Object<T>{static_cast<T*>(g_object_ref(handle))};
}

}  // namespace vimora::shell::gtk
