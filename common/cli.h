// The command line every tool of the tree keeps: `--help` and `-h` print the full usage on
// standard output (exit code 0), `--version` prints the version of the tree, and a wrong
// command line (an unknown option, a missing value, a wrong count) prints the usage on
// standard error with exit code 2.
//
//   int main(int argc, char** argv) {
//     if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
//     ...
//     if (!known) return talvo::cli::UnexpectedArgument(kUsage, arg);
//   }
#pragma once

#include <string_view>

namespace talvo::cli {

/// The version of the tree, one for every program in it (the top CMakeLists.txt sets it).
const char* Version();

/// What a tool says about its command line.
struct Usage {
  const char* program;   // the name as typed: "dodozed-cli"
  const char* synopsis;  // "usage: ..." lines, each with its line break
  const char* help;      // what --help adds below the synopsis: what the tool does, its
                         // commands and options; each line with its line break
};

/// `--help` or `-h` among argv[1..argc-1] prints the synopsis and the help on standard output;
/// else `--version` there prints "PROGRAM (TALVO add-on modules) VERSION". Returns 0 when it
/// answered (the program ends with that exit code), -1 when the program goes on. A tool whose
/// later arguments are passed on as they are (function32) passes 2 as `argc`.
int AnswerStandardOptions(const Usage& usage, int argc, char** argv);

/// A wrong command line: "PROGRAM: WHY" when a reason is given, the synopsis and a pointer to
/// --help on standard error. Returns 2, the exit code.
int UsageError(const Usage& usage, std::string_view why = {});

/// The same for an argument the program does not take: "unknown option ARG" for one that
/// begins with a dash, else "unexpected argument ARG".
int UnexpectedArgument(const Usage& usage, std::string_view arg);

}  // namespace talvo::cli
