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
// 2. A second person made beside each (the next photo's person, smaller, in front of the shoulder):
//    how much of her the result keeps and how much of the person it loses.
// 3. Each photo resized to five widths (or only SIZES_FILE, a photo of the folder): the mask's
//    head in working pixels, the framing and the findings at each width; how many photos give the
//    same findings at all five, and the largest spread of the head's measures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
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
    std::vector<THint> verdictFindings;  // what sets the tier
    std::size_t verdictWarnings = 0;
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
    run.verdictFindings = hints.verdict.findings;
    run.verdictWarnings = hints.verdict.warnings.size();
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


// A second person beside the labelled one, made from another labelled photo: both reduced to the
// working size (the labelled head 120 pixels wide; hers then 0.85 times as large) and separated by
// the model; his photo goes on right of itself with its mirror image (the wall continued), and
// her person is pasted on it, her head 1.9 of his head widths right of his and a little lower, in
// front of his shoulder (the mirror image's own person painted over with the wall's mean colour).
// Her pixels and his (his own separation, where she does not cover him)
// are kept to score the result.
struct TTwoPeople {
    TRgbRaster photo;
    std::vector<std::uint8_t> her, his;  // per pixel of photo
};

// A labelled photo at the working size, separated.
struct TReduced {
    TRgbRaster photo;
    TMask mask;
    THead head;
};

std::optional<TReduced> Reduce(const TRgbRaster& photo, const THead& head, double headWidth, TPersonSeparator& model) {
    const double k = headWidth / head.Width();
    TReduced r;
    r.photo = ResampleByArea(photo, ScaledSize(photo.Size(), k));
    const std::optional<TMask> mask = model.SeparatePerson(r.photo);
    if (!mask) return std::nullopt;
    r.mask = *mask;
    r.head = {head.left * k, head.right * k, head.top * k, head.bottom * k};
    return r;
}

TTwoPeople MakeTwoPeople(const TReduced& him, const TReduced& her) {
    const int w = him.photo.Width(), h = him.photo.Height();
    TTwoPeople two;
    two.photo = TRgbRaster::MakeWhite(2 * w, h);
    // The wall's mean colour, for the mirror image's own person.
    double sum[3] = {0, 0, 0}, count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (him.mask.At(x, y) < 128) {
                const TRgb c = PixelAt(him.photo, x, y);
                sum[0] += c.r;
                sum[1] += c.g;
                sum[2] += c.b;
                ++count;
            }
    const TRgb wall = count > 0 ? TRgb{std::uint8_t(sum[0] / count), std::uint8_t(sum[1] / count), std::uint8_t(sum[2] / count)}
                                : TRgb{128, 128, 128};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 2 * w; ++x) {
            const int mx = 2 * w - 1 - x;
            two.photo.SetPixel(x, y, x < w ? PixelAt(him.photo, x, y) : him.mask.At(mx, y) >= 128 ? wall : PixelAt(him.photo, mx, y));
        }
    two.her.assign(std::size_t(2 * w) * std::size_t(h), 0);
    two.his.assign(two.her.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) two.his[std::size_t(y) * std::size_t(2 * w) + std::size_t(x)] = him.mask.At(x, y) >= 128;
    const double hc = him.head.CentreX(), hw = him.head.Width();
    const int ox = static_cast<int>(std::lround(hc + 1.9 * hw - her.head.CentreX()));
    // Her photo reaches the bottom (lower than asked where it is short), so that her body does not
    // end in a straight line.
    const int oy = std::max(static_cast<int>(std::lround(him.head.top + 0.1 * hw - her.head.top)), h - her.photo.Height());
    for (int y = 0; y < her.photo.Height(); ++y)
        for (int x = 0; x < her.photo.Width(); ++x) {
            const int tx = ox + x, ty = oy + y;
            if (tx < 0 || ty < 0 || tx >= 2 * w || ty >= h) continue;
            const int a = her.mask.At(x, y);
            if (a == 0) continue;
            const TRgb f = PixelAt(her.photo, x, y), b = PixelAt(two.photo, tx, ty);
            auto mix = [a](int p, int q) { return static_cast<std::uint8_t>((a * p + (255 - a) * q + 127) / 255); };
            two.photo.SetPixel(tx, ty, {mix(f.r, b.r), mix(f.g, b.g), mix(f.b, b.b)});
            const std::size_t i = std::size_t(ty) * std::size_t(2 * w) + std::size_t(tx);
            if (a >= 128) {
                two.her[i] = 1;
                two.his[i] = 0;
            }
        }
    return two;
}

// Of her pixels and of his near his head, how many the replacement keeps (her) or loses (him).
struct TSecondScore {
    bool replaced = false;
    long her = 0, herKept = 0, his = 0, hisLost = 0;
    TReplacementFindings findings;
};

