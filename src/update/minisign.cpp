/*
 * Parses minisign key and signature files into fixed-size byte arrays and checks Ed25519
 * signatures with libsodium. The parsers split the text into lines, check the comment prefixes and
 * decode each base64 line to an exact length before slicing it at fixed offsets. verify checks the
 * data signature and then the trusted comment.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace qs::update {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// libsodium is safe to use from any thread once initialised.
bool sodium_ready() {
  // A function-local static: sodium_init runs once, on the first call, and a failure is kept for
  // every later call.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The file's lines without their ends ("\n" or "\r\n"); a last line end is
// optional.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final line end adds no empty line: "a\r\nb\n" gives "a" and "b".
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
Result<std::array<std::uint8_t, N>> decode_exact(std::string_view text, std::string_view what) {
  auto bytes = decode_base64(text);
  if (!bytes || bytes->size() != N) return unexpected("malformed " + std::string(what));
  std::array<std::uint8_t, N> out{};
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  if (!sodium_ready()) return unexpected(std::string("no crypto library"));
  // Each 4 characters decode to at most 3 bytes, so 56 characters get a 45-byte buffer, which
  // holds the result.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // A decode that stops before the end of the text, at a line end or any other stray character, is
  // refused.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return unexpected(std::string("not base64"));
  out.resize(length);
  return out;
}

Result<PublicKey> parse_public_key(std::string_view base64_file) {
  // The key arrives as base64 of its whole two-line file, so its key line is base64 inside base64.
  auto file = decode_base64(base64_file);
  if (!file) return unexpected(std::string("malformed public key"));
  auto lines = lines_of(*file);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix))
    return unexpected(std::string("malformed public key"));
  // 2 algorithm bytes, then an 8-byte key id from offset 2 and the 32-byte key from offset 10.
  auto raw = decode_exact<42>(lines[1], "public key");
  if (!raw) return unexpected(raw.error());
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return unexpected(std::string("unknown public key algorithm"));
  PublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

Result<Signature> parse_signature(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix))
    return unexpected(std::string("malformed signature"));
  // 2 algorithm bytes, then the 8-byte key id and the 64-byte signature from offset 10.
  auto raw = decode_exact<74>(lines[1], "signature");
  if (!raw) return unexpected(raw.error());
  Signature sig;
  if ((*raw)[0] != 'E' || ((*raw)[1] != 'D' && (*raw)[1] != 'd'))
    return unexpected(std::string("unknown signature algorithm"));
  sig.prehashed = (*raw)[1] == 'D';
  std::copy_n(raw->begin() + 2, 8, sig.key_id.begin());
  std::copy_n(raw->begin() + 10, 64, sig.signature.begin());
  sig.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  auto global = decode_exact<64>(lines[3], "global signature");
  if (!global) return unexpected(global.error());
  sig.global_signature = *global;
  return sig;
}

Result<void> verify(const PublicKey& key, const Signature& sig, std::span<const std::uint8_t> data) {
  if (!sodium_ready()) return unexpected(std::string("no crypto library"));
  if (sig.key_id != key.key_id) return unexpected(std::string("signed with another key"));
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  const std::uint8_t* message = data.data();
  std::size_t length = data.size();
  // The prehashed algorithm signs the unkeyed 64-byte BLAKE2b digest of the data, not the data
  // itself.
  if (sig.prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    message = digest.data();
    length = digest.size();
  }
  if (crypto_sign_verify_detached(sig.signature.data(), message, length, key.key.data()) != 0)
    return unexpected(std::string("bad signature"));
  return verify_trusted_comment(key, sig);
}

Result<void> verify_trusted_comment(const PublicKey& key, const Signature& sig) {
  if (!sodium_ready()) return unexpected(std::string("no crypto library"));
  if (sig.key_id != key.key_id) return unexpected(std::string("signed with another key"));
  // The global signature covers the 64 signature bytes followed directly by the comment, with no
  // separator between them.
  std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    return unexpected(std::string("bad trusted comment signature"));
  return {};
}

}  // namespace qs::update
