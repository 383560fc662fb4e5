// shell::run on GTK 3 and WebKitGTK: one GtkApplication, one window, and an orderly way out.
#include "shell.hpp"

#include "../private_origin.hpp"
#include "gtk_handles.hpp"
#include "gtk_load_rules.hpp"
#include "gtk_page_bridge.hpp"
#include "gtk_signal.hpp"
#include "gtk_web_engine.hpp"
#include "gtk_window.hpp"
#include "linux_child_processes.hpp"
#include "linux_ending_signals.hpp"
#include "linux_temporary_folder.hpp"
#ifdef VIMORA_AUTOMATION
#include "gtk_automation.hpp"
#endif

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vimora::shell {

namespace {

#ifdef VIMORA_AUTOMATION
constexpr bool automation_build = true;
#else
constexpr bool automation_build = false;
#endif

// Long enough for the engine's helpers to write out page storage on a loaded machine (measured:
// usually gone already when idle; still running and gone within ~0.1 s with both cores busy;
// up to ~0.7 s seen elsewhere), short enough never to hang an exit.
constexpr std::chrono::milliseconds helper_exit_limit{3000};
constexpr std::chrono::milliseconds helper_poll_interval{10};

// A page process that keeps dying is not helped by loading the page again.
constexpr std::size_t page_process_end_limit = 3;
constexpr std::chrono::seconds page_process_end_window{60};

constexpr const char* given_up_title = "Aroven Vimora 无法继续运行";
constexpr const char* given_up_detail = "页面在一分钟内多次意外停止，程序将关闭。请稍后重新打开。";
constexpr const char* given_up_close = "关闭";

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "it crashed or was killed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "it exceeded its memory limit";
        default:
            return "it was terminated";
    }
}

// WebKit opens any view to remote developer tools over TCP when these are set, whatever the
// view's settings say. Only the automation build, which WebKitWebDriver reaches that way, keeps
// them. Changing the environment is safe only while no other thread can read it, and WebKit's
// allocator starts a thread of its own as the library loads, before main; so this runs from the
// executable's pre-initialisation, ahead of every library's constructor. The C library's
// `environ` is not set yet at that point: the entries are removed from the process's own array,
// in place, which is where it will point.
constexpr std::string_view inspector_servers[] = {"WEBKIT_INSPECTOR_SERVER=", "WEBKIT_INSPECTOR_HTTP_SERVER="};

void forget_inspector_servers(int, char**, char** environment) {
    if constexpr (automation_build) return;
    if (environment == nullptr) return;
    char** kept = environment;
    for (char** entry = environment; *entry != nullptr; ++entry) {
        const std::string_view text{*entry};
        if (std::ranges::none_of(inspector_servers, [text](std::string_view name) { return text.starts_with(name); }))
            *kept++ = *entry;
    }
    *kept = nullptr;
}
[[gnu::used,
  gnu::section(".preinit_array")]] void (*const forget_inspector_servers_first)(int, char**,
                                                                                char**) = &forget_inspector_servers;

class GtkShell final : public App {
public:
    GtkShell(const Builder& builder, ApplicationContext context) : builder_(builder), context_(std::move(context)) {}
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;
    ~GtkShell() override;

    [[nodiscard]] std::optional<Error> run();

    [[nodiscard]] const ApplicationContext& context() const override { return context_; }

    Window* get_webview_window(std::string_view label) override {
        return main_ && main_->exists() && main_->label() == label ? main_.get() : nullptr;
    }

private:
    static void on_terminate(void* self) { static_cast<GtkShell*>(self)->terminate(); }
    static gboolean on_drain_start(gpointer self);
    static gboolean on_drain_poll(gpointer self);

