#pragma once
#include "core/json_write.hpp"

namespace orv {

struct McpServer;

// {"resources": [...]}: the seven fixed resources.
json::Value resource_list();
// The answer to resources/read: one text item built afresh from the data folder, or -32602.
json::Value read_resource(McpServer& server, const json::Value& id, const json::Value& params);

}  // namespace orv
