#pragma once
// Point clouds of a vector import and their rasterisation: xyz text and contour lines
// become clouds of real-valued points, a cloud goes onto the whole-number working grid
// whose longer side has the target length, points on one cell merge into one, and the
// triangulated cloud is sampled into a matrix of heights.
//
// Long routines report through geo::Progress at fixed checkpoints and ask it there whether
// the user cancelled; a cancelled routine returns what it has (or an empty matrix) and
// never throws.
//
// Degenerate input is refused before any work with ImportError and a message for the
// user: an empty cloud or contour list, a position that is not a finite number or lies
// beyond what a float holds, points without extent in x or in y (one point, all on one
// line) or so close together that the cell size rounds to 0, a target length below 2, or
// one that makes a working grid of fewer than 2 nodes on a side or more nodes than an
// import can hold (kMaxGridNodes). Duplicate points are merged by mergePointsPerCell.
//
// Size: an xyz text of more lines than memory can hold as points is refused before it is
// parsed, and a cloud on more grid nodes than memory can triangulate before the
// triangulation starts, each with a message naming both numbers and what to do.

#include <cstdint>
#include <string>
#include <string_view>

#include "baseTypes.h"
#include "errors.h"
#include "messages.h"
#include "numberText.h"
#include "progress.h"

namespace geo {

// The step texts of an import's progress, as the import dialog shows them.
inline constexpr const char* kStepRationalisingShapes = "Rationalising shapes";
inline constexpr const char* kStepMakingPointCloud = "Making pointcloud";
inline constexpr const char* kStepRationalisingCloud = "Rationalising pointcloud";
inline constexpr const char* kStepTriangulation = "Delaunay triangulation";
// The meshing step starts with (0, the triangulator's nPoints) under this text; its
// checkpoints report the points inserted.
inline constexpr const char* kStepMeshing = "Meshing...";
inline constexpr const char* kStepSampling = "Get heights from triangles";

// A cloud on the whole-number working grid of an import.
struct WorkingGrid {
    WorkingGridCloud points;
    Extents extents;   // of the cloud, in its own coordinates
    double stepX = 0;  // cell steps of the working grid, in the cloud's units
    double stepY = 0;
};

// What a rasterised import gives before it is taken over.
struct ImportRaster {
    DoubleMatrix heights;  // NX x NY (first index along x, second northwards); empty when cancelled
    Extents extents;       // of the cloud, in its own coordinates
    double stepX = 0;      // the working grid's cell steps
    double stepY = 0;
};

class Rasterisation {
public:
    // Largest matrix an import makes (2 GB of heights).
    static constexpr std::int64_t kMaxGridNodes = 250'000'000;
    // Memory a point takes from its line being read to its cell on the working grid.
    static constexpr std::int64_t kBytesPerPointRead = sizeof(Point3) + sizeof(WorkingGridPoint);

    // Nodes a triangulation pass can take now beside a matrix of gridNodes heights:
    // Triangulation::capacity(), or fewer where the memory available holds fewer.
    static std::int64_t triangulationCapacity(std::int64_t gridNodes);
    // Throws ImportError, naming both numbers and what the user can do about it, when a
    // cloud on `nodes` grid nodes is more than `capacity` can triangulate.
    static void checkTriangulationCapacity(std::int64_t nodes, std::int64_t capacity);
    // Points an xyz text can be read into now (kBytesPerPointRead each).
    static std::int64_t readingCapacity();
    // Throws ImportError, naming both numbers, when a text of `lines` lines may hold more
    // points than `capacity`.
    static void checkReadingCapacity(std::int64_t lines, std::int64_t capacity);

    // The points of an xyz text, one per line of three fields split as data lines are
    // (comma or blanks; semicolons where the first data line has one, as our xyz files
    // with decimal commas), in x y z order or, with xyzOrder false, z x y. The first
    // ignoreRows lines are skipped. Every 1000th line is a checkpoint.
    // Numbers are read in the given format. A checkpoint reports (line, lines).
    // - A line without exactly three fields ends the data: the points before it are
    //   returned, and unless only blank lines remain the user is told where reading
    //   stopped and how many points were read.
    // - A depth "n" (the no-data mark of our own xyz export) gives no point: the line is
    //   passed over.
    // - A field that is not a number throws Refusal "Unable to parse input at line L
    //   field F, TEXT is not a floating point value".
    // - A number too large for a double throws ConvertError naming the text.
    // - More lines than readingCapacity(): ImportError before any line is read.
    // Cancelled, the points read so far are returned.
    static PointCloud pointCloudFromXyzText(std::string_view text, int ignoreRows, bool xyzOrder, NumberFormat format,
                                            Progress& progress, Messages& messages);

