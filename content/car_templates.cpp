#include "content/car_templates.h"

#include <memory>
#include <string>
#include <utility>

#include "content/car_body.h"
#include "content/object_parts.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/template.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/cars/car_destroy_timer.h"
#include "game/cars/car_health.h"
#include "game/cars/car_number.h"
#include "game/cars/car_stopper.h"
#include "game/cars/gasoline.h"
#include "game/cars/kz_vehicle_collision.h"
#include "game/cars/kz_vehicle_enter_trigger.h"
#include "game/cars/tuning_controller.h"
#include "game/cars/tuning_targets.h"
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


// --- Tuning ------------------------------------------------------------------------------------

// The catalogue id of each match car, the key of its saved look and its asset "Tuning/<id>".
constexpr std::pair<const char*, const char*> kTuningIds[] = {
    {"Starter", "starter"},         {"PoliceSedan", "police_sedan"}, {"PoliceInterceptor", "police_interceptor"},
    {"PoliceSUV", "police_suv"},    {"PoliceVan", "police_van"},     {"GangHatch", "gang_hatch"},
    {"GangMuscle", "gang_muscle"},  {"GangPickup", "gang_pickup"},   {"GangSports", "gang_sports"},
};

// The wheel models of the shared wheel set, built at a radius of 0.33 m, and the add-on parts.
constexpr const char* kWheelTemplates[] = {"Wheel_Standard", "Wheel_Sport", "Wheel_Offroad"};
constexpr const char* kLightBarTemplate = "Addon_PoliceLightBar";

std::string TuningId(const std::string& name) {
  for (const auto& [template_name, id] : kTuningIds) {
    if (name == template_name) return id;
  }
  return std::string();
}

std::shared_ptr<engine::render::Material> TuningMaterial(const char* name) {
  return engine::render::Material::Find(std::string("Materials/") + name);
}

// The paint and glass slots on the chassis, the roof point of the add-on part, the number plate
// at the rear and the car's tuning controller on the root.
void AddTuning(engine::GameObject& root, const std::string& name, engine::Vector3 size,
               game::VehicleManager& manager) {
  if (engine::Transform* chassis = root.transform().Find("Chassis")) {
    if (auto* renderer = chassis->gameObject().GetComponent<engine::render::MeshRenderer>()) {
      renderer->SetSharedMaterials({TuningMaterial("Car_Paint"), TuningMaterial("Car_Glass")});
      chassis->gameObject().AddComponent<game::CarChasisRenderer>()->materialIndex = 0;
      chassis->gameObject().AddComponent<game::CarToneRenderer>()->materialIndex = 1;
    }
  }
  engine::GameObject* roof = Child(root, "Improvements", {0.0f, size.y + 0.1f, -size.z * 0.05f});
  roof->AddComponent<game::CarImprovementsContainer>();

  engine::GameObject* plate = Child(root, "NumberPlate", {0.0f, size.y * 0.3f, -size.z * 0.5f - 0.01f});
  plate->AddComponent<game::CarNumber>();
  engine::GameObject* canvasObject = Child(*plate, "NumberCanvas", engine::Vector3::zero);
  canvasObject->AddComponent<engine::ui::Canvas>()->SetRenderMode(engine::ui::RenderMode::WorldSpace);
  engine::GameObject* textObject = Child(*canvasObject, "NumberText", engine::Vector3::zero);
  textObject->AddComponent<engine::ui::Text>();
  textObject->AddComponent<game::CarNumberText>();

  auto* tuning = root.AddComponent<game::TuningController>();
  tuning->carId = TuningId(name);
  tuning->config.SetRefName("Tuning/" + tuning->carId);
  manager.Car.tuning = tuning;
}

engine::GameObject* BuildWheelModel(const char* name) {
  engine::GameObject* wheel = engine::GameObject::Create(name);
  auto* renderer = wheel->AddComponent<engine::render::MeshRenderer>();
  renderer->SetSharedMaterial(TuningMaterial("Wheel_Paint"));
  wheel->AddComponent<game::CarWheelRenderer>()->materialIndex = 0;
  return wheel;
}

// A roof bar with a red and a blue group of flares.
engine::GameObject* BuildPoliceLightBar() {
  engine::GameObject* bar = engine::GameObject::Create(kLightBarTemplate);
  bar->AddComponent<engine::render::MeshRenderer>()->SetSharedMaterial(TuningMaterial("Car_Chrome"));
  Child(*bar, "RedFlares", {-0.3f, 0.08f, 0.0f});
  Child(*bar, "BlueFlares", {0.3f, 0.08f, 0.0f});
  return bar;
}
// --- Health, destruction, the abandoned-car timer, the stopper and ram damage ---------------

