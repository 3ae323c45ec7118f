// The edit region from a file, typed and saved; the cross-section panel; the channel by
// design and a survey patched in, with undo and their edit logs replayed by the CLI, as a
// user drives them.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <sys/wait.h>

#include "channelDialog.h"
#include "dataSetFiles.h"
#include "depthPicture.h"
#include "designTools.h"
#include "editLog.h"
#include "gridEdits.h"
#include "guiFixture.h"
#include "mapRegion.h"

namespace geoui::test {
namespace {

// 10 columns by 6 rows of 10 m, 2 m deep, corner (1000, 2000): shown 400 pixels wide, a
// cell is 40 pixels and corner (X, Y) lies at pixel (40 X, 40 Y).
std::string shallowGrid(const std::string& depth = "2") {
    std::string s = "ncols 10\nnrows 6\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n";
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 10; ++c) s += depth + (c < 9 ? " " : "\n");
    }
    return s;
}

// Two polygons in the grid's positions (a projected system the grid, which has none, is
// taken to share; GeoJSON without one would be longitude and latitude): a frame of columns 1..8, rows 1..4 with a hole of
// columns 3..5, rows 2..3; and a block of columns 0..1, rows 4..5.
constexpr const char* kPolygons = R"({"type": "FeatureCollection",
 "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32630"}}, "features": [
 {"type": "Feature", "properties": {"name": "frame"}, "geometry": {"type": "Polygon", "coordinates": [
   [[1010, 2050], [1090, 2050], [1090, 2010], [1010, 2010], [1010, 2050]],
   [[1030, 2040], [1060, 2040], [1060, 2020], [1030, 2020], [1030, 2040]]]}},
 {"type": "Feature", "properties": {"name": "block"}, "geometry": {"type": "Polygon", "coordinates": [
   [[1000, 2020], [1020, 2020], [1020, 2000], [1000, 2000], [1000, 2020]]]}}]})";

class DesignToolsTest : public PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        openRaster(writeFile("bed.asc", shallowGrid()));
        ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
        prompt.clear();
        layOutMiddleColumn(400, 900);
    }
    QAction* action(const char* name) { return find<QAction>(name); }
    QString regionSize() { return find<QLabel>("lbStatusRegion")->text(); }
    // The cells the edit region holds, as rows of '#' and '.'.
    std::vector<std::string> regionCells() {
        std::vector<std::string> rows(6, std::string(10, '.'));
        for (const geo::CellRun& run : geo::EditableGrid::insideRuns(w().selection().editRegion(), 6, 10))
            for (int c = run.firstColumn; c <= run.lastColumn; ++c) rows[static_cast<std::size_t>(run.row)][static_cast<std::size_t>(c)] = '#';
        return rows;
    }
    void rightClick(QPoint at) {
        now += 600;
        QTest::mouseClick(overlay(), Qt::RightButton, {}, at);
    }
    // Picks an item of a combo box as a user does, with the arrow keys (which pass over
    // items that are not enabled); false where they cannot reach it.
    bool choose(QComboBox* box, const QString& item) {
        const int wanted = box->findText(item, Qt::MatchStartsWith);
        if (wanted < 0) return false;
        const Qt::Key key = wanted < box->currentIndex() ? Qt::Key_Up : Qt::Key_Down;
        for (int guard = 0; guard < box->count() && box->currentIndex() != wanted; ++guard) QTest::keyClick(box, key);
        return box->currentIndex() == wanted;
    }
    // The pointer to the middle of the chart, from elsewhere: a move to where it already
    // is makes no event.
    void pointAtMiddle(QWidget* chart) {
        QTest::mouseMove(chart, QPoint(1, 1));
        QTest::mouseMove(chart, QPoint(chart->width() / 2, chart->height() / 2));
    }
    void raise(int metres) {
        QTest::mouseClick(find<QPushButton>("btRaiseTerrain"), Qt::LeftButton);
        auto* menu = find<QMenu>("puAlterTerrain");
        clickMenuItem(menu, menu->findChild<QAction*>(QStringLiteral("miAlter%1").arg(metres)));
    }
};

const std::vector<std::string> kFrame{"..........", ".########.", ".##...###.", ".##...###.", ".########.", ".........."};

