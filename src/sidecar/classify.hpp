#pragma once
// Task classification by the classifier service, and how its answer combines with the rules.
#include <string_view>

#include "catalog/classification.hpp"
#include "core/result.hpp"
#include "sidecar/settings.hpp"

namespace orv {

// One blocking request of at most `settings.answer_timeout` to the service at `settings.baseUrl`.
Result<TaskClassification> classify_with_ovix(const OvixSettings& settings, std::string_view task);

// The service's texts where it gave them, the rules' otherwise; the frontier tier and either
// flag from the rules always win.
TaskClassification merge_classification(const TaskClassification& sidecar, const TaskClassification& rules);

}  // namespace orv
