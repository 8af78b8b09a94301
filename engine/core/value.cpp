/*
 * Compares Values, prints them as log text and names their kinds. Equality and ToString both
 * switch on the kind and read the payload with the matching Get. ToString calls itself for the
 * elements of arrays and tables, so nested values print in full. Floating-point numbers are
 * compared by their bits and printed with as few digits as still read back exactly. ValueKindName
 * also supplies the words for DescribeKinds and for the message that AbortWrongKind writes before
 * it ends the process.
 */
#include "engine/core/value.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace engine {
namespace {

// Unlike ==, this makes a NaN equal to a NaN with the same bits and keeps 0.0 and -0.0 apart.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// Shortest text that reads back to the same number, so log lines show what was sent.
template <class F>
std::string NumberText(F v) {
  // NaN must be handled first, because it never equals itself and the read-back test below could
  // not succeed.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buffer[40];
  // 9 significant digits identify any float and 17 any double, so the last round of the loop
  // matches at the latest.
  const int digits = std::is_same_v<F, float> ? 9 : 17;
  // Tries one more digit each time until the text reads back as v: 0.1f stops at "0.1", while one
  // third as a float needs eight digits, "0.33333334".
  for (int precision = 1; precision <= digits; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(v));
    F back = 0;
    if constexpr (std::is_same_v<F, float>) {
      // Reads straight to float, so the text is rounded once and not first to double and then
      // again.
      back = std::strtof(buffer, nullptr);
    } else {
      back = std::strtod(buffer, nullptr);
    }
    if (back == v) break;
  }
  return buffer;
}

// Writes a bracketed list such as "(1, 0.5)", each number in its shortest form.
std::string Floats(std::initializer_list<float> values) {
  std::string out = "(";
  bool first = true;
  for (float f : values) {
    if (!first) out += ", ";
    first = false;
    out += NumberText(f);
  }
  return out + ")";
}

// Adds the text as it is between the quotes, without escaping.
void Quote(std::string& out, const std::string& text) {
  out += '"';
  out += text;
  out += '"';
}

}  // namespace

const char* ValueKindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Null: return "null";
    case ValueKind::Bool: return "bool";
    case ValueKind::Byte: return "byte";
    case ValueKind::Int: return "int";
    case ValueKind::Long: return "long";
    case ValueKind::Float: return "float";
    case ValueKind::Double: return "double";
    case ValueKind::Text: return "text";
    case ValueKind::Vector2: return "Vector2";
    case ValueKind::Vector3: return "Vector3";
    case ValueKind::Vector4: return "Vector4";
    case ValueKind::Quaternion: return "Quaternion";
    case ValueKind::Color: return "Color";
    case ValueKind::Array: return "array";
    case ValueKind::ByteTable: return "byte table";
    case ValueKind::TextTable: return "text table";
  }
  // Reached only when kind holds none of the listed values.
  return "?";
}

// Kinds must match before any payload is read, so an Int 1 and a Long 1 are different and numbers
// are not converted.
bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ValueKind::Null: return true;
    case ValueKind::Bool: return a.Get<bool>() == b.Get<bool>();
    case ValueKind::Byte: return a.Get<std::uint8_t>() == b.Get<std::uint8_t>();
    case ValueKind::Int: return a.Get<std::int32_t>() == b.Get<std::int32_t>();
    case ValueKind::Long: return a.Get<std::int64_t>() == b.Get<std::int64_t>();
    case ValueKind::Float: return SameBits(a.Get<float>(), b.Get<float>());
    case ValueKind::Double: return SameBits(a.Get<double>(), b.Get<double>());
    case ValueKind::Text: return a.Get<std::string>() == b.Get<std::string>();
    // From here to Color the components are compared one by one by their bits, not with an == of
    // the vector type, so that the same rule holds as for single floats.
    case ValueKind::Vector2: {
      const auto &x = a.Get<Vector2>(), &y = b.Get<Vector2>();
      return SameBits(x.x, y.x) && SameBits(x.y, y.y);
    }
    case ValueKind::Vector3: {
      const auto &x = a.Get<Vector3>(), &y = b.Get<Vector3>();
      return SameBits(x.x, y.x) && SameBits(x.y, y.y) && SameBits(x.z, y.z);
    }
    case ValueKind::Vector4: {
      const auto &x = a.Get<Vector4>(), &y = b.Get<Vector4>();
      return SameBits(x.x, y.x) && SameBits(x.y, y.y) && SameBits(x.z, y.z) && SameBits(x.w, y.w);
    }
    // Compares components, not rotations: a quaternion and its negation turn things alike but are
    // unequal here.
    case ValueKind::Quaternion: {
      const auto &x = a.Get<Quaternion>(), &y = b.Get<Quaternion>();
      return SameBits(x.x, y.x) && SameBits(x.y, y.y) && SameBits(x.z, y.z) && SameBits(x.w, y.w);
    }
    case ValueKind::Color: {
      const auto &x = a.Get<Color>(), &y = b.Get<Color>();
      return SameBits(x.r, y.r) && SameBits(x.g, y.g) && SameBits(x.b, y.b) && SameBits(x.a, y.a);
    }
    // Arrays and tables are left to the == of their own containers.
    case ValueKind::Array: return a.Get<ValueArray>() == b.Get<ValueArray>();
    case ValueKind::ByteTable: return a.Get<ValueByteTable>() == b.Get<ValueByteTable>();
    case ValueKind::TextTable: return a.Get<ValueTextTable>() == b.Get<ValueTextTable>();
  }
  return false;
}

