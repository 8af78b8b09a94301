#pragma once
// A device with the interface, audio and rendering services and the foundation's resource
// types, for the panel, pause, timer and widget tests.

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/render/render_content.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "foundation_fixture.h"
#include "game/foundation/foundation_content.h"
#include "game/foundation/game_data.h"

namespace foundation_test {

inline std::shared_ptr<engine::AppContent> UiContent() {
  auto content = std::make_shared<engine::AppContent>();
  engine::audio::RegisterAudioContent(*content);
  engine::render::RegisterRenderContent(*content);
  engine::ui::RegisterUiContent(*content);
  game::RegisterFoundationContent(*content);
  return content;
}

class UiTest : public DeviceTest {
 protected:
  UiTest() : DeviceTest(UiContent()) {
    game::GameData::Init();
    canvas = engine::GameObject::Create("Canvas");
    engine::ui::RectOf(*canvas);
    canvas->AddComponent<engine::ui::Canvas>();
  }
  // A child of the canvas with a rect transform.
  engine::GameObject* Make(const std::string& name, engine::GameObject* parent = nullptr) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform().SetParent(&(parent != nullptr ? parent : canvas)->transform(), false);
    engine::ui::RectOf(*go);
    return go;
  }
  // Play starts of the clip since the test began.
  int Plays(const std::string& clip) {
    int n = 0;
    for (const auto& record : engine::audio::AudioSystem::Current().playLog()) n += record.clip == clip ? 1 : 0;
    return n;
  }
  void SetSound(bool on) { game::GameData::SetInt("AudioSettings", on ? 1 : 0); }
  void SetTimeScale(double scale) { device().time().SetTimeScale(scale); }

  engine::GameObject* canvas = nullptr;
};

}  // namespace foundation_test
