#pragma once
// kz_PlayerModel, a selectable character model: a body the character selection lists and the
// player's body model shows. Its team is the one named by its object's tag; it is never
// locked.

#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/render/texture.h"
#include "game/foundation/selectable_item.h"
#include "game/foundation/team.h"

namespace game {

class kz_PlayerModel : public engine::Behaviour {
  BC_COMPONENT(kz_PlayerModel, engine::Behaviour)

 public:
  int id = 0;
  std::string ModelName = "Model Name";
  std::shared_ptr<engine::render::Sprite> Preview;
  engine::Ref<engine::anim::Animator> m_Animator;

  int ID() const { return id; }
  const std::string& Name() const { return ModelName; }
  const std::shared_ptr<engine::render::Sprite>& Sprite() const { return Preview; }
  // Police or Gang by the object's tag; Default for any other tag.
  game::Team Team() const;
  game::LockType LockType() const { return game::LockType::NONE; }
  bool Locked() const { return false; }
  void Unlock() {}

  void ClonedStep(const engine::CloneMap& map) override { m_Animator = map.Map(m_Animator); }
};

}  // namespace game
