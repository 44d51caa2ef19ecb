// The interface's files, built into the program brotli-compressed, and the
// rules by which the asset scheme serves them to the web view.
#pragma once

#include "shell/json.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qs {

struct Asset {
  std::string_view key;  // the asset's path, beginning with "/"
  std::span<const std::uint8_t> brotli;
  std::size_t plain_size;
};

// Looked up by a perfect hash of the key: slot = hash(seed, key) % slots.size().
struct AssetTable {
  std::span<const Asset> assets;
  std::span<const std::int16_t> slots;  // index into assets, or -1
  std::uint32_t seed = 0;

  const Asset* find(std::string_view key) const;
};

std::uint32_t asset_hash(std::uint32_t seed, std::string_view key);

// The table the build embedded (generated from the built interface).
const AssetTable& embedded_assets();

// Decompresses an asset; the error names the key.
Result<std::string> decompress(const Asset& asset);

struct ServedAsset {
  std::string key;  // the key that was found
  std::string content_type;
  std::string body;
  std::string csp;  // the content security policy (HTML pages), else empty
};

// The request path after the scheme and host, such as "/assets/a.js" or
// "/". Takes the path, drops one trailing "/", percent-decodes it; an empty
// path means "index.html". Then the path, the path with ".html" appended, and
// "index.html" are tried in this order.
Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path);

std::string percent_decode(std::string_view text);
std::string content_type_for(std::string_view path, std::string_view body);
// The policy for every HTML page, from the build settings.
std::string content_security_policy();

}  // namespace qs
