#pragma once
// Events: multicast listener lists.
//
// Event<Args...> carries game events between parts that do not know each other:
//
//   Event<Player*, bool> onCarStatus;
//   EventToken t = onCarStatus.Subscribe([](Player* p, bool in) { ... });
//   onCarStatus.Subscribe(this, &MiniMap::OnCarStatus);   // dropped once this component is gone
//   onCarStatus.Raise(player, true);
//
// A raise calls the listeners as the list stood when the raise began: listeners added or
// removed meanwhile take effect from the next raise, so a listener that removes itself (or
// another) still runs to the end of this raise.
//
// SceneEvent<Args...> adds the bindings that scene data makes (target component, method
// name, optional constant argument), called by name before the run-time listeners.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/call_name.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/value.h"

namespace engine {

class CloneMap;
class Component;

// Names one subscription for Unsubscribe; empty when the subscription was refused.
class EventToken {
 public:
  EventToken() = default;
  bool empty() const { return id_ == 0; }
  explicit operator bool() const { return id_ != 0; }
  friend bool operator==(const EventToken&, const EventToken&) = default;

 private:
  template <class... A>
  friend class Event;
  explicit EventToken(std::uint64_t id) : id_(id) {}
  std::uint64_t id_ = 0;
};

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  Event() = default;
  // Listeners subscribed to one owner's event, not to its copies: a copy starts empty.
  Event(const Event&) {}
  Event& operator=(const Event&) { return *this; }
  Event(Event&&) noexcept = default;
  Event& operator=(Event&&) noexcept = default;

  EventToken Subscribe(Listener listener) {
    if (!listener) return {};
    const std::uint64_t id = nextId_++;
    Entry e;
    e.id = id;
    e.call = std::move(listener);
    Writable().push_back(std::move(e));
    return EventToken(id);
  }

  // Subscribes a member of a component (any Object). The event keeps only a handle to it
  // and drops the subscription once the component is gone.
  template <class C, class M>
    requires std::is_base_of_v<Object, C> && std::is_member_function_pointer_v<M> &&
             std::is_invocable_v<M, C&, Args&...>
  EventToken Subscribe(C* component, M member) {
    if (component == nullptr || member == nullptr) {
      Log::Warning("Event: a member listener without a component was ignored");
      return {};
    }
    const std::uint64_t id = nextId_++;
    Entry e;
    e.id = id;
    e.call = [component, member](Args... args) { (component->*member)(args...); };
    e.member = true;
    e.target = Ref<Object>(static_cast<Object*>(component));
    e.object = component;
    e.key = KeyOf(member);
    Writable().push_back(std::move(e));
    return EventToken(id);
  }

  // Removes that subscription; a token of nothing subscribed is ignored.
  void Unsubscribe(EventToken token) {
    if (token.empty() || !list_) return;
    for (std::size_t i = 0; i < list_->size(); ++i) {
      if ((*list_)[i].id == token.id_) {
        EraseAt(i);
        return;
      }
    }
  }

  // Removes the most recent subscription of this member on this component, if any.
  template <class C, class M>
    requires std::is_member_function_pointer_v<M>
  void Unsubscribe(C* component, M member) {
    if (component == nullptr || !list_) return;
    const MemberKey key = KeyOf(member);
    for (std::size_t i = list_->size(); i-- > 0;) {
      const Entry& e = (*list_)[i];
      if (e.member && e.object == static_cast<const void*>(component) && e.key == key) {
        EraseAt(i);
        return;
      }
    }
  }

  void RemoveAllListeners() {
    if (list_ && !list_->empty()) list_ = std::make_shared<List>();
  }

  // True when a listener would run (member listeners of gone components do not count).
  bool HasListeners() const {
    if (!list_) return false;
    for (const Entry& e : *list_) {
      if (!e.member || e.target) return true;
    }
    return false;
  }

  // Calls every listener, in subscription order, with the arguments.
  void Raise(Args... args) {
    if (!list_ || list_->empty()) return;
    const std::shared_ptr<const List> snapshot = list_;  // what this raise calls
    bool sawGone = false;
    {
      RaiseScope scope(raising_);
      for (const Entry& e : *snapshot) {
        if (e.member && !e.target) {
          sawGone = true;
          continue;
        }
        e.call(args...);
      }
    }
    if (sawGone && raising_ == 0) DropGone();
  }

 private:
  struct MemberKey {
    const std::type_info* type = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> bytes{};
    bool operator==(const MemberKey& o) const {
      return type != nullptr && o.type != nullptr && *type == *o.type && bytes == o.bytes;
    }
  };
  struct Entry {
    std::uint64_t id = 0;
    Listener call;
    bool member = false;
    Ref<Object> target;            // member listeners: the component, null once gone
    const void* object = nullptr;  // member listeners: identity for Unsubscribe
    MemberKey key;
  };
  using List = std::vector<Entry>;

