#include "content/car_templates.h"

#include "content/car_body.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "game/cars/gasoline.h"
#include "game/cars/kz_vehicle_enter_trigger.h"
#include "game/cars/tyx_network_sync.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/impact_tag.h"
#include "game/foundation/team.h"
#include "game/players/kz_draw_name.h"
#include "game/players/kz_player_animator.h"
#include "game/players/mock_player.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"
#include "game/vehicles/tyx_camera_config.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace content {

namespace {

constexpr MatchCarBody kMatchCars[] = {
    {"Starter", "PoliceSedan", false},
    {"PoliceSedan", "PoliceSedan", true},
    {"PoliceInterceptor", "PoliceInterceptor", true},
    {"PoliceSUV", "PoliceSUV", true},
    {"PoliceVan", "PoliceVan", true},
    {"GangHatch", "GangHatch", true},
    {"GangMuscle", "GangMuscle", true},
    {"GangPickup", "GangPickup", true},
    {"GangSports", "GangSports", true},
};

std::string TemplateName(const std::string& name, bool bot) { return "Car_" + name + (bot ? "_Bot" : ""); }

engine::GameObject* Child(engine::GameObject& parent, const char* name, engine::Vector3 localPosition) {
  engine::GameObject* child = engine::GameObject::Create(name);
  child->transform().SetParent(&parent.transform(), false);
  child->transform().SetLocalPosition(localPosition);
  child->SetLayer(parent.layer());
  return child;
}

// --- Entering and leaving -------------------------------------------------------------------

// The driver's seat, the steering-wheel point, the exit point beside the driver's door and the
// enter zone around the body, with the car's manager and its record.
void AddSeating(engine::GameObject& root, game::Tyx_CarControllerV3& controller, engine::Vector3 size) {
  constexpr float kSeatFromCentre = 0.37f;   // left of the centre line
  constexpr float kSeatHeightShare = 0.35f;  // of the body height
  constexpr float kSeatAhead = 0.1f;         // of mid-wheelbase
  const engine::Vector3 seat{-kSeatFromCentre, size.y * kSeatHeightShare, kSeatAhead};
  engine::GameObject* holder = Child(root, "PlayerHolder", seat);
  engine::GameObject* wheel = Child(*holder, "SteeringWheelPoint", {0.0f, 0.5f, 0.45f});
  engine::GameObject* exit = Child(root, "ExitPoint", {-(size.x * 0.5f + 1.0f), seat.y, seat.z});

  auto* manager = root.AddComponent<game::VehicleManager>();
  manager->PlayerVisibleInside = true;
  manager->steeringHandSpace = 0.1f;
  manager->steeringWheelMaxAngle = 90.0f;
  manager->PlayerHolder = &holder->transform();
  manager->SteeringWheelPoint = &wheel->transform();
  manager->ExitPoint = &exit->transform();
  game::Car& car = manager->Car;
  car.controller = &controller;
  car.vehicleManager = manager;
  car.cameraConfig = root.GetComponent<game::Tyx_CameraConfig>();
  car.netView = root.GetComponent<engine::net::NetView>();
  car.rigidbody = root.GetComponent<engine::physics::Rigidbody>();
  car.transform = &root.transform();
  car.gameObject = &root;

  // Wider by 3 m, longer by 1 m and higher by 2 m than the body; the exit point lies inside.
  engine::GameObject* zone = Child(root, "EnterZone", {0.0f, size.y * 0.5f, 0.0f});
  const int carLayer = engine::LayerMask::NameToLayer("Car");
  if (carLayer >= 0) zone->SetLayer(carLayer);
  auto* box = zone->AddComponent<engine::physics::BoxCollider>();
  box->SetSize({size.x + 3.0f, size.y + 2.0f, size.z + 1.0f});
  box->SetIsTrigger(true);
  zone->AddComponent<game::kz_VehicleEnterTrigger>()->Vehicle = manager;
}

// --- Fuel and the body stream ----------------------------------------------------------------

// The fuel tank and the body stream on the root, the stream observed by the car's view.
void AddBodyStream(engine::GameObject& root, game::VehicleManager& manager) {
  auto* fuel = root.AddComponent<game::Gasoline>();
  fuel->consumptionCoef = 0.0001f;
  fuel->carManager = &manager;
  fuel->car = manager.Car.controller;
  auto* stream = root.AddComponent<game::Tyx_NetworkSync>();
  if (engine::net::NetView* view = root.GetComponent<engine::net::NetView>()) view->Observe(*stream);
  manager.Car.gasoline = fuel;
  manager.Car.networkSync = stream;
}

// --- The bot ------------------------------------------------------------------------------------

// The bot's driver "Bot" at the car's root: the team's bot body nested under it, the bot beside
// it with the car, its disabled AI driver and the body, and its name tag.
void AddBot(engine::GameObject& root, game::VehicleManager& manager, game::Team team) {
  engine::GameObject* bot = Child(root, "Bot", engine::Vector3::zero);
  const char* bodyName = team == game::Team::Police ? "Players/BotBody_Police" : "Players/BotBody_Gang";
  engine::InstantiateOptions nested;
  nested.parent = &bot->transform();
  nested.keepWorld = false;
  engine::GameObject* body = engine::Instantiate(engine::Templates::Get(bodyName), nested);
  auto* driver = bot->AddComponent<game::MockPlayer>();
  driver->Car = &manager;
  driver->AIController = root.GetComponent<game::Tyx_AICarControllerTeam>();
  driver->animator = body != nullptr ? body->GetComponent<game::kz_PlayerAnimator>() : nullptr;
  driver->team = team;
  auto* tag = bot->AddComponent<game::kz_DrawName>();
  tag->Target = &bot->transform();
  tag->UIPrefab = engine::TemplateRef("NameTag");
}

}  // namespace

