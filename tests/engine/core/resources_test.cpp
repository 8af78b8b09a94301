// Resources by name, through a hand-written reader in place of the record serialiser.

#include <fstream>

#include <nlohmann/json.hpp>

#include "hooks_fixture.h"
#include "engine/core/resources.h"

namespace hooks_test {
namespace {

class Settings : public Asset {
 public:
  int volume = 0;
};
// Derives from Settings so that a load asking for the base can be seen to return the subclass
// named in the file.
class LoudSettings : public Settings {
 public:
  int boost = 0;
};
class Other : public Asset {};

// Not an asset: reached only through a resolver, as clips and sprites are.
struct Clip {
  std::string name;
};

// Fails when the key is absent or its value is not an integer, so 3.0 is refused too. On failure
// it leaves `out` alone and puts "no <key>" in `error`, text that the failure test later finds in
// the device's log.
bool ReadInt(const nlohmann::json& doc, const char* key, int& out, std::string& error) {
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_number_integer()) {
    error = std::string("no ") + key;
    return false;
  }
  out = it->get<int>();
  return true;
}

// Pairs each "$type" name with a factory and a reader. The readers downcast with static_cast,
// which holds only while the factory beside them makes that same class.
std::shared_ptr<AppContent> Content() {
  auto c = std::make_shared<AppContent>();
  c->AddResourceType("Settings", {[] { return std::make_unique<Settings>(); },
                                  [](Asset& a, std::string_view json, std::string& error) {
                                    return ReadInt(nlohmann::json::parse(json), "volume",
                                                   static_cast<Settings&>(a).volume, error);
                                  }});
  c->AddResourceType("LoudSettings", {[] { return std::make_unique<LoudSettings>(); },
                                      [](Asset& a, std::string_view json, std::string& error) {
                                        auto doc = nlohmann::json::parse(json);
                                        auto& s = static_cast<LoudSettings&>(a);
                                        // Stops at the first bad key, so the error names volume
                                        // even when boost is missing as well.
                                        return ReadInt(doc, "volume", s.volume, error) &&
                                               ReadInt(doc, "boost", s.boost, error);
                                      }});
  c->AddResourceType("Other", {[] { return std::make_unique<Other>(); },
                               [](Asset&, std::string_view, std::string&) { return true; }});
  return c;
}

// Sets up two devices that share one content object and one folder of resource files. The scope
// makes a_ the current device, which is the one a Load without a device argument uses; b_ is there
// to show what is kept per device.
class ResourcesTest : public ::testing::Test {
 protected:
  ResourcesTest() {
    // Named after the running test, so different tests do not share files; anything left by an
    // earlier run is removed before writing.
    dir_ = std::filesystem::temp_directory_path() /
           ("bc-resources-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    Write("Audio", R"({"$type":"Settings","volume":3})");
    Write("Tyx Assets/Loud", R"({"volume":5,"$type":"LoudSettings","boost":2})");
    Write("Broken", "{not json");
    Write("NoType", R"({"volume":1})");
    Write("Unreadable", R"({"$type":"Settings"})");
    Write("Alien", R"({"$type":"Alien"})");
    DeviceSettings s;
    s.contentDir = dir_;
    content_ = Content();
    a_ = std::make_unique<Device>(s, content_);
    b_ = std::make_unique<Device>(s, content_);
    scope_.emplace(*a_);
  }
  ~ResourcesTest() override {
    // The scope refers to a_, so it ends before that device is destroyed. The folder goes last,
    // once both devices are gone.
    scope_.reset();
    a_.reset();
    b_.reset();
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& text) {
    const auto path = dir_ / "resources" / (name + ".json");
    // Made for each file because a name may hold a folder, as "Tyx Assets/Loud" does.
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // test loads it.
    std::ofstream(path) << text;
  }
  // Counts errors on a_ only; those logged by b_ do not show here.
  std::size_t Errors() { return a_->log().Count(LogLevel::Error); }

  std::filesystem::path dir_;
  std::shared_ptr<AppContent> content_;
  std::unique_ptr<Device> a_, b_;
  std::optional<Device::Scope> scope_;
};

TEST_F(ResourcesTest, LoadsOnceAsTheNamedTypeAndCachesPerDevice) {
  Settings* audio = Resources::Load<Settings>("Audio");
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->volume, 3);
  EXPECT_EQ(audio->assetName(), "Audio");
  EXPECT_EQ(Resources::Load<Settings>("Audio"), audio);

  auto* loud = dynamic_cast<LoudSettings*>(Resources::Load<Settings>("Tyx Assets/Loud"));
  ASSERT_NE(loud, nullptr) << "a subclass loads as itself";
  EXPECT_EQ(loud->boost, 2);

  // Each device changes its own copy.
  audio->volume = 9;
  // b_ still gives 3 after a_'s copy was set to 9, so the cached object is not shared through the
  // common content.
  EXPECT_EQ(Resources::Load<Settings>(*b_, "Audio")->volume, 3);
  EXPECT_EQ(Resources::Load<Settings>("Audio")->volume, 9);
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(ResourcesTest, FailuresGiveNullAndAreLoggedOnce) {
  // The first five fail on lookup or content, the others on the form of the name. "x/../Audio" is
  // refused although, as a path, it would lead back to a file that exists.
  const char* names[] = {"Missing", "Broken", "NoType", "Unreadable", "Alien", "../secret", "/etc/passwd",
                         "a\\b", "x/../Audio"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Taken afresh for each name: two failed loads must add exactly one error, so the failure
    // itself is remembered.
    const std::size_t before = Errors();
    EXPECT_EQ(Resources::Load<Settings>(name), nullptr);
    EXPECT_EQ(Resources::Load<Settings>(name), nullptr);
    EXPECT_EQ(Errors(), before + 1);
  }
  EXPECT_TRUE(a_->log().Contains(LogLevel::Error, "cannot be read: no volume"));
  EXPECT_TRUE(a_->log().Contains(LogLevel::Error, "refused"));

  // Of the wrong type: none for that type, logged once; the right type still loads.
  const std::size_t before = Errors();
  EXPECT_EQ(Resources::Load<Other>("Audio"), nullptr);
  EXPECT_EQ(Resources::Load<Other>("Audio"), nullptr);
  EXPECT_EQ(Errors(), before + 1);
  EXPECT_NE(Resources::Load<Settings>("Audio"), nullptr);
}

TEST_F(ResourcesTest, ReferencesResolveByName) {
  AssetRef<Settings> ref("Audio");
  EXPECT_EQ(ref.refName(), "Audio");
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->volume, 3);
  // The reference has already resolved to Audio, so renaming it must drop that result as well as
  // the name.
  ref.SetRefName("Missing");
  EXPECT_FALSE(ref);

  Clip boom{"boom"};
  Resources::SetResolver<Clip>(*a_, [&boom](const std::string& name) { return name == "boom" ? &boom : nullptr; });
  EXPECT_EQ(AssetRef<Clip>("boom").get(), &boom);
  EXPECT_EQ(AssetRef<Clip>("hiss").get(), nullptr);
  // Makes b_ current for the rest of the test. No Clip resolver was set there, so the same name
  // finds nothing.
  Device::Scope other(*b_);
  EXPECT_EQ(AssetRef<Clip>("boom").get(), nullptr) << "resolvers are per device";
}

}  // namespace
}  // namespace hooks_test
