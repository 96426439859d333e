#include "core/faces/head_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/faces/head_outline.h"
#include "core/session/intake.h"
#include "core/picture/jpeg_codec.h"
#include "core/framing/workspace.h"
#include "tests/support.h"

namespace corvantis {
namespace {

namespace fs = std::filesystem;

const fs::path kCascadeDirectory = CORVANTIS_CASCADE_DIR;
constexpr TPoint kFrameOrigin{21, 14};
constexpr TSize kFrame{200, 280};

struct TLabelled {
    std::string file;
    THead head;
};

// tests/fixtures/heads.txt: the heads labelled by hand.
std::vector<TLabelled> Labels() {
    std::ifstream in(test::FixturePath("heads.txt"));
    std::vector<TLabelled> labels;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        TLabelled l;
        fields >> l.file >> l.head.top >> l.head.bottom >> l.head.left >> l.head.right;
        labels.push_back(l);
    }
    return labels;
}

TRgbRaster Mirrored(const TRgbRaster& photo) {
    TRgbRaster out = TRgbRaster::MakeUninitialised(photo.Width(), photo.Height());
    for (int y = 0; y < photo.Height(); ++y)
        for (int x = 0; x < photo.Width(); ++x)
            out.SetPixel(photo.Width() - 1 - x, y, PixelAt(photo, x, y));
    return out;
}

struct TVariant {
    std::string name;
    TRgbRaster photo;
    THead truth;  // the labels, carried into this picture
};

// Each labelled portrait at about 0.5, 2 and 12 megapixels, and mirrored.
std::vector<TVariant> Variants(const TLabelled& l) {
    const TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath(l.file)));
    std::vector<TVariant> variants;
    for (const double megapixels : {0.5, 2.0, 12.0}) {
        const double k = std::sqrt(megapixels * 1e6 / (double(photo.Width()) * photo.Height()));
        const int w = static_cast<int>(std::lround(photo.Width() * k));
        const int h = static_cast<int>(std::lround(photo.Height() * k));
        const double sx = double(w) / photo.Width(), sy = double(h) / photo.Height();
        const THead truth{l.head.left * sx, l.head.right * sx, l.head.top * sy, l.head.bottom * sy};
        char name[64];
        std::snprintf(name, sizeof name, "%s at %.1f MP", l.file.c_str(), megapixels);
        variants.push_back({name, Resample(photo, w, h), truth});
    }
    variants.push_back({l.file + " mirrored", Mirrored(photo),
                        {photo.Width() - l.head.right, photo.Width() - l.head.left, l.head.top,
                         l.head.bottom}});
    return variants;
}

// The head as the framing sees it: from the face and eyes the detectors find, and the pixels.
THead Observed(const TRgbRaster& photo, TFaceDetector& faces, TFaceDetector& eyes,
               bool* measured = nullptr) {
    const auto found = faces.FindFaces(photo);
    EXPECT_TRUE(found && !found->empty());
    if (!found || found->empty()) return {};
    const TFaceBox face = *LargestFace(*found);
    const auto foundEyes = FindEyes(eyes, photo, face);
    // Measured: the outline was found against a plain background, along rows and columns.
    if (measured) *measured = MeasureHead(photo, face, EstimateHead(face, foundEyes)).has_value();
    return LocateHead(photo, face, foundEyes, faces).head;
}

// On every labelled portrait, at every size: the head in the result is where the one-inch
// format puts it, judged by the labels, not by what the framing believed.
TEST(HeadPlacement, LabelledPortraitsAreFramedAsTheFormatAsks) {
    TFaceDetector faces(kCascadeDirectory);
    TFaceDetector eyes(kCascadeDirectory, kEyeCascadeFileName);
    std::printf("%-34s %6s %8s %8s %8s %s\n", "photo", "zoom", "width", "top", "centre",
                "outline");
    for (const TLabelled& labelled : Labels()) {
        for (const TVariant& v : Variants(labelled)) {
            SCOPED_TRACE(v.name);
            bool measured = false;
            const THead head = Observed(v.photo, faces, eyes, &measured);
            const TFraming f = FrameHead(v.photo.Size(), head, kFrameOrigin, kFrame);
            const TSize view = ZoomedSize(v.photo.Size(), f.zoom);
            const double sx = double(view.width) / v.photo.Width();
            const double sy = double(view.height) / v.photo.Height();
            const double width = v.truth.Width() * sx;
            const double top = v.truth.top * sy + f.box.y - kFrameOrigin.y;
            const double centre = v.truth.CentreX() * sx + f.box.x - kFrameOrigin.x;
            std::printf("%-34s %+6d %8.1f %8.1f %8.1f %s%s\n", v.name.c_str(), f.zoom, width, top,
                        centre, measured ? "measured" : "estimated",
                        f.placedExactly ? "" : ", at the drag limits");
            // The slider's steps are 5 % of the photo's own size: on a large photo the nearest
            // position may be far from the target (a 12-megapixel photo has steps of 50 % of
            // the head's size near it). What can be asked is the nearest the slider allows, give
            // or take the error of finding the head.
            double reachable = 1e9;
            for (int z = -19; z <= 20; ++z)
                reachable = std::min(reachable,
                                     std::abs(v.truth.Width() *
                                                  ZoomedSize(v.photo.Size(), z).width /
                                                  v.photo.Width() -
                                              120));
            // Centred within a few pixels. The size: within a tenth of the target beyond that where
            // the head's outline was found against a plain background; within a quarter where
            // only the face's proportions could be used (hair differs from person to person).
            EXPECT_NEAR(centre, 100, 8);
            EXPECT_LE(std::abs(width - 120), reachable + (measured ? 12 : 30));
            // A photo with room above the head gets its top where it belongs.
            if (f.placedExactly) {
                EXPECT_NEAR(top, 40, 12);
            }
        }
    }
}

