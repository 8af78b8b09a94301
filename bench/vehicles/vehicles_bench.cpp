// Cars of the test body standing on the vehicle test track, one device: the time of one whole
// device frame (1/50 s, one physics step) with 1, 25 and 100 cars, half of them driven with
// the gas held and half parked, so the controller's frame and physics steps, the wheels and
// the bodies are all in the measure.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "content/app_content.h"
#include "content/car_body.h"
#include "content/vehicle_test_track.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_settings.h"

namespace {

void BM_TestTrackFrame(benchmark::State& state) {
  auto content = std::make_shared<engine::AppContent>(*content::MakeAppContent());
  content->AddScene("VehicleTestTrack", content::BuildVehicleTestTrack);
  engine::DeviceSettings settings;
  settings.contentDir = BC_CONTENT_DIR;
  engine::Device device(settings, content);
  engine::Device::Scope scope(device);
  engine::SceneManager::LoadScene("VehicleTestTrack");
  device.Frame(0.02);
  game::Tyx_Settings::Instance()->controllerType = game::Tyx_Settings::ControllerType::Custom;
  const game::CarBodyTuning* tuning = content::LoadCarBodyTuning("TestBody");
  const int cars = static_cast<int>(state.range(0));
  for (int i = 0; i < cars; ++i) {
    const content::TrackPose pose = content::VehicleTestTrackSpawn(i);
    engine::GameObject* root = engine::GameObject::Create("Car");
    root->transform().SetPositionAndRotation(pose.position, pose.rotation);
    game::Tyx_CarControllerV3* car = content::BuildCarBody(*root, tuning != nullptr ? *tuning : game::CarBodyTuning{});
    if (i % 2 == 0) {
      car->Activate(true, true, true);
      car->permanentGas = true;
    }
  }
  for (int i = 0; i < 100; ++i) device.Frame(0.02);  // settled, engines running
  for (auto _ : state) device.Frame(0.02);
  state.SetItemsProcessed(state.iterations() * cars);
}
BENCHMARK(BM_TestTrackFrame)->Arg(1)->Arg(25)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
