// The person's edge on a test with a known answer: each labelled photo on a plain wall (the
// background column of heads.tsv starts with "plain") and the two plain-wall photos of the test
// fixtures, matted there, set on three busy backgrounds; the program's separation and edge made
// of each, put on blue and on white, and compared in the band around the person with the known
// person on the same colour. Prints, per photo and in all, the share of band pixels more than 24
// levels off, for the edge as the replacement makes it and for the guided filter it replaced:
//
//   build/release/bin/edge_eval build/release/bin tests/fixtures ../shared/fixtures/portraits
//
// Beside them the same for two plain walls, a dark one and a saturated blue one, on blue, white
// and red (where the old wall's colour left in the edge shows as grey or violet rims); and the
// busy backgrounds' error split into the alpha's part and the colour's, and by what the known
// person is at the pixels off (wall, partial, person).
//
// With CORVANTIS_EVAL_DUMP=FOLDER it writes, for each pair, the head's part 3 times enlarged: the
// busy picture, the trimap, the known person on white, the matted one on white, and in red where
// they differ by more than 24 levels.
#include <QImage>
#include <chrono>
#include <cmath>
#include <random>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/background/alpha_matting.h"
#include "core/background/background_replacement.h"
#include "core/background/edge_refinement.h"
#include "core/faces/person_separation.h"
#include "core/picture/area_reduction.h"
#include "core/picture/jpeg_codec.h"
#include "core/picture/orientation.h"
#include "eval/edge_score.h"
#include "eval/framing_score.h"

namespace {

using namespace corvantis;
using namespace corvantis::eval;
namespace fs = std::filesystem;

std::optional<TRgbRaster> Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) return std::nullopt;
    try {
        return ApplyOrientation(DecodeJpeg(bytes), ReadExifOrientation(bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QImage ToImage(const TRgbRaster& r) {
    QImage image(r.Width(), r.Height(), QImage::Format_RGB888);
    for (int y = 0; y < r.Height(); ++y) std::memcpy(image.scanLine(y), r.Row(y), r.RowBytes());
    return image;
}

TRgbRaster MaskPicture(const TMask& m) {
    TRgbRaster out = TRgbRaster::MakeUninitialised(m.width, m.height);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) out.SetPixel(x, y, {m.At(x, y), m.At(x, y), m.At(x, y)});
    return out;
}

// Pictures side by side, the part around the head enlarged 3 times, for a person to look at.
void SaveRow(const std::string& file, const std::vector<TRgbRaster>& pictures, const TBoxF& head) {
    const int x0 = std::max(0, static_cast<int>(head.x - 0.35 * head.width));
    const int y0 = std::max(0, static_cast<int>(head.y - 0.3 * head.height));
    const int cw = static_cast<int>(1.7 * head.width), ch = static_cast<int>(1.3 * head.height);
    TRgbRaster all = TRgbRaster::MakeWhite(cw * int(pictures.size()), ch);
    for (std::size_t i = 0; i < pictures.size(); ++i)
        CopyRegion(all, {int(i) * cw, 0, int(i + 1) * cw, ch}, pictures[i], {x0, y0, x0 + cw, y0 + ch});
    const QImage image = ToImage(all);
    image.scaled(image.width() * 3, image.height() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(QString::fromStdString(file));
}

// Red where the two pictures differ by more than 24 levels, grey elsewhere.
TRgbRaster Differences(const TRgbRaster& a, const TRgbRaster& b) {
    TRgbRaster out = TRgbRaster::MakeUninitialised(a.Width(), a.Height());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.Row(y)[3 * x + c] - b.Row(y)[3 * x + c]));
            out.SetPixel(x, y, worst > 24 ? TRgb{255, 0, 0} : TRgb{std::uint8_t(128 + worst * 4), 128, 128});
        }
    return out;
}

// Where the matted alpha is above the known one red, below it blue, by how much.
TRgbRaster AlphaDifferences(const TMask& want, const TMask& got) {
    TRgbRaster out = TRgbRaster::MakeUninitialised(want.width, want.height);
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const int d = got.At(x, y) - want.At(x, y), g = want.At(x, y) / 4;
            out.SetPixel(x, y, {std::uint8_t(std::clamp(g + 3 * std::max(d, 0), 0, 255)), std::uint8_t(g),
                                std::uint8_t(std::clamp(g + 3 * std::max(-d, 0), 0, 255))});
        }
    return out;
}

