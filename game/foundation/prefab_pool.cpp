#include "game/foundation/prefab_pool.h"

#include "engine/core/device.h"
#include "engine/core/log.h"

namespace game {

using engine::GameObject;
using engine::Ref;

namespace {

using List = std::vector<Ref<GameObject>>;

// The device's "static" state of the pool.
struct PoolState {
  std::unordered_map<Ref<GameObject>, List> entrys;
  std::unordered_map<Ref<GameObject>, std::uint64_t> takes;  // generation of each copy
  Ref<PrefabPool> instance;
  bool passCleanUp = false;
};

PoolState& State() { return engine::DeviceLocal<PoolState>::Current(); }

// Exists for the pool's purposes: not destroyed, and not about to be.
bool Alive(const Ref<GameObject>& object) { return object && !object->pendingDestroy(); }

PrefabPool& Pool() {
  PrefabPool* pool = PrefabPool::Instance();
  return pool != nullptr ? *pool : *PrefabPool::Create();
}

bool Holds(const List& list, const GameObject& object) {
  for (const Ref<GameObject>& entry : list) {
    if (entry.get() == &object) return true;
  }
  return false;
}

void Return(GameObject& instance) {
  instance.transform().SetParent(&Pool().transform());
  instance.SetActive(false);
}

GameObject* Prototype(const engine::TemplateRef& prefab) {
  GameObject* prototype = prefab.prototype();
  if (prototype == nullptr) engine::Log::Error("PrefabPool: no template \"" + prefab.refName() + "\"");
  return prototype;
}

}  // namespace

PrefabPool* PrefabPool::Instance() {
  PrefabPool* pool = State().instance.get();
  return pool != nullptr && !pool->pendingDestroy() ? pool : nullptr;
}

std::unordered_map<Ref<GameObject>, std::vector<Ref<GameObject>>>& PrefabPool::entrys() { return State().entrys; }

bool& PrefabPool::PassCleanUp() { return State().passCleanUp; }

PrefabPool* PrefabPool::Create() {
  GameObject* object = GameObject::Create("PrefabPool");
  PrefabPool* pool = object->AddComponent<PrefabPool>();
  // The creation step registers it when the object is active; an inactive creation target
  // still gets its pool.
  if (Instance() == nullptr) {
    State().instance = pool;
    engine::KeepAcrossLoads(*object);
  }
  return pool;
}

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
    state.entrys[Ref<GameObject>(&prefab)].push_back(Ref<GameObject>(object));
  }
  ++state.takes[Ref<GameObject>(object)];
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
  auto it = state.entrys.find(Ref<GameObject>(&prefab));
  if (it == state.entrys.end()) return nullptr;
  for (const Ref<GameObject>& entry : it->second) {
    if (Alive(entry) && !entry->activeSelf()) return entry.get();
  }
  return nullptr;
}

void PrefabPool::Destroy(const GameObject& prefab, GameObject& instance) {
  PoolState& state = State();
  auto it = state.entrys.find(Ref<GameObject>(&prefab));
  if (it != state.entrys.end() && Holds(it->second, instance)) {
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
  for (const auto& [prefab, list] : State().entrys) {
    if (Holds(list, instance)) {
      Return(instance);
      return;
    }
  }
  engine::Destroy(instance);
}

void PrefabPool::Destroy(GameObject& instance, float delay) { Pool().StartDestroy(instance, delay, nullptr); }

void PrefabPool::Destroy(const GameObject& prefab, GameObject& instance, float delay) {
  Pool().StartDestroy(instance, delay, &prefab);
}

void PrefabPool::StartDestroy(GameObject& instance, float time, const GameObject* prefab) {
  const Ref<GameObject> object(&instance);
  auto take = State().takes.find(object);
  const std::uint64_t generation = take == State().takes.end() ? 0 : take->second;
  StartRoutine(DestroyWithTime(object, time, Ref<GameObject>(prefab), prefab != nullptr,
                               generation));
}

engine::Routine PrefabPool::DestroyWithTime(Ref<GameObject> instance, float delay, Ref<GameObject> prefab,
                                            bool withPrefab, std::uint64_t take) {
  co_await engine::WaitSeconds(delay);
  if (!instance) co_return;
  auto current = State().takes.find(instance);
  if (current != State().takes.end() && current->second != take) co_return;  // a new user holds it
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
  PoolState& state = State();
  PrefabPool* current = Instance();
  if (current != nullptr && current != this) {
    engine::Destroy(gameObject());
    return;
  }
  state.instance = this;
  engine::KeepAcrossLoads(gameObject());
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
  std::erase_if(state.takes, [](const auto& take) { return !Alive(take.first); });
}

}  // namespace game
