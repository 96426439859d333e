// The person's edge on a test with a known answer: each labelled photo on a plain wall (the
// background column of heads.tsv starts with "plain") and the two plain-wall photos of the test
// fixtures, matted there, set on three busy backgrounds; the program's separation and edge made
// of each, put on blue and on white, and compared in the band around the person with the known
// person on the same colour. Prints, per photo and in all, the share of band pixels more than 24
// levels off, for the edge as the replacement makes it and for the guided filter it replaced:
//
//   build/release/bin/edge_eval build/release/bin tests/fixtures ../shared/fixtures/portraits
#include <chrono>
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
            // As the replacement did before: the guided filter, the background's colour taken out.
            auto start = std::chrono::steady_clock::now();
            const TMask guided = GuideMask(busy, *mask, 3, 1e-3);
            const TRgbRaster guidedF = Decontaminate(busy, guided, EstimateBackground(busy, guided, 10));
            seconds[0] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            start = std::chrono::steady_clock::now();
            const TMatte matte = MatteEdge(busy, *mask, TEdgeMatting{});
            seconds[1] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
