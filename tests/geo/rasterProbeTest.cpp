/*
 * Checks how a raster text gets from bytes to a known layout: reading lines in several encodings,
 * splitting them into fields, recognising an ESRI header, and finding rows, columns and delimiter.
 * Most tests build a reader from a text in memory; real files, pipes and missing paths are used
 * where the way of opening matters. A header and a layout scan each take a reader, and the layout
 * scan is told how many header rows to skip. The quick looks at a file, its first lines and
 * whether it is plain text, take a path instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "dataSet.h"
#include "lineEnds.h"
#include "rasterHeader.h"
#include "rasterLoader.h"
#include "rasterProbe.h"
#include "textReader.h"
#include "numberText.h"
#include "recordingProgress.h"

using namespace geo;
using geo::test::RecordingProgress;

namespace {

// Reads from the reader's present position to its end, so a second call needs a rewind first. The
// lines are copied into strings, which leaves the result independent of the reader.
std::vector<std::string> allLines(TextReader& r) {
    std::vector<std::string> out;
    std::string_view l;
    while (r.readLine(l)) out.emplace_back(l);
    return out;
}

// A file that lives as long as this object. The path depends on the process and the name alone, so
// two objects of the same name alive together share one file: the later one overwrites the earlier
// one's bytes. The folder stays behind when the file is removed.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& bytes, const std::string& name = "f.txt") {
        const auto dir = std::filesystem::temp_directory_path() / ("df-read-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / name).string();
        // Binary mode keeps the line ends under test as given; text mode on Windows would turn
        // each LF into CR LF. The unnamed stream is closed at once, so the bytes are on file
        // before the constructor returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempFile() { std::filesystem::remove(path); }
};

}  // namespace

TEST(TextReader, LineEndsAndEncodings) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Texts with NUL bytes are built with an explicit length, as a plain literal would stop at the
    // first one. The UTF-16 text has 12 bytes: two of byte-order mark and five characters of two
    // bytes. Its literal is in pieces because "\0" followed by a digit would be read as one longer
    // octal escape. A NUL inside a line of 8-bit text is kept as a character.
    const std::vector<Case> cases = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\rc", {"a", "b", "c"}},        // CR-only line ends
        {"a\n\nb\n\n", {"a", "", "b", ""}},  // a final break makes no extra line
        {"", {}},
        {"\xEF\xBB\xBFncols 4\n", {"ncols 4"}},  // UTF-8 byte-order mark is not text
        {std::string("\xFF\xFE"
                     "1\0,\0"
                     "2\0\n\0"
                     "3\0",
                     12),
         {"1,2", "3"}},  // UTF-16 LE
        {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
    };
    for (const Case& c : cases) {
        TextReader r = TextReader::fromText(c.bytes);
        EXPECT_EQ(allLines(r), c.lines);
        r.rewind();  // rewinding starts again at the first line
        EXPECT_EQ(allLines(r), c.lines);
    }
}

// What cannot be mapped is read once, to its end, as a stream: a FIFO, a pipe behind
// /dev/fd, and a file of /proc that reports no size. A raster load over the one reading
// needs no second.
#ifndef _WIN32
TEST(TextReader, PipesAndFilesWithoutASizeAreReadAsStreams) {
    const std::string text = "1,2\n3,4\n";
    const auto dir = std::filesystem::temp_directory_path() / ("df-fifo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO waits until the other end is opened too, so writing on this same thread would
    // block before the reader exists.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << text; });
    TextReader fromFifo(fifo);
    writer.join();
    EXPECT_EQ(fromFifo.text(), text);
    std::filesystem::remove_all(dir);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The few bytes fit into the pipe's buffer, so the write returns although nobody reads yet.
    // The writing end is then closed, since a reader that goes on to the end would otherwise wait
    // for more.
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(ends[1]);
    TextReader fromPipe("/dev/fd/" + std::to_string(ends[0]));
    ::close(ends[0]);
    // Both ends of the pipe are closed by now, so the text must come from what the reader has
    // kept.
    EXPECT_EQ(fromPipe.text(), text);
    DataSet data;
    CollectedMessages messages;
    // The load gets the same reader. The pipe's bytes are used up, so a load that opened its
    // source again would find nothing.
    const RasterLoadResult r =
        loadRasterText(fromPipe, RasterLoadOptions{}, data, noProgress(), noProgress(), messages);
    EXPECT_EQ(r.layout.rows, 2);
    EXPECT_EQ(data.grid.valueAt(1, 1), 4.0f);

    // Files in /proc give their size as 0 yet have content. A reader that trusted the size would
    // return an empty text here.
    EXPECT_NE(TextReader("/proc/self/status").text().find("VmSize"), std::string_view::npos);
}
#else
TEST(TextReader, PipesAndFilesWithoutASizeAreReadAsStreams) {
    // Windows: a named pipe, as another program's output reaches us, is read once to its end.
    const std::string text = "1,2\n3,4\n";
    const std::string name = "\\\\.\\pipe\\df-test-" + std::to_string(::_getpid());
    // The pipe is created before the thread starts and before the reader opens it, so the name
    // exists by then. It is outbound, in byte mode, and has a single instance.
    HANDLE pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                   nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    std::thread writer([&] {
        // The reader may open the pipe before or after this call. In the first case the call
        // reports failure although the two are connected, so its result is not used.
        ConnectNamedPipe(pipe, nullptr);
        DWORD written = 0;
        WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        // Waits until the reader has taken all the bytes; the handle is closed after that, which
        // is how the reader learns of the end.
        FlushFileBuffers(pipe);
        CloseHandle(pipe);
    });
    TextReader fromPipe(name);
    writer.join();
    EXPECT_EQ(fromPipe.text(), text);
    DataSet data;
    CollectedMessages messages;
    const RasterLoadResult r =
        loadRasterText(fromPipe, RasterLoadOptions{}, data, noProgress(), noProgress(), messages);
    EXPECT_EQ(r.layout.rows, 2);
    EXPECT_EQ(data.grid.valueAt(1, 1), 4.0f);
}
#endif

// The path must be in the message, because a system error's own text does not say which file was
// meant.
TEST(TextReader, MissingFileNamesThePath) {
    try {
        TextReader r("/nonexistent/grid.asc");
        FAIL();
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/grid.asc"), std::string::npos);
    }
}

// A blank separates fields even when another delimiter is given, so "1 2,3" has three, but blanks
// next to a delimiter add no empty field. A comma is ordinary text when the delimiter is a
// semicolon.
TEST(SplitFields, Rule) {
    struct Case {
        const char* line;
        char delim;
        std::vector<std::string> fields;
    };
    // Two delimiters in a row enclose an empty field, and one as the last character is followed by
    // an empty field, so ";;" gives three. An empty or blank line has no fields at all. Quotes
    // keep delimiters and blanks inside a field, and a doubled quote within them stands for one.
    const std::vector<Case> cases = {
        {"1, 2,,3,", ',', {"1", "2", "", "3", ""}},
        {"1   2\t3", ' ', {"1", "2", "3"}},
        {"1 2,3", ',', {"1", "2", "3"}},
        {"1,2;3;4", ';', {"1,2", "3", "4"}},
        {"  4;5  ", ';', {"4", "5"}},
        {"\"a \"\"b\"\"\",c", ',', {"a \"b\"", "c"}},
        {"\"x,y\";z", ';', {"x,y", "z"}},
        {"", ',', {}},
        {"   ", ' ', {}},
        {"1 2 ", ' ', {"1", "2"}},
        {";;", ';', {"", "", ""}},
        // Blanks after a final delimiter: it is not the last character, no empty field.
        {"1,2,3, ", ',', {"1", "2", "3"}},
        {"4;5;\t", ';', {"4", "5"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitFields(c.line, c.delim), c.fields) << c.line;
        // Counting and splitting must agree, as a column count taken by one is of no use if the
        // other yields a different number of fields.
        EXPECT_EQ(countFields(c.line, c.delim), static_cast<int>(c.fields.size())) << c.line;
    }
}

// The finder's remembered searches give the plain rule's line ends, whatever the breaks,
// after a rewind, and when the text grows at its end.
TEST(LineEnds, FinderAgreesWithThePlainRule) {
    std::mt19937 rng(17);
    // Two of the five characters are break characters, so lone CR, lone LF, CR LF pairs and empty
    // lines turn up often even in short texts.
    const char alphabet[] = {'a', 'b', '\r', '\n', ' '};
    std::uniform_int_distribution<int> pick(0, 4);
    for (int round = 0; round < 200; ++round) {
        std::string text(static_cast<std::size_t>(rng() % 300), 'a');
        for (char& c : text) c = alphabet[pick(rng)];
        // One finder serves both passes. At the start of the second, what it remembers belongs to
        // the end of the text and must not be given for the first lines.
        LineEndFinder finder;
        for (int pass = 0; pass < 2; ++pass)  // the second pass is a rewind
            for (std::size_t pos = 0; pos < text.size(); pos = afterLineBreak(text, lineStopFrom(text, pos)))
                ASSERT_EQ(finder.stopOf(text, pos), lineStopFrom(text, pos)) << round << " at " << pos;
        const std::size_t half = text.size() / 2;
        // First asked about the front half, then about the whole text: a search that found no
        // further break in the half must not be taken as the answer once the text is longer. The
        // half may also end between a CR and its LF.
        LineEndFinder growing;
        for (std::size_t pos = 0; pos < half; ++pos)
            ASSERT_EQ(growing.stopOf(text.substr(0, half), pos), lineStopFrom(text.substr(0, half), pos));
        // Goes backwards from half - 1 to 0, so the finder cannot count on rising positions.
        // Testing before the decrement ends the loop at 0, where an unsigned position would
        // otherwise wrap round.
        for (std::size_t pos = half; pos-- > 0;) ASSERT_EQ(growing.stopOf(text, pos), lineStopFrom(text, pos)) << round;
    }
    // Offset 3 is the LF of the pair, so the next line starts at 4. In the calls below, a lone CR
    // ends a line by itself, and a text without a break gives its own length.
    EXPECT_EQ(lineStartAtOrAfter("ab\r\ncd", 0, 3), 4u) << "never between CR and LF";
    EXPECT_EQ(lineStartAtOrAfter("ab\r\ncd", 0, 4), 4u);
    EXPECT_EQ(nextLineStart("ab\rcd", 0), 3u);
    EXPECT_EQ(nextLineStart("ab", 0), 2u);
}

TEST(ReadHeader, Cases) {
    // Rows that are expected to fail leave out the values after headerRows; the loop skips those
    // checks for them.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        int headerRows;
        float easting, northing, cellsize, dx, dy, cellvalue, nodataValue;
        const char* nodataText;
    };
    const float def = RasterHeader::defaultNodata();
    // With centre keys the corner is worked out: 100 - 2.5 / 2 = 98.75 and 200.5 - 1.25 = 199.25.
    // With dx 3 and dy 4 the expected cellsize is 5, the diagonal of such a cell. A nodata value
    // of -3.4e38 is stored as nine tenths of itself while its text stays as written. Limits apply
    // to the values as floats: 1e-50 is above 0 as a double but becomes 0, and a corner at 3e38
    // with 4 columns of 1e38 would reach 7e38, past the largest float.
    const std::vector<Case> cases = {
        {"full", "NCOLS 4\nnrows 3\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value -9999\n1 2 3 4\n", true, 6,
         100, 200, 10, 10, 10, 1, -9999, "-9999"},
        // The centre of the south-west cell: its corner lies half a cell west and south.
        {"centre keys", "ncols 4\nnrows 3\nxllcenter 100\nyllcenter 200.5\ncellsize 2.5\n1 2 3 4\n", true, 5, 98.75f,
         199.25f, 2.5f, 2.5f, 2.5f, 1, def, "-3e+038"},
        {"dx dy", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ndx 3\ndy 4\n1 2\n", true, 6, 0, 0, 5, 3, 4, 1, def,
         "-3e+038"},
        {"cellvalue and big nodata",
         "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\ncellvalue 0.5\nNODATA_value -3.4e+38\n1\n", true, 7,
         0, 0, 1, 1, 1, 0.5f, static_cast<float>(double(-3.4e38f) * 0.9), "-3.4e+38"},
        {"key twice", "ncols ncols 4\nnrows 3\n", false, 0},
        {"indented key", "  ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n", false, 0},
        {"cellvalue not numeric", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\ncellvalue x\n", false, 0},
        {"nodata not numeric", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value n\n", false, 0},
        {"bare matrix", "1,2,3\n4,5,6\n", false, 0},
        {"empty file", "", false, 0},
        {"cut after line 3", "ncols 4\nnrows 3\nxllcorner 0\n", false, 0},
        {"cut after cellsize", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1", true, 5, 0, 0, 1, 1, 1, 1, def,
         "-3e+038"},
        {"cell size 0", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 0\n", false, 0},
        {"cell size below 0", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize -10\n", false, 0},
        {"dy of minus 0", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ndx 1\ndy -0\n", false, 0},
        {"a step that is 0 as a float", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1e-50\n", false, 0},
        {"a corner beyond a float", "ncols 4\nnrows 3\nxllcorner 1e39\nyllcorner 0\ncellsize 1\n", false, 0},
        {"a far edge beyond a float", "ncols 4\nnrows 3\nxllcorner 3e38\nyllcorner 0\ncellsize 1e38\n", false, 0},
        {"a factor beyond a float", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\ncellvalue 1e39\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextReader r = TextReader::fromText(c.text);
        RasterHeader h;
        bool read = false;
        // If readHeader throws, the assignment does not take place and read stays false. A header
        // refused by exception and one refused by a false result thus pass through the same
        // checks.
        try {
            read = h.readHeader(r, NumberFormat{});
        } catch (const Error&) {  // begins as a header and is none: said by the next test
        }
        EXPECT_EQ(read, c.ok);
        // A refused text must also leave the record saying so, with no header rows; otherwise data
        // lines would be skipped as header later.
        EXPECT_EQ(h.isEsri, c.ok);
        EXPECT_EQ(h.headerRows, c.headerRows);
        if (!c.ok) continue;
        EXPECT_FLOAT_EQ(h.easting, c.easting);
        EXPECT_FLOAT_EQ(h.northing, c.northing);
        EXPECT_FLOAT_EQ(h.cellsize, c.cellsize);
        EXPECT_FLOAT_EQ(h.dx, c.dx);
        EXPECT_FLOAT_EQ(h.dy, c.dy);
        EXPECT_FLOAT_EQ(h.cellvalue, c.cellvalue);
        EXPECT_FLOAT_EQ(h.nodataValue, c.nodataValue);
        EXPECT_EQ(h.nodataText, c.nodataText);
    }
}

// A text that begins as an ESRI header but is none says at which line and why, so that
// the load reports that and not its first word ("ncols") as a number it cannot read.
TEST(ReadHeader, ProblemsOfATextThatBeginsAsAHeader) {
    const std::string head = "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\n";
    const std::string aboveZero = " must be a number above 0 and below 3.4E38";
    struct Case {
        const char* name;
        std::string text;
        std::string problem;  // empty: none to report
    };
    // A fault of a single line is reported with its number and text. The far edge depends on the
    // corner, the steps and the counts together, so its message names no line. In the quoted line
    // a tab is shown as an escape, and the control byte at its end does not appear.
    const std::vector<Case> cases = {
        {"no number for the cell size", head + "cellsize nan\n",
         "The ESRI header is not valid at line 5, 'cellsize nan': cellsize needs a number"},
        {"a cell size of 0", head + "cellsize 0\n",
         "The ESRI header is not valid at line 5, 'cellsize 0': the cell size" + aboveZero},
        {"a negative cell size", head + "cellsize -10\n",
         "The ESRI header is not valid at line 5, 'cellsize -10': the cell size" + aboveZero},
        {"dy of minus 0", head + "dx 1\r\ndy -0\r\n", "The ESRI header is not valid at line 6, 'dy -0': dy" + aboveZero},
        {"a corner beyond a float", "ncols 4\nnrows 3\nxllcorner 0\nyllcorner -1e39\ncellsize 1\n",
         "The ESRI header is not valid at line 4, 'yllcorner -1e39': yllcorner must be a number between -3.4E38 and "
         "3.4E38"},
        {"a far edge beyond a float", "ncols 4\nnrows 3\nxllcorner 3e38\nyllcorner 0\ncellsize 1e38\n",
         "The ESRI header is not valid: a grid of 3 rows and 4 columns of these steps from its corner reaches beyond "
         "3.4E38"},
        {"a missing line", "ncols 4\nnrows 3\n1 2 3 4\n",
         "The ESRI header is not valid at line 3, '1 2 3 4': xllcorner or xllcenter and a number belong here"},
        {"a line with a control character", "ncols\tx\x01\n", 
         "The ESRI header is not valid at line 1, 'ncols\\tx': ncols and a whole number belong here"},
        {"a bare matrix", "1 2 3\n4 5 6\n", ""},
        {"a valid header", head + "cellsize 2\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextReader r = TextReader::fromText(c.text);
        RasterHeader h;
        std::string problem;
        bool read = false;
        try {
            read = h.readHeader(r, NumberFormat{});
        } catch (const Error& e) {
            problem = e.what();
        }
        // An empty problem has two meanings: the valid header is read, while the bare matrix is no
        // header and gives false without an exception. Making one side a std::string compares the
        // names' characters and not their addresses.
        EXPECT_EQ(read, c.problem.empty() && c.name != std::string("a bare matrix"));
        EXPECT_EQ(problem, c.problem);
    }
}

// "10.5" is a number but not an integer, and the conversion's own error comes through instead of a
// message about the header. A word in that place, such as "x", gives the header message.
TEST(ReadHeader, NonIntegerSizeIsAConversionError) {
    TextReader r = TextReader::fromText("ncols 10.5\nnrows 3\n");
    RasterHeader h;
    try {
        h.readHeader(r, NumberFormat{});
        FAIL();
    } catch (const ConvertError& e) {
        EXPECT_STREQ(e.what(), "'10.5' is not a valid integer value");
    }
}

// One record is used for both reads, since values left from the first header would be taken as
// belonging to the second text. The size and cell size go back to 1.
TEST(ReadHeader, RereadingAFailedHeaderClearsTheRecord) {
    RasterHeader h;
    TextReader esri = TextReader::fromText("ncols 4\nnrows 3\nxllcorner 7\nyllcorner 8\ncellsize 2\n");
    ASSERT_TRUE(h.readHeader(esri, NumberFormat{}));
    TextReader bare = TextReader::fromText("1 2 3\n");
    EXPECT_FALSE(h.readHeader(bare, NumberFormat{}));
    EXPECT_FALSE(h.isEsri);
    EXPECT_EQ(h.ncols, 1);
    EXPECT_EQ(h.cellsize, 1.0f);
    EXPECT_EQ(h.easting, 7.0f);  // positions are kept by clear
}

TEST(LineAndFieldCounts, DelimiterAndRealFieldCount) {
    struct Case {
        const char* text;
        int headerRows;
        int lines;
        int fields;
        char delim;
        // Comes last and has a default, so rows in the point format can leave it out.
        char decimal = '.';
    };
    // In "1,2;3;4" the semicolon gives three fields and the comma two. "1,5;2,5" depends on the
    // format: with a decimal point the comma is the delimiter and gives "1", "5;2" and "5"; with a
    // decimal comma the semicolon gives two numbers. "1,2,3" keeps the comma even then, having no
    // other delimiter. An empty text still reports one column, with no rows.
    const std::vector<Case> cases = {
        {"1,2;3;4\n", 0, 1, 3, ';'},
        {"1 2,3\n", 0, 1, 3, ','},
        {"1  2  3\n4  5  6\n", 0, 2, 3, ' '},  // aligned columns: runs of blanks are one separator
        {"   10.5   -3.25    7\n1 2 3\n", 0, 2, 3, ' '},
        {"1\t2\t3\n", 0, 1, 3, '\t'},
        {"1;2;3\n\n4;5;6\n\n", 0, 2, 3, ';'},  // empty lines are not counted
        {"", 0, 0, 1, ','},
        {"7\n", 0, 1, 1, ','},
        {"h\n1,2\n3,4\n", 1, 2, 2, ','},
        {"1,,3\n", 0, 1, 3, ','},
        // In a format with decimal commas, a semicolon grid as the export writes it.
        {"1,5;2,5\n", 0, 1, 2, ';', ','},
        {"1,5;2,5\n", 0, 1, 3, ','},
        {"1,2,3\n", 0, 1, 3, ',', ','},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " decimal " + c.decimal);
        TextReader r = TextReader::fromText(c.text);
        const RasterLayout layout = scanMatrixLayout(r, c.headerRows, noProgress(), NumberFormat{c.decimal});
        EXPECT_EQ(layout.rows, c.lines);
        EXPECT_EQ(layout.columns, c.fields);
        EXPECT_EQ(layout.delimiter, c.delim);
        EXPECT_EQ(layout.headerRows, c.headerRows);
    }
}

TEST(LineCount, ProgressCheckpointsEveryHundredLines) {
    std::string text;
    for (int i = 0; i < 250; ++i) text += "1\n";
    TextReader r = TextReader::fromText(text);
    RecordingProgress p;
    EXPECT_EQ(countNonEmptyLines(r, p), 250);
    // At the start, then before lines 101 and 201; the total is not known.
    ASSERT_EQ(p.reports.size(), 3u);
    EXPECT_EQ(p.reports[0].done, 0);
    EXPECT_EQ(p.reports[1].done, 100);
    EXPECT_EQ(p.reports[2].done, 200);
    for (const auto& report : p.reports) EXPECT_EQ(report.total, 0);
    // The count ends its own reports, and does so once.
    EXPECT_EQ(p.ends, 1);
}

TEST(FileAscii, NulAndControlBytes) {
    struct Case {
        std::string bytes;
        bool ascii;
    };
    // The two long texts mark the limit: after 1999 letters the NUL is character 2000 and is
    // found, after 2000 it is the next one and is not looked at. Tab, CR and LF are allowed
    // control characters, a backspace is not. The byte-order mark stands in a literal of its own,
    // since the digit after it would otherwise become part of the hex escape.
    const std::vector<Case> cases = {
        {"1,2,3\n", true},
        {std::string("1,2\0,3", 6), false},
        {"a\bb", false},
        {"tabs\tand\r\nbreaks", true},
        {"", true},
        {std::string(1999, 'x') + std::string(1, '\0'), false},
        {std::string(2000, 'x') + std::string(1, '\0'), true},  // beyond the first 2000 characters
        {"\xEF\xBB\xBF"
         "1",
         true},
    };
    for (const Case& c : cases) {
        TempFile f(c.bytes);
        EXPECT_EQ(isPlainTextFile(f.path), c.ascii) << c.bytes.size();
    }
    // A file that cannot be opened is an error and not a "no", so a caller can tell a missing file
    // from a binary one.
    EXPECT_THROW(isPlainTextFile("/nonexistent/file"), std::system_error);
}

TEST(FirstLines, AsCrLfText) {
    // Mixes LF, CR LF and CR, and ends without a break. The result has CR LF after each line, the
    // last one included, and asking for more lines than there are gives those that exist.
    TempFile f("x y z\n1 2 3\r\n4 5 6\r7 8 9");
    EXPECT_EQ(firstLinesOfFile(f.path, 2), "x y z\r\n1 2 3\r\n");
    EXPECT_EQ(firstLinesOfFile(f.path, 15), "x y z\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n");
    EXPECT_THROW(firstLinesOfFile("/nonexistent/file", 3), std::system_error);
    // A CR LF split between two blocks of the read is one break.
    const std::string longLine(65535, 'x');
    // The CR is byte 65536 and the LF the one after it, on either side of a 64 KiB boundary. Taken
    // as two breaks they would add an empty line, unlike the real one before "last", which must
    // stay. This object has the same path as f and overwrites it, so f must not be read from here
    // on.
    TempFile split(longLine + "\r\nnext\r\n\nlast");
    EXPECT_EQ(firstLinesOfFile(split.path, 15), longLine + "\r\nnext\r\n\r\nlast\r\n");
    EXPECT_EQ(firstLinesOfFile(split.path, 1), longLine + "\r\n");
    TempFile empty("");
    EXPECT_EQ(firstLinesOfFile(empty.path, 3), "");
}

TEST(Preview, KindsAndLength) {
    // The preview starts at the top of the text, so the two header lines use up its length of 2
    // and no data line is shown. That length is the last row less the first, 2 - 0, as it is for
    // the single row at the end, which gives none.
    TextReader r = TextReader::fromText("ncols 2\nnrows 3\nd1\nd2\nd3\n");
    const auto lines = previewLines(r, CellRange{0, 1, 0, 2}, 2);  // rows 0..2
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (PreviewLine{"ncols 2", PreviewLine::Kind::header}));
    EXPECT_EQ(lines[1], (PreviewLine{"nrows 3", PreviewLine::Kind::header}));

    std::string text;
    for (int i = 0; i < 80; ++i) text += std::to_string(i) + "\n";
    TextReader big = TextReader::fromText(text);
    const auto preview = previewLines(big, CellRange{0, 0, 0, 79}, 0);
    // The range would allow 79 lines, but a preview stops at 50. Data lines alternate between two
    // kinds, beginning with even for the first.
    ASSERT_EQ(preview.size(), 50u);
    EXPECT_EQ(preview[0].kind, PreviewLine::Kind::evenData);
    EXPECT_EQ(preview[1].kind, PreviewLine::Kind::oddData);
    EXPECT_EQ(preview[49].text, "49");
    EXPECT_TRUE(previewLines(big, CellRange{0, 0, 0, 0}, 0).empty());
}
