// The single-instance guard: a named mutex on Windows, elsewhere an exclusive flock
// on a lock file in the user's runtime folder (acquireFile: on a file of the caller's
// choice, opened without sharing on Windows), released by the kernel when the
// process ends, even on a crash. The lock file is <name>.lock in
// QStandardPaths::RuntimeLocation ($XDG_RUNTIME_DIR), or avisora-<uid>-<name>.lock in
// the temporary folder where there is no runtime folder; its descriptor stays open for
// the life of the process.
#pragma once

#include <QString>

namespace avisora {

class SingleInstance {
public:
    // true when this process is now the only holder of name; false when another
    // process holds it. Any other outcome (no runtime folder) lets the program start.
    static bool acquire(const QString &name);
    // The same guard on a lock file of the caller's choice (the one beside the alias
    // database, so that one database has one resident program whatever runtime folder
    // each start sees): true when this process now holds it, false when another does;
    // a file that cannot be made (its folder missing) lets the program start.
    static bool acquireFile(const QString &path);
};

} // namespace avisora