// On a plain background the head's outline is found in the pixels, close to the labels.
TEST(HeadPlacement, OutlineOnAPlainBackgroundMatchesTheLabels) {
    TFaceDetector faces(kCascadeDirectory);
    TFaceDetector eyes(kCascadeDirectory, kEyeCascadeFileName);
    for (const TLabelled& l : Labels()) {
        if (l.file.find("-blue") == std::string::npos) continue;
        SCOPED_TRACE(l.file);
        const TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath(l.file)));
        bool measured = false;
        const THead head = Observed(photo, faces, eyes, &measured);
        ASSERT_TRUE(measured);
        EXPECT_NEAR(head.left, l.head.left, 8);
        EXPECT_NEAR(head.right, l.head.right, 8);
        EXPECT_NEAR(head.top, l.head.top, 8);
    }
}

TEST(HeadPlacement, BusyBackgroundFallsBackToTheEstimate) {
    // Stripes beside the face: no plain background to find an outline against.
    TRgbRaster photo = test::SolidRaster(600, 600, {30, 60, 200});
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            if ((x / 3) % 2) photo.SetPixel(x, y, {250, 250, 250});
    const TFaceBox face{250, 250, 100, 100};
    EXPECT_FALSE(MeasureHead(photo, face, EstimateHead(face, std::nullopt)));
}

