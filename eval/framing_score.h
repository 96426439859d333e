// How well 自动对齐 frames labelled photos: the framing the program makes, judged against heads
// labelled by hand, and against the best framing the slider allows for the labelled head.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/faces/face_detector.h"
#include "core/faces/head_placement.h"

namespace corvantis::eval {

// One row of a heads.tsv: the head box (hair included) and the pupils, in source pixels.
struct TLabelledHead {
    std::string file;
    TSize size;
    THead head;  // right and bottom exclusive
    TEyes eyes;
};

// file, width, height, crown_y, chin_y, left_x, right_x (inclusive pixel indices), pupils, ...
std::vector<TLabelledHead> ReadHeadLabels(const std::filesystem::path& tsv);
// The labels of a folder's heads.tsv; none, with a line on the error output, when it has none.
std::vector<TLabelledHead> ReadFolderLabels(const std::filesystem::path& folder);

// The targets: the width within this of the best covering position's, the crown within this of
// where that position puts it, the centre within this of where it can be.
inline constexpr double kWidthTolerance = 12, kCrownTolerance = 6, kCentreTolerance = 8;

struct TFramingScore {
    std::string file;
    bool accepted = false;       // the intake took the photo (a face was found)
    int headEdgesFound = 0;      // of left, right and crown, found in the pixels
    int zoom = 0, bestZoom = 0;  // chosen, and best for the labelled head
    bool covered = false;        // the frame is covered after 自动对齐
    bool coverPossible = false;  // some position covers it
    // In result pixels, from the labels: as framed, and as the best framing would have them.
    double width = 0, bestWidth = 0, crown = 0, bestCrown = 0, centre = 0, bestCentre = 0;
    // The head as found against the label: its edges off by this much of the labelled width.
    double leftError = 0, rightError = 0, topError = 0;
    double intakeSeconds = 0, framingSeconds = 0;

    bool WidthOk() const;
    bool CrownOk() const;
    bool CentreOk() const;
};

// Opens the photo as the window does, runs 自动对齐, and judges it by the label.
TFramingScore ScoreAutoFrame(const std::filesystem::path& photo, const TLabelledHead& label,
                             TFaceDetector& faces, TFaceDetector& eyes);

struct TFramingTotals {
    int photos = 0, accepted = 0, coverable = 0, covered = 0, widthOk = 0, crownOk = 0,
        centreOk = 0;
};
TFramingTotals Totals(const std::vector<TFramingScore>& scores);

// The table the evaluation prints: one line per photo, then the totals.
std::string FormatScores(const std::vector<TFramingScore>& scores);

}  // namespace corvantis::eval
