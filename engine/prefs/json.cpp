/*
 * Converts values to JSON text and back, with curves and gradients built on the same primitives.
 * Writing appends straight to one output string. Reading first turns the whole text into a flat
 * vector of nodes that refer to their children by index, and the reader then converts single nodes
 * into typed values. Both directions keep a field path that is pushed before a nested value and
 * popped after it, so warnings can name the field. A value of the wrong kind or range is reported
 * and leaves its target untouched, while malformed text fails the whole parse.
 */
#include "engine/prefs/json.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/log.h"

namespace engine::prefs::json_detail {

// Keys are joined with dots and indices put in brackets without one: key "keys", index 2, key
// "time" gives "keys[2].time". A path that starts with an index has no leading dot, as in
// "[0].name".
std::string FieldPath::ToString() const {
  if (segments_.empty()) return "(top level)";
  std::string text;
  for (const Segment& segment : segments_) {
    if (segment.index != kNoIndex) {
      text += '[';
      text += std::to_string(segment.index);
      text += ']';
    } else {
      if (!text.empty()) text += '.';
      text += segment.key;
    }
  }
  return text;
}

// The words complete the "expects ..., not ..." warning of Reject. Integer and Unsigned differ
// only in how the parser stored the number, so they read the same.
const char* KindName(JsonNode::Kind kind) {
  switch (kind) {
    case JsonNode::Kind::Null: return "null";
    case JsonNode::Kind::Bool: return "a boolean";
    case JsonNode::Kind::Integer:
    case JsonNode::Kind::Unsigned: return "an integer";
    case JsonNode::Kind::Float: return "a fractional number";
    case JsonNode::Kind::String: return "a text";
    case JsonNode::Kind::Array: return "an array";
    case JsonNode::Kind::Object: return "an object";
  }
  // Reached only by a kind outside the enumerators above.
  return "a value";
}

// --- Writing ---------------------------------------------------------------------------

namespace {

// Appends the shortest round-trip digits with a plain exponent ("1e-5", not "1e-05").
template <class F>
void AppendShortest(std::string& out, F value) {
  // The shortest form of a double needs at most 24 characters, so the conversion cannot run out of
  // room.
  char buffer[64];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const char* end = result.ptr;
  const char* e = buffer;
  while (e != end && *e != 'e') ++e;
  // Everything before the exponent is copied as it is; a number without one, such as "0.25", is
  // complete here.
  out.append(buffer, static_cast<std::size_t>(e - buffer));
  if (e == end) return;
  out += 'e';
  const char* p = e + 1;
  // A plus sign is dropped and a minus kept: "1e+20" becomes "1e20".
  if (*p == '+') {
    ++p;
  } else if (*p == '-') {
    out += '-';
    ++p;
  }
  while (p + 1 < end && *p == '0') ++p;
  // The loop above stops one short of the end, so at least one exponent digit is left: "05"
  // becomes "5", and "10" is not touched.
  out.append(p, static_cast<std::size_t>(end - p));
}

// Length of the UTF-8 sequence at `i`, or of its longest invalid prefix (at least 1) with
// `valid` false; each invalid prefix becomes one U+FFFD.
std::size_t Utf8Sequence(std::string_view text, std::size_t i, bool& valid) {
  // The bytes go through unsigned char because a plain char may be signed, which would break the
  // range comparisons below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  // The range allowed for the second byte. Some lead bytes narrow it; later bytes always use 0x80
  // to 0xBF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    // Continuation bytes without a lead, the leads 0xC0 and 0xC1 and those above 0xF4 end up here.
    // ASCII would too, so the caller must handle bytes below 0x80 itself.
    valid = false;
    return 1;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) {
      valid = false;
      // The text ends inside the sequence: the k bytes present count as one invalid prefix.
      return k;
    }
    const unsigned char c = byte(i + k);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (c < lo || c > hi) {
      valid = false;
      // The offending byte is not consumed, since it may start a character of its own. For E2 82
      // 41 this returns 2, so the caller writes one U+FFFD and then goes on with the 'A'.
      return k;
    }
  }
  valid = true;
  return length;
}

void WarnNonFinite(const FieldPath& path) {
  Log::Warning("JSON: field " + path.ToString() + " holds a non-finite number; written as 0");
}

}  // namespace

