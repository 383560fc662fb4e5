// The profile folder: made private, tightened, and refused with its name when it cannot hold data.
#include "shell/linux/linux_private_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vimora::shell {
namespace {

namespace fs = std::filesystem;

// Each test works below a fresh root_, so the folders, files and links it plants cannot collide
// with another test's or outlive it.
class PrivateFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so it needs a writable string, and pattern
        // holds the real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "vimora-folder-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        // Removing the entries needs write and search rights on root_ itself; add gives the owner
        // those without touching the other bits.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }
    // stat follows links, so a link reports its target's mode. The mask drops the file type but
    // keeps setuid, setgid and sticky, so equality with 0700 also shows those three are clear.
    static unsigned mode_of(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0);
        return status.st_mode & 07777;
    }
    // The message names the folder, for the person who has to put it right.
    static void expect_refused(const fs::path& folder, const std::string& reason) {
        // Only UnusableFolder counts as a refusal: another exception type passes this catch and
        // fails the test.
        try {
            make_private_folder(folder);
            ADD_FAILURE() << "accepted " << folder;
        } catch (const UnusableFolder& e) {
            EXPECT_EQ(e.folder(), folder);
            EXPECT_NE(std::string{e.what()}.find(folder.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string{e.what()}.find(reason), std::string::npos) << e.what();
        }
    }
    fs::path root_;
};

TEST_F(PrivateFolder, IsMadeWithItsParentsAndForItsOwnerAlone) {
    // With 022 a plain 0777 creation would end as 0755, so the 0700 below cannot come from a
    // strict inherited umask. The mask belongs to the whole process, hence it is put back before
    // the checks.
    const mode_t before = umask(022);
    const fs::path folder = root_ / "share" / "com.corvane.vimora";
    make_private_folder(folder);
    umask(before);
    EXPECT_EQ(mode_of(folder), 0700U);
    EXPECT_TRUE(fs::is_empty(folder)) << "the write test leaves nothing behind";
}

TEST_F(PrivateFolder, AnOpenFolderIsTightenedAndKeepsItsData) {
    const fs::path folder = root_ / "com.corvane.vimora";
    fs::create_directory(folder);
    // Replaces the mode outright with 0755, whatever umask the test runs under.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(folder / "kept") << "data";
    make_private_folder(folder);
    EXPECT_EQ(mode_of(folder), 0700U);
    EXPECT_TRUE(fs::exists(folder / "kept"));
}

TEST_F(PrivateFolder, AFileOfThatNameIsRefusedAndLeftAsItWas) {
    const fs::path file = root_ / "com.corvane.vimora";
    std::ofstream(file) << "not a folder";
    // Fixed at 0644 so that the last check compares with a known mode, not one the umask chose.
    fs::permissions(file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    expect_refused(file, "not a folder");
    EXPECT_EQ(mode_of(file), 0644U) << "a file is never chmodded";
}

// A profile its owner has linked elsewhere (another disk, a synced folder) is used where it points,
// and the target's modes are the owner's choice: never chmodded through the link.
TEST_F(PrivateFolder, ALinkInItsPlaceIsFollowedButItsTargetIsNotChmodded) {
    const fs::path target = root_ / "elsewhere";
    fs::create_directory(target);
    fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path link = root_ / "com.corvane.vimora";
    fs::create_directory_symlink(target, link);
    make_private_folder(link);
    EXPECT_EQ(mode_of(target), 0755U);
    EXPECT_TRUE(fs::is_empty(target)) << "the write test went through the link and left nothing";

    // The link itself exists but leads nowhere, so it is refused with the same reason as a plain
    // file.
    const fs::path dangling = root_ / "dangling";
    fs::create_directory_symlink(root_ / "nowhere", dangling);
    expect_refused(dangling, "not a folder");
}

TEST_F(PrivateFolder, AParentThatIsAFileIsRefused) {
    // The obstacle is the parent here, so the reason is the failed creation and not the "not a
    // folder" of the file test.
    std::ofstream(root_ / "share") << "";
    expect_refused(root_ / "share" / "com.corvane.vimora", "cannot create it");
}

}  // namespace
}  // namespace vimora::shell
