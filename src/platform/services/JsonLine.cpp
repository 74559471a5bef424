/*
 * Appends JSON text byte by byte to a fixed buffer. Each field method writes its key through Key,
 * then its value through Quoted, Put or the recursive Write, and all of these end in Put(char),
 * the one place that checks the bounds. first_ governs commas between top-level fields, while
 * nested arrays and objects track their own. Once a byte is dropped the text may be broken, so
 * overflowed must be checked before text is used.
 */
#include "platform/services/JsonLine.h"

#include <charconv>
#include <cmath>

namespace cr {

void JsonLine::Clear() {
  buf_[0] = '{';
  size_ = 1;
  first_ = true;
  overflow_ = false;
}

// With 2048 bytes, size_ 2046 still stores a byte at index 2046. At 2047 the byte is dropped,
// leaving index 2047 for the brace. The flag stays set until Clear.
void JsonLine::Put(char c) {
  // One byte stays free for the closing brace.
  if (size_ + 1 >= kCapacity) {
    overflow_ = true;
    return;
  }
  buf_[size_++] = c;
}

void JsonLine::Put(std::string_view s) {
  for (char c : s) Put(c);
}

void JsonLine::Quoted(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  Put('"');
  for (char ch : s) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and be escaped
    // as control characters. As it is, UTF-8 passes through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': Put("\\\""); break;
      case '\\': Put("\\\\"); break;
      case '\b': Put("\\b"); break;
      case '\f': Put("\\f"); break;
      case '\n': Put("\\n"); break;
      case '\r': Put("\\r"); break;
      case '\t': Put("\\t"); break;
      default:
        if (c < 0x20) {
          Put("\\u00");
          Put(hex[c >> 4]);
          Put(hex[c & 15]);
        } else {
          Put(ch);
        }
    }
  }
  Put('"');
}

// Repeated keys are not detected, so a field added twice appears twice.
void JsonLine::Key(std::string_view key) {
  if (!first_) Put(',');
  first_ = false;
  Quoted(key);
  Put(':');
}

JsonLine& JsonLine::Str(std::string_view key, std::string_view value) {
  Key(key);
  Quoted(value);
  return *this;
}

JsonLine& JsonLine::Bool(std::string_view key, bool value) {
  Key(key);
  Put(value ? "true" : "false");
  return *this;
}

JsonLine& JsonLine::Null(std::string_view key) {
  Key(key);
  Put("null");
  return *this;
}

JsonLine& JsonLine::Value(std::string_view key, const Json& value) {
  Key(key);
  Write(value);
  return *this;
}

JsonLine& JsonLine::Object(std::string_view key, const std::vector<std::pair<std::string, std::string>>& pairs) {
  Key(key);
  Put('{');
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i) Put(',');
    Quoted(pairs[i].first);
    Put(':');
    Quoted(pairs[i].second);
  }
  Put('}');
  return *this;
}

JsonLine& JsonLine::StrPair(std::string_view key, std::string_view a, std::string_view b) {
  Key(key);
  Put('[');
  Quoted(a);
  Put(',');
  Quoted(b);
  Put(']');
  return *this;
}

// Needs an object: it.key() throws for an array's elements.
JsonLine& JsonLine::Fields(const Json& object) {
  for (auto it = object.begin(); it != object.end(); ++it) Value(it.key(), it.value());
  return *this;
}

void JsonLine::Write(const Json& v) {
  // 64 characters hold any 64-bit integer and the shortest form of any double, so the to_chars
  // results are used without an error check.
  char number[64];
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: Put("null"); break;
    case Json::value_t::boolean: Put(v.get<bool>() ? "true" : "false"); break;
    case Json::value_t::string: Quoted(v.get_ref<const std::string&>()); break;
    case Json::value_t::number_integer: {
      auto r = std::to_chars(number, number + sizeof number, v.get<Json::number_integer_t>());
      Put(std::string_view(number, static_cast<std::size_t>(r.ptr - number)));
      break;
    }
    case Json::value_t::number_unsigned: {
      auto r = std::to_chars(number, number + sizeof number, v.get<Json::number_unsigned_t>());
      Put(std::string_view(number, static_cast<std::size_t>(r.ptr - number)));
      break;
    }
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      if (!std::isfinite(d)) {
        Put("null");  // as the JSON library writes them
        break;
      }
      auto r = std::to_chars(number, number + sizeof number, d);
      std::string_view text(number, static_cast<std::size_t>(r.ptr - number));
      Put(text);
      // Keeps whole doubles recognisable as floats: 3.0 is printed as "3" and becomes "3.0", while
      // "1e+30" already shows it by its exponent.
      if (text.find_first_of(".e") == std::string_view::npos) Put(".0");
      break;
    }
    case Json::value_t::array: {
      Put('[');
      bool first = true;
      for (const Json& item : v) {
        if (!first) Put(',');
        first = false;
        // Recursion goes as deep as the value is nested.
        Write(item);
      }
      Put(']');
      break;
    }
    case Json::value_t::object: {
      Put('{');
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) Put(',');
        first = false;
        Quoted(it.key());
        Put(':');
        Write(it.value());
      }
      Put('}');
      break;
    }
    case Json::value_t::binary: Put("null"); break;
  }
}

// The closing brace is placed without advancing size_, so more fields can follow and overwrite it.
// The opening one is set here for a line that was never cleared. The view points into buf_ and
// changes with it.
std::string_view JsonLine::text() {
  buf_[0] = '{';
  buf_[size_] = '}';
  return {buf_, size_ + 1};
}

}  // namespace cr