void JsonWriter::Int(std::int64_t value) {
  // The longest value, the most negative one, takes 20 characters. to_chars writes no terminator,
  // so the length comes from the returned pointer.
  char buffer[24];
  out_.append(buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer));
}

void JsonWriter::Uint(std::uint64_t value) {
  char buffer[24];
  out_.append(buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer));
}

void JsonWriter::Float(float value) {
  // JSON has no notation for NaN or infinity, so writing the digits of one would make the whole
  // text unparsable.
  if (!std::isfinite(value)) {
    WarnNonFinite(path_);
    out_ += '0';
  } else if (value == 0.0f && std::signbit(value)) {
    out_ += "-0.0";  // "-0" would read back as the integer 0
  } else {
    // Converted as a float, not widened first: 0.1f gives "0.1", where the same value as a double
    // would need many more digits. A whole number such as 5 comes out as "5" and is parsed as an
    // integer, which ReadFloat accepts.
    AppendShortest(out_, value);
  }
}

void JsonWriter::Double(double value) {
  if (!std::isfinite(value)) {
    WarnNonFinite(path_);
    out_ += '0';
  } else if (value == 0.0 && std::signbit(value)) {
    out_ += "-0.0";
  } else {
    AppendShortest(out_, value);
  }
}

// Appends a quoted, escaped string that is valid UTF-8 whatever the input bytes are. Valid
// multi-byte characters are copied unescaped.
void JsonWriter::String(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  bool replaced = false;
  out_ += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      bool valid = false;
      const std::size_t length = Utf8Sequence(text, i, valid);
      if (valid) {
        out_.append(text.substr(i, length));
      } else {
        out_ += "\xEF\xBF\xBD";
        // Only remembered here, so that a string with many bad sequences gives a single warning
        // after the loop.
        replaced = true;
      }
      // The length is at least 1 for invalid input too, so the loop always advances.
      i += length;
      continue;
    }
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        if (c < 0x20) {
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0xF];
        } else {
          out_ += static_cast<char>(c);
        }
    }
    ++i;
  }
  out_ += '"';
  if (replaced) {
    Log::Warning("JSON: field " + path_.ToString() + " holds invalid UTF-8; written with U+FFFD");
  }
}

// --- Parsing ---------------------------------------------------------------------------

// Receives the parser's events and builds the flat node array. Floats keep their text, so
// that a float field is converted once from the decimal digits, never through a double.
class DocumentBuilder {
 public:
  DocumentBuilder(std::vector<JsonNode>& nodes, JsonError& error) : nodes_(nodes), error_(error) {}

  bool null() { Add(JsonNode::Kind::Null); return true; }
  bool boolean(bool value) {
    Add(JsonNode::Kind::Bool).boolean = value;
    return true;
  }
  bool number_integer(std::int64_t value) {
    Add(JsonNode::Kind::Integer).integer = value;
    return true;
  }
  bool number_unsigned(std::uint64_t value) {
    JsonNode& node = Add(JsonNode::Kind::Unsigned);
    node.unsignedInteger = value;
    return true;
  }
  bool number_float(double, const std::string& text) {
    JsonNode& node = Add(JsonNode::Kind::Float);
    node.text = text;
    // The parser puts the C locale's decimal point into the text; put back the JSON one.
    for (char& c : node.text) {
      // Any character that cannot belong to the digits, sign or exponent must be the decimal
      // point: "1,5" becomes "1.5". ParseNumber relies on this, because from_chars accepts only
      // '.'.
      if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')) c = '.';
    }
    return true;
  }
  bool string(std::string& value) {
    Add(JsonNode::Kind::String).text = std::move(value);
    return true;
  }
  bool binary(nlohmann::json::binary_t&) { return false; }  // never produced for JSON text
  bool start_object(std::size_t) {
    Open(JsonNode::Kind::Object);
    return true;
  }
  bool key(std::string& name) {
    // Held until the event of the member's value arrives, when Add moves it into the new node.
    key_ = std::move(name);
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    Open(JsonNode::Kind::Array);
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& ex) {
    // The parser counts bytes read, so the offending byte is the one before.
    error_.position = position > 0 ? position - 1 : 0;
    // The library puts a tag in front of its messages; "[json.exception.parse_error.101] parse
    // error" is cut to "parse error". Text without that prefix is kept whole.
    std::string message = ex.what();
    const std::size_t tag = message.find("] ");
    if (message.rfind("[json.exception", 0) == 0 && tag != std::string::npos) message.erase(0, tag + 2);
    error_.message = std::move(message);
    // Returning false makes sax_parse report failure to Parse.
    return false;
  }

