#pragma once
// kz_LogInfo: one line of the kill feed, raised through EventManager::OnLogMessage. A line
// without a named sender comes from "[Server]"; a local line is shown on this device only,
// any other is sent to every device of the room.

#include <string>
#include <utility>

#include "engine/core/math.h"

namespace game {

struct kz_LogInfo {
  std::string m_Sender = "None";
  std::string m_Message;
  engine::Color m_Color{1.0f, 1.0f, 1.0f, 0.9f};
  bool isLocalMessage = false;

  kz_LogInfo() = default;
  kz_LogInfo(std::string message, engine::Color color, bool isLocal)
      : m_Sender("[Server]"), m_Message(std::move(message)), m_Color(color), isLocalMessage(isLocal) {}
  kz_LogInfo(std::string message, bool isLocal)
      : m_Sender("[Server]"), m_Message(std::move(message)), isLocalMessage(isLocal) {}
  kz_LogInfo(std::string sender, std::string message, bool isLocal)
      : m_Sender(std::move(sender)), m_Message(std::move(message)), isLocalMessage(isLocal) {}
  kz_LogInfo(std::string sender, std::string message, engine::Color color, bool isLocal)
      : m_Sender(std::move(sender)), m_Message(std::move(message)), m_Color(color), isLocalMessage(isLocal) {}
};

}  // namespace game
