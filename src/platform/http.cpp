#include "platform/http.hpp"
#include "platform/http_pool.hpp"

#include "platform/curl_library.hpp"

#include <algorithm>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "core/text.hpp"
#include "platform/http_rules.hpp"

namespace orv::http {

namespace {

using rules::has_header;
using rules::Hop;
using Clock = std::chrono::steady_clock;

std::string lower(std::string_view s) { return ascii_lowered(s); }

// The loaded library; set before the first request is built.
const CurlLibrary* g_lib = nullptr;
const CurlLibrary& lib() { return *g_lib; }

Status global_init() {
  auto loaded = curl_library();
  if (!loaded) return fail(loaded.error());
  g_lib = *loaded;
  return {};
}

// Scheme, host and port of an absolute URL, each lower-cased; empty when it does not parse.
std::string origin_of(const std::string& url) {
  struct UrlDeleter {
    void operator()(CURLU* u) const { lib().url_cleanup(u); }
  };
  std::unique_ptr<CURLU, UrlDeleter> u(lib().url());
  if (!u || lib().url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  std::string out;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* text = nullptr;
    const unsigned flags = part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0;
    if (lib().url_get(u.get(), part, &text, flags) != CURLUE_OK) return {};
    out += lower(text);
    out += '|';
    lib().free(text);
  }
  return out;
}

struct Sink {
  std::string body;
  std::size_t max = 0;
  bool too_long = false;
  // The blank line after the headers has come: the answer's head is whole.
  bool head_done = false;
  std::vector<Header> headers;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (n > sink->max - sink->body.size()) {
    sink->too_long = true;
    return 0;  // ends the transfer with a write error
  }
  sink->body.append(data, n);
  return n;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // A new status line (after an interim 1xx answer) starts a new set of headers.
  if (line.substr(0, 5) == "HTTP/") {
    sink->headers.clear();
    sink->head_done = false;
    return n;
  }
  if (line.empty()) {
    sink->head_done = true;
    return n;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  sink->headers.push_back({lower(line.substr(0, colon)), std::string(value)});
  return n;
}

struct EasyDeleter {
  void operator()(CURL* c) const { lib().easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { lib().slist_free_all(l); }
};
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

Status append(ListPtr& list, const std::string& line) {
  curl_slist* next = lib().slist_append(list.get(), line.c_str());
  if (!next) return fail("out of memory while building the request");
  (void)list.release();
  list.reset(next);
  return {};
}

struct HopResult {
  long status = 0;
  std::string redirect_url;  // absolute, empty when the answer is no redirect
  std::string read_error;    // the body could not be read whole (see `answer_unread_body`)
};

Result<long> ms_left(Clock::time_point deadline, std::chrono::milliseconds total) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return fail(fmt::format("the request timed out after {} milliseconds", total.count()));
  return static_cast<long>(left);
}

// The verdict on a refused certificate, in words shared with the other systems. The TLS
// library's codes: 2 and 18 to 21, no path to a trusted root; 9 and 10, outside the validity
// dates. The HTTP library checks the name itself, after the chain and before it records the
// chain's code, so a refused name leaves the code at its initial 1.
std::string_view certificate_problem(long verdict) {
  switch (verdict) {
    case 1:
      return rules::kCertificateForAnotherName;
    case 2:
    case 18:
    case 19:
    case 20:
    case 21:
      return rules::kUntrustedCertificate;
    case 9:
    case 10:
      return rules::kCertificateOutOfDate;
    default:
      return rules::kCertificateRefused;
  }
}

Result<HopResult> perform(CURL* curl, const Hop& hop, const Options& opt, Clock::time_point deadline, Sink& sink) {
  lib().easy_reset(curl);
  auto left = ms_left(deadline, opt.total_timeout);
  if (!left) return std::move(left).take_error();

  ListPtr list;
  for (const Header& h : hop.headers) {
    // "Name;" is how the header list sends an empty value ("Name:" would remove the header).
    ORV_TRY(append(list, h.value.empty() ? h.name + ";" : h.name + ": " + h.value));
  }
  if (hop.body) {
    // Without these the client would add a form content type and a 100-continue pause.
    if (!has_header(hop.headers, "content-type")) ORV_TRY(append(list, "Content-Type:"));
    if (!has_header(hop.headers, "expect")) ORV_TRY(append(list, "Expect:"));
  }

  char errbuf[CURL_ERROR_SIZE] = {0};
  sink.body.clear();
  sink.headers.clear();
  sink.too_long = false;
  sink.head_done = false;

  const long connect_ms = std::min<long>(static_cast<long>(opt.connect_timeout.count()), *left);
  bool set_ok = true;
  auto set = [&](CURLcode c) { set_ok = set_ok && c == CURLE_OK; };
  set(lib().set_error_buffer(curl, CURLOPT_ERRORBUFFER, errbuf));
  set(lib().set_text(curl, CURLOPT_URL, hop.url.c_str()));
  set(lib().set_text(curl, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(lib().set_text(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(lib().set_long(curl, CURLOPT_FOLLOWLOCATION, 0L));
  set(lib().set_text(curl, CURLOPT_PROXY, ""));
  set(lib().set_text(curl, CURLOPT_NOPROXY, "*"));
  set(lib().set_long(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set(lib().set_long(curl, CURLOPT_NOSIGNAL, 1L));
  // The idle connections a kept handle holds for its next request, one per host at a time.
  set(lib().set_long(curl, CURLOPT_MAXCONNECTS, rules::kMaxIdleConnections));
  set(lib().set_long(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(connect_ms, 1L)));
  set(lib().set_long(curl, CURLOPT_TIMEOUT_MS, std::max(*left, 1L)));
  set(lib().set_text(curl, CURLOPT_USERAGENT, opt.user_agent.c_str()));
  set(lib().set_list(curl, CURLOPT_HTTPHEADER, list.get()));
  set(lib().set_write(curl, CURLOPT_WRITEFUNCTION, &on_body));
  set(lib().set_callback_data(curl, CURLOPT_WRITEDATA, &sink));
  set(lib().set_write(curl, CURLOPT_HEADERFUNCTION, &on_header));
  set(lib().set_callback_data(curl, CURLOPT_HEADERDATA, &sink));
  set(lib().set_size(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(opt.max_body)));
  // The server's certificate must chain to the built-in roots (or the caller's own), and to
  // nothing else: no file or folder of the system's is consulted. A plain request gets no roots:
  // the library would copy the whole list into each of its connections all the same.
  const bool secure = ascii_lowered(std::string_view(hop.url).substr(0, 6)) == "https:";
  if (secure) {
    const std::string_view roots = opt.ca_pem.empty() ? builtin_roots() : std::string_view(opt.ca_pem);
    curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
    set(lib().set_blob(curl, CURLOPT_CAINFO_BLOB, &blob));
  }
  set(lib().set_text(curl, CURLOPT_CAINFO, nullptr));
  set(lib().set_text(curl, CURLOPT_CAPATH, nullptr));
  set(lib().set_long(curl, CURLOPT_SSL_VERIFYPEER, 1L));
  set(lib().set_long(curl, CURLOPT_SSL_VERIFYHOST, 2L));

  if (hop.method == "GET" && !hop.body) {
    set(lib().set_long(curl, CURLOPT_HTTPGET, 1L));
  } else if (hop.method == "HEAD" && !hop.body) {
    set(lib().set_long(curl, CURLOPT_NOBODY, 1L));
  } else {
    if (hop.method != "POST") set(lib().set_text(curl, CURLOPT_CUSTOMREQUEST, hop.method.c_str()));
    if (hop.body) {
      set(lib().set_size(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body->size())));
      set(lib().set_body(curl, CURLOPT_POSTFIELDS, hop.body->data()));
    } else if (hop.method == "POST") {
      set(lib().set_size(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0}));
      set(lib().set_body(curl, CURLOPT_POSTFIELDS, ""));
    }
  }
  if (!set_ok) return fail("the HTTP client refused a request setting");

  const CURLcode rc = lib().easy_perform(curl);
  HopResult out;
  lib().get_long(curl, CURLINFO_RESPONSE_CODE, &out.status);
  if (sink.too_long || rc == CURLE_FILESIZE_EXCEEDED) {
    std::string limit = rules::too_long_text(opt.max_body);
    if (!opt.answer_unread_body || out.status == 0) return fail(std::move(limit));
    sink.too_long = true;
    sink.body.clear();
    out.read_error = std::move(limit);
  } else if (rc != CURLE_OK) {
    std::string said = errbuf[0] ? std::string(errbuf) : std::string(lib().easy_strerror(rc));
    if (rc == CURLE_PEER_FAILED_VERIFICATION) {
      long verdict = 0;
      lib().get_long(curl, CURLINFO_SSL_VERIFYRESULT, &verdict);
      return fail(fmt::format("{} ({})", certificate_problem(verdict), said));
    }
    // A redirect is followed only when it was read whole; a final answer whose head arrived is
    // an answer, however its body ended.
    const bool answered = opt.answer_unread_body && sink.head_done && out.status != 0 && !rules::is_redirect(out.status);
    if (!answered) return fail(std::move(said));
    out.read_error = rules::unread_body_text(rc == CURLE_OPERATION_TIMEDOUT, said);
  }

  if (rules::is_redirect(out.status)) {
    char* location = nullptr;
    if (lib().get_text(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) out.redirect_url = location;
  }
  return out;
}

using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;

Result<EasyPtr> new_handle() {
  ORV_TRY(global_init());
  EasyPtr curl(lib().easy_init());
  if (!curl) return fail("the HTTP client could not create a connection handle");
  return curl;
}

// Every hop of the request through one handle, which keeps the connections it opened (until it is
// cleaned up) for the hops and requests that follow.
Result<Response> send_through(CURL* curl, const Request& request, const Options& options) {
  Sink sink;
  sink.max = options.max_body;
  auto hop = [&](const Hop& h, rules::Deadline deadline) -> Result<rules::HopAnswer> {
    auto r = perform(curl, h, options, deadline, sink);
    if (!r) return std::move(r).take_error();
    rules::HopAnswer answer;
    answer.response.status = r->status;
    answer.response.headers = std::move(sink.headers);
    answer.response.body = std::move(sink.body);
    answer.response.body_too_long = sink.too_long;
    answer.response.read_error = std::move(r->read_error);
    answer.redirect_url = std::move(r->redirect_url);
    return answer;
  };
  auto out = rules::send_following(request, options, hop, origin_of);
  // The handle outlives this call with its connections; nothing of the call (the error buffer,
  // the sink, the header list) may stay named in it.
  lib().easy_reset(curl);
  return out;
}

}  // namespace

Result<Response> send(const Request& request, const Options& options) {
  ORV_TRY(rules::check_request(request));
  auto curl = new_handle();
  if (!curl) return std::move(curl).take_error();
  return send_through(curl->get(), request, options);
}

// The handle's own connection cache is the pool: a reset between requests keeps it.
Result<Response> Client::send_pooled(Pool& pool, const Request& request, const Options& options) {
  if (!pool.connection) {
    auto made = new_handle();
    if (!made) return std::move(made).take_error();
    pool.connection = std::shared_ptr<void>(made->release(), [](void* c) { lib().easy_cleanup(static_cast<CURL*>(c)); });
  }
  return send_through(static_cast<CURL*>(pool.connection.get()), request, options);
}

}  // namespace orv::http