 private:
  // Appends a node and links it to the innermost open container, if there is one; the root has no
  // parent and is node 0. The returned reference is good only until the next Add, which may
  // reallocate the vector.
  JsonNode& Add(JsonNode::Kind kind) {
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    nodes_.back().kind = kind;
    if (!open_.empty()) {
      // The parent is looked up after the append, because growing the vector would invalidate a
      // reference taken before it.
      JsonNode& parent = nodes_[open_.back()];
      parent.children.push_back(index);
      // Only object members carry a key; array elements keep an empty one.
      if (parent.kind == JsonNode::Kind::Object) nodes_.back().key = std::move(key_);
    }
    return nodes_.back();
  }
  void Open(JsonNode::Kind kind) {
    Add(kind);
    open_.push_back(static_cast<std::uint32_t>(nodes_.size() - 1));
  }

  std::vector<JsonNode>& nodes_;
  JsonError& error_;
  // Indices of the containers not yet closed, innermost last. Indices stay correct when the node
  // vector reallocates, which pointers would not.
  std::vector<std::uint32_t> open_;
  std::string key_;
};

// Replaces the document, so node pointers obtained from an earlier parse become invalid. Returns
// false with a message in `error` on failure.
bool JsonDocument::Parse(std::string_view text, JsonError& error) {
  nodes_.clear();
  DocumentBuilder builder(nodes_, error);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder);
  } catch (const std::exception& ex) {
    // Covers exceptions that do not come through parse_error, such as a failed allocation while
    // nodes are added.
    error.message = ex.what();
    ok = false;
  }
  if (!ok || nodes_.empty()) {
    // Drops the nodes built before the failure, so a half-read tree is never visible.
    nodes_.clear();
    if (error.message.empty()) error.message = "unreadable JSON";
    return false;
  }
  return true;
}

const JsonNode* JsonDocument::Member(const JsonNode& object, std::string_view key) const {
  // Searched from the back so that the last duplicate wins: {"a":1,"a":2} yields 2. The result is
  // null when the key is absent, and the cost is linear in the number of members.
  for (auto it = object.children.rbegin(); it != object.children.rend(); ++it) {
    const JsonNode& member = nodes_[*it];
    if (member.key == key) return &member;
  }
  return nullptr;
}

// --- Reading ---------------------------------------------------------------------------

namespace {

template <class F>
bool ParseNumber(const JsonNode& node, F& out) {
  F value{};
  const char* first = node.text.data();
  const char* last = first + node.text.size();
  const std::from_chars_result result = std::from_chars(first, last, value);
  // The whole text must be used and the value must fit F. Text such as "1e39" is a valid double
  // but too large for a float, so it fails there and `out` keeps its value.
  if (result.ec != std::errc() || result.ptr != last) return false;
  out = value;
  return true;
}

}  // namespace

// Always returns false, so readers can return its result directly. Below the top level it also
// counts the rejection and logs it under the current path, which must therefore still be pushed
// when this is called.
bool JsonReader::Reject(const JsonNode& node, std::string_view expected) {
  // At the top level the caller turns this into a failure of the whole read.
  if (path_.empty()) return false;
  ++rejected_;
  Log::Warning("JSON: field " + path_.ToString() + " expects " + std::string(expected) + ", not " +
               KindName(node.kind) + "; keeping its default");
  return false;
}

bool JsonReader::ReadBool(const JsonNode& node, bool& out) {
  if (node.kind != JsonNode::Kind::Bool) return Reject(node, "a boolean");
  out = node.boolean;
  return true;
}

// Expects min <= 0 <= max: a value stored as Unsigned is checked against max alone. With bounds of
// -128 and 127, 200 arrives as Unsigned and is refused, while -5 arrives as Integer and passes
// both checks.
bool JsonReader::ReadSigned(const JsonNode& node, std::int64_t& out, std::int64_t min, std::int64_t max) {
  bool fits = false;
  if (node.kind == JsonNode::Kind::Integer) {
    fits = node.integer >= min && node.integer <= max;
  } else if (node.kind == JsonNode::Kind::Unsigned) {
    // Compared as unsigned, because casting a value above the int64 range first could turn it
    // negative and let it pass.
    fits = node.unsignedInteger <= static_cast<std::uint64_t>(max);
  } else {
    return Reject(node, "an integer");
  }
  if (!fits) return Reject(node, "an integer in its range");
  out = node.kind == JsonNode::Kind::Integer ? node.integer : static_cast<std::int64_t>(node.unsignedInteger);
  return true;
}

