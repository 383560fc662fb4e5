// shell::run on GTK 3 and WebKitGTK: one GtkApplication, one window, and an orderly way out.
#include "shell.hpp"

#include "../private_origin.hpp"
#include "gtk_handles.hpp"
#include "gtk_load_rules.hpp"
#include "gtk_page_bridge.hpp"
#include "gtk_web_engine.hpp"
#include "gtk_window.hpp"
#include "linux_child_processes.hpp"
#include "linux_ending_signals.hpp"
#ifdef VIMORA_AUTOMATION
#include "gtk_automation.hpp"
#endif

#include <gtk/gtk.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>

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

class GtkShell final : public App {
public:
    GtkShell(const Builder& builder, ApplicationContext context)
        : builder_(builder), context_(std::move(context)) {}
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;
    ~GtkShell() override { release_engine(); }

    [[nodiscard]] std::optional<Error> run();

    [[nodiscard]] const ApplicationContext& context() const override { return context_; }

    Window* get_webview_window(std::string_view label) override {
        return main_ && main_->exists() && main_->label() == label ? main_.get() : nullptr;
    }

private:
    static void on_activate(GApplication*, gpointer self) { static_cast<GtkShell*>(self)->activate(); }
    static void on_terminate(void* self) { static_cast<GtkShell*>(self)->terminate(); }

    void terminate();

    void activate();
    void open_main_window();
    PageAnswer receive(std::optional<std::string_view> body);
    void release_engine();

    const Builder& builder_;
    ApplicationContext context_;
    gtk::Object<GtkApplication> app_;
    gtk::WebEngine engine_;
    gtk::Object<WebKitUserContentManager> content_;
    std::unique_ptr<gtk::MainWindow> main_;
    bool opened_ = false;
    std::optional<Error> failure_;
    const gtk::PageMessageSink sink_ = [this](std::optional<std::string_view> body) { return receive(body); };
#ifdef VIMORA_AUTOMATION
    const gtk::AutomationTarget automation_{context_.config.identity,
                                            [this] { return main_ ? main_->view() : nullptr; }};
#endif
};

std::optional<Error> GtkShell::run() {
    // Logout, service managers and terminals end programs with SIGTERM, SIGHUP or SIGINT. All take the
    // ordinary way out, so that a setting saved a moment before still reaches the disk. First of
    // all, before GTK or the engine start a thread or a helper.
    const EndingSignals ending_signals{&GtkShell::on_terminate, this};
    const std::string id{context_.config.identity.identifier};
    // Before GTK starts, so that WM_CLASS and the desktop entry agree.
    g_set_prgname(id.c_str());
    // WebKit opens any view to remote developer tools over TCP when these are set, whatever the
    // view's settings say. Only the automation build, which WebKitWebDriver reaches that way,
    // keeps them. No other thread runs yet, so changing the environment is safe here.
    if constexpr (!automation_build) {
        g_unsetenv("WEBKIT_INSPECTOR_SERVER");
        g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    }
    // GtkApplication would exit the process itself on a missing display; check first.
    if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open display"};
    // GTK derives the class half of WM_CLASS ("Com.corvane.vimora") while starting; keep both
    // halves equal to the identifier.
    gdk_set_program_class(id.c_str());

    // One instance: a second launch activates the first one over the session bus and ends.
    // Without a session bus, GApplication simply runs this one.
    app_ = gtk::adopt(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    g_signal_connect(app_.get(), "activate", G_CALLBACK(&GtkShell::on_activate), this);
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
    if (opened_) return;  // the window has closed: the application is ending
    opened_ = true;
    try {
        open_main_window();
        failure_ = builder_.setup_hook()(*this);
    } catch (const std::exception& e) {
        failure_ = Error{e.what()};
    }
    // Without its window the application has nothing to hold it, and run() reports the failure.
    if (failure_ && main_) main_->destroy();
}

void GtkShell::open_main_window() {
    engine_ = gtk::create_web_engine(context_);
#ifdef VIMORA_AUTOMATION
    gtk::allow_automation(engine_.context.get(), automation_);
#endif
    content_ = gtk::create_page_bridge(context_.config.origin.root, sink_);
    // Navigations are held to the private origin by the view's policy; the rules hold every other
    // load to it as well (images, scripts, fetches, beacons, sockets).
    gtk::add_load_rules(content_.get(), private_origin_only_load_rules(context_.config.origin.origin),
                        engine_.rule_store_dir.get());
    WebKitWebView* view =
        gtk::create_web_view(engine_.context.get(), content_.get(), context_.config.origin, automation_build);
    main_ = std::make_unique<gtk::MainWindow>(app_.get(), context_.config.window, context_.window_icon, view);
    webkit_web_view_load_uri(view, std::string{context_.config.origin.root}.c_str());
    main_->show();
}

void GtkShell::terminate() {
    if (main_ && main_->exists())
        main_->close();
    else
        g_application_quit(G_APPLICATION(app_.get()));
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

// The engine's network helper writes page storage when this process lets go of it. Helpers that
// are killed with the process group first lose the last writes, so the way out is: window gone,
// view, content manager, context and data manager released, then a bounded wait for the helpers.
void GtkShell::release_engine() {
    main_.reset();
    if (content_) gtk::disconnect_page_bridge(content_.get(), sink_);
    content_.reset();
    const bool had_engine = engine_.context != nullptr;
    engine_.context.reset();
    engine_.data_manager.reset();
    if (had_engine) wait_for_children_to_exit(helper_exit_limit);
}

}  // namespace

std::optional<Error> run(const Builder& builder, ApplicationContext context) {
    GtkShell shell{builder, std::move(context)};
    return shell.run();
}

}  // namespace vimora::shell