const MatchCarBody* MatchCarBodies(int& count) {
  count = static_cast<int>(std::size(kMatchCars));
  return kMatchCars;
}

engine::GameObject* BuildMatchCar(const std::string& name, const std::string& body, bool bot) {
  engine::GameObject* root = engine::GameObject::Create(TemplateName(name, bot));
  const game::CarBodyTuning* tuning = LoadCarBodyTuning(body);
  // The bot version hunts the other team of its body: a Police body chases gangsters.
  CarBodyOptions options;
  options.bot = bot;
  const game::Team botTeam = body.rfind("Police", 0) == 0 ? game::Team::Police : game::Team::Gang;
  if (bot) {
    const game::Team team = botTeam;
    options.botTargetTag = game::TeamExtensions::Tag(game::TeamExtensions::OtherTeam(team));
  }
  game::Tyx_CarControllerV3* controller = tuning != nullptr ? BuildCarBody(*root, *tuning, options) : nullptr;
  if (controller == nullptr) {
    engine::Destroy(root);
    return nullptr;
  }
  root->AddComponent<engine::net::NetView>();
  // Hit effects read every car surface as metal.
  for (engine::physics::Collider* collider : root->GetComponentsInChildren<engine::physics::Collider>(true)) {
    auto* tag = collider->gameObject().GetComponent<game::ImpactTag>();
    if (tag == nullptr) tag = collider->gameObject().AddComponent<game::ImpactTag>();
    tag->type = game::ImpactType::Metal;
  }
  AddSeating(*root, *controller, tuning->size);
  AddBodyStream(*root, *root->GetComponent<game::VehicleManager>());
  // The bot's driver hides the enter zone while it drives.
  if (auto* driver = root->GetComponent<game::Tyx_AICarControllerTeam>()) {
    if (engine::Transform* zone = root->transform().Find("EnterZone")) {
      driver->enterTrigger = zone->gameObject().GetComponent<game::kz_VehicleEnterTrigger>();
    }
  }
  if (bot) AddBot(*root, *root->GetComponent<game::VehicleManager>(), botTeam);
  root->SetTag("Untagged");
  return root;
}

void AddCarTemplates(engine::AppContent& app) {
  for (const MatchCarBody& car : kMatchCars) {
    const std::string name = car.name;
    const std::string body = car.body;
    app.AddTemplate(TemplateName(name, false), [name, body] { return BuildMatchCar(name, body, false); });
    if (car.hasBot) app.AddTemplate(TemplateName(name, true), [name, body] { return BuildMatchCar(name, body, true); });
  }
}

}  // namespace content
