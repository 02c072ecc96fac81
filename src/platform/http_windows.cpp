#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/text.hpp"
#include "platform/http.hpp"
#include "platform/http_pool.hpp"
#include "platform/http_rules.hpp"
#include "platform/windows_common.hpp"

#include <wincrypt.h>
#include <winhttp.h>

// The system's own HTTP client, with no proxy, no cookies, no automatic sign-in and no redirect
// that we have not looked at first. Its certificate checks stay on in full (the server's name,
// the validity dates, a chain to a root of the system's store): they run inside the handshake,
// so a server they refuse never sees a byte of the request. Ours comes after them, from the
// status callback that announces the sending of the request: the chain must also end in one of
// the built-in roots (or the caller's own, `ca_pem`), or the request is cancelled there and fails
// as refused. A server is trusted only when both agree. The client gives a callback no way to
// hold the request back, so ours is the second gate, never the only one: where the client writes
// the request before it looks at the cancel (Wine does), a server whose root only the system's
// store holds has read the request by the time its answer is thrown away.
namespace orv::http {

namespace {

using rules::Hop;
using rules::HopAnswer;

class Internet {
 public:
  explicit Internet(HINTERNET h = nullptr) : h_(h) {}
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  ~Internet() {
    if (h_) ::WinHttpCloseHandle(h_);
  }
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void forget() { h_ = nullptr; }

 private:
  HINTERNET h_;
};

// Header text goes out as the very bytes the caller gave: one code unit per byte, which the
// client narrows back unchanged.
std::wstring byte_units(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) out.push_back(static_cast<wchar_t>(c));
  return out;
}

std::string from_units(std::wstring_view units) {
  std::string out;
  out.reserve(units.size());
  for (wchar_t c : units) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

// The client's errors are described by its own module, the others by the system.
std::string describe(DWORD err) {
  if (err >= WINHTTP_ERROR_BASE && err <= WINHTTP_ERROR_LAST) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     ::GetModuleHandleW(L"winhttp.dll"), err, 0, reinterpret_cast<wchar_t*>(&text), 0,
                                     nullptr);
    std::string out;
    if (n > 0 && text) {
      if (auto described = platform::windows::to_utf8(std::wstring_view(text, n))) out = std::move(*described);
    }
    if (text) ::LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
      out.pop_back();
    if (!out.empty()) return fmt::format("{} (os error {})", out, err);
    return fmt::format("the HTTP client failed (os error {})", err);
  }
  return fmt::format("{} (os error {})", platform::windows::error_description(err), err);
}

struct Url {
  bool secure = false;
  std::wstring scheme, host, target;  // target: path and query, as given
  INTERNET_PORT port = 0;
};

Result<Url> parse_url(const std::string& url) {
  auto converted = platform::windows::to_wide(url);
  if (!converted) return fail(fmt::format("invalid URL \"{}\": {}", url, converted.error()));
  const std::wstring& wide = *converted;
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (wide.empty() || !::WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
    return fail(fmt::format("invalid URL \"{}\"", url));
  }
  Url out;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return fail(fmt::format("unsupported URL scheme in \"{}\": only http and https", url));
  }
  out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  out.scheme.assign(parts.lpszScheme, parts.dwSchemeLength);
  out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  if (out.host.empty()) return fail(fmt::format("invalid URL \"{}\": it names no host", url));
  out.port = parts.nPort;
  out.target.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  out.target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  // A fragment stays with the client.
  if (auto hash = out.target.find(L'#'); hash != std::wstring::npos) out.target.resize(hash);
  if (out.target.empty()) out.target = L"/";
  return out;
}

std::string origin_of(const std::string& url) {
  auto u = parse_url(url);
  if (!u) return {};
  // Both came from a URL that converted, so both convert back.
  auto scheme = platform::windows::to_utf8(u->scheme);
  auto host = platform::windows::to_utf8(u->host);
  if (!scheme || !host) return {};
  return ascii_lowered(*scheme) + "|" + ascii_lowered(*host) + "|" + std::to_string(u->port) + "|";
}

