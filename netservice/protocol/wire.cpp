/*
 * Turns engine::Value trees into MessagePack bytes and back, keeping each value's kind. Kinds that
 * MessagePack can express go out in its own formats; the others, such as Byte, Long and the
 * vectors, travel as numbered extensions. EncodeValue runs PackValue over the tree, which recurses
 * through PackArray and PackTextTable into one growing buffer. DecodeValue has Unpack parse and
 * bound the whole input first, then ReadValue walks the parsed objects and builds fresh values.
 * The reading helpers report bad input by throwing, and DecodeValue turns that into nullopt.
 */
#include "netservice/protocol/wire.h"

#include <cstring>
#include <exception>

#include "netservice/protocol/wire_detail.h"

namespace netservice::detail {
namespace {

// These numbers are part of the wire format and are shared by PackValue and ReadExt. Renumbering
// one makes bytes from a peer with the old numbering decode as another kind or fail. The bodies
// hold little-endian numbers, unlike MessagePack's own big-endian ones.
enum Ext : std::int8_t {
  kExtByte = 1,
  kExtLong = 2,
  kExtVector2 = 3,
  kExtVector3 = 4,
  kExtVector4 = 5,
  kExtQuaternion = 6,
  kExtColor = 7,
  kExtEmptyByteTable = 8,
  kExtByteArray = 16,
  kExtIntArray = 17,
  kExtFloatArray = 18,
};

// Lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}
void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}
// Carries the bit pattern rather than a converted number, so -0 and NaN bits survive. 1.0f is
// 0x3F800000 and is written as 00 00 80 3F.
void PutFloat(std::string& out, float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  PutU32(out, bits);
}
std::uint32_t GetU32(const char* p) {
  std::uint32_t v = 0;
  // The cast to uint8_t comes first because char may be signed: a byte of 0x80 would otherwise
  // widen to 0xFFFFFF80 and overwrite the higher bytes with ones.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[i])) << (8 * i);
  return v;
}
std::uint64_t GetU64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(p[i])) << (8 * i);
  return v;
}
float GetFloat(const char* p) {
  const std::uint32_t bits = GetU32(p);
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The header announces the body length, so exactly that many bytes must follow; taking both from
// `body` keeps them equal.
void PackExt(Packer& packer, std::int8_t type, const std::string& body) {
  packer.pack_ext(body.size(), type);
  packer.pack_ext_body(body.data(), body.size());
}

void PackFloats(Packer& packer, std::int8_t type, std::initializer_list<float> values) {
  std::string body;
  for (float f : values) PutFloat(body, f);
  PackExt(packer, type, body);
}

// Packed form for arrays of two or more values of one numeric kind.
bool PackTyped(Packer& packer, const engine::ValueArray& array) {
  if (array.size() < 2) return false;
  const engine::ValueKind kind = array.front().kind();
  if (kind != engine::ValueKind::Byte && kind != engine::ValueKind::Int &&
      kind != engine::ValueKind::Float) {
    return false;
  }
  // One element of another kind rules out the packed form, since the extension type gives a single
  // kind for the whole body. {1, 2, 3} as Ints packs into 12 bytes, while {1, 2, 2.5f} goes out
  // element by element.
  for (const engine::Value& v : array) {
    if (v.kind() != kind) return false;
  }
  std::string body;
  if (kind == engine::ValueKind::Byte) {
    for (const engine::Value& v : array) body.push_back(static_cast<char>(v.Get<std::uint8_t>()));
    PackExt(packer, kExtByteArray, body);
  } else if (kind == engine::ValueKind::Int) {
    for (const engine::Value& v : array) PutU32(body, static_cast<std::uint32_t>(v.Get<std::int32_t>()));
    PackExt(packer, kExtIntArray, body);
  } else {
    for (const engine::Value& v : array) PutFloat(body, v.Get<float>());
    PackExt(packer, kExtFloatArray, body);
  }
  return true;
}

void CheckEntries(std::size_t count, const WireLimits& limits) {
  if (count > limits.maxEntries) throw DecodeError("too many entries in a container");
}

// The size is checked before any byte of the body is read. Fixed-size kinds need an exact match,
// and packed arrays need whole elements.
engine::Value ReadExt(const msgpack::object& object, const WireLimits& limits) {
  const msgpack::object_ext& ext = object.via.ext;
  const char* p = ext.data();
  const std::uint32_t size = ext.size;
  auto need = [&](std::uint32_t n) {
    if (size != n) throw DecodeError("extension of the wrong size");
  };
  switch (ext.type()) {
    case kExtByte: need(1); return engine::Value(static_cast<std::uint8_t>(p[0]));
    case kExtLong: need(8); return engine::Value(static_cast<std::int64_t>(GetU64(p)));
    case kExtVector2: need(8); return engine::Value(engine::Vector2{GetFloat(p), GetFloat(p + 4)});
    case kExtVector3:
      need(12);
      return engine::Value(engine::Vector3{GetFloat(p), GetFloat(p + 4), GetFloat(p + 8)});
    case kExtVector4:
      need(16);
      return engine::Value(
          engine::Vector4{GetFloat(p), GetFloat(p + 4), GetFloat(p + 8), GetFloat(p + 12)});
    case kExtQuaternion:
      need(16);
      return engine::Value(
          engine::Quaternion{GetFloat(p), GetFloat(p + 4), GetFloat(p + 8), GetFloat(p + 12)});
    case kExtColor:
      need(16);
      return engine::Value(
          engine::Color{GetFloat(p), GetFloat(p + 4), GetFloat(p + 8), GetFloat(p + 12)});
    case kExtEmptyByteTable: need(0); return engine::Value(engine::ValueByteTable{});
    case kExtByteArray: {
      // The parser limits an extension only by its byte length, so the element count has to be
      // checked here, before reserve() allocates for it. Each byte is one entry.
      CheckEntries(size, limits);
      engine::ValueArray out;
      out.reserve(size);
      for (std::uint32_t i = 0; i < size; ++i) out.emplace_back(static_cast<std::uint8_t>(p[i]));
      return engine::Value(std::move(out));
    }
    case kExtIntArray:
    case kExtFloatArray: {
      // Both kinds use four bytes per element: a body of 12 gives three entries, and one of 10 is
      // refused, because the loop would read past its end.
      if (size % 4 != 0) throw DecodeError("packed array of the wrong size");
      CheckEntries(size / 4, limits);
      engine::ValueArray out;
      out.reserve(size / 4);
      for (std::uint32_t i = 0; i < size; i += 4) {
        if (ext.type() == kExtIntArray) {
          out.emplace_back(static_cast<std::int32_t>(GetU32(p + i)));
        } else {
          out.emplace_back(GetFloat(p + i));
        }
      }
      return engine::Value(std::move(out));
    }
    default: throw DecodeError("unknown extension type");
  }
}

}  // namespace

