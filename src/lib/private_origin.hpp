// Whether a URL belongs to the application's private origin.
#pragma once

#include <string_view>

namespace vimora {

// True for URLs of exactly the private origin (scheme and host, no user, no port), e.g.
// "vimora://app/app.html"; false for every other origin, including look-alikes such as
// "vimora://app.other/" or "vimora://app@other/".
bool is_private_origin_url(std::string_view url);

}  // namespace vimora
