// hostsim.exe MODE ARGS...: the host's side of a protocol, for tests under Wine.
//   copydata CAPTURE [--wait SECONDS]  send a captured WM_COPYDATA stream to the running exporter
//   clpetal CAPTURE DLL                replay captured cl2ptl calls into the class diagram export library
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/cli.h"

namespace {

const talvo::cli::Usage kUsage = {
    "hostsim",
    "usage: hostsim copydata CAPTURE [--wait SECONDS]\n"
    "       hostsim clpetal CAPTURE DLL\n",
    "Plays the host's side of a protocol against the real Windows programs and libraries.\n"
    "\n"
    "  copydata CAPTURE   sends a capture of the host's messages to the running exporter (the\n"
    "                     window of class TMainForm), message by message, with SendMessage;\n"
    "                     --wait SECONDS: how long to wait for the window (default 10)\n"
    "  clpetal CAPTURE DLL   replays captured cl2ptl calls into the class diagram export\n"
    "                     library DLL and answers its message boxes, reporting each on\n"
    "                     standard output\n"};

}  // namespace

int RunCopyData(int argc, char** argv);
int RunClpetalCalls(int argc, char** argv);

/// A wrong command line of a mode: the usage on standard error, exit code 2.
int HostsimUsageError(std::string_view why) { return talvo::cli::UsageError(kUsage, why); }

int main(int argc, char** argv) {
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  if (argc >= 2 && std::strcmp(argv[1], "copydata") == 0) return RunCopyData(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "clpetal") == 0) return RunClpetalCalls(argc - 2, argv + 2);
  if (argc < 2) return talvo::cli::UsageError(kUsage);
  return talvo::cli::UnexpectedArgument(kUsage, argv[1]);
}
