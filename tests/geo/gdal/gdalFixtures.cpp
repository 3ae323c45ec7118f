/*
 * Makes raster files on disk through GDAL alone and reads raw band values back, so a test can
 * compare them with what the code under test gives. A test first holds a TempFolder, passes paths
 * inside it to the writing functions, and then reads with bandValues or readText. The functions
 * share no state beyond GDAL's driver registry, which each one using GDAL fills itself. Failures
 * are reported as gtest failures, not exceptions.
 */
#include "gdalFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_srs_api.h>

#include <unistd.h>

namespace fixtures {

namespace fs = std::filesystem;

// Must run inside a test, as current_test_info() is null elsewhere. Two folders alive in one test
// would share a path, and the second would empty the first.
TempFolder::TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Names of typed or parameterised tests contain slashes, which would turn into nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    dir = fs::temp_directory_path() / ("df-gdal-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports a failure instead of throwing, which would end the
    // program from a destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Fills a dataset in memory and copies it to the file, so formats that GDAL can only write as a
// copy work too. A failed ASSERT leaves only this function; the calling test goes on.
void makeRaster(const std::string& path, const RasterFixture& raster) {
    GDALAllRegister();
    const int bandCount = static_cast<int>(raster.bands.size());
    GDALDatasetH memory =
        GDALCreate(GDALGetDriverByName("MEM"), "", raster.cols, raster.rows, bandCount, raster.type, nullptr);
    ASSERT_NE(memory, nullptr);
    for (int b = 0; b < bandCount; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(memory, b + 1);
        // A copy, because GDALRasterIO takes a non-const buffer even for writing.
        std::vector<double> values = raster.bands[static_cast<std::size_t>(b)];
        ASSERT_EQ(values.size(), static_cast<std::size_t>(raster.cols) * static_cast<std::size_t>(raster.rows));
        // GDAL converts the doubles to raster.type but applies no scale or offset: a stored 100
        // with scale 0.01 and offset -100 stands for -99.
        ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, raster.cols, raster.rows, values.data(), raster.cols, raster.rows,
                               GDT_Float64, 0, 0),
                  CE_None);
        if (raster.noData) GDALSetRasterNoDataValue(band, *raster.noData);
        if (raster.scale != 1.0) GDALSetRasterScale(band, raster.scale);
        if (raster.offset != 0.0) GDALSetRasterOffset(band, raster.offset);
    }
    if (raster.geotransform) {
        std::array<double, 6> gt = *raster.geotransform;
        GDALSetGeoTransform(memory, gt.data());
    }
    if (!raster.crs.empty()) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        ASSERT_EQ(OSRSetFromUserInput(srs, raster.crs.c_str()), OGRERR_NONE) << raster.crs;
        GDALSetSpatialRef(memory, srs);
        OSRRelease(srs);
    }
    if (!raster.mask.empty()) {
        // One mask serves all bands, so writing it through band 1 is enough. It needs cols x rows
        // bytes.
        ASSERT_EQ(GDALCreateDatasetMaskBand(memory, GMF_PER_DATASET), CE_None);
        std::vector<unsigned char> mask = raster.mask;
        ASSERT_EQ(GDALRasterIO(GDALGetMaskBand(GDALGetRasterBand(memory, 1)), GF_Write, 0, 0, raster.cols, raster.rows,
                               mask.data(), raster.cols, raster.rows, GDT_Byte, 0, 0),
                  CE_None);
    }
    std::vector<const char*> options;
    for (const std::string& o : raster.creationOptions) options.push_back(o.c_str());
    // GDAL finds the end of the option list by its null pointer.
    options.push_back(nullptr);
    GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(raster.format.c_str()), path.c_str(), memory, FALSE,
                                      const_cast<char**>(options.data()), nullptr, nullptr);
    GDALClose(memory);
    ASSERT_NE(out, nullptr) << raster.format << ": " << CPLGetLastErrorMsg();
    // Closing flushes the file; before this it may be incomplete.
    GDALClose(out);
}

void makeGmtStyleGrid(const std::string& path, const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<float>& southFirst) {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("netCDF");
    ASSERT_NE(driver, nullptr);
    // Declared first, so destroyed after the groups and arrays below; its destruction finishes the
    // file.
    std::unique_ptr<GDALDataset> ds(driver->CreateMultiDimensional(path.c_str(), nullptr, nullptr));
    ASSERT_NE(ds, nullptr) << CPLGetLastErrorMsg();
    const std::shared_ptr<GDALGroup> root = ds->GetRootGroup();
    const auto text = GDALExtendedDataType::CreateString();
    const auto float64 = GDALExtendedDataType::Create(GDT_Float64);
    const auto float32 = GDALExtendedDataType::Create(GDT_Float32);
    root->CreateAttribute("Conventions", {}, text)->Write("COARDS, CF-1.5");
    // Uses EXPECT, since ASSERT cannot return from a lambda that yields a value.
    auto axis = [&](const char* name, const std::vector<double>& values) {
        const auto dim = root->CreateDimension(name, "", "", values.size());
        const auto array = root->CreateMDArray(name, {dim}, float64);
        array->CreateAttribute("long_name", {}, text)->Write(name);
        const GUInt64 start = 0;
        const size_t count = values.size();
        EXPECT_TRUE(array->Write(&start, &count, nullptr, nullptr, float64, values.data()));
        dim->SetIndexingVariable(array);
        return dim;
    };
    const auto dimX = axis("x", x);
    const auto dimY = axis("y", y);
    // y comes first, so x varies fastest: with 4 x positions, southFirst[4] is the westernmost
    // cell of the second row from the south.
    const auto z = root->CreateMDArray("z", {dimY, dimX}, float32);
    z->CreateAttribute("long_name", {}, text)->Write("z");
    const GUInt64 start[2] = {0, 0};
    const size_t count[2] = {y.size(), x.size()};
    EXPECT_TRUE(z->Write(start, count, nullptr, nullptr, float32, southFirst.data()));
}

// Bands count from 1. The values come as stored, with no-data cells and packed numbers
// unconverted; a file that does not open gives an empty list.
std::vector<double> bandValues(const std::string& path, int band) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) {
        ADD_FAILURE() << "GDAL cannot open " << path;
        return {};
    }
    const int cols = GDALGetRasterXSize(ds), rows = GDALGetRasterYSize(ds);
    std::vector<double> values(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, band), GF_Read, 0, 0, cols, rows, values.data(), cols, rows,
                           GDT_Float64, 0, 0),
              CE_None);
    GDALClose(ds);
    return values;
}

std::string readText(const std::string& path) {
    // Binary mode keeps line ends as they are. A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace fixtures
