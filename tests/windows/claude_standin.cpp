// A stand-in for the agent client's command line tool as a Windows program, installed as
// claude.exe: it writes the arguments it was given, as the C runtime reads its command line, to
// the file CLAUDE_ARGS_FILE names, each as UTF-8 followed by a NUL byte.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* w) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  wchar_t file[1024];
  if (::GetEnvironmentVariableW(L"CLAUDE_ARGS_FILE", file, 1024) == 0) return 2;
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (!argv) return 3;
  std::string out;
  for (int i = 1; i < argc; ++i) out += utf8(argv[i]) + '\0';
  FILE* f = ::_wfopen(file, L"wb");
  if (!f) return 4;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  return 0;
}