// Whether the reference begins with a scheme ("name:"), so it is absolute whatever the scheme:
// one we do not speak then fails as such, and is never read as a path on this server.
bool starts_with_scheme(std::string_view s) {
  const std::size_t colon = s.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(s[0])) return false;
  for (char c : s.substr(1, colon - 1)) {
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// A Location header resolved against the URL that gave it.
std::string resolve(const std::string& base, std::string_view location) {
  if (starts_with_scheme(location)) return std::string(location);
  const std::size_t scheme_end = base.find("://");
  if (scheme_end == std::string::npos) return std::string(location);
  if (location.substr(0, 2) == "//") return base.substr(0, scheme_end + 1) + std::string(location);
  const std::size_t authority_end = base.find_first_of("/?#", scheme_end + 3);
  const std::string root = base.substr(0, authority_end);
  if (location.empty()) return base.substr(0, base.find('#'));
  if (location.front() == '/') return root + std::string(location);
  std::string path = authority_end == std::string::npos ? "/" : base.substr(authority_end);
  path = path.substr(0, path.find_first_of("?#"));
  if (location.front() == '?') return root + path + std::string(location);
  return root + path.substr(0, path.rfind('/') + 1) + std::string(location);
}

DWORD ms_left(rules::Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, 0x7fffffff));
}

std::vector<Header> parse_headers(std::wstring_view raw) {
  std::vector<Header> out;
  const std::string text = from_units(raw);
  std::size_t start = text.find('\n');  // the status line comes first
  while (start != std::string::npos && start + 1 < text.size()) {
    const std::size_t end = text.find('\n', start + 1);
    std::string_view line(text.data() + start + 1, (end == std::string::npos ? text.size() : end) - start - 1);
    start = end;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    out.push_back({ascii_lowered(line.substr(0, colon)), std::string(value)});
  }
  return out;
}


// Roots a chain may end in: a store the chain builder searches, and their encoded bytes, which
// the chain's last certificate must equal.
class Roots {
 public:
  Roots() : store_(::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr)) {}
  Roots(const Roots&) = delete;
  Roots& operator=(const Roots&) = delete;
  ~Roots() {
    if (store_) ::CertCloseStore(store_, 0);
  }

  // Every certificate of the PEM text; text outside its blocks is ignored.
  Status add_pem(std::string_view pem) {
    if (!store_) return fail(fmt::format("the certificate store could not be made: {}", describe(::GetLastError())));
    static constexpr std::string_view begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    for (std::size_t at = pem.find(begin); at != std::string_view::npos; at = pem.find(begin, at)) {
      const std::size_t stop = pem.find(end, at);
      if (stop == std::string_view::npos) return fail("a root certificate is cut short");
      const std::string_view block = pem.substr(at, stop + end.size() - at);
      at = stop + end.size();
      DWORD size = 0;
      if (!::CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                  &size, nullptr, nullptr))
        return fail("a root certificate is not valid base64");
      std::string der(size, '\0');
      if (!::CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                  reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr))
        return fail("a root certificate is not valid base64");
      der.resize(size);
      if (!::CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                              size, CERT_STORE_ADD_USE_EXISTING, nullptr))
        return fail(fmt::format("a root certificate could not be read: {}", describe(::GetLastError())));
      encoded_.push_back(std::move(der));
    }
    if (encoded_.empty()) return fail("the list of trusted roots holds no certificate");
    return {};
  }

  HCERTSTORE store() const { return store_; }
  bool holds(const CERT_CONTEXT& cert) const {
    return std::any_of(encoded_.begin(), encoded_.end(), [&](const std::string& der) {
      return der.size() == cert.cbCertEncoded && std::memcmp(der.data(), cert.pbCertEncoded, der.size()) == 0;
    });
  }

 private:
  HCERTSTORE store_;
  std::vector<std::string> encoded_;
};

// The built-in list, read once.
Result<const Roots*> builtin() {
  static std::once_flag once;
  static std::unique_ptr<Roots> roots;
  static Status made;
  std::call_once(once, [] {
    roots = std::make_unique<Roots>();
    made = roots->add_pem(builtin_roots());
  });
  if (!made) return fail(made.error());
  return roots.get();
}

struct CertDeleter {
  void operator()(const CERT_CONTEXT* c) const { ::CertFreeCertificateContext(c); }
};
struct ChainDeleter {
  void operator()(const CERT_CHAIN_CONTEXT* c) const { ::CertFreeCertificateChain(c); }
};

