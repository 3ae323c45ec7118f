// Writes a test grid of ROWS x COLS depths in two forms: an ESRI ASCII grid (with a
// no-data patch) and a bare semicolon matrix. The values are a smooth terrain with
// detail, one decimal, heights and depths, so that the text looks like real data.
//   bench_grid_generate ROWS COLS ESRI_OUT BARE_OUT
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double depthAt(int r, int c) {
    const double x = c, y = r;
    const double z = 2200 * std::sin(x / 700.0) * std::cos(y / 900.0) + 600 * std::sin(x / 97.0 + y / 131.0) +
                     40 * std::sin(x * 0.61 + y * 0.37) + 300;
    return std::round(z * 10) / 10;
}

bool write(const char* path, int rows, int cols, bool esri) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::vector<char> buf(1 << 20);
    std::setvbuf(f, buf.data(), _IOFBF, buf.size());
    if (esri)
        std::fprintf(f, "ncols %d\nnrows %d\nxllcorner 500000\nyllcorner 5000000\ncellsize 25\nNODATA_value -9999\n",
                     cols, rows);
    std::string line;
    char num[32];
    for (int r = 0; r < rows; ++r) {
        line.clear();
        for (int c = 0; c < cols; ++c) {
            if (c) line.push_back(esri ? ' ' : ';');
            // A patch without data in the north-west of the ESRI form.
            if (esri && r < rows / 20 && c < cols / 20) {
                line += "-9999";
                continue;
            }
            const auto res = std::to_chars(num, num + sizeof num, depthAt(r, c), std::chars_format::general);
            line.append(num, res.ptr);
        }
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), f);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s ROWS COLS ESRI_OUT BARE_OUT\n", argv[0]);
        return 2;
    }
    const int rows = std::atoi(argv[1]), cols = std::atoi(argv[2]);
    if (!write(argv[3], rows, cols, true) || !write(argv[4], rows, cols, false)) {
        std::perror("bench_grid_generate");
        return 1;
    }
    return 0;
}
