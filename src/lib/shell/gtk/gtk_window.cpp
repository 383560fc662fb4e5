#include "gtk_window.hpp"

#include "gtk_handles.hpp"

#include <string>
#include <utility>

namespace vimora::shell::gtk {

namespace {

void set_icon(GtkWindow* window, std::span<const std::uint8_t, window_icon_bytes> icon) {
    constexpr int side = static_cast<int>(window_icon_side);
    // The bytes are static, so the pixbuf may borrow them.
    auto pixbuf = adopt(
        gdk_pixbuf_new_from_data(icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, side, side, side * 4, nullptr, nullptr));
    gtk_window_set_icon(window, pixbuf.get());
}

Error gone() { return Error{"the window no longer exists"}; }

GdkRGBA to_rgba(Rgb colour) {
    constexpr double full = 255.0;
    return GdkRGBA{.red = colour.red / full, .green = colour.green / full, .blue = colour.blue / full, .alpha = 1.0};
}

// Until the page's first frame the window would show the toolkit theme's window colour, then the
// engine's empty white frames: a light flash before a dark page. The engine and this window's
// style are given the page's own background instead (dialogs keep the theme). Both are drawn by
// GTK, inside the window's content, on every backend.
//
// Under X11 the display server itself fills the native window, when it maps or grows it, before
// GTK has drawn anything; unless a compositing window manager waits for GTK's first frame, that
// fill is what shows for a moment (black, on a bare X server, without a colour of its own). There
// the native window takes the page's colour as well; a window manager's frame lies outside it.
// Where GTK draws the decorations itself with a shadow (Wayland always, X11 on
// request), the native window also holds the transparent shadow margin around the window, and
// its background would fill that margin as a band of the page's colour; the server-side fill it
// stands for does not exist under Wayland, where nothing is shown before the first buffer GTK
// draws. So the native window keeps no background of its own when GTK draws a shadow.
void paint_background(GtkWindow* window, WebKitWebView* view, Rgb colour) {
    const GdkRGBA rgba = to_rgba(colour);
    webkit_web_view_set_background_color(view, &rgba);
    const String value{gdk_rgba_to_string(&rgba)};
    const std::string rule = std::string{"window { background-color: "} + value.get() + "; }";
    auto style = adopt(gtk_css_provider_new());
    GtkStyleContext* context = gtk_widget_get_style_context(GTK_WIDGET(window));
    if (gtk_css_provider_load_from_data(style.get(), rule.c_str(), -1, nullptr) != FALSE)
        gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(style.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // GTK decides while realizing whether it draws the decorations, and marks the window so.
    gtk_widget_realize(GTK_WIDGET(window));
    if (gtk_style_context_has_class(context, GTK_STYLE_CLASS_CSD) != FALSE) return;
    // Deprecated because GTK 3 draws every background itself; this one is the display server's,
    // from before that first drawing, which nothing else sets.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(GTK_WIDGET(window)), &rgba);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace

MainWindow::MainWindow(GtkApplication* app, const WindowConfig& config,
                       std::span<const std::uint8_t, window_icon_bytes> icon, WebKitWebView* view,
                       std::function<void()> gone)
    : label_(config.label),
      window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      view_(view),
      gone_(std::move(gone)) {
    gtk_window_set_application(window_, app);
    gtk_window_set_title(window_, std::string{config.title}.c_str());
    gtk_window_set_default_size(window_, config.width, config.height);
    GdkGeometry minimum{};
    minimum.min_width = config.min_width;
    minimum.min_height = config.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window_, config.resizable);
    gtk_window_set_decorated(window_, config.decorated);
    if (config.centered) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    // The icon also by its theme name (the program name, which the installed icons carry) for
    // whoever asks the window for it. Named first: naming clears the image, which stays the icon
    // the window shows (_NET_WM_ICON), installed or not.
    gtk_window_set_icon_name(window_, g_get_prgname());
    set_icon(window_, icon);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    paint_background(window_, view_, config.background);
    destroyed_ = connect(GTK_WIDGET(window_), signals::destroy, [this](GtkWidget*) { on_destroyed(); });
    // The close control takes the same way out as every other close: after the page's writes.
    delete_request_ = connect(GTK_WIDGET(window_), signals::delete_event, [this](GtkWidget*, GdkEvent*) {
        close();
        return TRUE;
    });
    first_commit_ = connect(view_, signals::load_changed,
                            [this](WebKitWebView*, WebKitLoadEvent event) { on_load_changed(event); });
}

MainWindow::~MainWindow() {
    if (fence_bound_ != 0) g_source_remove(fence_bound_);
    if (fence_) g_cancellable_cancel(fence_.get());
    destroy();
}

void MainWindow::on_destroyed() {
    // The view still exists here: the window destroys its children after this handler.
    first_commit_.disconnect();
    waiting_for_first_commit_ = false;
    scripts_for_first_document_.clear();
    window_ = nullptr;
    view_ = nullptr;
    if (gone_) gone_();
}

std::optional<Error> MainWindow::set_title(std::string_view title) {
    if (window_ == nullptr) return gone();
    gtk_window_set_title(window_, std::string{title}.c_str());
    return std::nullopt;
}

void MainWindow::on_load_changed(WebKitLoadEvent event) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // The first document has arrived: what waited for it runs now, in the order handed over.
    waiting_for_first_commit_ = false;
    for (const std::string& script : std::exchange(scripts_for_first_document_, {})) (void)evaluate_script(script);
    first_commit_.disconnect();  // last: this handler's own state goes with it
}

std::optional<Error> MainWindow::evaluate_script(std::string_view script) {
    if (view_ == nullptr) return gone();
    // Until the first document commits, the view holds the engine's initial about:blank, where a
    // relative address such as the redirect's "./app.html" cannot resolve and only throws.
    if (waiting_for_first_commit_) {
        scripts_for_first_document_.emplace_back(script);
        return std::nullopt;
    }
    // Fire and forget: whatever the script throws stays in the page.
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return std::nullopt;
}

// The page's last saves must reach the engine's storage before the window goes. A write leaves the
// page process at once, straight to the network helper; the close goes by this process, which then
// ends the helper's session. A helper that is slow to read its messages (a loaded machine) can take
// the session's end first and drop the write: a fast quit lost the setting saved last. A request
// of the page to the same helper's storage, sent after the writes, is answered only once the
// writes before it have been handled (the helper takes a page's storage requests in order), so the
// window is destroyed when the page has its answer, or after a bound if the helper does not answer
// at all. Asking for the names of the page's databases makes no database: the engine only notes the
// page's origin once, in a 40-byte file of the profile's storage folder. An isolated world, so that
// nothing of the page's script stands in the way.
constexpr const char* storage_fence = "return indexedDB.databases().then(() => true, () => false);";
constexpr const char* fence_world = "vimora-close";
constexpr guint fence_bound_ms = 2000;

// A close this program orders (the page's request, an ending signal, a failure, the close control)
// is not a request the toolkit may refuse. gtk_window_close would only queue a delete event, as the
// close control does, and GTK drops that event while another window of this program holds the
// grab: a list's popup or a context menu open at that moment would keep the window, and with it
// the program, for good (a second request would find the first one pending). The window is
// destroyed here instead, and the popup goes with the view; never at once, as the close may be
// asked inside one of the view's own signals.
void MainWindow::close() {
    if (window_ == nullptr || fence_) return;
    fence_ = adopt(g_cancellable_new());
    fence_bound_ = g_timeout_add(fence_bound_ms, &MainWindow::on_fence_bound, this);
    webkit_web_view_call_async_javascript_function(view_, storage_fence, -1, nullptr, fence_world, nullptr,
                                                   fence_.get(), &MainWindow::on_storage_fenced, this);
}

void MainWindow::on_storage_fenced(GObject* view, GAsyncResult* result, gpointer self) {
    GError* raw = nullptr;
    auto answer = adopt(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw));
    const OwnedError error{raw};
    // Cancelled: the window, and with it `self`, may be gone already.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    // An answer or a failure (no page process, say): either way nothing more will come.
    static_cast<MainWindow*>(self)->finish_close();
}

gboolean MainWindow::on_fence_bound(gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    window->fence_bound_ = 0;
    window->finish_close();
    return G_SOURCE_REMOVE;
}

void MainWindow::finish_close() {
    if (fence_bound_ != 0) g_source_remove(std::exchange(fence_bound_, 0));
    if (fence_) g_cancellable_cancel(std::exchange(fence_, {}).get());
    destroy();
}

void MainWindow::show() {
    if (window_ != nullptr) gtk_widget_show_all(GTK_WIDGET(window_));
}

void MainWindow::present() {
    if (window_ != nullptr) gtk_window_present(window_);
}

void MainWindow::destroy() {
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));  // clears window_ and view_
}

std::string MainWindow::document_url() const {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    return uri != nullptr ? std::string{uri} : std::string{};
}

}  // namespace vimora::shell::gtk
