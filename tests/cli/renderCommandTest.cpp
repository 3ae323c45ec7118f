// depthforge-cli render, run as the real program; its PNG files are decoded here.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cliFixture.h"
#include "depthImage.h"
#include "labelFont.h"

namespace fs = std::filesystem;
using clitest::CliRun;
using clitest::readAll;

namespace {

// An 8-bit RGB PNG without interlace, rows unfiltered: what the program writes. Every
// chunk's CRC and the order of the chunks are checked; a fault leaves width 0.
struct Png {
    // Assigned at the very end of decodePng, so a test that asserts the width also asserts that
    // decoding succeeded.
    int width = 0;
    int height = 0;
    std::vector<geo::Colour> pixels;  // red in the lowest byte
    // vector::at checks the index as a whole, not x by itself: in a picture 4 wide, (4, 0) would
    // read pixel (0, 1). Callers keep x below width.
    geo::Colour at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};

// Each byte goes through unsigned char first, or a byte of 0x80 and above would be sign-extended
// and spoil the higher ones. The bytes 00 00 01 F5 give 501. Four bytes must be present from `at`
// on.
std::uint32_t bigEndian(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<unsigned char>(s[at + 3]);
}

// Walks the chunks while checking them, joins the image data, inflates it and copies the rows into
// pixels. Faults are reported with ADD_FAILURE, which lets the calling test run on, so callers
// look at the size before they use pixels.
Png decodePng(const std::string& bytes) {
    Png png;
    // An empty or short file compares unequal here and is reported like any other wrong signature.
    if (bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
        ADD_FAILURE() << "no PNG signature";
        return png;
    }
    std::string data;
    std::vector<std::string> order;
    int width = 0, height = 0;
    std::size_t at = 8;
    // A chunk is at least 12 bytes: length, type and CRC of 4 bytes each around a body that may be
    // empty.
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = bigEndian(bytes, at);
        // A length that points beyond the file ends the walk; `at` then stays short of the end and
        // the check after the loop reports it.
        if (at + 12 + length > bytes.size()) break;
        const std::string type = bytes.substr(at + 4, 4);
        const std::string body = bytes.substr(at + 8, length);
        // The CRC covers the type and the body but not the length field, hence the start at +4 and
        // the 4 added to the length.
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), 4 + length);
        if (crc != bigEndian(bytes, at + 8 + length)) {
            ADD_FAILURE() << "bad CRC in chunk " << type;
            return png;
        }
        // Neighbouring chunks of one type count once, so image data split over several IDAT chunks
        // passes, while IDAT chunks parted by another type do not.
        if (order.empty() || order.back() != type) order.push_back(type);
        if (type == "IHDR") {
            width = static_cast<int>(bigEndian(body, 0));
            height = static_cast<int>(bigEndian(body, 4));
            // Bit depth 8, colour type 2 (RGB), then 0 for compression, filter method and
            // interlace. The length 5 is given because the text contains zero bytes.
            EXPECT_EQ(body.substr(8), std::string("\x08\x02\x00\x00\x00", 5)) << "8-bit RGB, no interlace";
        }
        // The IDAT bodies are pieces of one zlib stream and can be cut anywhere, so they are
        // inflated only after joining.
        if (type == "IDAT") data += body;
        at += 12 + length;
    }
    if (at != bytes.size() || order != std::vector<std::string>{"IHDR", "IDAT", "IEND"}) {
        ADD_FAILURE() << "chunks out of order or bytes after the end";
        return png;
    }
    // Each row is a filter byte and three bytes per pixel: 13 bytes for a width of 4.
    const std::size_t stride = 1 + 3 * static_cast<std::size_t>(width);
    std::string raw(stride * height + 1, '\0');  // one spare byte shows data beyond the rows
    // Goes in as the room available and comes out as the bytes written. For 4 x 3 pixels there is
    // room for 40: one byte too many gives 40 instead of 39, and still more makes uncompress fail.
    uLongf rawSize = raw.size();
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(data.data()),
                   data.size()) != Z_OK ||
        rawSize != stride * height) {
        ADD_FAILURE() << "image data does not inflate to " << height << " rows of " << width << " pixels";
        return png;
    }
    png.pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = reinterpret_cast<const unsigned char*>(raw.data()) + y * stride;
        // Filter 0 means the bytes are the samples themselves, so nothing has to be rebuilt from
        // neighbouring pixels.
        if (row[0] != 0) {
            ADD_FAILURE() << "row " << y << " has filter " << int(row[0]);
            return png;
        }
        for (int x = 0; x < width; ++x)
            png.pixels[static_cast<std::size_t>(y) * width + x] =
                geo::rgb(row[1 + 3 * x], row[2 + 3 * x], row[3 + 3 * x]);
    }
    png.width = width;
    png.height = height;
    return png;
}