// Plain walls as photos have them behind a person: a dark one (a dim room, a black backdrop) and a
// saturated blue one, each shaded from top to bottom, with a little grain.
TRgbRaster ShadedWall(TSize size, TRgb top, TRgb bottom, unsigned seed) {
    std::mt19937 random(seed);
    TRgbRaster out = TRgbRaster::MakeUninitialised(size.width, size.height);
    for (int y = 0; y < size.height; ++y) {
        const double t = double(y) / std::max(1, size.height - 1);
        for (int x = 0; x < size.width; ++x) {
            const double side = 6.0 * std::sin(3.0 * x / size.width);
            std::uint8_t* p = out.Row(y) + 3 * x;
            const double c[3] = {top.r + t * (bottom.r - top.r), top.g + t * (bottom.g - top.g), top.b + t * (bottom.b - top.b)};
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(std::clamp(c[k] + side + int(random() % 7u) - 3, 0.0, 255.0));
        }
    }
    return out;
}
TRgbRaster DarkWall(TSize size) { return ShadedWall(size, {52, 48, 46}, {24, 24, 28}, 3); }
TRgbRaster BlueWall(TSize size) { return ShadedWall(size, {40, 95, 200}, {25, 70, 170}, 4); }

struct TCase {
    std::string name;
    fs::path file;
    THead head;
};

// tests/fixtures/heads.txt: file crown chin left right (right exclusive); the blue ones only.
std::vector<TCase> FixtureCases(const fs::path& folder) {
    std::vector<TCase> cases;
    std::ifstream in(folder / "heads.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.find("-blue") == std::string::npos) continue;
        std::istringstream f(line);
        std::string file;
        double crown, chin, left, right;
        if (f >> file >> crown >> chin >> left >> right)
            cases.push_back({file, folder / file, THead{left, right, crown, chin}});
    }
    return cases;
}

