/*
 * Converts positions between a coordinate system and the geographic system it is based on. The
 * constructor reduces the system to its horizontal part, finds that geographic system and builds
 * one PROJ transformation, which the two conversions then run forwards or backwards. An unusable
 * system throws at construction, while a position that cannot be converted comes back as NaN. A
 * converter that was moved from has no state and must be assigned again before converting.
 */
#include "latLongConverter.h"

#include <limits>
#include <string>

#include <proj.h>

#include "coordinateSystems.h"

namespace geo {

namespace {

void quietLog(void*, int, const char*) {}

struct ObjectReleaser {
    void operator()(PJ* object) const { proj_destroy(object); }
};
using Object = std::unique_ptr<PJ, ObjectReleaser>;

}  // namespace

// Each converter has a PROJ context of its own, so converters on different threads
// share nothing.
struct LatLongConverter::State {
    PJ_CONTEXT* context = nullptr;
    Object toGeographic;
    // The transformation belongs to the context and must go first. Left to the member's own
    // destructor, it would be released after this body had already destroyed the context.
    ~State() {
        toGeographic.reset();
        proj_context_destroy(context);
    }
};

LatLongConverter::LatLongConverter(const CoordinateSystem& crs) : state_(std::make_unique<State>()) {
    state_->context = proj_context_create();
    // PROJ logs nothing on stderr; failures become our message below.
    proj_log_func(state_->context, nullptr, quietLog);
    proj_context_set_enable_network(state_->context, 0);
    PJ_CONTEXT* ctx = state_->context;

    // WKT wins over an EPSG code; a code of 32632 becomes "EPSG:32632".
    const std::string definition =
        !crs.wkt.empty() ? crs.wkt : crs.epsg ? "EPSG:" + std::to_string(*crs.epsg) : std::string();
    // Adds PROJ's reason where the context holds an error. The state is already a member, so a
    // throw from here still frees the context, after the local objects.
    auto fail = [ctx](const std::string& what) {
        const int error = proj_context_errno(ctx);
        const char* text = error ? proj_context_errno_string(ctx, error) : nullptr;
        throw CoordinateSystemError(what + (text ? std::string(": ") + text : std::string()));
    };
    if (definition.empty()) fail("No coordinate system to convert positions from");

    Object source(proj_create(ctx, definition.c_str()));
    if (!source) fail("PROJ does not know the coordinate system");
    // The horizontal part of a compound system, the system itself of a bound one.
    if (proj_get_type(source.get()) == PJ_TYPE_COMPOUND_CRS) source.reset(proj_crs_get_sub_crs(ctx, source.get(), 0));
    // Checked after the compound case, because the horizontal part taken there may itself be
    // bound. Either step can give null, which the next line catches.
    if (source && proj_get_type(source.get()) == PJ_TYPE_BOUND_CRS) source.reset(proj_get_source_crs(ctx, source.get()));
    if (!source) fail("The coordinate system has no horizontal part");
    Object geographic(proj_crs_get_geodetic_crs(ctx, source.get()));
    if (!geographic) fail("The coordinate system has no geographic system");
    Object transform(proj_create_crs_to_crs_from_pj(ctx, source.get(), geographic.get(), nullptr, nullptr));
    if (!transform) fail("PROJ cannot convert positions of the coordinate system to latitude and longitude");
    // Easting (or longitude) first, degrees, whatever the systems' own axis order.
    state_->toGeographic.reset(proj_normalize_for_visualization(ctx, transform.get()));
    if (!state_->toGeographic) fail("PROJ cannot convert positions of the coordinate system to latitude and longitude");
}

// Defined here because destroying or replacing the state needs the complete State, which the
// header only declares.
LatLongConverter::~LatLongConverter() = default;
LatLongConverter::LatLongConverter(LatLongConverter&&) noexcept = default;
LatLongConverter& LatLongConverter::operator=(LatLongConverter&&) noexcept = default;

namespace {

EastNorth convert(PJ* transform, PJ_DIRECTION direction, const EastNorth& in) {
    const PJ_COORD out = proj_trans(transform, direction, proj_coord(in.easting, in.northing, 0, 0));
    // PROJ marks a failed position with HUGE_VAL.
    if (out.xy.x == HUGE_VAL || out.xy.y == HUGE_VAL) {
        // Clears the error so that it does not linger on the transformation for later positions.
        proj_errno_reset(transform);
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    return {out.xy.x, out.xy.y};
}

}  // namespace

// Const, yet it works on the PROJ object it shares with fromLatLong, so one converter must not be
// used by two threads at once.
EastNorth LatLongConverter::toLatLong(const EastNorth& position) const {
    return convert(state_->toGeographic.get(), PJ_FWD, position);
}

EastNorth LatLongConverter::fromLatLong(const EastNorth& latLongDeg) const {
    return convert(state_->toGeographic.get(), PJ_INV, latLongDeg);
}

}  // namespace geo
