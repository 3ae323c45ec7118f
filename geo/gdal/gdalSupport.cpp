#include "gdalSupport.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string_view>
#include <mutex>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <proj.h>

#include "atomicFileWriter.h"
#include "rasterFiles.h"

namespace geo::detail {

namespace {

void CPL_STDCALL discardMessage(CPLErr, CPLErrorNum, const char*) {}

void discardProjMessage(void*, int, const char*) {}

void CPL_STDCALL keepMessage(CPLErr level, CPLErrorNum, const char* text) {
    auto* messages = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
    if (!messages || level < CE_Warning) return;  // debug output is dropped
    if (level == CE_Warning)
        messages->recordWarning(text);
    else
        messages->record(text);
}

std::string oneLine(const char* text) {
    std::string line = text ? text : "";
    line = line.substr(0, line.find_first_of("\r\n"));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    constexpr std::size_t kLongest = 300;
    if (line.size() > kLongest) line = line.substr(0, kLongest) + "...";
    return line;
}

}  // namespace

void startGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Before registration, so that driver set-up prints nothing either.
        CPLSetErrorHandler(discardMessage);
        // PROJ's default context prints its errors ("unit of measure not found") on
        // standard error; GDAL's own contexts report through the handler above.
        proj_log_func(nullptr, nullptr, discardProjMessage);
        // A VRT may gather other files' bands and no more: no raw bands laid over an
        // arbitrary file, no code of its own run for derived bands.
        CPLSetConfigOption("GDAL_VRT_ENABLE_RAWRASTERBAND", "NO");
        CPLSetConfigOption("GDAL_VRT_ENABLE_PYTHON", "NO");
        GDALAllRegister();
        // The in-memory driver opens a dataset over any address named in a text
        // ("MEM:::DATAPOINTER=..."), a file's or a VRT source's: it may only be created,
        // as the writer does, never opened by name.
        if (GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM")) {
            memory->pfnOpen = nullptr;
            memory->pfnIdentify = nullptr;
        }
    });
}

GdalMessages::GdalMessages() {
    startGdal();
    CPLPushErrorHandlerEx(keepMessage, this);
}

GdalMessages::~GdalMessages() { CPLPopErrorHandler(); }

void GdalMessages::record(const char* text) {
    if (first_.empty()) first_ = oneLine(text);
    if (first_.empty()) first_ = "GDAL reported an error without a text";
}

ScratchFolder::ScratchFolder(bool inMemory) {
    static std::atomic<unsigned> serial{0};
    std::random_device random;
    const std::string name = "depthforge-" + std::to_string(random()) + "-" + std::to_string(serial++);
    if (inMemory) {
        path_ = "/vsimem/" + name;
        VSIMkdir(path_.c_str(), 0755);
        return;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec) / name;
    if (ec || !fs::create_directory(folder, ec))
        throw RasterFileError("Cannot make a scratch folder for the file in " + quoted(folder.parent_path().string()));
    path_ = folder.string();
}

ScratchFolder::~ScratchFolder() { VSIRmdirRecursive(path_.c_str()); }

std::vector<std::string> ScratchFolder::files() const {
    std::vector<std::string> names;
    char** list = VSIReadDir(path_.c_str());
    for (char** p = list; p && *p; ++p)
        if (std::string_view(*p) != "." && std::string_view(*p) != "..") names.emplace_back(*p);
    CSLDestroy(list);
    return names;
}

void putInPlace(const std::string& scratchFile, const std::string& target) {
    VSILFILE* in = VSIFOpenL(scratchFile.c_str(), "rb");
    if (!in) throw RasterFileError("Cannot read back the file made for " + quoted(target));
    AtomicFileWriter out(target);
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    for (;;) {
        char* room = out.room(kChunk);
        const std::size_t n = VSIFReadL(room, 1, kChunk, in);
        out.advance(n);
        if (n < kChunk) break;
    }
    VSIFCloseL(in);
    out.commit();
}

void GdalMessages::recordWarning(const char* text) { lastWarning_ = oneLine(text); }

std::string GdalMessages::withDetail(const std::string& message) const {
    // A driver that gives up after a warning alone: the warning is its reason.
    const std::string& detail = first_.empty() ? lastWarning_ : first_;
    return detail.empty() ? message : message + ": " + detail;
}

CoordinateSystem coordinateSystemOf(OGRSpatialReferenceH srs) {
    CoordinateSystem crs;
    if (!srs) return crs;
    char* wkt = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
    if (OSRExportToWktEx(srs, &wkt, options) == OGRERR_NONE && wkt) crs.wkt = wkt;
    CPLFree(wkt);

    const char* authority = OSRGetAuthorityName(srs, nullptr);
    const char* code = OSRGetAuthorityCode(srs, nullptr);
    if (authority && code && EQUAL(authority, "EPSG")) {
        crs.epsg = std::atoi(code);
        return crs;
    }
    // A system without its code (an ESRI .prj, a NetCDF grid mapping): the code of the
    // one system that PROJ finds equivalent (a confidence of 70 or more; below that the
    // definitions differ), whatever its name.
    constexpr int kEquivalent = 70;
    int count = 0;
    int* confidence = nullptr;
    OGRSpatialReferenceH* matches = OSRFindMatches(srs, nullptr, &count, &confidence);
    if (matches && count >= 1 && confidence[0] >= kEquivalent && (count == 1 || confidence[1] < kEquivalent)) {
        const char* matchAuthority = OSRGetAuthorityName(matches[0], nullptr);
        const char* matchCode = OSRGetAuthorityCode(matches[0], nullptr);
        if (matchAuthority && matchCode && EQUAL(matchAuthority, "EPSG")) crs.epsg = std::atoi(matchCode);
    }
    OSRFreeSRSArray(matches);
    CPLFree(confidence);
    return crs;
}

OGRErr setFromText(OGRSpatialReferenceH srs, const char* text) {
    // Text only: no file is read and no network asked on the text's say.
    return OGRSpatialReference::FromHandle(srs)->SetFromUserInput(
        text, OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get());
}

SpatialReferenceHandle spatialReferenceOf(const CoordinateSystem& crs) {
    if (!crs.known()) return nullptr;
    SpatialReferenceHandle srs(OSRNewSpatialReference(nullptr));
    OGRErr result = OGRERR_FAILURE;
    if (!crs.wkt.empty())
        result = setFromText(srs.get(), crs.wkt.c_str());
    else
        result = OSRImportFromEPSG(srs.get(), *crs.epsg);
    if (result != OGRERR_NONE) return nullptr;
    // Positions are always easting (or longitude) first, whatever the system's axis order.
    OSRSetAxisMappingStrategy(srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

}  // namespace geo::detail
