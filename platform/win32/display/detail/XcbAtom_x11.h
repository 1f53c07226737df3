// An atom by name over an XCB connection, one round trip; XCB_ATOM_NONE when the server
// does not answer. The clipboard's owner and reader each keep a connection of their own.
#pragma once

#include <cstdlib>
#include <string>

#include <xcb/xcb.h>

namespace snap::x11
{
inline xcb_atom_t InternAtom(xcb_connection_t* connection, const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}
} // namespace snap::x11
