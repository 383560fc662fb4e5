// Whether a URL belongs to the application's private origin, as a test and as engine rules.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vimora {

// `origin` is the private origin as the page sees it, scheme "://" host, e.g. "vimora://app".

// True for URLs of exactly that origin (scheme and host, no user, no port), e.g.
// "vimora://app/app.html"; false for every other origin, including look-alikes such as
// "vimora://app.other/" or "vimora://app@other/".
bool is_private_origin_url(std::string_view origin, std::string_view url);

// The same set of URLs as regular expressions in the subset that content rule lists accept (no
// alternation): a URL matches one of them exactly when is_private_origin_url accepts it.
std::array<std::string, 2> private_origin_url_patterns(std::string_view origin);

// A content rule list (WebKit's JSON form) that blocks every load, subresources and sockets
// included, unless its URL is on the private origin.
std::string private_origin_only_load_rules(std::string_view origin);

}  // namespace vimora
