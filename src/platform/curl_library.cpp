#include "platform/curl_library.hpp"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include <fmt/format.h>

namespace orv::http {

namespace {

std::atomic<bool> g_loaded{false};

template <class F>
bool bind(void* handle, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(handle, name));
  return out != nullptr;
}

Result<CurlLibrary> load() {
  // The soname of the library's current ABI; the development package's link name is not needed.
  void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return fail(fmt::format("the HTTP client could not start: {}", ::dlerror()));
  CurlLibrary lib{};
  const bool ok = bind(handle, "curl_global_init", lib.global_init) && bind(handle, "curl_easy_strerror", lib.easy_strerror) &&
                  bind(handle, "curl_easy_init", lib.easy_init) && bind(handle, "curl_easy_reset", lib.easy_reset) &&
                  bind(handle, "curl_easy_cleanup", lib.easy_cleanup) && bind(handle, "curl_easy_setopt", lib.easy_setopt) &&
                  bind(handle, "curl_easy_getinfo", lib.easy_getinfo) && bind(handle, "curl_easy_perform", lib.easy_perform) &&
                  bind(handle, "curl_slist_append", lib.slist_append) && bind(handle, "curl_slist_free_all", lib.slist_free_all) &&
                  bind(handle, "curl_url", lib.url) && bind(handle, "curl_url_cleanup", lib.url_cleanup) &&
                  bind(handle, "curl_url_set", lib.url_set) && bind(handle, "curl_url_get", lib.url_get) &&
                  bind(handle, "curl_free", lib.free);
  if (!ok) return fail("the HTTP client could not start: the installed library lacks a function it needs");
  const CURLcode code = lib.global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) return fail(fmt::format("the HTTP client could not start: {}", lib.easy_strerror(code)));
  // The library stays loaded for the rest of the process: its global state lives in it.
  return lib;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static std::once_flag once;
  static Result<CurlLibrary> loaded = fail("not loaded");
  std::call_once(once, [] {
    loaded = load();
    g_loaded = loaded.ok();
  });
  if (!loaded) return fail(loaded.error());
  return &loaded.value();
}

bool curl_library_loaded() { return g_loaded; }

}  // namespace orv::http
