#include "stored_rules_name.hpp"

#include <glib.h>

#include <memory>

namespace vimora {

std::string stored_rules_name(std::string_view rules) {
    const std::unique_ptr<gchar, decltype(&g_free)> digest{
        g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(rules.data()), rules.size()),
        &g_free};
    // 64 bits of the digest tell apart the few lists a profile ever sees, in a short file name.
    std::string name{stored_rules_prefix};
    name.append("-").append(digest.get(), 16);
    return name;
}

}  // namespace vimora
