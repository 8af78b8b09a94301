// The top-down level picture.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/render/light.h"
#include "engine/render/top_down.h"
#include "tests/engine/render/render_fixture.h"

namespace render_test {
namespace {

class TopDownTest : public RenderTest {
 protected:
  // Each box gets a material and shader of its own, so its colour cannot spread to another box.
  MeshRenderer* Painted(const std::string& name, Vector3 position, Vector3 size, Color color) {
    MeshRenderer* r = MakeBox(name, position, size);
    auto m = std::make_shared<Material>(name, std::make_shared<Shader>("Unlit", 2000));
    m->SetColor(color);
    r->SetSharedMaterial(m);
    return r;
  }

  static std::vector<char> Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Covers x and z from -20 to 20. The rectangle's second axis is world z.
  const Rect area_{-20, -20, 40, 40};
};

TEST_F(TopDownTest, DrawsFootprintsInTheirColoursOverTheBackgroundAndRepeatsByteForByte) {
  // The roof is at y = 4 and the road's top at 0.05, so where the two overlap at (10, 10) the
  // house has to win.
  Painted("house", {10, 2, 10}, {4, 4, 4}, Color::red);
  Painted("road", {10, 0, 10}, {20, 0.1f, 2}, Color::grey);  // below the roof: covered there
  Painted("car", {-10, 0.75f, -5}, {2, 1.5f, 4}, Color::blue);
  GameObject* lamp = GameObject::Create("lamp");
  lamp->transform().SetPosition({0, 5, 15});
  lamp->AddComponent<Light>()->SetColor(Color::yellow);
  Camera* cam = MakeCamera("player camera", {-15, 10, 0}, {30, 90, 0});
  cam->gameObject().SetTag("MainCamera");
  Frame();

  TopDownOptions options;
  options.pixelsPerMetre = 4;
  options.background = Color::black;
  options.labels.push_back({{-18, 0, 18}, "Police 3", Color::white, 1});
  const TopDownImage image = RenderTopDown(device(), area_, options);
  // The area is 40 m wide and each metre takes 4 pixels, which makes 160.
  ASSERT_EQ(image.width, 160);
  ASSERT_EQ(image.height, 160);
  // +X to the right, +Z up: (x, z) lands at ((x + 20) * 4, (20 - z) * 4).
  EXPECT_EQ(image.At(120, 40), (Color32{255, 0, 0, 255}));   // the house's roof
  EXPECT_EQ(image.At(40, 100), (Color32{0, 0, 255, 255}));   // the car
  // Pixel 88 is x = 2. The road runs from x = 0 to 20 and the house only from 8 to 12, so the road
  // is in the open here.
  EXPECT_EQ(image.At(88, 40), Color32::FromColor(Color::grey));  // the road beside the house
  EXPECT_EQ(image.At(150, 150), (Color32{0, 0, 0, 255}));    // background
  EXPECT_EQ(image.At(80, 20), Color32::FromColor(Color::yellow));  // the lamp
  // The camera stands at (-15, 0), which is pixel (20, 80), and its yaw of 90 degrees faces +X.
  // Pixel 28 is therefore 2 m in front and pixel 12 is 2 m behind.
  EXPECT_NE(image.At(28, 80), (Color32{0, 0, 0, 255}));  // the camera's wedge, 2 m ahead of it
  EXPECT_EQ(image.At(12, 80), (Color32{0, 0, 0, 255}));  // nothing behind it
  int lit = 0;
  // The label's position (-18, 18) lands at pixel (8, 8), where this search window starts.
  // Counting lit pixels avoids tying the test to the exact glyph shapes.
  for (int y = 8; y < 24; ++y) {
    for (int x = 8; x < 60; ++x) lit += image.At(x, y) != Color32{0, 0, 0, 255};
  }
  EXPECT_GT(lit, 20);  // the label's glyphs

  const auto dir = std::filesystem::temp_directory_path() / "bc-render-topdown";
  std::filesystem::create_directories(dir);
  options.path = dir / "a.png";
  ASSERT_TRUE(DrawTopDown(device(), area_, options));
  options.path = dir / "b.png";
  ASSERT_TRUE(DrawTopDown(device(), area_, options));
  const std::vector<char> a = Read(dir / "a.png"), b = Read(dir / "b.png");
  EXPECT_GT(a.size(), 8u);
  EXPECT_EQ(a, b);
  // A PNG file starts with an eight-byte signature whose second to fourth bytes are these letters.
  EXPECT_EQ(std::string(a.begin() + 1, a.begin() + 4), "PNG");
  std::filesystem::remove_all(dir);
}

TEST_F(TopDownTest, MasksLayersAndRefusesPicturesThatCannotBeMade) {
  MeshRenderer* hidden = Painted("hidden", {0, 0, 0}, {4, 1, 4}, Color::red);
  hidden->gameObject().SetLayer(5);
  TopDownOptions options;
  // Clears bit 5 and leaves all the others set, so only the hidden box's layer is left out.
  options.cullingMask = ~(1 << 5);
  options.background = Color::black;
  EXPECT_EQ(RenderTopDown(device(), area_, options).At(20, 20), (Color32{0, 0, 0, 255}));

  struct Case {
    Rect area;
    float ppm;
  };
  // The first case would need 3000 * 4 = 12000 pixels across. The others have no width, a scale of
  // zero and a negative scale. Each gives an empty image and logs one error.
  for (const Case& c : {Case{{0, 0, 3000, 10}, 4.0f}, Case{{0, 0, 0, 10}, 1.0f}, Case{{0, 0, 10, 10}, 0.0f},
                        Case{{0, 0, 10, 10}, -1.0f}}) {
    options.pixelsPerMetre = c.ppm;
    EXPECT_EQ(RenderTopDown(device(), c.area, options).width, 0);
  }
  EXPECT_EQ(device().log().Count(LogLevel::Error), 4u);
  options.pixelsPerMetre = 1;
  // The picture itself can be made this time, but the file cannot be written because its directory
  // does not exist.
  options.path = "/nonexistent-dir/x.png";
  EXPECT_FALSE(DrawTopDown(device(), area_, options));
}

}  // namespace
}  // namespace render_test
