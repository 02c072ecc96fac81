// Runs one command line through the Windows command processor as a user who pasted it would:
// `cmd /c` followed by the line exactly as the file FILE holds it (UTF-8), with nothing quoted or
// escaped on the way. Exits with the command's exit code.
//
//   line_runner FILE
#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <sstream>
#include <string>

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv || argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string line = text.str();
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), static_cast<int>(line.size()), nullptr, 0);
  if (n <= 0) return 3;
  std::wstring wide(n, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), wide.data(), n);
  wchar_t comspec[MAX_PATH];
  if (::GetEnvironmentVariableW(L"COMSPEC", comspec, MAX_PATH) == 0) return 4;
  std::wstring command = L"cmd /c " + wide;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(comspec, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 5;
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(pi.hProcess, &code);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}
