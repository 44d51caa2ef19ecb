// The walk both JSON writers of the pattern records share: compact JSON, every key of a record
// in declaration order, an absent optional as null. How a float and a string are written is
// the derived writer's (CRTP): it declares write(float) and write(const std::string&) and
// brings in the rest with `using RecordWriter::write;`.
#pragma once

#include "pattern/records.hpp"
#include "pattern/schema.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qs {

template <class Derived>
class RecordWriter {
 public:
  explicit RecordWriter(std::string& out) : out_(out) {}

  void write(std::uint8_t v) { append_integer(v); }
  void write(std::int8_t v) { append_integer(v); }
  void write(bool v) { out_ += v ? "true" : "false"; }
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
    if (v) self().write(*v);
    else out_ += "null";
  }
  template <class T>
  void write(const std::vector<T>& items) {
    out_ += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ',';
      self().write(items[i]);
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
      self().write(record.*field.member);
    });
    out_ += '}';
  }

 protected:
  std::string& out_;

 private:
  Derived& self() { return static_cast<Derived&>(*this); }

  void append_integer(int v) {
    if (v < 0) {
      out_ += '-';
      v = -v;
    }
    if (v >= 100) out_ += static_cast<char>('0' + v / 100);
    if (v >= 10) out_ += static_cast<char>('0' + v / 10 % 10);
    out_ += static_cast<char>('0' + v % 10);
  }
};

}  // namespace qs
