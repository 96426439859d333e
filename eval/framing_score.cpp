/*
 * Scores how 自动对齐 places a head against its hand-made label. The labels come from a tab-separated
 * table; each photo is opened and framed in a session of its own, and the labelled head, not the
 * detected one, is carried through the zoom and box position into result pixels. The same mapping
 * is applied to the framing FrameHead picks for the labelled head, so a score holds pairs of
 * numbers: as framed and at best. The tolerance checks compare these pairs, and the totals and the
 * printed table are built from them.
 */
#include "eval/framing_score.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/session/photo_session.h"

namespace corvantis::eval {
namespace fs = std::filesystem;

// A table that cannot be opened and one without a complete row both give an empty list, so both
// lead to the same message.
std::vector<TLabelledHead> ReadFolderLabels(const fs::path& folder) {
    auto labels = ReadHeadLabels(folder / "heads.tsv");
    if (labels.empty()) std::fprintf(stderr, "no labels in %s\n", (folder / "heads.tsv").string().c_str());
    return labels;
}

std::vector<TLabelledHead> ReadHeadLabels(const fs::path& tsv) {
    std::ifstream in(tsv);
    std::vector<TLabelledHead> labels;
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string file;
        // A row counts only when eleven columns after the file name are filled; further columns
        // are not read.
        double v[11];
        if (!std::getline(fields, file, '\t')) continue;
        bool complete = true;
        for (double& x : v) {
            std::string field;
            // After the first missing or empty column the && stops reading, and the row is skipped
            // whole. Filled columns must start with a number, since std::stod throws otherwise.
            complete = complete && std::getline(fields, field, '\t') && !field.empty();
            if (complete) x = std::stod(field);
        }
        if (!complete) continue;
        TLabelledHead l;
        l.file = file;
        l.size = {static_cast<int>(v[0]), static_cast<int>(v[1])};
        // THead takes left, right, top, bottom, while the table has crown and chin first. One is
        // added because the table names the last pixel of the head: left 100 and right 219 give
        // 100 to 220, a width of 120.
        l.head = {v[4], v[5] + 1, v[2], v[3] + 1};
        l.eyes = {{v[6], v[7]}, {v[8], v[9]}};
        labels.push_back(l);
    }
    return labels;
}

// A difference equal to the tolerance still passes: for a best width of 120, both 108 and 132 do.
bool TFramingScore::WidthOk() const { return std::abs(width - bestWidth) <= kWidthTolerance; }
bool TFramingScore::CrownOk() const { return std::abs(crown - bestCrown) <= kCrownTolerance; }
bool TFramingScore::CentreOk() const {
    return std::abs(centre - bestCentre) <= kCentreTolerance;
}

