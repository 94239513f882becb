#include <cstdio>

int RunClpetalCalls(int, char**) {
  std::fprintf(stderr, "hostsim: clpetal mode is not built yet\n");
  return 2;
}
