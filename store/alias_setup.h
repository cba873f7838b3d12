// Creating the alias database when it is missing: avisora_instala, and avisora itself
// at its start on Windows, where no launcher script runs before it.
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

} // namespace avisora
