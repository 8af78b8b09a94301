#pragma once
// The match's car templates: "Car_<Name>" for every car of the catalogue and "Car_<Name>_Bot"
// for the team cars' bot versions, each built on its tuned body.

#include <string>

#include "engine/core/scene.h"

namespace engine {
class GameObject;
}

namespace content {

// One car of the catalogue: its template name part and the body record it is built on.
struct MatchCarBody {
  const char* name;  // "Starter" gives "Car_Starter"
  const char* body;  // record "Tyx Assets/Bodies/<body>"
  bool hasBot;       // also a "Car_<name>_Bot" template
};

// The match cars in catalogue order.
const MatchCarBody* MatchCarBodies(int& count);

// The car's root "Car_<name>" (with "_Bot" for the bot version): the body of the record, a network view on the root so the network can create it by name,
// a metal impact tag on every collider, the root tagged "Untagged". Null when the body
// record is missing.
engine::GameObject* BuildMatchCar(const std::string& name, const std::string& body, bool bot);

void AddCarTemplates(engine::AppContent& app);

}  // namespace content
