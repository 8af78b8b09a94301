// Casts of components to interfaces through the per-type cache: the same answer as
// dynamic_cast, for the first and every later object of a type.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/interface_cast.h"
#include "hooks_fixture.h"

namespace hooks_test {
namespace {

using engine::InterfaceCast;

struct Named {
  virtual ~Named() = default;
  virtual int Id() const = 0;
};
struct Sized {
  virtual ~Sized() = default;
  virtual int Size() const = 0;
};

// The interface sits past another base, so the cast moves the pointer.
class Both : public Behaviour, public Named, public Sized {
  BC_COMPONENT(Both, Behaviour)

 public:
  explicit Both(int id = 0) : id_(id) {}
  int Id() const override { return id_; }
  int Size() const override { return 10 * id_; }

 private:
  int id_;
};

class OnlySized : public Behaviour, public Sized {
  BC_COMPONENT(OnlySized, Behaviour)

 public:
  int Size() const override { return 7; }
};

// A plain component: neither.
class Plain : public Component {
  BC_COMPONENT(Plain, Component)
};

// A subclass that adds the interface its base lacks.
class LaterNamed : public OnlySized, public Named {
  BC_COMPONENT(LaterNamed, OnlySized)

 public:
  int Id() const override { return 99; }
};

class InterfaceCastTest : public DeviceTest {};

TEST_F(InterfaceCastTest, AgreesWithDynamicCastForEveryObjectOfEveryType) {
  std::vector<Component*> objects;
  for (int i = 1; i <= 3; ++i) {
    GameObject* go = GameObject::Create("Holder");
    objects.push_back(go->AddComponent<Both>(i));
    objects.push_back(go->AddComponent<OnlySized>());
    objects.push_back(go->AddComponent<LaterNamed>());
    objects.push_back(go->AddComponent<Plain>());
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& object : objects) {
      Component& c = *object;
      const Component& constant = *object;
      EXPECT_EQ(InterfaceCast<Named>(c), dynamic_cast<Named*>(&c));
      EXPECT_EQ(InterfaceCast<Sized>(c), dynamic_cast<Sized*>(&c));
      EXPECT_EQ(InterfaceCast<const Named>(constant), dynamic_cast<const Named*>(&constant));
      EXPECT_EQ(InterfaceCast<Behaviour>(c), dynamic_cast<Behaviour*>(&c));
      if (const Named* n = InterfaceCast<const Named>(constant)) {
        EXPECT_EQ(n->Id(), dynamic_cast<const Named&>(constant).Id());
      }
      if (Sized* s = InterfaceCast<Sized>(c)) {
        EXPECT_EQ(s->Size(), dynamic_cast<Sized&>(c).Size());
      }
    }
  }
  EXPECT_EQ(InterfaceCast<Named>(*objects[2])->Id(), 99);
  EXPECT_EQ(InterfaceCast<Sized>(*objects[3]), nullptr);
}

}  // namespace
}  // namespace hooks_test
