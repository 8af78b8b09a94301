// Each lifetime policy of a scene-wide service through the same situations: nothing placed,
// one placed, a scene load, a duplicate in the same scene and in the next one, an instance
// destroyed this frame, and a second device.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "game/foundation/scene_service.h"

namespace foundation_test {
namespace {

using engine::GameObject;
using game::SceneService;
using game::ServicePolicy;

// Claims the service as it is created, and the latest claim wins. Asking never creates an
// instance, so with nothing placed the answer is null.
class FoundService : public engine::Behaviour {
  BC_COMPONENT(FoundService, engine::Behaviour)

 public:
  using Service = SceneService<FoundService, ServicePolicy::FoundOnly>;
  void CreationStep() override { Service::Claim(*this); }
};

// Makes no claim: the service looks for an instance when asked and creates one if it finds none.
// An instance already found keeps its place when a duplicate appears beside it.
class MadeService : public engine::Behaviour {
  BC_COMPONENT(MadeService, engine::Behaviour)

 public:
  using Service = SceneService<MadeService, ServicePolicy::FindOrCreate>;
};

// The first claim wins and its object outlives scene loads. A later claimant is the one that goes,
// which is the reverse of FoundService.
class KeptService : public engine::Behaviour {
  BC_COMPONENT(KeptService, engine::Behaviour)

 public:
  using Service = SceneService<KeptService, ServicePolicy::KeptAcrossLoads>;
  void CreationStep() override { Service::Claim(*this); }
};

// Apart from NothingPlaced, each situation starts with the WithFirst scene loaded and the service
// asked once.
enum class Situation { NothingPlaced, OnePlaced, SceneLoad, DuplicateHere, DuplicateNextScene, Destroyed, OtherDevice };

// Which instance the service answers with afterwards.
enum class Answer { None, First, Second, Made };

// Turns answers into words so that a failed comparison reads as text and not as enum numbers.
const char* Name(Answer answer) {
  switch (answer) {
    case Answer::None: return "none";
    case Answer::First: return "the first placed";
    case Answer::Second: return "the second placed";
    case Answer::Made: return "a new one";
  }
  return "?";
}

// The object names "first" and "second" are how Classify tells the instances apart, so they must
// match the names tested there.
template <class T>
std::shared_ptr<engine::AppContent> Content() {
  auto content = std::make_shared<engine::AppContent>();
  content->AddScene("Empty", [] {});
  content->AddScene("WithFirst", [] { GameObject::Create("first")->AddComponent<T>(); });
  content->AddScene("WithSecond", [] { GameObject::Create("second")->AddComponent<T>(); });
  return content;
}

// An object the service made itself is known by carrying its type's name. Any other name fails the
// expectation but still counts as Made.
template <class T>
Answer Classify(T* instance) {
  if (instance == nullptr) return Answer::None;
  const std::string& name = instance->gameObject().name();
  if (name == "first") return Answer::First;
  if (name == "second") return Answer::Second;
  EXPECT_EQ(name, T::StaticType().name);
  return Answer::Made;
}

// Builds a new device for each call, so no cached instance passes from one situation or policy to
// the next. The scope is declared after the device and therefore ends before it.
template <class T>
Answer Play(Situation situation) {
  auto content = Content<T>();
  engine::Device device(engine::DeviceSettings{}, content);
  engine::Device::Scope scope(device);
  using Service = typename T::Service;
  if (situation == Situation::NothingPlaced) return Classify(Service::Instance());
  EXPECT_TRUE(engine::SceneManager::LoadScene("WithFirst"));
  Service::Instance();  // asked once, so a cache (if any) holds the first
  switch (situation) {
    case Situation::SceneLoad:
      EXPECT_TRUE(engine::SceneManager::LoadScene("Empty"));
      break;
    case Situation::DuplicateHere:
      GameObject::Create("second")->AddComponent<T>();
      // Gives a duplicate that must yield a frame to be removed before the service is asked again.
      device.Frame(0.02);
      break;
    case Situation::DuplicateNextScene:
      EXPECT_TRUE(engine::SceneManager::LoadScene("WithSecond"));
      device.Frame(0.02);
      break;
    case Situation::Destroyed:
      // No frame follows on purpose: the service must stop answering with the object as soon as it
      // is marked for destruction.
      engine::Destroy(*GameObject::Find("first"));
      break;
    case Situation::OtherDevice: {
      engine::Device other(engine::DeviceSettings{}, content);
      // Makes the second device current until the block ends, so the question has to be asked
      // inside it. No scene is loaded there, and the expected answers equal those for nothing
      // placed.
      engine::Device::Scope otherScope(other);
      return Classify(Service::Instance());
    }
    // OnePlaced needs no further step, and NothingPlaced has already returned.
    default:
      break;
  }
  return Classify(Service::Instance());
}

struct Row {
  Situation situation;
  const char* what;
  Answer found;  // FoundOnly
  Answer made;   // FindOrCreate
  Answer kept;   // KeptAcrossLoads
};

TEST(SceneService, EachPolicyAnswersAsItPromises) {
  // The duplicate rows show the policies apart. In the same scene only FoundOnly moves to the
  // second; in the next scene FindOrCreate does too, because its first instance went with the old
  // scene.
  const Row rows[] = {
      {Situation::NothingPlaced, "nothing placed", Answer::None, Answer::Made, Answer::None},
      {Situation::OnePlaced, "one placed", Answer::First, Answer::First, Answer::First},
      {Situation::SceneLoad, "after a scene load", Answer::None, Answer::Made, Answer::First},
      {Situation::DuplicateHere, "a duplicate in the same scene", Answer::Second, Answer::First, Answer::First},
      {Situation::DuplicateNextScene, "a duplicate in the next scene", Answer::Second, Answer::Second, Answer::First},
      {Situation::Destroyed, "destroyed this frame", Answer::None, Answer::Made, Answer::None},
      {Situation::OtherDevice, "on a second device", Answer::None, Answer::Made, Answer::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_STREQ(Name(Play<FoundService>(row.situation)), Name(row.found));
    EXPECT_STREQ(Name(Play<MadeService>(row.situation)), Name(row.made));
    EXPECT_STREQ(Name(Play<KeptService>(row.situation)), Name(row.kept));
  }
}

// A kept service's duplicate gives way: its object goes, the first stays, and a release by
// anyone but the instance leaves the instance in place.
TEST(SceneService, AKeptDuplicateDestroysItsOwnObject) {
  engine::Device device(engine::DeviceSettings{}, Content<KeptService>());
  engine::Device::Scope scope(device);
  // Created through the service with nothing placed, so the claim made by the object in WithSecond
  // is the late one.
  KeptService* first = KeptService::Service::Create();
  ASSERT_TRUE(engine::SceneManager::LoadScene("WithSecond"));
  device.Frame(0.02);
  EXPECT_EQ(GameObject::Find("second"), nullptr);
  EXPECT_EQ(engine::FindAll<KeptService>().size(), 1u);
  EXPECT_EQ(KeptService::Service::Instance(), first);

  FoundService* popup = GameObject::Create("popup")->AddComponent<FoundService>();
  FoundService* other = GameObject::Create("other")->AddComponent<FoundService>();
  // The other service claimed last and is the instance, so a release by the popup changes nothing.
  FoundService::Service::Release(*popup);
  EXPECT_EQ(FoundService::Service::Instance(), other);
  FoundService::Service::Release(*other);
  // Null although the popup still exists: after a release this policy does not search for a
  // replacement.
  EXPECT_EQ(FoundService::Service::Instance(), nullptr);
}

}  // namespace
}  // namespace foundation_test
