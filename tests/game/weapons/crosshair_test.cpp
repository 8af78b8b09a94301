// The HUD crosshair: hidden at size 0 in first person only, spread by its size, moved by the
// look.

#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/players/qek_game_settings.h"
#include "game/weapons/crosshair.h"
#include "tests/game/weapons/weapons_arena.h"

namespace weapons_test {
namespace {

using engine::Vector2;
using engine::ui::Image;
using engine::ui::RectOf;

// Builds a crosshair by hand, a root with a move node and four image marks under it, then calls
// DisplayCrosshair and MoveCrosshairTo and reads back what they did to the nodes. The test
// advances no frame, so each expectation must hold as soon as the call returns. The third-person
// flag lives in settings reached through a static getter, so it is written again before each
// display call whose result depends on it.
class CrosshairTest : public ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    GameObject* root = GameObject::Create("Crosshair");
    crosshair = root->AddComponent<game::Crosshair>();
    crosshair->crosshairRoot = &RectOf(*root);
    GameObject* move = ModelChild(*root, "MoveRoot");
    crosshair->crosshairMoveRoot = &RectOf(*move);
    crosshair->crosshairLeft = ModelChild(*move, "Left")->AddComponent<Image>();
    crosshair->crosshairRight = ModelChild(*move, "Right")->AddComponent<Image>();
    crosshair->crosshairUp = ModelChild(*move, "Up")->AddComponent<Image>();
    crosshair->crosshairDown = ModelChild(*move, "Down")->AddComponent<Image>();
  }
  static GameObject* ModelChild(GameObject& parent, const char* name) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetParent(&parent.transform(), false);
    return go;
  }
  // The order left, right, up, down pairs with the expected positions in the test; changing one
  // without the other breaks the checks.
  Image* Marks(int i) {
    Image* marks[] = {crosshair->crosshairLeft.get(), crosshair->crosshairRight.get(), crosshair->crosshairUp.get(),
                      crosshair->crosshairDown.get()};
    return marks[i];
  }
  game::Crosshair* crosshair = nullptr;
};

TEST_F(CrosshairTest, SizeZeroHidesOnlyInFirstPersonAndASizeSpreadsTheMarks) {
  game::Qek_GameSettings::Get().isThirdPersonActive = false;
  crosshair->DisplayCrosshair(0.0f);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Marks(i)->enabled()) << i;
  // The marks are off from the previous call, so finding them on shows that size 0 switches them
  // on in third person and does not just leave them alone.
  game::Qek_GameSettings::Get().isThirdPersonActive = true;
  crosshair->DisplayCrosshair(0.0f);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Marks(i)->enabled()) << i;
  game::Qek_GameSettings::Get().isThirdPersonActive = false;
  crosshair->DisplayCrosshair(10.0f);
  // Offsets for size 10 in the order of Marks: the left mark stands at x = 10 and the right one at
  // x = -10.
  const Vector2 at[] = {{10, 0}, {-10, 0}, {0, 10}, {0, -10}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Marks(i)->enabled()) << i;
    EXPECT_EQ(RectOf(Marks(i)->gameObject()).anchoredPosition(), at[i]) << i;
  }
  // The look moves the parent of the marks, so their own spread of 10 is not part of this value.
  crosshair->MoveCrosshairTo({120, -40, 0});
  EXPECT_EQ(crosshair->crosshairMoveRoot->anchoredPosition3D(), (engine::Vector3{120, -40, 0}));
}

}  // namespace
}  // namespace weapons_test
