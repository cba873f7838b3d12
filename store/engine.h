// The database engine: the alias "Avisora", table cursors, local SQL queries. The one
// include for the engine's callers.
//
// The alias is one SQLite file ($AVISORA_DB, else ~/.local/share/avisora/avisora.db),
// opened once per process with SQLite's C API (store/database.h). Dates and times are
// stored as ISO text ("2026-12-15", "08:30:00.000") and read back as date-time values
// (store/stored_values.h). A table cursor (store/table.h) moves by key in the order of
// one index (store/key_order.h); a query (store/query.h) runs the programs' local SQL
// (store/dialect.h). Every value is a bound parameter. Every failure raises EngineError
// with a message naming what failed.
#pragma once

#include "store/database.h"
#include "store/query.h"
#include "store/table.h"