constexpr const char* kExplosionTemplate = "FX_CarExplosion";

// A particle object under the car, off until its moment comes.
engine::GameObject* Effect(engine::GameObject& root, const char* name, engine::Color color, float size) {
  engine::GameObject* go = Child(root, name, {0.0f, 1.0f, 0.0f});
  auto* particles = go->AddComponent<engine::render::ParticleSystem>();
  particles->main().loop = true;
  particles->main().startLifetime = 2.0f;
  particles->main().startSize = size;
  particles->main().startColor = color;
  particles->emission().rateOverTime = 20.0f;
  go->AddComponent<engine::render::ParticleSystemRenderer>();
  go->SetActive(false);
  return go;
}

// The pooled explosion: a burst of particles and a one-shot sound.
engine::GameObject* BuildCarExplosion() {
  engine::GameObject* root = engine::GameObject::Create(kExplosionTemplate);
  auto* particles = root->AddComponent<engine::render::ParticleSystem>();
  particles->main().loop = false;
  particles->main().duration = 1.0f;
  particles->main().startLifetime = 1.5f;
  particles->main().startSize = 4.0f;
  particles->main().startColor = {1.0f, 0.55f, 0.1f, 1.0f};
  particles->emission().rateOverTime = 120.0f;
  root->AddComponent<engine::render::ParticleSystemRenderer>();
  auto* sound = root->AddComponent<engine::audio::AudioSource>();
  sound->SetClip(engine::Resources::Load<engine::audio::AudioClip>("sfx_car_explosion"));
  sound->SetSpatialBlend(1.0f);
  sound->SetPlayOnAwake(true);
  return root;
}

// Health, the timer's smoke and fire, the stopper's effects and sound, collision damage over
// all the car's own colliders, and their fields of the car record.
void AddHealth(engine::GameObject& root, game::VehicleManager& manager) {
  auto* health = root.AddComponent<game::CarHealth>();
  health->maxHealth = 200;
  health->damageMultiplier = 0.45f;
  health->specialDamageMultiplier = 0.7f;
  health->ExplosionParticles = engine::TemplateRef(kExplosionTemplate);
  health->manager = &manager;

  auto* timer = root.AddComponent<game::CarDestroyTimer>();
  timer->smokeParticles = Effect(root, "Smoke", {0.25f, 0.25f, 0.25f, 0.8f}, 2.0f);
  timer->fireParticles = Effect(root, "Fire", {1.0f, 0.45f, 0.05f, 1.0f}, 1.5f);
  timer->manager = &manager;

  auto* stopper = root.AddComponent<game::CarStopper>();
  stopper->localEffect = Effect(root, "StopLocal", {0.3f, 0.6f, 1.0f, 0.8f}, 1.0f);
  stopper->remoteEffect = Effect(root, "StopRemote", {0.3f, 0.6f, 1.0f, 0.8f}, 1.0f);
  stopper->audioClip = engine::AssetRef<engine::audio::AudioClip>("sfx_car_stop");
  stopper->manager = &manager;
  stopper->carController = manager.Car.controller;

  auto* collision = root.AddComponent<game::kz_VehicleCollision>();
  collision->maxCollisionDamageOther = 90.0f;
  collision->maxCollisionDamageSelf = 90.0f;
  collision->minCollisionForceToDamage = 20.0f;
  collision->deathlyImpactForce = 60.0f;
  collision->collisionAudio = engine::AssetRef<engine::audio::AudioClip>("sfx_car_crash");
  for (engine::physics::Collider* own : root.GetComponentsInChildren<engine::physics::Collider>(true)) {
    collision->localColliders.emplace_back(own);
  }
  collision->vehicle = &manager;

  manager.Car.vehicleCollision = collision;
  manager.Car.carHealth = health;
  manager.Car.carDestroyTimer = timer;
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
  AddTuning(*root, name, tuning->size, *root->GetComponent<game::VehicleManager>());
  AddHealth(*root, *root->GetComponent<game::VehicleManager>());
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
  // The tuning's wheel models and add-on parts.
  for (const char* wheel : kWheelTemplates) app.AddTemplate(wheel, [wheel] { return BuildWheelModel(wheel); });
  app.AddTemplate(kLightBarTemplate, [] { return BuildPoliceLightBar(); });
  app.AddTemplate(kExplosionTemplate, [] { return BuildCarExplosion(); });
}

}  // namespace content
