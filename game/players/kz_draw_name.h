#pragma once
// kz_DrawName: the name tag above a player or the bot. At its start it puts a copy of the tag
// template into the match HUD's world canvas; every frame the tag faces the rendering camera,
// grows with the distance (0.15 at 10 m up to 1.2 from 80 m on), floats 2.15 to 3.2 m above
// the target, hides beyond 150 m and shows the name and the health bar. A police viewer sees
// a mark over every gangster. The tag goes with the component (disable or destruction); on
// the owner's copy of a human player it hides when the local player dies.

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "game/match/kz_net_helper.h"

namespace game {

class HumanPlayer;
class Player;

class kz_DrawName : public kz_NetHelper {
  BC_COMPONENT(kz_DrawName, kz_NetHelper)

 public:
  // Beyond this distance (metres) from the rendering camera the tag hides.
  static constexpr float Thrashold = 150.0f;

  std::string PlayerName;
  // The point the tag floats above.
  engine::Ref<engine::Transform> Target;
  // The tag: a root image (background) with a text, a second image (the health bar) and a
  // child named `Mark` holding the mark image.
  engine::TemplateRef UIPrefab;
  // Offset from Target; its height is recomputed every frame.
  engine::Vector3 OffSet = engine::Vector3::zero;
  engine::Color carBarColor = engine::Color::white;
  engine::Color playerBarColor = engine::Color::white;
  // The tag copy and its parts, from the start step.
  engine::Ref<engine::Transform> m_Transform;
  engine::Ref<engine::GameObject> cacheUI;
  engine::Ref<engine::ui::Text> m_Text;
  engine::Ref<engine::ui::Image> HealthBar;
  engine::Ref<engine::ui::Image> background;
  engine::Ref<engine::ui::Image> mark;
  // Whose tag it is; `human` only for a human player.
  engine::Ref<game::Player> Player;
  engine::Ref<HumanPlayer> human;
  std::string Mark = "Mark";

  const std::string& mockName() const { return mockName_; }
  void SetMockName(std::string name) { mockName_ = std::move(name); }

  // Removes the tag and disables the component, when there is a tag.
  void DestroyUI();
  // Shows or hides the tag object, when there is one.
  void ShowUI(bool show);
  // Switches the bar, the text, the background and (while its object is active) the mark.
  void Show(bool show);
  // The local player died: the tag hides.
  void OnLocalDeath(bool byCar);

  void EnableStep() override;
  void StartStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine UpdateTag();
  // One frame of the tag against the rendering camera.
  void RefreshMark();
  void Place();
  void RemoveTag();

  std::string mockName_;
  bool listening_ = false;
};

}  // namespace game
