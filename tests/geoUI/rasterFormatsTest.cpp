// The raster formats of GDAL in the window: GeoTIFF, NetCDF and an ESRI grid with its .prj
// through "Import raster file", the Open dialog's depths choice and a file's grids, the
// save dialogs' GeoTIFF and .prj, the read-out's and the status bar's latitude and
// longitude from the file's system, and a .prj kept through the vector import. Built
// where the GDAL component is.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "coordinateSystems.h"
#include "dataSetFiles.h"
#include "editLog.h"
#include "gdalFixtures.h"
#include "guiFixture.h"
#include "rasterFiles.h"
#include "vectorImportDialog.h"
#include "xyzFormatDialog.h"

namespace geoui::test {
namespace {

// 4 columns, 3 rows of elevations, north row first, in UTM zone 30N; the central
// meridian runs through column 0's western edge.
fixtures::RasterFixture survey(const std::string& format) {
    fixtures::RasterFixture raster;
    raster.format = format;
    raster.cols = 4;
    raster.rows = 3;
    raster.bands = {{-1.0, -2.0, -9999.0, -4.0, -5.0, 6.5, -7.0, -8.0, -9.0, -10.0, -11.0, -12.25}};
    raster.geotransform = {{500000.0, 100.0, 0.0, 5983822.0, 0.0, -100.0}};
    raster.crs = "EPSG:32630";
    raster.noData = -9999.0;
    return raster;
}

class RasterFormatsTest : public ShownWindowTest {
protected:
    std::string path(const char* name) { return QFile::encodeName(work.filePath(name)).toStdString(); }
    float cell(int r, int c) { return w().dataSet().grid.matrix.at(r, c).val(); }
};

}  // namespace

// The Options' zone and degrees choice, remembered from a file in degrees, does nothing to
// a file with a projected system of its own: its positions stay, the header panel and the
// status line say why, and its edit log records the choice as applied.
TEST_F(RasterFormatsTest, ARememberedDegreesChoiceLeavesAProjectedFileAlone) {
    fixtures::makeRaster(path("survey.tif"), survey("GTiff"));
    w().location().setZoneFromText("30U");
    w().location().positionsInDegrees = true;
    openRaster(work.filePath("survey.tif"));
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    const geo::RasterHeader& h = w().dataSet().header;
    EXPECT_EQ(h.easting, 500000.0);
    EXPECT_EQ(h.dx, 100.0);
    EXPECT_EQ(h.crs.epsg, 32630);
    EXPECT_TRUE(find<QLabel>("lbCoordinateSystem")->text().contains("is projected")) << find<QLabel>("lbCoordinateSystem")->text().toStdString();
    EXPECT_TRUE(w().statusBar()->currentMessage().contains("not as degrees"));
    EXPECT_EQ(w().location().zoneText(), "30U") << "the user's choice stays for files without a system";
    const std::optional<geo::EditLog> log = w().history().log();
    ASSERT_TRUE(log.has_value());
    EXPECT_EQ(log->source.zone, "");
    EXPECT_FALSE(log->source.degrees);
}

// A session on a raster GDAL reads, restored from its journal, shows its header panel as
// the file opened shows it.
TEST_F(RasterFormatsTest, ARestoredGdalSessionShowsItsHeader) {
    fixtures::makeRaster(path("survey.tif"), survey("GTiff"));
    openRaster(work.filePath("survey.tif"));
    w().applyEdits({geo::ChangeHeight{1, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}}});
    const std::string journal = w().history().logText();
    const QString folder = work.filePath("home/data/Vantor Ltd/Recovery");
    ASSERT_TRUE(QDir().mkpath(folder));
    geo::writeEditLogFile(QFile::encodeName(folder + "/session-1-20260101000000000.json").toStdString(), journal);

    find<QFrame>("pnESRI")->hide();
    prompt.clear();
    prompt.confirmAnswers.push_back(true);
    ASSERT_TRUE(w().offerToRestoreSession(geo::noProgress())) << prompt.errors().join('|').toStdString();
    EXPECT_FALSE(find<QFrame>("pnESRI")->isHidden());
    EXPECT_EQ(find<QLabel>("lbEasting")->text(), "Easting:  500000 m");
    EXPECT_EQ(find<QLabel>("lbCoordinateSystem")->text(), "System: WGS 84 / UTM zone 30N (EPSG:32630)");
}

