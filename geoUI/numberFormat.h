#pragma once
// The user's number format as the window reads it from the system locale.

#include "numberText.h"

namespace geoui {

// The system locale's decimal separator; a point where it is not a single ASCII character.
geo::NumberFormat systemNumberFormat();

}  // namespace geoui
