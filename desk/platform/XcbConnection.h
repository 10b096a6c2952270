// The application's own X11 connection and its atoms, for the few window
// properties and requests Qt does not offer.
#pragma once

#include <xcb/xcb.h>

namespace desk {

// The connection of the running application on the xcb platform; nullptr
// on any other (offscreen among them, which may still answer for X11
// without a connection) or before the application exists.
xcb_connection_t* ApplicationXcbConnection();

// The atom of that name, XCB_ATOM_NONE when the server gives none; with
// onlyIfExists the server makes no new atom.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name, bool onlyIfExists = false);

} // namespace desk
