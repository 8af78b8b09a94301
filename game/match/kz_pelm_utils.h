#pragma once
// kz_PelmUtils: the match framework's scene loads, text formats, angle helpers, cursor query
// and the table of the networking service's region codes.

#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace game {

class kz_LobbyUI;

struct kz_PelmUtils {
  // The older lobby screen of the open scenes, or null.
  static kz_LobbyUI* GetLobbyUI();
  // The same plain loads as kz_UtilityHelper::LoadLevel.
  static bool LoadLevel(std::string_view scene);
  static bool LoadLevel(int buildIndex);
  // The text in the framework's colour tag.
  static std::string PelmColorStr(std::string_view text);
  // "mm:ss": each number rounded to a whole number of at least two digits.
  static std::string GetTimeFormat(float minutes, float seconds);
  static std::string GetDoubleChar(float value);
  static std::string GetThreefoldChar(float value);
  // One turn added below -360 or taken away above 360, then clamped to [min, max].
  static float ClampAngle(float angle, float min, float max);
  // The heading of a direction in degrees: atan2(x, z).
  static float HorizontalAngle(engine::Vector3 direction);
  // A random version-4 GUID in its hyphenated text form, from the device's random.
  static std::string GetGuid();
  static bool GetCursorState();
  static void LockCursor(bool locked);

  // Region table: index, code and display text.
  static std::string IntToRegionCode(int index);
  static int RegionCodeToInt(std::string_view code);
  static std::string RegionToString(std::string_view code);
};

}  // namespace game
