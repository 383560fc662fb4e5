// Whether the desktop has assistive technology on (a screen reader, a magnifier, an on-screen
// keyboard), as its accessibility bus tells every program.
#pragma once

#include <gio/gio.h>

namespace vimora::shell::gtk {

// True when the accessibility bus's status, asked over the session bus `session` (none: no
// session), says assistive technology or a screen reader is on. Never starts the bus's launcher;
// a desktop with no launcher running has no assistive technology on.
bool assistive_technology_on(GDBusConnection* session);

}  // namespace vimora::shell::gtk
