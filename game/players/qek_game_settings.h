#pragma once
// Qek_GameSettings: the player settings that the player, the weapons and the car classes read,
// one record per device (several devices share one process), with the defaults below.

#include <cstdint>
#include <string>

namespace game {

enum class VoiceTransmitMode : std::uint8_t { PushToTalk = 0, Detection = 1, Disabled = 2 };
enum class QekNetworkingMode : std::uint8_t { Traditional = 0, Lobby = 1 };

namespace Qek_GameInformation {
enum class Perspective : std::uint8_t { FirstPerson = 0, ThirdPerson = 1 };
enum class PerspectiveMode : std::uint8_t { FirstPersonOnly = 0, ThirdPersonOnly = 1, Both = 2 };
enum class ThirdPersonAiming : std::uint8_t { OverShoulder = 0, GoIntoFirstPerson = 1 };
}  // namespace Qek_GameInformation

struct Qek_GameSettings {
  std::string userName = "Unassigned";
  std::string selectedRegion;
  int gameLength = 0;
  float baseFov = 60.0f;
  float hipSensitivity = 1.0f;
  float aimSensitivity = 0.8f;
  float fullScreenAimSensitivity = 0.2f;
  VoiceTransmitMode voiceChatTransmitMode = VoiceTransmitMode::PushToTalk;
  bool isThirdPersonActive = false;
  QekNetworkingMode currentNetworkingMode = QekNetworkingMode::Traditional;

  // This device's settings.
  static Qek_GameSettings& Get();
};

}  // namespace game
