/*
 * Finds the version that a trusted comment names and checks it against the offered and running
 * versions.
 */
#include "update/signed_version.hpp"

#include <optional>
#include <string>

namespace qs::update {

Result<Version> signed_version(std::string_view comment) {
  constexpr std::string_view key = "version:";
  constexpr std::string_view separators = "\t ";
  std::optional<Version> found;
  // Fields are split at each tab or blank. Empty fields from doubled separators, and fields
  // without the prefix, are passed over.
  while (!comment.empty()) {
    auto end = comment.find_first_of(separators);
    auto field = comment.substr(0, end);
    comment.remove_prefix(end == std::string_view::npos ? comment.size() : end + 1);
    if (!field.starts_with(key)) continue;
    // A second "version:" field is refused even when it repeats the same version.
    if (found) return unexpected(std::string("the signature names more than one version"));
    found = parse_version(field.substr(key.size()));
    if (!found) return unexpected(std::string("the signature's version is not a version"));
  }
  if (!found) return unexpected(std::string("the signature names no version"));
  return *found;
}

Result<void> check_signed_version(const Signature& signature, const Version& offered, const Version& running) {
  auto version = signed_version(signature.trusted_comment);
  if (!version) return unexpected(version.error());
  if (compare(*version, offered) != 0) return unexpected(std::string("the package is signed for another version"));
  // The signed version must equal the offer and be strictly newer: when 1.3.0 is running, a
  // package signed for 1.3.0 is refused.
  if (compare(*version, running) <= 0) return unexpected(std::string("the package is signed for no newer version"));
  return {};
}

}  // namespace qs::update