    void terminate();
    void activate();
    void open_main_window();
    void rules_added(std::optional<Error> failure);
    void load_application_document();
    void page_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason);
    void give_up(std::string why);
    void window_gone();
    void start_drain();
    void drain_step();
    void end_drain();
    void end_when_idle();
    PageAnswer receive(std::optional<std::string_view> body);
    void release_view();
    void release_engine() noexcept;
    std::filesystem::path rules_fallback_folder();

    const Builder& builder_;
    ApplicationContext context_;
    gtk::Object<GtkApplication> app_;
    gtk::WebEngine engine_;
    gtk::PageBridge bridge_;
    std::unique_ptr<gtk::MainWindow> main_;
    std::optional<TemporaryFolder> rules_fallback_;
    bool opened_ = false;
    bool held_ = false;    // the application's own hold, kept until the helpers have gone
    bool ending_ = false;  // no window opens again
    bool reopen_ = false;  // a launch arrived while the helpers were still writing
    bool draining_ = false;
    bool released_ = false;  // the main loop has ended: nothing more is scheduled on it
    guint drain_source_ = 0;
    std::chrono::steady_clock::time_point drain_deadline_;
    GtkWidget* given_up_dialog_ = nullptr;  // a toplevel: GTK owns it until destroyed
    std::vector<std::chrono::steady_clock::time_point> page_process_ends_;
    std::optional<Error> failure_;
    // Handlers that use this shell: disconnected when it goes, if their objects have not gone first.
    gtk::Connection activation_;
    gtk::Connection page_process_watch_;
    gtk::Connection given_up_watch_;
#ifdef VIMORA_AUTOMATION
    gtk::Connection automation_;
#endif
};

GtkShell::~GtkShell() {
    if (drain_source_ != 0) g_source_remove(drain_source_);
    if (given_up_dialog_ != nullptr) gtk_widget_destroy(given_up_dialog_);
    release_engine();
}

