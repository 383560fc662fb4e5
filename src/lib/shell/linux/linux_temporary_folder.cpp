#include "linux_temporary_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace vimora::shell {

namespace {

std::filesystem::path temporary_directory() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? std::filesystem::path{tmp} : std::filesystem::path{"/tmp"};
}

}  // namespace

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
    const std::string pattern = (temporary_directory() / (std::string{prefix} + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder 0700 whatever the umask.
    if (mkdtemp(name.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot make a folder in " + pattern);
    path_ = name.data();
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;  // nothing to be done about a folder that cannot be removed at exit
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace vimora::shell
