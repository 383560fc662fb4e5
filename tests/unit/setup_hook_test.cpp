/*
 * Runs setup_main_window against a fake app that records the window lookups, titles and scripts it
 * receives, which the tests then read back. The hook answers with an empty optional on success and
 * with an error carrying a message when the window it wants is absent.
 */
#include "setup_hook.hpp"
#include "config.hpp"

#include "fake_shell.hpp"

#include <gtest/gtest.h>

namespace vimora {
namespace {

TEST(SetupHook, RetitlesTheMainWindowAndHandsItTheRedirectScript) {
    for (const bool operations_fail : {false, true}) {
        testing_shell::FakeApp app;
        app.window.emplace("main");
        app.window->fail_operations = operations_fail;
        EXPECT_EQ(setup_main_window(app), std::nullopt) << "failures of title and script are ignored";
        EXPECT_EQ(app.window->titles, std::vector<std::string>{std::string{app_config.window.title}});
        EXPECT_EQ(app.window->scripts, std::vector<std::string>{std::string{redirect_script}});
        EXPECT_EQ(app.window->close_calls, 0);
    }
}

TEST(SetupHook, TakesTheWindowAndTitleFromItsContext) {
    // This context asks for window "second" and "another title", so a hook that read app_config
    // directly would fail here.
    testing_shell::FakeApp app{testing_shell::context_unlike_the_table()};
    app.window.emplace("second");
    EXPECT_EQ(setup_main_window(app), std::nullopt);
    EXPECT_EQ(app.looked_up, std::vector<std::string>{"second"});
    EXPECT_EQ(app.window->titles, std::vector<std::string>{"another title"});
    EXPECT_EQ(app.window->scripts.size(), 1u);
}

TEST(SetupHook, FailsWithoutAWindowMain) {
    testing_shell::FakeApp app;
    // A window exists, but under another label, so the hook must not settle for it.
    app.window.emplace("other");
    const auto error = setup_main_window(app);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->message.find("main"), std::string::npos);
    EXPECT_TRUE(app.window->titles.empty());
}

}  // namespace
}  // namespace vimora
