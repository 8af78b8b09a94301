// The weapons' section of a city level.

#include "content/match_scenes.h"
#include "engine/core/object.h"
#include "game/weapons/qek_asset_coroutine_helper.h"

namespace content {

void AddWeaponObjects() {
  engine::GameObject::Create("WeaponRoutines")->AddComponent<game::Qek_AssetCoroutineHelper>();
}

}  // namespace content