std::string Value::ToString() const {
  switch (kind()) {
    case ValueKind::Null: return "null";
    case ValueKind::Bool: return Get<bool>() ? "True" : "False";
    case ValueKind::Byte: return std::to_string(Get<std::uint8_t>());
    case ValueKind::Int: return std::to_string(Get<std::int32_t>());
    case ValueKind::Long: return std::to_string(Get<std::int64_t>());
    // Shows neither the width nor the kind: an Int 1, a Float 1 and a Double 1 all print as "1".
    case ValueKind::Float: return NumberText(Get<float>());
    case ValueKind::Double: return NumberText(Get<double>());
    case ValueKind::Text: {
      std::string out;
      Quote(out, Get<std::string>());
      return out;
    }
    case ValueKind::Vector2: {
      const auto& v = Get<Vector2>();
      return Floats({v.x, v.y});
    }
    case ValueKind::Vector3: {
      const auto& v = Get<Vector3>();
      return Floats({v.x, v.y, v.z});
    }
    case ValueKind::Vector4: {
      const auto& v = Get<Vector4>();
      return Floats({v.x, v.y, v.z, v.w});
    }
    // Prints in the same form as a Vector4, so the text alone does not tell the two apart.
    case ValueKind::Quaternion: {
      const auto& q = Get<Quaternion>();
      return Floats({q.x, q.y, q.z, q.w});
    }
    case ValueKind::Color: {
      const auto& c = Get<Color>();
      // The prefix sets a colour apart from the other groups of four numbers.
      return "RGBA" + Floats({c.r, c.g, c.b, c.a});
    }
    // Elements print through their own ToString, so an array within an array gives "[1, [2, 3]]"
    // and an empty one "[]".
    case ValueKind::Array: {
      std::string out = "[";
      bool first = true;
      for (const Value& v : Get<ValueArray>()) {
        if (!first) out += ", ";
        first = false;
        out += v.ToString();
      }
      return out + "]";
    }
    case ValueKind::ByteTable: {
      std::string out = "{";
      bool first = true;
      // Entries appear in the container's own order.
      for (const auto& [key, v] : Get<ValueByteTable>()) {
        if (!first) out += ", ";
        first = false;
        out += std::to_string(key) + ": " + v.ToString();
      }
      return out + "}";
    }
    case ValueKind::TextTable: {
      std::string out = "{";
      bool first = true;
      for (const auto& [key, v] : Get<ValueTextTable>()) {
        if (!first) out += ", ";
        first = false;
        // Quoted keys tell a text table from a byte table: {"1": 2} against {1: 2}. When empty,
        // both print "{}".
        Quote(out, key);
        out += ": " + v.ToString();
      }
      return out + "}";
    }
  }
  return "?";
}

// Does not return. The message names the kind held first and then the kind asked for, and goes
// directly to stderr.
void Value::AbortWrongKind(ValueKind wanted) const {
  std::fprintf(stderr, "[error] Value of kind %s read as %s\n", ValueKindName(kind()), ValueKindName(wanted));
  std::abort();
}

// Gives the kinds without the values, for example "(int, text)", or "()" for an empty list.
std::string DescribeKinds(const ValueList& args) {
  std::string out = "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += ValueKindName(args[i].kind());
  }
  return out + ")";
}

}  // namespace engine
