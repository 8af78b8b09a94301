#include "content/car_templates.h"

#include "content/car_body.h"
#include "engine/core/object.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "game/foundation/impact_tag.h"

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

}  // namespace

const MatchCarBody* MatchCarBodies(int& count) {
  count = static_cast<int>(std::size(kMatchCars));
  return kMatchCars;
}

engine::GameObject* BuildMatchCar(const std::string& name, const std::string& body, bool bot) {
  engine::GameObject* root = engine::GameObject::Create(TemplateName(name, bot));
  // The bot version takes the body builder's AI option once the team AI driver exists; until
  // then both versions are the same parked body.
  if (BuildCarBody(*root, body) == nullptr) {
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
