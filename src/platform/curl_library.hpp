#pragma once
// The HTTP library, loaded the first time a request is made: most runs of the program (the
// version, the usage, an MCP session that never routes through the classifier) send nothing,
// and loading it with its two dozen dependent libraries would cost every start.
#include <curl/curl.h>
// The library's own lists of which option takes which type. Its checking macros work in C
// alone; the lists themselves are constant expressions, which the option kinds below test at
// compile time.
#include <curl/typecheck-gcc.h>

#include "core/result.hpp"

namespace orv::http {

// An option or information name known, when the program is compiled, to take the type of its
// kind: a name of another kind does not compile (the throw cannot be evaluated at compile time).
#define ORV_CURL_KIND(Kind, Name, check)                                            \
  struct Kind {                                                                     \
    consteval Kind(Name n) : id(n) {                                                \
      if (!(check)) throw "the HTTP library's name takes another type";             \
    }                                                                               \
    Name id;                                                                        \
  };
ORV_CURL_KIND(LongOption, CURLoption, curlcheck_long_option(n))
ORV_CURL_KIND(SizeOption, CURLoption, curlcheck_off_t_option(n))
ORV_CURL_KIND(TextOption, CURLoption, curlcheck_string_option(n))
ORV_CURL_KIND(ListOption, CURLoption, curlcheck_slist_option(n))
ORV_CURL_KIND(BlobOption, CURLoption, n > CURLOPTTYPE_BLOB)
ORV_CURL_KIND(WriteOption, CURLoption, curlcheck_write_cb_option(n))
ORV_CURL_KIND(CallbackDataOption, CURLoption, curlcheck_cb_data_option(n))
ORV_CURL_KIND(BodyOption, CURLoption, curlcheck_postfields_option(n))
ORV_CURL_KIND(ErrorBufferOption, CURLoption, n == CURLOPT_ERRORBUFFER)
ORV_CURL_KIND(LongInfo, CURLINFO, curlcheck_long_info(n))
ORV_CURL_KIND(TextInfo, CURLINFO, curlcheck_string_info(n))
#undef ORV_CURL_KIND

struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  const char* (*easy_strerror)(CURLcode);
  CURL* (*easy_init)();
  void (*easy_reset)(CURL*);
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  CURLcode (*easy_perform)(CURL*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  void (*free)(void*);

  // The variadic setter and getter read their argument as the type the name stands for; each of
  // these takes only names of one kind, with the one type they read.
  CURLcode set_long(CURL* h, LongOption o, long v) const { return easy_setopt(h, o.id, v); }
  CURLcode set_size(CURL* h, SizeOption o, curl_off_t v) const { return easy_setopt(h, o.id, v); }
  CURLcode set_text(CURL* h, TextOption o, const char* v) const { return easy_setopt(h, o.id, v); }
  CURLcode set_list(CURL* h, ListOption o, curl_slist* v) const { return easy_setopt(h, o.id, v); }
  CURLcode set_blob(CURL* h, BlobOption o, curl_blob* v) const { return easy_setopt(h, o.id, v); }
  CURLcode set_write(CURL* h, WriteOption o, curl_write_callback v) const { return easy_setopt(h, o.id, v); }
  CURLcode set_callback_data(CURL* h, CallbackDataOption o, void* v) const { return easy_setopt(h, o.id, v); }
  CURLcode set_body(CURL* h, BodyOption o, const char* v) const { return easy_setopt(h, o.id, v); }
  CURLcode set_error_buffer(CURL* h, ErrorBufferOption o, char (&buffer)[CURL_ERROR_SIZE]) const {
    return easy_setopt(h, o.id, static_cast<char*>(buffer));
  }
  CURLcode get_long(CURL* h, LongInfo i, long* out) const { return easy_getinfo(h, i.id, out); }
  CURLcode get_text(CURL* h, TextInfo i, char** out) const { return easy_getinfo(h, i.id, out); }
};

// Loads the library and its global state once per process; later calls give the same answer.
Result<const CurlLibrary*> curl_library();

// True once the library has been loaded (for tests that check it is not loaded needlessly).
bool curl_library_loaded();

}  // namespace orv::http
