// The name a compiled content rule list is kept under in the engine's rule store.
#pragma once

#include <string>
#include <string_view>

namespace vimora {

// Prefix shared by every list this program stores, so lists of earlier builds can be found.
inline constexpr std::string_view stored_rules_prefix = "load-rules";

// `stored_rules_prefix`, a dash and a digest of `rules`: a stored list is reused only by a build
// whose rules are the same text, and any change to the rules compiles them anew.
std::string stored_rules_name(std::string_view rules);

}  // namespace vimora
