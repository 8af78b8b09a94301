#pragma once
// PrefabPool: the device's pool of reusable scene objects, keyed by the template object they
// were copied from. A take reuses the earliest-made copy that is free (existing, own active
// flag off), else makes a new copy; a return parents the copy to
// the pool's object and deactivates it. Takes and returns cost the same however many copies
// the pool holds: each copy knows its template's list, and each list keeps a queue of its
// free copies. A copy its user switches off without returning it is free as well: the
// small `PooledCopy` behaviour the pool adds to each copy tells the pool when the copy's own
// flag goes off (a copy switched off while its parent is already off is found at the next
// scene load). The pool lives on one object, made on first use, that survives scene
// loads; after each load, copies destroyed with their scene leave the lists.
//
// Every take counts a generation of the copy. A delayed return acts only when the copy has
// not been taken again since the return was asked for, so an object handed to a new user
// never vanishes under it. A new copy is listed and its first take counted before its hooks
// run, so a return its own enable step asks for belongs to that take.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "game/foundation/foundation_calls.h"

namespace game {

class PrefabPool : public engine::Behaviour {
  BC_COMPONENT(PrefabPool, engine::Behaviour)

 public:
  static constexpr float CLEENUP_PERIOD = 10.0f;

  // The pool component, or null before first use.
  static PrefabPool* Instance();
  // Every copy the pool made, per template, in creation order.
  static std::unordered_map<engine::Ref<engine::GameObject>, std::vector<engine::Ref<engine::GameObject>>>& entrys();
  static bool& PassCleanUp();

  // A new object "PrefabPool" with the pool component, registered as the instance.
  static PrefabPool* Create();

  // An active copy at the origin, without rotation or parent.
  static engine::GameObject* Instantiate(engine::GameObject& prefab);
  // Takes a free copy (or makes one), parents it to `root` keeping its world pose (none: no
  // parent), sets its world pose, activates it and returns it.
  static engine::GameObject* Instantiate(engine::GameObject& prefab, engine::Vector3 position,
                                         engine::Quaternion rotation, engine::Transform* root);
  // The same keyed by a template's prototype; null (logged) for an unknown template.
  static engine::GameObject* Instantiate(const engine::TemplateRef& prefab);
  static engine::GameObject* Instantiate(const engine::TemplateRef& prefab, engine::Vector3 position,
                                         engine::Quaternion rotation, engine::Transform* root);
  // The first free copy of the template, or null.
  static engine::GameObject* GetObject(const engine::GameObject& prefab);

  // Returns the copy when the template's list holds it; otherwise destroys it for good.
  static void Destroy(const engine::GameObject& prefab, engine::GameObject& instance);
  static void Destroy(const engine::TemplateRef& prefab, engine::GameObject& instance);
  // Searches every list for the copy.
  static void Destroy(engine::GameObject& instance);
  // The same after `delay` seconds of game time, unless the copy is taken again meanwhile.
  static void Destroy(engine::GameObject& instance, float delay);
  static void Destroy(const engine::GameObject& prefab, engine::GameObject& instance, float delay);
  // Starts the timed return on this component (`prefab` may be null).
  void StartDestroy(engine::GameObject& instance, float time, const engine::GameObject* prefab);

  // The repeating clean-up step (by name, every CLEENUP_PERIOD seconds while enabled).
  void CleanUp();

  static void RegisterMethods(engine::MethodBuilder<PrefabPool>& m) { m.Method(foundation_calls::kCleanUp, &PrefabPool::CleanUp); }

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;

 private:
  engine::Routine DestroyWithTime(engine::Ref<engine::GameObject> instance, float delay,
                                  engine::Ref<engine::GameObject> prefab, bool withPrefab, std::uint64_t take);
  void SceneLoaded(engine::Scene& scene, engine::LoadSceneMode mode);
};

// Added by the pool to each copy it makes: reports the copy free when the copy's own
// active flag is switched off, returned or not, since users may give copies back that way.
class PooledCopy : public engine::Behaviour {
  BC_COMPONENT(PooledCopy, engine::Behaviour)
 public:
  void DisableStep() override;
};

}  // namespace game
