// Puts every labelled photo of a folder on blue through the photo session exactly as the batch
// with --background blue does (open, 换背景, 自动对齐, crop, check), and prints per photo and in
// total where the labelled head lands in the result and how well the separation found it; and
// the same photos as the batch without the option takes them (their own background):
//
//   build/release/bin/replacement_eval build/release/bin ../shared/fixtures/portraits [SHEET.png] [--grabcut]
//
// The person is separated by the program's model beside the cascade (refined by GrabCut); with
// --grabcut by GrabCut alone, seeded from the face.
// It writes a contact sheet of all results (SHEET.png, default replacement_sheet.png in the
// current folder) and the same at twice the size (SHEET-2x.png), and for grading by eye one sheet
// each on blue, red and white with every result enlarged 3 times under the photo's number
// (SHEET-blue-3x.png, SHEET-red-3x.png, SHEET-white-3x.png).
#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/background/background_replacement.h"
#include "core/background/clothes_colour.h"
#include "core/checks/checks.h"
#include "core/checks/frame_check.h"
#include "core/faces/person_separation.h"
#include "core/picture/area_reduction.h"
#include "core/session/auto_framing.h"
#include "core/session/intake.h"
#include "core/session/photo_session.h"
#include "eval/framing_score.h"

namespace {

using namespace corvantis;

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// None gives an empty text so that the table's last column stays blank. The switch has no default,
// so a compiler can warn when a new enumerator is not handled; "?" is left for values outside the
// list.
const char* ProblemName(TSeparationProblem p) {
    switch (p) {
        case TSeparationProblem::None: return "";
        case TSeparationProblem::NotSeparated: return "not separated";
        case TSeparationProblem::NoPersonAtFace: return "no person at the face";
        case TSeparationProblem::ReachesAreaTop: return "reaches the area's top";
        case TSeparationProblem::LargerThanFaceImplies: return "larger than the face implies";
        case TSeparationProblem::SmallerThanFaceImplies: return "smaller than the face implies";
    }
    return "?";
}

// What one photo yields. The loop in main fills a row per label, and the tables and sheets are
// made only after the last photo, so the three result pictures of every photo stay in memory until
// the end. For a photo the intake rejects, only the file, `accepted` and the intake time are set.
struct TRow {
    std::string file;
    bool accepted = false, replaced = false, saved = false, headInside = false;
    double width = 0, crown = 0, centre = 0;           // the labelled head in the result
    double crownOff = 0, leftOff = 0, rightOff = 0;     // separation against label, canvas px
    double intakeCrownOff = 0, intakeLeftOff = 0, intakeRightOff = 0;  // the intake's head, the same
    int continued = 0;
    bool enlarged = false;
    // The photo on its own background, as the batch without --background takes it (plainWall:
    // that wall passes the checks).
    bool plainWall = false, wallSaved = false;
    double wallWidth = 0, wallCrown = 0, wallCentre = 0;
    std::string problem;
    std::string clothes;  // how near the clothes come to each colour
    // In the order blue, red, white, the same as the distances it is reported with.
    std::array<bool, 3> clothesNear{};
    double intake = 0, replacement = 0;
    double peakAddedMb = 0, megapixels = 0;  // the process's peak grew by this in the replacement
    TRgbRaster result;
    TRgbRaster onRed, onWhite;  // the same result on the other colours
    double edgeUncertainty = 0;
    bool edgeUncertain = false;
    bool ResultOk() const {
        // The limits are included: width 108 to 132, crown 34 to 46, centre 92 to 108, in pixels
        // of the result. The same numbers stand again in the printed table and in the
        // own-background count below, so a change has to be made in all three places.
        return saved && std::abs(width - 120) <= 12 && std::abs(crown - 40) <= 6 && std::abs(centre - 100) <= 8;
    }
    bool SeparationOk() const {
        // `replaced` is asked first because the offsets stay 0 when there is no replacement and
        // would pass by themselves. These are the errors of the head the separation found,
        // whatever the framing then does with it.
        return replaced && std::abs(crownOff) <= 8 && std::abs(leftOff) <= 8 && std::abs(rightOff) <= 8;
    }
};

// A figure of /proc/self/status in MB (0 where there is none).
double StatusMb(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    // The key is compared as a prefix, so it must include the colon. atof skips the blanks and
    // stops at the unit: "VmRSS:   20480 kB" gives 20480, returned as 20.
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0) kb = std::atof(line + std::strlen(key));
    std::fclose(f);
    return kb / 1024;
}

