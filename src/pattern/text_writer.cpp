/*
 * Writes pattern records as compact JSON by supplying float and string output to RecordWriter and
 * by counting each non-finite float written as null, so callers can refuse such texts. Each public
 * writer builds a fresh Writer over the caller's string, so its report covers only that call's
 * value.
 */
#include "pattern/text_writer.hpp"

#include "pattern/float_text.hpp"
#include "pattern/record_writer.hpp"

#include <cmath>

namespace qs {

namespace {

class Writer : public RecordWriter<Writer> {
 public:
  using RecordWriter::RecordWriter;
  using RecordWriter::write;
  TextReport report() const { return report_; }

  void write(float v) {
    // Infinity and NaN have no JSON spelling, so they are written as null and counted.
    if (!std::isfinite(v)) {
      out_ += "null";
      ++report_.non_finite;
      return;
    }
    append_f32(out_, v);
  }
  void write(const std::string& v) { append_json_string(out_, v); }

 private:
  TextReport report_;
};

template <class T>
TextReport write_one(const T& value, std::string& out) {
  Writer w(out);
  w.write(value);
  return w.report();
}

}  // namespace

TextReport write_pattern(const Pattern& pattern, std::string& out) { return write_one(pattern, out); }
TextReport write_track(const Track& track, std::string& out) { return write_one(track, out); }
TextReport write_sample(const Sample& sample, std::string& out) { return write_one(sample, out); }
TextReport write_file_name(const FileName& file, std::string& out) { return write_one(file, out); }
TextReport write_gui(const std::optional<GuiData>& gui, std::string& out) { return write_one(gui, out); }

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;  // start of the characters not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

}  // namespace qs
