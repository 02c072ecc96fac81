#pragma once
#include <optional>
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
// For a read of orvelant://brain, the same answer as json::compact(read_resource(...)) with a line
// feed, written straight into the server's answer line (tens of MB for a large brain, held once);
// nothing for any other read.
std::optional<std::string_view> brain_resource_line(McpServer& server, const json::Value& id,
                                                    const json::Value& params);

}  // namespace orv