QImage ToImage(const TRgbRaster& r) {
    QImage image(r.Width(), r.Height(), QImage::Format_RGB888);
    // Copied row by row because QImage pads its lines to a multiple of four bytes: 201 pixels take
    // 603 bytes in a line of 604.
    for (int y = 0; y < r.Height(); ++y) std::memcpy(image.scanLine(y), r.Row(y), r.RowBytes());
    return image;
}

// The photo's number: the digits its name ends with before the extension (else its place).
std::string PhotoNumber(const std::string& file, std::size_t place) {
    // Only digits directly before the extension count, and leading zeros stay: "photo_07.jpg"
    // gives "07", while "12_a.jpg" at place 4 gives "5". The cast to unsigned char below is needed
    // because std::isdigit is undefined for negative values, which the bytes of a non-ASCII name
    // can have.
    const std::size_t dot = file.rfind('.');
    std::size_t end = dot == std::string::npos ? file.size() : dot, begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(file[begin - 1]))) --begin;
    return begin < end ? file.substr(begin, end - begin) : std::to_string(place + 1);
}

// Digits drawn from a 3 × 5 pattern, `cell` pixels a dot (no fonts needed).
void DrawNumber(QPainter& painter, int x, int y, int cell, const std::string& digits) {
    // Each string holds the dots row by row: dot i stands in column i % 3 and row i / 3, so i = 7
    // is the middle of the digit.
    static const char* const kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                            "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                            "111101111101111", "111101111001111"};
    for (const char d : digits) {
        // Other characters are skipped without moving x, so they leave no gap.
        if (d < '0' || d > '9') continue;
        for (int i = 0; i < 15; ++i)
            if (kDigits[d - '0'][i] == '1') painter.fillRect(x + (i % 3) * cell, y + (i / 3) * cell, cell, cell, Qt::white);
        // Three dots of digit and one of space: 24 pixels a digit at the cell size of 6 used by
        // the grading sheets.
        x += 4 * cell;
    }
}

// All results of one colour, each enlarged 3 times with the photo's number above it.
void SaveGradingSheet(const std::string& file, const std::vector<TRgbRaster*>& results,
                      const std::vector<std::string>& numbers) {
    // The cell is a result of 200 × 280 enlarged 3 times, under a strip of 40 for the number. The
    // number starts 2 pixels down and is 5 × 6 = 30 high, so it ends above the picture.
    const int columns = 7, gap = 12, label = 40, w = 600, h = 840;
    const int count = static_cast<int>(results.size());
    // The number of rows is rounded up: 15 results in 7 columns need (15 + 6) / 7 = 3. `results`
    // and `numbers` must run in step, as one index serves both.
    QImage image((w + gap) * columns + gap, (h + label + gap) * ((count + columns - 1) / columns) + gap,
                 QImage::Format_RGB888);
    image.fill(QColor(48, 48, 48));
    QPainter painter(&image);
    for (int i = 0; i < count; ++i) {
        const int x = gap + (i % columns) * (w + gap), y = gap + (i / columns) * (h + label + gap);
        DrawNumber(painter, x, y + 2, 6, numbers[std::size_t(i)]);
        const TRgbRaster& r = *results[std::size_t(i)];
        // An empty picture stands for a rejected photo or one without a result on this colour. Its
        // cell keeps the number and gets a cross, so that the later photos keep their places.
        if (r.IsEmpty()) {
            painter.setPen(QPen(QColor(200, 0, 0), 4));
            painter.drawLine(x, y + label, x + w, y + label + h);
            painter.drawLine(x + w, y + label, x, y + label + h);
            continue;
        }
        // The fast transformation repeats pixels instead of blending them: each becomes a block of
        // 3 × 3, and the person's edge is seen as it was made.
        painter.drawImage(x, y + label, ToImage(r).scaled(r.Width() * 3, r.Height() * 3, Qt::IgnoreAspectRatio,
                                                            Qt::FastTransformation));
    }
    painter.end();
    image.save(QString::fromStdString(file));
}

}  // namespace

