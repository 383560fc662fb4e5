// The native message that tells a person why the program ends: standard error is nowhere to be
// seen when it was started from the desktop's menu.
#pragma once

#include "gtk_signal.hpp"
#include "shell/lifecycle.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <string_view>

namespace vimora::shell::gtk {

class FailureDialog {
public:
    FailureDialog() = default;
    ~FailureDialog();
    FailureDialog(const FailureDialog&) = delete;
    FailureDialog& operator=(const FailureDialog&) = delete;

    // A centred dialog titled `window_title` with the message and one button to dismiss it;
    // `closed` runs once it is gone, however that came about (the button, the close control, close()).
    void show(const FailureMessage& message, std::string_view window_title, std::function<void()> closed);
    void present();
    void close();

private:
    GtkWidget* dialog_ = nullptr;  // a toplevel: GTK owns it until destroyed
    std::function<void()> closed_;
    Connection destroyed_;
};

}  // namespace vimora::shell::gtk
