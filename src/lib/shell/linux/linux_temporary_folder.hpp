// A folder of this process's own under the temporary directory, removed with its contents when
// the owner goes.
#pragma once

#include <filesystem>
#include <string_view>

namespace vimora::shell {

class TemporaryFolder {
public:
    // Makes "<tmp>/<prefix>XXXXXX", readable by this user only; throws std::system_error when it
    // cannot. <tmp> is TMPDIR when set, else /tmp.
    explicit TemporaryFolder(std::string_view prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vimora::shell
