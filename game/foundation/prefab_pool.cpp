#include "game/foundation/prefab_pool.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "game/foundation/scene_service.h"
#include "game/foundation/foundation_calls.h"

using namespace game::foundation_calls;

namespace game {

using engine::GameObject;
using engine::Ref;

namespace {

using List = std::vector<Ref<GameObject>>;
using Service = SceneService<PrefabPool, ServicePolicy::KeptAcrossLoads>;

struct FreeQueue;

// What the pool knows of each copy it made.
struct Copy {
  Ref<GameObject> self;
  Ref<GameObject> prefab;      // the template whose list holds it
  FreeQueue* queue = nullptr;  // that template's free queue
  std::uint64_t order = 0;     // creation order across the pool
  std::uint64_t takes = 0;     // generation: counts every take
  bool queued = false;         // waits in its template's free queue
};

// The copies given back to the pool, earliest made first (a min-heap on the order). An entry
// is checked when it reaches the top, so a copy taken again or destroyed since its return
// leaves the queue there. Entries point into the copies' map, whose nodes never move; only
// the pruning after a scene load erases copies, and it clears their entries first.
struct FreeQueue {
  using Entry = std::pair<std::uint64_t, Copy*>;
  std::vector<Entry> heap;
  static bool Later(const Entry& a, const Entry& b) { return a.first > b.first; }
};

// The device's "static" state of the pool.
struct PoolState {
  std::unordered_map<Ref<GameObject>, List> entrys;
  std::unordered_map<Ref<GameObject>, Copy> copies;     // every copy in a list, by copy
  std::unordered_map<Ref<GameObject>, FreeQueue> free;  // by template
  std::uint64_t nextOrder = 0;
  bool passCleanUp = false;
};

PoolState& State() { return engine::DeviceLocal<PoolState>::Current(); }

// Exists for the pool's purposes: not destroyed, and not about to be.
bool Alive(const Ref<GameObject>& object) { return object && !object->pendingDestroy(); }

Ref<GameObject> Key(const GameObject& object) { return Ref<GameObject>(&object); }

PrefabPool& Pool() {
  PrefabPool* pool = PrefabPool::Instance();
  return pool != nullptr ? *pool : *PrefabPool::Create();
}

// The copy when the template's list (any list, for a null template) holds the object: one
// look-up in the copies' map.
Copy* Held(PoolState& state, const GameObject* prefab, const GameObject& object) {
  auto it = state.copies.find(Key(object));
  if (it == state.copies.end()) return nullptr;
  return prefab == nullptr || it->second.prefab.get() == prefab ? &it->second : nullptr;
}

// Puts a copy whose own flag is off into its template's free queue (once).
void Enqueue(Copy& copy) {
  if (copy.queued) return;
  copy.queued = true;
  std::vector<FreeQueue::Entry>& heap = copy.queue->heap;
  heap.emplace_back(copy.order, &copy);
  std::push_heap(heap.begin(), heap.end(), FreeQueue::Later);
}

void Return(Copy& copy) {
  GameObject& instance = *copy.self;
  instance.transform().SetParent(&Pool().transform());
  instance.SetActive(false);
  Enqueue(copy);
}

// The earliest-made returned copy of the template that is still free, or null.
Copy* FirstFree(PoolState& state, const GameObject& prefab) {
  auto it = state.free.find(Key(prefab));
  if (it == state.free.end()) return nullptr;
  std::vector<FreeQueue::Entry>& heap = it->second.heap;
  while (!heap.empty()) {
    Copy* copy = heap.front().second;
    if (Alive(copy->self) && !copy->self->activeSelf()) return copy;
    copy->queued = false;  // taken again or gone since its return
    std::pop_heap(heap.begin(), heap.end(), FreeQueue::Later);
    heap.pop_back();
  }
  return nullptr;
}

GameObject* Prototype(const engine::TemplateRef& prefab) {
  GameObject* prototype = prefab.prototype();
  if (prototype == nullptr) engine::Log::Error("PrefabPool: no template \"" + prefab.refName() + "\"");
  return prototype;
}

}  // namespace

PrefabPool* PrefabPool::Instance() { return Service::Instance(); }

std::unordered_map<Ref<GameObject>, std::vector<Ref<GameObject>>>& PrefabPool::entrys() { return State().entrys; }

bool& PrefabPool::PassCleanUp() { return State().passCleanUp; }

PrefabPool* PrefabPool::Create() { return Service::Create(); }

GameObject* PrefabPool::Instantiate(GameObject& prefab) {
  return Instantiate(prefab, engine::Vector3::zero, engine::Quaternion::identity, nullptr);
}

GameObject* PrefabPool::Instantiate(GameObject& prefab, engine::Vector3 position, engine::Quaternion rotation,
                                    engine::Transform* root) {
  Pool();
  PoolState& state = State();
  Copy* copy = FirstFree(state, prefab);
  if (copy == nullptr) {
    engine::InstantiateOptions options;
    options.position = position;
    options.rotation = rotation;
    options.parent = root;
    // The new copy is listed and its first take counted before its hooks run, so a timed
    // return that its enable step asks for belongs to this take.
    options.prepare = [&state, &prefab, &copy](GameObject& made) {
      state.entrys[Key(prefab)].push_back(Key(made));
      copy = &state.copies[Key(made)];
      copy->self = Key(made);
      copy->prefab = Key(prefab);
      copy->queue = &state.free[Key(prefab)];
      copy->order = state.nextOrder++;
      ++copy->takes;
    };
    GameObject* made = engine::Instantiate(prefab, options);
    if (made == nullptr || copy == nullptr) return nullptr;
    made->AddComponent<PooledCopy>();
  } else {
    ++copy->takes;
  }
  GameObject* object = copy->self.get();
  object->transform().SetParent(root);
  object->transform().SetPositionAndRotation(position, rotation);
  object->SetActive(true);
  return object;
}

GameObject* PrefabPool::Instantiate(const engine::TemplateRef& prefab) {
  return Instantiate(prefab, engine::Vector3::zero, engine::Quaternion::identity, nullptr);
}

GameObject* PrefabPool::Instantiate(const engine::TemplateRef& prefab, engine::Vector3 position,
                                    engine::Quaternion rotation, engine::Transform* root) {
  GameObject* prototype = Prototype(prefab);
  return prototype == nullptr ? nullptr : Instantiate(*prototype, position, rotation, root);
}

GameObject* PrefabPool::GetObject(const GameObject& prefab) {
  Copy* copy = FirstFree(State(), prefab);
  return copy == nullptr ? nullptr : copy->self.get();
}

void PrefabPool::Destroy(const GameObject& prefab, GameObject& instance) {
  if (Copy* copy = Held(State(), &prefab, instance)) {
    Return(*copy);
  } else {
    engine::Destroy(instance);
  }
}

void PrefabPool::Destroy(const engine::TemplateRef& prefab, GameObject& instance) {
  GameObject* prototype = prefab.prototype();
  if (prototype == nullptr) {
    engine::Destroy(instance);
    return;
  }
  Destroy(*prototype, instance);
}

void PrefabPool::Destroy(GameObject& instance) {
  if (Copy* copy = Held(State(), nullptr, instance)) {
    Return(*copy);
  } else {
    engine::Destroy(instance);
  }
}

void PrefabPool::Destroy(GameObject& instance, float delay) { Pool().StartDestroy(instance, delay, nullptr); }

void PrefabPool::Destroy(const GameObject& prefab, GameObject& instance, float delay) {
  Pool().StartDestroy(instance, delay, &prefab);
}

void PrefabPool::StartDestroy(GameObject& instance, float time, const GameObject* prefab) {
  const Ref<GameObject> object(&instance);
  auto copy = State().copies.find(object);
  const std::uint64_t generation = copy == State().copies.end() ? 0 : copy->second.takes;
  StartRoutine(DestroyWithTime(object, time, Ref<GameObject>(prefab), prefab != nullptr,
                               generation));
}

engine::Routine PrefabPool::DestroyWithTime(Ref<GameObject> instance, float delay, Ref<GameObject> prefab,
                                            bool withPrefab, std::uint64_t take) {
  co_await engine::WaitSeconds(delay);
  if (!instance) co_return;
  auto current = State().copies.find(instance);
  if (current != State().copies.end() && current->second.takes != take) co_return;  // a new user holds it
  if (withPrefab && prefab) {
    Destroy(*prefab, *instance);
  } else {
    Destroy(*instance);
  }
}

void PrefabPool::CleanUp() {
  if (State().passCleanUp) State().passCleanUp = false;
}

void PrefabPool::CreationStep() {
  if (!Service::Claim(*this)) return;
  engine::SceneManager::sceneLoaded().Subscribe(this, &PrefabPool::SceneLoaded);
}

void PrefabPool::EnableStep() {
  if (Instance() != this) return;
  InvokeRepeating(kCleanUp, CLEENUP_PERIOD, CLEENUP_PERIOD);
}

void PrefabPool::DisableStep() { CancelInvoke(kCleanUp); }

void PrefabPool::SceneLoaded(engine::Scene&, engine::LoadSceneMode) {
  PoolState& state = State();
  for (auto& [prefab, list] : state.entrys) {
    std::erase_if(list, [](const Ref<GameObject>& entry) { return !Alive(entry); });
  }
  for (auto& [prefab, queue] : state.free) {
    std::erase_if(queue.heap, [](const FreeQueue::Entry& entry) { return !Alive(entry.second->self); });
    std::make_heap(queue.heap.begin(), queue.heap.end(), FreeQueue::Later);
  }
  std::erase_if(state.copies, [](const auto& copy) { return !Alive(copy.first); });
  // A copy switched off while its parent was already off raised no hook: find it here.
  for (auto& [object, copy] : state.copies) {
    if (!object->activeSelf()) Enqueue(copy);
  }
}

void PooledCopy::DisableStep() {
  if (gameObject().activeSelf()) return;  // only its parent went off: still in use
  engine::Scene* scene = gameObject().scene();
  PoolState* state = scene == nullptr ? nullptr : engine::DeviceLocal<PoolState>::Find(scene->device());
  if (state == nullptr) return;
  auto it = state->copies.find(Key(gameObject()));
  if (it != state->copies.end() && Alive(it->second.self)) Enqueue(it->second);
}

}  // namespace game
