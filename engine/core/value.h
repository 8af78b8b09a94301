#pragma once
// engine::Value: the closed set of argument kinds that named methods, delayed calls, messages,
// scene events and remote calls carry. Net code encodes exactly these kinds on the wire, so the
// set does not grow.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class ValueKind : std::uint8_t {
  Null,
  Bool,
  Byte,
  Int,
  Long,
  Float,
  Double,
  Text,
  Vector2,
  Vector3,
  Vector4,
  Quaternion,
  Color,
  Array,
  ByteTable,
  TextTable,
};

// "int", "text", "Vector3"...: for log lines.
const char* ValueKindName(ValueKind kind);

class Value;
using ValueArray = std::vector<Value>;
using ValueByteTable = std::map<std::uint8_t, Value>;
using ValueTextTable = std::map<std::string, Value>;
using ValueList = std::vector<Value>;

// The kind a C++ type is carried as; only defined for the types of the closed set.
template <class T>
struct ValueKindOf;
template <> struct ValueKindOf<std::monostate> { static constexpr ValueKind value = ValueKind::Null; };
template <> struct ValueKindOf<bool> { static constexpr ValueKind value = ValueKind::Bool; };
template <> struct ValueKindOf<std::uint8_t> { static constexpr ValueKind value = ValueKind::Byte; };
template <> struct ValueKindOf<std::int32_t> { static constexpr ValueKind value = ValueKind::Int; };
template <> struct ValueKindOf<std::int64_t> { static constexpr ValueKind value = ValueKind::Long; };
template <> struct ValueKindOf<float> { static constexpr ValueKind value = ValueKind::Float; };
template <> struct ValueKindOf<double> { static constexpr ValueKind value = ValueKind::Double; };
template <> struct ValueKindOf<std::string> { static constexpr ValueKind value = ValueKind::Text; };
template <> struct ValueKindOf<Vector2> { static constexpr ValueKind value = ValueKind::Vector2; };
template <> struct ValueKindOf<Vector3> { static constexpr ValueKind value = ValueKind::Vector3; };
template <> struct ValueKindOf<Vector4> { static constexpr ValueKind value = ValueKind::Vector4; };
template <> struct ValueKindOf<Quaternion> { static constexpr ValueKind value = ValueKind::Quaternion; };
template <> struct ValueKindOf<Color> { static constexpr ValueKind value = ValueKind::Color; };
template <> struct ValueKindOf<ValueArray> { static constexpr ValueKind value = ValueKind::Array; };
template <> struct ValueKindOf<ValueByteTable> { static constexpr ValueKind value = ValueKind::ByteTable; };
template <> struct ValueKindOf<ValueTextTable> { static constexpr ValueKind value = ValueKind::TextTable; };

// True for the C++ types a Value can hold.
template <class T>
concept ValueType = requires { ValueKindOf<std::remove_cvref_t<T>>::value; };

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : data_(v) {}
  Value(std::uint8_t v) : data_(v) {}
  Value(std::int32_t v) : data_(v) {}
  Value(std::int64_t v) : data_(v) {}
  Value(float v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(std::string_view v) : data_(std::string(v)) {}
  Value(const char* v) : data_(std::string(v)) {}  // a literal is text, never bool
  Value(Vector2 v) : data_(v) {}
  Value(Vector3 v) : data_(v) {}
  Value(Vector4 v) : data_(v) {}
  Value(Quaternion v) : data_(v) {}
  Value(Color v) : data_(v) {}
  Value(ValueArray v) : data_(std::move(v)) {}
  Value(ValueByteTable v) : data_(std::move(v)) {}
  Value(ValueTextTable v) : data_(std::move(v)) {}

  ValueKind kind() const { return static_cast<ValueKind>(data_.index()); }
  bool isNull() const { return data_.index() == 0; }

  template <ValueType T>
  bool Is() const {
    return std::holds_alternative<T>(data_);
  }
  // The held T; aborts when the value is of another kind (a programming error).
  template <ValueType T>
  const T& Get() const {
    const T* p = std::get_if<T>(&data_);
    if (p == nullptr) AbortWrongKind(ValueKindOf<T>::value);
    return *p;
  }
  template <ValueType T>
  T& Get() {
    T* p = std::get_if<T>(&data_);
    if (p == nullptr) AbortWrongKind(ValueKindOf<T>::value);
    return *p;
  }
  // Copies the held T into `out` and returns true, or leaves `out` alone and returns false.
  template <ValueType T>
  bool TryGet(T& out) const {
    const T* p = std::get_if<T>(&data_);
    if (p == nullptr) return false;
    out = *p;
    return true;
  }

  // Same kind and same content; floats compare bit for bit (wire equality, not closeness).
  friend bool operator==(const Value& a, const Value& b);

  // For log lines: `3`, `"text"`, `(1, 2, 3)`, `[1, 2]`, `{1: "a"}`.
  std::string ToString() const;

 private:
  [[noreturn]] void AbortWrongKind(ValueKind wanted) const;

  // The order follows ValueKind.
  std::variant<std::monostate, bool, std::uint8_t, std::int32_t, std::int64_t, float, double,
               std::string, Vector2, Vector3, Vector4, Quaternion, Color, ValueArray,
               ValueByteTable, ValueTextTable>
      data_;
};

// "(int, text)": the kinds of an argument list, for log lines.
std::string DescribeKinds(const ValueList& args);

}  // namespace engine
