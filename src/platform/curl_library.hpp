#pragma once
// The HTTP library, loaded the first time a request is made: most runs of the program (the
// version, the usage, an MCP session that never routes through the classifier) send nothing,
// and loading it with its two dozen dependent libraries would cost every start.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include "core/result.hpp"

namespace orv::http {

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
};

// Loads the library and its global state once per process; later calls give the same answer.
Result<const CurlLibrary*> curl_library();

// True once the library has been loaded (for tests that check it is not loaded needlessly).
bool curl_library_loaded();

}  // namespace orv::http
