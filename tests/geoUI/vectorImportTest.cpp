// The "Import vector file" dialog as a user drives it: the target length check, xyz and
// shapefile imports end to end with their format dialog and field chooser, progress and
// cancelling, the preview, and the main window's take-over of the grid.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "depthImage.h"
#include "depthViews.h"
#include "rasterHeader.h"
#include "fieldChooserDialog.h"
#include "guiFixture.h"
#include "vectorImportDialog.h"
#include "mainWindow.h"
#include "triangulation.h"
#include "xyzFormatDialog.h"

namespace geoui::test {
namespace {

// The corners of a 4 x 2 m rectangle at (1000, 2000), heights rising 1 m a metre north.
constexpr const char* kCornersXyz = "x,y,z\n1000,2000,1\n1004,2000,1\n1000,2002,3\n1004,2002,3\n";
// The same points as depth, easting, northing.
constexpr const char* kCornersZxy = "z,x,y\n1,1000,2000\n1,1004,2000\n3,1000,2002\n3,1004,2002\n";

struct Contour {
    double y;       // a line from x = 0 to x = 100 at this northing
    double height;  // its height, in the points' z and in the HEIGHT field
};

// A polyline shapefile of contours, written through shapelib. With numericFields the table
// holds NAME, ID and HEIGHT (field 2), otherwise NAME only.
void writeContours(const QString& base, const std::vector<Contour>& contours, bool numericFields) {
    // The base name has no extension: shapelib adds .shp and .shx itself, while the table's name
    // is given in full. encodeName turns the name into the bytes the C functions take.
    const std::string b = QFile::encodeName(base).toStdString();
    SHPHandle shp = SHPCreate(b.c_str(), SHPT_ARCZ);
    DBFHandle dbf = DBFCreate((b + ".dbf").c_str());
    // A failing ASSERT returns from this helper only; the calling test runs on and then fails for
    // want of the files.
    ASSERT_TRUE(shp && dbf);
    // DBFAddField returns the new field's index, so NAME is 0, ID 1 and HEIGHT 2. The -1 of a
    // left-out field is never used, as the writes below are under the same condition.
    const int name = DBFAddField(dbf, "NAME", FTString, 16, 0);
    const int id = numericFields ? DBFAddField(dbf, "ID", FTInteger, 8, 0) : -1;
    const int height = numericFields ? DBFAddField(dbf, "HEIGHT", FTDouble, 12, 3) : -1;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        // The three points of a line share one northing and one height, so each contour runs
        // straight from west to east.
        double xs[] = {0, 50, 100}, ys[3], zs[3];
        for (int k = 0; k < 3; ++k) {
            ys[k] = contours[i].y;
            zs[k] = contours[i].height;
        }
        SHPObject* o = SHPCreateSimpleObject(SHPT_ARCZ, 3, xs, ys, zs);
        // -1 appends the shape and the call returns its record number. Using that number for the
        // table row keeps shape and attributes matched.
        const int record = SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        DBFWriteStringAttribute(dbf, record, name, ("line" + std::to_string(i)).c_str());
        if (numericFields) {
            // Numbered from 1, which gives the 1,2,3 that the field chooser lists for ID.
            DBFWriteIntegerAttribute(dbf, record, id, static_cast<int>(i) + 1);
            DBFWriteDoubleAttribute(dbf, record, height, contours[i].height);
        }
    }
    // Closing completes both files on disk; the dialog can read them only after that.
    SHPClose(shp);
    DBFClose(dbf);
}

// Height is a fifth of the northing (50 gives 10, 100 gives 20), an even slope, so the expected
// grid rises steadily northwards and its extremes are known.
const std::vector<Contour> kContours = {{0, 0}, {50, 10}, {100, 20}};

float demMin(const geo::FloatMatrix& m) { return geo::gridMinimum(m); }
float demMax(const geo::FloatMatrix& m) { return geo::gridMaximum(m); }

// Exact comparison without tolerance. The sizes are compared first, so that the loops never index
// outside the smaller grid.
bool sameGrid(const geo::FloatMatrix& a, const geo::FloatMatrix& b) {
    if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
    for (int r = 0; r < a.rows(); ++r)
        for (int c = 0; c < a.cols(); ++c) {
            // NaN is unequal to itself, so two NaN cells are matched explicitly; otherwise a grid
            // with such cells would differ from its own copy.
            const float x = a.at(r, c), y = b.at(r, c);
            if (!(x == y || (std::isnan(x) && std::isnan(y)))) return false;
        }
    return true;
}

// The helpers drive the program's own dialogs through clicks. Answers are queued first and the
// click comes last, because the click returns only when the import has ended; a test can therefore
// look at the result right after openXyz or openShp.
class VectorImportTest : public ShownWindowTest {
protected:
    VectorImportDialog& d() { return *program->vectorImportDialog(); }
    XyzFormatDialog& xyz() { return *program->xyzFormatDialog(); }
    FieldChooserDialog& chooser() { return *program->fieldChooserDialog(); }
    QListWidget* fields() { return findIn<QListWidget>(&chooser(), "lbFields"); }

