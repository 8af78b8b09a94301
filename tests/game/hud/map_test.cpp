// The HUD's maps on a 400 px window over a 1024 px picture: projection through the calibration
// points, zoom steps and their animation in real time, panning, the speed zoom, the refresh of
// the arrow and the markers, the full map over a stopped game, and the markers themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/curve.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "game/foundation/audio_settings.h"
#include "game/foundation/game_data.h"
#include "game/hud/brisk_korvane_minimap_controller.h"
#include "tests/game/hud/map_fixture.h"

namespace hud_map_test {
namespace {

namespace fs = std::filesystem;
using engine::Color;
using engine::Vector2;
using game::MapProjectable;
using MapType = InteractiveMap::MapType;

// Drives InteractiveMap and MapProjectable on a simulated device: a typical test builds a rig with
// BuildMap, changes the map, the player or the clock, steps frames and reads the transforms back.
// The rig's picture shows 1000 m as 1024 px with world (0, 0, 100) in its middle, so a metre is
// 1.024 px and the expected positions follow from that. Markers reach a map through Project and
// are found again with FindProjection. Order matters: zoom and pan calls change the map's own
// state, and the picture, arrow and markers follow in a later frame step.
constexpr double kFrame = 1.0 / 60.0;

class MapTest : public foundation_test::DeviceTest {
 protected:
  MapTest() : DeviceTest(hud_test::CanvasContent(), MapResources("hud-map")) { game::GameData::Init(); }
  // This body runs before the base destructor, so contentDir_ can still be read here.
  ~MapTest() override { fs::remove_all(contentDir_); }

