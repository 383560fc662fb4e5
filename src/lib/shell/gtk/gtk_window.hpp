// The native window `main` with its one web view.
#pragma once

#include "gtk_handles.hpp"
#include "gtk_signal.hpp"
#include "shell/shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vimora::shell::gtk {

class MainWindow final : public Window {
public:
    // Builds the window from its configuration around `view` (whose floating reference it sinks)
    // and adds it to `app`. `gone` runs once the native window has been destroyed, however that
    // came about.
    MainWindow(GtkApplication* app, const WindowConfig& config, std::span<const std::uint8_t, window_icon_bytes> icon,
               WebKitWebView* view, std::function<void()> gone);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    [[nodiscard]] std::string_view label() const override { return label_; }
    [[nodiscard]] std::optional<Error> set_title(std::string_view title) override;
    [[nodiscard]] std::optional<Error> evaluate_script(std::string_view script) override;
    void close() override;

    void show();
    void present();
    // Destroys the native window at once, without the close request's round trip.
    void destroy();

    [[nodiscard]] bool exists() const { return window_ != nullptr; }
    // nullptr once the window is gone.
    [[nodiscard]] WebKitWebView* view() const { return view_; }
    // The address of the document shown, empty once the window is gone.
    [[nodiscard]] std::string document_url() const;

private:
    static void on_storage_fenced(GObject* view, GAsyncResult* result, gpointer self);
    static gboolean on_fence_bound(gpointer self);
    void finish_close();
    void on_destroyed();
    void on_load_changed(WebKitLoadEvent event);

    std::string label_;
    GtkWindow* window_ = nullptr;  // owned by GTK as a toplevel; cleared when destroyed
    WebKitWebView* view_ = nullptr;
    // Once a close is asked: the wait for the page's writes, cancelled if the window goes first,
    // and the timeout that stops it.
    Object<GCancellable> fence_;
    guint fence_bound_ = 0;
    std::function<void()> gone_;
    // Until the view's first document commits, scripts wait here for it.
    bool waiting_for_first_commit_ = true;
    std::vector<std::string> scripts_for_first_document_;
    Connection destroyed_;
    Connection delete_request_;
    Connection first_commit_;
};

}  // namespace vimora::shell::gtk