namespace {

// Where a labelled head lands in the result at a zoom and a box position.
struct TLanded {
    double width, crown, centre;
};
// Scales the head per axis, then shifts it by the box and measures it from the frame's origin. A
// photo 1000 wide shown 500 wide has sx 0.5; a head from 400 to 640 with box.x 0 and origin.x 160
// lands with width 120 and centre 520 × 0.5 − 160 = 100.
TLanded Land(const THead& head, TSize photo, int zoom, TPoint box, TPoint origin) {
    const TSize view = ZoomedSize(photo, zoom);
    const double sx = double(view.width) / photo.width, sy = double(view.height) / photo.height;
    return {head.Width() * sx, head.top * sy + box.y - origin.y,
            head.CentreX() * sx + box.x - origin.x};
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TFramingScore ScoreAutoFrame(const fs::path& photo, const TLabelledHead& label,
                             TFaceDetector& faces, TFaceDetector& eyes) {
    TFramingScore s;
    s.file = label.file;
    // The session the window and the batch hold: its 自动对齐 may reduce the photo or extend its
    // wall first, and the labelled head is judged where it lands on that working photo.
    TPhotoSession session(faces, eyes);
    auto start = std::chrono::steady_clock::now();
    s.accepted = session.OpenFile(photo).Accepted();
    s.intakeSeconds = Since(start);
    // There is no head to compare here; the other fields keep their defaults, and Totals counts
    // the photo only in `photos`.
    if (!s.accepted) return s;
    const TAcceptedPhoto& accepted = session.Accepted();
    s.headEdgesFound = accepted.headEdgesFound;
    // Read before AutoFrame, which may change the working photo: the label must first be in the
    // pixels of the photo as opened, like the accepted head.
    const TSize opened = session.Workspace().WorkingPhoto()->Size();
    // The labels are of the file as stored; the photo opened is the same size (no turn).
    const double kx = double(opened.width) / label.size.width;
    const double ky = double(opened.height) / label.size.height;
    const THead truth{label.head.left * kx, label.head.right * kx, label.head.top * ky,
                      label.head.bottom * ky};
    // Positive means the found edge lies further right, or the crown lower, than labelled. All
    // three are divided by the width: 12 pixels off on a head 120 wide is 0.1, printed as +10%.
    s.leftError = (accepted.head.left - truth.left) / truth.Width();
    s.rightError = (accepted.head.right - truth.right) / truth.Width();
    s.topError = (accepted.head.top - truth.top) / truth.Width();
    start = std::chrono::steady_clock::now();
    session.AutoFrame();
    s.framingSeconds = Since(start);
    const TPhotoWorkspace& workspace = session.Workspace();
    const TSize size = workspace.WorkingPhoto()->Size();
    // Without a transform the label's pixels are already those of the working photo.
    const THead onWorking = session.WorkingTransform() ? session.WorkingTransform()->Map(truth) : truth;
    const TPoint origin = workspace.FrameOrigin();
    s.zoom = workspace.ZoomPosition();
    s.covered = workspace.FrameCovered();
    const TLanded landed = Land(onWorking, size, s.zoom, workspace.BoxPosition(), origin);
    // The best the slider and the drag limits allow for the labelled head on that photo.
    const TFraming best = FrameHead(size, onWorking, origin, workspace.FrameSize());
    s.bestZoom = best.zoom;
    s.coverPossible = best.fillsFrame;
    const TLanded ideal = Land(onWorking, size, best.zoom, best.box, origin);
    s.width = landed.width;
    s.crown = landed.crown;
    s.centre = landed.centre;
    s.bestWidth = ideal.width;
    s.bestCrown = ideal.crown;
    s.bestCentre = ideal.centre;
    return s;
}

TFramingTotals Totals(const std::vector<TFramingScore>& scores) {
    TFramingTotals t;
    for (const TFramingScore& s : scores) {
        ++t.photos;
        if (!s.accepted) continue;
        ++t.accepted;
        t.coverable += s.coverPossible;
        // Only photos that some position covers count here, so the figure reads against
        // `coverable`. The tolerance counts below take every accepted photo.
        t.covered += s.coverPossible && s.covered;
        t.widthOk += s.WidthOk();
        t.crownOk += s.CrownOk();
        t.centreOk += s.CentreOk();
    }
    return t;
}

std::string FormatScores(const std::vector<TFramingScore>& scores) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%-40s %5s %5s %7s %15s %15s %15s %8s %s\n", "photo",
                  "zoom", "best", "covered", "width/best", "crown/best", "centre/best", "found",
                  "left/right/crown off by");
    out += line;
    for (const TFramingScore& s : scores) {
        if (!s.accepted) {
            std::snprintf(line, sizeof line, "%-40s  no face found\n", s.file.c_str());
            out += line;
            continue;
        }
        // "NO" marks a frame left uncovered although a position covers it, "no(-)" one that no
        // position covers. A star follows a value outside its tolerance.
        std::snprintf(line, sizeof line,
                      "%-40s %+5d %+5d %7s %6.1f/%-6.1f%s %6.1f/%-6.1f%s %6.1f/%-6.1f%s %6d/3 "
                      "%+4.0f%% %+4.0f%% %+4.0f%%\n",
                      s.file.c_str(), s.zoom, s.bestZoom,
                      s.covered ? "yes" : (s.coverPossible ? "NO" : "no(-)"), s.width, s.bestWidth,
                      s.WidthOk() ? " " : "*", s.crown, s.bestCrown, s.CrownOk() ? " " : "*",
                      s.centre, s.bestCentre, s.CentreOk() ? " " : "*",
                      s.headEdgesFound, 100 * s.leftError,
                      100 * s.rightError, 100 * s.topError);
        out += line;
    }
    const TFramingTotals t = Totals(scores);
    // The shares are of the accepted photos, and 0 when there are none.
    auto percent = [&](int n) { return t.accepted ? 100.0 * n / t.accepted : 0.0; };
    std::snprintf(line, sizeof line,
                  "faces found %d/%d; frame covered %d/%d; width within %.0f px %d (%.0f %%); "
                  "crown within %.0f px %d (%.0f %%); centre within %.0f px %d (%.0f %%)\n",
                  t.accepted, t.photos, t.covered, t.coverable, kWidthTolerance, t.widthOk,
                  percent(t.widthOk), kCrownTolerance, t.crownOk, percent(t.crownOk),
                  kCentreTolerance, t.centreOk, percent(t.centreOk));
    out += line;
    return out;
}

}  // namespace corvantis::eval
