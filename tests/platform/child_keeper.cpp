// Starts the program named by its arguments as a child that ends with this process, prints the
// child's pid and waits to be killed.
#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/child_process.hpp"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  orv::platform::ChildOptions options;
  options.argv.assign(argv + 1, argv + argc);
  options.end_with_parent = true;
  auto child = orv::platform::ChildProcess::start(options);
  if (!child) return 3;
  const std::string line = std::to_string(child->pid()) + "\n";
  if (::write(1, line.data(), line.size()) < 0) return 4;
  while (true) ::pause();
}
