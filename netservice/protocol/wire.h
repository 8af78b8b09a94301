#pragma once
// Wire values: engine::Value (null included) in MessagePack, each value keeping its declared
// kind so a byte stays a byte and an int an int (remote calls pick overloads by exact kinds).
//
//   null, bool, text        MessagePack nil, bool, str
//   int                     MessagePack integer (must fit 32 bits)
//   float, double           float 32, float 64
//   byte, long              extension 1 (1 byte), extension 2 (8 bytes)
//   Vector2/3/4, Quaternion, Color   extensions 3-7 (2, 3 or 4 little-endian floats)
//   array                   MessagePack array; arrays of two or more bytes, ints or floats
//                           travel packed as extensions 16, 17, 18
//   text table              map with str keys (an empty map is an empty text table)
//   byte table              map with integer keys 0-255; empty: extension 8
//
// The decoder is bounded: nesting, entries per container, text length and message size are
// limited; input beyond them or malformed in any way is rejected, never undefined behaviour.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/core/value.h"
#include "netservice/protocol/messages.h"

namespace netservice {

struct WireLimits {
  int maxDepth = 16;                   // nesting of containers inside one value
  std::size_t maxEntries = 4096;       // elements of one array, table or packed array
  std::size_t maxText = 16 * 1024;     // bytes of one text or key
  std::size_t maxMessage = 64 * 1024;  // bytes of one encoded message
};

// The largest transport packet a host takes in: one encoded message of the limit, plus a
// margin so that a message a little past the limit still reaches the service, which refuses
// it as too large; anything bigger is dropped by the transport before it is reassembled.
constexpr std::size_t kPacketFraming = 64;
constexpr std::size_t MaxPacket(const WireLimits& limits) { return limits.maxMessage + kPacketFraming; }

// One value on its own (tests, tools, the stream writers of the client).
Bytes EncodeValue(const engine::Value& value);
// The value, or nullopt with the reason in `error` when the bytes are not one valid value.
std::optional<engine::Value> DecodeValue(std::span<const std::uint8_t> bytes,
                                         const WireLimits& limits = {},
                                         std::string* error = nullptr);

}  // namespace netservice