// The zoom position nearest the target head width, for photos of very different sizes.
TEST(HeadPlacement, ZoomIsThePositionNearestTheTargetWidth) {
    struct Case {
        const char* name;
        TSize photo;
        double headWidth;
        int zoom;
    };
    const Case cases[] = {
        {"head of 120: own size", {600, 800}, 120, 0},
        {"head of 240: half", {1200, 1600}, 240, -10},
        {"head of 1200 on 12 MP: a tenth", {3000, 4000}, 1200, -18},
        {"head of 80: scale 1.5", {400, 600}, 80, 10},
        {"head of 40: as large as the slider goes", {300, 400}, 40, 20},
        {"head of 3000: as small as it shows", {6000, 8000}, 3000, -19},
        {"head of 126.3: 0.95 beats 0.90", {1000, 1000}, 126.3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const THead head{100, 100 + c.headWidth, 100, 100 + c.headWidth * 1.2};
        EXPECT_EQ(FrameHead(c.photo, head, kFrameOrigin, kFrame).zoom, c.zoom);
    }
}

TEST(HeadPlacement, BoxPutsTheHeadInPlace) {
    // A 1000 x 1000 photo, head 120 wide from x 440 to 560, crown at 300: own size.
    const TFraming f = FrameHead({1000, 1000}, {440, 560, 300, 450}, kFrameOrigin, kFrame);
    EXPECT_EQ(f.zoom, 0);
    EXPECT_EQ(f.box, (TPoint{21 + 100 - 500, 14 + 40 - 300}));
    EXPECT_TRUE(f.placedExactly);
    EXPECT_TRUE(f.fillsFrame);
    EXPECT_DOUBLE_EQ(f.headCentreX, 100);
    EXPECT_DOUBLE_EQ(f.headTop, 40);
}

// A face near the photo's edge: the best place the drag limits allow, and it says so.
TEST(HeadPlacement, HeadNearTheEdgeIsPlacedWithinTheDragLimits) {
    struct Case {
        const char* name;
        THead head;
        TPoint box;
    };
    const Case cases[] = {
        // Too near the top: the box cannot come down past the frame's top (max top 14).
        {"crown at the top edge", {440, 560, 0, 150}, {21 + 100 - 500, 14}},
        // Too near the left: the box cannot go right of the frame's left edge (max left 21).
        {"head at the left edge", {0, 120, 300, 450}, {21, 14 + 40 - 300}},
        // Too near the right: min left = 21 + 200 - 1000.
        {"head at the right edge", {880, 1000, 300, 450}, {21 + 200 - 1000, 14 + 40 - 300}},
        {"bottom right corner", {880, 1000, 900, 1000}, {21 + 200 - 1000, 14 + 280 - 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFraming f = FrameHead({1000, 1000}, c.head, kFrameOrigin, kFrame);
        EXPECT_EQ(f.box, c.box);
        EXPECT_FALSE(f.placedExactly);
        EXPECT_TRUE(f.fillsFrame);  // the frame is still covered
    }
    // A photo smaller than the frame even at +20 cannot fill it: it stays inside the frame.
    const TFraming small = FrameHead({90, 120}, {15, 75, 20, 90}, kFrameOrigin, kFrame);
    EXPECT_EQ(small.zoom, 20);
    EXPECT_FALSE(small.fillsFrame);
    EXPECT_GE(small.box.x, 21);
    EXPECT_LE(small.box.x + 180, 221);
}

// Only positions at which the photo covers the frame are taken, even where another one would
// give the head its size: white in the frame gets the photo refused.
TEST(HeadPlacement, ZoomNeverLeavesWhiteInTheFrameWhereItNeedNot) {
    struct Case {
        const char* name;
        TSize photo;
        THead head;
        int zoom;
        bool keptForCover;
    };
    const Case cases[] = {
        // 120 px wanted would be -10 (147 x 206); 0.70 is the smallest scale that covers.
        {"an ID photo of 295 x 413", {295, 413}, {20, 270, 30, 330}, -6, true},
        // Wanted: 0.5 (a 4000 x 200 strip would be 2000 x 100); tall enough only from 1.4.
        {"a wide strip", {1000, 200}, {400, 640, 10, 190}, 8, true},
        // A photo smaller than the frame at its own size is enlarged until it covers it.
        {"150 x 200, head of 120", {150, 200}, {15, 135, 20, 160}, 8, true},
        {"ample photo: the size decides", {1200, 1600}, {360, 600, 300, 600}, -10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFraming f = FrameHead(c.photo, c.head, kFrameOrigin, kFrame);
        EXPECT_EQ(f.zoom, c.zoom);
        EXPECT_TRUE(f.fillsFrame);
        EXPECT_EQ(f.sizeKeptForCover, c.keptForCover);
        EXPECT_TRUE(BoxCoversFrame(f.box, ZoomedSize(c.photo, f.zoom), kFrameOrigin, kFrame));
    }
}

TEST(HeadPlacement, ClampToDragLimits) {
    struct Case {
        const char* name;
        TPoint wanted;
        TSize box;
        TPoint placed;
    };
    const Case cases[] = {
        {"inside stays", {-100, -50}, {400, 500}, {-100, -50}},
        {"past max left and top", {30, 20}, {400, 500}, {21, 14}},
        {"past min left and top", {-500, -500}, {400, 500}, {-179, -206}},
        // A box narrower than the frame stays within it: between 21 and 221 - 100.
        {"narrow box, too far left", {0, 0}, {100, 500}, {21, 0}},
        {"narrow box, too far right", {200, 0}, {100, 500}, {121, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClampToDragLimits(c.wanted, kFrameOrigin, kFrame, c.box), c.placed);
    }
}

TEST(HeadPlacement, LargestFaceAndEyes) {
    EXPECT_FALSE(LargestFace({}));
    EXPECT_EQ(*LargestFace({{0, 0, 10, 10}, {5, 5, 30, 30}, {1, 1, 30, 30}}),
              (TFaceBox{5, 5, 30, 30}));
    const TFaceBox face{100, 100, 100, 100};
    struct Case {
        const char* name;
        std::vector<TFaceBox> candidates;
        bool found;
    };
    const Case cases[] = {
        {"two eyes", {{115, 125, 30, 30}, {155, 125, 30, 30}}, true},
        {"nearest to where eyes sit wins", {{115, 125, 30, 30}, {110, 170, 30, 30}, {155, 125, 30, 30}}, true},
        {"one eye only", {{115, 125, 30, 30}}, false},
        {"a mouth is no eye", {{115, 125, 30, 30}, {140, 165, 30, 30}}, false},
        {"too small to be an eye", {{125, 135, 5, 5}, {165, 135, 5, 5}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto eyes = PickEyes(face, c.candidates);
        ASSERT_EQ(eyes.has_value(), c.found);
        if (!eyes) continue;
        EXPECT_DOUBLE_EQ(eyes->left.x, 130);
        EXPECT_DOUBLE_EQ(eyes->right.x, 170);
        EXPECT_DOUBLE_EQ(eyes->left.y, 140);
    }
}

}  // namespace
}  // namespace corvantis
