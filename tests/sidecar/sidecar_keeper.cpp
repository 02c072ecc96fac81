// Plays the window for one test: starts the sidecar as the Start button does, reports the
// notices (none on success) and waits to be killed.
#include <unistd.h>

#include <string>
#include <vector>

#include "sidecar/process.hpp"
#include "sidecar/settings.hpp"

int main() {
  orv::OvixSettings settings = orv::read_ovix_settings();
  std::vector<std::string> notices;
  orv::start_sidecar(settings, notices);
  std::string out = settings.process ? "started\n" : "not started\n";
  for (const auto& n : notices) out += n + "\n";
  if (::write(1, out.data(), out.size()) < 0) return 4;
  while (true) ::pause();
}
