#pragma once
// The user's choice of where grids without a coordinate system of their own lie: the UTM
// zone typed (Options dialog, CLI --zone) and whether positions are longitude/latitude
// degrees (--degrees). A setting, not a property of any data set: a data set keeps the
// choice that was applied to it, which a file's own coordinate system may override.

#include <string>
#include <string_view>

#include "nullable.h"

namespace geo {

struct LocationChoice {
    Nullable<int> utmZone;
    Nullable<std::string> utmBand;
    // Raster positions and steps are longitude/latitude degrees: only then is a loaded
    // grid re-gridded onto metres (with a zone).
    bool positionsInDegrees = false;

    bool hasZone() const;
    // An invalid zone clears it.
    void setZoneFromText(std::string_view s);
    std::string zoneText() const;
    friend bool operator==(const LocationChoice& a, const LocationChoice& b) {
        return a.zoneText() == b.zoneText() && a.positionsInDegrees == b.positionsInDegrees;
    }
};

// What a file says of its own positions.
enum class FileSystemKind {
    none,        // no coordinate system: the user's choice applies
    geographic,  // longitude/latitude degrees, known without the choice
    projected,   // metres (or feet) of a projection: never re-gridded from degrees
};

// The choice as applied to one file, and what the user should be told about it.
struct AppliedLocation {
    LocationChoice choice;  // what the load applies (and the edit log records)
    std::string note;       // why the user's choice was not applied as it stands; empty: it was
};

// The file's own system wins: a projected file keeps its positions (the degrees choice and
// the zone do not apply), a geographic one is in degrees whatever the choice (re-gridded
// onto the typed zone where there is one), a file without a system takes the choice.
// systemName names the file's system in the note.
AppliedLocation applyToFile(const LocationChoice& choice, FileSystemKind kind, std::string_view systemName);

}  // namespace geo