    // Open .xyz file with path; the format dialog ignores the header line, in the column
    // order asked for, unless cancelled.
    void openXyz(const QString& path, bool zxy = false, bool cancelFormat = false) {
        prompt.fileAnswers.push_back(path);
        whenVisible(&xyz(), [this, zxy, cancelFormat] {
            // A click in the second line makes the first one, the header, ignored. It is left out
            // when rows are already ignored, since the same dialog object serves one import after
            // another.
            if (xyz().ignoreRows() == 0) {
                auto* lines = findIn<QTableWidget>(&xyz(), "sg");
                // visualItemRect gives viewport coordinates, which is why the click below goes to
                // the viewport and not to the table.
                const QRect cell = lines->visualItemRect(lines->item(1, 1));
                QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, cell.center());
            }
            // Item 0 is the order x, y, z and item 1 is z, x, y.
            findIn<RadioGroup>(&xyz(), "rg")->item(zxy ? 1 : 0)->click();
            findIn<QPushButton>(&xyz(), cancelFormat ? "btCancel" : "btOK")->click();
        });
        QTest::mouseClick(d().btOpenXYZ, Qt::LeftButton);
    }
    // Open .shp file with path; `answer` runs in the field chooser.
    void openShp(const QString& path, std::function<void()> answer) {
        prompt.fileAnswers.push_back(path);
        // An empty answer registers nothing, for files that are refused before the chooser comes
        // up.
        if (answer) whenVisible(&chooser(), answer);
        QTest::mouseClick(d().btOpenSHP, Qt::LeftButton);
    }
    // The dialog's state with no import running: progress widgets hidden, timer stopped, inputs
    // usable. Used after success, refusal and cancelling alike, as each way out has to restore all
    // of it.
    void expectIdle() {
        EXPECT_FALSE(d().importing());
        // isHidden() reads the widget's own flag, so it tells the bar's state even while the
        // dialog itself is not on screen.
        EXPECT_TRUE(d().lbInfo->isHidden());
        EXPECT_TRUE(d().pbar->isHidden());
        EXPECT_TRUE(d().btCancelImport->isHidden());
        EXPECT_FALSE(d().ttMeshProgress->isActive());
        // The casts give the braced list one element type; with different pointer types the loop
        // would not compile.
        for (QWidget* c : {static_cast<QWidget*>(d().btOpenSHP), static_cast<QWidget*>(d().btOpenXYZ),
                           static_cast<QWidget*>(d().edNXY), static_cast<QWidget*>(d().btFlipZ),
                           static_cast<QWidget*>(d().btOK)})
            EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    }
};

// Pins the layout, the texts and the values the dialog has before any import.
TEST_F(VectorImportTest, ControlsAndStartingState) {
    d().show();
    // Positions and sizes are compared once the window is really exposed, when its layout has been
    // applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d()));
    EXPECT_EQ(d().windowTitle(), "Import vector file");
    EXPECT_EQ(d().size(), QSize(997, 777));
    EXPECT_EQ(d().pb->size(), QSize(700, 700));
    EXPECT_EQ(d().pb->geometry().topLeft(), QPoint(247, 24));
    // Mapped to the dialog, because the button's own geometry is relative to its direct parent.
    EXPECT_EQ(QRect(d().btOpenSHP->mapTo(&d(), QPoint(0, 0)), d().btOpenSHP->size()), QRect(24, 24, 195, 25));
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"btOpenSHP", "Open .shp file"}, {"btOpenXYZ", "Open .xyz file"},  {"lbNXY", "Target x or y length"},
        {"edNXY", "800"},                {"btFlipZ", "Reverse heights and depths"}, {"btCancelImport", "Cancel import"},
        {"btOK", "OK"},                  {"btCancel", "Cancel"},           {"lbExtents", "   "},
        {"lbInfo", ""},
    };
    for (const auto& c : cases) {
        // Looked up by object name rather than through the members, so the names are pinned as
        // well.
        QWidget* wd = d().findChild<QWidget*>(c.name);
        ASSERT_NE(wd, nullptr) << c.name;
        QString text;
        // At most one of the three casts succeeds. A widget of another class leaves the text
        // empty.
        if (auto* b = qobject_cast<QPushButton*>(wd)) text = b->text();
        if (auto* l = qobject_cast<QLabel*>(wd)) text = l->text();
        if (auto* e = qobject_cast<QLineEdit*>(wd)) text = e->text();
        EXPECT_EQ(text, c.text) << c.name;
    }
    EXPECT_TRUE(d().btOK->isDefault());
    EXPECT_EQ(d().ttMeshProgress->interval(), 1000);
    expectIdle();
    EXPECT_EQ(d().easting, 0.0);
    EXPECT_EQ(d().cellsize, 1.0);
    // The main window's first showing handed over its ramp colours.
    EXPECT_EQ(d().clLandStart, geo::kLandStartColour);
    EXPECT_EQ(d().clLandEnd, geo::kLandEndColour);
    EXPECT_EQ(d().clWaterStart, geo::kWaterStartColour);
    EXPECT_EQ(d().clWaterEnd, geo::kWaterEndColour);
    EXPECT_TRUE(d().pb->picture().isNull()) << "grey";
}