bool JsonReader::ReadUnsigned(const JsonNode& node, std::uint64_t& out, std::uint64_t max) {
  if (node.kind == JsonNode::Kind::Integer) {
    // Must come before the casts below, where -1 would turn into the largest 64-bit value.
    if (node.integer < 0) return Reject(node, "an integer in its range");
    // The parser gives non-negative integers as unsigned; keep this path for safety.
    if (static_cast<std::uint64_t>(node.integer) > max) return Reject(node, "an integer in its range");
    out = static_cast<std::uint64_t>(node.integer);
    return true;
  }
  if (node.kind != JsonNode::Kind::Unsigned) return Reject(node, "an integer");
  if (node.unsignedInteger > max) return Reject(node, "an integer in its range");
  out = node.unsignedInteger;
  return true;
}

bool JsonReader::ReadFloat(const JsonNode& node, float& out) {
  switch (node.kind) {
    // Whole numbers are accepted for float fields and rounded to the nearest representable value
    // without a warning: 16777217 becomes 16777216.
    case JsonNode::Kind::Integer: out = static_cast<float>(node.integer); return true;
    case JsonNode::Kind::Unsigned: out = static_cast<float>(node.unsignedInteger); return true;
    case JsonNode::Kind::Float:
      if (ParseNumber(node, out)) return true;
      return Reject(node, "a number in the range of a float");
    default: return Reject(node, "a number");
  }
}

bool JsonReader::ReadDouble(const JsonNode& node, double& out) {
  switch (node.kind) {
    case JsonNode::Kind::Integer: out = static_cast<double>(node.integer); return true;
    case JsonNode::Kind::Unsigned: out = static_cast<double>(node.unsignedInteger); return true;
    case JsonNode::Kind::Float:
      if (ParseNumber(node, out)) return true;
      return Reject(node, "a number in the range of a double");
    default: return Reject(node, "a number");
  }
}

bool JsonReader::ReadString(const JsonNode& node, std::string& out) {
  if (node.kind != JsonNode::Kind::String) return Reject(node, "a text");
  out = node.text;
  return true;
}

// --- Curves and gradients --------------------------------------------------------------

