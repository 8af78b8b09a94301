// Quality levels, render settings per scene, and their isolation between devices.

#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/render/settings.h"
#include "tests/engine/render/render_fixture.h"

namespace render_test {
namespace {

TEST(QualityTest, ShippedLevelsApplyTheirRowAndClamp) {
  Device device({}, RenderContent());
  Device::Scope scope(device);
  QualitySettings& q = QualitySettings::Current();
  ASSERT_EQ(q.count(), 6);
  EXPECT_EQ(q.names().back(), "Ultra");
  EXPECT_EQ(q.GetQualityLevel(), 3);
  struct Case {
    int set, level;
    float lodBias;
    ShadowQuality shadows;
  };
  // The cases jump up and down the levels, so a value left over from the level before would show.
  // Out-of-range requests go to the nearest end: 99 gives level 5 and -3 gives level 0.
  for (const Case& c : {Case{1, 1, 0.4f, ShadowQuality::Disable}, Case{5, 5, 2.0f, ShadowQuality::All},
                        Case{2, 2, 0.7f, ShadowQuality::HardOnly}, Case{99, 5, 2.0f, ShadowQuality::All},
                        Case{-3, 0, 0.3f, ShadowQuality::Disable}}) {
    q.SetQualityLevel(c.set);
    EXPECT_EQ(q.GetQualityLevel(), c.level) << c.set;
    EXPECT_FLOAT_EQ(q.lodBias(), c.lodBias) << c.set;
    EXPECT_EQ(q.shadows(), c.shadows) << c.set;
  }
  // The loop ended on level 0, which disables shadows, so this is a real change made on top of a
  // level.
  q.SetShadows(ShadowQuality::HardOnly);
  EXPECT_EQ(q.shadows(), ShadowQuality::HardOnly);
  // Clamping an out-of-range level counts as normal use and logs no error.
  EXPECT_EQ(device.log().Count(LogLevel::Error), 0u);
}

TEST(ShippedShaderTest, TheStandardAndSkyShadersDeclareTheirDefaults) {
  Device device({}, RenderContent());
  Device::Scope scope(device);
  // No content directory is set here, so the shaders are found from what the render content itself
  // brings.
  Material body("Body", Shader::Find("Standard"));
  EXPECT_EQ(body.GetColor("_EmissionColor"), Color::black);
  EXPECT_EQ(body.renderQueue(), 2000);
  Material sky("Sky", Shader::Find("SkyboxProcedural"));
  EXPECT_FLOAT_EQ(sky.GetFloat("_AtmosphereThickness"), 1.0f);
  EXPECT_TRUE(sky.HasProperty("_Tint"));
  EXPECT_EQ(device.log().Count(LogLevel::Error), 0u);
}

TEST(RenderSettingsTest, EachSceneHasItsOwnAndTheActiveOnesAreInEffect) {
  auto content = RenderContent();
  content->AddScene("Night", [] {
    // The set-up function writes through Current(), so the scene being loaded must already be the
    // one that Current() refers to.
    RenderSettings& s = RenderSettings::Current();
    s.fog = true;
    s.fogColor = Color::black;
    s.ambientIntensity = 0.2f;
  });
  // Menu sets nothing, so whatever is read after loading it is either a default or something
  // leaked from the scene before.
  content->AddScene("Menu", [] {});
  Device device({}, content);
  Device::Scope scope(device);
  ASSERT_TRUE(SceneManager::LoadScene("Night"));
  EXPECT_TRUE(RenderSettings::Current().fog);
  EXPECT_FLOAT_EQ(RenderSettings::Of(SceneManager::ActiveScene()).ambientIntensity, 0.2f);
  ASSERT_TRUE(SceneManager::LoadScene("Menu"));
  EXPECT_FALSE(RenderSettings::Current().fog);  // not lit by the last level's night
  EXPECT_FLOAT_EQ(RenderSettings::Current().ambientIntensity, 1.0f);
  // Coming back to Night brings its black fog again, although Menu had none.
  ASSERT_TRUE(SceneManager::LoadScene("Night"));
  EXPECT_EQ(RenderSettings::Current().fogColor, Color::black);
}

TEST(RenderIsolationTest, QualityAndRenderSettingsStayOnTheirDevice) {
  // Both devices exist before anything is changed, so state kept outside a device would reach the
  // second one.
  Device one({}, RenderContent());
  Device two({}, RenderContent());
  {
    Device::Scope scope(one);
    QualitySettings::Current().SetQualityLevel(1);
    RenderSettings::Current().fog = true;
    GL::SetInvertCulling(true);
    Screen::Current().SetResolution(800, 600, true);
  }
  Device::Scope scope(two);
  // Each value read here is a default that differs from what was just set on the first device:
  // level 3 against 1, and a width of 1920 against 800.
  EXPECT_EQ(QualitySettings::Current().GetQualityLevel(), 3);
  EXPECT_FALSE(RenderSettings::Current().fog);
  EXPECT_FALSE(GL::invertCulling());
  EXPECT_EQ(Screen::Current().width(), 1920);
}

}  // namespace
}  // namespace render_test
