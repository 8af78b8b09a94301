#pragma once
// JSON text of records (engine/core/record.h): saves, tuning states and settings assets.
//
// Writing is compact, in declared field order, and never fails: texts escape only what JSON
// requires (`"`, `\`, control characters) and keep "/" and non-ASCII as raw UTF-8; invalid
// UTF-8 becomes U+FFFD. Floats and doubles are written as the shortest text that reads back to
// the same value, so a write-then-read is exact; a non-finite number is written as 0.
//
// Reading accepts members in any order. A missing member keeps the record's default, an
// unknown member is ignored, and a member of the wrong type (or an integer that does not fit
// its field) keeps the default with a warning naming the field. Text that is not JSON, or
// whose top level is not of the record's kind, is a failure with a byte position; a failure
// never changes the record. Of repeated member names the last counts. Nothing here throws.
//
// Field types: bool, integers up to 64 bits, enums (as their numbers), float, double,
// std::string, Vector2/3/4 and Quaternion ({"x","y",...}), Color ({"r","g","b","a"}), Curve,
// Gradient, std::vector of any field type, nested records, and named references
// (NamedReference, written as the name; no reference is "").
// A curve is {"keys":[{"time","value","inTangent","outTangent"},...],"preWrapMode",
// "postWrapMode"}; a key written without tangents keeps having them derived by the curve.
// A gradient is {"colorKeys":[{"color","time"},...],"alphaKeys":[{"alpha","time"},...]}.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/record.h"

namespace engine::prefs {

struct JsonError {
  std::size_t position = 0;  // byte offset where reading stopped
  std::string message;
  // After a successful read: members whose value did not fit their field and kept the
  // default (each also logged), so a caller can tell a record read only in part.
  std::size_t skippedFields = 0;
};

template <class T>
struct JsonResult {
  T value{};
  std::string error;  // empty when reading succeeded
  std::size_t position = 0;
  bool ok() const { return error.empty(); }
};

// The record (or any field type) as compact JSON.
template <class T>
std::string ToJson(const T& value);

// A new T (default-constructed, then filled) read from `text`.
template <class T>
JsonResult<T> FromJson(std::string_view text);

// Fills an existing object from `text`; members absent from the text keep their current
// values. Returns false (and leaves `value` unchanged) when the text cannot be read.
template <class T>
bool ReadJsonInto(T& value, std::string_view text, JsonError* error = nullptr);

// ---------------------------------------------------------------------------------------
// Implementation.

namespace json_detail {

template <class T>
inline constexpr bool kAlwaysFalse = false;

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

// Engine value types written as objects of their public fields.
template <class V> void BuiltinFields(V& v, Vector2& p) { v("x", p.x); v("y", p.y); }
template <class V> void BuiltinFields(V& v, Vector3& p) { v("x", p.x); v("y", p.y); v("z", p.z); }
template <class V> void BuiltinFields(V& v, Vector4& p) { v("x", p.x); v("y", p.y); v("z", p.z); v("w", p.w); }
template <class V> void BuiltinFields(V& v, Quaternion& p) { v("x", p.x); v("y", p.y); v("z", p.z); v("w", p.w); }
template <class V> void BuiltinFields(V& v, Color& p) { v("r", p.r); v("g", p.g); v("b", p.b); v("a", p.a); }
template <class V> void BuiltinFields(V& v, GradientColorKey& k) { v("color", k.color); v("time", k.time); }
template <class V> void BuiltinFields(V& v, GradientAlphaKey& k) { v("alpha", k.alpha); v("time", k.time); }

template <class T>
concept BuiltinRecord = requires(T& value, record_detail::AnyFieldVisitor& visitor) {
  json_detail::BuiltinFields(visitor, value);
};

// Where in the record a value sits, for warnings ("tuning.wheels[2].color").
class FieldPath {
 public:
  void PushKey(std::string_view key) { segments_.push_back({key, kNoIndex}); }
  void PushIndex(std::size_t index) { segments_.push_back({{}, index}); }
  void Pop() { segments_.pop_back(); }
  bool empty() const { return segments_.empty(); }
  std::string ToString() const;

 private:
  static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
  struct Segment {
    std::string_view key;
    std::size_t index;
  };
  std::vector<Segment> segments_;
};

class JsonWriter {
 public:
  std::string Take() { return std::move(out_); }
  FieldPath& path() { return path_; }

