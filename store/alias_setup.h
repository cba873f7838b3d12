// Creating the alias database when it is missing: avisora_instala, and on Windows, where
// no launcher script runs before a program, every program and command at its start.
#pragma once

#include <QString>

namespace avisora {

struct AliasSetup {
    enum class Outcome {
        Created, // a complete database now stands at the alias path
        Existed, // the file was there already, at the program's schema version
        Upgraded, // the file was there at an older schema version and was upgraded
        Failed,  // nothing was made; message says why
    };
    Outcome outcome;
    QString message; // Portuguese, for the user
};

// Creates the database of Database::aliasPath() (schema, repetition labels, holiday
// calendar) when nothing stands there, or an empty file (0 bytes, no log) that holds
// nothing to keep; never replaces a file with content, only upgrades it in place when
// its schema version is older (store/schema_versions.h), and fails for anything there
// that is not a file (a folder, a dangling link) or a database newer than the program.
AliasSetup ensureAliasDatabase();

// What every program calls first, before anything opens the database: on Windows
// ensureAliasDatabase(), so avisora.exe's window, its command line and the converter
// make a new user's database the same way whichever of them runs first; elsewhere
// nothing, since the launcher ran avisora_instala. Empty when the database is there,
// else the failure's message for the user.
QString ensureAliasDatabaseAtStart();

} // namespace avisora
