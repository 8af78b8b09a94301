#pragma once
// Inside the protocol library only: MessagePack packing and bounded reading of wire values.
// Exceptions thrown here never leave the codec.

#include <msgpack.hpp>

#include <stdexcept>
#include <string>

#include "netservice/protocol/wire.h"

namespace netservice::detail {

// MessagePack's own float packing turns whole numbers (and -0) into integers; a wire float must
// stay a float, so floats are written raw.
class Packer : public msgpack::packer<msgpack::sbuffer> {
 public:
  explicit Packer(msgpack::sbuffer& buffer) : msgpack::packer<msgpack::sbuffer>(buffer), buffer_(buffer) {}
  void Float32(float f);
  void Float64(double d);

 private:
  msgpack::sbuffer& buffer_;
};

struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void PackValue(Packer& packer, const engine::Value& value);
void PackTextTable(Packer& packer, const engine::ValueTextTable& table);
void PackArray(Packer& packer, const engine::ValueArray& array);

// `depth` counts the containers already open above `object` within one value.
engine::Value ReadValue(const msgpack::object& object, const WireLimits& limits, int depth);

// One whole MessagePack item covering all of `bytes`; throws DecodeError otherwise.
msgpack::object_handle Unpack(std::span<const std::uint8_t> bytes, const WireLimits& limits);

Bytes ToBytes(const msgpack::sbuffer& buffer);

}  // namespace netservice::detail
