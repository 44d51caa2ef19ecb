// The JSON value type of the back end: command arguments, answers and event payloads.
#pragma once

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include <string>

namespace qs {

// Keys keep their insertion order, so records serialise in their declared order.
using Json = nlohmann::ordered_json;

template <class T>
using Result = tl::expected<T, std::string>;
using tl::unexpected;

}  // namespace qs
