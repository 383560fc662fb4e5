// The profile lock: one holder at a time, let go with its holder, and the profile's write check.
#include "shell/linux/linux_private_folder.hpp"
#include "shell/linux/linux_profile_lock.hpp"
#include "shell/linux/linux_profile_space.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

namespace vimora::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProfileLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vimora-lock-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// Another process (a child here: a lock is the open file's, so a second open in this process would
// do as well) is refused while the first holds it, and takes it once the first has let go.
TEST_F(ProfileLockTest, OneHolderAtATime) {
    auto held = ProfileLock::take(folder_, 0ms);
    ASSERT_TRUE(held.has_value());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProfileLock::take(folder_, 200ms).has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "the patience was not spent";

    const pid_t child = fork();
    if (child == 0) _exit(ProfileLock::take(folder_, 0ms).has_value() ? 1 : 0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another process took a held lock";

    held.reset();
    EXPECT_TRUE(ProfileLock::take(folder_, 0ms).has_value());
}

// A holder that lets go while the taker waits: the taker gets it within its patience.
TEST_F(ProfileLockTest, APatientTakerGetsALockLetGo) {
    const pid_t child = fork();
    if (child == 0) {
        auto held = ProfileLock::take(folder_, 0ms);
        usleep(300'000);
        _exit(held ? 0 : 1);
    }
    usleep(100'000);
    EXPECT_TRUE(ProfileLock::take(folder_, 10s).has_value());
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ProfileLockTest, NeverThroughALinkInTheLockFilesPlace) {
    fs::create_symlink(folder_ / "target", folder_ / ProfileLock::file_name);
    EXPECT_THROW((void)ProfileLock::take(folder_, 0ms), UnusableFolder);
    EXPECT_FALSE(fs::exists(folder_ / "target"));
}

// The trial write runs only when space is low; a folder that takes it is writable, one that is gone
// is not, with the reason and without its name (the caller names it).
TEST_F(ProfileLockTest, TheWriteCheckTriesAWriteWhenSpaceIsLow) {
    EXPECT_EQ(why_unwritable(folder_, 0), std::nullopt);
    EXPECT_EQ(why_unwritable(folder_, std::numeric_limits<std::uint64_t>::max()), std::nullopt);
    EXPECT_TRUE(fs::is_empty(folder_)) << "the trial write leaves nothing";
    const auto why = why_unwritable(folder_ / "gone", 0);
    ASSERT_TRUE(why.has_value());
    EXPECT_EQ(why->find(folder_.string()), std::string::npos) << *why;
}

}  // namespace
}  // namespace vimora::shell
