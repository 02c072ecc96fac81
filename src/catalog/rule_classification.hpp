#pragma once
// A coarse classification of a task by fixed keyword rules: deterministic and instant.
#include <string_view>

#include "catalog/classification.hpp"

namespace orv {

TaskClassification classify_by_rules(std::string_view task);

}  // namespace orv
