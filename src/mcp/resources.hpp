#pragma once
#include <string_view>
#include <vector>

#include "core/json_write.hpp"

namespace orv {

struct McpServer;

// {"resources": [...]}: the seven fixed resources.
json::Value resource_list();
// The URIs of the same resources, in the list's order.
std::vector<std::string_view> resource_uris();
// The answer to resources/read: one text item built afresh from the data folder, or -32602.
json::Value read_resource(McpServer& server, const json::Value& id, const json::Value& params);

}  // namespace orv