namespace {

struct KeyImage {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

// Writes one float member with its separator: the first opens the object, later ones add a comma.
// The caller writes the closing brace. The key is on the path only while the value is written, so
// a non-finite warning names the member.
void WriteMember(JsonWriter& writer, std::string_view key, float value, bool first) {
  writer.Raw(first ? '{' : ',');
  writer.String(key);
  writer.Raw(':');
  writer.path().PushKey(key);
  writer.Float(value);
  writer.path().Pop();
}

}  // namespace

// Keys whose tangents the curve derives are written without them, so they stay derived.
void WriteCurve(JsonWriter& writer, const Curve& curve) {
  writer.Raw('{');
  writer.String("keys");
  writer.Raw(':');
  writer.path().PushKey("keys");
  writer.Raw('[');
  for (std::size_t i = 0; i < curve.keys().size(); ++i) {
    const Keyframe& key = curve.keys()[i];
    if (i != 0) writer.Raw(',');
    writer.path().PushIndex(i);
    WriteMember(writer, "time", key.time, true);
    WriteMember(writer, "value", key.value, false);
    // An automatic key becomes {"time":0,"value":1}; ReadCurve takes the absence of both tangents
    // as the sign to derive them again.
    if (!key.autoTangents) {
      WriteMember(writer, "inTangent", key.inTangent, false);
      WriteMember(writer, "outTangent", key.outTangent, false);
    }
    writer.Raw('}');
    writer.path().Pop();
  }
  writer.Raw(']');
  writer.path().Pop();
  writer.Raw(',');
  writer.String("preWrapMode");
  writer.Raw(':');
  // Wrap modes are stored as their enum numbers, so renumbering the enum would change the meaning
  // of saved curves.
  writer.Int(static_cast<int>(curve.preWrapMode()));
  writer.Raw(',');
  writer.String("postWrapMode");
  writer.Raw(':');
  writer.Int(static_cast<int>(curve.postWrapMode()));
  writer.Raw('}');
}

namespace {

// Returns true only when `mode` was set. A missing member gives false silently, while one of the
// wrong kind or range is reported as well; either way the caller leaves the curve's mode alone.
bool ReadWrapMode(JsonReader& reader, const JsonNode& curve, std::string_view key, WrapMode& mode) {
  const JsonNode* member = reader.document().Member(curve, key);
  if (member == nullptr) return false;
  reader.path().PushKey(key);
  int number = 0;
  bool ok = ReadValue(reader, *member, number);
  if (ok && (number < static_cast<int>(WrapMode::Clamp) || number > static_cast<int>(WrapMode::PingPong))) {
    // Rejected before the path is popped, so that the warning still names the wrap mode's field.
    ok = reader.Reject(*member, "a wrap mode (0 to 2)");
  }
  reader.path().Pop();
  if (ok) mode = static_cast<WrapMode>(number);
  return ok;
}

}  // namespace

// Only a node that is not an object makes this return false. Faults further down are reported one
// by one and the rest is still read, so true does not mean that every part was accepted.
bool ReadCurve(JsonReader& reader, const JsonNode& node, Curve& curve) {
  if (node.kind != JsonNode::Kind::Object) return reader.Reject(node, "an object");
  if (const JsonNode* keys = reader.document().Member(node, "keys")) {
    reader.path().PushKey("keys");
    if (keys->kind != JsonNode::Kind::Array) {
      // The result is ignored on purpose: the curve keeps its present keys and the wrap modes are
      // still read.
      reader.Reject(*keys, "an array");
    } else {
      std::vector<Keyframe> frames;
      for (std::size_t i = 0; i < keys->children.size(); ++i) {
        const JsonNode& key = reader.document().node(keys->children[i]);
        reader.path().PushIndex(i);
        if (key.kind != JsonNode::Kind::Object) {
          // A bad element is left out and the others stay: an array of key, 5, key gives two
          // frames.
          reader.Reject(key, "an object");
        } else {
          // Created anew for each element, so no value carries over from the key before.
          KeyImage image;
          ObjectReader fields{reader, key};
          fields("time", image.time);
          fields("value", image.value);
          fields("inTangent", image.inTangent);
          fields("outTangent", image.outTangent);
          // A key given without tangents (hand-written content) takes derived ones.
          const bool hasTangents = reader.document().Member(key, "inTangent") != nullptr ||
                                   reader.document().Member(key, "outTangent") != nullptr;
          // One tangent member is enough to select explicit tangents, even if its value was
          // rejected.
          frames.push_back(hasTangents ? Keyframe(image.time, image.value, image.inTangent, image.outTangent)
                                       : Keyframe(image.time, image.value));
        }
        reader.path().Pop();
      }
      // Replaces all the keys at once, also with none when the array is empty or no element was
      // usable. Without a "keys" member this is not reached and the old keys stay.
      curve.SetKeys(std::move(frames));
    }
    reader.path().Pop();
  }
  WrapMode mode = WrapMode::Clamp;
  // One variable serves both modes because the setter runs only after a successful read, so the
  // first mode cannot leak into the second.
  if (ReadWrapMode(reader, node, "preWrapMode", mode)) curve.SetPreWrapMode(mode);
  if (ReadWrapMode(reader, node, "postWrapMode", mode)) curve.SetPostWrapMode(mode);
  return true;
}

void WriteGradient(JsonWriter& writer, const Gradient& gradient) {
  ObjectWriter object{writer};
  object("colorKeys", gradient.colorKeys());
  object("alphaKeys", gradient.alphaKeys());
  object.End();
}

bool ReadGradient(JsonReader& reader, const JsonNode& node, Gradient& gradient) {
  if (node.kind != JsonNode::Kind::Object) return reader.Reject(node, "an object");
  // Both lists start from the gradient's present keys, since SetKeys below takes the two together.
  std::vector<GradientColorKey> colorKeys = gradient.colorKeys();
  std::vector<GradientAlphaKey> alphaKeys = gradient.alphaKeys();
  ObjectReader object{reader, node};
  object("colorKeys", colorKeys);
  object("alphaKeys", alphaKeys);
  gradient.SetKeys(std::move(colorKeys), std::move(alphaKeys));
  return true;
}

}  // namespace engine::prefs::json_detail