std::optional<Error> GtkShell::run() {
    // Logout, service managers and terminals end programs with SIGTERM, SIGHUP or SIGINT. All take the
    // ordinary way out, so that a setting saved a moment before still reaches the disk. Before GTK
    // or the engine start a thread or a helper.
    const EndingSignals ending_signals{&GtkShell::on_terminate, this};
    const std::string id{context_.config.identity.identifier};
    // Before GTK starts, so that WM_CLASS and the desktop entry agree.
    g_set_prgname(id.c_str());
    // GtkApplication would exit the process itself on a missing display; check first.
    if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open display"};
    // GTK derives the class half of WM_CLASS ("Com.corvane.vimora") while starting; keep both
    // halves equal to the identifier.
    gdk_set_program_class(id.c_str());

    // One instance: a second launch activates the first one over the session bus and ends.
    // Without a session bus, GApplication simply runs this one.
    app_ = gtk::adopt(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    activation_ =
        gtk::connect(G_APPLICATION(app_.get()), gtk::signals::activate, [this](GApplication*) { activate(); });
    // The host takes no arguments; GApplication must not see WebKitWebDriver's "--automation".
    const int status = g_application_run(G_APPLICATION(app_.get()), 0, nullptr);

    release_engine();
    if (failure_) return failure_;
    if (status != 0) return Error{"the application ended with status " + std::to_string(status)};
    return std::nullopt;
}

void GtkShell::activate() {
    if (main_ && main_->exists()) {
        main_->present();
        return;
    }
    if (ending_) return;
    // A launch during the close: the single-instance name is still this process's, so the new
    // window opens here once the helpers have written out page storage, and shows the last save.
    if (draining_) {
        reopen_ = true;
        return;
    }
    if (opened_ && !reopen_) return;
    opened_ = true;
    reopen_ = false;
    if (!held_) {
        // Released once the window is gone and the helpers have exited: until then the
        // application keeps its single-instance name.
        g_application_hold(G_APPLICATION(app_.get()));
        held_ = true;
    }
    try {
        open_main_window();
        failure_ = builder_.setup_hook()(*this);
    } catch (const std::exception& e) {
        failure_ = Error{e.what()};
    }
    // Without its window the application has nothing to hold it, and run() reports the failure.
    if (failure_) {
        ending_ = true;
        if (main_ && main_->exists())
            main_->destroy();
        else
            window_gone();
    }
}

void GtkShell::open_main_window() {
    engine_ = gtk::create_web_engine(context_);
#ifdef VIMORA_AUTOMATION
    automation_ = gtk::allow_automation(
        engine_.context.get(),
        {.identity = context_.config.identity, .current_view = [this] { return main_ ? main_->view() : nullptr; }});
#endif
    bridge_ = gtk::create_page_bridge(context_.config.origin.root,
                                      [this](std::optional<std::string_view> body) { return receive(body); });
    // Navigations are held to the private origin by the view's policy; the rules hold every other
    // load to it as well (images, scripts, fetches, beacons, sockets). No document loads before
    // they are in place. Loading a stored list takes tens of milliseconds on the engine's own
    // thread, while the window below is built and shown.
    gtk::add_load_rules(
        bridge_.content.get(), private_origin_only_load_rules(context_.config.origin.origin),
        {.preferred = engine_.rule_store_dir.get(), .make_fallback = [this] { return rules_fallback_folder(); }},
        [this](std::optional<Error> failure) { rules_added(std::move(failure)); });
    WebKitWebView* view =
        gtk::create_web_view(engine_.context.get(), bridge_.content.get(), context_.config.origin, automation_build);
    page_process_watch_ = gtk::connect(
        view, gtk::signals::web_process_terminated,
        [this](WebKitWebView* ended, WebKitWebProcessTerminationReason reason) { page_process_ended(ended, reason); });
    main_ = std::make_unique<gtk::MainWindow>(app_.get(), context_.config.window, context_.window_icon, view,
                                              [this] { window_gone(); });
    main_->show();
}

std::filesystem::path GtkShell::rules_fallback_folder() {
    if (!rules_fallback_) rules_fallback_.emplace("aroven-vimora-rules-");
    return rules_fallback_->path();
}

void GtkShell::rules_added(std::optional<Error> failure) {
    if (!main_ || !main_->exists()) return;
    if (failure) {
        // Unconfined, a page could reach the network: better not to start at all.
        give_up("load rules not compiled: " + failure->message);
        return;
    }
    load_application_document();
}

void GtkShell::load_application_document() {
    webkit_web_view_load_uri(main_->view(), std::string{context_.config.origin.root}.c_str());
}

void GtkShell::page_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !main_ || main_->view() != view) return;
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(page_process_ends_, [now](auto then) { return now - then > page_process_end_window; });
    page_process_ends_.push_back(now);
    if (page_process_ends_.size() >= page_process_end_limit) {
        given_up_dialog_ = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                                  given_up_title);
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(given_up_dialog_), "%s", given_up_detail);
        gtk_dialog_add_button(GTK_DIALOG(given_up_dialog_), given_up_close, GTK_RESPONSE_CLOSE);
        gtk_window_set_title(GTK_WINDOW(given_up_dialog_), std::string{context_.config.identity.product_name}.c_str());
        gtk_window_set_position(GTK_WINDOW(given_up_dialog_), GTK_WIN_POS_CENTER);
        gtk::attach(GTK_DIALOG(given_up_dialog_), gtk::signals::response,
                    [](GtkDialog* dialog, gint) { gtk_widget_destroy(GTK_WIDGET(dialog)); });
        given_up_watch_ = gtk::connect(given_up_dialog_, gtk::signals::destroy, [this](GtkWidget*) {
            given_up_dialog_ = nullptr;
            end_when_idle();
        });
        gtk_widget_show(given_up_dialog_);
        give_up("the page process ended " + std::to_string(page_process_ends_.size()) + " times within " +
                std::to_string(page_process_end_window.count()) + " s; last time " + termination_reason(reason));
        return;
    }
    // What lived only in the page's memory is gone; what it saved comes back as at a start.
    std::fprintf(stderr, "aroven-vimora: the page process ended (%s); loading the application again\n",
                 termination_reason(reason));
    load_application_document();
}

