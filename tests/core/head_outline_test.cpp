#include "core/faces/head_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "core/picture/jpeg_codec.h"
#include "eval/framing_score.h"
#include "tests/support.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;
const fs::path kCascadeDirectory = CORVANTIS_CASCADE_DIR;

// Labels of a picture from a drawing: '#' is head (foreground), anything else background.
struct TDrawn {
    TSize size;
    std::vector<std::uint8_t> labels;
};
TDrawn Draw(const std::vector<std::string>& rows) {
    TDrawn d{{static_cast<int>(rows[0].size()), static_cast<int>(rows.size())}, {}};
    for (const std::string& row : rows)
        for (const char c : row) d.labels.push_back(c == '#' ? kProbablyForeground : kBackground);
    return d;
}

// A head drawn into labels: an oval for the head, a wider band below for hair on the shoulders.
TDrawn Head(TSize size, const TBoxF& face, double halfWidth, double crown, bool hairBelow,
            bool blobBeside) {
    TDrawn d{size, std::vector<std::uint8_t>(size.width * size.height, kBackground)};
    const double cx = face.CentreX(), cy = (crown + face.y + face.height) / 2;
    const double halfHeight = (face.y + face.height - crown) / 2;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const double u = (x + 0.5 - cx) / halfWidth, v = (y + 0.5 - cy) / halfHeight;
            bool head = u * u + v * v <= 1;
            if (hairBelow && y > face.y + 0.8 * face.height && std::abs(x + 0.5 - cx) < 1.6 * halfWidth)
                head = true;
            if (blobBeside && x < 6 && y < 20) head = true;  // something head-coloured, apart
            if (head) d.labels[y * size.width + x] = kProbablyForeground;
        }
    return d;
}

TEST(HeadOutline, MeasureTakesTheHeadJoinedToTheFaceAboveTheNose) {
    const TSize size{200, 180};
    const TBoxF face{68, 70, 64, 64};  // centre 100, nose bottom at 70 + 0.65 * 64 = 111.6
    struct Case {
        const char* name;
        bool hairBelow, blobBeside;
    };
    for (const Case& c : {Case{"a head alone", false, false},
                          Case{"hair widening below the nose does not count", true, false},
                          Case{"something apart from the head does not count", false, true}}) {
        SCOPED_TRACE(c.name);
        const TDrawn d = Head(size, face, 45, 40, c.hairBelow, c.blobBeside);
        const auto m = MeasureOutline(d.labels, d.size, face);
        ASSERT_TRUE(m);
        EXPECT_NEAR(m->left, 55, 1.5);
        EXPECT_NEAR(m->right, 145, 1.5);
        EXPECT_NEAR(m->top, 40, 1);
        EXPECT_FALSE(m->leftAtLimit || m->rightAtLimit || m->topAtLimit);
        EXPECT_NEAR(m->widthInFaces, 90.0 / 64, 0.05);
    }
}

TEST(HeadOutline, MeasureSaysWhereTheHeadRanIntoItsLimits) {
    // Foreground everywhere above the shoulders: the separation found no background at all.
    const TSize size{200, 180};
    const TBoxF face{68, 70, 64, 64};
    TDrawn all{size, std::vector<std::uint8_t>(200 * 180, kForeground)};
    const auto m = MeasureOutline(all.labels, size, face);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->leftAtLimit && m->rightAtLimit && m->topAtLimit);
    // The face's middle left as background: no head to measure.
    const TDrawn none = Draw({"..", ".."});
    EXPECT_FALSE(MeasureOutline(none.labels, none.size, {0, 0, 2, 2}));
    EXPECT_FALSE(MeasureOutline({}, size, face));
}

