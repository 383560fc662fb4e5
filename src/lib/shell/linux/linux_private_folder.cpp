#include "linux_private_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace vimora::shell {

namespace {

std::string reason(int error) { return std::generic_category().message(error); }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// A file written and removed: creating one alone succeeds on a full disk, while the file system
// refuses the blocks of a write at once.
void prove_writable(const std::filesystem::path& folder) {
    const std::string pattern = (folder / ".write-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) throw UnusableFolder(folder, "cannot write in it (" + reason(errno) + ")");
    static constexpr char probe[4096] = {};
    const ssize_t written = write(fd, probe, sizeof probe);
    const int write_error = errno;
    close(fd);
    unlink(name.data());
    if (written != static_cast<ssize_t>(sizeof probe))
        throw UnusableFolder(folder, "cannot write in it (" + reason(written < 0 ? write_error : ENOSPC) + ")");
}

void make_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) throw UnusableFolder(folder, "cannot create it (" + error.message() + ")");
    // Made private from the start, whatever the umask.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw UnusableFolder(folder, "cannot create it (" + reason(errno) + ")");
    // Tightened through a descriptor of the folder itself, never of what a link at its place points
    // to: a profile that its owner has linked elsewhere keeps the modes chosen for the target.
    const Descriptor opened{open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (opened.get() < 0) {
        const int open_error = errno;
        if (open_error != ENOTDIR && open_error != ELOOP) throw UnusableFolder(folder, reason(open_error));
        // A link (refused as ELOOP or ENOTDIR, by kernel version) to a folder is used as it is.
        struct stat link {
        }, target{};
        if (lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && stat(folder.c_str(), &target) == 0 &&
            S_ISDIR(target.st_mode)) {
            prove_writable(folder);
            return;
        }
        throw UnusableFolder(folder, "it is not a folder");
    }
    struct stat status {};
    if (fstat(opened.get(), &status) != 0) throw UnusableFolder(folder, reason(errno));
    if ((status.st_mode & 07777) != 0700 && fchmod(opened.get(), 0700) != 0)
        throw UnusableFolder(folder, "cannot make it private (" + reason(errno) + ")");
    prove_writable(folder);
}

}  // namespace vimora::shell
