#pragma once

// SIGTERM, SIGINT and SIGHUP (the end of the desktop session, a kill, a closed
// terminal) end the program as "Sair" does: the end is requested through the event
// loop, a run stops at its next step, the windows close and the data module
// disconnects both databases.
//
// Firebird's embedded engine installs handlers of its own for SIGINT and SIGTERM at
// the first attachment and shuts its attachments down there, which left the windows
// open on dead handles. Called after that attachment, this replaces them. The
// handler only writes to a pipe that the event loop reads; a second signal of the
// same kind, while the first is still being handled, ends the program at once.
void instalaEncerramentoPorSinal();
