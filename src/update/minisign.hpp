// Ed25519 signatures in the minisign format.
//
// A public key is the base64 text of a minisign public-key file (a comment
// line, then the key line). A signature is the text of a minisign signature
// file: a comment line, the signature line, the trusted comment line and the
// global signature line, which signs the signature together with the trusted
// comment. Both the prehashed ("ED": BLAKE2b-512 of the data) and the plain
// ("Ed") algorithms are read.
#pragma once

#include "shell/json.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qs::update {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The key from the base64 text of its two-line file.
Result<PublicKey> parse_public_key(std::string_view base64_file);

// The signature from the text of its file.
Result<Signature> parse_signature(std::string_view file_text);

// Ok when the signature's trusted comment is the one `key` signed with it
// (the global signature), which needs no data: what the comment says can be
// relied on before the data is at hand.
Result<void> verify_trusted_comment(const PublicKey& key, const Signature& signature);

// Ok when the signature was made by `key` over exactly `data` and its trusted
// comment is the one that was signed.
Result<void> verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> data);

// Standard base64 with padding; nothing else is accepted.
Result<std::string> decode_base64(std::string_view text);

}  // namespace qs::update
