// avisora's command line: add, list, search, export and import reminders without a window.
//
//   avisora --ajuda
//   avisora --novo "DD/MM/AAAA HH:MM" "TEXTO" [--repeticao nenhuma|diaria|semanal|mensal|anual]
//   avisora --lista [--de DD/MM/AAAA] [--ate DD/MM/AAAA] [--futuros]
//   avisora --procura TEXTO [--de ...] [--ate ...] [--futuros]
//   avisora --exporta ARQUIVO.ics
//   avisora --importa ARQUIVO.ics [--passados]
//   avisora -h | --help | ajuda   (as --ajuda)
//
// It works on the alias database beside a running avisora (WAL and the engine's busy
// timeout), never takes the single-instance guard and never opens a window: a reminder
// added here is picked up by the resident program's next due check. Listings print one
// reminder a line ("25/12/2026 18:00  Anual          Ceia de Natal"), oldest first,
// each as its row is read (a forward-only query: memory stays the same however many
// rows there are; the first line is written at once, then a few dozen at a time);
// --procura matches the text with case and accents folded, its words beginning words
// of the text, looked up in the index of the texts (store/text_index.h). A listing
// whose output can no longer be written (the reader of the pipe went away: `| head -1`)
// stops there, and the program ends with exit code 0. An import is one transaction and adds no
// reminder equal (date, time, text) to one already stored.
//
// Exit codes: 0 done, 1 bad input (arguments, a file that cannot be read or written,
// an output that cannot be written), 2 database failure. Results go to out, one line
// per error to err.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace avisora::cli {

enum ExitCode { Done = 0, BadInput = 1, DatabaseFailure = 2 };

// Whether the program's arguments (argv[1] on) ask for the command line: the first
// begins with "--", or is "-h" or "ajuda". Anything else (none, "minimize") starts the
// resident program.
bool wanted(int argc, char **argv);

// Runs the command of arguments (without the program name).
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

// The whole program for the command line: a QCoreApplication (no windows), the
// console of the starting terminal on Windows, run() on the process's arguments.
// (Not named main: Qt renames main to qMain in a windowed Windows program.)
int runProgram(int argc, char **argv);

// Text folded for searching: accents dropped, case folded ("Ação" and "acao" match).
QString folded(const QString &text);

} // namespace avisora::cli
