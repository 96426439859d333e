#include "core/faces/photo_threads.h"

#include <gtest/gtest.h>

#include "core/faces/face_detector.h"
#include "core/faces/head_outline.h"
#include "core/picture/jpeg_codec.h"
#include "tests/support.h"

namespace corvantis {
namespace {

const std::filesystem::path kCascadeDirectory = CORVANTIS_CASCADE_DIR;

struct TShareCase {
    int cores, workers, threads;
};

class ThreadsPerPhotoShare : public ::testing::TestWithParam<TShareCase> {};

TEST_P(ThreadsPerPhotoShare, SharesTheCoresOutAtLeastOneEach) {
    const TShareCase c = GetParam();
    EXPECT_EQ(ThreadsPerPhoto(c.cores, c.workers), c.threads);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadsPerPhotoShare,
                         ::testing::Values(TShareCase{15, 15, 1},   // a photo per core
                                           TShareCase{15, 4, 3},    // the rest left unused
                                           TShareCase{16, 6, 2},
                                           TShareCase{15, 1, 15},   // one photo: every core
                                           TShareCase{4, 6, 1},     // more photos than cores
                                           TShareCase{0, 3, 1}));   // cores unknown

TEST(PhotoThreads, ALimitHoldsWhileItLivesAndRestoresWhatWasBefore) {
    EXPECT_EQ(PhotoThreads(), 0);
    {
        const TPhotoThreadsLimit batch(kCascadeDirectory, 1);
        EXPECT_EQ(PhotoThreads(), 1);
        {
            const TPhotoThreadsLimit inner(kCascadeDirectory, 3);
            EXPECT_EQ(PhotoThreads(), 3);
        }
        EXPECT_EQ(PhotoThreads(), 1);
    }
    EXPECT_EQ(PhotoThreads(), 0);
    // Without the detector module the limit still holds for the core's own threads.
    const TPhotoThreadsLimit without(test::TempFolder() / "no-module", 1);
    EXPECT_EQ(PhotoThreads(), 1);
}

// The head's separations side by side (the window) and one after another on the photo's own
// thread (a batch with a photo per core) find the very same head: GrabCut's random start is the
// same either way.
TEST(PhotoThreads, TheHeadIsTheSameOnOneThreadAsSideBySide) {
    TFaceDetector faces(kCascadeDirectory);
    const TRgbRaster photo = DecodeJpeg(test::ReadFile(test::FixturePath("hopper.jpg")));
    const auto found = faces.FindFaces(photo);
    ASSERT_TRUE(found && !found->empty());
    const TFaceBox face = *LargestFace(*found);
    const THeadFinding sideBySide = FindHead(photo, face, std::nullopt, SeparatorOf(faces));
    const TPhotoThreadsLimit oneThread(kCascadeDirectory, 1);
    for (int run = 0; run < 2; ++run) {
        const THeadFinding alone = FindHead(photo, face, std::nullopt, SeparatorOf(faces));
        EXPECT_DOUBLE_EQ(alone.head.left, sideBySide.head.left) << run;
        EXPECT_DOUBLE_EQ(alone.head.right, sideBySide.head.right) << run;
        EXPECT_DOUBLE_EQ(alone.head.top, sideBySide.head.top) << run;
        EXPECT_EQ(alone.agreedEdges, sideBySide.agreedEdges) << run;
    }
}

}  // namespace
}  // namespace corvantis
