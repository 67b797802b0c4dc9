#include "platform/built_scene.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace karakuri {

using nlohmann::json;

namespace {

constexpr std::string_view kMagic = "KSC1";
// Objects nest at most 64 deep (the loader's own limit), each level an
// object in a "children" list; far below this. The decoder recurses once
// per level, so a damaged file must not nest without end.
constexpr std::size_t kMaxNesting = 512;

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    unsigned char c = byte(i);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? c : c & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xc0) != 0x80) return false;
      code = (code << 6) | (byte(i + k) & 0x3f);
    }
    // The shortest form only, no surrogate halves, nothing past U+10FFFF.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return false;
    i += length;
  }
  return true;
}

// Builds the document like nlohmann's own decoder, but gives up on a file
// that nests deeper than a scene can or holds what a JSON source cannot.
class BoundedBuilder : public nlohmann::json_sax<json> {
 public:
  explicit BoundedBuilder(json& out) : dom_(out, false) {}
  bool null() override { return dom_.null(); }
  bool boolean(bool v) override { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) override { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) override { return dom_.number_unsigned(v); }
  // A JSON source holds no NaN or infinity; nor may a built file.
  bool number_float(number_float_t v, const string_t& s) override {
    if (std::isfinite(v)) return dom_.number_float(v, s);
    error_ = "a number that is not finite";
    return false;
  }
  bool string(string_t& v) override { return utf8(v) && dom_.string(v); }
  bool binary(binary_t& v) override { return dom_.binary(v); }
  bool start_object(std::size_t n) override { return deeper() && dom_.start_object(n); }
  bool key(string_t& v) override { return utf8(v) && dom_.key(v); }
  bool end_object() override {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) override { return deeper() && dom_.start_array(n); }
  bool end_array() override {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  // Texts are UTF-8, as in a JSON source (whose parser checks it, and the
  // loader's messages quote texts as JSON).
  bool utf8(const string_t& text) {
    if (valid_utf8(text)) return true;
    error_ = "a text that is not UTF-8";
    return false;
  }
  bool deeper() {
    if (++depth_ <= kMaxNesting) return true;
    error_ = "nested more than " + std::to_string(kMaxNesting) + " deep";
    return false;
  }
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::size_t depth_ = 0;
  std::string error_;
};

}  // namespace

std::string encode_built_scene(const json& doc) {
  std::string bytes(kMagic);
  json::to_msgpack(doc, nlohmann::detail::output_adapter<char>(bytes));
  return bytes;
}

bool decode_built_scene(std::string_view bytes, const std::string& path, json& doc, std::string& error) {
  auto damaged = [&](const std::string& what) {
    error = path + ": " + what + "; build the game's data again";
    return false;
  };
  if (bytes.substr(0, kMagic.size()) != kMagic) return damaged("not a built scene file");
  bytes.remove_prefix(kMagic.size());
  json out;
  BoundedBuilder builder(out);
  bool ok = false;
  try {
    ok = json::sax_parse(bytes.begin(), bytes.end(), &builder, json::input_format_t::msgpack);
  } catch (const std::exception& e) {
    return damaged(std::string("a damaged built scene file: ") + e.what());
  }
  if (!ok) {
    return damaged("a damaged built scene file: " +
                   (builder.error().empty() ? std::string("it ends too soon") : builder.error()));
  }
  doc = std::move(out);
  return true;
}

}  // namespace karakuri
