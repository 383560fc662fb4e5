// The folders the engine keeps the profile and its cache in.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vimora::shell {

// A folder the program cannot keep its data in; what() names the folder and the reason.
class UnusableFolder : public std::runtime_error {
public:
    UnusableFolder(std::filesystem::path folder, const std::string& reason)
        : std::runtime_error(folder.string() + ": " + reason), folder_(std::move(folder)) {}
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// Makes `folder` (and its parents) if needed, readable by its owner alone whatever the umask (a folder
// an earlier version made more open is tightened; a symbolic link in its place is followed but its
// target's modes are left alone), and proves that a file can be written in it.
// The engine reports none of this: without the check every save would seem to succeed and be lost.
// Throws UnusableFolder.
void make_private_folder(const std::filesystem::path& folder);

// Proves that a file's blocks can be written in `folder` now; throws UnusableFolder saying why not.
void prove_writable(const std::filesystem::path& folder);

}  // namespace vimora::shell
