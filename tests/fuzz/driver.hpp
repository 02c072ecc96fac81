#pragma once
// One fuzz target: a function that takes one input and either returns or crashes. The same
// target runs under the mutation driver (sanitizer build, `make fuzz`) and as a corpus replay in
// the ordinary test build.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orv::fuzz {

// Defined once per target program.
void run_one(std::string_view input);
// Byte strings that the mutator splices in: keys and values the target's format knows.
extern const std::string_view kDictionary[];
extern const std::size_t kDictionarySize;

}  // namespace orv::fuzz
