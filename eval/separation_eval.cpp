// How the person separation holds when the photo is cut or resized, on the labelled photos of a
// folder, through the photo session as the batch with --background blue takes them (open, 换背景,
// 自动对齐, crop, check):
//
//   build/release/bin/separation_eval build/release/bin ../shared/fixtures/portraits [SIZES_FILE]
//
// 1. Each photo cut (at run time, never written) so that its top edge runs through the forehead
//    (halfway between the labelled crown and the pupils), and again so that its left edge runs
//    between the left eye and the ear (halfway between the labelled head's left side and the left
//    pupil): how many results say the head is cut (头顶被照片上边切掉 / 头部被照片左边切掉), how
//    many are saved without saying so.
// 2. Each photo resized to five widths (or only SIZES_FILE, a photo of the folder): the mask's
//    head in working pixels, the framing and the findings at each width; how many photos give the
//    same findings at all five, and the largest spread of the head's measures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/background/background_replacement.h"
#include "core/faces/person_separation.h"
#include "core/picture/area_reduction.h"
#include "core/picture/jpeg_codec.h"
#include "core/session/photo_session.h"
#include "eval/framing_score.h"

namespace {

using namespace corvantis;

struct TRun {
    bool accepted = false, replaced = false, saved = false;
    std::string problem;
    std::vector<THint> hints;
    TTier tier = TTier::Ready;
    THead maskHead;   // in working pixels (the canvas's scale), about the head's centre
    THead landed;     // the labelled head in the result
    TFraming framing;
    TReplacementFindings findings;
};

bool Has(const std::vector<THint>& hints, THint h) {
    return std::find(hints.begin(), hints.end(), h) != hints.end();
}

// Writes a raster as a JPEG where CORVANTIS_EVAL_DUMP names a folder.
void Dump(const TRgbRaster& r, const std::string& name) {
    const char* dump = std::getenv("CORVANTIS_EVAL_DUMP");
    if (!dump || r.IsEmpty()) return;
    const std::vector<std::uint8_t> bytes = EncodeJpeg(r, 92);
    if (std::FILE* f = std::fopen((std::string(dump) + "/" + name + ".jpg").c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

TRun Run(const TRgbRaster& photo, const THead& truth, TFaceDetector& faces, TFaceDetector& eyes,
         TPersonSeparator& model, const std::string& name) {
    TRun run;
    TPhotoSession session(faces, eyes, &model);
    run.accepted = session.OpenBytes(EncodeJpeg(photo, 95)).Accepted();
    if (!run.accepted) return run;
    const TReplaceOutcome replaced = session.ReplaceBackground(TBackdrop::Blue);
    run.replaced = replaced.result == TReplaceResult::Replaced;
    if (!run.replaced) {
        run.problem = replaced.result == TReplaceResult::Implausible ? "implausible" : "not replaced";
        return run;
    }
    if (replaced.framing) run.framing = *replaced.framing;
    session.Crop();
    const TPhotoHints hints = session.Hints();
    run.hints = hints.result;
    run.tier = hints.verdict.tier;
    run.saved = session.Check() == TSaveCheck::Passes;
    const TReplacement& r = *session.Replacement();
    run.findings = r.findings;
    Dump(r.room.canvas, name + ".canvas");
    if (session.Workspace().Result()) Dump(*session.Workspace().Result(), name + ".result");
    const double k = r.room.transform.scale;
    const TPhotoToCanvas scale{k, -k * truth.CentreX(), -k * truth.top};
    run.maskHead = scale.Map(r.measures.head);
    const TPhotoToCanvas t = session.WorkingTransform().value_or(TPhotoToCanvas{});
    const TPhotoWorkspace& w = session.Workspace();
    run.landed = HeadInResult(t.Map(truth), w.WorkingPhoto()->Size(), w.View()->Size(), w.BoxPosition(),
                              w.FrameOrigin());
    return run;
}

TRgbRaster Cut(const TRgbRaster& photo, int left, int top) {
    return ResampleByArea(photo, {double(left), double(top), double(photo.Width() - left), double(photo.Height() - top)},
                          {photo.Width() - left, photo.Height() - top});
}

const char* TierName(TTier t) {
    switch (t) {
        case TTier::Ready: return "ready";
        case TTier::Look: return "look";
        case TTier::NewPhoto: return "new photo";
    }
    return "?";
}

std::string Findings(const TRun& r) {
    std::string s;
    const TReplacementFindings& f = r.findings;
    auto add = [&](bool b, const char* n) {
        if (b) s += std::string(s.empty() ? "" : ",") + n;
    };
    add(f.crownCut, "crown");
    add(f.headCutLeft, "left");
    add(f.headCutRight, "right");
    add(f.secondPersonRemoved, "removed");
    add(f.secondPersonKept, "second");
    add(f.objectKept, "object");
    return s.empty() ? "-" : s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: separation_eval CASCADE_DIR FOLDER [PHOTO]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    const std::string only = argc == 4 ? argv[3] : "";
    const auto labels = eval::ReadFolderLabels(folder);
    if (labels.empty()) return 2;
    TFaceDetector faces{std::filesystem::path(argv[1])};
    TFaceDetector eyes{std::filesystem::path(argv[1]), kEyeCascadeFileName};
    TPersonSeparator model{std::filesystem::path(argv[1])};
    if (!model.EnsureLoaded()) {
        std::fprintf(stderr, "the person separation model is missing: %s\n", model.MissingFile().c_str());
        return 2;
    }
    int photos = 0, topReplaced = 0, topFlagged = 0, topSavedUnflagged = 0, topRefused = 0;
    int leftReplaced = 0, leftFlagged = 0, leftSavedUnflagged = 0, leftRefused = 0, leftNoFace = 0,
        topNoFace = 0;
    int sizesSame = 0, sizesSameTier = 0, sizesRun = 0;
    double worstSpread = 0;
    std::printf("%-40s %-26s %-26s\n", "photo", "top through the forehead", "left between eye and ear");
    for (const auto& label : labels) {
        if (!only.empty() && label.file != only) continue;
        TPhotoSession open(faces, eyes);
        if (!open.OpenFile(folder / label.file).Accepted()) continue;
        const TRgbRaster photo = *open.Workspace().WorkingPhoto();
        ++photos;
        const double kx = double(photo.Width()) / label.size.width, ky = double(photo.Height()) / label.size.height;
        const double crown = std::max(0.0, label.head.top * ky);
        const double eyeY = (label.eyes.left.y + label.eyes.right.y) / 2 * ky;
        const double headLeft = std::max(0.0, label.head.left * kx);
        const double eyeX = std::min(label.eyes.left.x, label.eyes.right.x) * kx;
        const THead truth{label.head.left * kx, label.head.right * kx, label.head.top * ky, label.head.bottom * ky};
        std::string cells[2];
        if (only.empty()) {
            for (int side = 0; side < 2; ++side) {
                const TRgbRaster cut =
                    side == 0 ? Cut(photo, 0, static_cast<int>((crown + eyeY) / 2))
                              : Cut(photo, static_cast<int>((headLeft + eyeX) / 2), 0);
                const double dx = side == 1 ? (headLeft + eyeX) / 2 : 0, dy = side == 0 ? (crown + eyeY) / 2 : 0;
                const TRun r = Run(cut, {truth.left - dx, truth.right - dx, truth.top - dy, truth.bottom - dy}, faces,
                                   eyes, model, label.file + (side == 0 ? ".top" : ".left"));
                const bool flagged = Has(r.hints, side == 0 ? THint::CrownCut : THint::HeadCutLeft);
                int& replaced = side == 0 ? topReplaced : leftReplaced;
                int& flaggedCount = side == 0 ? topFlagged : leftFlagged;
                int& unflagged = side == 0 ? topSavedUnflagged : leftSavedUnflagged;
                int& refused = side == 0 ? topRefused : leftRefused;
                int& noFace = side == 0 ? topNoFace : leftNoFace;
                char cell[96];
                if (!r.accepted) {
                    ++noFace;
                    std::snprintf(cell, sizeof cell, "no face");
                } else if (!r.replaced) {
                    ++refused;
                    std::snprintf(cell, sizeof cell, "%s", r.problem.c_str());
                } else {
                    ++replaced;
                    flaggedCount += flagged;
                    unflagged += r.saved && !flagged;
                    std::snprintf(cell, sizeof cell, "%s %s %s", flagged ? "FLAGGED" : "not flagged",
                                  r.saved ? "saved" : "refused", TierName(r.tier));
                }
                cells[side] = cell;
            }
        }
        // The same photo at five widths: the head in working pixels, the framing, the findings.
        std::string sizes;
        const int widths[] = {480, 800, 1300, 2000, 3200};
        std::vector<TRun> runs;
        for (const int w : widths) {
            const int h = std::max(1, static_cast<int>(std::lround(double(w) * photo.Height() / photo.Width())));
            const double k = double(w) / photo.Width();
            runs.push_back(Run(ResampleByArea(photo, {w, h}),
                               {truth.left * k, truth.right * k, truth.top * k, truth.bottom * k}, faces, eyes, model,
                               label.file + "." + std::to_string(w)));
        }
        bool same = true, sameTier = true;
        double spread = 0;
        for (const TRun& r : runs) {
            same = same && r.replaced == runs[0].replaced && Findings(r) == Findings(runs[0]) &&
                   r.saved == runs[0].saved;
            sameTier = sameTier && r.tier == runs[0].tier;
            if (r.replaced && runs[0].replaced) {
                // The head as measured, in working pixels relative to its own centre: its width
                // and its crown against the frame; the framing's head width and crown.
                // The mask's head about the labelled one (working pixels), and the labelled head
                // in the result: its width, crown and centre.
                spread = std::max({spread, std::abs(r.maskHead.left - runs[0].maskHead.left),
                                   std::abs(r.maskHead.right - runs[0].maskHead.right),
                                   std::abs(r.maskHead.top - runs[0].maskHead.top),
                                   std::abs(r.landed.Width() - runs[0].landed.Width()),
                                   std::abs(r.landed.top - runs[0].landed.top),
                                   std::abs(r.landed.CentreX() - runs[0].landed.CentreX())});
            }
            char cell[128];
            std::snprintf(cell, sizeof cell, " %s/%s/%s/%.0f,%.0f,%.0f[%.0f,%.0f,%.0f]",
                          r.replaced ? (r.saved ? "saved" : "refused") : r.problem.c_str(), Findings(r).c_str(),
                          TierName(r.tier), r.landed.Width(), r.landed.top, r.landed.CentreX(), r.maskHead.left,
                          r.maskHead.right, r.maskHead.top);
            sizes += cell;
        }
        ++sizesRun;
        sizesSame += same;
        sizesSameTier += sameTier;
        worstSpread = std::max(worstSpread, spread);
        std::printf("%-40s %-26s %-26s\n", label.file.c_str(), cells[0].c_str(), cells[1].c_str());
        std::printf("    widths %s%s spread %.1f px%s\n", same ? (sameTier ? "" : "tiers differ ") : "DIFFER ", sizes.c_str(), spread,
                    spread > 6 ? " *" : "");
    }
    if (only.empty()) {
        std::printf("top through the forehead: %d photos; no face %d, not replaced %d, replaced %d: flagged 头顶被切 %d, "
                    "saved without it %d\n",
                    photos, topNoFace, topRefused, topReplaced, topFlagged, topSavedUnflagged);
        std::printf("left between eye and ear: %d photos; no face %d, not replaced %d, replaced %d: flagged 头部被左边切 %d, "
                    "saved without it %d\n",
                    photos, leftNoFace, leftRefused, leftReplaced, leftFlagged, leftSavedUnflagged);
    }
    std::printf("five widths (480 to 3200): the same outcome (replaced, saved) and findings on %d of %d, the same "
                "tier on %d; largest spread of the head (the mask's sides and crown, the labelled head's width, crown "
                "and centre in the result) %.1f px\n",
                sizesSame, sizesRun, sizesSameTier, worstSpread);
    return 0;
}
