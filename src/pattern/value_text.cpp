#include "pattern/value_text.hpp"

#include "pattern/schema.hpp"
#include "pattern/text_writer.hpp"
#include "shell/json.hpp"
#include "utf8.hpp"

#include <array>
#include <cmath>

namespace qs {

namespace {

class ValueWriter {
 public:
  explicit ValueWriter(std::string& out) : out_(out) {}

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
  void write(std::uint8_t v) { append_integer(v); }
  void write(std::int8_t v) { append_integer(v); }
  void write(bool v) { out_ += v ? "true" : "false"; }
  void write(const std::string& v) {
    // A read pattern's texts are valid UTF-8; any other goes as the dump's replacement has it.
    if (orv::utf8::validPrefix(v) == v.size()) append_json_string(out_, v);
    else out_ += Json(v).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  void write(const Weights& weights) {
    out_ += '[';
    for (std::size_t i = 0; i < weights.size(); ++i) {
      if (i) out_ += ',';
      append_integer(weights[i]);
    }
    out_ += ']';
  }
  template <class T>
  void write(const std::optional<T>& v) {
    if (v) write(*v);
    else out_ += "null";
  }
  template <class T>
  void write(const std::vector<T>& items) {
    out_ += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ',';
      write(items[i]);
    }
    out_ += ']';
  }
  template <class R>
    requires schema::is_record_v<R>
  void write(const R& record) {
    out_ += '{';
    bool first = true;
    schema::for_each_field<R>([&](const auto& field) {
      if (!first) out_ += ',';
      first = false;
      out_ += '"';
      out_ += field.key;
      out_ += "\":";
      write(record.*field.member);
    });
    out_ += '}';
  }

 private:
  void append_integer(int v) {
    if (v < 0) {
      out_ += '-';
      v = -v;
    }
    if (v >= 100) out_ += static_cast<char>('0' + v / 100);
    if (v >= 10) out_ += static_cast<char>('0' + v / 10 % 10);
    out_ += static_cast<char>('0' + v % 10);
  }

  std::string& out_;
};

}  // namespace

void write_pattern_value(const Pattern& pattern, std::string& out) { ValueWriter(out).write(pattern); }
void write_file_name_value(const FileName& file, std::string& out) { ValueWriter(out).write(file); }

}  // namespace qs