TSecondScore ScoreTwoPeople(const TTwoPeople& two, const THead& his, TFaceDetector& faces, TFaceDetector& eyes,
                            TPersonSeparator& model, const std::string& name) {
    TSecondScore score;
    TPhotoSession session(faces, eyes, &model);
    if (!session.OpenBytes(EncodeJpeg(two.photo, 95)).Accepted()) return score;
    // Only where the intake takes his face for the main one.
    if (std::abs(session.Accepted().head.CentreX() - his.CentreX()) > 0.5 * his.Width()) return score;
    if (session.ReplaceBackground(TBackdrop::Blue).result != TReplaceResult::Replaced) return score;
    const TReplacement& r = *session.Replacement();
    score.replaced = true;
    score.findings = r.findings;
    Dump(two.photo, name + ".two");
    Dump(r.room.canvas, name + ".two.canvas");
    // Over the part of the photo the frame shows around his head (1.25 head widths either side of
    // its middle, from 2/3 of a head width above the crown to 2.5 below), whether or not the canvas
    // reaches it: what the canvas does not show is not kept.
    const TRect& p = r.photoInCanvas;
    const TPhotoToCanvas& t = r.room.transform;
    const int w = two.photo.Width(), h = two.photo.Height();
    const double hw = his.Width();
    for (int py = std::max(0, int(his.top - 0.67 * hw)); py < std::min(h, int(his.top + 2.5 * hw)); ++py)
        for (int px = std::max(0, int(his.CentreX() - 1.25 * hw)); px < std::min(w, int(his.CentreX() + 1.25 * hw)); ++px) {
            const std::size_t i = std::size_t(py) * std::size_t(w) + std::size_t(px);
            const int cx = static_cast<int>(std::floor((px + 0.5) * t.scale + t.offsetX)) - p.left;
            const int cy = static_cast<int>(std::floor((py + 0.5) * t.scale + t.offsetY)) - p.top;
            const bool inside = cx >= 0 && cy >= 0 && cx < p.Width() && cy < p.Height();
            const bool kept = inside && r.alpha.At(cx, cy) >= 128;
            if (two.her[i]) {
                ++score.her;
                score.herKept += kept;
            } else if (two.his[i] && inside) {
                ++score.his;
                score.hisLost += !kept;
            }
        }
    return score;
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
    int twoMade = 0, twoRemoved = 0, twoKeptFlag = 0;
    long herAll = 0, herKeptAll = 0, hisAll = 0, hisLostAll = 0;
    double worstSpread = 0;
    // Every labelled photo at the working size, and again smaller, for the second person.
    std::vector<std::optional<TReduced>> hims, hers;
    for (const auto& label : labels) {
        TPhotoSession open(faces, eyes);
        std::optional<TReduced> him, her;
        if (open.OpenFile(folder / label.file).Accepted()) {
            const TRgbRaster& photo = *open.Workspace().WorkingPhoto();
            const double kx = double(photo.Width()) / label.size.width, ky = double(photo.Height()) / label.size.height;
            const THead truth{label.head.left * kx, label.head.right * kx, label.head.top * ky, label.head.bottom * ky};
            him = Reduce(photo, truth, kTargetHeadWidth, model);
            her = Reduce(photo, truth, 0.85 * kTargetHeadWidth, model);
        }
        hims.push_back(std::move(him));
        hers.push_back(std::move(her));
    }
    std::size_t index = 0;
    std::printf("%-40s %-26s %-26s\n", "photo", "top through the forehead", "left between eye and ear");
    for (const auto& label : labels) {
        const std::size_t at = index++;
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
        std::string second = "-";
        {
            const std::size_t next = (at + 1) % labels.size();
            if (hims[at] && hers[next]) {
                const TSecondScore sc = ScoreTwoPeople(MakeTwoPeople(*hims[at], *hers[next]), hims[at]->head, faces, eyes, model,
                                                       label.file);
                if (sc.replaced && sc.her > 0) {
                    ++twoMade;
                    herAll += sc.her;
                    herKeptAll += sc.herKept;
                    hisAll += sc.his;
                    hisLostAll += sc.hisLost;
                    twoRemoved += sc.findings.secondPersonRemoved;
                    twoKeptFlag += sc.findings.secondPersonKept;
                    char cell[96];
                    std::snprintf(cell, sizeof cell, "her %.0f %% kept, his %.1f %% lost%s%s", 100.0 * sc.herKept / sc.her,
                                  sc.his ? 100.0 * sc.hisLost / sc.his : 0.0,
                                  sc.findings.secondPersonRemoved ? ", removed" : "",
                                  sc.findings.secondPersonKept ? ", KEPT" : "");
                    second = cell;
                }
            }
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
            char cell[192];
            std::string why;
            for (const THint hint : r.verdictFindings) {
                if (!why.empty()) why += '+';
                why += std::to_string(int(hint));
            }
            if (r.verdictWarnings) {
                why += 'w';
                why += std::to_string(r.verdictWarnings);
            }
            std::snprintf(cell, sizeof cell, " %s/%s/%s(%s)/%.0f,%.0f,%.0f[%.0f,%.0f,%.0f]",
                          r.replaced ? (r.saved ? "saved" : "refused") : r.problem.c_str(), Findings(r).c_str(),
                          TierName(r.tier), why.c_str(), r.landed.Width(), r.landed.top, r.landed.CentreX(),
                          r.maskHead.left, r.maskHead.right, r.maskHead.top);
            sizes += cell;
        }
        ++sizesRun;
        sizesSame += same;
        sizesSameTier += sameTier;
        worstSpread = std::max(worstSpread, spread);
        std::printf("%-40s %-26s %-26s %s\n", label.file.c_str(), cells[0].c_str(), cells[1].c_str(), second.c_str());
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
    if (only.empty())
        std::printf("a second person beside, in front of the shoulder: %d photos with her in the canvas; of her pixels "
                    "there %.1f %% kept; of his %.2f %% lost; told 已去掉另一个人 on %d, 另一个人未能去掉 on %d\n",
                    twoMade, herAll ? 100.0 * herKeptAll / herAll : 0.0, hisAll ? 100.0 * hisLostAll / hisAll : 0.0,
                    twoRemoved, twoKeptFlag);
    std::printf("five widths (480 to 3200): the same outcome (replaced, saved) and findings on %d of %d, the same "
                "tier on %d; largest spread of the head (the mask's sides and crown, the labelled head's width, crown "
                "and centre in the result) %.1f px\n",
                sizesSame, sizesRun, sizesSameTier, worstSpread);
    return 0;
}