TEST(HeadOutline, EdgesAreTakenWhereMostSeparationsAgree) {
    const THead estimate{100, 300, 50, 400};
    auto m = [](double left, double right, double top) {
        TOutlineMeasure o;
        o.left = left;
        o.right = right;
        o.top = top;
        o.widthInFaces = (right - left) / 160;
        return o;
    };
    TOutlineMeasure atLimit = m(40, 330, 20);
    atLimit.leftAtLimit = atLimit.topAtLimit = true;
    struct Case {
        const char* name;
        std::vector<TOutlineMeasure> measures;
        THead head;
        int agreed;
    };
    const Case cases[] = {
        {"no separation: the estimate", {}, estimate, 0},
        {"one is not enough", {m(90, 310, 40)}, estimate, 0},
        {"three of four agree, within a few pixels",
         {m(90, 310, 40), m(92, 312, 42), m(94, 308, 41), m(150, 250, 90)},
         {92, 310, 41, 400}, 3},
        {"two against two: the estimate",
         {m(90, 310, 40), m(92, 312, 42), m(40, 360, 90), m(42, 362, 92)}, estimate, 0},
        // A separation that ran into a limit knows nothing of that edge.
        {"edges at the limits do not count", {atLimit, m(90, 310, 40), m(91, 311, 41)},
         {90.5, 310.5, 40.5, 400}, 3},
        // A head narrower than its face lost its hair: its sides do not count, its crown does.
        {"a head narrower than its face", {m(130, 270, 40), m(131, 271, 41)}, {100, 300, 40.5, 400}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int agreed = -1;
        const THead head = CombineOutlines(estimate, c.measures, 160, &agreed);
        EXPECT_DOUBLE_EQ(head.left, c.head.left);
        EXPECT_DOUBLE_EQ(head.right, c.head.right);
        EXPECT_DOUBLE_EQ(head.top, c.head.top);
        EXPECT_DOUBLE_EQ(head.bottom, c.head.bottom);
        EXPECT_EQ(agreed, c.agreed);
    }
}

TEST(HeadOutline, SeedsMarkFaceHeadAndFarBackground) {
    const TSize size{300, 180};
    const TBoxF face{118, 70, 64, 64};
    for (const TSeedShape shape : {TSeedShape::Wide, TSeedShape::Narrow}) {
        const auto seeds = HeadSeeds(size, face, shape);
        auto at = [&](double x, double y) { return seeds[int(y) * size.width + int(x)]; };
        EXPECT_EQ(at(150, 105), kForeground);                   // the middle of the face
        EXPECT_EQ(at(150, 72), kForeground);                    // the top of the forehead
        EXPECT_EQ(at(150, 55), kProbablyForeground);            // hair, probably
        EXPECT_EQ(at(150 + 1.1 * 64, 100), kBackground);        // further out than any head
        EXPECT_EQ(at(150, 70 - 64), kBackground);               // higher than any crown
        EXPECT_EQ(at(150 + 1.1 * 64, 175), kProbablyBackground);  // the shoulders: unknown
    }
}

// A separator that knows the answer: foreground is wherever the photo has the head's colour.
// The reduction samples the nearest pixel, as far as that matters here.
THeadSeparator ColourSeparator(TRgb head) {
    THeadSeparator s;
    s.reduce = [](const TRgbRaster& photo, TFaceBox region, TSize size) -> std::optional<TRgbRaster> {
        TRgbRaster part = TRgbRaster::MakeWhite(region.width, region.height);
        CopyRegion(part, {0, 0, region.width, region.height}, photo,
                   {region.x, region.y, region.x + region.width, region.y + region.height});
        return Resample(part, size.width, size.height);
    };
    s.separate = [head](const TRgbRaster& picture, std::vector<std::uint8_t> seeds)
        -> std::optional<std::vector<std::uint8_t>> {
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                seeds[y * picture.Width() + x] =
                    PixelAt(picture, x, y) == head ? kProbablyForeground : kProbablyBackground;
        return seeds;
    };
    return s;
}

// The geometry from the photo to the reduced copies and back, wherever the head lies.
TEST(HeadOutline, FindHeadMapsTheOutlineBackToThePhoto) {
    struct Case {
        const char* name;
        TSize photo;
        TFaceBox face;
        THead drawn;
    };
    const Case cases[] = {
        {"in the middle of a large photo", {3000, 4000}, {1200, 1500, 600, 600}, {1100, 1950, 1200, 2150}},
        {"near the left edge", {900, 900}, {40, 300, 200, 200}, {10, 280, 200, 520}},
        {"crown near the top", {800, 800}, {300, 80, 200, 200}, {270, 530, 20, 300}},
    };
    const TRgb head{200, 150, 120}, background{30, 60, 200};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRgbRaster photo = test::SolidRaster(c.photo.width, c.photo.height, background);
        const double cx = c.drawn.CentreX(), cy = (c.drawn.top + c.drawn.bottom) / 2;
        const double rx = c.drawn.Width() / 2, ry = (c.drawn.bottom - c.drawn.top) / 2;
        for (int y = 0; y < c.photo.height; ++y)
            for (int x = 0; x < c.photo.width; ++x)
                if (std::pow((x + 0.5 - cx) / rx, 2) + std::pow((y + 0.5 - cy) / ry, 2) <= 1)
                    photo.SetPixel(x, y, head);
        const THeadFinding found = FindHead(photo, c.face, std::nullopt, ColourSeparator(head));
        // An oval is widest at its middle, which lies above the nose here.
        const double pixel = c.face.width / 64.0;  // one pixel of the reduced copy
        EXPECT_EQ(found.agreedEdges, 3);
        EXPECT_NEAR(found.head.left, c.drawn.left, 2 * pixel);
        EXPECT_NEAR(found.head.right, c.drawn.right, 2 * pixel);
        EXPECT_NEAR(found.head.top, c.drawn.top, 2 * pixel);
    }
}