// Both open buttons are tried with every text. No file answer is queued, as the check has to stop
// the command before it asks for a file.
TEST_F(VectorImportTest, TargetLengthIsCheckedBeforeAnyFile) {
    d().show();
    struct Case {
        const char* text;
        const char* message;  // information, else an error report
    } cases[] = {
        {"800.5", "Integer value required for target x or y length"},
        {"abc", "Integer value required for target x or y length"},
        {"1", nullptr},
    };
    for (const auto& c : cases) {
        for (QPushButton* open : {d().btOpenSHP, d().btOpenXYZ}) {
            prompt.clear();
            d().edNXY->setText(c.text);
            QTest::mouseClick(open, Qt::LeftButton);
            // Text that is no whole number gets an information. 1 is a whole number but below the
            // smallest length of 2, and is reported as an error.
            if (c.message) {
                EXPECT_EQ(prompt.informations(), QStringList{c.message}) << c.text;
            } else {
                ASSERT_EQ(prompt.errors().size(), 1) << c.text;
                EXPECT_EQ(prompt.errors()[0], "Target x or y length must be at least 2, not 1");
            }
            EXPECT_EQ(prompt.calls.size(), 1u) << "no file dialog";
            expectIdle();
        }
    }
}

// Runs the same four points through both column orders, checks the grid's size, placement and
// values, and then compares the two grids with each other.
TEST_F(VectorImportTest, XyzImportInEitherColumnOrder) {
    d().show();
    d().edNXY->setText("8");
    struct Case {
        const char* name;
        const char* text;
        bool zxy;
    } cases[] = {{"xyz", kCornersXyz, false}, {"zxy", kCornersZxy, true}};
    // Holds the grid of the first pass; zero rows mean that there has been none yet.
    geo::FloatMatrix first;
    for (const auto& c : cases) {
        prompt.clear();
        const QString path = writeFile(QString::fromLatin1(c.name) + ".xyz", c.text);
        openXyz(path, c.zxy);
        // The one call is the file dialog, so nothing was reported.
        ASSERT_TRUE(prompt.calls.size() == 1) << prompt.errors().join('|').toStdString();
        EXPECT_EQ(prompt.calls[0].options.filter, "XYZ files|*.xyz|All files|*.*");
        EXPECT_EQ(prompt.calls[0].options.filterIndex, 1);
        // The header line has 5 characters in the file and ends in a bare line feed. The format
        // dialog holds its lines with CR LF endings, hence 7 characters.
        EXPECT_EQ(xyz().fileStart().substr(0, 7), std::string(c.text).substr(0, 5) + "\r\n") << "its first lines";
        EXPECT_EQ(d().openDialogFolder, work.path());
        expectIdle();
        EXPECT_EQ(d().focusWidget(), d().btOK) << "Enter now takes the grid, it does not cancel";

        // The longer side gets 8 nodes 4/7 m apart, the shorter the 5 nodes of that step
        // that reach across its 2 m; each node is its cell's centre, so the corner lies half
        // a step south-west of the data.
        ASSERT_EQ(d().DEM.rows(), 5) << c.name;
        // Seven steps across 4 m make 8 columns. The 2 m side is 3.5 such steps, rounded up to 4,
        // which makes 5 rows.
        ASSERT_EQ(d().DEM.cols(), 8) << c.name;
        // The westernmost nodes lie at 1000; half of the 4/7 m step is 2/7, so the grid's corner
        // is at about 999.714.
        EXPECT_DOUBLE_EQ(d().easting, 1000.0 - 2.0 / 7);
        EXPECT_DOUBLE_EQ(d().northing, 2000.0 - 2.0 / 7);
        EXPECT_DOUBLE_EQ(d().cellsize, 4.0 / 7);
        // The line gives the corner and size of the points, 1000 and 4 x 2 m, not those of the
        // slightly larger grid.
        EXPECT_EQ(d().lbExtents->text(), "Easting: 1000.000  northing: 2000.000  EW dist: 4.000  NS dist: 2.000");
        // Depths: the heights with their sign changed, the higher ground in the north row.
        EXPECT_FLOAT_EQ(d().DEM.at(4, 0), -1.0f) << "south-west";
        // The north row lies at 2000 + 4 * 4/7, about 2002.286, past the last points at 2002, and
        // still holds their height of 3 with its sign changed.
        EXPECT_FLOAT_EQ(d().DEM.at(0, 0), -3.0f) << "north-west";
        EXPECT_LT(d().DEM.at(0, 0), d().DEM.at(4, 0)) << "north is higher";
        if (first.rows() == 0)
            first = d().DEM;
        else
            EXPECT_TRUE(sameGrid(d().DEM, first)) << "the same grid from either column order";
    }
    EXPECT_EQ(d().pb->pictureRect(), QRect(0, 0, 700, 438)) << "fitted to the box's width: 700 * 5 / 8";
}