constexpr geo::Colour kWhite = geo::rgb(255, 255, 255);
constexpr geo::Colour kBlack = geo::rgb(0, 0, 0);

// Reads `count` characters of the label font with the first one's top left at (x, y):
// each font pixel must be a uniform black or white square. Trailing spaces are dropped;
// a square of another colour or a shape the font lacks reads '#'.
std::string readLabel(const Png& png, int x, int y, int count) {
    using namespace cli::labelFont;
    // Works backwards from pixels to text: each character cell is reduced to a bit pattern per row
    // and looked up among the font's glyphs, so the tests compare what can be read in the picture.
    std::string text;
    for (int k = 0; k < count; ++k) {
        std::array<std::uint8_t, kGlyphHeight> rows{};
        bool clean = true;
        for (int gy = 0; gy < kGlyphHeight; ++gy)
            for (int gx = 0; gx < kGlyphWidth; ++gx) {
                // kAdvance is already in picture pixels, while the glyph's own columns and rows
                // are scaled by kPixelSize.
                const int px = x + k * kAdvance + gx * kPixelSize, py = y + gy * kPixelSize;
                const geo::Colour c = png.at(px, py);
                // One counter walks the square: the remainder is the column and the quotient the
                // row, so with a size of 2, d = 3 is the lower right pixel.
                for (int d = 0; d < kPixelSize * kPixelSize; ++d)
                    clean = clean && png.at(px + d % kPixelSize, py + d / kPixelSize) == c;
                clean = clean && (c == kBlack || c == kWhite);
                // The leftmost font pixel is the highest of the kGlyphWidth bits, which has to
                // agree with the rows in kGlyphs for the lookup below to match.
                if (c == kBlack) rows[gy] |= static_cast<std::uint8_t>(1u << (kGlyphWidth - 1 - gx));
            }
        char c = '#';
        for (const Glyph& g : kGlyphs)
            if (g.rows == rows) c = g.c;
        // A pattern can match a glyph although a square was uneven or coloured, so `clean` has the
        // last word.
        text += clean ? c : '#';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class CliRender : public clitest::CliFixture {};

// Greatest value 100, smallest -20; 3 rows, 4 columns.
const std::string kGrid =
    "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n"
    "   50  -10 -9999    0\n"
    "  100  -20    25   -5\n"
    "-9999   75   -15   10\n";
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// kGrid's cells as depthColour takes them, NaN in place of -9999. Positive values are depths and
// negative ones heights; the two tables must be changed together.
const float kCells[3][4] = {{50, -10, kNaN, 0}, {100, -20, 25, -5}, {kNaN, 75, -15, 10}};

}  // namespace

TEST_F(CliRender, OnePixelPerCellInTheEditorsColours) {
    const CliRun r = run("render '" + write("grid.asc", kGrid) + "' '" + file("grid.png") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    // A successful run says nothing on either stream.
    EXPECT_EQ(r.out + r.err, "");
    const Png png = decodePng(readAll(file("grid.png")));
    ASSERT_EQ(png.width, 4);
    ASSERT_EQ(png.height, 3);
    struct Known {
        int x, y;
        geo::Colour colour;
    };
    // Colours written out or taken from the named constants, so that an error inside depthColour,
    // which the loop below uses for its expected values, cannot hide. A value of exactly 0, at (3,
    // 0), has the first land colour.
    for (const Known& k :
         {Known{0, 0, geo::rgb(25, 50, 152)}, Known{1, 0, geo::rgb(0, 140, 0)}, Known{2, 0, geo::rgb(128, 128, 128)},
          Known{3, 0, geo::kLandStartColour}, Known{0, 1, geo::kWaterEndColour}, Known{1, 1, geo::kLandEndColour},
          Known{0, 2, geo::kNoDataColour}}) {
        SCOPED_TRACE(testing::Message() << "pixel " << k.x << ", " << k.y);
        EXPECT_EQ(png.at(k.x, k.y), k.colour);
    }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(png.at(x, y), geo::depthColour(kCells[y][x], 100, -20, geo::DepthColours{}))
                << "pixel " << x << ", " << y;
    // The world file: pixel size, no rotation, the centre of the top left pixel.
    EXPECT_EQ(names(), (std::vector<std::string>{"grid.asc", "grid.pgw", "grid.png"}));
    // The cells are 1 wide, so the top left centre is at 0 + 0.5 across and 3 - 0.5 = 2.5 up. The
    // negative fourth line makes rows run southwards.
    EXPECT_EQ(readAll(file("grid.pgw")), "1\r\n0\r\n0\r\n-1\r\n0.5\r\n2.5\r\n");
}

// GIS programs place the picture by its world file, written with decimal points in any
// locale; a picture on standard output or of a bare matrix has none.
TEST_F(CliRender, WorldFileBesideThePicture) {
    const std::string utm = write("utm.asc", "ncols 3\nnrows 2\nxllcorner 500000\nyllcorner 5700000\ncellsize 25\n"
                                             "1 2 3\n4 5 6\n");
    // German number formatting would write 500012,5 with a comma, which a world file must not
    // contain even when regional numbers are asked for.
    const CliRun placed = run("render --regional-numbers '" + utm + "' '" + file("utm.png") + "'", "LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(placed.code, 0) << placed.err;
    // Half a cell in from the west edge is 500012.5; the north edge is 5700000 + 2 x 25 = 5700050,
    // and half a cell below it is 5700037.5.
    EXPECT_EQ(readAll(file("utm.pgw")), "25\r\n0\r\n0\r\n-25\r\n500012.5\r\n5700037.5\r\n");

    // With `-` as the output the PNG itself comes on standard output, so the captured text is
    // decoded as it is.
    const CliRun piped = run("render '" + utm + "' -");
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(decodePng(piped.out).width, 3);
    const CliRun bare = run("render '" + write("bare.csv", "1;2\n3;4\n") + "' '" + file("bare.png") + "'");
    ASSERT_EQ(bare.code, 0) << bare.err;
    // The list after three runs holds one world file, that of the grid written to a named file
    // with a place in map coordinates.
    EXPECT_EQ(names(), (std::vector<std::string>{"bare.csv", "bare.png", "utm.asc", "utm.pgw", "utm.png"}));
}

TEST_F(CliRender, ScaleAndLabelsBelowThePicture) {
    const CliRun r = run("render --scale '" + write("grid.asc", kGrid) + "' '" + file("grid.png") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    const Png png = decodePng(readAll(file("grid.png")));
    // The scale at (6, 10) below the picture, 501 x 40; labels 10 below it; the last label
    // "20 m" at 506 ends 46 pixels on, plus the 6-pixel margin.
    const int top = 3 + 10, labelTop = top + 40 + 10;
    // The picture is 4 pixels wide, so the panel decides the width: 558 pixels.
    ASSERT_EQ(png.width, 6 + 500 + 46 + 6);
    // The panel is 84 high: 60 down to the top of the labels and 24 for the labels and the space
    // below them.
    ASSERT_EQ(png.height, 3 + 84);

    // The narrow picture stays at the left edge and the rest of its rows is filled with
    // background.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < png.width; ++x)
            EXPECT_EQ(png.at(x, y), x < 4 ? geo::depthColour(kCells[y][x], 100, -20, geo::DepthColours{}) : kWhite)
                << "picture row pixel " << x << ", " << y;

    // The greatest depth at the left, the greatest height at the right, the shore where
    // the values cross 0 (column 416 holds 0.16 m, column 417 -0.08 m).
    struct Known {
        int column;
        geo::Colour colour;
    };
    for (const Known& k : {Known{0, geo::kWaterEndColour}, Known{416, geo::rgb(49, 99, 254)},
                           Known{417, geo::rgb(0, 199, 0)}, Known{500, geo::kLandEndColour}}) {
        SCOPED_TRACE(k.column);
        EXPECT_EQ(png.at(6 + k.column, top), k.colour);
        // Row 38 is the last coloured one; row 39 of the scale is background, as the full
        // comparison below expects.
        EXPECT_EQ(png.at(6 + k.column, top + 38), k.colour);
    }
    const geo::DepthScale scale = geo::renderDepthScale(100, -20, 501, 40, geo::DepthColours{});
    // Mismatches are counted so that a fault gives one message instead of up to 20040, one for
    // each pixel of the scale.
    int scaleMismatches = 0;
    for (int y = 0; y < 40; ++y)
        for (int i = 0; i < 501; ++i)
            scaleMismatches += png.at(6 + i, top + y) != (y < 39 ? scale.at(i, y) & 0xFFFFFFu : kWhite);
    EXPECT_EQ(scaleMismatches, 0) << "the scale's bottom row is background, the rest the editor's scale";

    // Round values at the columns that show them.
    const std::vector<geo::ScaleLabel> expected = {{0, "100 m"},  {83, "80 m"}, {167, "60 m"}, {250, "40 m"},
                                                   {333, "20 m"}, {417, "0 m"}, {500, "20 m"}};
    // A value v stands at column (100 - v) x 500 / 120, rounded: 80 gives 83.3 and so 83, 60 gives
    // 166.7 and so 167. The last label is the height -20, shown without its sign.
    ASSERT_EQ(scale.labels, expected);
    for (const geo::ScaleLabel& l : expected)
        EXPECT_EQ(readLabel(png, 6 + l.x, labelTop, static_cast<int>(l.text.size())), l.text) << "label at " << l.x;

    // Nothing else is drawn on the panel: outside the scale and the label boxes, background.
    int stray = 0;
    // Starts at row 3, below the picture. The label rows are left out over the full width from x =
    // 6, since their text is read above.
    for (int y = 3; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const bool inScale = x >= 6 && x < 507 && y >= top && y < top + 40;
            const bool inLabels = y >= labelTop && y < labelTop + cli::labelFont::kHeight && x >= 6;
            stray += !inScale && !inLabels && png.at(x, y) != kWhite;
        }
    EXPECT_EQ(stray, 0);
}

TEST_F(CliRender, ColourRangesAndPalettes) {
    // A survey between 51 and 53 m, 9 cells and one without data.
    const std::string in = write("survey.asc",
                                 "ncols 5\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 2\nNODATA_value -9999\n"
                                 "51 51.25 51.5 51.75 52\n"
                                 "52.25 52.5 52.75 53 -9999\n");
    // The same cells as in the file, in the same order, with NaN for the one without data.
    const float cells[2][5] = {{51, 51.25f, 51.5f, 51.75f, 52}, {52.25f, 52.5f, 52.75f, 53, kNaN}};
    struct Case {
        const char* options;
        geo::ColourScheme scheme;
        // The smallest and greatest value the colours stretch over. For 25,75% the nine sorted
        // values lie 0.25 apart, so a quarter of the way is the third, 51.5, and three quarters
        // the seventh, 52.5.
        geo::ValueSpan span;
        // The label nearest the left end, where the greatest value stands; with a fixed range it
        // follows the range and not the data, as 60 m does for 50,60.
        const char* firstLabel;
    } cases[] = {
        {"--colour-range data", {{geo::ColourRangeKind::data, 0, 0}, geo::Palette::specified}, {51, 53}, "53 m"},
        {"--colour-range 25,75% --palette ocean",
         {{geo::ColourRangeKind::percentiles, 25, 75}, geo::Palette::ocean},
         {51.5, 52.5},
         "52.4 m"},
        {"--colour-range 50,60 --palette grey", {{geo::ColourRangeKind::fixed, 50, 60}, geo::Palette::grey}, {50, 60}, "60 m"},
        {"--colour-range=-5,55 --palette topo-bathy",
         {{geo::ColourRangeKind::fixed, -5, 55}, geo::Palette::topoBathy},
         {-5, 55},
         "50 m"},
        {"--colour-range specified --palette specified", {}, {51, 53}, "53 m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const CliRun r = run("render --scale " + std::string(c.options) + " '" + in + "' '" + file("s.png") + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        const Png png = decodePng(readAll(file("s.png")));
        ASSERT_GE(png.height, 2 + 84);
        // Percentiles are counted over a histogram: within a 65536th of the range.
        const geo::ColourMap map(c.scheme, c.span);
        int off = 0;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) {
                // depthColour takes the greatest value before the smallest, the reverse of the
                // order in `span`.
                const geo::Colour want = c.scheme.isSpecified()
                                             ? geo::depthColour(cells[y][x], 53, 51, geo::DepthColours{})
                                             : map.colourOf(cells[y][x]);
                off += png.at(x, y) != want;
            }
        // The histogram may move both ends of a percentile range slightly, which can tip a cell
        // into the next colour; two of the ten cells are allowed that. The other ranges must match
        // exactly.
        EXPECT_LE(off, c.scheme.range.kind == geo::ColourRangeKind::percentiles ? 2 : 0);
        const geo::ScaleLabel first = geo::renderDepthScale(c.scheme, c.span, 501, 40).labels.at(0);
        EXPECT_EQ(first.text, c.firstLabel);
        // The label row is the 2 picture rows plus 10, the scale's 40 and another 10, so y = 62.
        EXPECT_EQ(readLabel(png, 6 + first.x, 2 + 10 + 40 + 10, static_cast<int>(first.text.size())), first.text);
    }
    // Stretched, the survey shows as many colours as it has values.
    run("render --colour-range data --palette ocean '" + in + "' '" + file("o.png") + "'");
    const Png ocean = decodePng(readAll(file("o.png")));
    // Nine different values and the colour of the cell without data make ten.
    EXPECT_EQ(std::set<geo::Colour>(ocean.pixels.begin(), ocean.pixels.end()).size(), 10u);

    // Ranges that render does not take, are reversed or lack a number, and an unknown palette.
    // These are faults in the arguments, so the exit code is 2 and no picture may appear.
    for (const char* wrong : {"--colour-range view", "--colour-range 98,2%", "--colour-range 5", "--palette rainbow",
                              "--colour-range 60,50"}) {
        const CliRun r = run("render " + std::string(wrong) + " '" + in + "' '" + file("bad.png") + "'");
        EXPECT_EQ(r.code, 2) << wrong;
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with "error: ".
        EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << wrong << ": " << r.err;
        EXPECT_FALSE(fs::exists(file("bad.png"))) << wrong;
    }
}

TEST_F(CliRender, PictureWiderThanTheScale) {
    // 2 rows, 700 columns: 0 .. 699 m in the north row, heights in the south row.
    std::string text;
    for (int r = 0; r < 2; ++r) {
        // Integer division drops the fraction: columns 0 to 6 of the south row hold 0 and column
        // 699 holds -99, so the whole grid runs from 699 to -99.
        for (int c = 0; c < 700; ++c) text += (c ? ";" : "") + std::to_string(r == 0 ? c : -c / 7);
        text += "\n";
    }
    const std::string in = write("wide.csv", text);
    for (const bool withScale : {false, true}) {
        SCOPED_TRACE(withScale ? "with scale" : "picture only");
        // The option comes after the file names here, while other tests put it first; both orders
        // must work.
        const CliRun r = run("render '" + in + "' '" + file("wide.png") + "'" + (withScale ? " --scale" : ""));
        ASSERT_EQ(r.code, 0) << r.err;
        const Png png = decodePng(readAll(file("wide.png")));
        // The scale with its labels needs less than 700 pixels, so the picture sets the width in
        // both runs.
        ASSERT_EQ(png.width, 700);
        ASSERT_EQ(png.height, withScale ? 2 + 84 : 2);
        EXPECT_EQ(png.at(699, 0), geo::kWaterEndColour);
        EXPECT_EQ(png.at(699, 1), geo::kLandEndColour);
        EXPECT_EQ(png.at(0, 1), geo::kLandStartColour);
        if (withScale) {
            EXPECT_EQ(png.at(6, 2 + 10), geo::kWaterEndColour);
            EXPECT_EQ(png.at(506, 2 + 10), geo::kLandEndColour);
            // The panel is as wide as the picture, and what lies right of the scale is background.
            EXPECT_EQ(png.at(699, 2 + 10), kWhite);
            // Round values: 600 m at column 62 (699 - 600 = 99 of 798 m over 500 columns).
            const geo::DepthScale scale = geo::renderDepthScale(699, -99, 501, 40, geo::DepthColours{});
            ASSERT_EQ(scale.labels.front(), (geo::ScaleLabel{62, "600 m"}));
            for (const geo::ScaleLabel& l : scale.labels)
                EXPECT_EQ(readLabel(png, 6 + l.x, 2 + 60, static_cast<int>(l.text.size())), l.text);
        }
    }
}

TEST_F(CliRender, FailuresWriteNothing) {
    const std::string grid = write("grid.asc", kGrid);
    // An existing output file with known content, to show that a failed run leaves it alone.
    const std::string kept = write("kept.png", "previous");
    struct Case {
        const char* name;
        std::string args;
        int code;
        std::string err;  // the end of standard error
    };
    // Building this list also writes the input files, so they are there before the first snapshot
    // of the folder is taken below.
    const std::vector<Case> cases = {
        {"no cell with data",
         "'" + write("nodata.asc", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n"
                                   "-9999 -9999 -9999\n-9999 -9999 -9999\n") + "' '" + kept + "' --scale",
         1, "error: The grid has no cells with data, nothing was written\n"},
        {"empty file", "'" + write("empty.csv", "") + "' '" + kept + "'", 1,
         "error: The grid has no cells with data, nothing was written\n"},
        {"every value beyond the limits", "--max-depth 5 --max-height 5 '" + write("deep.csv", "10;-10\n7;-7\n") +
                                              "' '" + kept + "'",
         1, "error: The grid has no cells with data, nothing was written\n"},
        {"missing file", "'" + file("nothing.asc") + "' '" + kept + "'", 1, ""},
        {"missing folder", "'" + grid + "' '" + file("no/such/out.png") + "'", 1,
         "error: Cannot write file \"" + file("no/such/out.png") + "\": No such file or directory\n"},
        {"no output named", "'" + grid + "'", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder as it is before this run; comparing it afterwards reveals a new picture, a
        // world file or a leftover temporary file.
        const std::vector<std::string> before = names();
        const CliRun r = run("render " + c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find("error: "), std::string::npos) << r.err;
        // An empty text means that the wording is not compared, just the presence of "error: ".
        if (!c.err.empty()) {
            // Must stop the test, as the subtraction in the next line would wrap around for a
            // shorter message.
            ASSERT_GE(r.err.size(), c.err.size()) << r.err;
            EXPECT_EQ(r.err.substr(r.err.size() - c.err.size()), c.err);
        }
        // Compared inside EXPECT_TRUE so that a failure does not print the bytes of a PNG.
        EXPECT_TRUE(readAll(kept) == "previous");
        EXPECT_EQ(names(), before);
    }
}

// A write that fails part-way (the file-size limit standing in for a full disk) leaves
// the previous file and nothing beside it.
TEST_F(CliRender, FailedWriteKeepsThePreviousFile) {
    // Noise, so that the picture does not deflate below the limit.
    std::string text;
    // A fixed start value gives the same noise on each run, so the size of the picture does not
    // vary.
    std::uint32_t state = 1;
    for (int r = 0; r < 200; ++r) {
        for (int c = 0; c < 200; ++c) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on.
            state = state * 1664525u + 1013904223u;
            // The shift keeps the upper 9 bits, 0 to 511, and the subtraction makes them -256 to
            // 255, so both depths and heights occur.
            text += (c ? ";" : "") + std::to_string(static_cast<int>(state >> 23) - 256);
        }
        text += "\n";
    }
    const std::string in = write("noisy.csv", text);
    const std::string kept = write("kept.png", "previous");
    // The prefix is shell text run before the program. The limit counts blocks of 512 or 1024
    // bytes depending on the shell, so it is 8 or 16 KiB, against 120000 bytes of pixels before
    // compression.
    const CliRun r = run("render '" + in + "' '" + kept + "'", "LC_ALL=C; ulimit -f 16;");
    // Beyond the limit the system sends SIGXFSZ, which ends a process by default. An ordinary exit
    // with code 1 and the system's error text shows that the program lives on and handles the
    // failed write.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "error: Cannot write file \"" + kept + "\": File too large\n");
    EXPECT_TRUE(readAll(kept) == "previous");
    EXPECT_EQ(names(), (std::vector<std::string>{"kept.png", "noisy.csv"}));

    // The same command without the limit succeeds and replaces the old file, so the failure above
    // came from the limit and not from the input.
    ASSERT_EQ(run("render '" + in + "' '" + kept + "'").code, 0);
    EXPECT_EQ(decodePng(readAll(kept)).width, 200);
}
