// The match framework's plain helpers: region table, angles, time texts and colour texts.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/core/scene.h"
#include "game/match/kz_color_helper.h"
#include "game/match/kz_pelm_utils.h"
#include "game/match/kz_utility_helper.h"
#include "tests/support/device_fixture.h"

namespace match_test {
namespace {

using engine::Color;
using engine::Color32;
using engine::Vector3;
using game::kz_ColorHelper;
using game::kz_PelmUtils;
using game::kz_UtilityHelper;

// Feeds the plain helpers rows of inputs with their expected results: region codes, angles, time
// and number texts, guids and hex colours. The region, angle and hex tests call static functions
// with no device running. The text and guid tests sit on a fixture that starts a device first, as
// guids draw on its random numbers.
TEST(RegionTable, CodesIndicesAndDisplayTexts) {
  struct IndexRow {
    int index;
    const char* code;
  };
  // Indices 0 and 11 are the two ends of the table of twelve; 12 and -1 lie just outside and give
  // "NONE" instead of reading past it.
  for (const IndexRow& row : {IndexRow{0, "asia"}, IndexRow{4, "us"}, IndexRow{11, "rue"}, IndexRow{12, "NONE"},
                              IndexRow{-1, "NONE"}}) {
    EXPECT_EQ(kz_PelmUtils::IntToRegionCode(row.index), row.code) << row.index;
  }
  struct CodeRow {
    const char* code;
    int index;
    const char* display;
  };
  // An unknown code falls back to index 5, which is also the index of "cae", so the index alone
  // does not tell whether a code was known. The match is case-sensitive: "US" is unknown.
  for (const CodeRow& row : {CodeRow{"us", 4, "us"}, CodeRow{"cae", 5, "CANADA"}, CodeRow{"rue", 11, "RUSSIA EAST"},
                             CodeRow{"xx", 5, "NONE"}, CodeRow{"", 5, "NONE"}, CodeRow{"US", 5, "NONE"}}) {
    EXPECT_EQ(kz_PelmUtils::RegionCodeToInt(row.code), row.index) << row.code;
    EXPECT_EQ(kz_PelmUtils::RegionToString(row.code), row.display) << row.code;
  }
  // Every index's code reads back as that index.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(kz_PelmUtils::RegionCodeToInt(kz_PelmUtils::IntToRegionCode(i)), i);
}

TEST(AngleHelpers, ClampHeadingAndAroundAxis) {
  struct ClampRow {
    float angle, min, max, expected;
  };
  // At most one full turn is taken off or added before clamping: -400 becomes -40, but -720
  // becomes only -360 and is then held at -90. Wrapping it fully would give 0.
  for (const ClampRow& row : {ClampRow{-400, -360, 360, -40}, ClampRow{400, -360, 360, 40},
                              ClampRow{80, -60, 60, 60}, ClampRow{-720, -90, 90, -90}}) {
    EXPECT_FLOAT_EQ(kz_PelmUtils::ClampAngle(row.angle, row.min, row.max), row.expected) << row.angle;
  }
  EXPECT_NEAR(kz_PelmUtils::HorizontalAngle({0, 0, 1}), 0.0f, 1e-4f);
  EXPECT_NEAR(kz_PelmUtils::HorizontalAngle({1, 0, 0}), 90.0f, 1e-4f);
  // Straight behind may come out as 180 or -180, so only the size is checked.
  EXPECT_NEAR(std::fabs(kz_PelmUtils::HorizontalAngle({0, 0, -1})), 180.0f, 1e-4f);

  // Seen from above (+Y), +Z to +X is a quarter turn; the parts along the axis do not count.
  const Vector3 a{0, 5, 1};
  const Vector3 b{1, -3, 0};
  const Vector3 up{0, 1, 0};
  // Without their Y parts the vectors are +Z and +X, 90 degrees apart. The sign is left open here;
  // the next two checks only require that swapping the vectors or flipping the axis negates it.
  const float ab = kz_UtilityHelper::AngleAroundAxis(a, b, up);
  EXPECT_NEAR(std::fabs(ab), 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(kz_UtilityHelper::AngleAroundAxis(b, a, up), -ab);
  EXPECT_FLOAT_EQ(kz_UtilityHelper::AngleAroundAxis(a, b, {0, -1, 0}), -ab);
}

// Starts a device with empty content before each test body; a test may call Start() again to begin
// a fresh run.
class MatchTextTest : public test_support::DeviceFixture {
 protected:
  MatchTextTest() { Start({}, std::make_shared<engine::AppContent>()); }
};

TEST_F(MatchTextTest, TimeAndNumberTexts) {
  EXPECT_EQ(kz_PelmUtils::GetTimeFormat(1, 2), "01:02");
  // Minutes and seconds are rounded separately: 12.6 gives 13 and 59.4 gives 59.
  EXPECT_EQ(kz_PelmUtils::GetTimeFormat(12.6f, 59.4f), "13:59");
  // Two digits are a minimum width, so 120 minutes keep all three.
  EXPECT_EQ(kz_PelmUtils::GetTimeFormat(120, 0), "120:00");
  EXPECT_EQ(kz_PelmUtils::GetDoubleChar(7), "07");
  EXPECT_EQ(kz_PelmUtils::GetThreefoldChar(7.5f), "008");
  EXPECT_EQ(kz_PelmUtils::PelmColorStr("eu"), "<color=#5F9DF5>eu</color>");
}

TEST_F(MatchTextTest, GuidsAreVersionFourTextsFromTheDeviceRandom) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string guid = kz_PelmUtils::GetGuid();
    // 32 hex digits and four dashes make 36 characters. Position 14 holds the version digit, and
    // position 19 the variant, which must be 8, 9, a or b.
    ASSERT_EQ(guid.size(), 36u) << guid;
    EXPECT_EQ(guid[8], '-');
    EXPECT_EQ(guid[13], '-');
    EXPECT_EQ(guid[14], '4') << guid;
    EXPECT_NE(std::string("89ab").find(guid[19]), std::string::npos) << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 20u);
  // One seed gives one run.
  Start({}, std::make_shared<engine::AppContent>());
  // The guid is taken straight after the start on both runs, since any earlier draw would shift
  // the random sequence.
  const std::string first = kz_PelmUtils::GetGuid();
  Start({}, std::make_shared<engine::AppContent>());
  EXPECT_EQ(kz_PelmUtils::GetGuid(), first);
}

TEST(ColorTexts, HexBothWaysAndRefusedTexts) {
  // The alpha of 240 is left out of the text: 44, 134 and 238 give 2C, 86 and EE. Reading the text
  // back therefore yields an opaque 255.
  EXPECT_EQ(kz_ColorHelper::ColorToHex(Color32{44, 134, 238, 240}), "2C86EE");
  EXPECT_EQ(kz_ColorHelper::ColorToHex(kz_ColorHelper::PelmColor32), "2C86EE");
  const Color back = kz_ColorHelper::HexToColor("2C86EE");
  EXPECT_EQ(Color32::FromColor(back), (Color32{44, 134, 238, 255}));

  struct Row {
    const char* text;
    bool read;
  };
  // A text needs exactly six hex digits in either case after at most one '#', so eight digits with
  // an alpha are refused too.
  for (const Row& row : {Row{"", false}, Row{"2C86E", false}, Row{"GGGGGG", false}, Row{"2C86EE00", false},
                         Row{"##2C86EE", false}, Row{"#2C86EE", true}, Row{"2c86ee", true}}) {
    // Starting from black shows that a refused text really writes white and does not leave the old
    // colour.
    Color out = Color::black;
    EXPECT_EQ(kz_ColorHelper::HexToColor(row.text, out), row.read) << row.text;
    EXPECT_EQ(out, row.read ? back : Color::white) << row.text;
    // The form without a result flag also gives white for a refused text, so its caller cannot
    // tell that from a valid white.
    EXPECT_EQ(kz_ColorHelper::HexToColor(row.text), out) << row.text;
  }
  EXPECT_EQ(kz_ColorHelper::VoskColorWihtAlpha(0.5f), (Color{0.145f, 0.43857f, 0.9325f, 0.5f}));
}

}  // namespace
}  // namespace match_test
