#include <cstdio>

int RunCopyData(int, char**) {
  std::fprintf(stderr, "hostsim: copydata mode is not built yet\n");
  return 2;
}
