#pragma once
#include <string>

namespace orv {

// A coarse reading of a task: from the fixed rules (whose texts come from short fixed lists) or
// from the classifier service (whose texts are free).
struct TaskClassification {
  std::string taskFamily;
  std::string complexity;
  bool needsTools = false;
  bool securitySensitive = false;
  std::string modelTier;
  friend bool operator==(const TaskClassification&, const TaskClassification&) = default;
};

}  // namespace orv
