#pragma once
// Shaded relief: the light a distant sun throws on the terrain, blended into the depth
// picture so that slopes, banks and channels stand out. Computed from the cells' current
// values (base + edits), so edits show at once.
//
// The terrain's height is the negated value (values are depths) times the vertical
// exaggeration. Its slope at a cell comes from the 3 x 3 cells around it by Horn's
// weights; beyond the grid's edge the edge cells stand in for the missing ones, and a
// neighbour without data counts as the cell itself. The light is the cosine of the angle between the surface's normal
// and the direction towards the sun, 0 where the surface faces away:
//
//   light = max(0, (sin e - sx cos e sin a - sy cos e cos a) / sqrt(1 + sx^2 + sy^2))
//
// with sx, sy the height's rise per metre towards east and north, a the sun's azimuth and
// e its elevation. Flat ground gets sin e.

#include <cstdint>

#include "baseTypes.h"

namespace geo {

struct ReliefShading {
    double sunAzimuth = 315.0;          // degrees clockwise from north: where the light comes from
    double sunElevation = 45.0;         // degrees above the horizon, 1 to 90
    double verticalExaggeration = 1.0;  // heights are multiplied by this for the slopes
    friend bool operator==(const ReliefShading&, const ReliefShading&) = default;
};

// The light on the cell in `row` and `column` of a grid of cells cellWidth x cellHeight
// metres, 0 to 1; NaN for a cell without data.
double reliefLight(const EditCellMatrix& m, int row, int column, double cellWidth, double cellHeight,
                   const ReliefShading& shading);

// The brightness factor that light gives a colour: flat ground keeps its colour (1), a
// slope turned away from the sun darkens towards kReliefShadow, one facing it brightens
// up to kReliefHighlight.
inline constexpr double kReliefShadow = 0.4;
inline constexpr double kReliefHighlight = 1.6;
double reliefFactor(double light, const ReliefShading& shading);

// Blends the relief into the grid's picture (one pixel per cell, bytes R, G, B, X as
// renderDepthImage draws them): each channel is multiplied by the cell's factor (in whole
// 128ths), rounded and kept within 255; cells without data keep their colour. Cell sizes that are not
// positive count as 1 m. A big grid is shaded by `threads` threads (0: one per
// processor, up to 4); the pixels are the same either way.
void shadeRelief(const EditCellMatrix& m, double cellWidth, double cellHeight, const ReliefShading& shading,
                 std::uint32_t* pixels, unsigned threads = 0);
// The same for rows [fromRow, toRow) only, on the calling thread (pixels is still the
// picture's first pixel): the shading of a block of rows just coloured
// (renderDepthImage's RowFinisher).
void shadeReliefRows(const EditCellMatrix& m, double cellWidth, double cellHeight, const ReliefShading& shading,
                     std::uint32_t* pixels, int fromRow, int toRow);

}  // namespace geo