// Our verdict on the server's certificate: a chain to one of `roots`, for `host`, within its
// dates. Empty when it passes.
std::string refusal(const CERT_CONTEXT& server, const Roots& roots, const std::wstring& host) {
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  // The server's own intermediates come in its certificate's store; ours add the roots.
  HCERTSTORE extra = ::CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
  if (!extra) return std::string(rules::kCertificateRefused);
  if (server.hCertStore) ::CertAddStoreToCollection(extra, server.hCertStore, 0, 0);
  ::CertAddStoreToCollection(extra, roots.store(), 0, 0);
  const CERT_CHAIN_CONTEXT* built = nullptr;
  const BOOL ok = ::CertGetCertificateChain(nullptr, &server, nullptr, extra, &para, CERT_CHAIN_CACHE_END_CERT, nullptr,
                                            &built);
  ::CertCloseStore(extra, 0);
  std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainDeleter> chain(built);
  if (!ok || !chain || chain->cChain == 0 || chain->rgpChain[0]->cElement == 0)
    return std::string(rules::kUntrustedCertificate);
  const CERT_SIMPLE_CHAIN& simple = *chain->rgpChain[0];
  const CERT_CONTEXT* top = simple.rgpElement[simple.cElement - 1]->pCertContext;
  if ((chain->TrustStatus.dwErrorStatus & CERT_TRUST_IS_PARTIAL_CHAIN) || !top || !roots.holds(*top))
    return std::string(rules::kUntrustedCertificate);

  // The root is ours, whether or not the system's store knows it; everything else of the usual
  // server checks applies: the name, the dates, the uses, the signatures.
  std::wstring name = host;
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.dwFlags = CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status))
    return std::string(rules::kCertificateRefused);
  switch (static_cast<DWORD>(status.dwError)) {
    case 0:
      return {};
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH):
      return std::string(rules::kCertificateForAnotherName);
    case static_cast<DWORD>(CERT_E_EXPIRED):
      return std::string(rules::kCertificateOutOfDate);
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(CERT_E_CHAINING):
      return std::string(rules::kUntrustedCertificate);
    default:
      return std::string(rules::kCertificateRefused);
  }
}

// What the status callback of one request reads and leaves.
struct Gate {
  const Roots* roots = nullptr;
  std::wstring host;
  HINTERNET request = nullptr;
  bool checked = false;
  std::string refused;  // set when the request was cancelled
  DWORD system_refusal = 0;  // what the system's own checks found wrong, if they said
};

// The system's own refusal of a certificate in the words of our check, or empty when the
// failure was something else.
std::string_view system_refusal(DWORD err, DWORD flags) {
  if (err == ERROR_WINHTTP_SECURE_INVALID_CA || (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA))
    return rules::kUntrustedCertificate;
  if (err == ERROR_WINHTTP_SECURE_CERT_CN_INVALID || (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID))
    return rules::kCertificateForAnotherName;
  if (err == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID || (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID))
    return rules::kCertificateOutOfDate;
  if (flags != 0) return rules::kCertificateRefused;
  return {};
}

void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD info_size) {
  if (context == 0) return;
  auto* gate = reinterpret_cast<Gate*>(context);
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE) {
    if (info && info_size >= sizeof(DWORD)) gate->system_refusal = *static_cast<const DWORD*>(info);
    return;
  }
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST) return;
  // Every time, should the client send the request again over a new connection.
  gate->checked = true;
  const CERT_CONTEXT* cert = nullptr;
  DWORD size = sizeof cert;
  if (!::WinHttpQueryOption(handle, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || !cert) {
    gate->refused = std::string(rules::kCertificateRefused);
  } else {
    std::unique_ptr<const CERT_CONTEXT, CertDeleter> owned(cert);
    gate->refused = refusal(*cert, *gate->roots, gate->host);
  }
  if (!gate->refused.empty()) {
    // Closing the request from here asks the client to drop the send; whether it was written or
    // not, the request fails as refused and its answer is never read.
    ::WinHttpCloseHandle(gate->request);
    gate->request = nullptr;
  }
}

// The user agent a hop goes out with: a user-agent header of the caller's replaces the client's
// own. The session carries it, so the header itself is never added.
const std::string& hop_agent(const Hop& hop, const Options& opt) {
  for (const Header& h : hop.headers) {
    if (eq_ignore_ascii_case(h.name, "user-agent")) return h.value;
  }
  return opt.user_agent;
}