// The same contours are written twice, with and without numeric fields, so that heights taken from
// the table and from the points' z must give equal grids.
TEST_F(VectorImportTest, ShapefileImportWithTheFieldChooser) {
    d().show();
    d().edNXY->setText("20");
    const QString numeric = work.filePath("contours");
    const QString plain = work.filePath("plain");
    writeContours(numeric, kContours, true);
    writeContours(plain, kContours, false);

    // A table with numeric fields: its numeric fields listed, HEIGHT chosen.
    QStringList listed;
    // Starts as the opposite of the expected value, so the later check also fails when the chooser
    // was never shown.
    bool warned = true;
    // Capturing locals by reference works because the lambda runs inside openShp, before it
    // returns.
    openShp(numeric + ".shp", [&] {
        for (int i = 0; i < fields()->count(); ++i) listed << fields()->item(i)->text();
        warned = findIn<QLabel>(&chooser(), "lbNoNumericalFields")->isVisible();
        EXPECT_EQ(fields()->currentRow(), 0) << "the first line is selected";
        // The list leaves NAME out, so its row 1 is HEIGHT, which is field 2 of the table.
        fields()->setCurrentRow(1);
        findIn<QPushButton>(&chooser(), "btOK")->click();
    });
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(prompt.calls[0].options.filter, "SHP files|*.shp|All files|*.*");
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].startsWith("ID   1,2,3")) << listed[0].toStdString();
    EXPECT_TRUE(listed[1].startsWith("HEIGHT   ")) << listed[1].toStdString();
    EXPECT_FALSE(warned);
    expectIdle();
    // The contours cover 100 x 100 m, so both sides get the full 20 nodes.
    ASSERT_EQ(d().DEM.rows(), 20);
    ASSERT_EQ(d().DEM.cols(), 20);
    // The heights of the HEIGHT field (0 south to 20 north) as depths; the grid's northern
    // row lies on the data's northern edge and holds its height.
    EXPECT_NEAR(demMax(d().DEM), 0.0f, 1e-6f);
    EXPECT_NEAR(demMin(d().DEM), -20.0f, 1e-5f);
    // Row 0 is the north edge. Depths there are the most negative and grow row by row towards 0 in
    // the south.
    for (int r = 0; r + 1 < d().DEM.rows(); ++r) EXPECT_LT(d().DEM.at(r, 5), d().DEM.at(r + 1, 5)) << "row " << r;
    const geo::FloatMatrix fromField = d().DEM;

    // A table without numeric fields: the warning, and the heights from the points.
    prompt.clear();
    bool okEnabled = true;
    openShp(plain + ".shp", [&] {
        warned = findIn<QLabel>(&chooser(), "lbNoNumericalFields")->isVisible();
        okEnabled = findIn<QPushButton>(&chooser(), "btOK")->isEnabled();
        EXPECT_EQ(fields()->count(), 0);
        findIn<QPushButton>(&chooser(), "btGetZFromPoints")->click();
    });
    EXPECT_TRUE(warned);
    EXPECT_FALSE(okEnabled) << "nothing to choose";
    EXPECT_TRUE(sameGrid(d().DEM, fromField)) << "the same heights from the points' z";

    // The next table with numeric fields shows no warning; Cancel stops the import.
    openShp(numeric + ".shp", [&] {
        // The import before left this true, so a false value has to come from this showing of the
        // chooser.
        warned = findIn<QLabel>(&chooser(), "lbNoNumericalFields")->isVisible();
        findIn<QPushButton>(&chooser(), "btCancel")->click();
    });
    EXPECT_FALSE(warned);
    EXPECT_TRUE(sameGrid(d().DEM, fromField));

    // Refused files: a shapefile without its table, an xyz file that is not text.
    prompt.clear();
    // Only the table goes; the .shp stays, so the refusal is about the table alone.
    QFile::remove(plain + ".dbf");
    openShp(plain + ".shp", nullptr);
    EXPECT_EQ(prompt.informations(), QStringList{"Shapefile database file " + plain + ".dbf not found"});
    prompt.clear();
    // The length is given so that the control bytes are written as they are: 11 characters and the
    // literal's closing zero byte make 12.
    prompt.fileAnswers.push_back(writeFile("binary.xyz", std::string("1,2,3\n\x01\x02,3\n", 12)));
    // Clicked directly, since openXyz would also register an answer for the format dialog, which
    // this file never reaches.
    QTest::mouseClick(d().btOpenXYZ, Qt::LeftButton);
    EXPECT_EQ(prompt.informations(), QStringList{"Could not open, the file contains non-ascii characters"});
    expectIdle();
    EXPECT_TRUE(sameGrid(d().DEM, fromField));
}

