/*
 * Turns client states into display text and reads integer properties at a common 64-bit width,
 * which ReadProperty then checks against the range of the requested type.
 */
#include "engine/net/types.h"

namespace engine::net {

const char* StateText(ClientState state) {
  switch (state) {
    case ClientState::NotConnected: return "NotConnected";
    case ClientState::Connecting: return "Connecting";
    case ClientState::SigningIn: return "SigningIn";
    case ClientState::Online: return "Online";
    case ClientState::EnteringLobby: return "EnteringLobby";
    case ClientState::InLobby: return "InLobby";
    case ClientState::EnteringRoom: return "EnteringRoom";
    case ClientState::InRoom: return "InRoom";
    case ClientState::LeavingRoom: return "LeavingRoom";
    case ClientState::Closing: return "Closing";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "NotConnected";
}

std::optional<std::int64_t> ReadInteger(const ValueTextTable& table, std::string_view key) {
  auto it = table.find(std::string(key));
  if (it == table.end()) return std::nullopt;
  const Value& v = it->second;
  switch (v.kind()) {
    case ValueKind::Byte: return v.Get<std::uint8_t>();
    case ValueKind::Int: return v.Get<std::int32_t>();
    case ValueKind::Long: return v.Get<std::int64_t>();
    // A value of another kind gives the same result as a missing key, so callers need only one
    // test.
    default: return std::nullopt;
  }
}

}  // namespace engine::net