// Writes the 0xCA tag and the bits in big-endian order, as MessagePack requires. The tag is what
// makes ReadValue return a Float, so 1.0f must go out as CA 3F 80 00 00 and not as an integer.
void Packer::Float32(float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  char raw[5] = {static_cast<char>(0xca)};
  for (int i = 0; i < 4; ++i) raw[1 + i] = static_cast<char>((bits >> (24 - 8 * i)) & 0xFFu);
  buffer_.write(raw, sizeof raw);
}

// The same for doubles with tag 0xCB and eight bytes, which keeps Double distinct from Float on
// reading.
void Packer::Float64(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  char raw[9] = {static_cast<char>(0xcb)};
  for (int i = 0; i < 8; ++i) raw[1 + i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFFu);
  buffer_.write(raw, sizeof raw);
}

void PackArray(Packer& packer, const engine::ValueArray& array) {
  if (PackTyped(packer, array)) return;
  packer.pack_array(static_cast<std::uint32_t>(array.size()));
  for (const engine::Value& v : array) PackValue(packer, v);
}

void PackTextTable(Packer& packer, const engine::ValueTextTable& table) {
  packer.pack_map(static_cast<std::uint32_t>(table.size()));
  for (const auto& [key, v] : table) {
    packer.pack(key);
    PackValue(packer, v);
  }
}

