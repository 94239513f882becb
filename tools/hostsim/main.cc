// hostsim.exe MODE ARGS...: the host's side of a protocol, for tests under Wine.
//   copydata CAPTURE   send a captured WM_COPYDATA stream to the running exporter
//   clpetal CAPTURE DLL  replay captured cl2ptl calls into the class diagram export library
#include <cstdio>
#include <cstring>

int RunCopyData(int argc, char** argv);
int RunClpetalCalls(int argc, char** argv);

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "copydata") == 0) return RunCopyData(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "clpetal") == 0) return RunClpetalCalls(argc - 2, argv + 2);
  std::fprintf(stderr, "usage: hostsim copydata CAPTURE | hostsim clpetal CAPTURE DLL\n");
  return 2;
}
