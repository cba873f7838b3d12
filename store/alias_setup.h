// Creating the alias database when it is missing: avisora_instala, and avisora itself
// at its start on Windows, where no launcher script runs before it.
#pragma once

#include <QString>

namespace avisora {

struct AliasSetup {
    enum class Outcome {
        Created, // a complete database now stands at the alias path
        Existed, // the file was there already and was not touched
        Failed,  // nothing was made; message says why
    };
    Outcome outcome;
    QString message; // Portuguese, for the user
};

// Creates the database of Database::aliasPath() (schema, repetition labels, holiday
// calendar) when nothing stands there, or an empty file (0 bytes, no log) that holds
// nothing to keep; never changes a file with content, and fails for anything there
// that is not a file (a folder, a dangling link).
AliasSetup ensureAliasDatabase();

} // namespace avisora
