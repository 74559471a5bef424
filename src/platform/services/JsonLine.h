#pragma once
// One compact JSON object built in fixed storage, for the analytics logs: a level event is written
// without touching the heap. Fields keep the order they are added in. A line that does not fit
// reads as overflowed and is not written.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/JsonReader.h"

namespace cr {

class JsonLine {
 public:
  static constexpr std::size_t kCapacity = 2048;

  // Starts over with an empty object.
  void Clear();
  // Adds "key": value.
  JsonLine& Str(std::string_view key, std::string_view value);
  JsonLine& Bool(std::string_view key, bool value);
  JsonLine& Null(std::string_view key);
  JsonLine& Value(std::string_view key, const Json& value);
  // Adds "key": {"k1": "v1", ...} from pairs of strings, in their order.
  JsonLine& Object(std::string_view key, const std::vector<std::pair<std::string, std::string>>& pairs);
  // Adds "key": ["a", "b"].
  JsonLine& StrPair(std::string_view key, std::string_view a, std::string_view b);
  // Adds every field of a JSON object.
  JsonLine& Fields(const Json& object);

  bool overflowed() const { return overflow_; }
  // The object, closed, without a line break.
  std::string_view text();

 private:
  void Put(char c);
  void Put(std::string_view s);
  void Quoted(std::string_view s);
  void Key(std::string_view key);
  void Write(const Json& value);

  char buf_[kCapacity];
  std::size_t size_ = 1;  // after the opening brace
  bool first_ = true;
  bool overflow_ = false;
};

}  // namespace cr
