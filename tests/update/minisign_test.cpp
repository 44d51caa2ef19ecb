// minisign keys and signatures made by the minisign tool itself.
#include "update/minisign.hpp"

#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace qs::update {
namespace {

using test::Bytes;

// Two independent key pairs: "ours" verifies, "other" signs things that must not verify under
// ours.
struct Keys {
  test::TestKey ours;
  test::TestKey other;
};
Keys& keys() {
  // A function-local static, so each key is made once on the first call and shared by every test
  // after it.
  static Keys k;
  return k;
}

// A parse failure fails the current test, but a default PublicKey is still returned so the caller
// can carry on.
PublicKey our_key() {
  auto key = parse_public_key(keys().ours.public_key());
  EXPECT_TRUE(key) << key.error();
  return key.value_or(PublicKey{});
}

// A parse error is passed through, so a malformed signature file counts as a failed check just
// like a bad signature.
Result<void> check(const std::string& signature_text, const Bytes& data) {
  auto sig = parse_signature(signature_text);
  if (!sig) return unexpected(sig.error());
  return verify(our_key(), *sig, data);
}

// The signature file with line `n` (from 0) replaced.
std::string with_line(const std::string& text, int n, const std::string& line) {
  // Every output line ends in "\n", and if n is past the last line the text comes back unchanged.
  std::istringstream in(text);
  std::string out, current;
  for (int i = 0; std::getline(in, current); ++i) out += (i == n ? line : current) + "\n";
  return out;
}

TEST(Minisign, ThePublicKeySettingIsBase64OfTheTwoLineFile) {
  EXPECT_EQ(keys().ours.public_key().size(), 152u);
  EXPECT_TRUE(parse_public_key(keys().ours.public_key()));
}

// Both the default prehashed form and the legacy form verify, and so does a signature over empty
// data.
TEST(Minisign, AcceptsPrehashedAndPlainSignaturesOfTheSameBytes) {
  Bytes data = test::bytes_of("the package\n");
  EXPECT_TRUE(check(keys().ours.sign(data), data));
  EXPECT_TRUE(check(keys().ours.sign(data, /*legacy=*/true), data));
  EXPECT_TRUE(check(keys().ours.sign({}), {}));
}

TEST(Minisign, RefusesSignaturesThatDoNotMatch) {
  Bytes data = test::bytes_of("the package\n");
  std::string good = keys().ours.sign(data);
  Bytes changed = data;
  changed.back() ^= 1;
  Bytes longer = data;
  longer.push_back(0);

  // One flipped bit in the last byte and one appended zero byte must each break the signature.
  EXPECT_FALSE(check(good, changed));
  EXPECT_FALSE(check(good, longer));
  EXPECT_FALSE(check(keys().ours.sign(data, true), changed));
  // A valid signature from the other key is refused.
  EXPECT_FALSE(check(keys().other.sign(data), data));
  // A trusted comment that was not the one signed.
  EXPECT_FALSE(check(with_line(good, 2, "trusted comment: other"), data));
}

// The key id is copied over, so that only the signature bytes themselves can cause the refusal.
TEST(Minisign, AnotherKeysSignatureUnderOurKeyIdIsRefused) {
  Bytes data = test::bytes_of("the package\n");
  auto forged = parse_signature(keys().other.sign(data));
  ASSERT_TRUE(forged);
  forged->key_id = our_key().key_id;
  EXPECT_FALSE(verify(our_key(), *forged, data));
}

// Line layout of a signature file, from 0: untrusted comment, signature, trusted comment, global
// signature.
TEST(Minisign, RefusesMalformedSignatureFiles) {
  std::string good = keys().ours.sign(test::bytes_of("x"));
  const std::string cases[] = {
      "",
      good.substr(0, good.find('\n') + 1),                        // one line
      with_line(good, 0, "comment: x"),                           // no untrusted comment
      with_line(good, 2, "comment: x"),                           // no trusted comment
      with_line(good, 1, "RWQ"),                                  // too short
      with_line(good, 1, "not base64!"),
      with_line(good, 3, "AAAA"),                                 // global signature too short
      with_line(good, 1, test::base64(std::string(74, 'X'))),     // unknown algorithm
      good + "one more line\n",
  };
  for (const auto& text : cases) EXPECT_FALSE(parse_signature(text)) << text;
  // The untouched file still parses, so each refusal above comes from its single change.
  EXPECT_TRUE(parse_signature(good));
}

TEST(Minisign, RefusesMalformedPublicKeys) {
  // A valid key file's second line is base64 of "Ed" followed by 40 bytes, and the setting is
  // base64 of the whole file, so base64 is applied twice.
  std::string file = "untrusted comment: minisign public key\n" + test::base64("Ed" + std::string(40, 'k')) + "\n";
  EXPECT_TRUE(parse_public_key(test::base64(file)));
  // Refused: empty text, text that is not base64, a file with no comment line, a missing "Ed"
  // prefix, one key byte too few, and an extra line.
  const std::string cases[] = {
      "",
      "not base64",
      test::base64("RWQ\n"),  // the key line alone
      test::base64("untrusted comment: x\n" + test::base64(std::string(42, 'k')) + "\n"),      // algorithm
      test::base64("untrusted comment: x\n" + test::base64("Ed" + std::string(39, 'k')) + "\n"),  // length
      test::base64(file + "extra\n"),
  };
  for (const auto& text : cases) EXPECT_FALSE(parse_public_key(text)) << text;
}

}  // namespace
}  // namespace qs::update
