#pragma once
// LocalizationSettings: the localization package's settings (resource "LocalizationSettings"):
// the language entries offered to the player, the supported languages in the same order, the
// default language, and the user's language, kept in the settings store under "user_language".

#include <string>
#include <vector>

#include "engine/core/resources.h"

namespace game {

struct LanguageEntry {
  std::string name;
  // The name of the entry's flag picture.
  std::string icon;
  std::string language;

  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("icon", icon);
    v("language", language);
  }
};

class LocalizationSettings : public engine::Asset {
 public:
  static constexpr const char* kResourceName = "LocalizationSettings";
  static constexpr const char* kUserLanguageKey = "user_language";

  std::vector<LanguageEntry> entries;
  std::vector<std::string> supportedLanguages;
  std::string defaultLanguage;

  template <class V>
  void Fields(V& v) {
    v("entries", entries);
    v("supportedLanguages", supportedLanguages);
    v("defaultLanguage", defaultLanguage);
  }

  // The device's settings: the resource, else (missing or unreadable, logged by the
  // resources) settings without languages. Never null.
  static LocalizationSettings* Instance();

  // The user's language; empty when none was chosen.
  static std::string UserLanguage();
  static void SetUserLanguage(const std::string& language);
};

}  // namespace game