// A separation that runs on into the background ends where the colour does not change: that is
// no edge of the head, and the face's proportions stand for it.
TEST(HeadOutline, AnEdgeWithoutContrastIsNotTaken) {
    const TRgb head{200, 150, 120}, background{30, 60, 200};
    TRgbRaster photo = test::SolidRaster(900, 900, background);
    const THead drawn{300, 600, 200, 650};
    for (int y = 200; y < 650; ++y)
        for (int x = 300; x < 600; ++x) photo.SetPixel(x, y, head);
    const TFaceBox face{330, 330, 240, 240};
    THeadSeparator leaking = ColourSeparator(head);
    const auto exact = leaking.separate;
    // Everything right of the head up to x 60 % into the copy counts as head as well.
    leaking.separate = [exact](const TRgbRaster& picture, std::vector<std::uint8_t> seeds) {
        auto labels = exact(picture, std::move(seeds));
        const TRgb head{200, 150, 120};
        for (int y = 0; y < picture.Height(); ++y) {
            int last = -1;
            for (int x = 0; x < picture.Width(); ++x)
                if (PixelAt(picture, x, y) == head) last = x;
            for (int x = last + 1; last >= 0 && x < std::min(picture.Width(), last + 12); ++x)
                (*labels)[y * picture.Width() + x] = kProbablyForeground;
        }
        return labels;
    };
    const THeadFinding found = FindHead(photo, face, std::nullopt, leaking);
    const THead estimate = EstimateHead(face, std::nullopt);
    EXPECT_EQ(found.agreedEdges, 2);
    // The left from the separation, the right from the estimate (not 45 pixels into the blue).
    EXPECT_NEAR(found.head.Width(), estimate.right - drawn.left, 8);
}

TEST(HeadOutline, WithoutSeparationTheEstimateStands) {
    THeadSeparator none;
    none.reduce = [](const TRgbRaster&, TFaceBox, TSize) { return std::optional<TRgbRaster>(); };
    none.separate = [](const TRgbRaster&, std::vector<std::uint8_t>) {
        return std::optional<std::vector<std::uint8_t>>();
    };
    const TRgbRaster photo = test::SolidRaster(400, 400, {30, 60, 200});
    const TFaceBox face{150, 150, 100, 100};
    const THeadFinding found = FindHead(photo, face, std::nullopt, none);
    const THead estimate = EstimateHead(face, std::nullopt);
    EXPECT_EQ(found.agreedEdges, 0);
    EXPECT_DOUBLE_EQ(found.head.left, estimate.left);
    EXPECT_DOUBLE_EQ(found.head.top, estimate.top);
}

// OpenCV's separation on a real portrait against a busy background (the flag behind her): the
// crown is found where the labels have it, which the face's proportions alone miss.
TEST(HeadOutline, SeparationFindsTheCrownOnABusyBackground) {
    TFaceDetector faces(kCascadeDirectory);
    const TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath("hopper.jpg")));
    const auto found = faces.FindFaces(photo);
    ASSERT_TRUE(found && !found->empty());
    const TFaceBox face = *LargestFace(*found);
    ASSERT_FALSE(MeasureHead(photo, face, EstimateHead(face, std::nullopt)));  // no plain background
    const THeadFinding head = FindHead(photo, face, std::nullopt, SeparatorOf(faces));
    // Labelled: crown 23, left 156, right 370 (tests/fixtures/heads.txt).
    EXPECT_NEAR(head.head.top, 23, 0.05 * 214);
    EXPECT_NEAR(head.head.right, 370, 0.05 * 214);
}

// 自动对齐 on the labelled real portraits beside the project (press and stock photos, never part
// of it): the frame covered wherever that is possible, and the head where the labels say.
TEST(HeadOutline, RealPortraitsAreFramedAsTheirLabelsAsk) {
    const fs::path folder = CORVANTIS_PORTRAITS_DIR;
    if (!fs::exists(folder / "heads.tsv"))
        GTEST_SKIP() << test::WhyNoLabelledPortraits(folder);
    TFaceDetector faces(kCascadeDirectory);
    TFaceDetector eyes(kCascadeDirectory, kEyeCascadeFileName);
    std::vector<eval::TFramingScore> scores;
    for (const auto& label : eval::ReadHeadLabels(folder / "heads.tsv")) {
        scores.push_back(eval::ScoreAutoFrame(folder / label.file, label, faces, eyes));
        // The face is found wherever the eyes are within 20 degrees of level (the cascade looks
        // for upright faces; a head tilted further is no photo for the format either).
        const double tilt = std::atan2(std::abs(label.eyes.right.y - label.eyes.left.y),
                                       std::abs(label.eyes.right.x - label.eyes.left.x)) *
                            180 / std::numbers::pi;
        if (tilt < 20) {
            EXPECT_TRUE(scores.back().accepted) << label.file;
        }
    }
    std::printf("%s", eval::FormatScores(scores).c_str());
    const eval::TFramingTotals t = eval::Totals(scores);
    ASSERT_GT(t.photos, 0);
    EXPECT_GE(t.accepted, 0.95 * t.photos);
    EXPECT_EQ(t.covered, t.coverable);
    EXPECT_GE(t.widthOk, 0.85 * t.accepted);
    EXPECT_GE(t.crownOk, 0.90 * t.accepted);
    // Where the background takes the colour of hair or skin the outline can still be missed.
    EXPECT_GE(t.centreOk, 0.75 * t.accepted);
}

}  // namespace
}  // namespace corvantis