  void Raw(char c) { out_ += c; }
  void Bool(bool value) { out_ += value ? "true" : "false"; }
  void Int(std::int64_t value);
  void Uint(std::uint64_t value);
  void Float(float value);
  void Double(double value);
  void String(std::string_view text);

 private:
  std::string out_;
  FieldPath path_;
};

struct JsonNode {
  enum class Kind : std::uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  std::string text;  // a string's value, or a float as written
  std::string key;   // the member name, for members of an object
  std::vector<std::uint32_t> children;
};

// A parsed text: nodes in one flat array (children by index), root first.
class JsonDocument {
 public:
  bool Parse(std::string_view text, JsonError& error);
  const JsonNode& root() const { return nodes_.front(); }
  const JsonNode& node(std::uint32_t index) const { return nodes_[index]; }
  // The member `key` of an object, or null; of repeated keys the last counts.
  const JsonNode* Member(const JsonNode& object, std::string_view key) const;

 private:
  std::vector<JsonNode> nodes_;
};

class JsonReader {
 public:
  explicit JsonReader(const JsonDocument& document) : document_(document) {}
  const JsonDocument& document() const { return document_; }
  FieldPath& path() { return path_; }

  // Reports a value that cannot go into its field; false, so callers can return it.
  bool Reject(const JsonNode& node, std::string_view expected);
  // Rejected members below the top level so far.
  std::size_t rejected() const { return rejected_; }

  bool ReadBool(const JsonNode& node, bool& out);
  bool ReadSigned(const JsonNode& node, std::int64_t& out, std::int64_t min, std::int64_t max);
  bool ReadUnsigned(const JsonNode& node, std::uint64_t& out, std::uint64_t max);
  bool ReadFloat(const JsonNode& node, float& out);
  bool ReadDouble(const JsonNode& node, double& out);
  bool ReadString(const JsonNode& node, std::string& out);

 private:
  const JsonDocument& document_;
  FieldPath path_;
  std::size_t rejected_ = 0;
};

void WriteCurve(JsonWriter& writer, const Curve& curve);
bool ReadCurve(JsonReader& reader, const JsonNode& node, Curve& curve);
void WriteGradient(JsonWriter& writer, const Gradient& gradient);
bool ReadGradient(JsonReader& reader, const JsonNode& node, Gradient& gradient);

template <class T>
void WriteValue(JsonWriter& writer, const T& value);
template <class T>
bool ReadValue(JsonReader& reader, const JsonNode& node, T& value);

struct ObjectWriter {
  JsonWriter& writer;
  bool first = true;

  template <class F>
  void operator()(std::string_view key, const F& field) {
    writer.Raw(first ? '{' : ',');
    first = false;
    writer.String(key);
    writer.Raw(':');
    writer.path().PushKey(key);
    WriteValue(writer, field);
    writer.path().Pop();
  }
  void End() {
    if (first) writer.Raw('{');
    writer.Raw('}');
  }
};

struct ObjectReader {
  JsonReader& reader;
  const JsonNode& object;

