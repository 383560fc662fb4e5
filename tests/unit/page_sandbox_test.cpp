// The page sandbox's preconditions: what bubblewrap says when it cannot make its namespaces, and the
// user cache folder confined to the program's own.
#include "shell/linux/linux_page_sandbox.hpp"
#include "shell/linux/linux_temporary_folder.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace vimora::shell {
namespace {

namespace fs = std::filesystem;

class PageSandboxTest : public ::testing::Test {
protected:
    // A stand-in for bubblewrap: a shell script with `body`.
    std::string stand_in(const std::string& body) {
        const fs::path file = folder_.path() / "bwrap";
        std::ofstream{file} << "#!/bin/sh\n" << body << "\n";
        chmod(file.c_str(), 0755);
        return file.string();
    }
    TemporaryFolder folder_{"vimora-sandbox-"};
};

TEST_F(PageSandboxTest, BubblewrapsAnswerDecides) {
    struct Case {
        const char* what;
        std::string script;
        std::optional<std::string> why;
    };
    const Case cases[] = {
        {"makes its namespaces", "exit 0", std::nullopt},
        {"refused, in its words (the first line)",
         "echo 'bwrap: No permissions to creating new namespace' >&2; echo 'more' >&2; exit 1",
         "bwrap: No permissions to creating new namespace"},
        {"refused without a word", "exit 1", stand_in("") + " failed without a word"},
        {"killed", "kill -KILL $$", stand_in("") + " failed without a word"},
    };
    for (const Case& c : cases) {
        const std::string bubblewrap = stand_in(c.script);
        EXPECT_EQ(why_no_page_sandbox(bubblewrap.c_str()), c.why) << c.what;
    }
}

TEST_F(PageSandboxTest, MissingBubblewrapIsNoSandbox) {
    const std::string missing = (folder_.path() / "no-such-bwrap").string();
    const auto why = why_no_page_sandbox(missing.c_str());
    ASSERT_TRUE(why.has_value());
    EXPECT_NE(why->find(missing + " cannot be run"), std::string::npos) << *why;
}

// GLib's rule for the user cache folder, then the program's own folder in it is the user cache
// folder for this process and what it starts.
TEST(ConfineUserCache, ProgramsOwnFolderBecomesTheUserCacheFolder) {
    const char* kept = std::getenv("XDG_CACHE_HOME");
    const std::optional<std::string> before = kept != nullptr ? std::optional<std::string>{kept} : std::nullopt;
    const fs::path home_cache = fs::path{g_get_home_dir()} / ".cache";
    struct Case {
        const char* what;
        std::optional<std::string> set;
        fs::path expected;
    };
    const Case cases[] = {
        {"set", "/srv/caches", "/srv/caches/com.example.app"},
        {"not set", std::nullopt, home_cache / "com.example.app"},
        {"empty", "", home_cache / "com.example.app"},
    };
    for (const Case& c : cases) {
        if (c.set)
            setenv("XDG_CACHE_HOME", c.set->c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        EXPECT_EQ(confine_user_cache("com.example.app"), c.expected) << c.what;
        EXPECT_STREQ(std::getenv("XDG_CACHE_HOME"), c.expected.c_str()) << c.what;
    }
    if (before)
        setenv("XDG_CACHE_HOME", before->c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace vimora::shell
