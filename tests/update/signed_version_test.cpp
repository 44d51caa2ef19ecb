// The version a signature's trusted comment vouches for, against the offered
// and the running ones.
#include "update/signed_version.hpp"

#include <gtest/gtest.h>

namespace qs::update {
namespace {

// Dereferences without checking, so it is only ever given literal valid versions.
Version v(const char* text) { return *parse_version(text); }

// The version field may stand among other fields separated by tabs or spaces, and its name must
// match exactly ("myversion:" does not count).
TEST(SignedVersion, IsTheOneVersionFieldOfTheTrustedComment) {
  const std::pair<const char*, const char*> found[] = {
      {"version:1.3.0", "1.3.0"},
      {"timestamp:1700000000\tfile:studio-1.3.0.tar.gz\tversion:1.3.0", "1.3.0"},
      {"version:2.0.0-rc.1 file:studio.tar.gz", "2.0.0-rc.1"},
  };
  for (const auto& [comment, version] : found) {
    auto got = signed_version(comment);
    ASSERT_TRUE(got) << comment << ": " << got.error();
    EXPECT_TRUE(compare(*got, v(version)) == 0) << comment;
  }
  // Two version fields are refused even when they agree, and a space after the colon makes the
  // value unreadable as a version; each refusal's text is compared exactly.
  const std::pair<const char*, const char*> refused[] = {
      {"", "the signature names no version"},
      {"release", "the signature names no version"},
      {"timestamp:1700000000\tfile:studio-1.3.0.tar.gz", "the signature names no version"},
      {"myversion:1.3.0", "the signature names no version"},
      {"version: 1.3.0", "the signature's version is not a version"},
      {"version:1.3", "the signature's version is not a version"},
      {"version:1.3.0\tversion:1.3.0", "the signature names more than one version"},
  };
  for (const auto& [comment, refusal] : refused) {
    auto got = signed_version(comment);
    ASSERT_FALSE(got) << comment;
    EXPECT_EQ(got.error(), refusal) << comment;
  }
}

// Acceptance needs both: the signed version equals the offered one, ignoring build metadata, and
// it is strictly above the running one.
TEST(SignedVersion, MustBeTheOfferedOneAndAboveTheRunningOne) {
  const struct {
    const char* comment;
    const char* offered;
    const char* running;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"version:1.3.0", "1.3.0", "1.2.1", nullptr},
      {"version:1.3.0+build.7", "1.3.0", "1.2.1", nullptr},  // build metadata takes no part
      {"version:1.2.0", "99.0.0", "1.2.1", "the package is signed for another version"},
      {"version:1.3.0", "1.3.0-rc.1", "1.2.1", "the package is signed for another version"},
      {"version:1.2.1", "1.2.1", "1.2.1", "the package is signed for no newer version"},
      {"version:1.2.0", "1.2.0", "1.2.1", "the package is signed for no newer version"},
      {"release", "1.3.0", "1.2.1", "the signature names no version"},
  };
  for (const auto& c : cases) {
    Signature signature;
    // Only the trusted comment is filled in; every other field of the signature keeps its default.
    signature.trusted_comment = c.comment;
    auto got = check_signed_version(signature, v(c.offered), v(c.running));
    if (!c.refusal) {
      EXPECT_TRUE(got) << c.comment << " " << c.offered << ": " << got.error();
    } else {
      ASSERT_FALSE(got) << c.comment << " " << c.offered;
      EXPECT_EQ(got.error(), c.refusal) << c.comment << " " << c.offered;
    }
  }
}

}  // namespace
}  // namespace qs::update
