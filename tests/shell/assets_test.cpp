// Serving the embedded interface: the path rules, the fallbacks, content
// types, the security policy of HTML pages, and the embedded table itself.
#include "shell/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qs {
namespace {

// A table built the way the build builds the embedded one.
class Fixture {
 public:
  // Compresses each file with Brotli at quality 5, then looks for a hash seed under which every
  // key lands in its own slot of a 16-slot table.
  explicit Fixture(const std::map<std::string, std::string>& files) {
    for (const auto& [key, plain] : files) {
      // Room for the worst case Brotli allows, plus a margin.
      std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
      // size goes in as the buffer's capacity and comes back as the compressed length.
      std::size_t size = packed.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                            reinterpret_cast<const std::uint8_t*>(plain.data()), &size, packed.data());
      packed.resize(size);
      keys_.push_back(key);
      blobs_.push_back(std::move(packed));
      plain_sizes_.push_back(plain.size());
    }
    for (std::size_t i = 0; i < keys_.size(); ++i) assets_.push_back({keys_[i], blobs_[i], plain_sizes_[i]});
    // Tries seeds 0, 1, 2 and so on until no two keys share a slot; the seven keys used here fit
    // among the 16 slots.
    for (table_.seed = 0;; ++table_.seed) {
      // -1 marks a slot as empty, and all slots are reset for each seed.
      slots_.assign(16, -1);
      bool clash = false;
      for (std::size_t i = 0; i < keys_.size(); ++i) {
        auto& s = slots_[asset_hash(table_.seed, keys_[i]) % slots_.size()];
        // A slot that already holds an index means two keys collide under this seed; the overwrite
        // below does not matter since the seed is then rejected.
        clash = clash || s >= 0;
        // The slot holds the key's index into assets.
        s = static_cast<std::int16_t>(i);
      }
      if (!clash) break;
    }
    table_.assets = assets_;
    table_.slots = slots_;
  }
  const AssetTable& table() const { return table_; }

 private:
  std::vector<std::string> keys_;
  std::vector<std::vector<std::uint8_t>> blobs_;
  std::vector<std::size_t> plain_sizes_;
  std::vector<Asset> assets_;
  std::vector<std::int16_t> slots_;
  AssetTable table_;
};

// Built once on first use and shared by every test.
const Fixture& site() {
  static const Fixture f({
      {"/index.html", "<!doctype html><p>root</p>"},
      {"/about.html", "<!doctype html><p>about</p>"},
      {"/assets/index-1a2B.js", "export {}"},
      {"/assets/index-9z.css", "body{}"},
      {"/LICENSE.pdf", "%PDF-1.7"},
      {"/128x128.png", "\x89PNG...."},
      {"/a b.txt", "spaced"},
  });
  return f;
}

TEST(ServeAsset, MapsRequestPathsToKeys) {
  struct Case {
    std::string request;
    std::string key;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-1a2B.js", "/assets/index-1a2B.js"},
      {"/assets/index-1a2B.js/", "/assets/index-1a2B.js"},  // one trailing "/" is dropped
      {"/about", "/about.html"},                            // ".html" appended
      {"/about/", "/about.html"},
      {"/a%20b.txt", "/a b.txt"},                           // percent-decoded
      {"/missing", "/index.html"},                          // neither found: the index
      {"/assets/", "/index.html"},
      {"/assets/index-1a2b.js", "/index.html"},             // keys are case-sensitive
      {"/index.html?x=1", "/index.html"},
  };
  for (const auto& c : cases) {
    auto served = serve_asset(site().table(), c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->key, c.key) << c.request;
  }
}

// Each type follows the key's extension, and only HTML pages carry a content security policy.
TEST(ServeAsset, GivesContentTypesAndPolicyOnlyOnHtml) {
  struct Case {
    std::string request;
    std::string type;
    bool has_policy;
  } cases[] = {
      {"/", "text/html", true},
      {"/assets/index-1a2B.js", "text/javascript", false},
      {"/assets/index-9z.css", "text/css", false},
      {"/LICENSE.pdf", "application/pdf", false},
      {"/128x128.png", "image/png", false},
  };
  for (const auto& c : cases) {
    auto served = serve_asset(site().table(), c.request);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->content_type, c.type) << c.request;
    EXPECT_EQ(!served->csp.empty(), c.has_policy) << c.request;
  }
  auto page = serve_asset(site().table(), "/");
  EXPECT_EQ(page->body, "<!doctype html><p>root</p>");
  // The policy starts from 'self' and closes with frames, base URI and form actions all set to
  // 'none'.
  EXPECT_TRUE(page->csp.starts_with("default-src 'self'; connect-src 'self' "));
  EXPECT_NE(page->csp.find("; font-src 'self' "), std::string::npos);
  EXPECT_NE(page->csp.find("; style-src 'self' "), std::string::npos);
  EXPECT_TRUE(page->csp.ends_with("; frame-src 'none'; base-uri 'none'; form-action 'none'")) << page->csp;
}

TEST(ServeAsset, FailsOnlyWithoutAnIndex) {
  // No "/index.html" here, so an unknown path has nothing to fall back on.
  Fixture no_index(std::map<std::string, std::string>{{"/a.js", "1"}});
  auto served = serve_asset(no_index.table(), "/b");
  ASSERT_FALSE(served);
  // The message names the key without its leading "/".
  EXPECT_EQ(served.error(), "asset not found: b");
}

TEST(ServeAsset, RefusesAStreamThatDoesNotDecompressToItsSize) {
  const Asset& good = site().table().assets[0];
  // A correct stream whose declared size is one byte more than its real size is refused, so the
  // size is checked rather than trusted.
  Asset wrong_size{good.key, good.brotli, good.plain_size + 1};
  EXPECT_FALSE(decompress(wrong_size));
  std::vector<std::uint8_t> garbage{1, 2, 3, 4};
  // Bytes that are not a Brotli stream are refused.
  EXPECT_FALSE(decompress(Asset{"/x", garbage, 4}));
}

TEST(PercentDecode, LeavesBrokenEscapesAlone) {
  // Hex digits are accepted in either case.
  EXPECT_EQ(percent_decode("%41%4a%4A"), "AJJ");
  // A "%" without two hex digits after it is kept as it is, along with whatever follows.
  EXPECT_EQ(percent_decode("%"), "%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%zz1"), "%zz1");
  EXPECT_EQ(percent_decode("100%"), "100%");
}

}  // namespace
}  // namespace qs

namespace qs {
namespace {

TEST(AssetHash, KeysThatDifferOnlyInHighBitsGetTheirOwnSlots) {
  // 'a' and 'q' share their low four bits; so do 'b' and 'r'.
  for (std::string_view a : {"/a", "/b"}) {
    std::string b(a);
    // Adding 0x10 turns 'a' into 'q' and 'b' into 'r', changing only a higher bit of the
    // character.
    b[1] = static_cast<char>(b[1] + 0x10);
    bool separated = false;
    // A hash that ignored the higher bits of each character would put both keys in the same slot
    // for every seed; one seed in the first 64 that separates them is enough.
    for (std::uint32_t seed = 0; seed < 64 && !separated; ++seed)
      separated = asset_hash(seed, a) % 16 != asset_hash(seed, b) % 16;
    EXPECT_TRUE(separated) << a << " " << b;
  }
}

}  // namespace
}  // namespace qs
