// Hosted answers: each is parsed into a JSON value first (a repeated key keeps its last value),
// then read as a record.
#include "control/records.hpp"

namespace orv {

Result<Me> read_me(const json::Value& answer) { return read_record_value<Me>(answer); }

Result<Catalog> read_catalog(const json::Value& answer) { return read_record_value<Catalog>(answer); }

Result<Snapshot> read_snapshot(const json::Value& answer) { return read_record_value<Snapshot>(answer); }

Result<PipelineRun> read_pipeline_run(const json::Value& value) { return read_record_value<PipelineRun>(value); }

}  // namespace orv
