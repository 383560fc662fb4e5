#include "application_context.hpp"
#include "config.hpp"
#include "setup_hook.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace vimora {
namespace {

TEST(Configuration, Identity) {
    const auto& id = app_config.identity;
    EXPECT_EQ(id.product_name, "Aroven Vimora");
    EXPECT_EQ(id.version, "1.0.0");
    EXPECT_EQ(id.identifier, "com.corvane.vimora");
    EXPECT_EQ(id.package_name, "cor-vane");
    EXPECT_EQ(id.description, "Aroven Vimora — 年轻人猝死预防助手");
    EXPECT_EQ(id.authors, "");
}

TEST(Configuration, TheOneWindow) {
    const auto& w = app_config.window;
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, "Aroven · Vimora — 年轻人猝死预防助手");
    EXPECT_EQ(w.width, 1100);
    EXPECT_EQ(w.height, 720);
    EXPECT_EQ(w.min_width, 800);
    EXPECT_EQ(w.min_height, 550);
    EXPECT_TRUE(w.centered);
    EXPECT_TRUE(w.resizable);
    EXPECT_TRUE(w.decorated);
}

TEST(Configuration, PrivateOriginAndSecurity) {
    EXPECT_EQ(app_config.origin.scheme, "vimora");
    EXPECT_EQ(app_config.origin.host, "app");
    EXPECT_EQ(app_config.origin.origin, "vimora://app");
    EXPECT_EQ(app_config.origin.root, "vimora://app/");
    EXPECT_EQ(app_config.security.content_security_policy, std::nullopt);
    EXPECT_EQ(app_config.grant.window_label, "main");
    EXPECT_TRUE(app_config.grant.local_content_only);
}

TEST(Configuration, StartUpConstants) {
    EXPECT_EQ(context_thread_stack_bytes, 8'388'608u);
    EXPECT_EQ(redirect_script.size(), 85u);
    EXPECT_EQ(redirect_script,
              "if(!window.location.href.includes('app.html')){window.location.replace('./app.html')}");
}

TEST(Configuration, WindowIconIsTheEmbeddedFile) {
    std::ifstream in(VIMORA_ICON_FILE, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(file.size(), 1024u);
    const auto icon = window_icon();
    EXPECT_TRUE(std::equal(icon.begin(), icon.end(), file.begin(), file.end()));
}

TEST(ApplicationContext, CarriesTheConfigurationStoreIconAndGrant) {
    const auto context = build_application_context();
    EXPECT_EQ(context.config.identity.identifier, app_config.identity.identifier);
    EXPECT_EQ(context.window_icon.data(), window_icon().data());
    EXPECT_EQ(context.grant.window_label, "main");
    EXPECT_TRUE(context.documents.get("/index.html").has_value());
    EXPECT_TRUE(context.documents.get("/app.html").has_value());
}

}  // namespace
}  // namespace vimora
