/*
 * Fills one aggregate from the embedded data, giving the document store the same origin the
 * configuration carries.
 */
#include "application_context.hpp"

namespace vimora {

ApplicationContext build_application_context() {
    return ApplicationContext{
        .config = app_config,
        .documents = DocumentStore{embedded_documents(), app_config.origin.origin},
        .window_icon = window_icon(),
        .grant = main_window_grant,
    };
}

}  // namespace vimora