// A cancelled import has to put back everything it cleared or might have replaced: the grid, its
// cell size, the extents line and the preview.
TEST_F(VectorImportTest, CancellingKeepsThePreviousGrid) {
    d().show();
    d().edNXY->setText("8");
    openXyz(writeFile("corners.xyz", kCornersXyz));
    ASSERT_EQ(d().DEM.rows(), 5);
    // Taken after the first import as the state that must survive the second.
    const geo::FloatMatrix kept = d().DEM;
    const QString extents = d().lbExtents->text();
    const QImage preview = d().pb->picture();

    // A bigger cloud, cancelled when the triangulation starts.
    std::ostringstream cloud;
    cloud << "x,y,z\n";
    // Scattered but repeatable points. 7919 has no factor in common with 1000 and 997 is prime, so
    // x repeats every 1000 points and y every 997, and no two of the 3000 points coincide.
    for (int i = 0; i < 3000; ++i) cloud << (i * 7919) % 1000 << "," << (i * 104729) % 997 << "," << i % 50 << "\n";
    const QString big = writeFile("big.xyz", cloud.str());
    d().edNXY->setText("200");
    bool sawRun = false;
    QTimer poll;
    // With interval 0 the timer fires whenever the running import lets events through, which is
    // the one chance to act in the middle of it.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!d().lbInfo->text().startsWith("Delaunay triangulation")) return;
        // Stopped before anything else, so that the checks and the click happen once even if
        // events run again below.
        poll.stop();
        sawRun = true;
        EXPECT_TRUE(d().importing());
        EXPECT_TRUE(d().btCancelImport->isVisible());
        EXPECT_TRUE(d().pbar->isVisible());
        EXPECT_TRUE(d().ttMeshProgress->isActive());
        for (QWidget* c : {static_cast<QWidget*>(d().btOpenSHP), static_cast<QWidget*>(d().btOpenXYZ),
                           static_cast<QWidget*>(d().edNXY), static_cast<QWidget*>(d().btFlipZ),
                           static_cast<QWidget*>(d().btOK)})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        // Emptied while the import runs; the old text is expected back after the cancelling.
        EXPECT_TRUE(d().lbExtents->text().isEmpty());
        QTest::mouseClick(d().btCancelImport, Qt::LeftButton);
    });
    poll.start();
    prompt.clear();
    openXyz(big);
    // Without this, a run that never showed the triangulation would appear as a set of unrelated
    // failures below.
    ASSERT_TRUE(sawRun);
    // The file dialog is the one call: cancelling is not reported as an error.
    EXPECT_TRUE(prompt.calls.size() == 1) << prompt.errors().join('|').toStdString();
    expectIdle();
    EXPECT_TRUE(sameGrid(d().DEM, kept));
    EXPECT_EQ(d().lbExtents->text(), extents);
    EXPECT_EQ(d().pb->picture(), preview);
    EXPECT_DOUBLE_EQ(d().cellsize, 4.0 / 7);

    // The same cloud imports when left alone.
    openXyz(big);
    // The timer has stopped, so nothing cancels this run. The points span 999 by 996, so the 200
    // nodes go to the columns.
    EXPECT_EQ(d().DEM.cols(), 200);
    EXPECT_FALSE(sameGrid(d().DEM, kept));
}

// The limit is tried from both sides: one node too many is refused with the old grid kept, an
// exact fit is accepted.
TEST_F(VectorImportTest, ACloudBeyondTheCapacityIsRefusedBeforeTheTriangulationRuns) {
    d().show();
    d().edNXY->setText("8");
    openXyz(writeFile("corners.xyz", kCornersXyz));
    ASSERT_EQ(d().DEM.rows(), 5);
    const geo::FloatMatrix kept = d().DEM;

    // 50 soundings on 50 nodes of a 50 x 50 grid, where 49 can be triangulated.
    std::ostringstream cloud;
    cloud << "x,y,z\n";
    // 17 and 50 share no factor, so i * 17 % 50 takes each value from 0 to 49 once. Both sides run
    // from 0 to 98, 50 nodes give a step of 2, and each point lands on a node of its own; i = 3
    // gives (6, 2).
    for (int i = 0; i < 50; ++i) cloud << i * 2 << "," << (i * 17 % 50) * 2 << "," << i << "\n";
    const QString path = writeFile("fifty.xyz", cloud.str());
    d().edNXY->setText("50");
    geo::Triangulation::limitCapacity(49);
    // The limit is set on the class, not on an object, and would carry over into later tests. The
    // destructor resets it even when an ASSERT leaves the test early.
    struct Unlimit {
        ~Unlimit() { geo::Triangulation::limitCapacity(0); }
    } unlimit;
    // The information line as the event loop sees it while the import runs.
    QStringList infoTexts;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Stores a text only when it changes, because the timer fires far more often than the line
        // does.
        if (infoTexts.isEmpty() || infoTexts.back() != d().lbInfo->text()) infoTexts.push_back(d().lbInfo->text());
    });
    poll.start();
    // Looks at the list by reference, so the same check serves both imports once the list has been
    // cleared in between.
    auto triangulationShown = [&] {
        return std::any_of(infoTexts.begin(), infoTexts.end(),
                           [](const QString& t) { return t.startsWith("Delaunay"); });
    };
    prompt.clear();
    openXyz(path);
    ASSERT_EQ(prompt.errors().size(), 1);
    EXPECT_EQ(prompt.errors()[0],
              "The points fall on 50 nodes of the grid, more than the 49 this computer's memory can triangulate: thin "
              "the point cloud or lower the target x or y length");
    // The node count was checked first; the information line never got as far as the
    // triangulation.
    EXPECT_FALSE(triangulationShown()) << infoTexts.join('|').toStdString();
    expectIdle();
    EXPECT_TRUE(sameGrid(d().DEM, kept));

    // With room for them, the same points make a grid, the triangulation's progress shown.
    geo::Triangulation::limitCapacity(50);
    // Cleared so that the last check sees the texts of this import alone. Its 50 nodes meet a
    // limit of exactly 50, which is still allowed.
    infoTexts.clear();
    prompt.clear();
    openXyz(path);
    EXPECT_TRUE(prompt.errors().isEmpty());
    EXPECT_EQ(d().DEM.cols(), 50);
    EXPECT_TRUE(triangulationShown()) << infoTexts.join('|').toStdString();
}

