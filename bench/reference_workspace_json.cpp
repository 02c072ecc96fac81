/*
 * Builds the whole workspace document as indented JSON text in one string. The exported function
 * walks the records in a fixed order and hands the fields to small helpers, which write a key and
 * then its value through one shared Writer. The Writer keeps a stack with one flag per open
 * bracket and works out commas, line breaks and indentation from it. Calls must nest: a begin
 * needs its matching end, and a key or element comes before the value it introduces.
 */
#include "reference_workspace_json.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orv::reference {

namespace {

class Writer {
 public:
  std::string out;

  void begin(char bracket) {
    out += bracket;
    first_.push_back(true);
  }
  // Pops the level before breaking the line, so the closing bracket is indented like the line that
  // opened it. A level that got no member skips the break, which gives [] or {} on one line.
  void end(char bracket) {
    const bool empty = first_.back();
    first_.pop_back();
    if (!empty) line();
    out += bracket;
  }
  // Starts the next member of the open object, written as `key: `.
  void key(std::string_view k) {
    next();
    quoted(k);
    out += ": ";
  }
  // Starts the next element of the open list.
  void element() { next(); }

  void quoted(std::string_view s) {
    out += '"';
    for (const char ch : s) {
      // The unsigned copy matters where char is signed: a UTF-8 byte of 0x80 or more would be
      // negative, count as below 0x20 and come out as an escape instead of unchanged.
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            // The high four bits give the first digit and the low four the second: byte 0x1f ends
            // in 1 and then f.
            out += hex[c >> 4];
            out += hex[c & 15];
          } else {
            out += ch;
          }
      }
    }
    out += '"';
  }
  void number(std::int64_t v) { out += std::to_string(v); }
  void number(std::uint64_t v) { out += std::to_string(v); }
  void boolean(bool b) { out += b ? "true" : "false"; }

 private:
  // Needs an open bracket, because back() on an empty stack is undefined.
  void next() {
    if (!first_.back()) out += ',';
    first_.back() = false;
    line();
  }
  void line() {
    out += '\n';
    out += std::string(first_.size() * 2, ' ');
  }
  // One flag per open bracket, innermost last, true until that level gets its first member. The
  // size is the nesting depth, at two spaces a level.
  std::vector<bool> first_;
};

void text(Writer& w, std::string_view key, std::string_view value) {
  w.key(key);
  w.quoted(value);
}
void i64(Writer& w, std::string_view key, std::int64_t value) {
  w.key(key);
  w.number(value);
}
void u64(Writer& w, std::string_view key, std::uint64_t value) {
  w.key(key);
  w.number(value);
}
// An empty optional keeps its key and writes null, so the member is present either way.
template <class T>
void maybe(Writer& w, std::string_view key, const std::optional<T>& value) {
  w.key(key);
  if (value) w.number(*value);
  else w.out += "null";
}
void texts(Writer& w, std::string_view key, const std::vector<std::string>& values) {
  w.key(key);
  w.begin('[');
  for (const auto& v : values) {
    w.element();
    w.quoted(v);
  }
  w.end(']');
}
template <class T, class Each>
void records(Writer& w, std::string_view key, const std::vector<T>& values, Each each) {
  w.key(key);
  w.begin('[');
  for (const auto& v : values) {
    w.element();
    w.begin('{');
    each(v);
    w.end('}');
  }
  w.end(']');
}

}  // namespace

std::string write_workspace_json(const Workspace& ws) {
  Writer w;
  w.begin('{');
  u64(w, "schemaVersion", ws.schemaVersion);
  u64(w, "revision", ws.revision);
  text(w, "name", ws.name);
  i64(w, "createdAt", ws.createdAt);
  records(w, "installed", ws.installed, [&](const Install& i) {
    text(w, "skillId", i.skillId);
    i64(w, "installedAt", i.installedAt);
  });
  texts(w, "mutedPresets", ws.mutedPresets);
  records(w, "runs", ws.runs, [&](const Run& r) {
    text(w, "id", r.id);
    text(w, "skillId", r.skillId);
    text(w, "skillName", r.skillName);
    text(w, "prompt", r.prompt);
    text(w, "status", r.status);
    u64(w, "durationMs", r.durationMs);
    maybe(w, "tokens", r.tokens);
    // number() has only 64-bit overloads, so the value is converted to match one of them exactly.
    maybe(w, "completion", r.completion ? std::optional<std::uint64_t>(*r.completion) : std::nullopt);
    i64(w, "createdAt", r.createdAt);
    text(w, "source", r.source);
  });
  records(w, "notes", ws.notes.get(), [&](const Note& n) {
    text(w, "id", n.id);
    text(w, "title", n.title);
    text(w, "body", n.body);
    texts(w, "tags", n.tags);
    w.key("stub");
    w.boolean(n.stub);
    text(w, "source", n.source);
    i64(w, "createdAt", n.createdAt);
    i64(w, "updatedAt", n.updatedAt);
  });
  records(w, "customPacks", ws.customPacks, [&](const Pack& p) {
    text(w, "id", p.id);
    text(w, "name", p.name);
    text(w, "description", p.description);
    texts(w, "skillIds", p.skillIds);
    u64(w, "hue", p.hue);
    i64(w, "updatedAt", p.updatedAt);
    // Written only when true; a pack without the flag has no such key at all.
    if (p.custom) {
      w.key("custom");
      w.boolean(true);
    }
  });
  u64(w, "mcpCalls", ws.mcpCalls);
  w.key("mcpCallTimes");
  w.begin('[');
  for (const std::int64_t t : ws.mcpCallTimes) {
    w.element();
    w.number(t);
  }
  w.end(']');
  maybe(w, "lastAgentAt", ws.lastAgentAt);
  w.key("appearance");
  w.begin('{');
  const Appearance& a = ws.appearance;
  text(w, "accent", a.accent);
  w.key("theme");
  if (a.theme) w.quoted(*a.theme);
  else w.out += "null";
  text(w, "density", a.density);
  w.key("reduceMotion");
  w.boolean(a.reduceMotion);
  records(w, "customThemes", a.customThemes, [&](const ThemeDef& t) {
    for (const auto& [key, value] :
         {std::pair<std::string_view, const std::string*>{"id", &t.id}, {"name", &t.name}, {"blurb", &t.blurb},
          {"background", &t.background}, {"surface1", &t.surface1}, {"surface2", &t.surface2},
          {"surface3", &t.surface3}, {"surface4", &t.surface4}, {"text", &t.text}, {"dim", &t.dim},
          {"faint", &t.faint}, {"line", &t.line}, {"lineStrong", &t.lineStrong}, {"accent", &t.accent},
          {"accent2", &t.accent2}}) {
      text(w, key, *value);
    }
  });
  w.end('}');
  // The stack is empty after this, so the last bracket stands at column 0 with no newline after
  // it.
  w.end('}');
  return w.out;
}

}  // namespace orv::reference