  engine::Time& Clock() { return device().time(); }
  std::size_t Errors() const { return device_->log().Count(engine::LogLevel::Error); }
  std::size_t Warnings() const { return device_->log().Count(engine::LogLevel::Warning); }
  static Vector2 LocalXY(const engine::Transform& t) { return {t.localPosition().x, t.localPosition().y}; }
  // Steps `frames` frames while the minimap's target moves 1 m east before each; counts the
  // frames after which the picture stands where that frame's position puts it (a refresh ran).
  int FramesFollowed(const MapRig& rig, int frames) {
    // The target moves 1.024 px times the zoom between two frames, far more than the 1e-3
    // tolerance, so a frame without a refresh leaves the picture visibly behind and is not
    // counted. The picture moves against the target, hence the minus sign.
    int followed = 0;
    for (int i = 0; i < frames; ++i) {
      rig.player->transform().SetPosition({static_cast<float>(i), 0, 100});
      Frames(1, kFrame);
      const float x = -rig.map->CalculateScreenPosition(rig.player->transform().position()).x * rig.map->zoom;
      if (std::abs(rig.picture->transform().localPosition().x - x) < 1e-3f) ++followed;
    }
    return followed;
  }
};

void ExpectNear(Vector2 actual, Vector2 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// --- Projection ----------------------------------------------------------------------------------

TEST_F(MapTest, ProjectionIsLinearOnBothAxesWhateverTheCalibrationHeight) {
  // Worked from the scale of 1.024 px per metre: x = 250 gives 256, and z = -150 gives (-150 -
  // 100) x 1.024 = -256. The height of 40 in the last row must not enter the result.
  const struct {
    Vector3 world;
    Vector2 map;
  } cases[] = {{{-500, 0, -400}, {-512, -512}},
               {{500, 0, 600}, {512, 512}},
               {{0, 0, 100}, {0, 0}},
               {{600, 0, 100}, {614.4f, 0}},  // east of the map's edge, not folded back
               {{250, 40, -150}, {256, -256}}};
  // The same table has to hold with the calibration points on the ground and 30 m up, which shows
  // that x and z alone are used for the projection.
  for (const float height : {0.0f, 30.0f}) {
    const MapRig rig = BuildMap(MapType::STATIC, 400.0f, height);
    for (const auto& c : cases) {
      ExpectNear(rig.map->CalculateScreenPosition(c.world), c.map, 1e-3f,
                 "height " + std::to_string(height) + " x " + std::to_string(c.world.x));
    }
  }
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(MapTest, ACalibrationWithoutSpanLogsOnceAndGivesTheCorner) {
  GameObject* canvas = GameObject::Create("Canvas");
  GameObject* window = content::Child("Map", canvas);
  // The window stays inactive until both calibration pairs are set, because the map checks them
  // when it is activated; the single error is expected right after SetActive(true).
  window->SetActive(false);
  auto* map = window->AddComponent<InteractiveMap>();
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  a->transform().SetPosition({100, 0, -400});
  b->transform().SetPosition({100, 0, 600});  // same x: no span across
  GameObject* spotA = content::Child("SpotA", window);
  GameObject* spotB = content::Child("SpotB", window);
  content::Place(*spotA, {0.5f, 0.5f}, {-512, -512}, {8, 8});
  content::Place(*spotB, {0.5f, 0.5f}, {512, 512}, {8, 8});
  map->bottomLeft = {&a->transform(), &engine::ui::RectOf(*spotA)};
  map->topRight = {&b->transform(), &engine::ui::RectOf(*spotB)};
  window->SetActive(true);
  EXPECT_EQ(Errors(), 1u);
  for (const Vector3 p : {Vector3{0, 0, 0}, Vector3{300, 5, 900}}) {
    const Vector2 s = map->CalculateScreenPosition(p);
    // A span of zero would be a division by zero in a plain linear mapping, and an infinite or NaN
    // position would spread into the transforms.
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
    // Both axes fall back, though x alone lacks a span: z = 0 would otherwise give y = -102.4. The
    // corner takes its x from the second spot and its y from the first.
    ExpectNear(s, {512, -512}, 1e-4f, "corner");
  }
  // The error belongs to the activation, so stepping the map must not log it again frame after
  // frame.
  Frames(3, kFrame);
  EXPECT_EQ(Errors(), 1u);
}

// --- Zoom ----------------------------------------------------------------------------------------------

TEST_F(MapTest, ZoomStepsStayWithinTheirPowers) {
  const MapRig rig = BuildMap(MapType::STATIC);
  InteractiveMap& map = *rig.map;
  // The power is already 0, the lowest, so this step has to leave both the power and the target as
  // they are.
  map.ZoomOut();
  EXPECT_EQ(map.zoomPow, 0);
  EXPECT_FLOAT_EQ(map.targetZoom, 1.0f);
  Frames(20, kFrame);
  EXPECT_FLOAT_EQ(map.zoom, 1.0f);

  map.maxZoomFactor = 3;
  // Five steps against a highest power of 3 stop at 2^3 = 8. ZoomIn reads the new limit at once,
  // without the map being enabled again.
  for (int i = 0; i < 5; ++i) map.ZoomIn();
  EXPECT_EQ(map.zoomPow, 3);
  EXPECT_FLOAT_EQ(map.targetZoom, 8.0f);
  // Twenty frames are a third of a second, longer than the 0.2 s animation, so the zoom has landed
  // and exact values can be compared.
  Frames(20, kFrame);
  EXPECT_FLOAT_EQ(map.zoom, 8.0f);
  // The legend's zoom is the inverse of the map's, 1 / 8, which lets legend items keep their size
  // on screen while the picture grows.
  EXPECT_FLOAT_EQ(map.legendZoom, 0.125f);
  EXPECT_FLOAT_EQ(map.mapScale.x, 8.0f);
  EXPECT_FLOAT_EQ(map.legendScale.y, 0.125f);
}

TEST_F(MapTest, AZoomStepAnimatesOnRealTimeAtAnyTimeScale) {
  // The second pass runs with game time stopped; an animation fed by scaled time would stay at 1
  // and use up the 30 frames.
  for (const double scale : {1.0, 0.0}) {
    const MapRig rig = BuildMap(MapType::STATIC);
    Clock().SetTimeScale(scale);
    float previous = rig.map->zoom;
    rig.map->ZoomIn();
    int frames = 0;
    bool rising = true;
    // The comparison is exact on purpose: the last step must land on 2 itself. An animation that
    // only came close would run on to 30 frames and fail the upper limit below.
    while (frames < 30 && rig.map->zoom != 2.0f) {
      Frames(1, kFrame);
      ++frames;
      rising = rising && rig.map->zoom >= previous;
      previous = rig.map->zoom;
    }
    EXPECT_FLOAT_EQ(rig.map->zoom, 2.0f) << scale;
    EXPECT_LE(frames, 12 + 3) << scale;  // 0.2 s at 60 frames, and three frames
    EXPECT_GE(frames, 12) << scale;
    EXPECT_TRUE(rising) << scale;
    // Switches this pass's map off and restores the time scale before the next pass builds another
    // rig on the same device.
    rig.map->gameObject().SetActive(false);
    Clock().SetTimeScale(1.0);
  }
}

TEST_F(MapTest, ASecondStepMidwayReplacesTheRunningAnimation) {
  const MapRig rig = BuildMap(MapType::STATIC);
  InteractiveMap& map = *rig.map;
  map.ZoomIn();
  // Six frames are 0.1 s, about half of the animation, so the zoom lies strictly between 1 and 2
  // when the second step comes.
  Frames(6, kFrame);
  const float midway = map.zoom;
  EXPECT_GT(midway, 1.0f);
  EXPECT_LT(midway, 2.0f);
  map.ZoomIn();
  // One animation from where the first stopped: it rises steadily to 4 and stays there.
  std::vector<float> seen;
  for (int i = 0; i < 30; ++i) {
    Frames(1, kFrame);
    seen.push_back(map.zoom);
  }
  // If the first animation were still running towards 2 beside the new one, the two would write
  // the zoom in turn and it would drop at some frame.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]) << i;
  EXPECT_GE(seen[0], midway);
  // The seventh frame is about 0.117 s into the second animation, which gets its full 0.2 s rather
  // than what was left of the first.
  EXPECT_LT(seen[6], 4.0f);
  EXPECT_FLOAT_EQ(seen.back(), 4.0f);
}

TEST_F(MapTest, AZoomWithoutLengthLandsInItsFirstStep) {
  const MapRig rig = BuildMap(MapType::STATIC);
  // With a length of zero, elapsed time over length has no usable value, so the zoom has to go
  // straight to its target; the legend's inverse must stay finite as well.
  rig.map->zoomTime = 0.0f;
  rig.map->ZoomIn();
  Frames(1, kFrame);  // the animation waits one frame before its first step
  Frames(1, kFrame);
  EXPECT_FLOAT_EQ(rig.map->zoom, 2.0f);
  EXPECT_TRUE(std::isfinite(rig.map->legendZoom));
}

// --- Pan -----------------------------------------------------------------------------------------------

TEST_F(MapTest, DragsPanByTheirLengthOverTheZoomUpToTheClamp) {
  const MapRig rig = BuildMap(MapType::STATIC);
  InteractiveMap& map = *rig.map;
  rig.player->transform().SetPosition({0, 0, 100});  // the middle of the map
  Frames(1, kFrame);                                  // opens centred on the player
  ExpectNear(map.offset, {0, 0}, 1e-4f, "centred");
  map.SetZoomFactor(2.0f);
  auto* trigger = map.gameObject().AddComponent<engine::ui::EventTrigger>();
  // Wires the map the way a HUD does, through an event trigger, so the drags below pass through
  // the trigger's dispatch before they reach OnDrag.
  trigger->Add(engine::ui::EventTriggerType::Drag, [&map](engine::ui::PointerEventData* data) { map.OnDrag(data); });
  engine::ui::PointerEventData drag;
  drag.delta = {100, 0};
  trigger->OnDrag(drag);
  // The offset is kept in unzoomed picture units: 100 px of finger travel at zoom 2 is 50.
  // Multiplied by the zoom again, the picture moves the same 100 px as the finger.
  ExpectNear(map.offset, {50, 0}, 1e-4f, "one drag");
  Frames(1, kFrame);
  ExpectNear(LocalXY(rig.picture->transform()), {100, 0}, 1e-3f, "the picture moves by zoom x offset");
  drag.delta = {0, 3000};
  for (int i = 0; i < 3; ++i) trigger->OnDrag(drag);
  // The length of the offset is limited, not its two axes one by one: with x still at 50, a limit
  // of 200 on y alone would give a length of about 206. The 200 equals half of the 400 px window.
  EXPECT_NEAR(map.offset.magnitude(), 200.0f, 1e-3f);
}

// --- Speed zoom ---------------------------------------------------------------------------------------

TEST_F(MapTest, AMinimapZoomsOutWithItsTargetsSpeed) {
  MapRig rig = BuildMap(MapType::DYNAMIC);
  InteractiveMap& map = *rig.map;
  map.dynamicZoomFactor = true;
  map.maxZoomFactor = 3;
  // Unlike ZoomIn, the speed zoom takes its highest power when the map is enabled, so the map is
  // switched off and on after the change.
  map.gameObject().SetActive(false);
  map.gameObject().SetActive(true);  // the new highest power takes effect at enable
  auto* body = rig.player->AddComponent<engine::physics::Rigidbody>();
  // Without gravity and drag the body's speed is just what the test sets, with no fall adding to
  // it.
  body->SetUseGravity(false);
  body->SetDrag(0.0f);

  // Starts far from the default zoom, so that reaching it shows the map easing back for a target
  // at rest.
  map.SetZoomFactor(6.0f);
  Frames(120, kFrame);
  EXPECT_NEAR(map.zoom, map.defaultZoom, 0.05f) << "standing";

  // The highest zoom is 2^3 = 8 and the zoom at rest is 1; 4.5 at 100 km/h is the midpoint of the
  // two.
  const struct {
    float kmh;
    float zoom;
  } cases[] = {{250.0f, 8.0f}, {100.0f, 4.5f}, {0.0f, 1.0f}};
  for (const auto& c : cases) {
    for (int i = 0; i < 120; ++i) {
      // Set anew before each frame, so the speed holds through the two seconds; dividing by 3.6
      // turns km/h into m/s, for example 250 into about 69.4.
      body->SetVelocity({c.kmh / 3.6f, 0, 0});
      Frames(1, kFrame);
    }
    // The zoom approaches its target gradually, hence the tolerance, while the target itself
    // follows from the speed directly.
    EXPECT_NEAR(map.zoom, c.zoom, 0.05f) << c.kmh;
    EXPECT_FLOAT_EQ(map.targetZoom, c.zoom) << c.kmh;
  }
}

// --- Refresh -----------------------------------------------------------------------------------------

TEST_F(MapTest, TheArrowFollowsTheTargetOnBothKindsOfMap) {
  for (const MapType type : {MapType::STATIC, MapType::DYNAMIC}) {
    MapRig rig = BuildMap(type);
    rig.map->rotationOffset = {0, 15, 0};
    rig.player->transform().SetPosition({250, 0, 350});  // map (256, 256)
    rig.player->transform().SetEulerAngles({0, 30, 0});
    // This frame comes before the zoom change so that the static map opens, and centres on the
    // player, at its first zoom.
    Frames(1, kFrame);
    rig.map->SetZoomFactor(2.0f);
    Frames(1, kFrame);
    // The heading of 30 plus the offset of 15 turns the arrow by -45 degrees, read back as 315.
    // The sign flips because a world heading grows clockwise seen from above and a UI angle
    // counter-clockwise.
    EXPECT_NEAR(rig.arrow->transform().localEulerAngles().z, 360.0f - 45.0f, 1e-2f);
    if (type == MapType::STATIC) {
      // Opened centred on the player: the picture is moved so that he stands in the middle.
      ExpectNear(LocalXY(rig.picture->transform()), {-512, -512}, 1e-2f, "static picture");
      ExpectNear(LocalXY(rig.arrow->transform()), {0, 0}, 1e-2f, "static arrow");
    } else {
      ExpectNear(LocalXY(rig.picture->transform()), {-512, -512}, 1e-2f, "dynamic picture");
    }
    // The centre is in unzoomed picture units, (250, 250) m from the middle times 1.024, whereas
    // the picture's own position above carries the zoom of 2: -256 x 2 = -512.
    ExpectNear(rig.map->mapLocalCenter, {256, 256}, 1e-2f, "centre");
    // Half of the 400 px window, the distance from its centre to its edge.
    EXPECT_FLOAT_EQ(rig.map->mapSize, 200.0f);
    rig.map->gameObject().SetActive(false);
  }
}

TEST_F(MapTest, MarkersKeepTheirScreenSizeTurnAndHoldOnTheRim) {
  MapRig rig = BuildMap(MapType::DYNAMIC);
  InteractiveMap& map = *rig.map;
  map.markerScaleFactor = 1.5f;
  rig.player->transform().SetPosition({0, 0, 100});  // map (0, 0)
  MapProjectable* plain = AddMarker("Plain", {100, 0, 100}, map);
  plain->markerScale = 2.0f;
  MapProjectable* turning = AddMarker("Turning", {0, 0, 200}, map);
  turning->calculateRotation = true;
  turning->rotationOffset = 10.0f;
  turning->transform().SetEulerAngles({0, 80, 0});
  MapProjectable* held = AddMarker("Held", {0, 0, 2100}, map);  // 2 km north of the player
  held->holdInMap = true;
  // The held marker is projected first on purpose: it can then be the last sibling below only if
  // the map moves it there, above the others.
  for (MapProjectable* m : {held, plain, turning}) m->Project();
  ASSERT_EQ(map.mapProjectables.size(), 3u);

  map.SetZoomFactor(4.0f);
  Frames(1, kFrame);
  const engine::Transform& p = map.FindProjection(*plain)->marker->transform();
  // The position stays in picture units, 100 x 1.024, at zoom 4 too; only the marker's scale is
  // divided by the zoom, here 1.5 x 2 / 4 = 0.75, to keep its size on screen.
  ExpectNear(LocalXY(p), {102.4f, 0}, 1e-3f, "plain marker");
  EXPECT_NEAR(p.localScale().x, 1.5f * 2.0f / 4.0f, 1e-5f);
  EXPECT_NEAR(p.localEulerAngles().z, 0.0f, 1e-3f);

  const engine::Transform& t = map.FindProjection(*turning)->marker->transform();
  // The object's heading of 80 plus the marker's own offset of 10 gives -90 degrees, read back as
  // 270. The plain marker above, which did not ask for rotation, stays at 0.
  EXPECT_NEAR(t.localEulerAngles().z, 360.0f - 90.0f, 1e-2f);

  // The rim: (half the window - the marker's diagonal over its scale) over the zoom.
  const engine::Transform& h = map.FindProjection(*held)->marker->transform();
  // In numbers: the 32 px square has a diagonal of 45.25, over 1.5 that is 30.17, and (200 -
  // 30.17) / 4 is about 42.46. Unheld, the marker would stand at 2000 x 1.024 = 2048.
  const float limit = (200.0f - std::sqrt(32.0f * 32.0f * 2.0f) / 1.5f) / 4.0f;
  ExpectNear(LocalXY(h), map.mapLocalCenter + Vector2{0, limit}, 1e-3f, "held marker");
  EXPECT_EQ(h.GetSiblingIndex(), rig.container->transform().childCount() - 1);

  // On the full map the same marker is neither held nor kept on the rim.
  map.type = MapType::STATIC;
  Frames(1, kFrame);
  EXPECT_NEAR(LocalXY(h).y, 2048.0f, 1e-2f);
}

TEST_F(MapTest, AMarkerWhoseObjectIsGoneLeavesWithItsMarkerObject) {
  MapRig rig = BuildMap(MapType::DYNAMIC);
  MapProjectable* stays = AddMarker("Stays", {0, 0, 0}, *rig.map);
  MapProjectable* goes = AddMarker("Goes", {10, 0, 0}, *rig.map);
  stays->Project();
  // Projected on a map it does not list, so its own removal never reaches this map.
  goes->mainMap = {};
  goes->Project(rig.map);
  // A Ref reads as false once its object is destroyed, so it is taken while the marker exists and
  // can be tested afterwards.
  const engine::Ref<engine::ui::RectTransform> marker = rig.map->FindProjection(*goes)->marker;
  Frames(1, kFrame);
  engine::Destroy(goes->gameObject());
  // The map itself has to notice that the projectable is gone, drop the entry and destroy the
  // marker object; the frames give it time for that.
  Frames(2, kFrame);
  EXPECT_FALSE(marker);
  ASSERT_EQ(rig.map->mapProjectables.size(), 1u);
  EXPECT_EQ(rig.map->mapProjectables[0].projectable.get(), stays);
  EXPECT_EQ(rig.container->transform().childCount(), 1);
}

// --- The full map over a stopped game ------------------------------------------------------------------

TEST_F(MapTest, TheOfflineFullMapStopsTimeAndSoundUntilItCloses) {
  MapRig rig = BuildMap(MapType::DYNAMIC);
  InteractiveMap& map = *rig.map;
  // Runs with sound on and off, since closing must bring back the player's own setting: a fixed
  // volume of 1 would switch on sound that he had turned off.
  for (const bool on : {true, false}) {
    game::AudioSettings::SetVolume(on);
    map.gameObject().SetActive(true);
    map.ShowPaused();
    EXPECT_EQ(Clock().timeScale, 0.0) << on;
    EXPECT_FLOAT_EQ(engine::audio::AudioListener::volume(), 0.0f) << on;
    EXPECT_TRUE(map.shownPaused);

    // Stepped every frame while time stands still.
    EXPECT_EQ(FramesFollowed(rig, 60), 60) << on;

    map.gameObject().SetActive(false);
    EXPECT_EQ(Clock().timeScale, 1.0) << on;
    EXPECT_FLOAT_EQ(engine::audio::AudioListener::volume(), on ? 1.0f : 0.0f) << on;
    EXPECT_FALSE(map.shownPaused);
  }
  // Another holder stops time: closing the map again leaves it stopped.
  map.gameObject().SetActive(true);
  Clock().SetTimeScale(0.0);
  // The map was opened here without ShowPaused, so it did not stop time itself and must not start
  // it; setting the scale to 1 at each close would break the other holder's pause.
  map.gameObject().SetActive(false);
  EXPECT_EQ(Clock().timeScale, 0.0);
}

TEST_F(MapTest, APausedMapThatRefreshesInThePhysicsStepIsSteppedOnRealTime) {
  MapRig rig = BuildMap(MapType::DYNAMIC);
  InteractiveMap& map = *rig.map;
  map.calculateOnFixedUpdate = true;
  map.ShowPaused();
  const int followed = FramesFollowed(rig, 60);
  // About every 1/30 s of real time, while no physics step of the game's own runs.
  EXPECT_GE(followed, 27);
  EXPECT_LE(followed, 31);
}

// --- Markers -------------------------------------------------------------------------------------------

TEST_F(MapTest, AMarkerTakesItsCustomColourOverTheGradient) {
  MapRig rig = BuildMap(MapType::STATIC);
  MapProjectable* marker = AddMarker("Marker", {0, 0, 0}, *rig.map);
  marker->color = engine::Gradient({{Color::black, 0.0f}, {Color::green, 1.0f}}, {});
  marker->markerScale = 0.5f;
  marker->Project();
  EXPECT_TRUE(marker->IsProjeted);
  auto* image = rig.map->FindProjection(*marker)->marker->GetComponent<engine::ui::Image>();
  ASSERT_NE(image, nullptr);
  // Green is the gradient's end at 1.0, so an ordinary marker shows the last key and not the black
  // first one.
  EXPECT_EQ(image->color(), Color::green);
  EXPECT_FLOAT_EQ(image->transform().localScale().x, 0.5f);

  marker->CustomColor = Color::yellow;
  marker->Refresh();
  // The image is looked up again because the test does not assume that Refresh keeps the same
  // marker object.
  image = rig.map->FindProjection(*marker)->marker->GetComponent<engine::ui::Image>();
  EXPECT_EQ(image->color(), Color::yellow);
}

TEST_F(MapTest, RefreshOfAMarkerNotProjectedDoesNothing) {
  MapRig rig = BuildMap(MapType::STATIC);
  MapProjectable* marker = AddMarker("Marker", {0, 0, 0}, *rig.map);
  marker->Refresh();
  EXPECT_FALSE(marker->IsProjeted);
  EXPECT_TRUE(rig.map->mapProjectables.empty());
  EXPECT_EQ(rig.container->transform().childCount(), 0);
}

TEST_F(MapTest, ABlinkingMarkerKeepsOneRhythmWhenProjectedAgain) {
  // A power of two is exact in binary, so eight steps add up to 0.125 without rounding and the
  // phase changes can be checked to the frame.
  constexpr double kStep = 1.0 / 64.0;  // eight frames to each phase of 0.125 s
  MapRig rig = BuildMap(MapType::STATIC);
  MapProjectable* marker = AddMarker("Marker", {0, 0, 0}, *rig.map);
  marker->CustomColor = Color::white;
  marker->isBlink = true;
  marker->blinkPeriod = 0.125f;
  marker->Project();
  auto* image = rig.map->FindProjection(*marker)->marker->GetComponent<engine::ui::Image>();
  ASSERT_NE(image, nullptr);
  Frames(3, kStep);
  // Three frames into the first phase. Had the old blink run on, a change would come five frames
  // later, and two blinks together would show uneven gaps. The image fetched earlier is still read
  // below, so the marker object has to survive this call.
  marker->Project();  // mid-phase: the blink starts again, once
  std::vector<int> changes;
  Color last = image->color();
  EXPECT_EQ(last, Color::white);
  for (int frame = 1; frame <= 64; ++frame) {
    Frames(1, kStep);
    if (image->color() != last) changes.push_back(frame);
    last = image->color();
    EXPECT_TRUE(last == Color::white || last == Color::red) << frame;
  }
  ASSERT_GE(changes.size(), 6u);
  EXPECT_EQ(changes[0], 8);  // a whole phase after the second projection, not the first's rhythm
  for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_EQ(changes[i] - changes[i - 1], 8) << i;
}

TEST_F(MapTest, StoppingTheProjectionClearsEveryMap) {
  MapRig full = BuildMap(MapType::STATIC);
  MapRig mini = BuildMap(MapType::DYNAMIC);
  MapProjectable* marker = AddMarker("Marker", {0, 0, 0}, *full.map);
  marker->additionalMaps = {mini.map};
  marker->isBlink = true;
  marker->blinkPeriod = 0.1f;
  marker->Project();
  EXPECT_EQ(full.container->transform().childCount(), 1);
  EXPECT_EQ(mini.container->transform().childCount(), 1);
  marker->StopProjection();
  // The entries leave the lists at StopProjection; the frame lets the marker objects go before the
  // children are counted.
  Frames(1, kFrame);
  EXPECT_FALSE(marker->IsProjeted);
  for (const MapRig* rig : {&full, &mini}) {
    EXPECT_TRUE(rig->map->mapProjectables.empty());
    EXPECT_EQ(rig->container->transform().childCount(), 0);
  }
  // Disabling a projected marker removes it too.
  marker->Project();
  marker->SetEnabled(false);
  Frames(1, kFrame);
  EXPECT_FALSE(marker->IsProjeted);
  EXPECT_EQ(mini.container->transform().childCount(), 0);
}

TEST_F(MapTest, EveryMapWithoutAMatchControllerWarnsOnce) {
  MapRig rig = BuildMap(MapType::STATIC);
  GameObject* go = GameObject::Create("Marker");
  // Kept inactive until the flag and the map are set, because activation is where the marker looks
  // for the match controller and warns.
  go->SetActive(false);
  auto* marker = go->AddComponent<MapProjectable>();
  marker->applyToAllMaps = true;
  marker->additionalMaps = {rig.map};
  const std::size_t before = Warnings();
  go->SetActive(true);
  EXPECT_EQ(Warnings(), before + 1);
  // The failed search leaves the map that was given by hand in the list, and Project still reaches
  // it.
  ASSERT_EQ(marker->additionalMaps.size(), 1u);
  marker->Project();
  EXPECT_EQ(rig.map->mapProjectables.size(), 1u);
}

TEST_F(MapTest, TheHolderGivesTeamColours) {
  auto& holder = *GameObject::Create("Maps")->AddComponent<game::Brisk::Korvane::MinimapController>();
  holder.policeColor = Color::blue;
  holder.gangColor = Color::magenta;
  const struct {
    std::uint8_t team;
    Color colour;
  } cases[] = {{0, Color::white}, {1, Color::blue}, {2, Color::magenta}, {3, Color::white}};
  // Teams 1 and 2 have colours of their own and the other values tried fall back to white. The
  // cast makes a failure print the team as a number instead of a character.
  for (const auto& c : cases) EXPECT_EQ(holder.TeamColor(c.team), c.colour) << int(c.team);
}

}  // namespace
}  // namespace hud_map_test
