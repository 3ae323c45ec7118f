#pragma once
// Point clouds of a vector import and their rasterisation: xyz text and contour lines
// become clouds of real-valued points, a cloud goes onto the whole-number working grid
// whose longer side has the target length, points on one cell merge into one, and the
// triangulated cloud is sampled into a matrix of heights.
//
// Long routines report through geo::Progress at fixed checkpoints (yield() lets the
// window run its Cancel button and timer) and read the shared cancel cell there; a
// cancelled routine returns what it has (or an empty matrix) and never throws.
//
// Degenerate input is refused before any work with ImportError and a message for the
// user: an empty cloud or contour list, a position that is not a finite number, points
// without extent in x or in y (one point, all on one line), a target length below 2, or
// one that makes a working grid of fewer than 2 nodes on a side or more nodes than an
// import can hold (kMaxGridNodes). Duplicate points are merged by mergePointsPerCell.
//
// Size: an xyz text of more lines than memory can hold as points is refused before it is
// parsed, and a cloud on more grid nodes than memory can triangulate before the
// triangulation starts, each with a message naming both numbers and what to do.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "baseTypes.h"
#include "messages.h"
#include "progress.h"

namespace geo {

// A vector import that cannot start with the data and settings it was given.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Rasterisation {
public:
    // Largest matrix an import makes (2 GB of heights).
    static constexpr double kMaxGridNodes = 250'000'000.0;
    // Memory a point takes from its line being read to its cell on the working grid.
    static constexpr std::int64_t kBytesPerPointRead = sizeof(Point3) + sizeof(WorkingGridPoint);

    // Nodes a triangulation pass can take now beside a matrix of gridNodes heights:
    // Triangulation::capacity(), or fewer where the memory available holds fewer.
    static std::int64_t triangulationCapacity(double gridNodes);
    // Throws ImportError, naming both numbers and what the user can do about it, when a
    // cloud on `nodes` grid nodes is more than `capacity` can triangulate.
    static void checkTriangulationCapacity(std::int64_t nodes, std::int64_t capacity);
    // Points an xyz text can be read into now (kBytesPerPointRead each).
    static std::int64_t readingCapacity();
    // Throws ImportError, naming both numbers, when a text of `lines` lines may hold more
    // points than `capacity`.
    static void checkReadingCapacity(std::int64_t lines, std::int64_t capacity);

    // The points of an xyz text, one per line of three fields split as data lines are
    // (comma or blanks), in x y z order or, with xyzOrder false, z x y. The first
    // ignoreRows lines are skipped. Every 1000th line is a checkpoint.
    // - A line without exactly three fields ends the data: the points before it are
    //   returned, and unless only blank lines remain the user is told where reading
    //   stopped and how many points were read.
    // - A field that is not a number: the message "Unable to parse input at line L field
    //   F, TEXT is not a floating point value", the cancel flag is set and the points
    //   before it are returned.
    // - A number too large for a double throws ConvertError naming the text.
    // - More lines than readingCapacity(): ImportError before any line is read.
    static PointCloud pointCloudFromXyzText(std::string_view s, int ignoreRows, bool xyzOrder, TWrappedBool& pCancel,
                                            Progress& progress, Messages& messages);

    // Every point of every contour with the contour's height, in order.
    static PointCloud pointCloudFromContours(const ContourList& shapes);

    // Thins each contour in place to about one point per working-grid cell: a point is
    // dropped when it lies less than one cell step away in x and in y from an earlier
    // kept point of its own contour. Every 2000th point is a checkpoint; on cancel the
    // contours done stay thinned and the rest are left as they were. A zero or
    // undefined cell step thins nothing. Throws ImportError when there are no points.
    static void thinContours(ContourList& shapes, int targetLength, TWrappedBool& pCancel,
                             Progress& progress = noProgress());

    // The cloud on the working grid: column (x - xmin) / cx and row (y - ymin) / cy, each
    // rounded (halves to even; 0 for NaN or beyond 32 bits), z kept; the cell steps are
    // written into importedLocation.dx and dy, the cloud's extents into extents. With a
    // cancel cell, every 2000th point is a checkpoint and a cancel returns the points
    // mapped so far. Throws ImportError for an empty cloud.
    static WorkingGridCloud ontoWorkingGrid(int targetLength, const PointCloud& floatCloud, TWrappedBool* pCancel,
                                            Extents& extents, Progress& progress = noProgress());

    // Sorts the cloud by x, then y, and merges the points of each cell into one with the
    // mean height: afterwards one point per occupied cell, in ascending (x, y) order.
    static void mergePointsPerCell(WorkingGridCloud& cloud);

    // One triangulation pass: an NX x NY matrix (first index along x, second along y
    // north; the longer side targetLength nodes) with every node inside a triangle set to
    // the height of its plane, NaN elsewhere. The cloud must hold one point per cell
    // (mergePointsPerCell). Progress texts "Delaunay triangulation pass 1 of 1: k of n"
    // every 1000 points, "Meshing...", "Get heights from triangles t of m" every 200
    // triangles; pMeshTotal gets the triangulator's nPoints and pN the points meshed.
    // Cancel at a checkpoint returns an empty matrix. skip and offset only show in the
    // text. A cloud above triangulationCapacity() is refused before any work
    // (checkTriangulationCapacity).
    static DoubleMatrix triangulateToGrid(const WorkingGridCloud& cloud, int targetLength, Progress& progress, int skip,
                                          int offset, TWrappedBool& pCancel, TWrappedInt& pN, TWrappedInt& pMeshTotal);

    // The import pipeline for a cloud: ontoWorkingGrid, mergePointsPerCell (both in one
    // pass over the cloud where the grid allows) and one triangulateToGrid pass. Shows the
    // bar and the text "Rationalising pointcloud", enables the progress timer, sets
    // iProgress to 0, and hides and disables them again on every way out. extents
    // receives the cloud's extents in its own coordinates. Returns an empty matrix when
    // cancelled; throws ImportError for degenerate input before any work (see the top of
    // this file).
    static DoubleMatrix gridFromPointCloud(const PointCloud& floatcloud, int targetLength, int skip,
                                           TWrappedBool& cancelImport, Progress& progress, TWrappedInt& iProgress,
                                           TWrappedInt& iMeshTotal, Extents& extents);
    // The same, freeing the cloud once it is on the working grid, so that its memory
    // serves the triangulation.
    static DoubleMatrix gridFromPointCloud(PointCloud&& floatcloud, int targetLength, int skip,
                                           TWrappedBool& cancelImport, Progress& progress, TWrappedInt& iProgress,
                                           TWrappedInt& iMeshTotal, Extents& extents);

    // nx, ny of the working grid: the longer side of the extents gets targetLength,
    // the other its share, rounded (a square gets targetLength on both).
    static void gridDimensions(const Extents& extents, int targetLength, int& nx, int& ny);
    // Bounds over all points, starting at the first. Throw ImportError without points.
    static Extents cloudExtents(const PointCloud& cloud);
    static Extents contourExtents(const ContourList& shapes);
    // Throws ImportError with the user's message when no grid can be made from data of
    // these extents with this target length (see the top of this file).
    static void checkGridSize(const Extents& extents, int targetLength);
    // The part of checkGridSize that needs no data: a target length of at least 2.
    static void checkTargetLength(int targetLength);
};

}  // namespace geo
