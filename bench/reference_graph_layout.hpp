#pragma once
// The idea graph's simulation as first written: positions as points, every pair's update read
// and written through them in turn. Kept as the reference that the fast sweep must equal bit for
// bit.
#include "screens/brain/idea_graph_layout.hpp"

namespace orv::reference {

GraphLayout layout_graph(const GraphKey& key);

}  // namespace orv::reference
