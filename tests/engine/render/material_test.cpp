// Materials shared and owned, shaders' defaults, meshes per object and rebuilt in place.

#include <filesystem>
#include <fstream>

#include "engine/core/template.h"
#include "engine/render/material.h"
#include "tests/engine/render/render_fixture.h"

namespace render_test {
namespace {

using MaterialTest = RenderTest;

// Each call builds a separate shader object, so materials made from two calls share equal defaults
// but not the shader itself.
std::shared_ptr<Shader> Standard() {
  MaterialProperties defaults;
  defaults.colors.push_back({"_Color", Color::white});
  defaults.colors.push_back({"_EmissionColor", Color::black});
  defaults.textures.push_back({"_MainTex", "", {0, 0}, {1, 1}, nullptr});
  return std::make_shared<Shader>("Standard", 2000, defaults);
}

TEST_F(MaterialTest, OwnMaterialsAreCopiedOnceWhileSharedWritesReachEveryUser) {
  auto paint = std::make_shared<Material>("Paint", Standard());
  MeshRenderer* a = MakeBox("a", {0, 0, 5});
  MeshRenderer* b = MakeBox("b", {0, 0, 5});
  a->SetSharedMaterial(paint);
  b->SetSharedMaterial(paint);

  paint->SetColor(Color::red);
  EXPECT_EQ(b->sharedMaterial()->color(), Color::red);

  // The first call to material() copies the shared one and puts the copy in the renderer's slot.
  // That is why sharedMaterial() returns the copy from then on, and why later writes to paint pass
  // this renderer by.
  std::shared_ptr<Material> own = a->material();
  EXPECT_EQ(own->name, "Paint (Instance)");
  EXPECT_EQ(a->material(), own);  // copied once
  EXPECT_EQ(a->sharedMaterial(), own);
  own->SetColor(Color::blue);
  EXPECT_EQ(paint->color(), Color::red);
  paint->SetColor(Color::green);  // no longer reaches a
  EXPECT_EQ(a->material()->color(), Color::blue);
  EXPECT_EQ(b->sharedMaterial()->color(), Color::green);

  // Replacing one slot by index keeps the others.
  b->SetSharedMaterials({paint, paint});
  // Both slots name the same material, yet each gets a copy of its own, so a write to one slot
  // cannot show up in the other.
  auto slots = b->materials();
  EXPECT_NE(slots[0], slots[1]);
  slots[1] = std::make_shared<Material>("Glass", Standard());
  // The vector is a local copy, so changing an element has no effect on the renderer until it is
  // handed back here.
  b->SetMaterials(slots);
  // Slot 0 went back in as a copy the renderer already owned, so it is not copied again and its
  // name gains no second suffix. The new material in slot 1 is also taken as it is, without a
  // suffix.
  EXPECT_EQ(b->materials()[0]->name, "Paint (Instance)");
  EXPECT_EQ(b->materials()[1]->name, "Glass");
}

TEST_F(MaterialTest, PropertiesFallBackToShaderDefaultsAndMissingOnesAreHarmless) {
  Material m("Lamp", Standard());
  EXPECT_TRUE(m.HasProperty("_EmissionColor"));
  EXPECT_FALSE(m.HasProperty("_Tint"));
  // The queue comes from the shader until the material sets one of its own.
  EXPECT_EQ(m.renderQueue(), 2000);
  m.SetRenderQueue(3000);
  EXPECT_EQ(m.renderQueue(), 3000);
  m.SetColor("_EmissionColor", Color::yellow);
  EXPECT_EQ(m.GetColor("_EmissionColor"), Color::yellow);
  m.SetTextureOffset("_MainTex", {0.25f, 0.5f});
  m.SetTextureScale("_MainTex", {2, 2});
  EXPECT_EQ(m.mainTextureOffset(), (Vector2{0.25f, 0.5f}));
  EXPECT_EQ(m.mainTextureScale(), (Vector2{2, 2}));
  auto tex = std::make_shared<Texture>("Police", 256, 256);
  m.SetMainTexture(tex);
  EXPECT_EQ(m.mainTexture(), tex);

  // A property that neither the material nor its shader has reads as zero. The read is repeated to
  // show that the warning is given once per missing name and not once per read, since a game may
  // ask every frame.
  EXPECT_EQ(m.GetFloat("_Missing"), 0.0f);
  EXPECT_EQ(m.GetFloat("_Missing"), 0.0f);
  EXPECT_EQ(device().log().Count(LogLevel::Warning), 1u);  // logged once

  // The copy has its own property values, so writing to it leaves the source yellow.
  Material copy(m);
  copy.SetColor("_EmissionColor", Color::black);
  EXPECT_EQ(m.GetColor("_EmissionColor"), Color::yellow);
  Material other("Other", Standard());
  // Values and the render queue are taken over, while the target keeps its own name.
  other.CopyPropertiesFromMaterial(m);
  EXPECT_EQ(other.name, "Other");
  EXPECT_EQ(other.GetColor("_EmissionColor"), Color::yellow);
  EXPECT_EQ(other.renderQueue(), 3000);
}

TEST(MaterialFileTest, FilesGiveSharedMaterialsWithShaderDefaultsAndMeshesPerDevice) {
  const auto dir = std::filesystem::temp_directory_path() / "bc-render-materials";
  // A run that was cut short may have left files here, and they would be loaded along with the new
  // ones.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "resources");
  // The file's stem is the name that lookups use: the Night material below refers to this shader
  // as Sky. Night sets only the thickness, so its queue of 1000 and its tint have to come from
  // here.
  std::ofstream(dir / "resources" / "Sky.json")
      << R"({"$type":"Shader","renderQueue":1000,"properties":{"floats":[{"name":"_AtmosphereThickness","value":1.0}],)"
      << R"("colors":[{"name":"_Tint","value":{"r":0.5,"g":0.5,"b":0.5,"a":1}}]}})";
  std::ofstream(dir / "resources" / "Ramp.json")
      << R"({"$type":"Mesh","vertices":[{"x":0,"y":0,"z":0},{"x":4,"y":1,"z":2},{"x":4,"y":0,"z":0}],)"
      << R"("submeshes":[[0,1,2]]})";
  std::ofstream(dir / "resources" / "Night.json")
      << R"({"$type":"Material","shader":"Sky","properties":{"floats":[{"name":"_AtmosphereThickness","value":0.3}]}})";
  DeviceSettings settings;
  settings.contentDir = dir;
  // Both devices read the same directory, so any difference between them later comes from what
  // each holds in memory.
  Device one(settings, RenderContent());
  Device two(settings, RenderContent());
  {
    Device::Scope scope(one);
    std::shared_ptr<Material> night = Material::Find("Night");
    ASSERT_NE(night, nullptr);
    EXPECT_EQ(night->name, "Night");
    EXPECT_EQ(night->renderQueue(), 1000);
    EXPECT_FLOAT_EQ(night->GetFloat("_AtmosphereThickness"), 0.3f);
    EXPECT_EQ(night->GetColor("_Tint"), (Color{0.5f, 0.5f, 0.5f, 1}));
    // This writes to the one copy that the device hands out, so a second lookup returns the same
    // pointer with the new tint. The other device must still see the grey from the file.
    night->SetColor("_Tint", Color::red);
    EXPECT_EQ(Material::Find("Night"), night);
    // The content's device set-up installed the resolvers.
    EXPECT_EQ(AssetRef<Material>("Night").get(), night.get());  // records name the shared copy
    std::shared_ptr<Mesh> ramp = Mesh::Find("Ramp");
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->triangles(), (std::vector<int>{0, 1, 2}));
    // The file gives no bounds, so they are worked out from the vertices: the largest x, y and z
    // are 4, 1 and 2.
    EXPECT_EQ(ramp->bounds().max(), (Vector3{4, 1, 2}));
  }
  {
    Device::Scope scope(two);
    EXPECT_EQ(Material::Find("Night")->GetColor("_Tint"), (Color{0.5f, 0.5f, 0.5f, 1}));
  }
  std::filesystem::remove_all(dir);
}

TEST_F(MaterialTest, DentingOneObjectsMeshLeavesItsCopyUntouched) {
  MeshRenderer* car = MakeBox("car", {0, 0, 5});
  // Instantiating copies the object and its components, but both filters go on pointing at one
  // mesh.
  GameObject* copy = Instantiate(car->gameObject());
  auto* filterA = car->GetComponent<MeshFilter>();
  auto* filterB = copy->GetComponent<MeshFilter>();
  EXPECT_EQ(filterA->sharedMesh(), filterB->sharedMesh());

  // As with materials, the first call to mesh() makes the copy and later calls return it. The
  // shared mesh stays as it was for the other users.
  std::shared_ptr<Mesh> dented = filterA->mesh();
  EXPECT_EQ(filterA->mesh(), dented);  // one copy
  EXPECT_EQ(dented->name, "Cube Instance");
  auto vertices = dented->vertices();
  vertices[0] = {-0.3f, -0.3f, -0.3f};
  // The edited vector is a local copy, so the mesh changes only when it is set again.
  dented->SetVertices(vertices);
  EXPECT_EQ(filterB->sharedMesh()->vertices()[0], (Vector3{-0.5f, -0.5f, -0.5f}));
  EXPECT_EQ(cube_->vertices()[0], (Vector3{-0.5f, -0.5f, -0.5f}));
  // The second object gets its own copy on first use, made from the undented cube.
  EXPECT_NE(filterB->mesh(), dented);
}

TEST(MeshTest, ASkidMeshRebuildsInPlaceWithCountsAndBounds) {
  constexpr int kQuads = 1024;
  Mesh mesh("Skidmarks");
  // Each quad takes four vertices and six indices, so 1024 quads need 4096 vertices and 6144
  // indices. The vectors are sized once and refilled in each frame.
  std::vector<Vector3> vertices(4 * kQuads), normals(4 * kQuads, Vector3::up);
  std::vector<Vector4> tangents(4 * kQuads, Vector4{1, 0, 0, 1});
  std::vector<Color> colors(4 * kQuads, Color::black);
  std::vector<Vector2> uv(4 * kQuads);
  std::vector<int> triangles(6 * kQuads);
  for (int frame = 0; frame < 3; ++frame) {
    for (int q = 0; q < kQuads; ++q) {
      // The whole strip moves one metre per frame, so bounds kept from the last frame would be
      // wrong. In frame 2 it runs from z = 2 to z = 1026.
      const float z = static_cast<float>(q + frame);
      const int v = 4 * q;
      vertices[v] = {-0.1f, 0.02f, z};
      vertices[v + 1] = {0.1f, 0.02f, z};
      vertices[v + 2] = {-0.1f, 0.02f, z + 1};
      vertices[v + 3] = {0.1f, 0.02f, z + 1};
      const int t = 6 * q;
      // The corners are ordered so that both triangles of a quad face up, in line with the
      // normals. For the first, the edge along +Z crossed with the edge along +X points to +Y.
      triangles[t] = v, triangles[t + 1] = v + 2, triangles[t + 2] = v + 1;
      triangles[t + 3] = v + 2, triangles[t + 4] = v + 3, triangles[t + 5] = v + 1;
    }
    // Taken before Clear, since the point is that Clear and SetVertices keep using the same
    // allocation. In frame 0 the mesh is still empty and there is nothing to compare.
    const Vector3* before = mesh.vertices().data();
    mesh.Clear();
    // Vertices go in first because attributes and triangles are checked against the vertex count
    // and refused if they do not fit.
    mesh.SetVertices(vertices);
    mesh.SetNormals(normals);
    mesh.SetTangents(tangents);
    mesh.SetTriangles(triangles);
    mesh.SetColors(colors);
    mesh.SetUV(uv);
    if (frame > 0) {
      EXPECT_EQ(mesh.vertices().data(), before);  // the same storage again
    }
    EXPECT_EQ(mesh.vertexCount(), 4 * kQuads);
    EXPECT_EQ(mesh.triangles().size(), std::size_t{6 * kQuads});
    EXPECT_EQ(mesh.colors().size(), std::size_t{4 * kQuads});
    EXPECT_EQ(mesh.bounds().min(), (Vector3{-0.1f, 0.02f, static_cast<float>(frame)}));
    EXPECT_EQ(mesh.bounds().max(), (Vector3{0.1f, 0.02f, static_cast<float>(kQuads + frame)}));
  }
}

TEST(MeshTest, RefusesAttributesAndTrianglesThatDoNotFitTheVertices) {
  Device device({}, RenderContent());
  // Refused calls are logged to the current device, so one has to be in scope for the count below.
  Device::Scope scope(device);
  Mesh mesh("m");
  mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
  mesh.SetTriangles({0, 1, 2});
  mesh.SetNormals({{0, 0, 1}});       // one for three vertices
  mesh.SetTriangles({0, 1, 5});       // past the vertices
  mesh.SetTriangles({0, 1});          // not whole triangles
  mesh.SetVertices({{0, 0, 0}});      // its triangles would dangle
  // Each of the four bad calls logs one error and changes nothing, so the mesh still has its first
  // three vertices and its one triangle.
  EXPECT_EQ(device.log().Count(LogLevel::Error), 4u);
  EXPECT_TRUE(mesh.normals().empty());
  EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(mesh.vertexCount(), 3);
  mesh.RecalculateNormals();
  // The normal follows the winding: the edge (0, 1, 0) crossed with the edge (1, 0, 0) gives (0,
  // 0, -1).
  EXPECT_EQ(mesh.normals()[0], (Vector3{0, 0, -1}));
}

}  // namespace
}  // namespace render_test

