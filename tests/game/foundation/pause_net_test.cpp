// Pausing on a device connected to the in-process service.

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/net/client.h"
#include "engine/net/settings.h"
#include "engine/ui/canvas.h"
#include "game/foundation/game_data.h"
#include "game/foundation/game_pause.h"
#include "sim/harness.h"
#include "ui_fixture.h"

namespace foundation_test {
namespace {

using engine::GameObject;
using game::GamePause;

// While connected, pausing leaves the clock alone unless pauseInMultiplayer is set; the menu and
// the listener volume react in both cases.
TEST(ConnectedPause, TimeStopsOnlyWhenTheSceneAllowsItOnline) {
  auto content = UiContent();
  engine::net::RegisterNetContent(*content);
  sim::Harness harness(content);
  harness.AddDevice();
  engine::net::Client& client = engine::net::Client::Of(*harness.device(0));
  ASSERT_TRUE(client.Connect("eu"));
  ASSERT_TRUE(harness.RunUntil([&] { return client.IsConnected(); }, 10.0));

  // GameData::Init and GameObject::Create take no device, so a scope has to make this one current
  // first.
  engine::Device::Scope scope(*harness.device(0));
  game::GameData::Init();
  // The passes share one device and its clock. The scale must be back at 1 when a pass ends, or
  // the next would not start from running time.
  for (const bool pauseInMultiplayer : {false, true}) {
    GameObject* menu = GameObject::Create("PauseMenu");
    auto* pause = GameObject::Create("GamePause")->AddComponent<GamePause>();
    pause->pauseUI = &engine::ui::RectOf(*menu);
    pause->audioVolumeAtPause = 0.25f;
    pause->pauseInMultiplayer = pauseInMultiplayer;
    pause->SetPause(true);
    EXPECT_EQ(harness.device(0)->time().timeScale, pauseInMultiplayer ? 0.0 : 1.0) << pauseInMultiplayer;
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_FLOAT_EQ(engine::audio::AudioListener::volume(), 0.25f);
    pause->SetPause(false);
    EXPECT_EQ(harness.device(0)->time().timeScale, 1.0);
  }
}

}  // namespace
}  // namespace foundation_test