// A session: the client's settings and its pool of idle connections, which every request opened
// through it shares.
Result<std::unique_ptr<Internet>> open_session(const std::string& agent) {
  const std::wstring agent_units = byte_units(agent);
  auto session = std::make_unique<Internet>(::WinHttpOpen(agent.empty() ? nullptr : agent_units.c_str(),
                                                          WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                                          WINHTTP_NO_PROXY_BYPASS, 0));
  if (!*session) return fail(fmt::format("the HTTP client could not start: {}", describe(::GetLastError())));
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  ::WinHttpSetOption(session->get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
  DWORD most = static_cast<DWORD>(rules::kMaxIdleConnections);
  ::WinHttpSetOption(session->get(), WINHTTP_OPTION_MAX_CONNS_PER_SERVER, &most, sizeof most);
  return session;
}

// A time-out can come back as the HTTP layer's own code or as the socket's.
bool is_timeout(DWORD err) { return err == ERROR_WINHTTP_TIMEOUT || err == WSAETIMEDOUT; }

// `keep`: the connection may stay open for a later request of the session.
Result<HopAnswer> perform(HINTERNET session, bool keep, const Hop& hop, const Options& opt, const Roots& roots,
                          rules::Deadline deadline) {
  const auto timed_out = [&] { return fail(fmt::format("the request timed out after {} milliseconds", opt.total_timeout.count())); };
  const auto failed = [&](DWORD err) -> Error {
    if (is_timeout(err)) return timed_out();
    return fail(fmt::format("could not reach {}: {}", hop.url, describe(err)));
  };
  auto url = parse_url(hop.url);
  if (!url) return std::move(url).take_error();
  const DWORD left = ms_left(deadline);
  if (left == 0) return timed_out();

  std::wstring head;
  for (const Header& h : hop.headers) {
    if (eq_ignore_ascii_case(h.name, "user-agent")) continue;  // the session's agent
    head += byte_units(h.name) + L": " + byte_units(h.value) + L"\r\n";
  }

  Internet connection(::WinHttpConnect(session, url->host.c_str(), url->port, 0));
  if (!connection) return failed(::GetLastError());
  const std::wstring method = byte_units(hop.method);
  Gate gate;
  Internet request(::WinHttpOpenRequest(connection.get(), method.c_str(), url->target.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        (url->secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
                                            WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
  if (!request) return failed(::GetLastError());
  const int connect_ms = static_cast<int>(std::min<long long>(opt.connect_timeout.count(), left));
  ::WinHttpSetTimeouts(request.get(), static_cast<int>(left), std::max(connect_ms, 1), static_cast<int>(left),
                       static_cast<int>(left));
  if (url->secure) {
    gate.roots = &roots;
    gate.host = url->host;
    gate.request = request.get();
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&gate);
    if (!::WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
        ::WinHttpSetStatusCallback(request.get(), &on_status,
                                   WINHTTP_CALLBACK_FLAG_SEND_REQUEST | WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0) ==
            WINHTTP_INVALID_STATUS_CALLBACK)
      return failed(::GetLastError());
  }
  // A kept connection that answered whole goes back to the session's pool; one whose request
  // failed or was closed before its answer was read is closed by the client.
  DWORD off = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION |
              (keep ? 0 : WINHTTP_DISABLE_KEEP_ALIVE);
  ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);
  DWORD no_sign_in = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
  ::WinHttpSetOption(request.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &no_sign_in, sizeof no_sign_in);
  if (!head.empty() &&
      !::WinHttpAddRequestHeaders(request.get(), head.c_str(), static_cast<DWORD>(head.size()), WINHTTP_ADDREQ_FLAG_ADD))
    return failed(::GetLastError());

  const std::string empty;
  const std::string& body = hop.body ? *hop.body : empty;
  if (body.size() > 0xffffffffu) return fail("the request body is too long to send");
  const DWORD size = static_cast<DWORD>(body.size());
  const BOOL sent = ::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                        size ? const_cast<char*>(body.data()) : WINHTTP_NO_REQUEST_DATA, size, size, 0);
  const DWORD send_error = sent ? 0 : ::GetLastError();
  if (!gate.refused.empty()) {
    request.forget();  // closed by the callback
    return fail(fmt::format("could not reach {}: {}", hop.url, gate.refused));
  }
  if (url->secure && sent && !gate.checked) {
    // Sent without our check having run: not an answer to trust.
    return fail(fmt::format("could not reach {}: {}", hop.url, rules::kCertificateRefused));
  }
  if (!sent) {
    if (const std::string_view why = system_refusal(send_error, gate.system_refusal); !why.empty())
      return fail(fmt::format("could not reach {}: {}", hop.url, why));
    return failed(send_error);
  }
  if (!::WinHttpReceiveResponse(request.get(), nullptr)) return failed(::GetLastError());

  HopAnswer out;
  DWORD status = 0, status_size = sizeof status;
  if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX))
    return failed(::GetLastError());
  out.response.status = static_cast<long>(status);
  DWORD raw_size = 0;
  ::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &raw_size,
                        WINHTTP_NO_HEADER_INDEX);
  if (raw_size > 0) {
    std::wstring raw(raw_size / sizeof(wchar_t) + 1, L'\0');
    if (::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(),
                              &raw_size, WINHTTP_NO_HEADER_INDEX)) {
      raw.resize(raw_size / sizeof(wchar_t));
      out.response.headers = parse_headers(raw);
    }
  }
  if (rules::is_redirect(out.response.status)) {
    if (const std::string* location = out.response.header("location")) {
      out.redirect_url = resolve(hop.url, *location);
      return out;
    }
  }

  const auto too_long = [&]() -> Result<HopAnswer> {
    if (!opt.answer_unread_body) return fail(rules::too_long_text(opt.max_body));
    out.response.body.clear();
    out.response.body_too_long = true;
    out.response.read_error = rules::too_long_text(opt.max_body);
    return out;
  };
  // The head has arrived: a body that does not come whole is this answer's, not a missing one.
  const auto unread = [&](bool timed_out, std::string said) -> Result<HopAnswer> {
    if (!opt.answer_unread_body) return fail(std::move(said));
    out.response.read_error = rules::unread_body_text(timed_out, said);
    return out;
  };
  std::optional<std::uint64_t> announced;
  if (const std::string* length = out.response.header("content-length")) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), n);
    if (ec == std::errc() && end == length->data() + length->size()) announced = n;
    if (announced && *announced > opt.max_body) return too_long();
  }
  if (hop.method == "HEAD") return out;
  std::string chunk(65536, '\0');
  while (true) {
    const DWORD remaining = ms_left(deadline);
    if (remaining == 0) return unread(true, timed_out().text);
    ::WinHttpSetTimeouts(request.get(), static_cast<int>(remaining), static_cast<int>(remaining),
                         static_cast<int>(remaining), static_cast<int>(remaining));
    DWORD got = 0;
    if (!::WinHttpReadData(request.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got)) {
      const DWORD err = ::GetLastError();
      return unread(is_timeout(err), is_timeout(err) ? timed_out().text : describe(err));
    }
    if (got == 0) break;
    if (got > opt.max_body - out.response.body.size()) return too_long();
    out.response.body.append(chunk.data(), got);
  }
  // The client may end a body that stopped early as if it were whole.
  if (announced && out.response.body.size() < *announced) {
    return unread(false, fmt::format("the connection closed after {} of {} bytes", out.response.body.size(), *announced));
  }
  return out;
}

