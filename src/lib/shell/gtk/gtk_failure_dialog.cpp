/*
 * Shows one error dialog at a time and tells the caller when it is gone. The button, the close
 * control and close() all end in the widget's destroy signal, whose handler clears the pointer and
 * runs the stored callback.
 */
#include "gtk_failure_dialog.hpp"

#include <string>
#include <utility>

namespace vimora::shell::gtk {

FailureDialog::~FailureDialog() {
    // Going with its owner, not dismissed by anyone: nobody is told.
    destroyed_.disconnect();
    if (dialog_ != nullptr) gtk_widget_destroy(dialog_);
}

void FailureDialog::show(const FailureMessage& message, std::string_view window_title, std::function<void()> closed) {
    // While a dialog is up, a second call changes nothing and its `closed` never runs.
    if (dialog_ != nullptr) return;
    closed_ = std::move(closed);
    // GTK reads this argument as a printf format, so a title containing a percent sign must go
    // through "%s".
    dialog_ = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                     message.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_), "%s", message.detail.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog_), std::string{failure_message_dismiss}.c_str(), GTK_RESPONSE_CLOSE);
    gtk_window_set_title(GTK_WINDOW(dialog_), std::string{window_title}.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog_), GTK_WIN_POS_CENTER);
    attach(GTK_DIALOG(dialog_), signals::response,
           [](GtkDialog* dialog, gint) { gtk_widget_destroy(GTK_WIDGET(dialog)); });
    destroyed_ = connect(dialog_, signals::destroy, [this](GtkWidget*) {
        dialog_ = nullptr;
        // Emptying the member first means the callback runs at most once.
        if (auto then = std::exchange(closed_, nullptr)) then();
    });
    gtk_widget_show(dialog_);
}

void FailureDialog::present() {
    if (dialog_ != nullptr) gtk_window_present(GTK_WINDOW(dialog_));
}

void FailureDialog::close() {
    if (dialog_ != nullptr) gtk_widget_destroy(dialog_);
}

}  // namespace vimora::shell::gtk