    // Every point of every contour with the contour's height, in order.
    static PointCloud pointCloudFromContours(const ContourList& shapes);

    // Thins each contour in place to about one point per working-grid cell: a point is
    // dropped when it lies less than one cell step away in x and in y from an earlier
    // kept point of its own contour. Every 2000th point is a checkpoint; on cancel the
    // contours done stay thinned and the rest are left as they were. A zero or
    // undefined cell step thins nothing. Throws ImportError when there are no points.
    static void thinContours(ContourList& shapes, int targetLength, Progress& progress = noProgress());

    // The cloud on the working grid: column (x - xmin) / cx and row (y - ymin) / cy, each
    // rounded (halves to even; 0 for NaN or beyond 32 bits), z kept, with the cloud's
    // extents and the cell steps cx and cy. Every 2000th point is a checkpoint, and a
    // cancel returns the points mapped so far. Throws ImportError for an empty cloud.
    static WorkingGrid ontoWorkingGrid(int targetLength, const PointCloud& cloud, Progress& progress = noProgress());

    // Sorts the cloud by x, then y, and merges the points of each cell into one with the
    // mean height: afterwards one point per occupied cell, in ascending (x, y) order.
    static void mergePointsPerCell(WorkingGridCloud& cloud);

    // One triangulation pass: an NX x NY matrix (first index along x, second along y
    // north; the longer side targetLength nodes, the shorter the nodes of the same step:
    // the cloud is scaled alike on both axes, a working grid of that length node for
    // node) with every node inside a triangle set to
    // the height of its plane, NaN elsewhere. The cloud must hold one point per cell
    // (mergePointsPerCell). Reports (k, n, "Delaunay triangulation pass 1 of 1: k of n")
    // every 1000 points, the meshing under kStepMeshing (points inserted of points to
    // mesh), (t, m, "Get heights from triangles t of m") every 200 triangles. Cancel at a
    // checkpoint returns an empty matrix. skip and offset only show in the text. A cloud
    // above triangulationCapacity() is refused before any report
    // (checkTriangulationCapacity).
    static DoubleMatrix triangulateToGrid(const WorkingGridCloud& cloud, int targetLength, Progress& progress,
                                          int skip = 1, int offset = 0);

    // The import pipeline for a cloud: ontoWorkingGrid, mergePointsPerCell (both in one
    // pass over the cloud where the working grid allows) and one triangulateToGrid pass,
    // reported from the step kStepRationalisingCloud on. The heights are empty when
    // cancelled; throws ImportError for degenerate input before any work (see the top of
    // this file).
    static ImportRaster gridFromPointCloud(const PointCloud& cloud, int targetLength, Progress& progress);
    // The same, freeing the cloud once it is on the working grid, so that its memory
    // serves the triangulation.
    static ImportRaster gridFromPointCloud(PointCloud&& cloud, int targetLength, Progress& progress);

    // The working grid's step on both axes: the longer side of the extents over
    // targetLength - 1, so that its targetLength nodes reach from edge to edge.
    static double nodeStep(const Extents& extents, int targetLength);
    // nx, ny of the working grid: the longer side of the extents gets targetLength nodes,
    // the other the nodes of the same step that reach across it (its extent over the
    // step, rounded, plus one; a square gets targetLength on both).
    static void gridDimensions(const Extents& extents, int targetLength, int& nx, int& ny);
    // Bounds over all points, starting at the first. Throw ImportError without points.
    static Extents cloudExtents(const PointCloud& cloud);
    static Extents contourExtents(const ContourList& shapes);
    // Throws ImportError with the user's message when no grid can be made from data of
    // these extents with this target length (see the top of this file), and OutOfMemory
    // when the grid's working copies need more memory than the system has available.
    static void checkGridSize(const Extents& extents, int targetLength);
    // The part of checkGridSize that needs no data: a target length of at least 2.
    static void checkTargetLength(int targetLength);
};

}  // namespace geo
