#pragma once
// The codec of every message in messages.h: one MessagePack array per message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "netservice/protocol/messages.h"
#include "netservice/protocol/wire.h"

namespace netservice {

Bytes Encode(const ClientMessage& message);
Bytes Encode(const ServiceMessage& message);

// The message, or nullopt with the reason in `error`: too large, not MessagePack, an unknown
// type, a field of the wrong kind, limits exceeded. Never throws.
std::optional<ClientMessage> DecodeClientMessage(std::span<const std::uint8_t> bytes,
                                                 const WireLimits& limits = {},
                                                 std::string* error = nullptr);
std::optional<ServiceMessage> DecodeServiceMessage(std::span<const std::uint8_t> bytes,
                                                   const WireLimits& limits = {},
                                                   std::string* error = nullptr);

}  // namespace netservice
