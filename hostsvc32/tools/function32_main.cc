// function32 COMMAND [ARG...]: runs one Function32 command on this machine, as the host calls
// it: the name, then each argument in its own buffer (text, or `-v N` for a four-byte value
// such as a window handle), then the execute call. The shell's file operations are done by our
// own code, message boxes are lines on standard error answered with their default button, the
// decision form answers with its first choice and the other dialogs are cancelled.
// Prints "result: N", then one line "answer K: TEXT" for each text argument whose buffer the
// command wrote (K counts the arguments from 0).
#include "common/filesystem.h"
#include "common/messagebox.h"
#include "hostsvc32/function32.h"
#include "hostsvc32/pending_call.h"
#include "hostsvc32/platform.h"
#include "hostsvc32/posix/shell_posix.h"
#include "hostsvc32/tools/function32_args.h"

int main(int argc, char** argv) {
  if (int rc = hostsvc32::tools::CheckCommandLine(argc, argv); rc >= 0) return rc;
  auto fs = talvo::NewSystemFileSystem();
  auto platform = hostsvc32::NewSystemPlatform();
  hostsvc32::PosixShell shell(*fs);
  talvo::StderrMessageBox boxes;
  hostsvc32::HeadlessDialogs dialogs(boxes);
  hostsvc32::Function32Host host({*fs, *platform, shell, dialogs, boxes});

  return hostsvc32::tools::RunCommandLine(argc, argv, [&](unsigned char* buffer) { host.Call(buffer); });
}
