// The full-text index of the reminders' texts (SQLite FTS5): searching them by word
// without reading every row.
//
// Table lembretes_busca indexes lembretes.Lembrete by Codigo (its rowid) without a copy
// of the texts (an external-content table over lembretes). Its tokenizer is unicode61
// with remove_diacritics 2: letters and digits make words, everything else separates
// them, and case and accents are folded ("FAMILIA" finds "família", a text stored
// decomposed too). Triggers on lembretes keep it in step with every insert, delete and
// change of a text, whichever program writes the file (the windows, the converter, the
// command line, sync, an Avisora 2.0, the sqlite3 shell), so no writer knows of it. A
// change that leaves the text as it was (a mark, a new date) does not touch it. The
// index is made, and filled from the rows already there, by schema version 3
// (store/schema_versions.cpp).
#pragma once

#include <QString>

namespace avisora {

// The index's table, for "... from lembretes_busca where lembretes_busca match ?".
inline constexpr char kTextIndexTable[] = "lembretes_busca";

// The index's query for the words a user searches for: all of them as one phrase, in
// their order, the last one also as the start of a word ("ceia de nat" finds "Ceia de
// Natal"), quoted, so that nothing in them is read as an operator of the index's query
// language (AND, OR, NOT, NEAR, "*", quotes, parentheses, colons and "^" are plain text
// to it). The index then finds every text in which the words stand in that order, each
// beginning a word: a superset of the texts whose folded text holds the folded words
// where they begin a word, to be checked against those texts.
//
// Empty when words hold no letter or digit (only punctuation, symbols or spaces): the
// index has nothing to look for, and the texts have to be read.
QString textIndexPhrase(const QString &words);

} // namespace avisora
