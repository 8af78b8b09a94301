// The full map opened over a stopped game on a device connected to the in-process service:
// time stands still there too, and the listener follows the saved sound switch.

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/net/client.h"
#include "engine/net/settings.h"
#include "game/foundation/audio_settings.h"
#include "game/foundation/game_data.h"
#include "sim/harness.h"
#include "tests/game/hud/map_fixture.h"

namespace hud_map_test {
namespace {

TEST(ConnectedFullMap, StopsTimeAndKeepsTheSwitchsVolume) {
  auto content = hud_test::CanvasContent();
  engine::net::RegisterNetContent(*content);
  sim::Harness harness(content);
  harness.AddDevice();
  engine::Device& device = *harness.device(0);
  engine::net::Client& client = engine::net::Client::Of(device);
  ASSERT_TRUE(client.Connect("eu"));
  ASSERT_TRUE(harness.RunUntil([&] { return client.IsConnected(); }, 10.0));

  engine::Device::Scope scope(device);
  game::GameData::Init();
  const MapRig rig = BuildMap(InteractiveMap::MapType::STATIC);
  for (const bool on : {true, false}) {
    game::AudioSettings::SetVolume(on);
    rig.map->gameObject().SetActive(true);
    rig.map->ShowPaused();
    EXPECT_EQ(device.time().timeScale, 0.0) << on;
    EXPECT_FLOAT_EQ(engine::audio::AudioListener::volume(), on ? 1.0f : 0.0f) << on;
    rig.map->gameObject().SetActive(false);
    EXPECT_EQ(device.time().timeScale, 1.0) << on;
    EXPECT_FLOAT_EQ(engine::audio::AudioListener::volume(), on ? 1.0f : 0.0f) << on;
  }
}

}  // namespace
}  // namespace hud_map_test
