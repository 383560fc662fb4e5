// The immutable value built once at start-up and handed to the shell for the life of the process.
#pragma once

#include "config.hpp"
#include "document_store.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vimora {

struct ApplicationContext {
    AppConfig config;
    DocumentStore documents;
    std::span<const std::uint8_t, window_icon_bytes> window_icon;
    PermissionGrant grant;
};

ApplicationContext build_application_context();

}  // namespace vimora
