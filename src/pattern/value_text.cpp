#include "pattern/value_text.hpp"

#include "pattern/record_writer.hpp"
#include "shell/json.hpp"
#include "utf8.hpp"

#include <array>
#include <cmath>
#include <string_view>

namespace qs {

namespace {

class ValueWriter : public RecordWriter<ValueWriter> {
 public:
  using RecordWriter::RecordWriter;
  using RecordWriter::write;

  void write(float v) {
    if (!std::isfinite(v)) {
      out_ += "null";
      return;
    }
    // The routine nlohmann's dump writes a double with: the same digits.
    std::array<char, 64> buffer;
    char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(v));
    out_.append(buffer.data(), end);
  }
  void write(const std::string& v) {
    // A read pattern's texts are valid UTF-8; any other is taken as the dump's replacement has it.
    if (orv::utf8::isValid(v)) {
      append_ascii_json_string(v);
      return;
    }
    const Json replaced = Json::parse(Json(v).dump(-1, ' ', false, Json::error_handler_t::replace));
    append_ascii_json_string(replaced.get_ref<const std::string&>());
  }

 private:
  // The text's JSON string as the dump writes it (append_json_string), but with every
  // character beyond ASCII as a \u escape (two for one beyond the first plane): the same
  // string once read, and a text of ASCII alone.
  void append_ascii_json_string(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const auto escape = [&](char32_t unit) {
      out_ += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out_ += hex[(unit >> shift) & 15];
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    out_ += '"';
    std::size_t run = 0;  // start of the characters not yet written
    for (std::size_t i = 0; i < text.size();) {
      const unsigned char c = bytes[i];
      if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
        ++i;
        continue;
      }
      out_.append(text.data() + run, i - run);
      if (c >= 0x80) {
        const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
        char32_t cp = c & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (bytes[i + k] & 0x3f);
        if (cp >= 0x10000) {
          escape(0xd800 + ((cp - 0x10000) >> 10));
          escape(0xdc00 + ((cp - 0x10000) & 0x3ff));
        } else {
          escape(cp);
        }
        i += length;
      } else {
        switch (c) {
          case '"': out_ += "\\\""; break;
          case '\\': out_ += "\\\\"; break;
          case '\b': out_ += "\\b"; break;
          case '\f': out_ += "\\f"; break;
          case '\n': out_ += "\\n"; break;
          case '\r': out_ += "\\r"; break;
          case '\t': out_ += "\\t"; break;
          default: escape(c);
        }
        ++i;
      }
      run = i;
    }
    out_.append(text.data() + run, text.size() - run);
    out_ += '"';
  }
};

}  // namespace

void write_pattern_value(const Pattern& pattern, std::string& out) { ValueWriter(out).write(pattern); }
void write_file_name_value(const FileName& file, std::string& out) { ValueWriter(out).write(file); }

}  // namespace qs
