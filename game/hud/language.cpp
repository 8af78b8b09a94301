// The language choice and the localized texts.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/prefs/prefs.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "game/foundation/text_localization.h"
#include "game/hud/language_drop_down.h"
#include "game/hud/localization_settings.h"
#include "game/hud/localized_format_text.h"

namespace game {

using engine::prefs::Prefs;

// --- LocalizationSettings ----------------------------------------------------------------------

namespace {
// What a device falls back on when the resource is missing or unreadable.
struct FallbackLocalization {
  LocalizationSettings settings;
};
}  // namespace

LocalizationSettings* LocalizationSettings::Instance() {
  if (auto* loaded = engine::Resources::Load<LocalizationSettings>(kResourceName)) return loaded;
  // Kept per device rather than created for the call, so the pointer stays good after the return
  // and repeated calls share one object; its lists start empty.
  return &engine::DeviceLocal<FallbackLocalization>::Current().settings;
}

std::string LocalizationSettings::UserLanguage() { return Prefs::GetString(kUserLanguageKey); }

void LocalizationSettings::SetUserLanguage(const std::string& language) { Prefs::SetString(kUserLanguageKey, language); }

// --- LanguageDropDown --------------------------------------------------------------------------

namespace {
// Position of `language` in the supported list, or -1.
int Position(const std::vector<std::string>& languages, const std::string& language) {
  // Exact comparison, first match: in {en, fr}, fr gives 1 and FR gives -1.
  const auto it = std::find(languages.begin(), languages.end(), language);
  return it == languages.end() ? -1 : static_cast<int>(it - languages.begin());
}

struct LanguageWarnings {
  bool defaultMissing = false;
};
}  // namespace

LocalizationSettings* LanguageDropDown::Settings() { return LocalizationSettings::Instance(); }

void LanguageDropDown::OnValueChanged(int index) {
  const std::vector<LanguageEntry>& entries = Settings()->entries;
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  // The choice is stored as a language string, not as an index; EnableStep later looks for that
  // string in supportedLanguages.
  LocalizationSettings::SetUserLanguage(entries[static_cast<std::size_t>(index)].language);
}

void LanguageDropDown::EnableStep() {
  dropdown = GetComponent<engine::ui::Dropdown>();
  engine::ui::Dropdown* list = dropdown.get();
  if (list == nullptr) return;
  const LocalizationSettings& settings = *Settings();
  std::vector<engine::ui::Dropdown::OptionData> options;
  for (const LanguageEntry& entry : settings.entries) {
    // One option per entry in the same order, because OnValueChanged uses the option's index
    // directly as an entry index.
    options.push_back({entry.name, engine::render::Sprite::Find(entry.icon)});
  }
  list->AddOptions(options);
  // The position comes from supportedLanguages but selects an option made from entries, so both
  // lists must keep the same order. With {en, fr}, default en and a stored de, the first lookup
  // gives -1 and the second 0.
  int position = Position(settings.supportedLanguages, LocalizationSettings::UserLanguage());
  if (position < 0) position = Position(settings.supportedLanguages, settings.defaultLanguage);
  if (position < 0) {
    // The flag belongs to the device, not to this item, so enabling again does not repeat the
    // warning.
    bool& warned = engine::DeviceLocal<LanguageWarnings>::Current().defaultMissing;
    if (!warned) {
      warned = true;
      engine::Log::Warning(engine::Format(
          "LanguageDropDown: the default language '{0}' is not a supported language; the first is shown",
          settings.defaultLanguage));
    }
    position = 0;
  }
  // Set silently and before the listener is added, so merely showing the default doesn't save it
  // as the user's choice.
  list->SetValueWithoutNotify(position);
  list->RefreshShownValue();
  listener_ = list->onValueChanged.AddListener(this, &LanguageDropDown::OnValueChanged);
}

void LanguageDropDown::DisableStep() {
  engine::ui::Dropdown* list = dropdown.get();
  if (list == nullptr) return;
  list->ClearOptions();
  list->onValueChanged.RemoveListener(listener_);
  listener_ = {};
}

void LanguageDropDown::ClonedStep(const engine::CloneMap& map) {
  dropdown = map.Map(dropdown);
  // A token copied from the source would stand for the source's subscription; the clone gets its
  // own in EnableStep.
  listener_ = {};
}

// --- LocalizedFormatText -----------------------------------------------------------------------

void LocalizedFormatText::EnableStep() {
  auto* label = GetComponent<engine::ui::Text>();
  if (label == nullptr) return;
  // The lookup gives a format (the empty one) for every id, so `arg` is filled into it.
  const std::string format = TextLocalization::Localize(formatId);
  // With the format "Score {0}" and an arg of 12 the label reads "Score 12".
  label->SetText(engine::Format(format, arg));
}

}  // namespace game
