// The update service's answer.
//
// GET <origin>/studio/get_version/<arch>/<target>/<current_version> with
// "Accept: application/json" answers either 204 (no update) or 200 with a
// JSON object:
//
//   {
//     "version":   "1.3.0",                       semantic version offered
//     "notes":     "What changed",                release notes (optional)
//     "url":       "https://…/studio-1.3.0.tar.gz",   the package
//     "signature": "dW50cnVzdGVk…"                base64 of the package's
//   }                                                minisign signature file
//
// Unknown keys are ignored. "url" and "signature" may be left out when the
// version offered is not newer than the running one.
#pragma once

#include "shell/json.hpp"
#include "update/version.hpp"

#include <string>
#include <string_view>

namespace qs::update {

struct Offer {
  std::string version_text;  // as the service wrote it
  Version version;
  std::string notes;
  std::string url;        // empty when left out
  std::string signature;  // the signature file's text; empty when left out
};

Result<Offer> parse_offer(std::string_view body);

}  // namespace qs::update
