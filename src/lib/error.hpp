// Errors inside the host are values; only the run routine turns them into a diagnostic and a status.
#pragma once

#include <string>

namespace vimora {

struct Error {
    std::string message;
};

}  // namespace vimora
