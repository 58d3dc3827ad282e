// Writes parameter files for comparing two builds of knotenwerk-cli (scripts/windows.sh runs
// the Linux and the Windows tool on each and compares every byte they give):
//   make_parameter_files FOLDER COUNT SEED
// Each case NAME gets NAME.ini, saved with the window's own "Save Parameter" from a random
// crossing typed with decimal points or commas (one in six damaged as hand editing and
// broken transfers damage files), and NAME.args, the tool's further options, one a line.
#include "tests/support/Mutations.h"
#include "tests/support/TypedCrossings.h"

#include "base/Numbers.h"

#include <fstream>
#include <iostream>
#include <random>

namespace {

class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // A number with up to `decimals` digits after the separator, written with `sep`.
    std::string number(double lo, double hi, int decimals, char sep) {
        const double v = std::uniform_real_distribution<double>(lo, hi)(rng_);
        std::string s = kw::FormatFixed(v, pick(0, decimals));
        for (char &c : s)
            if (c == '.') c = sep;
        return s;
    }

    kwtest::Crossing crossing(const std::string &name, char sep) {
        kwtest::Crossing c;
        c.name = name;
        const int branches = pick(3, 6);
        // Angles of branches 2.. that leave room for the closing one, now and then too much.
        double left = 360;
        for (int j = 2; j <= branches; ++j) {
            const double share = left / (branches - j + 2);
            const std::string a = number(share * 0.4, share * (pick(0, 12) == 0 ? 2.2 : 1.4), 3, sep);
            c.winkel.push_back(a);
            left -= kw::StrToFloatLocal(a, sep);
        }
        for (int j = 0; j < 6; ++j)
            c.radius.push_back(number(0.5, 25, 2, sep));
        c.breite = number(3, 14, 2, sep);
        c.subDiv = pick(0, 2) == 0;
        c.subBreite = number(0.3, 3, 2, sep);
        c.subTex = number(0.05, 0.5, 3, sep);
        const int segments = pick(0, 3) == 0 ? 0 : pick(1, 12);
        for (int k = 1; k <= segments; ++k)
            c.verge.push_back({number(0.2, 3, 2, sep), number(-60, 30, 1, sep), number(0, 1, 3, sep)});
        c.roadTexture = pick(0, 3) == 0 ? "Straße süd.dds" : "road_diffuse.dds";
        return c;
    }

    std::vector<std::string> options(char sep) {
        std::vector<std::string> o;
        if (pick(0, 1) == 0) o = {"--min-winkel", number(1, 40, 2, sep)};
        if (pick(0, 4) == 0) o.push_back("--no-transform-groups");
        return o;
    }

  private:
    std::mt19937 rng_;
};

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::cerr << "Aufruf: make_parameter_files ORDNER ANZAHL SAAT\n";
        return 2;
    }
    const std::string folder = argv[1];
    const int count = std::stoi(argv[2]);
    Generator gen(static_cast<unsigned>(std::stoul(argv[3])));
    kwtest::Mutator mutator(kwtest::goodParameterFile(), static_cast<unsigned>(std::stoul(argv[3])) + 1);
    for (int i = 0; i < count; ++i) {
        const std::string name = "p" + std::to_string(i);
        const char sep = i % 2 == 0 ? ',' : '.';
        const std::string ini = folder + "/" + name + ".ini";
        if (i % 6 == 5) {
            std::ofstream(ini, std::ios::binary) << mutator.next().bytes;
        } else {
            kwtest::ScriptedPlatform platform;
            platform.separator = sep;
            platform.directory = folder;
            platform.saveAnswers = {ini};
            kw::MainWindow form(platform);
            const kwtest::Crossing c = gen.crossing(name, sep);
            // A crossing the window refuses (too large an angle sum) is still a case.
            form.handle([&] {
                form.FormCreate(false);
                kwtest::typeInto(form, c);
            });
            form.handle([&] { form.bbnSaveParaClick(); });
        }
        std::ofstream args(folder + "/" + name + ".args", std::ios::binary);
        args << "-o\n" << name << ".i3d\n";
        for (const std::string &o : gen.options(sep))
            args << o << '\n';
    }
    return 0;
}
