/*
 * Parses JSON text into an ordered document through the library's event interface, which lets
 * duplicate keys and excessive nesting be refused while the text is still being read. Events reach
 * DomBuilder one by one; it keeps a stack of open containers and puts each value into the
 * innermost. All failures leave as SceneDataError naming the source. Reading a file adds a size
 * check and then takes the same path as parsing text.
 */
#include "platform/data/JsonReader.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/data/SceneDataError.h"

namespace cr {
namespace {

// Builds the document as nlohmann's own reader does, and refuses a key that its object holds.
class DomBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit DomBuilder(const std::string& source) : source_(source) {}
  Json root;

  bool null() override { return Add(nullptr); }
  bool boolean(bool v) override { return Add(v); }
  bool number_integer(number_integer_t v) override { return Add(v); }
  bool number_unsigned(number_unsigned_t v) override { return Add(v); }
  bool number_float(number_float_t v, const string_t&) override { return Add(v); }
  bool string(string_t& v) override { return Add(std::move(v)); }
  bool binary(binary_t& v) override { return Add(Json::binary(std::move(v))); }
  bool start_object(std::size_t) override {
    Deeper();
    // The stored pointer stays valid while the child is open, because the parent gains no elements
    // until the child is closed and popped.
    stack_.push_back({Add(Json::object()), {}});
    return true;
  }
  bool key(string_t& k) override {
    Level& level = stack_.back();
    if (level.container->contains(k))
      throw SceneDataError(fmt::format("{}: duplicate key \"{}\" {}", source_, k, Where()));
    level.key = k;
    // Creates the member as null and remembers its place. The next value event fills it, and a
    // nested object may then reuse slot_, since the parent reads it again only after its own next
    // key.
    slot_ = &(*level.container)[k];
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    Deeper();
    stack_.push_back({Add(Json::array()), {}});
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  // Throwing ends the parse at once, so no handler ever needs to return false.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    throw SceneDataError(source_ + ": not valid JSON: " + e.what());
  }

 private:
  struct Level {
    Json* container;
    std::string key;  // an object's key being read
  };

  void Deeper() const {
    // The test runs before the push, so 512 open levels are allowed and the 513th is refused.
    if (stack_.size() >= static_cast<size_t>(JsonReader::kMaxNesting))
      throw SceneDataError(fmt::format("{}: nested deeper than {} levels", source_, JsonReader::kMaxNesting));
  }

  template <class V>
  Json* Add(V&& v) {
    if (stack_.empty()) {
      root = Json(std::forward<V>(v));
      return &root;
    }
    Json& top = *stack_.back().container;
    if (top.is_array()) {
      top.emplace_back(std::forward<V>(v));
      return &top.back();
    }
    *slot_ = Json(std::forward<V>(v));
    return slot_;
  }

  // "in components[0].fields" for the innermost open object; "at the top level" for the root.
  std::string Where() const {
    std::string path;
    // The innermost object is left out because it holds the duplicate. Open levels with key
    // "components", an array of one element and key "fields" give "components[0].fields".
    for (size_t i = 0; i + 1 < stack_.size(); ++i) {
      const Level& l = stack_[i];
      if (l.container->is_array()) {
        path += fmt::format("[{}]", l.container->size() - 1);
      } else {
        if (!path.empty()) path += '.';
        path += l.key;
      }
    }
    return path.empty() ? "at the top level" : "in " + path;
  }

  const std::string& source_;
  std::vector<Level> stack_;
  Json* slot_ = nullptr;
};

}  // namespace

Json JsonReader::Parse(std::string_view text, const std::string& source) {
  DomBuilder builder(source);
  // The returned flag can be ignored, since a syntax error has already thrown from parse_error.
  Json::sax_parse(text, &builder);
  return std::move(builder.root);
}

Json JsonReader::ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneDataError(file.string() + ": cannot be read");
  std::error_code ec;
  // If the size can't be determined, ec is set and the returned number means nothing, so the limit
  // is skipped and reading goes on.
  if (std::uintmax_t bytes = std::filesystem::file_size(file, ec); !ec && bytes > kMaxFileBytes)
    throw SceneDataError(fmt::format("{}: {} bytes, more than the {} a data file may hold", file.string(), bytes,
                                     kMaxFileBytes));
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), file.string());
}

}  // namespace cr