// Each kind needs an encoding that ReadValue can tell from all the others, because the bytes carry
// no other record of the kind.
void PackValue(Packer& packer, const engine::Value& value) {
  using engine::ValueKind;
  switch (value.kind()) {
    case ValueKind::Null: packer.pack_nil(); return;
    case ValueKind::Bool: value.Get<bool>() ? packer.pack_true() : packer.pack_false(); return;
    case ValueKind::Byte: {
      const char b = static_cast<char>(value.Get<std::uint8_t>());
      // A plain integer would come back as Int, so a Byte needs its own extension; the same goes
      // for Long below, even when its value would fit in 32 bits.
      packer.pack_ext(1, kExtByte);
      packer.pack_ext_body(&b, 1);
      return;
    }
    case ValueKind::Int: packer.pack_int32(value.Get<std::int32_t>()); return;
    case ValueKind::Long: {
      std::string body;
      PutU64(body, static_cast<std::uint64_t>(value.Get<std::int64_t>()));
      PackExt(packer, kExtLong, body);
      return;
    }
    case ValueKind::Float: packer.Float32(value.Get<float>()); return;
    case ValueKind::Double: packer.Float64(value.Get<double>()); return;
    case ValueKind::Text: packer.pack(value.Get<std::string>()); return;
    case ValueKind::Vector2: {
      const auto& v = value.Get<engine::Vector2>();
      PackFloats(packer, kExtVector2, {v.x, v.y});
      return;
    }
    case ValueKind::Vector3: {
      const auto& v = value.Get<engine::Vector3>();
      PackFloats(packer, kExtVector3, {v.x, v.y, v.z});
      return;
    }
    case ValueKind::Vector4: {
      const auto& v = value.Get<engine::Vector4>();
      PackFloats(packer, kExtVector4, {v.x, v.y, v.z, v.w});
      return;
    }
    case ValueKind::Quaternion: {
      const auto& v = value.Get<engine::Quaternion>();
      PackFloats(packer, kExtQuaternion, {v.x, v.y, v.z, v.w});
      return;
    }
    case ValueKind::Color: {
      const auto& v = value.Get<engine::Color>();
      PackFloats(packer, kExtColor, {v.r, v.g, v.b, v.a});
      return;
    }
    case ValueKind::Array: PackArray(packer, value.Get<engine::ValueArray>()); return;
    case ValueKind::ByteTable: {
      const auto& table = value.Get<engine::ValueByteTable>();
      // An empty map has no key to show which table it was, and ReadValue takes it for a text
      // table. The zero-length extension keeps an empty byte table what it is.
      if (table.empty()) {
        packer.pack_ext(0, kExtEmptyByteTable);
        return;
      }
      packer.pack_map(static_cast<std::uint32_t>(table.size()));
      for (const auto& [key, v] : table) {
        packer.pack_uint8(key);
        PackValue(packer, v);
      }
      return;
    }
    case ValueKind::TextTable: PackTextTable(packer, value.Get<engine::ValueTextTable>()); return;
  }
}