// Sets the counters by hand and calls the timer's slot directly, without an import and without
// waiting for the 1000 ms interval.
TEST_F(VectorImportTest, ProgressTimerShowsTheMeshing) {
    d().meshedPoints = 500;
    d().pointsToMesh = 2000;
    d().ttMeshProgressTimer();
    EXPECT_EQ(d().pbar->maximum(), 1000);
    // The bar counts in thousandths of the points: 500 of 2000 is 250 of 1000.
    EXPECT_EQ(d().pbar->value(), 250);
    EXPECT_EQ(d().lbInfo->text(), "Meshing point 500 of 2000");
    // With no point meshed yet, the slot leaves the line as it was, so the text of an earlier
    // phase is not overwritten.
    d().meshedPoints = 0;
    d().ttMeshProgressTimer();
    EXPECT_EQ(d().lbInfo->text(), "Meshing point 500 of 2000") << "nothing before the meshing";
}

// Checks how the preview fits a wide and a tall grid, then that reversing the sign changes it and
// reversing twice restores it.
TEST_F(VectorImportTest, ReverseHeightsAndThePreview) {
    d().show();
    // Pressed with an empty grid, which must neither fail nor make a picture.
    QTest::mouseClick(d().btFlipZ, Qt::LeftButton);
    EXPECT_TRUE(d().pb->picture().isNull()) << "no grid: the grey box only";

    d().edNXY->setText("8");
    struct Case {
        const char* text;
        QRect picture;
    } cases[] = {
        {kCornersXyz, QRect(0, 0, 700, 438)},  // 8 x 5 cells
        {"x,y,z\n1000,2000,1\n1002,2000,1\n1000,2004,3\n1002,2004,3\n", QRect(0, 0, 438, 700)},  // 5 x 8
    };
    // The longer side fills the 700 pixels and the shorter follows from the cell counts: 700 * 5 /
    // 8 = 437.5, shown as 438.
    for (const auto& c : cases) {
        openXyz(writeFile("preview.xyz", c.text));
        EXPECT_EQ(d().pb->pictureRect(), c.picture);
        const QImage shown = d().pb->grab().toImage();
        EXPECT_NE(shown.pixel(20, 20), qRgb(128, 128, 128)) << "the picture at the top left";
        // Picks a point 5 pixels past the picture on the side with room left. The wide picture
        // ends at x = 699, so x falls back to 5 and y is 437 + 5 = 442; for the tall one it is
        // (442, 5).
        EXPECT_EQ(shown.pixel(c.picture.right() + 5 < 700 ? c.picture.right() + 5 : 5,
                              c.picture.bottom() + 5 < 700 ? c.picture.bottom() + 5 : 5),
                  qRgb(128, 128, 128))
            << "grey beside it";
    }
    const geo::FloatMatrix before = d().DEM;
    const QImage picture = d().pb->picture();
    QTest::mouseClick(d().btFlipZ, Qt::LeftButton);
    // The grid is still the tall one of the last case, 8 rows high, so row 7 is its south edge.
    // Its height of 1 was stored as -1 and turns to 1.
    EXPECT_FLOAT_EQ(d().DEM.at(7, 0), 1.0f) << "heights become depths";
    EXPECT_NE(d().pb->picture(), picture);
    // Changing the sign loses nothing, so the second press must give exactly the first grid and
    // picture.
    QTest::mouseClick(d().btFlipZ, Qt::LeftButton);
    EXPECT_TRUE(sameGrid(d().DEM, before));
    EXPECT_EQ(d().pb->picture(), picture);
}