// Works in two stages: the loop over the labels runs every photo and fills the rows, then the rows
// are printed, summed up and drawn. Exit code 2 means that nothing was evaluated, because of the
// arguments, the labels or the model.
int main(int argc, char** argv) {
    bool grabCutOnly = false;
    // The option is recognised only as the last argument. Taking it off argc lets the count check
    // and the positions below work as if it had not been given; argc > 1 keeps the program's own
    // name from being tested.
    if (argc > 1 && std::string(argv[argc - 1]) == "--grabcut") {
        grabCutOnly = true;
        --argc;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: replacement_eval CASCADE_DIR FOLDER [SHEET.png]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    const std::string sheet = argc == 4 ? argv[3] : "replacement_sheet.png";
    const auto labels = eval::ReadFolderLabels(folder);
    if (labels.empty()) return 2;
    // The detectors and the model are made once and lent to the sessions of each photo, so they
    // stand outside the loop and outlive those sessions.
    TFaceDetector faces{std::filesystem::path(argv[1])};
    TFaceDetector eyes{std::filesystem::path(argv[1]), kEyeCascadeFileName};
    TFaceDetector separatorDetector{std::filesystem::path(argv[1])};
    TPersonSeparator model{std::filesystem::path(argv[1])};
    // With --grabcut the model is not needed, so the run does not stop when its file is missing.
    if (!grabCutOnly && !model.EnsureLoaded()) {
        std::fprintf(stderr, "the person separation model is missing: %s\n", model.MissingFile().c_str());
        return 2;
    }
    const TAreaSeparator separate =
        grabCutOnly ? GrabCutSeparator(separatorDetector)
                    : TAreaSeparator([&model](const TRgbRaster& area, const TBoxF&) { return model.SeparatePerson(area); });
    std::vector<TRow> rows;
    for (const auto& label : labels) {
        TRow row;
        row.file = label.file;
        // As the batch with --background blue: open, 换背景, 自动对齐, crop, check.
        TPhotoSession session(faces, eyes, &model);
        // Has to come before ReplaceBackground, whose separation it decides.
        if (grabCutOnly) session.SetAreaSeparator(GrabCutSeparator(separatorDetector));
        auto start = std::chrono::steady_clock::now();
        row.accepted = session.OpenFile(folder / label.file).Accepted();
        row.intake = Since(start);
        // The row is kept for a rejected photo too, so that the sheets and the place numbers
        // follow the order of the labels.
        if (!row.accepted) {
            rows.push_back(std::move(row));
            continue;
        }
        // The size and the intake's head are taken now, before the replacement and the framing can
        // change the working photo. `truth` is the label in these same pixels, and everything
        // below is measured from it.
        const TSize photoSize = session.Workspace().WorkingPhoto()->Size();
        const THead intakeHead = session.Accepted().head;
        const double kx = double(photoSize.width) / label.size.width, ky = double(photoSize.height) / label.size.height;
        const THead truth{label.head.left * kx, label.head.right * kx, label.head.top * ky, label.head.bottom * ky};
        // The right edge is exclusive, so this asks for at least one pixel of photo above the head
        // and on both sides; the bottom is not looked at. Heads that fail are left out of the
        // shares in the closing summary.
        row.headInside = label.head.top > 0 && label.head.left > 0 && label.head.right < label.size.width;
        // The peak is reset (Linux: 5 to clear_refs) so that the replacement's own rise shows.
        std::FILE* reset = std::fopen("/proc/self/clear_refs", "w");
        if (reset) {
            std::fputs("5", reset);
            // The 5 may sit in the stream's buffer until the file is closed, so the close must
            // come before the memory is read and the replacement starts.
            std::fclose(reset);
        }
        // The base is the memory in use now, not an earlier peak: 300 MB here and a peak of 420 MB
        // afterwards give 120 MB added.
        const double rssBefore = StatusMb("VmRSS:");
        start = std::chrono::steady_clock::now();
        const TReplaceOutcome replaced = session.ReplaceBackground(TBackdrop::Blue);
        row.replacement = Since(start);
        // If the peak could not be reset, it may still be that of the intake or of an earlier
        // photo, so 0 is stored instead.
        row.peakAddedMb = reset ? StatusMb("VmHWM:") - rssBefore : 0;
        row.megapixels = photoSize.width * double(photoSize.height) / 1e6;
        row.replaced = replaced.result == TReplaceResult::Replaced;
        // The problem is named only for an implausible separation. Other outcomes without a
        // replacement, apart from a missing separator, leave the text empty, and the row shows
        // them by its other columns.
        row.problem = replaced.result == TReplaceResult::Implausible        ? ProblemName(replaced.problem)
                      : replaced.result == TReplaceResult::SeparatorMissing ? "separator missing"
                                                                            : "";
        // Framing and cropping run whatever the replacement returned, so the head's place is
        // measured for photos that kept their background as well.
        session.AutoFrame();
        session.Crop();
        if (session.Replacement()) {
            row.edgeUncertainty = session.Replacement()->edgeUncertainty;
            std::printf("wall left at the edge: %-40s %.4f\n", label.file.c_str(),
                        session.Replacement()->wallLeft);
            row.edgeUncertain = session.Replacement()->findings.edgeUncertain;
        }
        // Where the labelled head lands in the result, and whether the result is saved.
        auto land = [&](TRow& into, const TPhotoSession& s, bool own) {
            // `truth` is in pixels of the photo as opened, so it has to pass through the transform
            // to the working photo before HeadInResult can place it.
            const TPhotoToCanvas t = s.WorkingTransform().value_or(TPhotoToCanvas{});
            const TPhotoWorkspace& w = s.Workspace();
            // Only the picture and the saved flag depend on a result; the head's place is written
            // in either case. `own` chooses the fields for the photo's own background, and the
            // picture is kept only for the blue one.
            if (w.Result()) {
                if (!own) into.result = *w.Result();
                (own ? into.wallSaved : into.saved) = s.Check() == TSaveCheck::Passes;
            }
            const THead landed = HeadInResult(t.Map(truth), w.WorkingPhoto()->Size(), w.View()->Size(),
                                              w.BoxPosition(), w.FrameOrigin());
            (own ? into.wallWidth : into.width) = landed.Width();
            (own ? into.wallCrown : into.crown) = landed.top;
            (own ? into.wallCentre : into.centre) = landed.CentreX();
        };
        // Must come before the red and white passes, which go on in the same session and would put
        // their result in place of the blue one.
        land(row, session, false);
        // With CORVANTIS_EVAL_DUMP set to a folder, the alpha and the canvas of each replacement
        // are written there under the photo's name. The folder must exist, as QImage::save does
        // not create it.
        if (const char* dump = std::getenv("CORVANTIS_EVAL_DUMP"); dump && session.Replacement()) {
            const TReplacement& r = *session.Replacement();
            QImage a(r.alpha.width, r.alpha.height, QImage::Format_Grayscale8);
            // The mask's rows follow each other without padding, while QImage pads its lines, so
            // one copy of the whole block would skew the picture.
            for (int y = 0; y < a.height(); ++y)
                std::memcpy(a.scanLine(y), r.alpha.alpha.data() + std::size_t(y) * std::size_t(a.width()),
                            std::size_t(a.width()));
            a.save(QString::fromStdString(std::string(dump) + "/" + label.file + ".alpha.png"));
            ToImage(r.room.canvas).save(QString::fromStdString(std::string(dump) + "/" + label.file + ".canvas.png"));
        }
        // The same person on red and on white (composed again, not separated again).
        if (row.replaced) {
            for (const TBackdrop other : {TBackdrop::Red, TBackdrop::White}) {
                session.ReplaceBackground(other);
                session.AutoFrame();
                session.Crop();
                // Copied out before the next colour is made in this session. Where there is no
                // result, the picture stays empty and the grading sheet shows a cross.
                if (session.Workspace().Result())
                    (other == TBackdrop::Red ? row.onRed : row.onWhite) = *session.Workspace().Result();
            }
        }
        // Turns photo pixels into canvas pixels, so that one limit of 8 fits photos of any size:
        // an edge 20 photo pixels off at scale 0.4 is 8 canvas pixels off and just passes. Without
        // a replacement the scale comes from the width of the intake's head.
        const double scale = session.Replacement() ? session.Replacement()->room.transform.scale
                                                   : WorkingScale(intakeHead.Width());
        if (session.Replacement()) {
            const TReplacementFindings& found = session.Replacement()->findings;
            // Index 0 is blue, 1 red and 2 white, here and in `clothesNear`.
            const std::array<double, 3>& d = found.clothesDistance;
            char clothes[256];
            std::snprintf(clothes, sizeof clothes, "clothes along the shoulders: %-40s to blue %5.1f%s, red %5.1f%s, white %5.1f%s; apart on %s",
                          label.file.c_str(), d[0], found.clothesNear[0] ? " near" : "", d[1],
                          found.clothesNear[1] ? " near" : "", d[2], found.clothesNear[2] ? " near" : "",
                          ColourApartFromClothes(d) == TBackdrop::Blue  ? "blue"
                          : ColourApartFromClothes(d) == TBackdrop::Red ? "red"
                                                                        : "white");
            row.clothes = clothes;
            row.clothesNear = found.clothesNear;
            const TMaskMeasures& m = session.Replacement()->measures;
            // A positive value means the found crown is lower, or the found side further right,
            // than the label. So a positive left offset cuts into the head, while a positive right
            // one takes in too much.
            row.crownOff = (m.head.top - truth.top) * scale;
            row.leftOff = (m.head.left - truth.left) * scale;
            row.rightOff = (m.head.right - truth.right) * scale;
        }
        // Set for every accepted photo, replaced or not, and in the same scale as the separation's
        // offsets, so that the two can be compared side by side.
        row.intakeCrownOff = (intakeHead.top - truth.top) * scale;
        row.intakeLeftOff = (intakeHead.left - truth.left) * scale;
        row.intakeRightOff = (intakeHead.right - truth.right) * scale;
        // `replaced` is the outcome for blue; what the red and white calls return is not kept.
        row.continued = replaced.bodyContinuedRows;
        row.enlarged = replaced.headEnlarged;
        // And as the batch without --background: its own background, 自动对齐 (the room made from
        // a plain wall where the photo has none), crop, check.
        TPhotoSession own(faces, eyes);
        // A second session is needed because the first one has had its background replaced. It
        // opens the same file, so `truth` holds for it too.
        if (own.OpenFile(folder / label.file).Accepted()) {
            // Asked before AutoFrame, which may extend the wall or reduce the photo: here the
            // working photo and the accepted head are still in the same pixels.
            row.plainWall = PlainWallClass(*own.Workspace().WorkingPhoto(), own.Accepted().head).has_value();
            own.AutoFrame();
            own.Crop();
            land(row, own, true);
        }
        rows.push_back(std::move(row));
    }

    // The first crown column is where the labelled head lands in the result; the second, with left
    // and right, is how far the separation is off the label.
    std::printf("%-40s %6s %6s %6s %5s %6s %6s %6s %4s %3s %7s %7s  %s\n", "photo", "width", "crown",
                "centre", "saved", "crown", "left", "right", "cont", "enl", "intake", "replace", "problem / the intake's crown, left, right off");
    int accepted = 0, inside = 0, resultOk = 0, separationOk = 0, saved = 0;
    double intakeSum = 0, replaceSum = 0;
    for (const TRow& r : rows) {
        if (!r.accepted) {
            std::printf("%-40s  no face found\n", r.file.c_str());
            continue;
        }
        ++accepted;
        inside += r.headInside;
        saved += r.saved;
        // Only photos with the whole head inside count as passing here, to match the base of the
        // percentages, while `saved` counts every accepted photo.
        resultOk += r.headInside && r.ResultOk();
        separationOk += r.headInside && r.SeparationOk();
        intakeSum += r.intake;
        replaceSum += r.replacement;
        // A star marks a value outside the limits of ResultOk or SeparationOk, which are written
        // out again here. The brackets at the end hold the intake's offsets.
        std::printf("%-40s %6.1f%s %5.1f%s %5.1f%s %5s %+6.1f%s %+5.1f%s %+5.1f%s %4d %3s %6.3fs %6.3fs  edge %.2f%s %s%s [%+.0f %+.0f %+.0f]\n",
                    r.file.c_str(), r.width, std::abs(r.width - 120) <= 12 ? " " : "*", r.crown,
                    std::abs(r.crown - 40) <= 6 ? " " : "*", r.centre, std::abs(r.centre - 100) <= 8 ? " " : "*",
                    r.saved ? "yes" : "NO", r.crownOff, std::abs(r.crownOff) <= 8 ? " " : "*", r.leftOff,
                    std::abs(r.leftOff) <= 8 ? " " : "*", r.rightOff, std::abs(r.rightOff) <= 8 ? " " : "*",
                    r.continued, r.enlarged ? "yes" : "", r.intake, r.replacement, r.edgeUncertainty,
                    r.edgeUncertain ? " UNCERTAIN" : "", r.problem.c_str(),
                    r.headInside ? "" : " (head not inside the photo)", r.intakeCrownOff, r.intakeLeftOff,
                    r.intakeRightOff);
    }
    int walls = 0, wallsAsAsked = 0, ownSaved = 0, ownAsAsked = 0;
    for (const TRow& r : rows) {
        if (!r.accepted) continue;
        const bool asAsked = r.wallSaved && std::abs(r.wallWidth - 120) <= 12 && std::abs(r.wallCrown - 40) <= 6 &&
                             std::abs(r.wallCentre - 100) <= 8;
        ownSaved += r.wallSaved;
        ownAsAsked += asAsked && r.headInside;
        // Stands after the two sums above, so that those cover all accepted photos and the lines
        // below only the plain walls.
        if (!r.plainWall) continue;
        ++walls;
        wallsAsAsked += asAsked;
        std::printf("plain wall, own background: %-40s %6.1f %5.1f %5.1f %s\n", r.file.c_str(), r.wallWidth,
                    r.wallCrown, r.wallCentre, r.wallSaved ? "saved" : "NOT saved");
    }
    int near[3] = {0, 0, 0};
    for (const TRow& r : rows) {
        // The text is empty where there was no replacement to measure the clothes from.
        if (r.clothes.empty()) continue;
        std::printf("%s\n", r.clothes.c_str());
        // A photo whose clothes come near two colours counts for both, so the three figures can
        // add up to more than the number of photos.
        for (std::size_t i = 0; i < 3; ++i) near[i] += r.clothesNear[i];
    }
    std::printf("clothes along the shoulders near blue %d, red %d, white %d\n", near[0], near[1], near[2]);
    std::printf("plain walls that pass the checks: %d; on their own background saved with the head as asked: %d\n",
                walls, wallsAsAsked);
    std::printf("without --background: saved %d; of those with the head inside the photo, saved as asked %d\n",
                ownSaved, ownAsAsked);
    // The base is the photos with the head inside, not all accepted ones; with none of them the
    // share is 0.
    auto percent = [&](int n) { return inside ? 100.0 * n / inside : 0.0; };
    std::printf("faces found %d/%zu; saved %d/%d; of %d with the head inside the photo: result within "
                "120±12 / 40±6 / 100±8 and saved %d (%.1f %%), separation within 8 px %d (%.1f %%)\n",
                accepted, rows.size(), saved, accepted, inside, resultOk, percent(resultOk), separationOk,
                percent(separationOk));
    double peakAdded = 0, largest = 0;
    for (const TRow& r : rows) {
        // The largest rise of a single photo, not a sum, since the peak is measured anew for each
        // one.
        peakAdded = std::max(peakAdded, r.peakAddedMb);
        largest = std::max(largest, r.megapixels);
    }
    std::printf("peak resident memory added by a replacement: %.0f MB at most (photos up to %.1f MP)\n",
                peakAdded, largest);
    std::printf("time: intake %.2f s in all, replacement %.2f s in all (ratio %.2f)\n", intakeSum, replaceSum,
                intakeSum > 0 ? replaceSum / intakeSum : 0.0);

    // The contact sheet: the results in rows of eight, a red cross where nothing was made.
    const int columns = 8, gap = 6;
    const int count = static_cast<int>(rows.size());
    // Results are drawn here at their own size of 200 × 280, so the sheet is 8 × 206 + 6 = 1654
    // pixels wide.
    QImage image((200 + gap) * columns + gap, (280 + gap) * ((count + columns - 1) / columns) + gap,
                 QImage::Format_RGB888);
    image.fill(QColor(64, 64, 64));
    QPainter painter(&image);
    for (int i = 0; i < count; ++i) {
        const int x = gap + (i % columns) * (200 + gap), y = gap + (i / columns) * (280 + gap);
        if (!rows[std::size_t(i)].result.IsEmpty()) {
            painter.drawImage(x, y, ToImage(rows[std::size_t(i)].result));
        } else {
            painter.setPen(QPen(QColor(200, 0, 0), 3));
            painter.drawLine(x, y, x + 200, y + 280);
            painter.drawLine(x + 200, y, x, y + 280);
        }
        // Orange marks a photo whose blue result did not pass the checks, or that has none and so
        // shows the cross as well. drawRect ends its outline at x + 199, the last column of the
        // cell, and the wide pen reaches only into the gap.
        if (!rows[std::size_t(i)].saved) {
            painter.setPen(QPen(QColor(255, 160, 0), 3));
            painter.drawRect(x, y, 199, 279);
        }
    }
    painter.end();
    image.save(QString::fromStdString(sheet));
    std::string twice = sheet;
    const auto dot = twice.rfind('.');
    // "sheet.png" becomes "sheet-2x.png"; a name without a dot gets the ending at its end.
    twice.insert(dot == std::string::npos ? twice.size() : dot, "-2x");
    image.scaled(image.width() * 2, image.height() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(QString::fromStdString(twice));
    std::printf("contact sheet: %s, %s (row by row, in the order above)\n", sheet.c_str(), twice.c_str());
    int uncertain = 0;
    for (const TRow& r : rows) uncertain += r.edgeUncertain;
    std::printf("edge uncertain: %d of %d replaced\n", uncertain,
                static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const TRow& r) { return r.replaced; })));
    std::vector<std::string> numbers;
    for (std::size_t i = 0; i < rows.size(); ++i) numbers.push_back(PhotoNumber(rows[i].file, i));
    for (const char* colour : {"blue", "red", "white"}) {
        // Pointers into `rows` avoid copying the pictures. They stay valid because no row is added
        // after the first loop. The first letter of the colour chooses the picture.
        std::vector<TRgbRaster*> results;
        for (TRow& r : rows)
            results.push_back(colour[0] == 'b' ? &r.result : colour[0] == 'r' ? &r.onRed : &r.onWhite);
        std::string name = sheet;
        // `dot` was found in `sheet`, and `name` starts as a copy of it, so the position still
        // fits: "sheet.png" gives "sheet-red-3x.png".
        name.insert(dot == std::string::npos ? name.size() : dot, std::string("-") + colour + "-3x");
        SaveGradingSheet(name, results, numbers);
        std::printf("grading sheet: %s\n", name.c_str());
    }
    return 0;
}