TEST_F(RasterFormatsTest, OpensGeoTiffNetCdfAndEsriGridWithItsPrj) {
    fixtures::makeRaster(path("survey.tif"), survey("GTiff"));
    fixtures::makeRaster(path("survey.nc"), survey("netCDF"));
    fixtures::makeRaster(path("survey.asc"), survey("AAIGrid"));
    struct Case {
        const char* file;
        float deep;  // cell (1, 1): a height of 6.5 in the rasters, a depth in the ESRI text
    };
    for (const Case& c : {Case{"survey.tif", -6.5f}, Case{"survey.nc", -6.5f}, Case{"survey.asc", 6.5f}}) {
        SCOPED_TRACE(c.file);
        prompt.clear();
        openRaster(work.filePath(c.file));
        ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
        EXPECT_TRUE(prompt.texts(ScriptedPrompt::Kind::confirm).isEmpty()) << "no question about plain text";
        EXPECT_EQ(prompt.calls[0].options.checkBoxName, "cbHoldsDepths");
        const geo::RasterHeader& h = w().dataSet().header;
        EXPECT_EQ(h.crs.epsg, 32630);
        EXPECT_EQ(h.easting, 500000.0);
        EXPECT_EQ(h.northing, 5983522.0);
        EXPECT_FALSE(find<QFrame>("pnESRI")->isHidden());
        EXPECT_EQ(find<QLabel>("lbNcols")->text(), "Rows:      3");
        EXPECT_EQ(find<QLabel>("lbEasting")->text(), "Easting:  500000 m");
        EXPECT_EQ(find<QLabel>("lbCellsize")->text(), "Cell size: 100 m");
        EXPECT_EQ(find<QLabel>("lbCoordinateSystem")->text(), "System: WGS 84 / UTM zone 30N (EPSG:32630)");
        EXPECT_TRUE(std::isnan(cell(0, 2)));
        EXPECT_EQ(cell(1, 1), c.deep);
        EXPECT_EQ(find<QLineEdit>("edSubx1")->text(), "3");
    }
    // A raster GDAL read shows what it is in the preview.
    openRaster(work.filePath("survey.tif"));
    EXPECT_TRUE(find<QTextEdit>("reFilePreview")->toPlainText().startsWith("GeoTIFF (GTiff)"));
}

TEST_F(RasterFormatsTest, DepthsChoiceAndTheGridsOfAFile) {
    fixtures::makeRaster(path("survey.tif"), survey("GTiff"));
    prompt.checkBoxAnswers.push_back(true);
    openRaster(work.filePath("survey.tif"));
    EXPECT_EQ(cell(1, 1), 6.5f) << "the file holds depths";
    prompt.clear();
    // The sign is a fact of one file: the next Open starts from the file's own convention.
    openRaster(work.filePath("survey.tif"));
    EXPECT_FALSE(prompt.calls[0].options.checkBoxChecked) << "each file its own choice";
    EXPECT_EQ(cell(1, 1), -6.5f);

    // Elevations ticked as depths would turn all land: asked first; Yes reads them as
    // elevations, No as ticked.
    fixtures::RasterFixture high = survey("GTiff");
    for (double& v : high.bands[0])
        if (v != -9999.0) v = -std::abs(v);
    fixtures::makeRaster(path("land.tif"), high);
    for (const bool yes : {true, false}) {
        prompt.clear();
        prompt.checkBoxAnswers.push_back(true);
        prompt.confirmAnswers.push_back(yes);
        openRaster(work.filePath("land.tif"));
        ASSERT_EQ(prompt.texts(ScriptedPrompt::Kind::confirm).size(), 1);
        EXPECT_TRUE(prompt.texts(ScriptedPrompt::Kind::confirm)[0].contains("every cell of this file is land"));
        EXPECT_EQ(cell(1, 1), yes ? 6.5f : -6.5f) << (yes ? "read as elevations" : "read as depths, as ticked");
    }

    fixtures::RasterFixture two = survey("netCDF");
    two.bands.push_back(std::vector<double>(12, 0.5));
    fixtures::makeRaster(path("two.nc"), two);
    prompt.clear();
    prompt.choiceAnswers.push_back(1);
    openRaster(work.filePath("two.nc"));
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    ASSERT_EQ(prompt.lastItems.size(), 2);
    EXPECT_TRUE(prompt.lastItems[1].startsWith("Band2: ")) << prompt.lastItems[1].toStdString();
    EXPECT_EQ(cell(0, 0), -0.5f);
    // Cancelled: the data set stays.
    prompt.choiceAnswers.push_back(-1);
    openRaster(work.filePath("two.nc"));
    EXPECT_EQ(cell(0, 0), -0.5f);
    EXPECT_TRUE(prompt.errors().isEmpty());
}

