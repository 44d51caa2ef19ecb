/*
 * Serves the interface files built into the program: a seeded perfect-hash table finds an asset by
 * its path, brotli decompresses it to its recorded size, and serve_asset normalizes the request
 * path, tries its fallbacks, picks a content type and adds the content security policy to HTML.
 * percent_decode and content_type_for work on their inputs alone.
 */
#include "shell/assets.hpp"

#include "qs/settings.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace qs {

std::uint32_t asset_hash(std::uint32_t seed, std::string_view key) {
  std::uint32_t h = 2166136261u ^ seed;  // FNV-1a with a seed
  for (unsigned char c : key) {
    h ^= c;
    h *= 16777619u;
  }
  // FNV's low bits depend only on the low bits of its input: mix the high
  // bits down, so that a slot count that is a power of two sees them.
  h ^= h >> 16;
  // These steps are the MurmurHash3 32-bit finalizer.
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

const Asset* AssetTable::find(std::string_view key) const {
  if (slots.empty()) return nullptr;
  // A perfect hash separates only the table's own keys; any other key still lands on some slot,
  // which is why the key is compared below.
  auto index = slots[asset_hash(seed, key) % slots.size()];
  if (index < 0 || static_cast<std::size_t>(index) >= assets.size()) return nullptr;
  const Asset& a = assets[static_cast<std::size_t>(index)];
  return a.key == key ? &a : nullptr;
}

Result<std::string> decompress(const Asset& asset) {
  // The buffer is sized to plain_size and size is updated by the decoder, so an asset that decodes
  // shorter or fails counts as corrupt.
  std::string out(asset.plain_size, '\0');
  std::size_t size = out.size();
  auto status = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &size,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != asset.plain_size)
    return unexpected("asset " + std::string(asset.key) + " is corrupt");
  return out;
}

std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must exist: a trailing "%4" or a "%zz" is copied as it stands, while "a%20b"
    // becomes "a b".
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%41" gives 4 × 16 + 1 = 65, the byte 'A'.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string content_type_for(std::string_view path, std::string_view body) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> by_extension{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".ttf", "font/ttf"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".pdf", "application/pdf"},
      {".txt", "text/plain"},
  }};
  // The extension decides first, in table order; only a path with none of these endings has its
  // body sniffed.
  for (const auto& [ext, type] : by_extension)
    if (path.ends_with(ext)) return std::string(type);
  if (body.starts_with("\x89PNG")) return "image/png";
  if (body.starts_with("%PDF")) return "application/pdf";
  if (body.starts_with("<!DOCTYPE html") || body.starts_with("<html")) return "text/html";
  return "application/octet-stream";
}

std::string content_security_policy() {
  // 'self' lets the page fetch the byte answers the program serves on its own scheme.
  std::string csp = "default-src 'self'; connect-src 'self' ";
  csp += settings::csp_connect_sources;
  csp += "; font-src 'self' ";
  csp += settings::csp_font_origin;
  csp += "; style-src 'self' ";
  csp += settings::csp_style_origin;
  // The page embeds no frame, sets no base address and posts no form.
  csp += "; frame-src 'none'; base-uri 'none'; form-action 'none'";
  return csp;
}

Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path) {
  std::string_view path = request_path;
  // Query and fragment are cut before decoding, so an encoded "%3F" stays part of the name.
  if (auto q = path.find_first_of("?#"); q != std::string_view::npos) path = path.substr(0, q);
  // Only one trailing slash goes: "/" becomes empty, then "index.html".
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty()) decoded = "index.html";
  else if (decoded.front() == '/') decoded.erase(0, 1);

  const Asset* asset = table.find("/" + decoded);
  if (asset == nullptr) asset = table.find("/" + decoded + ".html");
  // Any unknown path falls back to the index page; "asset not found" comes only when the table has
  // no "/index.html".
  if (asset == nullptr) asset = table.find("/index.html");
  if (asset == nullptr) return unexpected("asset not found: " + decoded);

  auto body = decompress(*asset);
  if (!body) return unexpected(body.error());
  ServedAsset served;
  served.key = std::string(asset->key);
  // The type comes from the key found, not the request: "/about" served as "/about.html" is
  // text/html.
  served.content_type = content_type_for(asset->key, *body);
  if (served.content_type == "text/html") served.csp = content_security_policy();
  served.body = std::move(*body);
  return served;
}

}  // namespace qs