TEST_F(DesignToolsTest, RegionOpenedFromAFileTypedAndSaved) {
    // Opened: the file holds two polygons, and the first is chosen.
    prompt.fileAnswers.push_back(writeFile("areas.geojson", kPolygons));
    prompt.choiceAnswers.push_back(0);
    action("miOpenRegion")->trigger();
    ASSERT_TRUE(prompt.informations().isEmpty()) << prompt.informations().join('|').toStdString();
    EXPECT_EQ(prompt.lastItems, QStringList({"1: areas \"frame\"", "2: areas \"block\""}));
    EXPECT_EQ(regionCells(), kFrame);
    EXPECT_EQ(regionSize(), QStringLiteral("Region 2,600 units\u00b2, 26 cells"));
    raise(1);
    EXPECT_FLOAT_EQ(value(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(value(2, 3), 2.0f) << "the hole keeps its depth";
    EXPECT_FLOAT_EQ(value(0, 0), 2.0f);

    // Saved, and read back the same. GeoJSON would make a grid without a coordinate
    // system's positions longitude and latitude: refused, and a shapefile taken instead.
    prompt.clear();
    prompt.fileAnswers.push_back(work.filePath("saved.geojson"));
    action("miSaveRegion")->trigger();
    ASSERT_EQ(prompt.informations().size(), 1);
    EXPECT_TRUE(prompt.informations()[0].contains("save the region as a shapefile or a GeoPackage"));
    EXPECT_FALSE(QFile::exists(work.filePath("saved.geojson")));
    prompt.fileAnswers.push_back(work.filePath("saved.shp"));
    action("miSaveRegion")->trigger();
    ASSERT_EQ(prompt.informations().size() + prompt.errors().size(), 1) << prompt.errors().join('|').toStdString();
    const geo::CellPolygon back = geo::regionFromFile(work.filePath("saved.shp").toStdString(), "", w().dataSet(), {});
    EXPECT_EQ(geo::EditableGrid::insideRuns(back, 6, 10), geo::EditableGrid::insideRuns(w().selection().editRegion(), 6, 10));

    // Typed in map coordinates (the dialog starts from the region as it is) and in cells.
    prompt.choiceAnswers.push_back(0);
    prompt.textAnswers.push_back(QStringLiteral("1000,2020;1020,2020;1020,2000;1000,2000"));
    action("miTypeRegion")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(regionCells(), (std::vector<std::string>{"..........", "..........", "..........", "..........",
                                                        "##........", "##........"}));
    EXPECT_EQ(regionSize(), QStringLiteral("Region 400 units\u00b2, 4 cells"));
    prompt.choiceAnswers.push_back(1);
    prompt.textAnswers.push_back(QStringLiteral("1,1;9,1;9,5;1,5|3,2;6,2;6,4;3,4"));
    action("miTypeRegion")->trigger();
    EXPECT_EQ(regionCells(), kFrame);

    // A vertex that is no number is refused, and the region stays.
    prompt.choiceAnswers.push_back(0);
    prompt.textAnswers.push_back(QStringLiteral("1000,2020;x,2020;1020,2000"));
    prompt.clear();
    action("miTypeRegion")->trigger();
    const QStringList said = prompt.errors() + prompt.informations();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("'x'")) << said[0].toStdString();
    EXPECT_EQ(regionCells(), kFrame);
}

TEST_F(DesignToolsTest, CrossSectionOfTheLineClickedAndItsExport) {
    // The line from corner (0, 3) to corner (10, 3): along the middle of the grid.
    rightClick({2, 120});
    rightClick({398, 120});
    action("miCrossSection")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    auto* dock = find<QDockWidget>("dkProfile");
    EXPECT_TRUE(dock->isVisible());
    auto* chart = find<ProfileChart>("wProfileChart");
    const std::vector<geo::ProfileSample> expected =
        geo::sampleProfile(w().dataSet().grid.matrix, w().dataSet().header, {{1000, 2030}, {1100, 2030}}, 10, nullptr,
                           1000, geo::ProfileReference::loaded);
    ASSERT_EQ(chart->samples().size(), expected.size());
    EXPECT_FLOAT_EQ(chart->samples()[5].depth, 2.0f);
    EXPECT_FLOAT_EQ(chart->samples()[5].against, 2.0f);

    // The read-out follows the pointer over the chart, and the picture marks the same
    // point: 50 m along, the corner of column 5 and row 3, at pixel (200, 120).
    const QImage before = overlay()->grab().toImage();
    pointAtMiddle(chart);
    EXPECT_EQ(find<QLabel>("lbProfileReadout")->text(),
              QStringLiteral("Distance 50 m: depth 2 m, as loaded 2 m; x 1050, y 2030"));
    const std::optional<geo::GridPosition> marked = w().picture().markedPoint();
    ASSERT_TRUE(marked);
    EXPECT_DOUBLE_EQ(marked->column, 5.0);
    EXPECT_DOUBLE_EQ(marked->row, 3.0);
    const QImage shown = overlay()->grab().toImage();
    auto isWhite = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; };
    EXPECT_TRUE(isWhite(shown.pixel(205, 120)) && !isWhite(before.pixel(205, 120))) << "the ring around the point";
    EXPECT_EQ(shown.pixel(100, 120), before.pixel(100, 120));
    // Off the chart, off the picture.
    QTest::mouseMove(find<QLabel>("lbProfileReadout"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart, &leave);
    EXPECT_FALSE(w().picture().markedPoint());

    prompt.fileAnswers.push_back(work.filePath("section.csv"));
    find<QPushButton>("btExportProfile")->click();
    QFile csv(work.filePath("section.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().toStdString(), geo::profileCsv(expected, true, "as_loaded"));

    // Another grid opened: the line was drawn on the one before, and goes with it.
    pointAtMiddle(chart);
    openRaster(writeFile("other.asc", shallowGrid("3")));
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_TRUE(chart->samples().empty());
    EXPECT_FALSE(w().picture().markedPoint());
}

TEST_F(DesignToolsTest, CrossSectionBesideTheGridAsLoadedAsSavedOrACompared) {
    rightClick({2, 120});
    rightClick({398, 120});
    action("miCrossSection")->trigger();
    auto* chart = find<ProfileChart>("wProfileChart");
    auto* box = find<QComboBox>("cbProfileReference");
    auto middle = [&] { return chart->samples().at(5); };
    EXPECT_EQ(box->currentText(), QStringLiteral("The grid as loaded"));

    // An edit: the profile follows, the loaded values beside it.
    find<QPushButton>("btSelectAllTerrain")->click();
    raise(1);
    EXPECT_FLOAT_EQ(middle().depth, 1.0f);
    EXPECT_FLOAT_EQ(middle().against, 2.0f);
    // Not saved since the load: the grid as saved is the file as loaded.
    ASSERT_TRUE(choose(box, "The grid as saved"));
    EXPECT_FLOAT_EQ(middle().against, 2.0f);

    // Saved, then edited again: as saved and as loaded part.
    prompt.fileAnswers.push_back(work.filePath("saved.asc"));
    action("miSaveAs")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    raise(1);
    EXPECT_FLOAT_EQ(middle().depth, 0.0f);
    EXPECT_FLOAT_EQ(middle().against, 1.0f);
    EXPECT_EQ(find<QLabel>("lbProfileReadout")->text(), QStringLiteral("11 samples over 100 m"));
    pointAtMiddle(chart);
    EXPECT_TRUE(find<QLabel>("lbProfileReadout")->text().contains("depth 0 m, as saved 1 m"))
        << find<QLabel>("lbProfileReadout")->text().toStdString();
    ASSERT_TRUE(choose(box, "The grid as loaded"));
    EXPECT_FLOAT_EQ(middle().against, 2.0f);

    // A file compared with, from the panel: its depths beside, and the saved grid it
    // replaced as the reference no longer offered.
    prompt.fileAnswers.push_back(writeFile("deep.asc", shallowGrid("7")));
    ASSERT_TRUE(choose(box, "Compare with file..."));
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_EQ(box->currentText(), QStringLiteral("Compared: deep.asc"));
    EXPECT_FLOAT_EQ(middle().against, 7.0f);
    const auto* model = qobject_cast<const QStandardItemModel*>(box->model());
    EXPECT_FALSE(model->item(box->findText("The grid as saved"))->isEnabled());

    prompt.fileAnswers.push_back(work.filePath("section.csv"));
    find<QPushButton>("btExportProfile")->click();
    QFile csv(work.filePath("section.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(csv.readAll()).split('\n');
    EXPECT_EQ(lines[0], QStringLiteral("distance,x,y,depth,against"));
    EXPECT_EQ(lines[6], QStringLiteral("50,1050,2030,0,7"));
}

// The design of the test's channels: 20 m wide at 5 m, slopes 1 : 2, 0.5 m overdepth,
// sections every 40 m.
ChannelRequest channelRequest(ChannelRequest::Centreline source, const QString& typedOrFile = {}) {
    ChannelRequest r;
    r.centreline = source;
    (source == ChannelRequest::Centreline::file ? r.file : r.typed) = typedOrFile;
    r.design = {20, 5, 2, 0.5};
    r.sections = 40;
    return r;
}

TEST_F(DesignToolsTest, ChannelAlongTheLineUndoneAndReplayedByTheCli) {
    // The centreline from corner (1, 3) to corner (9, 3): y 2030, x 1010 to 1090.
    rightClick({40, 120});
    rightClick({360, 120});
    prompt.channelAnswers.push_back(channelRequest(ChannelRequest::Centreline::drawn));
    action("miDredgeChannel")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_TRUE(prompt.lastDrawnAvailable);
    // Rows 2 and 3 (5 m off) on the bottom, rows 1 and 4 (15 m off) on the slope: 3 m and
    // 0.5 m of cut over columns 1..8, 100 m2 a cell; 2,800 m3 in each 40 m section.
    EXPECT_TRUE(find<QDockWidget>("dkChannelVolumes")->isVisible());
    EXPECT_TRUE(find<QLabel>("lbChannelSummary")->text().contains(QStringLiteral("Above the design depth: 5,600 m\u00b3")))
        << find<QLabel>("lbChannelSummary")->text().toStdString();
    auto* table = find<QTableWidget>("twChannelVolumes");
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->verticalHeaderItem(2)->text(), QStringLiteral("Total"));
    for (int row : {0, 1}) EXPECT_EQ(table->item(row, 2)->text(), QStringLiteral("2,800")) << "section " << row + 1;
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("80"));
    EXPECT_EQ(table->item(2, 2)->text(), QStringLiteral("5,600"));

    // Copied for a spreadsheet, and saved as CSV.
    find<QPushButton>("btCopyChannelVolumes")->click();
    const QStringList copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 4);
    EXPECT_TRUE(copied[0].startsWith(QStringLiteral("Section\tFrom (m)\tTo (m)\t"))) << copied[0].toStdString();
    EXPECT_TRUE(copied[3].startsWith(QStringLiteral("Total\t0\t80\t5,600\t"))) << copied[3].toStdString();
    prompt.fileAnswers.push_back(work.filePath("volumes.csv"));
    find<QPushButton>("btSaveChannelVolumes")->click();
    QFile csv(work.filePath("volumes.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromLatin1(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringLiteral("section,from,to,above_design_cells,above_design_end_areas,within_overdepth_cells,"
                                      "within_overdepth_end_areas"));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("1,0,40,2800,"))) << rows[1].toStdString();
    EXPECT_TRUE(rows[3].startsWith(QStringLiteral("total,0,80,5600,"))) << rows[3].toStdString();

    const float expected[6] = {2, 2.5f, 5, 5, 2.5f, 2};
    for (int r = 0; r < 6; ++r) {
        EXPECT_FLOAT_EQ(value(r, 4), expected[r]) << "row " << r;
        EXPECT_FLOAT_EQ(value(r, 0), 2.0f) << "beyond the square end, row " << r;
    }

    action("miUndo")->trigger();
    EXPECT_FLOAT_EQ(value(2, 4), 2.0f);
    action("miRedo")->trigger();
    EXPECT_FLOAT_EQ(value(2, 4), 5.0f);

    // The edit log, made again on the file by depthforge-cli apply: the same cells.
    prompt.fileAnswers.push_back(work.filePath("channel.json"));
    action("miSaveEditLog")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    const QString command = QStringLiteral("LC_ALL=C '%1' apply '%2' '%3' '%4' --decimals exact")
                                .arg(QStringLiteral(DF_CLI_PATH), work.filePath("bed.asc"), work.filePath("channel.json"),
                                     work.filePath("replayed.asc"));
    const int status = std::system(command.toLocal8Bit().constData());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QFile replayed(work.filePath("replayed.asc"));
    ASSERT_TRUE(replayed.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(replayed.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[6 + 2].simplified(), QStringLiteral("2 5 5 5 5 5 5 5 5 2"));
    EXPECT_EQ(lines[6 + 1].simplified(), QStringLiteral("2 2.5 2.5 2.5 2.5 2.5 2.5 2.5 2.5 2"));
}

TEST_F(DesignToolsTest, SurveyPatchedInUndoneAndReplayedByTheCliToTheSavedBytes) {
    // A survey 4 m deep over columns 3..6 and rows 1..4, on the grid's own cells.
    const QString survey = writeFile(
        "survey.asc", "ncols 4\nnrows 4\nxllcorner 1030\nyllcorner 2010\ncellsize 10\nNODATA_value -9999\n"
                      "4 4 4 4\n4 4 4 4\n4 4 4 4\n4 4 4 4\n");
    find<QPushButton>("btSelectAllTerrain")->click();
    prompt.fileAnswers.push_back(survey);
    prompt.textAnswers.push_back(QStringLiteral("nearest; feather; 1; "));
    action("miPatchInSurvey")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    ASSERT_EQ(prompt.informations().size(), 1);
    EXPECT_TRUE(prompt.informations()[0].contains(QStringLiteral("16 cells laid, 16 blended")))
        << prompt.informations()[0].toStdString();
    // The survey's cells read it; the cells beside its edge take half its change of 2 m.
    const char* const expected[6] = {"2223333222", "2234444322", "2234444322", "2234444322", "2234444322", "2223333222"};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 10; ++c) EXPECT_FLOAT_EQ(value(r, c), float(expected[r][c] - '0')) << r << "," << c;
    // The volumes measure the patch against the grid before it: 16 cells 2 m deeper and
    // 16 cells 1 m deeper, 100 m2 each.
    EXPECT_TRUE(find<QLabel>("lbStatusVolumes")->text().contains(QStringLiteral("4,800")))
        << find<QLabel>("lbStatusVolumes")->text().toStdString();

    action("miUndo")->trigger();
    EXPECT_FLOAT_EQ(value(2, 4), 2.0f);
    EXPECT_FLOAT_EQ(value(2, 2), 2.0f);
    action("miRedo")->trigger();
    EXPECT_FLOAT_EQ(value(2, 4), 4.0f);

    // The edit log replayed by depthforge-cli apply, given the survey: the bytes the window saves.
    prompt.fileAnswers.push_back(work.filePath("patch.json"));
    action("miSaveEditLog")->trigger();
    prompt.fileAnswers.push_back(work.filePath("saved.asc"));
    action("miSaveAs")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    const QString command = QStringLiteral("LC_ALL=C '%1' apply '%2' '%3' '%4' --survey '%5'")
                                .arg(QStringLiteral(DF_CLI_PATH), work.filePath("bed.asc"), work.filePath("patch.json"),
                                     work.filePath("replayed.asc"), survey);
    const int status = std::system(command.toLocal8Bit().constData());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QFile replayed(work.filePath("replayed.asc")), saved(work.filePath("saved.asc"));
    ASSERT_TRUE(replayed.open(QIODevice::ReadOnly) && saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(replayed.readAll(), saved.readAll());
}

TEST_F(DesignToolsTest, ChannelAlongATypedLineOrALineOfAFile) {
    // Cancelled: nothing happens. The dialog is offered the last design, and no clicked line.
    prompt.channelAnswers.push_back(std::nullopt);
    action("miDredgeChannel")->trigger();
    EXPECT_FALSE(prompt.lastDrawnAvailable);
    EXPECT_FLOAT_EQ(value(2, 4), 2.0f);

    // Typed: the same line as clicked above.
    prompt.channelAnswers.push_back(channelRequest(ChannelRequest::Centreline::typed, "1010,2030;1090,2030"));
    action("miDredgeChannel")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    EXPECT_FLOAT_EQ(value(2, 4), 5.0f);
    EXPECT_FLOAT_EQ(value(1, 4), 2.5f);
    EXPECT_EQ(find<QTableWidget>("twChannelVolumes")->item(2, 2)->text(), QStringLiteral("5,600"));
    action("miUndo")->trigger();
    EXPECT_FLOAT_EQ(value(2, 4), 2.0f);

    // The second line of a GeoJSON (in the projected system the grid, which has none, is
    // taken to share), chosen from the list; the dialog opens on the last answer.
    prompt.clear();
    const QString lines = writeFile("lines.geojson", R"({"type": "FeatureCollection",
 "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32630"}}, "features": [
 {"type": "Feature", "properties": {"name": "spur"}, "geometry": {"type": "LineString", "coordinates": [[1000, 2000], [1010, 2010]]}},
 {"type": "Feature", "properties": {"name": "main"}, "geometry": {"type": "LineString", "coordinates": [[1010, 2030], [1090, 2030]]}}]})");
    prompt.channelAnswers.push_back(channelRequest(ChannelRequest::Centreline::file, lines));
    prompt.choiceAnswers.push_back(1);
    action("miDredgeChannel")->trigger();
    ASSERT_TRUE(prompt.errors().isEmpty()) << prompt.errors().join('|').toStdString();
    ASSERT_TRUE(prompt.lastChannelOffered);
    EXPECT_EQ(prompt.lastChannelOffered->typed, QStringLiteral("1010,2030;1090,2030"));
    EXPECT_EQ(prompt.lastItems, QStringList({"1: lines \"spur\"", "2: lines \"main\""}));
    EXPECT_FLOAT_EQ(value(2, 4), 5.0f);
    EXPECT_FLOAT_EQ(value(1, 4), 2.5f);

    // A file without lines, or a typed line of one vertex: refused, the grid as it was.
    prompt.clear();
    prompt.channelAnswers.push_back(
        channelRequest(ChannelRequest::Centreline::file, writeFile("areas.geojson", kPolygons)));
    prompt.channelAnswers.push_back(channelRequest(ChannelRequest::Centreline::typed, "1010,2030"));
    action("miDredgeChannel")->trigger();
    action("miDredgeChannel")->trigger();
    const QStringList said = prompt.errors() + prompt.informations();
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[0].contains("holds no line")) << said[0].toStdString();
    EXPECT_TRUE(said[1].contains("at least 2 vertices")) << said[1].toStdString();
    action("miUndo")->trigger();
    EXPECT_FLOAT_EQ(value(2, 4), 2.0f) << "the refusals made no step";
}