  template <class F>
  void operator()(std::string_view key, F& field) {
    const JsonNode* member = reader.document().Member(object, key);
    if (member == nullptr) return;
    reader.path().PushKey(key);
    ReadValue(reader, *member, field);
    reader.path().Pop();
  }
};

template <class T>
void WriteValue(JsonWriter& writer, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    writer.Bool(value);
  } else if constexpr (std::is_enum_v<T>) {
    WriteValue(writer, static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    writer.Int(value);
  } else if constexpr (std::is_integral_v<T>) {
    writer.Uint(value);
  } else if constexpr (std::is_same_v<T, float>) {
    writer.Float(value);
  } else if constexpr (std::is_same_v<T, double>) {
    writer.Double(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    writer.String(value);
  } else if constexpr (IsVector<T>::value) {
    writer.Raw('[');
    std::size_t index = 0;
    for (const auto& element : value) {
      if (index != 0) writer.Raw(',');
      writer.path().PushIndex(index++);
      WriteValue(writer, static_cast<const typename T::value_type&>(element));
      writer.path().Pop();
    }
    writer.Raw(']');
  } else if constexpr (std::is_same_v<T, Curve>) {
    WriteCurve(writer, value);
  } else if constexpr (std::is_same_v<T, Gradient>) {
    WriteGradient(writer, value);
  } else if constexpr (NamedReference<T>) {
    writer.String(value.refName());
  } else if constexpr (BuiltinRecord<T>) {
    ObjectWriter object{writer};
    BuiltinFields(object, const_cast<T&>(value));
    object.End();
  } else if constexpr (Record<T>) {
    ObjectWriter object{writer};
    VisitFields(value, object);
    object.End();
  } else {
    static_assert(kAlwaysFalse<T>, "not a JSON field type");
  }
}

// Returns false when the node could not go into `value` (which then keeps what it held).
template <class T>
bool ReadValue(JsonReader& reader, const JsonNode& node, T& value) {
  using Kind = JsonNode::Kind;
  if constexpr (std::is_same_v<T, bool>) {
    return reader.ReadBool(node, value);
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> number = static_cast<std::underlying_type_t<T>>(value);
    if (!ReadValue(reader, node, number)) return false;
    value = static_cast<T>(number);
    return true;
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    std::int64_t number = 0;
    if (!reader.ReadSigned(node, number, std::numeric_limits<T>::min(), std::numeric_limits<T>::max())) return false;
    value = static_cast<T>(number);
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    std::uint64_t number = 0;
    if (!reader.ReadUnsigned(node, number, std::numeric_limits<T>::max())) return false;
    value = static_cast<T>(number);
    return true;
  } else if constexpr (std::is_same_v<T, float>) {
    return reader.ReadFloat(node, value);
  } else if constexpr (std::is_same_v<T, double>) {
    return reader.ReadDouble(node, value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return reader.ReadString(node, value);
  } else if constexpr (IsVector<T>::value) {
    if (node.kind != Kind::Array) return reader.Reject(node, "an array");
    T list;
    list.reserve(node.children.size());
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      typename T::value_type element{};
      reader.path().PushIndex(i);
      ReadValue(reader, reader.document().node(node.children[i]), element);
      reader.path().Pop();
      list.push_back(std::move(element));
    }
    value = std::move(list);
    return true;
  } else if constexpr (std::is_same_v<T, Curve>) {
    return ReadCurve(reader, node, value);
  } else if constexpr (std::is_same_v<T, Gradient>) {
    return ReadGradient(reader, node, value);
  } else if constexpr (NamedReference<T>) {
    if (node.kind == Kind::Null) {
      value.SetRefName(std::string());
      return true;
    }
    if (node.kind != Kind::String) return reader.Reject(node, "a name");
    value.SetRefName(node.text);
    return true;
  } else if constexpr (BuiltinRecord<T>) {
    if (node.kind != Kind::Object) return reader.Reject(node, "an object");
    ObjectReader object{reader, node};
    BuiltinFields(object, value);
    return true;
  } else if constexpr (Record<T>) {
    if (node.kind != Kind::Object) return reader.Reject(node, "an object");
    ObjectReader object{reader, node};
    VisitFields(value, object);
    return true;
  } else {
    static_assert(kAlwaysFalse<T>, "not a JSON field type");
  }
}

const char* KindName(JsonNode::Kind kind);

}  // namespace json_detail

template <class T>
std::string ToJson(const T& value) {
  json_detail::JsonWriter writer;
  json_detail::WriteValue(writer, value);
  return writer.Take();
}

template <class T>
bool ReadJsonInto(T& value, std::string_view text, JsonError* error) {
  json_detail::JsonDocument document;
  JsonError local;
  JsonError& out = error != nullptr ? *error : local;
  out = JsonError{};
  if (!document.Parse(text, out)) return false;
  // A top level of the wrong kind is refused before anything of `value` changes.
  json_detail::JsonReader reader(document);
  if (!json_detail::ReadValue(reader, document.root(), value)) {
    out.position = 0;
    out.message = std::string("the top level is ") + json_detail::KindName(document.root().kind) +
                  ", which does not fit the type read";
    return false;
  }
  out.skippedFields = reader.rejected();
  return true;
}

template <class T>
JsonResult<T> FromJson(std::string_view text) {
  JsonResult<T> result;
  JsonError error;
  if (!ReadJsonInto(result.value, text, &error)) {
    result.error = error.message.empty() ? "unreadable JSON" : error.message;
    result.position = error.position;
  }
  return result;
}

}  // namespace engine::prefs
