#pragma once
// The shape of a cell on screen: cells are drawn dx wide and dy high, so that a grid whose
// steps differ is not stretched. A grid in degrees is drawn at its mean latitude's scale
// (a degree of longitude is cos(latitude) of a degree of latitude).

#include "dataSet.h"

namespace geo {

// The data set's positions are longitude and latitude degrees: its system is geographic,
// or it has none and the user said positions are degrees without a zone to re-grid onto.
bool positionsAreDegrees(const DataSet& data);

// A cell's height over its width on the ground; 1 where a step is not a usable number.
// Kept between 1/1000 and 1000 so that a broken header cannot make the picture vanish.
double cellAspect(const DataSet& data);

}  // namespace geo
