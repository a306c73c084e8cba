#pragma once

// SIGTERM, SIGINT and SIGHUP (the end of the desktop session, a kill, a closed
// terminal) end the program as "Sair" does, at any moment of its life: at its start
// while a box says the database is missing, while a save waits on another user's
// lock, while a statement waits on a server that no longer answers.
//
// The three are blocked in every thread from the first line of main(), before any
// thread starts (threads inherit the mask: the embedded engine's handlers for SIGINT
// and SIGTERM, installed at its first attachment, never run), and one thread of the
// program's own takes them. At the first signal it stops the boxes (none is shown
// any more), requests the end through the window loop and cancels every statement at
// work, and again every tenth of a second whatever is at work then, so that a save
// rolls back and the windows close. What has not returned two seconds later is
// cancelled again, and connections to a server still waiting are dropped. A program
// still running ten seconds after the signal, or a second signal, ends at once: the
// database then keeps what was committed and nothing of a save that was not.

// First thing in main(): blocks the three signals and starts the thread that takes them.
void bloqueiaSinaisDeEncerramento();

// Once the application object exists: a signal, also one that came before, requests
// the end through its loop. Blocks the signals first when that was not done.
void instalaEncerramentoPorSinal();