// First the whole path from the import button to the redrawn window, then the ways of closing the
// dialog that must leave the data set alone.
TEST_F(VectorImportTest, MainWindowTakesTheGridOverOnOk) {
    openRaster(writeFile("loaded.csv", "1,2,3\n4,5,6\n"));
    prompt.clear();
    w().setOpenDialogFolder(QStringLiteral("/start/here"));
    const QString corners = writeFile("corners.xyz", kCornersXyz);
    geo::FloatMatrix imported;
    // Registered before the click, since the click returns only after the dialog has closed;
    // everything done inside it has to happen in this callback.
    whenVisible(&d(), [&] {
        d().edNXY->setText("8");
        openXyz(corners);
        // Copied before OK, so the comparison does not depend on what the dialog holds after the
        // hand-over.
        imported = d().DEM;
        d().btOK->click();
    });
    QTest::mouseClick(find<QPushButton>("btImportVector"), Qt::LeftButton);
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(prompt.calls[0].options.directory, "/start/here") << "the dialog starts where the window's does";
    EXPECT_EQ(w().openDialogFolder(), work.path()) << "and the window then starts where the dialog ended";

    ASSERT_EQ(imported.rows(), 5);
    EXPECT_TRUE(sameGrid(geo::editedValues(w().dataSet().grid.matrix), imported));
    // The imported depths are the cells' own values, not an edit on top of something else, so the
    // difference is zero.
    EXPECT_EQ(w().dataSet().grid.matrix.at(0, 0).diff, 0.0f);
    const geo::RasterHeader& h = w().dataSet().header;
    EXPECT_EQ(h.ncols, 8);
    EXPECT_EQ(h.nrows, 5);
    EXPECT_DOUBLE_EQ(h.easting, 1000.0 - 2.0 / 7);
    EXPECT_DOUBLE_EQ(h.northing, 2000.0 - 2.0 / 7);
    EXPECT_DOUBLE_EQ(h.cellsize, 4.0 / 7);
    EXPECT_DOUBLE_EQ(h.dx, 4.0 / 7);
    EXPECT_DOUBLE_EQ(h.dy, 4.0 / 7);
    EXPECT_EQ(h.cellvalue, 1.0f);
    EXPECT_EQ(h.nodataText, "-3e+038");
    EXPECT_TRUE(h.isEsri);
    // Last indices again: 8 columns end at 7 and 5 rows at 4.
    EXPECT_EQ(QStringList({find<QLineEdit>("edSubx0")->text(), find<QLineEdit>("edSubx1")->text(),
                           find<QLineEdit>("edSuby0")->text(), find<QLineEdit>("edSuby1")->text()}),
              QStringList({"0", "7", "0", "4"}));
    EXPECT_EQ(find<QLabel>("lbFieldsPerLine")->text(), "x fields: 8 ");
    EXPECT_EQ(depthImage()->bitmap().size(), QSize(8, 5)) << "redrawn";
    // The region runs along the outer cell edges, so it reaches 8 and 5 and not the last indices 7
    // and 4. The first corner is repeated to close it.
    EXPECT_EQ(w().selection().editRegion(), (geo::CellPolygon{{0, 0}, {0, 5}, {8, 5}, {8, 0}, {0, 0}}))
        << "the whole grid";
    EXPECT_TRUE(find<QPushButton>("btSetToDepth")->isEnabled()) << "and the picture shows it";
    EXPECT_TRUE(find<QTextEdit>("reFilePreview")->isHidden());
    // The header panel describes the imported grid, not the bare file loaded before.
    EXPECT_FALSE(find<QFrame>("pnESRI")->isHidden());
    EXPECT_EQ(find<QLabel>("lbNcols")->text(), "Rows:      5");
    EXPECT_EQ(find<QLabel>("lbNRows")->text(), "Columns:   8");
    // The panel rounds: the corner at about 999.714 reads 1000, and the cell size of 4/7, about
    // 0.571, reads 0.6.
    EXPECT_EQ(find<QLabel>("lbEasting")->text(), "Easting:  1000 m");
    EXPECT_EQ(find<QLabel>("lbCellsize")->text(), "Cell size: 0.6 m");

    // Cancel, OK without a grid, or an import without data: the data set stays.
    const geo::EditCellMatrix before = w().dataSet().grid.matrix;
    // All four heights are 0, which the import takes as a file without data.
    const QString flat = writeFile("flat.xyz", "x,y,z\n0,0,0\n4,0,0\n0,2,0\n4,2,0\n");
    struct Case {
        const char* name;
        std::function<void()> inDialog;
        QStringList messages;
    } cases[] = {
        {"Cancel", [&] { d().btCancel->click(); }, {}},
        {"OK without a grid", [&] { d().btOK->click(); }, {}},
        {"Escape", [&] { QTest::keyClick(&d(), Qt::Key_Escape); }, {}},
        {"no data",
         [&] {
             openXyz(flat);
             d().btOK->click();
         },
         {"File could not be parsed, check formatting"}},
    };
    for (const auto& c : cases) {
        prompt.clear();
        // The imported grid is in no file: the import asks before it may be put aside.
        prompt.saveChoices.push_back(SaveChoice::discard);
        whenVisible(&d(), c.inDialog);
        QTest::mouseClick(find<QPushButton>("btImportVector"), Qt::LeftButton);
        // Compared with the grid of the successful import, so a failure also shows when a case has
        // put an empty grid in its place.
        EXPECT_EQ(w().dataSet().grid.matrix, before) << c.name;
        EXPECT_EQ(prompt.informations(), c.messages) << c.name;
        EXPECT_EQ(w().dataSet().header.ncols, 8) << c.name;
        EXPECT_FALSE(d().isVisible()) << c.name;
    }
}