// The dialog itself, as a user fills it in.
TEST_F(DesignToolsTest, ChannelDialogTakesTheDesignAndTheCentrelinesSource) {
    ChannelDialog dialog(prompt, &w());
    dialog.setRequest({}, false);
    EXPECT_FALSE(findIn<QRadioButton>(&dialog, "rbCentrelineDrawn")->isEnabled()) << "no line clicked";
    EXPECT_TRUE(findIn<QRadioButton>(&dialog, "rbCentrelineTyped")->isChecked());
    auto setNumber = [&](const char* name, const char* typed) {
        auto* box = findIn<QDoubleSpinBox>(&dialog, name);
        box->selectAll();
        QTest::keyClicks(box, typed);
        box->interpretText();
    };
    setNumber("edChannelWidth", "40");
    setNumber("edChannelDepth", "12.5");
    setNumber("edChannelSlope", "3");
    setNumber("edChannelOverdepth", "0.25");
    setNumber("edChannelSections", "100");
    EXPECT_FALSE(findIn<QPushButton>(&dialog, "btCentrelineBrowse")->isEnabled());
    QTest::mouseClick(findIn<QRadioButton>(&dialog, "rbCentrelineFile"), Qt::LeftButton);
    ASSERT_TRUE(findIn<QPushButton>(&dialog, "btCentrelineBrowse")->isEnabled());
    prompt.fileAnswers.push_back(QStringLiteral("/data/centre.kml"));
    QTest::mouseClick(findIn<QPushButton>(&dialog, "btCentrelineBrowse"), Qt::LeftButton);
    EXPECT_EQ(findIn<QLineEdit>(&dialog, "edCentrelineFile")->text(), QStringLiteral("/data/centre.kml"));

    const ChannelRequest r = dialog.request();
    EXPECT_EQ(r.centreline, ChannelRequest::Centreline::file);
    EXPECT_EQ(r.file, QStringLiteral("/data/centre.kml"));
    EXPECT_EQ(r.design, (geo::ChannelDesign{40, 12.5, 3, 0.25}));
    EXPECT_EQ(r.sections, 100);

    // With a line clicked, the request as it was comes back whole.
    dialog.setRequest(r, true);
    EXPECT_TRUE(findIn<QRadioButton>(&dialog, "rbCentrelineDrawn")->isEnabled());
    EXPECT_EQ(dialog.request(), r);
}

}  // namespace
}  // namespace geoui::test
