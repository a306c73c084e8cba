#pragma once

// The configuration of the program's embedded engine (a database named by a file path).
//
// The engine installed with the suite runs its embedded attachments with one page cache
// for all attachments of a database file (ServerMode Super). Two attachments reading
// at once then spend much of their time waiting on that cache's latches: a run's
// expense check and the expense sources read beside it took together as long as one
// after the other, with half as much CPU again. With a cache per attachment
// (SuperClassic) they run side by side. The server's mode is its administrator's, and
// stays untouched: this is only the engine inside the program.

#include <QString>

namespace firebird {

// Once per process, before any call into the client library: where the environment
// does not name the engine's root (FIREBIRD, then the installation's or the user's
// choice, kept as it is), has the engine take a root of the program's own. FIREBIRD is
// set while the engine reads its configuration, then removed, so that the processes
// the program starts keep the installation's. That root mirrors the installed engine's
// (its files linked, its character set module copied, as the engine loads that module
// only from a file of the root's own) and holds a copy of its firebird.conf whose
// ServerMode is SuperClassic. It lives in the user's cache folder and is made again
// when the installed engine or its firebird.conf changes. Where it cannot be made,
// nothing is set and the engine keeps its own mode.
void prepareEmbeddedEngine();

// Makes the root described above for the installed engine's root `origem` under the
// folder `base`, or finds it there already made; returns its path, empty when it
// cannot be made (the reason in *erro).
QString embeddedEngineRoot(const QString &origem, const QString &base, QString *erro = nullptr);

// The installed engine's root found when the program was built; empty when none was.
QString installedEngineRoot();

// The root the engine of this process took.
QString engineRootDirectory();

// True when the embedded engine gives every attachment a page cache of its own
// (ServerMode SuperClassic or Classic), as this process's engine was configured.
bool embeddedCachePerAttachment();

} // namespace firebird
