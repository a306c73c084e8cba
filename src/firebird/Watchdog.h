#pragma once

// A connection to a server can die without a word: the server drops the attachment
// (an administrator deletes it from MON$ATTACHMENTS) yet keeps its socket open and
// unread, or a network drops the connection without closing it. A call then waits
// in the client library for ever. The watchdog tells such a connection from one whose
// statement merely takes long or waits on another user's lock, and drops it (abort),
// so that the waiting call returns with an error and the program handles a lost
// connection. Only the driver includes this header.

namespace firebird {

// Starts the watchdog's thread, once; it looks after every attachment to a server.
void startWatchdog();

} // namespace firebird
