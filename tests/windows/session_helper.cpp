// What other programs do to the window under test, run under Wine beside it:
//   hold PATH RELEASE   opens PATH for reading with read sharing only (no write or delete
//                       sharing), prints "held", and lets go once the file RELEASE exists
//   end-session [logoff] asks the window titled "Orvelant" whether the session may end and then
//                       tells it that it ends (a shut-down, or a log-off), as the system does;
//                       prints the window's answer to the question
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

int hold(const wchar_t* path, const wchar_t* release) {
  const HANDLE h = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "could not open the file: error %lu\n", ::GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (::GetFileAttributesW(release) == INVALID_FILE_ATTRIBUTES) ::Sleep(20);
  ::CloseHandle(h);
  std::printf("released\n");
  std::fflush(stdout);
  return 0;
}

int end_session(bool logoff) {
  const HWND window = ::FindWindowW(nullptr, L"Orvelant");
  if (!window) {
    std::fprintf(stderr, "no window titled Orvelant\n");
    return 1;
  }
  const LPARAM how = logoff ? ENDSESSION_LOGOFF : 0;
  DWORD_PTR may_end = 0;
  if (!::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, how, SMTO_ABORTIFHUNG, 60000, &may_end)) {
    std::fprintf(stderr, "the window did not answer the question: error %lu\n", ::GetLastError());
    return 1;
  }
  std::printf("may end: %d\n", may_end ? 1 : 0);
  std::fflush(stdout);
  DWORD_PTR ignored = 0;
  if (!::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, how, SMTO_ABORTIFHUNG, 60000, &ignored)) {
    std::fprintf(stderr, "the window did not take the end: error %lu\n", ::GetLastError());
    return 1;
  }
  std::printf("ended\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv) return 2;
  if (argc == 4 && std::wcscmp(argv[1], L"hold") == 0) return hold(argv[2], argv[3]);
  if ((argc == 2 || argc == 3) && std::wcscmp(argv[1], L"end-session") == 0) {
    return end_session(argc == 3 && std::wcscmp(argv[2], L"logoff") == 0);
  }
  std::fprintf(stderr, "usage: session_helper hold PATH RELEASE | end-session [logoff]\n");
  return 2;
}
