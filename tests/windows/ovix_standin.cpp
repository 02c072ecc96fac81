// A stand-in for the classifier sidecar as a Windows program (a Linux one started from Wine
// gets no pipes): it says it started on both of its output streams, then waits to be ended.
#include <windows.h>

#include <cstdio>

int main() {
  std::printf("ovix stand-in started, pid %lu\n", static_cast<unsigned long>(::GetCurrentProcessId()));
  std::fflush(stdout);
  std::fprintf(stderr, "ovix stand-in: serving nothing, waiting to be ended\n");
  std::fflush(stderr);
  for (;;) ::Sleep(1000);
}
