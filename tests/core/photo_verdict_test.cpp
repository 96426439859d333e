#include "core/session/photo_verdict.h"

#include <gtest/gtest.h>

#include "core/session/words.h"

namespace corvantis {
namespace {

using H = THint;
using W = TFramingWarning;

struct TVerdictCase {
    const char* name;
    std::vector<W> warnings;
    std::vector<H> hints;
    TVerdict expected;
};

class VerdictTiers : public ::testing::TestWithParam<TVerdictCase> {};

TEST_P(VerdictTiers, TheWorstFindingSetsTheTierAndIsNamed) {
    const TVerdictCase& c = GetParam();
    EXPECT_EQ(JudgeResult(c.warnings, c.hints), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictTiers,
    ::testing::Values(
        TVerdictCase{"nothing", {}, {}, {TTier::Ready, {}, {}}},
        // Shortfalls of 自动对齐 within the format's limits are notes only.
        TVerdictCase{"zoom step", {W::SmallerByZoomStep, W::NearEdge}, {}, {TTier::Ready, {}, {}}},
        TVerdictCase{"invented rows", {}, {H::RowsInvented}, {TTier::Look, {H::RowsInvented}, {}}},
        // A look's finding is not named beside one that needs another photo.
        TVerdictCase{"cut crown beats a look",
                     {},
                     {H::RowsInvented, H::CrownCut, H::EdgeUncertain},
                     {TTier::NewPhoto, {H::CrownCut}, {}}},
        // Two at most, the first given first, each once.
        TVerdictCase{"two named",
                     {},
                     {H::EdgeUncertain, H::ObjectKept, H::EdgeUncertain, H::ClothesNearColour},
                     {TTier::Look, {H::EdgeUncertain, H::ObjectKept}, {}}},
        TVerdictCase{"dark glasses are never ready", {}, {H::NoEyes}, {TTier::Look, {H::NoEyes}, {}}},
        TVerdictCase{"no person", {}, {H::NoPerson}, {TTier::NewPhoto, {H::NoPerson}, {}}},
        // A warning sets the tier where no hint of that tier is there, and is named then.
        TVerdictCase{"too small to cover",
                     {W::TooSmallToCover},
                     {H::TooDark},
                     {TTier::NewPhoto, {}, {W::TooSmallToCover}}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// Every hint has a tier, and the report's words for every tier of a finding name what to do.
TEST(VerdictWords, TheTierLeadsAndTheFindingsFollow) {
    const TFaceMeasures face;
    EXPECT_EQ(VerdictText({TTier::Ready, {}, {}}, face, TAudience::Report), "可以上传");
    const std::string look =
        VerdictText({TTier::Look, {H::RowsInvented, H::ClothesNearColour}, {}}, face,
                    TAudience::Report, TBackdrop::Red);
    EXPECT_EQ(look.rfind("请看一眼：", 0), 0u) << look;
    EXPECT_NE(look.find("；"), std::string::npos) << look;
    EXPECT_NE(look.find("红色"), std::string::npos) << look;  // the colour that keeps them apart
    const std::string photo =
        VerdictText({TTier::NewPhoto, {H::CrownCut}, {}}, face, TAudience::Report);
    EXPECT_EQ(photo.rfind("需要新照片：", 0), 0u) << photo;
    EXPECT_NE(photo.find("换一张"), std::string::npos) << photo;
}

}  // namespace
}  // namespace corvantis