TEST_F(RasterFormatsTest, SavesGeoTiffExactlyAndEsriWithItsPrj) {
    fixtures::makeRaster(path("survey.tif"), survey("GTiff"));
    openRaster(work.filePath("survey.tif"));
    find<QLineEdit>("edSubx0")->setText("1");
    prompt.clear();
    prompt.fileAnswers.push_back(work.filePath("part.tif"));
    QTest::mouseClick(find<QPushButton>("btExportSelection"), Qt::LeftButton);
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    const geo::RasterFileContents back = geo::readRasterFile(path("part.tif"));
    EXPECT_EQ(back.header.ncols, 3);
    EXPECT_EQ(back.header.easting, 500100.0);
    EXPECT_EQ(back.header.crs.epsg, 32630);
    EXPECT_EQ(back.depths(2, 2), 12.25f);  // exact, where text would round to a tenth

    prompt.fileAnswers.push_back(work.filePath("part.asc"));
    QTest::mouseClick(find<QPushButton>("btExportSelection"), Qt::LeftButton);
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(geo::coordinateSystemBeside(path("part.asc")).epsg, 32630);
}

// Save as writes the format of the name's ending, exactly and with the sign convention
// the file was read with; the edit log names that reading, so that the CLI's replay of it
// writes the same values.
TEST_F(RasterFormatsTest, SaveWritesAGeoTiffAndItsLogReplaysAsTheFileWasRead) {
    fixtures::makeRaster(path("survey.tif"), survey("GTiff"));
    prompt.checkBoxAnswers.push_back(true);
    openRaster(work.filePath("survey.tif"));
    ASSERT_EQ(cell(1, 1), 6.5f) << "read as depths";
    find<QAction>("btReverseNS")->trigger();
    prompt.clear();
    prompt.fileAnswers.push_back(work.filePath("edited.tif"));
    find<QAction>("miSaveAs")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    ASSERT_EQ(prompt.texts(ScriptedPrompt::Kind::saveFile).size(), 1);
    EXPECT_TRUE(prompt.calls[0].options.filter.contains("*.tif")) << prompt.calls[0].options.filter.toStdString();
    EXPECT_TRUE(prompt.calls[0].options.directory.endsWith("survey-edited.tif"))
        << prompt.calls[0].options.directory.toStdString();
    EXPECT_FALSE(w().isWindowModified());
    const geo::RasterFileContents back = geo::readRasterFile(path("edited.tif"));
    EXPECT_EQ(back.format, "GTiff");
    EXPECT_EQ(back.header.crs.epsg, 32630);
    // Rows north to south after the mirror, depths as read: exact, where text rounds.
    const std::vector<double> saved = fixtures::bandValues(path("edited.tif"));
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved[0], -9.0);
    EXPECT_EQ(saved[3], -12.25);
    EXPECT_EQ(saved[5], 6.5);

    prompt.fileAnswers.push_back(work.filePath("edits.json"));
    find<QAction>("miSaveEditLog")->trigger();
    const geo::EditLog log = geo::readEditLogFile(path("edits.json"));
    EXPECT_TRUE(log.source.choice.fileHoldsDepths);
    const QString command = QStringLiteral("LC_ALL=C '%1' apply '%2' '%3' '%4'")
                                .arg(QStringLiteral(DF_CLI_PATH), work.filePath("survey.tif"),
                                     work.filePath("edits.json"), work.filePath("again.tif"));
    ASSERT_EQ(std::system(command.toLocal8Bit().constData()), 0);
    EXPECT_EQ(fixtures::bandValues(path("again.tif")), saved);
}