// Every hop of the request through sessions that `session_for` gives for a user agent; `keep` as
// for `perform`.
Result<Response> send_through(const std::function<Result<HINTERNET>(const std::string&)>& session_for, bool keep,
                              const Request& request, const Options& options) {
  const Roots* roots = nullptr;
  Roots own;
  if (options.ca_pem.empty()) {
    auto list = builtin();
    if (!list) return fail(fmt::format("could not reach {}: {}", request.url, list.error()));
    roots = *list;
  } else {
    if (auto read = own.add_pem(options.ca_pem); !read) {
      return fail(fmt::format("could not reach {}: {}", request.url, read.error()));
    }
    roots = &own;
  }
  return rules::send_following(
      request, options,
      [&](const Hop& hop, rules::Deadline deadline) -> Result<HopAnswer> {
        auto session = session_for(hop_agent(hop, options));
        if (!session) return std::move(session).take_error();
        return perform(*session, keep, hop, options, *roots, deadline);
      },
      origin_of);
}

}  // namespace

Result<Response> send(const Request& request, const Options& options) {
  ORV_TRY(rules::check_request(request));
  // Sessions of this request alone, whose connections close with their request.
  std::vector<std::unique_ptr<Internet>> sessions;
  return send_through(
      [&](const std::string& agent) -> Result<HINTERNET> {
        auto session = open_session(agent);
        if (!session) return std::move(session).take_error();
        sessions.push_back(std::move(*session));
        return sessions.back()->get();
      },
      /*keep=*/false, request, options);
}

Result<Response> Client::send_pooled(Pool& pool, const Request& request, const Options& options) {
  return send_through(
      [&](const std::string& agent) -> Result<HINTERNET> {
        // The agent is fixed when a session opens; another one needs a session of its own.
        if (!pool.connection || pool.agent != agent) {
          auto session = open_session(agent);
          if (!session) return std::move(session).take_error();
          pool.connection = std::shared_ptr<Internet>(std::move(*session));
          pool.agent = agent;
        }
        return static_cast<Internet*>(pool.connection.get())->get();
      },
      /*keep=*/true, request, options);
}

}  // namespace orv::http