  struct RaiseScope {
    explicit RaiseScope(int& n) : depth(n) { ++depth; }
    ~RaiseScope() { --depth; }
    int& depth;
  };

  template <class M>
  static MemberKey KeyOf(M member) {
    static_assert(sizeof(M) <= 2 * sizeof(void*), "member pointer larger than expected");
    MemberKey k;
    k.type = &typeid(M);
    std::memcpy(k.bytes.data(), &member, sizeof(M));
    return k;
  }

  // The list to change: a raise in progress keeps the old one, so changes copy it.
  List& Writable() {
    if (!list_) {
      list_ = std::make_shared<List>();
    } else if (list_.use_count() > 1) {
      list_ = std::make_shared<List>(*list_);
    }
    return *list_;
  }
  void EraseAt(std::size_t i) {
    List& l = Writable();
    l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
  }
  void DropGone() {
    List& l = Writable();
    std::erase_if(l, [](const Entry& e) { return e.member && !e.target; });
  }

  std::shared_ptr<List> list_;
  std::uint64_t nextId_ = 1;
  int raising_ = 0;
};

namespace detail {

// One binding made by scene data.
struct SceneBinding {
  Ref<Component> target;
  std::string method;
  Value argument;  // null: the event's own arguments are passed
};

void AddSceneBinding(std::vector<SceneBinding>& bindings, Component& target, std::string method,
                     Value argument);
// Calls each binding whose target still exists; `eventArgs` go to bindings without a constant.
void RunSceneBindings(const std::vector<SceneBinding>& bindings, const ValueList& eventArgs);
bool AnySceneBindingLive(const std::vector<SceneBinding>& bindings);
void RemapSceneBindings(std::vector<SceneBinding>& bindings, const CloneMap& map);

}  // namespace detail

template <class... Args>
class SceneEvent {
 public:
  // A binding of scene data: `method` is called by name on `target` with `argument`, or,
  // when `argument` is null, with the event's own arguments.
  void AddPersistentListener(Component& target, std::string method, Value argument = {}) {
    detail::AddSceneBinding(bindings_, target, std::move(method), std::move(argument));
  }
  // Typed names: a binding that takes the event's own arguments names their kinds (a
  // parameterless name when they are not Value kinds); one with a constant names its kind.
  using OwnArgumentsName =
      std::conditional_t<(ValueType<Args> && ...), CallName<std::remove_cvref_t<Args>...>, CallName<>>;
  void AddPersistentListener(Component& target, const OwnArgumentsName& method) {
    detail::AddSceneBinding(bindings_, target, std::string(method.text()), Value());
  }
  template <class P, class A>
    requires CallableWith<CallName<P>, A>
  void AddPersistentListener(Component& target, const CallName<P>& method, A&& argument) {
    detail::AddSceneBinding(bindings_, target, std::string(method.text()),
                            Value(static_cast<P>(std::forward<A>(argument))));
  }

  // In the copy of a hierarchy (ClonedStep): bindings to components inside the copied
  // hierarchy move to their copies, the others stay.
  void Remap(const CloneMap& map) { detail::RemapSceneBindings(bindings_, map); }

  EventToken Subscribe(typename Event<Args...>::Listener listener) {
    return runtime_.Subscribe(std::move(listener));
  }
  template <class C, class M>
  EventToken Subscribe(C* component, M member) {
    return runtime_.Subscribe(component, member);
  }
  void Unsubscribe(EventToken token) { runtime_.Unsubscribe(token); }
  template <class C, class M>
  void Unsubscribe(C* component, M member) {
    runtime_.Unsubscribe(component, member);
  }
  // Removes the run-time listeners; the scene's bindings stay.
  void RemoveAllListeners() { runtime_.RemoveAllListeners(); }

  bool HasListeners() const { return runtime_.HasListeners() || detail::AnySceneBindingLive(bindings_); }

  // The scene's bindings as they stand (target, method name, constant argument), so code can
  // tell what the event would call without raising it.
  const std::vector<detail::SceneBinding>& bindings() const { return bindings_; }

  // The scene's bindings first, then the run-time listeners.
  void Raise(Args... args) {
    if (!bindings_.empty()) {
      const std::vector<detail::SceneBinding> bindings = bindings_;  // as it stood at the raise
      if constexpr ((ValueType<Args> && ...)) {
        detail::RunSceneBindings(bindings, ValueList{Value(args)...});
      } else {
        detail::RunSceneBindings(bindings, ValueList{});
      }
    }
    runtime_.Raise(args...);
  }

 private:
  std::vector<detail::SceneBinding> bindings_;
  Event<Args...> runtime_;
};

}  // namespace engine