// After a vector import the window describes the imported grid, whatever fails next: a
// refused raster load does not bring back the preview of the last raster file, and the
// dialog's extents line, shown again, describes the grid it holds (none yet).
TEST_F(VectorImportTest, WhatIsShownDescribesTheImportedGridAfterAFailure) {
    // Gives the window a file preview first; it is this text that must not come back later.
    openRaster(writeFile("loaded.csv", "1,2,3\n4,5,6\n"));
    const QString corners = writeFile("corners.xyz", kCornersXyz);
    whenVisible(&d(), [&] {
        d().edNXY->setText("8");
        openXyz(corners);
        d().btOK->click();
    });
    QTest::mouseClick(find<QPushButton>("btImportVector"), Qt::LeftButton);
    ASSERT_EQ(w().dataSet().grid.matrix.cols(), 8);
    ASSERT_TRUE(find<QTextEdit>("reFilePreview")->isHidden());

    prompt.clear();
    // The imported grid is not kept: asked at each open and at the next import.
    prompt.saveChoices = {SaveChoice::discard, SaveChoice::discard, SaveChoice::discard};
    // The second line holds a field that is no number, so the load fails with an error.
    openRaster(writeFile("bad.csv", "1,2\nx7y,2\n"));
    ASSERT_EQ(prompt.errors().size(), 1);
    EXPECT_TRUE(find<QTextEdit>("reFilePreview")->isHidden()) << "the preview of loaded.csv stays away";
    prompt.clear();
    prompt.confirmAnswers = {true};  // not text: abort
    // The length is given because the text contains a zero byte: without it the string would end
    // after the q and the file would be plain text.
    openRaster(writeFile("binary.csv", std::string("1,2\nq\0,4\n", 9)));
    EXPECT_TRUE(find<QTextEdit>("reFilePreview")->isHidden());
    EXPECT_EQ(w().dataSet().grid.matrix.cols(), 8);

    // Filled while the dialog is open and checked after it has closed.
    QString shownExtents, afterCancel;
    whenVisible(&d(), [&] {
        shownExtents = d().lbExtents->text();
        openXyz(corners, false, true);  // the format dialog cancelled
        afterCancel = d().lbExtents->text();
        d().btCancel->click();
    });
    QTest::mouseClick(find<QPushButton>("btImportVector"), Qt::LeftButton);
    // Three spaces are the line's starting text, so the import taken over before has left nothing
    // behind, and the cancelled format dialog brings back the same.
    EXPECT_EQ(shownExtents, "   ") << "the dialog holds no grid yet";
    EXPECT_EQ(afterCancel, "   ");
    // All three answers were used, one for each of the two opens and one for the import, so every
    // one of them did ask.
    EXPECT_TRUE(prompt.saveChoices.empty());
}

// Enter presses the default button "Import vector file" (an edit box of a command takes
// Enter for its command); a button with the focus takes Enter itself.
TEST_F(VectorImportTest, EnterPressesTheDefaultButtonUnlessAButtonHasTheFocus) {
    bool opened = false;
    // The callback closes the dialog again; otherwise the key press below would not return.
    whenVisible(&d(), [&] {
        opened = true;
        d().btCancel->click();
    });
    find<QLineEdit>("edMaxImportDepth")->setFocus();
    // This box has no use of its own for Enter here, so the key reaches the default button.
    QTest::keyClick(find<QLineEdit>("edMaxImportDepth"), Qt::Key_Return);
    EXPECT_TRUE(opened);

    prompt.clear();
    // The offscreen platform leaves the closed dialog active; a desktop gives it back.
    QApplication::setActiveWindow(&w());
    find<QPushButton>("btOpenFile")->setFocus();
    prompt.fileAnswers.push_back(QString());  // the open dialog cancelled
    QTest::keyClick(find<QPushButton>("btOpenFile"), Qt::Key_Return);
    // Exactly one call, the file dialog of the focused button, shows that the default button was
    // not pressed as well.
    ASSERT_EQ(prompt.calls.size(), 1u) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(prompt.calls[0].kind, ScriptedPrompt::Kind::openFile);
    EXPECT_FALSE(d().isVisible());
}

// Escape arrives while the import is still running inside the dialog, so closing has to stop the
// import and let its call return before the window goes on.
TEST_F(VectorImportTest, ClosingTheDialogCancelsARunningImport) {
    openRaster(writeFile("loaded.csv", "1,2,3\n4,5,6\n"));
    prompt.clear();
    const geo::EditCellMatrix before = w().dataSet().grid.matrix;
    std::ostringstream cloud;
    cloud << "x,y,z\n";
    for (int i = 0; i < 3000; ++i) cloud << (i * 7919) % 1000 << "," << (i * 104729) % 997 << "," << i % 50 << "\n";
    const QString big = writeFile("big.xyz", cloud.str());
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Waits for the triangulation, so that the key arrives in the middle of the work and not
        // before it has begun.
        if (!d().importing() || !d().lbInfo->text().startsWith("Delaunay triangulation")) return;
        poll.stop();
        EXPECT_FALSE(d().btOK->isEnabled()) << "OK would take a grid not yet made";
        QTest::keyClick(&d(), Qt::Key_Escape);
    });
    // Set after openXyz, it proves that the call came back and was not left hanging in a closed
    // dialog.
    bool importReturned = false;
    whenVisible(&d(), [&] {
        d().edNXY->setText("200");
        poll.start();
        openXyz(big);
        importReturned = true;
        EXPECT_FALSE(d().isVisible());
        // This dialog had no grid before, so zero rows mean that the cancelled import stored
        // nothing.
        EXPECT_EQ(d().DEM.rows(), 0) << "stopped at its next checkpoint";
    });
    QTest::mouseClick(find<QPushButton>("btImportVector"), Qt::LeftButton);
    EXPECT_TRUE(importReturned);
    EXPECT_FALSE(d().importing());
    // The window keeps the raster loaded at the start, as closing this way hands nothing over.
    EXPECT_EQ(w().dataSet().grid.matrix, before);
    EXPECT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
}

}  // namespace
}  // namespace geoui::test
