// shell::run on GTK 3 and WebKitGTK: one GtkApplication, one window, and an orderly way out.
#include "shell/shell.hpp"

#include "gtk_assistive_technology.hpp"
#include "gtk_failure_dialog.hpp"
#include "gtk_handles.hpp"
#include "gtk_helper_drain.hpp"
#include "gtk_load_rules.hpp"
#include "gtk_page_bridge.hpp"
#include "gtk_page_process_watch.hpp"
#include "gtk_profile_watch.hpp"
#include "gtk_signal.hpp"
#include "gtk_web_engine.hpp"
#include "gtk_window.hpp"
#include "overloaded.hpp"
#include "private_origin.hpp"
#include "shell/lifecycle.hpp"
#include "shell/linux/linux_child_processes.hpp"
#include "shell/linux/linux_ending_signals.hpp"
#include "shell/linux/linux_page_sandbox.hpp"
#include "shell/linux/linux_private_folder.hpp"
#include "shell/linux/linux_profile_lock.hpp"
#include "shell/linux/linux_temporary_folder.hpp"
#ifdef VIMORA_AUTOMATION
#include "gtk_automation.hpp"
#endif

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace vimora::shell {

namespace {

#ifdef VIMORA_AUTOMATION
constexpr bool automation_build = true;
#else
constexpr bool automation_build = false;
#endif

// How long a launch waits for another process of this program to let go of the profile: that
// process may be in its last moments (its single-instance name already given up), or closing a window
// whose helpers are about to finish. Past it, the launch says the program is already open.
constexpr std::chrono::milliseconds profile_lock_patience{2000};

class ProfileInUse : public std::runtime_error {
public:
    explicit ProfileInUse(const std::filesystem::path& folder)
        : std::runtime_error("another process of this program is using the profile " + folder.string()),
          folder_(folder) {}
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// Carries out what the lifecycle decides, and tells it what happened. Events that happen while an
// earlier one is being handled (a window destroyed by an action, say) wait their turn, so each is
// handled on the state its predecessor left.
class GtkShell final : public App {
public:
    GtkShell(const Builder& builder, ApplicationContext context) : builder_(builder), context_(std::move(context)) {}
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;
    ~GtkShell() override {
        try {
            post(event::LoopEnded{});
        } catch (...) {  // going anyway: the release below is all that is left to do
        }
        release_engine();
    }

    [[nodiscard]] std::optional<Error> run();

    [[nodiscard]] const ApplicationContext& context() const override { return context_; }

    Window* get_webview_window(std::string_view label) override {
        return main_ && main_->exists() && main_->label() == label ? main_.get() : nullptr;
    }

private:
    static void on_terminate(void* self) { static_cast<GtkShell*>(self)->post(event::EndingSignal{}); }
    static TimePoint now() { return std::chrono::steady_clock::now(); }

    void post(Event event);
    void carry_out(const Action& action);
    void open_main_window(WindowGeneration window);
    void close_main_window(WindowGeneration window);
    void load_application_document(WindowGeneration window);
    PageAnswer receive(std::optional<std::string_view> body);
    void release_view();
    void release_engine() noexcept;
    std::filesystem::path rules_fallback_folder();
    bool page_sandbox();

    const Builder& builder_;
    ApplicationContext context_;
    Lifecycle lifecycle_;
    std::deque<Event> events_;
    bool handling_ = false;
    // Held until the very end, after the single-instance name (which goes with app_): a launch that
    // finds neither is sure that no engine of this program uses the profile.
    std::optional<ProfileLock> profile_lock_;
    gtk::ProfileWatch profile_watch_;
    gtk::Object<GtkApplication> app_;
    gtk::WebEngine engine_;
    gtk::PageBridge bridge_;
    std::unique_ptr<gtk::MainWindow> main_;
    WindowGeneration main_generation_ = 0;
    std::optional<TemporaryFolder> rules_fallback_;
    std::filesystem::path cache_folder_;
    // Why bubblewrap cannot make the page process's sandbox here (empty: it can): asked once, before
    // the first engine.
    std::optional<std::string> sandbox_refused_;
    bool told_assisted_ = false;
    std::optional<Error> release_failure_;
    gtk::HelperDrain drain_{{
        .release = [this] { release_view(); },
        .polled =
            [this](std::size_t running, TimePoint at) {
                post(event::HelpersPolled{running, at});
            },
        .failed = [this](std::string why) { post(event::HelperPollFailed{std::move(why)}); },
    }};
    gtk::FailureDialog message_;
    gtk::FailureDialog notice_;
    // Handlers that use this shell: disconnected when it goes, if their objects have not gone first.
    gtk::Connection activation_;
    gtk::Connection page_process_watch_;
#ifdef VIMORA_AUTOMATION
    gtk::Connection automation_;
#endif
};

std::optional<Error> GtkShell::run() {
    const std::string id{context_.config.identity.identifier};
    // While no thread of GLib, GTK or the engine reads the environment yet (the signal handling below
    // starts GLib's worker thread).
    cache_folder_ = confine_user_cache(id);
    // Logout, service managers and terminals end programs with SIGTERM, SIGHUP or SIGINT. All take the
    // ordinary way out, so that a setting saved a moment before still reaches the disk. Before GTK
    // or the engine start a thread or a helper.
    const EndingSignals ending_signals{&GtkShell::on_terminate, this};
    // Before GTK starts, so that WM_CLASS and the desktop entry agree.
    g_set_prgname(id.c_str());
    // GtkApplication would exit the process itself on a missing display; check first.
    if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open display"};
    // GTK derives the class half of WM_CLASS ("Com.corvane.vimora") while starting; keep both
    // halves equal to the identifier.
    gdk_set_program_class(id.c_str());

    // One instance: a second launch activates the first one over the session bus and ends.
    // Without a session bus, GApplication runs every launch as its own; the profile lock then lets
    // only one of them start an engine.
    app_ = gtk::adopt(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    activation_ = gtk::connect(G_APPLICATION(app_.get()), gtk::signals::activate,
                               [this](GApplication*) { post(event::Launch{}); });
    // The host takes no arguments; GApplication must not see WebKitWebDriver's "--automation".
    const int status = g_application_run(G_APPLICATION(app_.get()), 0, nullptr);
    post(event::LoopEnded{});

    release_engine();
    if (const auto& failure = lifecycle_.failure()) return Error{failure->diagnostic};
    if (release_failure_) return release_failure_;
    if (status != 0) return Error{"the application ended with status " + std::to_string(status)};
    return std::nullopt;
}

void GtkShell::post(Event event) {
    events_.push_back(std::move(event));
    if (handling_) return;
    // An action that throws leaves the shell able to take the next event.
    struct Handling {
        bool& flag;
        explicit Handling(bool& f) : flag(f) { flag = true; }
        ~Handling() { flag = false; }
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;
    } const handling{handling_};
    while (!events_.empty()) {
        const Event next = std::move(events_.front());
        events_.pop_front();
        for (const Action& action : lifecycle_.handle(next)) carry_out(action);
    }
}

void GtkShell::carry_out(const Action& action) {
    GApplication* app = G_APPLICATION(app_.get());
    std::visit(Overloaded{
                   [app](const action::Hold&) { g_application_hold(app); },
                   [app](const action::ReleaseHold&) { g_application_release(app); },
                   [app](const action::Quit&) { g_application_quit(app); },
                   [this](const action::OpenWindow& open) { open_main_window(open.window); },
                   [this](const action::PresentWindow&) {
                       if (main_) main_->present();
                   },
                   [this](const action::LoadDocument& load) { load_application_document(load.window); },
                   [this](const action::CloseWindow& close) { close_main_window(close.window); },
                   [this](const action::StartDrain&) { drain_.start(); },
                   [this](const action::StopDrain&) { drain_.stop(); },
                   [this](const action::EndHelpers& end) {
                       std::string pids;
                       for (const pid_t pid : drain_.signal_helpers(end.kill ? SIGKILL : SIGTERM))
                           pids.append(" ").append(std::to_string(pid));
                       std::fprintf(stderr, "aroven-vimora: %s the engine's helpers:%s\n",
                                    end.kill ? "killed" : "sent SIGTERM to", pids.c_str());
                   },
                   [this](const action::ShowMessage& show) {
                       message_.show(show.message, context_.config.identity.product_name,
                                     [this] { post(event::MessageClosed{}); });
                   },
                   [this](const action::ShowNotice& show) {
                       notice_.show(show.message, context_.config.identity.product_name, [] {});
                   },
                   [this](const action::PresentMessage&) { message_.present(); },
                   [this](const action::CloseMessage&) { message_.close(); },
                   [](const action::Log& log) { std::fprintf(stderr, "aroven-vimora: %s\n", log.line.c_str()); },
               },
               action);
}

void GtkShell::open_main_window(WindowGeneration window) {
    try {
        const gtk::ProfileFolders profile = gtk::prepare_profile(context_, cache_folder_);
        if (!profile_lock_) {
            profile_lock_ = ProfileLock::take(profile.data, profile_lock_patience);
            if (!profile_lock_) throw ProfileInUse{profile.data};
            profile_watch_.start(profile.data, [this, folder = profile.data.string()](std::string why) {
                post(event::ProfileUnwritable{folder, std::move(why)});
            });
        }
        engine_ = gtk::create_web_engine(context_, profile, page_sandbox());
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
        // thread, while the window below is built and shown. The outcome names its window: a slow
        // list of an earlier window must not load or end this one.
        gtk::add_load_rules(
            bridge_.content.get(), private_origin_only_load_rules(context_.config.origin.origin),
            {.preferred = engine_.rule_store_dir.get(), .make_fallback = [this] { return rules_fallback_folder(); }},
            [this, window](std::optional<Error> failure) {
                if (failure)
                    post(event::RulesFailed{window, std::move(failure->message)});
                else
                    post(event::RulesReady{window});
            });
        WebKitWebView* view = gtk::create_web_view(engine_.context.get(), bridge_.content.get(), context_.config.origin,
                                                   automation_build);
        page_process_watch_ = gtk::watch_page_process(view, [this, window](std::string reason) {
            post(event::PageProcessEnded{window, now(), std::move(reason)});
        });
        main_generation_ = window;
        main_ = std::make_unique<gtk::MainWindow>(app_.get(), context_.config.window, context_.window_icon, view,
                                                  [this, window] {
                                                      post(event::WindowGone{window, now()});
                                                  });
        main_->show();
        if (auto failure = builder_.setup_hook()(*this))
            post(event::OpenFailed{window, {FailureKind::start_failed, std::move(failure->message), {}}});
    } catch (const UnusableFolder& e) {
        post(event::OpenFailed{window, {FailureKind::profile_unusable, e.what(), e.folder().string()}});
    } catch (const ProfileInUse& e) {
        post(event::OpenFailed{window, {FailureKind::already_running, e.what(), e.folder().string()}});
    } catch (const std::exception& e) {
        post(event::OpenFailed{window, {FailureKind::start_failed, e.what(), {}}});
    }
}

void GtkShell::close_main_window(WindowGeneration window) {
    if (main_ && main_->exists() && main_generation_ == window) {
        // Closed from the main loop's next turn, not at once: this may run inside one of the view's
        // own signals.
        main_->close();
        return;
    }
    // Never made, or gone already: the lifecycle still hears of it, once.
    if (!main_ || !main_->exists()) post(event::WindowGone{window, now()});
}

void GtkShell::load_application_document(WindowGeneration window) {
    if (!main_ || !main_->exists() || main_generation_ != window) return;
    webkit_web_view_load_uri(main_->view(), std::string{context_.config.origin.root}.c_str());
}

std::filesystem::path GtkShell::rules_fallback_folder() {
    if (!rules_fallback_) rules_fallback_.emplace("aroven-vimora-rules-");
    return rules_fallback_->path();
}

// Why the engine's sandbox cannot show the page process this Wayland display, or nothing. The engine
// binds the display's socket into the sandbox by its name within the runtime folder: a socket named
// by a path of its own is looked for in the wrong place, and the page process then ends at once.
std::optional<std::string> wayland_display_out_of_reach() {
#ifdef GDK_WINDOWING_WAYLAND
    if (!GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) return std::nullopt;
    const char* name = g_getenv("WAYLAND_DISPLAY");
    if (name == nullptr || name[0] != '/') return std::nullopt;
    return std::string{"the Wayland display is named by a path of its own ("} + name + ")";
#else
    return std::nullopt;
#endif
}

// The page process runs in the engine's sandbox, except
// - where bubblewrap cannot make its namespaces (asked once), or the display cannot be reached from
//   it: the engine could start no page process there at all, and the person would see only the
//   page-process failure;
// - while assistive technology is on: this engine's D-Bus filter keeps from the sandboxed page
//   process the accessibility registry's news of listeners that arrive after it started (its rule
//   names a bus name that does not exist), so a screen reader started or restarted while the window
//   is open would hear nothing of the page. Measured: a listener registered before the page process
//   started hears it, one registered after hears nothing.
// Each is said once on stderr.
bool GtkShell::page_sandbox() {
    if (!sandbox_refused_) {
        sandbox_refused_ = why_no_page_sandbox().value_or(wayland_display_out_of_reach().value_or(""));
        if (!sandbox_refused_->empty())
            std::fprintf(stderr,
                         "aroven-vimora: the page runs outside the engine's sandbox, which cannot start here: %s\n",
                         sandbox_refused_->c_str());
    }
    if (!sandbox_refused_->empty()) return false;
    const bool assisted = gtk::assistive_technology_on(g_application_get_dbus_connection(G_APPLICATION(app_.get())));
    if (assisted && !told_assisted_) {
        std::fprintf(stderr,
                     "aroven-vimora: the page runs outside the engine's sandbox while assistive technology is "
                     "on, so that a screen reader started later still hears it\n");
        told_assisted_ = true;
    }
    return !assisted;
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

// The engine's network helper writes page storage when this process lets go of it: view, content
// manager, context and data manager, in that order.
void GtkShell::release_view() {
    page_process_watch_.disconnect();
    main_.reset();
    bridge_.messages.disconnect();
    bridge_.content.reset();
#ifdef VIMORA_AUTOMATION
    automation_.disconnect();
#endif
    engine_.context.reset();
    engine_.data_manager.reset();
}

// The last way out, for an end that did not come through the drain (the loop ended some other
// way): the same release with a blocking wait. It runs from the destructor too, so nothing may
// escape it.
void GtkShell::release_engine() noexcept {
    try {
        const bool had_engine = engine_.context != nullptr;
        release_view();
        if (had_engine) wait_for_children_to_exit(lifecycle_.limits().helper_wait);
    } catch (const std::exception& e) {
        if (!release_failure_) release_failure_ = Error{std::string{"releasing the engine failed: "} + e.what()};
    }
}

}  // namespace

std::optional<Error> run(const Builder& builder, ApplicationContext context) {
    GtkShell shell{builder, std::move(context)};
    return shell.run();
}

}  // namespace vimora::shell