// `depth` counts the containers around this value, starting at 0. Strings are copied out, so the
// result doesn't point into the parsed message.
engine::Value ReadValue(const msgpack::object& object, const WireLimits& limits, int depth) {
  switch (object.type) {
    case msgpack::type::NIL: return engine::Value();
    case msgpack::type::BOOLEAN: return engine::Value(object.via.boolean);
    case msgpack::type::POSITIVE_INTEGER:
      // MessagePack integers may be wider than the Int kind. 2147483647 is accepted, while
      // 2147483648 is refused instead of wrapping to a negative number.
      if (object.via.u64 > 0x7FFFFFFFu) throw DecodeError("int out of range");
      return engine::Value(static_cast<std::int32_t>(object.via.u64));
    case msgpack::type::NEGATIVE_INTEGER:
      if (object.via.i64 < -0x80000000LL) throw DecodeError("int out of range");
      return engine::Value(static_cast<std::int32_t>(object.via.i64));
    // The library holds both float widths as a double; narrowing back gives the original float.
    case msgpack::type::FLOAT32: return engine::Value(static_cast<float>(object.via.f64));
    case msgpack::type::FLOAT64: return engine::Value(object.via.f64);
    case msgpack::type::STR:
      if (object.via.str.size > limits.maxText) throw DecodeError("text too long");
      return engine::Value(std::string(object.via.str.ptr, object.via.str.size));
    case msgpack::type::EXT: return ReadExt(object, limits);
    case msgpack::type::ARRAY: {
      // With maxDepth 2, an array inside an array is accepted and a third level is refused, even
      // when empty. Packed numeric arrays are extensions and don't count as a level.
      if (depth >= limits.maxDepth) throw DecodeError("nested too deeply");
      CheckEntries(object.via.array.size, limits);
      engine::ValueArray out;
      out.reserve(object.via.array.size);
      for (std::uint32_t i = 0; i < object.via.array.size; ++i) {
        out.push_back(ReadValue(object.via.array.ptr[i], limits, depth + 1));
      }
      return engine::Value(std::move(out));
    }
    case msgpack::type::MAP: {
      if (depth >= limits.maxDepth) throw DecodeError("nested too deeply");
      const msgpack::object_map& map = object.via.map;
      CheckEntries(map.size, limits);
      if (map.size == 0) return engine::Value(engine::ValueTextTable{});
      // The first key decides the table kind, and every later key must agree with it.
      if (map.ptr[0].key.type == msgpack::type::STR) {
        engine::ValueTextTable out;
        for (std::uint32_t i = 0; i < map.size; ++i) {
          const msgpack::object& key = map.ptr[i].key;
          if (key.type != msgpack::type::STR) throw DecodeError("mixed table keys");
          if (key.via.str.size > limits.maxText) throw DecodeError("key too long");
          std::string k(key.via.str.ptr, key.via.str.size);
          // emplace keeps the first entry and reports the clash, so a repeated key fails the
          // decode instead of silently dropping a value.
          if (!out.emplace(std::move(k), ReadValue(map.ptr[i].val, limits, depth + 1)).second) {
            throw DecodeError("duplicate table key");
          }
        }
        return engine::Value(std::move(out));
      }
      engine::ValueByteTable out;
      for (std::uint32_t i = 0; i < map.size; ++i) {
        const msgpack::object& key = map.ptr[i].key;
        // Byte table keys arrive as ordinary unsigned integers, so the range is checked before the
        // narrowing cast; 256 would otherwise turn into key 0.
        if (key.type != msgpack::type::POSITIVE_INTEGER || key.via.u64 > 255) {
          throw DecodeError("bad byte table key");
        }
        const auto k = static_cast<std::uint8_t>(key.via.u64);
        if (!out.emplace(k, ReadValue(map.ptr[i].val, limits, depth + 1)).second) {
          throw DecodeError("duplicate table key");
        }
      }
      return engine::Value(std::move(out));
    }
    // Reached by MessagePack's raw binary type, among others, which PackValue doesn't produce.
    default: throw DecodeError("not a wire value");
  }
}

// The returned handle owns the memory of the parsed objects and must outlive every use of them.
msgpack::object_handle Unpack(std::span<const std::uint8_t> bytes, const WireLimits& limits) {
  if (bytes.size() > limits.maxMessage) throw DecodeError("message too large");
  if (bytes.empty()) throw DecodeError("empty message");
  // Message envelopes add a few levels (message, list of records, record, table) above values.
  const msgpack::unpack_limit limit(limits.maxEntries, limits.maxEntries, limits.maxText,
                                    limits.maxMessage, limits.maxMessage,
                                    static_cast<std::size_t>(limits.maxDepth) + 6);
  std::size_t offset = 0;
  msgpack::object_handle handle =
      msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size(), offset, nullptr,
                      nullptr, limit);
  // The parser stops after one complete object and leaves its end in `offset`. The input 01 02
  // parses as 1 with offset 1, and is refused because its size is 2.
  if (offset != bytes.size()) throw DecodeError("trailing bytes");
  return handle;
}

Bytes ToBytes(const msgpack::sbuffer& buffer) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(buffer.data());
  return Bytes(p, p + buffer.size());
}

}  // namespace netservice::detail

namespace netservice {

Bytes EncodeValue(const engine::Value& value) {
  msgpack::sbuffer buffer;
  detail::Packer packer(buffer);
  detail::PackValue(packer, value);
  return detail::ToBytes(buffer);
}

// On success `error` is left untouched; on failure it gets the exception's text unless it is null.
std::optional<engine::Value> DecodeValue(std::span<const std::uint8_t> bytes,
                                         const WireLimits& limits, std::string* error) {
  try {
    msgpack::object_handle handle = detail::Unpack(bytes, limits);
    return detail::ReadValue(handle.get(), limits, 0);
  } catch (const std::exception& e) {
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace netservice
