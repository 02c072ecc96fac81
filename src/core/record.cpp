/*
 * Words a parsed JSON value for the "invalid type" errors of the record reader: scalars show their
 * content, while arrays and objects give only their kind.
 */
#include "core/record.hpp"

namespace orv::record_detail {

std::string describe_value(const json::Value& v) {
  switch (v.type()) {
    case json::Value::value_t::null: return "null";
    case json::Value::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    // Each number is read in its stored form, so 18446744073709551615, which exceeds the signed
    // 64-bit range, is not shown as a negative.
    case json::Value::value_t::number_unsigned: return json::describe(json::Number{v.get<std::uint64_t>()});
    case json::Value::value_t::number_integer: return json::describe(json::Number{v.get<std::int64_t>()});
    case json::Value::value_t::number_float: return json::describe(json::Number{v.get<double>()});
    case json::Value::value_t::string: {
      std::string out = "string ";
      json::append_quoted(out, v.get_ref<const std::string&>());
      return out;
    }
    case json::Value::value_t::array: return "sequence";
    case json::Value::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace orv::record_detail