void GtkShell::give_up(std::string why) {
    if (!failure_) failure_ = Error{std::move(why)};
    ending_ = true;
    // Closed from the main loop, not at once: this may run inside one of the view's own signals.
    if (main_ && main_->exists()) main_->close();
}

void GtkShell::terminate() {
    ending_ = true;
    // A session that is ending does not wait for anyone to read a message.
    if (given_up_dialog_ != nullptr) gtk_widget_destroy(given_up_dialog_);
    if (main_ && main_->exists())
        main_->close();
    else if (!draining_)
        g_application_quit(G_APPLICATION(app_.get()));
}

// The engine's network helper writes page storage when this process lets go of it. Helpers that
// are killed with the process group first lose the last writes, so the way out is: window gone,
// view, content manager, context and data manager released, then a bounded wait for the helpers,
// with the main loop running and the single-instance name held, so that a launch meanwhile comes
// here instead of starting a second engine on the same profile.
void GtkShell::window_gone() {
    if (drain_source_ == 0 && !draining_ && !released_) drain_source_ = g_idle_add(&GtkShell::on_drain_start, this);
}

gboolean GtkShell::on_drain_start(gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    shell->drain_source_ = 0;
    shell->start_drain();
    return G_SOURCE_REMOVE;
}

gboolean GtkShell::on_drain_poll(gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    shell->drain_step();
    return shell->draining_ ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void GtkShell::start_drain() {
    draining_ = true;
    release_view();
    drain_deadline_ = std::chrono::steady_clock::now() + helper_exit_limit;
    drain_step();
    if (draining_)
        drain_source_ = g_timeout_add(static_cast<guint>(helper_poll_interval.count()), &GtkShell::on_drain_poll, this);
}

void GtkShell::drain_step() {
    try {
        if (count_running_children() != 0 && std::chrono::steady_clock::now() < drain_deadline_) return;
    } catch (const std::exception& e) {
        if (!failure_) failure_ = Error{std::string{"waiting for the engine's helpers failed: "} + e.what()};
        ending_ = true;
    }
    end_drain();
}

void GtkShell::end_drain() {
    draining_ = false;
    drain_source_ = 0;
    if (reopen_ && !ending_) {
        activate();
        return;
    }
    end_when_idle();
}

void GtkShell::end_when_idle() {
    if (draining_ || drain_source_ != 0 || given_up_dialog_ != nullptr || (main_ && main_->exists())) return;
    if (held_) {
        held_ = false;
        g_application_release(G_APPLICATION(app_.get()));
    }
}

PageAnswer GtkShell::receive(std::optional<std::string_view> body) {
    const std::string url = main_ ? main_->document_url() : std::string{};
    const PageRequest request{
        .window_label = main_ ? main_->label() : std::string_view{},
        .document_url = url,
        .body = body,
    };
    return builder_.request_handler()(*this, request);
}

void GtkShell::release_view() {
    main_.reset();
    bridge_.messages.disconnect();
    bridge_.content.reset();
#ifdef VIMORA_AUTOMATION
    automation_.disconnect();
#endif
    engine_.context.reset();
    engine_.data_manager.reset();
}

// The last way out, for an end that did not come through the drain (a signal before the window
// existed, a failed start): the same release with a blocking wait. It runs from the destructor
// too, so nothing may escape it.
void GtkShell::release_engine() noexcept {
    released_ = true;
    try {
        const bool had_engine = engine_.context != nullptr;
        release_view();
        if (had_engine) wait_for_children_to_exit(helper_exit_limit);
    } catch (const std::exception& e) {
        if (!failure_) failure_ = Error{std::string{"releasing the engine failed: "} + e.what()};
    }
}

}  // namespace

std::optional<Error> run(const Builder& builder, ApplicationContext context) {
    GtkShell shell{builder, std::move(context)};
    return shell.run();
}

}  // namespace vimora::shell