// Compare with file takes a GeoTIFF as Open does: the same survey, no difference.
TEST_F(RasterFormatsTest, CompareWithAGeoTiff) {
    fixtures::makeRaster(path("survey.tif"), survey("GTiff"));
    openRaster(work.filePath("survey.tif"));
    prompt.clear();
    prompt.fileAnswers.push_back(work.filePath("survey.tif"));
    find<QAction>("miCompareWithFile")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_TRUE(prompt.texts(ScriptedPrompt::Kind::confirm).isEmpty()) << "no question about plain text";
    const QStringList report = prompt.texts(ScriptedPrompt::Kind::information);
    ASSERT_EQ(report.size(), 1);
    EXPECT_TRUE(report[0].contains("Cut: 0 m³ over 0 m², 0 cells")) << report[0].toStdString();
    EXPECT_TRUE(report[0].contains("Fill: 0 m³ over 0 m², 0 cells")) << report[0].toStdString();
    EXPECT_TRUE(report[0].contains("Cell areas: dx × dy of the projected grid")) << report[0].toStdString();
}

// The read-out shows the latitude and longitude of the file's own projection without a
// zone typed in the Options dialog.
TEST_F(RasterFormatsTest, ReadoutFromTheFilesProjection) {
    fixtures::makeRaster(path("survey.tif"), survey("GTiff"));
    openRaster(work.filePath("survey.tif"));
    ASSERT_FALSE(w().dataSet().location.hasZone());
    const QSize view = depthImage()->size();
    // Column 0, row 2: x 500000, y 5983522, on zone 30's central meridian at 54 degrees north.
    QTest::mouseMove(overlay(), QPoint(view.width() / 8, view.height() * 5 / 6));
    QTRY_VERIFY(find<QLabel>("lbMousePosDepth")->text().startsWith("x: 500000 m  y: 5983522 m    54.0000"));
    EXPECT_TRUE(find<QLabel>("lbMousePosDepth")->text().contains(" N  3.00000000 W    Depth at cursor: 9 m"))
        << find<QLabel>("lbMousePosDepth")->text().toStdString();
    // The status bar shows the same parts.
    EXPECT_EQ(find<QLabel>("lbStatusCell")->text(), "Column 0, row 2");
    EXPECT_EQ(find<QLabel>("lbStatusPosition")->text(), "x: 500000 m  y: 5983522 m");
    EXPECT_TRUE(find<QLabel>("lbStatusLatLong")->text().startsWith("54.0000"))
        << find<QLabel>("lbStatusLatLong")->text().toStdString();
    EXPECT_TRUE(find<QLabel>("lbStatusLatLong")->text().endsWith(" N  3.00000000 W"))
        << find<QLabel>("lbStatusLatLong")->text().toStdString();
    EXPECT_EQ(find<QLabel>("lbStatusDepth")->text(), "Depth at cursor: 9 m");
}

// The .prj of a vector file goes with the grid the import makes.
TEST_F(RasterFormatsTest, VectorImportKeepsTheFilesSystem) {
    const QString xyz = writeFile("corners.xyz", "500000,5700000,1\n500400,5700000,1\n500000,5700200,3\n"
                                                 "500400,5700200,3\n");
    fixtures::writeText(path("corners.prj"), geo::esriPrjText(geo::coordinateSystemFromText("EPSG:32630")));
    VectorImportDialog& d = *program->vectorImportDialog();
    whenVisible(&d, [&] {
        d.edNXY->setText("8");
        prompt.fileAnswers.push_back(xyz);
        whenVisible(program->xyzFormatDialog(),
                    [&] { findIn<QPushButton>(program->xyzFormatDialog(), "btOK")->click(); });
        QTest::mouseClick(d.btOpenXYZ, Qt::LeftButton);
        d.btOK->click();
    });
    QTest::mouseClick(find<QPushButton>("btImportVector"), Qt::LeftButton);
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(w().dataSet().header.crs.epsg, 32630);
    EXPECT_EQ(find<QLabel>("lbCoordinateSystem")->text(), "System: WGS 84 / UTM zone 30N (EPSG:32630)");
}

}  // namespace geoui::test
