// The person's edge on a test with a known answer: each labelled photo on a plain wall (the
// background column of heads.tsv starts with "plain") and the two plain-wall photos of the test
// fixtures, matted there, set on three busy backgrounds; the program's separation and edge made
// of each, put on blue and on white, and compared in the band around the person with the known
// person on the same colour. Prints, per photo and in all, the share of band pixels more than 24
// levels off, for the edge as the replacement makes it and for the guided filter it replaced:
//
//   build/release/bin/edge_eval build/release/bin tests/fixtures ../shared/fixtures/portraits
//
// With CORVANTIS_EVAL_DUMP=FOLDER it writes, for each pair, the head's part 3 times enlarged: the
// busy picture, the trimap, the known person on white, the matted one on white, and in red where
// they differ by more than 24 levels.
#include <QImage>
#include <chrono>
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
    // CORVANTIS_IDEAL_MASK: the known person's own mask instead of the separation, to tell the
    // matting's part of the error from the separation's.
    const bool idealMask = std::getenv("CORVANTIS_IDEAL_MASK") != nullptr;
    const TBusyKind kinds[3] = {TBusyKind::Stripes, TBusyKind::Noise, TBusyKind::Blocks};
    const TRgb blue{0, 0, 255}, white{255, 255, 255};
    double sums[2][2] = {{0, 0}, {0, 0}}, seconds[2] = {0, 0};
    int pairs = 0;
    std::printf("%-40s %16s %16s\n", "photo", "guided blue/white", "matted blue/white");
    for (const TCase& c : cases) {
        const std::optional<TRgbRaster> photo = Read(c.file);
        if (!photo) continue;
        const std::optional<TKnownPerson> known = MakeKnownPerson(*photo, c.head, separate);
        if (!known) {
            std::printf("%-40s  not separated\n", c.name.c_str());
            continue;
        }
        double row[2][2] = {{0, 0}, {0, 0}};
        for (int k = 0; k < 3; ++k) {
            const TRgbRaster busy2x = OnBusyBackground(*known, kinds[k], 7u + unsigned(k));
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
            seconds[0] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            start = std::chrono::steady_clock::now();
            TMatte matte;
            if (twice) {
                TEdgeMatting at2 = settings;
                at2.inside *= 2;
                at2.outside *= 2;
                at2.wideRadius *= 2;
                at2.narrowRadius *= 2;
                at2.solve.sampleRadius *= 2;
                const TMatte fine = MatteEdge(busy2x, ResizeMaskBilinear(*mask, busy2x.Size()), at2);
                matte.trimap = MakeTrimap(*mask, settings.inside, settings.outside);
                ReduceMatte(fine.alpha, fine.foreground, busy.Size(), matte.alpha, matte.foreground);
            } else {
                matte = MatteEdge(busy, *mask, settings);
            }
            seconds[1] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (const char* dump = std::getenv("CORVANTIS_EVAL_DUMP")) {
                const TRgbRaster plain = PlainPicture(busy.Size(), white);
                const TRgbRaster want = Composite(known->foreground, known->alpha, plain);
                const TRgbRaster got = Composite(matte.foreground, matte.alpha, plain);
                SaveRow(std::string(dump) + "/" + c.name + "-" + std::to_string(k) + ".png",
                        {busy, MaskPicture(matte.trimap), want, got, Differences(want, got)}, known->head);
            }
            for (int colour = 0; colour < 2; ++colour) {
                const TRgb on = colour == 0 ? blue : white;
                row[0][colour] += EdgeError(*known, guidedF, guided, on) / 3;
                row[1][colour] += EdgeError(*known, matte.foreground, matte.alpha, on) / 3;
            }
        }
        for (int m = 0; m < 2; ++m)
            for (int colour = 0; colour < 2; ++colour) sums[m][colour] += row[m][colour];
        ++pairs;
        std::printf("%-40s %7.1f %% %5.1f %% %7.1f %% %5.1f %%\n", c.name.c_str(), 100 * row[0][0], 100 * row[0][1],
                    100 * row[1][0], 100 * row[1][1]);
    }
    if (pairs == 0) return 1;
    std::printf("%-40s %7.1f %% %5.1f %% %7.1f %% %5.1f %%  (%d photos, 3 backgrounds each)\n", "all",
                100 * sums[0][0] / pairs, 100 * sums[0][1] / pairs, 100 * sums[1][0] / pairs,
                100 * sums[1][1] / pairs, pairs);
    std::printf("time per edge: guided %.1f ms, matted %.1f ms\n", 1000 * seconds[0] / (3 * pairs),
                1000 * seconds[1] / (3 * pairs));
    return 0;
}
