#pragma once
// The SDK's earlier pattern reader (a nlohmann document, then the records), the
// reference the tests hold the one-pass reader to.

#include <memory>
#include <string_view>

#include "pattern/pattern.hpp"

namespace orv::reference {

// As orv::makePattern: 0 and `out` set, or -5 after the log line(s) with `out` untouched.
int makePattern(std::string_view text, std::shared_ptr<Pattern>& out);

}  // namespace orv::reference
