#include "private_origin.hpp"

#include "config.hpp"

namespace vimora {

bool is_private_origin_url(std::string_view url) {
    const std::string_view origin = app_config.origin.origin;
    if (!url.starts_with(origin)) return false;
    const std::string_view rest = url.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace vimora