std::vector<TCase> PortraitCases(const fs::path& folder) {
    std::vector<TCase> cases;
    std::ifstream in(folder / "heads.tsv");
    std::string line;
    std::getline(in, line);
    const auto labels = ReadHeadLabels(folder / "heads.tsv");
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream f(line);
        for (std::string field; std::getline(f, field, '\t');) fields.push_back(field);
        if (fields.size() < 13 || fields[12].rfind("plain", 0) != 0) continue;
        for (const auto& l : labels)
            if (l.file == fields[0]) cases.push_back({l.file, folder / l.file, l.head});
    }
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: edge_eval CASCADE_DIR FIXTURES [PORTRAITS]\n");
        return 2;
    }
    TPersonSeparator model{fs::path(argv[1])};
    if (!model.EnsureLoaded()) {
        std::fprintf(stderr, "the person separation model is missing: %s\n", model.MissingFile().c_str());
        return 2;
    }
    const TMaskMaker separate = [&model](const TRgbRaster& area) { return model.SeparatePerson(area); };
    std::vector<TCase> cases = FixtureCases(argv[2]);
    if (argc > 3) {
        const auto more = PortraitCases(argv[3]);
        cases.insert(cases.end(), more.begin(), more.end());
    }
    // CORVANTIS_MATTE="inside outside eps prior twice" tries other settings (twice: matted at
    // twice the working size and reduced).
    TEdgeMatting settings;
    bool twice = false;
    if (const char* m = std::getenv("CORVANTIS_MATTE")) {
        int t = 0;
        std::sscanf(m, "%lf %lf %lf %lf %d", &settings.inside, &settings.outside, &settings.solve.eps,
                    &settings.solve.prior, &t);
        twice = t != 0;
    }
    // CORVANTIS_SAMPLES="weight radius step each spread iterations rounds": the samples' pull.
    if (const char* m = std::getenv("CORVANTIS_SAMPLES"))
        std::sscanf(m, "%lf %d %d %d %lf %d %d", &settings.solve.sampleWeight, &settings.solve.sampleRadius,
                    &settings.solve.sampleStep, &settings.solve.samplesEachSide, &settings.solve.sampleSpread, &settings.solve.maxIterations, &settings.rounds);
    // CORVANTIS_COLOURS="wideRadius narrowRadius meanPower widePasses plainOutside plainSpread
    // plainContrast": the person's colour and the band's reach on plain walls.
    if (const char* m = std::getenv("CORVANTIS_COLOURS"))
        std::sscanf(m, "%d %d %d %d %lf %lf %lf", &settings.wideRadius, &settings.narrowRadius, &settings.meanPower,
                    &settings.widePasses, &settings.plainOutside, &settings.plainSpread, &settings.plainContrast);
    // CORVANTIS_IDEAL_MASK: the known person's own mask instead of the separation, to tell the
    // matting's part of the error from the separation's.
    const bool idealMask = std::getenv("CORVANTIS_IDEAL_MASK") != nullptr;
    const TBusyKind kinds[3] = {TBusyKind::Stripes, TBusyKind::Noise, TBusyKind::Blocks};
    const TRgb blue{0, 0, 255}, white{255, 255, 255}, red{255, 0, 0};
    const TRgb colours[3] = {blue, white, red};
    double sums[2][2] = {{0, 0}, {0, 0}}, seconds[2] = {0, 0};
    // The matted edge on the two plain walls (dark, blue) on blue, white and red.
    double wallSums[2][3] = {{0, 0, 0}, {0, 0, 0}};
    // The matted edge's error on the busy backgrounds split: its alpha with the known colour, and
    // the known alpha with its colour (where its alpha is 0 its colour is the busy picture's, so
    // alpha misses count there too).
    double split[2][2] = {{0, 0}, {0, 0}};
    // The band's pixels off on white, by what the known person is there: wall, partial, person;
    // and whether the matted alpha is above or below the known one.
    std::size_t classes[3][2] = {{0, 0}, {0, 0}, {0, 0}}, bandPixels = 0;
    int pairs = 0;
    std::printf("%-40s %16s %16s %24s\n", "photo", "guided blue/white", "matted blue/white",
                "dark wall, blue wall b/w/r");
    for (const TCase& c : cases) {
        const std::optional<TRgbRaster> photo = Read(c.file);
        if (!photo) continue;
        const std::optional<TKnownPerson> known = MakeKnownPerson(*photo, c.head, separate);
        if (!known) {
            std::printf("%-40s  not separated\n", c.name.c_str());
            continue;
        }
        double row[2][2] = {{0, 0}, {0, 0}}, wallRow[2][3] = {{0, 0, 0}, {0, 0, 0}};
        for (int k = 0; k < 5; ++k) {
            const bool plainWall = k >= 3;
            const TRgbRaster busy2x =
                plainWall ? Composite(known->foreground2x, known->alpha2x,
                                      k == 3 ? DarkWall(known->plain2x.Size()) : BlueWall(known->plain2x.Size()))
                          : OnBusyBackground(*known, kinds[k], 7u + unsigned(k));
            const TRgbRaster busy = ResampleByArea(busy2x, known->plain.Size());
            const std::optional<TMask> found = separate(busy);
            std::optional<TMask> mask = found ? PersonAtHead(*found, known->head) : std::nullopt;
            if (!mask) mask = TMask(busy.Width(), busy.Height());
            if (idealMask)
                for (std::size_t i = 0; i < mask->alpha.size(); ++i) mask->alpha[i] = known->alpha.alpha[i] >= 128 ? 255 : 0;
            // As the replacement did before: the guided filter, the background's colour taken out.
            auto start = std::chrono::steady_clock::now();
            const TMask guided = GuideMask(busy, *mask, 3, 1e-3);
            const TRgbRaster guidedF = Decontaminate(busy, guided, EstimateBackground(busy, guided, 10));
            if (!plainWall) seconds[0] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            start = std::chrono::steady_clock::now();
            TMatte matte;
            if (twice) {
                TEdgeMatting at2 = settings;
                at2.inside *= 2;
                at2.outside *= 2;
                at2.wideRadius *= 2;
                at2.narrowRadius *= 2;
                at2.plainOutside *= 2;
                at2.plainRadius *= 2;
                at2.solve.sampleRadius *= 2;
                const TMatte fine = MatteEdge(busy2x, ResizeMaskBilinear(*mask, busy2x.Size()), at2);
                matte.trimap = MakeTrimap(*mask, settings.inside, settings.outside);
                ReduceMatte(fine.alpha, fine.foreground, busy.Size(), matte.alpha, matte.foreground);
            } else {
                matte = MatteEdge(busy, *mask, settings);
            }
            if (!plainWall) seconds[1] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const TRgbRaster onWhite = PlainPicture(busy.Size(), white);
            const TRgbRaster want = Composite(known->foreground, known->alpha, onWhite);
            const TRgbRaster got = Composite(matte.foreground, matte.alpha, onWhite);
            if (const char* dump = std::getenv("CORVANTIS_EVAL_DUMP"))
                SaveRow(std::string(dump) + "/" + c.name + "-" + std::to_string(k) + ".png",
                        {busy, MaskPicture(matte.trimap), want, got, Differences(want, got),
                         AlphaDifferences(known->alpha, matte.alpha)},
                        known->head);
            if (plainWall) {
                for (int colour = 0; colour < 3; ++colour)
                    wallRow[k - 3][colour] = EdgeError(*known, matte.foreground, matte.alpha, colours[colour]);
                continue;
            }
            for (int y = 0; y < want.Height(); ++y)
                for (int x = 0; x < want.Width(); ++x) {
                    if (!known->band.At(x, y)) continue;
                    ++bandPixels;
                    int worst = 0;
                    for (int ch = 0; ch < 3; ++ch)
                        worst = std::max(worst, std::abs(want.Row(y)[3 * x + ch] - got.Row(y)[3 * x + ch]));
                    if (worst <= 24) continue;
                    const int ka = known->alpha.At(x, y), ma = matte.alpha.At(x, y);
                    classes[ka < 13 ? 0 : ka > 242 ? 2 : 1][ma > ka ? 0 : 1]++;
                }
            for (int colour = 0; colour < 2; ++colour) {
                const TRgb on = colours[colour];
                row[0][colour] += EdgeError(*known, guidedF, guided, on) / 3;
                row[1][colour] += EdgeError(*known, matte.foreground, matte.alpha, on) / 3;
                split[0][colour] += EdgeError(*known, known->foreground, matte.alpha, on) / 3;
                split[1][colour] += EdgeError(*known, matte.foreground, known->alpha, on) / 3;
            }
        }
        for (int m = 0; m < 2; ++m)
            for (int colour = 0; colour < 2; ++colour) sums[m][colour] += row[m][colour];
        for (int m = 0; m < 2; ++m)
            for (int colour = 0; colour < 3; ++colour) wallSums[m][colour] += wallRow[m][colour];
        ++pairs;
        std::printf("%-40s %7.1f %% %5.1f %% %7.1f %% %5.1f %%   %4.1f %4.1f %4.1f, %4.1f %4.1f %4.1f\n", c.name.c_str(),
                    100 * row[0][0], 100 * row[0][1], 100 * row[1][0], 100 * row[1][1], 100 * wallRow[0][0],
                    100 * wallRow[0][1], 100 * wallRow[0][2], 100 * wallRow[1][0], 100 * wallRow[1][1],
                    100 * wallRow[1][2]);
    }
    if (pairs == 0) return 1;
    std::printf("%-40s %7.1f %% %5.1f %% %7.1f %% %5.1f %%  (%d photos, 3 backgrounds each)\n", "all",
                100 * sums[0][0] / pairs, 100 * sums[0][1] / pairs, 100 * sums[1][0] / pairs,
                100 * sums[1][1] / pairs, pairs);
    for (int m = 0; m < 2; ++m)
        std::printf("%-40s %16s %7.1f %% %5.1f %%  red %4.1f %%\n", m == 0 ? "matted on a dark plain wall" : "matted on a blue plain wall",
                    "", 100 * wallSums[m][0] / pairs, 100 * wallSums[m][1] / pairs, 100 * wallSums[m][2] / pairs);
    std::printf("%-40s %16s %7.1f %% %5.1f %%\n", "matted alpha, known colour", "", 100 * split[0][0] / pairs,
                100 * split[0][1] / pairs);
    std::printf("%-40s %16s %7.1f %% %5.1f %%\n", "known alpha, matted colour", "", 100 * split[1][0] / pairs,
                100 * split[1][1] / pairs);
    const char* classNames[3] = {"wall", "partial", "person"};
    for (int k = 0; k < 3; ++k)
        std::printf("off on white where the known person is %-8s: alpha above %4.1f %%, at or below %4.1f %% of the band\n",
                    classNames[k], 100.0 * double(classes[k][0]) / double(bandPixels),
                    100.0 * double(classes[k][1]) / double(bandPixels));
    std::printf("time per edge: guided %.1f ms, matted %.1f ms\n", 1000 * seconds[0] / (3 * pairs),
                1000 * seconds[1] / (3 * pairs));
    return 0;
}
