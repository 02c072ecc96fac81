#include "platform/curl_library.hpp"

#include <atomic>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "platform/lazy_library.hpp"

namespace orv::http {

namespace {

std::atomic<bool> g_loaded{false};

// Each entry is a member of CurlLibrary and the library's function of that name with "curl_"
// before it.
#define ORV_CURL_FUNCTIONS(X) \
  X(global_init)              \
  X(easy_strerror)            \
  X(easy_init)                \
  X(easy_reset)               \
  X(easy_cleanup)             \
  X(easy_setopt)              \
  X(easy_getinfo)             \
  X(easy_perform)             \
  X(slist_append)             \
  X(slist_free_all)           \
  X(url)                      \
  X(url_cleanup)              \
  X(url_set)                  \
  X(url_get)                  \
  X(free)

Result<CurlLibrary> load() {
  CurlLibrary lib{};
#define ORV_CURL_ENTRY(name) platform::lazy_function("curl_" #name, lib.name),
  const platform::LazyFunction table[] = {ORV_CURL_FUNCTIONS(ORV_CURL_ENTRY)};
#undef ORV_CURL_ENTRY
  // The soname of the library's current ABI; the development package's link name is not needed.
  const platform::LazyBinding bound = platform::bind_library("libcurl.so.4", table);
  if (!bound.opened) return fail(fmt::format("the HTTP client could not start: {}", bound.why_not_opened));
  if (!bound.ok()) return fail("the HTTP client could not start: the installed library lacks a function it needs");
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