namespace render_test {
namespace {

TEST_F(MaterialTest, RendererBoundsFollowTheirObjectSpriteAndRootBone) {
  MeshRenderer* box = MakeBox("box", {1, 2, 3}, {2, 4, 6});
  box->transform().SetEulerAngles({0, 90, 0});  // turns the 2 x 6 footprint into 6 x 2
  EXPECT_EQ(box->bounds().center, (Vector3{1, 2, 3}));
  EXPECT_EQ(box->bounds().size(), (Vector3{6, 4, 2}));

  GameObject* flag = GameObject::Create("flag");
  flag->transform().SetPosition({0, 1, 0});
  auto* sprite = flag->AddComponent<SpriteRenderer>();
  // Without a sprite there is nothing to measure, so the size is zero.
  EXPECT_EQ(sprite->bounds().size(), Vector3::zero);
  sprite->SetSprite(std::make_shared<Sprite>("Flag", Rect{0, 0, 200, 100}, Vector2{0, 0}));
  EXPECT_EQ(sprite->bounds().min(), (Vector3{0, 1, 0}));
  // The sprite is 200 by 100 pixels and shows at 100 pixels per unit, so it is 2 by 1 units. With
  // the pivot at its lower left corner it spreads right and up from the object at (0, 1, 0).
  EXPECT_EQ(sprite->bounds().max(), (Vector3{2, 2, 0}));

  GameObject* body = GameObject::Create("body");
  GameObject* hips = GameObject::Create("hips");
  hips->transform().SetParent(&body->transform());
  hips->transform().SetLocalPosition({0, 1, 0});
  auto* skin = body->AddComponent<SkinnedMeshRenderer>();
  skin->SetLocalBounds(Bounds(Vector3::zero, {1, 2, 1}));
  // With no root bone the local bounds are placed by the object itself, which is at the origin.
  // Once the hips are the root, the same bounds move up by one.
  EXPECT_EQ(skin->bounds().center, Vector3::zero);
  skin->SetRootBone(&hips->transform());
  skin->SetBones({&hips->transform()});
  EXPECT_EQ(skin->bounds().center, (Vector3{0, 1, 0}));
  GameObject* copy = Instantiate(*body);
  auto* copied = copy->GetComponent<SkinnedMeshRenderer>();
  EXPECT_EQ(copied->rootBone().get(), copy->transform().GetChild(0));  // re-pointed into the copy
  EXPECT_EQ(copied->bones()[0].get(), copy->transform().GetChild(0));
}

}  // namespace
}  // namespace render_test
