#pragma once
// Generated pattern texts of a given size, in the form the back end writes.

#include <cstddef>
#include <string>

namespace bench {

struct PatternText {
  std::string text;
  std::size_t samples = 0;
};

// About `bytes` long: four tracks of back-to-back weights samples, each with
// five spatial and three volume key frames. Deterministic.
PatternText generatePatternText(std::size_t bytes);

}  // namespace bench
