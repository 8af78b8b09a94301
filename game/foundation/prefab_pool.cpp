#include "game/foundation/prefab_pool.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "game/foundation/scene_service.h"

namespace game {

using engine::GameObject;
using engine::Ref;

namespace {

using List = std::vector<Ref<GameObject>>;
using Service = SceneService<PrefabPool, ServicePolicy::KeptAcrossLoads>;

// What the pool knows of each copy it made.
struct Copy {
  Ref<GameObject> prefab;     // the template whose list holds it
  std::uint64_t order = 0;    // creation order across the pool
  std::uint64_t takes = 0;    // generation: counts every take
  bool queued = false;        // waits in its template's free queue
};

// The copies given back to the pool, earliest created first (a min-heap on the order).
// Entries are checked when they reach the top, so a copy taken again or destroyed since its
// return simply leaves the queue there.
struct FreeQueue {
  std::vector<std::pair<std::uint64_t, Ref<GameObject>>> heap;
};

bool Later(const std::pair<std::uint64_t, Ref<GameObject>>& a, const std::pair<std::uint64_t, Ref<GameObject>>& b) {
  return a.first > b.first;
}

// The device's "static" state of the pool.
struct PoolState {
  std::unordered_map<Ref<GameObject>, List> entrys;
  std::unordered_map<Ref<GameObject>, Copy> copies;      // every copy in a list, by copy
  std::unordered_map<Ref<GameObject>, FreeQueue> free;  // by template
  std::uint64_t nextOrder = 0;
  bool passCleanUp = false;
};

PoolState& State() { return engine::DeviceLocal<PoolState>::Get(); }

// Exists for the pool's purposes: not destroyed, and not about to be.
bool Alive(const Ref<GameObject>& object) { return object && !object->pendingDestroy(); }

Ref<GameObject> Key(const GameObject& object) { return Ref<GameObject>(const_cast<GameObject*>(&object)); }

PrefabPool& Pool() {
  PrefabPool* pool = PrefabPool::Instance();
  return pool != nullptr ? *pool : *PrefabPool::Create();
}

// The template's list holds the copy: one look-up in the copies' map.
bool Holds(const PoolState& state, const GameObject* prefab, const GameObject& object) {
  auto it = state.copies.find(Key(object));
  if (it == state.copies.end()) return false;
  return prefab == nullptr || it->second.prefab.get() == prefab;
}

void Return(GameObject& instance) {
  instance.transform().SetParent(&Pool().transform());
  instance.SetActive(false);
  PoolState& state = State();
  Copy& copy = state.copies[Key(instance)];
  if (copy.queued) return;
  copy.queued = true;
  std::vector<std::pair<std::uint64_t, Ref<GameObject>>>& heap = state.free[copy.prefab].heap;
  heap.emplace_back(copy.order, Key(instance));
  std::push_heap(heap.begin(), heap.end(), Later);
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
  GameObject* object = GetObject(prefab);
  if (object == nullptr) {
    engine::InstantiateOptions options;
    options.position = position;
    options.rotation = rotation;
    options.parent = root;
    object = engine::Instantiate(prefab, options);
    if (object == nullptr) return nullptr;
    state.entrys[Key(prefab)].push_back(Key(*object));
    Copy& copy = state.copies[Key(*object)];
    copy.prefab = Key(prefab);
    copy.order = state.nextOrder++;
  }
  ++state.copies[Key(*object)].takes;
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
  PoolState& state = State();
  auto it = state.free.find(Key(prefab));
  if (it == state.free.end()) return nullptr;
  std::vector<std::pair<std::uint64_t, Ref<GameObject>>>& heap = it->second.heap;
  while (!heap.empty()) {
    const Ref<GameObject> entry = heap.front().second;
    if (Alive(entry) && !entry->activeSelf()) return entry.get();
    // Taken again or gone since its return: it leaves the queue.
    auto copy = state.copies.find(entry);
    if (copy != state.copies.end()) copy->second.queued = false;
    std::pop_heap(heap.begin(), heap.end(), Later);
    heap.pop_back();
  }
  return nullptr;
}

void PrefabPool::Destroy(const GameObject& prefab, GameObject& instance) {
  if (Holds(State(), &prefab, instance)) {
    Return(instance);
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
  if (Holds(State(), nullptr, instance)) {
    Return(instance);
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
  StartRoutine(DestroyWithTime(object, time, Ref<GameObject>(const_cast<GameObject*>(prefab)), prefab != nullptr,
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
  InvokeRepeating("CleanUp", CLEENUP_PERIOD, CLEENUP_PERIOD);
}

void PrefabPool::DisableStep() { CancelInvoke("CleanUp"); }

void PrefabPool::SceneLoaded(engine::Scene&, engine::LoadSceneMode) {
  PoolState& state = State();
  for (auto& [prefab, list] : state.entrys) {
    std::erase_if(list, [](const Ref<GameObject>& entry) { return !Alive(entry); });
  }
  std::erase_if(state.copies, [](const auto& copy) { return !Alive(copy.first); });
  for (auto& [prefab, queue] : state.free) {
    std::erase_if(queue.heap, [](const auto& entry) { return !Alive(entry.second); });
    std::make_heap(queue.heap.begin(), queue.heap.end(), Later);
  }
}

}  // namespace game
