// Semantic versions (MAJOR.MINOR.PATCH, optional pre-release and build) and
// their precedence, to tell whether an offered version is newer.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::update {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
};

// Nothing when the text is not a semantic version. Build metadata is read
// and dropped: it takes no part in precedence.
std::optional<Version> parse_version(std::string_view text);

// Precedence: the numbers in order, then a version with a pre-release is
// below the same version without one, then identifier by identifier
// (numbers numerically and below words, words in byte order, a shorter list
// below a longer one it begins).
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace qs::update
