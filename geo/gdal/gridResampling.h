#pragma once
// A grid brought onto another grid's cells through GDAL's warper: a survey in any
// resolution and coordinate system resampled onto the cells of the grid it patches.

#include "rasterFiles.h"
#include "surveyPatch.h"

namespace geo {

// values (row 0 north, depths, NaN for no data) lying on `from`'s cells, resampled onto
// the cells of `onto` (a grid of onto.nrows x onto.ncols) with the method: the box of
// onto's cells the values can reach and their values there, NaN where the warper gives
// none; an empty result where they reach none. The source's coordinate system wins; a
// source without one is taken to be in onto's. Refusal when either grid has no place
// (no geotransform) or the source has a system and onto none; RasterFileError when the warper fails or the systems cannot be
// transformed.
SurveyValues resampleOntoGrid(const FloatMatrix& values, const GridFileHeader& from, const GridFileHeader& onto,
                              PatchResampling method);

}  // namespace geo
