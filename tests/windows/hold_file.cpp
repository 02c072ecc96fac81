// Holds a file open the way a virus scanner, a backup or sync client or an editor may: with no
// sharing at all, so that every other open of it fails with a sharing violation. Prints "held"
// once it holds the file and lets it go when its standard input ends.
//   hold_file.exe <path>
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: hold_file <path>\n", stderr);
    return 2;
  }
  HANDLE file = ::CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "could not open the file (error %lu)\n", ::GetLastError());
    return 1;
  }
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  char buffer[64];
  DWORD n = 0;
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  while (::ReadFile(in, buffer, sizeof buffer, &n, nullptr) && n > 0) {
  }
  ::CloseHandle(file);
  return 0;
}
