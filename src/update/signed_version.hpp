// The version a package's signature vouches for. The trusted comment, which
// the global signature signs together with the signature itself, carries it
// as a field "version:<semantic version>" among fields separated by tabs or
// blanks (minisign writes its own as "timestamp:…<tab>file:…"):
//
//   minisign -S -s studio.key -m studio-1.3.0-linux-x86_64.tar.gz -t "version:1.3.0"
//
// so that an older package, signed for what it was, cannot be offered as a
// newer one.
#pragma once

#include "shell/json.hpp"
#include "update/minisign.hpp"
#include "update/version.hpp"

#include <string_view>

namespace qs::update {

// The version of the one "version:" field of a trusted comment; an error
// when there is none, more than one, or its value is not a version.
Result<Version> signed_version(std::string_view trusted_comment);

// Ok when the signature's trusted comment names the offered version and
// that version is above the running one. The trusted comment must have
// been verified (verify_trusted_comment) for this to mean anything.
Result<void> check_signed_version(const Signature& signature, const Version& offered, const Version& running);

}  // namespace qs::update
