// Starts the program named by its arguments as the desktop starts one: with no standard input,
// output or error at all. Ends with the program's exit code, or 255 when it could not start it.
#include <windows.h>

#include <string>

int main() {
  // This program's command line less its own name: the name is quoted or ends at a space.
  std::wstring line = ::GetCommandLineW();
  std::wstring::size_type rest = line[0] == L'"' ? line.find(L'"', 1) : line.find(L' ');
  if (rest == std::wstring::npos) return 255;
  rest = line.find_first_not_of(L' ', rest + 1);
  if (rest == std::wstring::npos) return 255;
  line = line.substr(rest);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;  // with all three handles null
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) return 255;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 255;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
