/*
 * Makes a sign-in's random state and PKCE code verifier with fill_random, and derives the
 * verifier's S256 challenge. All three are encoded by base64url as unpadded text.
 */
#include "authentication/pkce.hpp"

#include <openssl/sha.h>
#include <sys/random.h>

#include <array>
#include <cerrno>

namespace qs {

namespace {

std::string base64url(const unsigned char* data, std::size_t size) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  // Each group of three bytes gives four characters, and one or two trailing bytes give two or
  // three, with no padding. So 24 bytes give 32 characters, and 32 bytes give 43.
  for (; i + 2 < size; i += 3) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    for (int shift : {18, 12, 6, 0}) out += alphabet[(v >> shift) & 63];
  }
  if (size - i == 1) {
    const unsigned v = data[i] << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
  } else if (size - i == 2) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
    for (int shift : {18, 12, 6}) out += alphabet[(v >> shift) & 63];
  }
  return out;
}

template <std::size_t N>
bool fill_random(std::array<unsigned char, N>& bytes) {
  std::size_t done = 0;
  while (done < N) {
    // The loop resumes after a short read or EINTR, and fails on any other error.
    const ssize_t got = getrandom(bytes.data() + done, N - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<SignInSecrets> make_sign_in_secrets() {
  std::array<unsigned char, 24> state{};
  std::array<unsigned char, 32> verifier{};  // 43 characters, the shortest allowed
  // A failed draw yields no secrets rather than a partly filled state or verifier.
  if (!fill_random(state) || !fill_random(verifier)) return std::nullopt;
  return SignInSecrets{base64url(state.data(), state.size()), base64url(verifier.data(), verifier.size())};
}

std::string s256_challenge(const std::string& code_verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(code_verifier.data()), code_verifier.size(), digest.data());
  return base64url(digest.data(), digest.size());
}

}  // namespace qs
