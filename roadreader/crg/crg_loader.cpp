// This file turns a whole CRG file into the road of a data set: the header
// and payload read, every count, key and channel checked, the elevation grid
// and the reference line's channels taken apart.
#include "crg/crg_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "crg/crg_message.h"
#include "crg/crg_payload.h"
#include "framework/road_exceptions.h"

namespace KX::Road::Crg {

namespace {

// Two lengths given in a file agree within this fraction of their scale.
constexpr double kAgreement = 1e-6;
// A given END_U lies within this fraction of an increment of a row.
constexpr double kRowAgreement = 1e-3;
// Keeps the row count within a signed 32-bit integer.
constexpr size_t kMaxRows = static_cast<size_t>(std::numeric_limits<int32_t>::max());

// The tolerance grows with scale: on a width of 4 m, values up to 0.000004 m apart agree. The
// scale must not be negative, or nothing would agree.
bool Near(double a, double b, double scale) { return std::fabs(a - b) <= kAgreement * scale; }

// The lateral positions of the elevation columns and the V increment.
void LateralPositions(const Header& h, const std::vector<size_t>& sections, RoadData* d) {
    // LoadRoad has made sure of at least two sections, so the divisions by nv - 1 below never
    // divide by zero.
    const size_t nv = sections.size();
    const auto& right = h.road[kVRight];
    const auto& left = h.road[kVLeft];
    const auto& increment = h.road[kVIncrement];
    if (increment && !(*increment > 0))
        throw LoadError(FormatString("LONG_SECTION_V_INCREMENT %g is not a positive length", *increment));
    d->v.resize(nv);
    // The first section settles which of the two ways the file uses, and each later one must
    // follow it.
    if (h.columns[sections[0]].kind == Column::kSectionAtV) {
        for (size_t j = 0; j < nv; ++j) {
            const Column& c = h.columns[sections[j]];
            if (c.kind != Column::kSectionAtV)
                throw LoadError("long sections are given both at lateral positions and by number");
            d->v[j] = c.v;
            // Equal positions fail as well, which makes every step, and so the span, greater than
            // zero.
            if (j > 0 && !(d->v[j] > d->v[j - 1]))
                throw LoadError(FormatString("long section %zu at v = %g does not lie left of the one before "
                                             "(v must increase from right to left)",
                                             j + 1, c.v));
        }
        // Two finite positions can still lie too far apart for a double, such as -1e308 and 1e308.
        const double span = d->v.back() - d->v.front();
        if (!std::isfinite(span)) throw LoadError("the road's width is not a finite length");
        if (right && !Near(*right, d->v.front(), span))
            throw LoadError(FormatString("LONG_SECTION_V_RIGHT %g disagrees with the first long section at v = %g",
                                         *right, d->v.front()));
        if (left && !Near(*left, d->v.back(), span))
            throw LoadError(FormatString("LONG_SECTION_V_LEFT %g disagrees with the last long section at v = %g",
                                         *left, d->v.back()));
        // For v = -1, 0 and 2 the span is 3 and the mean 1.5. The steps 1 and 2 differ from it, so
        // the columns are uneven and, with no increment given, the smallest step 1 is reported.
        const double mean = span / static_cast<double>(nv - 1);
        double smallest = mean;
        bool uniform = true;
        for (size_t j = 0; j + 1 < nv; ++j) {
            const double step = d->v[j + 1] - d->v[j];
            smallest = std::min(smallest, step);
            if (!Near(step, mean, mean)) uniform = false;
        }
        // A default grid needs two columns at least.
        if (increment && *increment > span * (1 + kAgreement))
            throw LoadError(FormatString("LONG_SECTION_V_INCREMENT %g is wider than the road (%g)", *increment, span));
        // Uneven columns: the finest spacing, so that a default grid is at
        // least as fine as the data everywhere. A given increment that agrees
        // with even columns is their spacing written with rounding: the
        // spacing is reported, so that the default grid ends on the last long
        // section (a hair wider would lose it).
        if (increment && !(uniform && Near(*increment, mean, mean)))
            d->vIncrement = *increment;
        else
            d->vIncrement = uniform ? mean : smallest;
        return;
    }
    for (size_t j = 0; j < nv; ++j) {
        const Column& c = h.columns[sections[j]];
        if (c.kind != Column::kSectionNumbered)
            throw LoadError("long sections are given both at lateral positions and by number");
        // Numbers must run 1, 2, 3 and so on in payload order; a gap, a repeat or a swap fails
        // here.
        if (c.number != static_cast<long>(j + 1))
            throw LoadError(FormatString("long section %ld stands where long section %zu belongs", c.number, j + 1));
    }
    // Numbered sections carry no positions, so these come from both edges, from one edge and the
    // increment, or from the increment alone, in that order of preference.
    const double intervals = static_cast<double>(nv - 1);
    double lo, hi, step;
    if (right && left) {
        lo = *right;
        hi = *left;
        // With edges at -1.5 and 1.5 and four sections the step is 3 / 3 = 1.
        step = (hi - lo) / intervals;
        if (!(step > 0))
            throw LoadError(FormatString("LONG_SECTION_V_LEFT %g does not lie left of LONG_SECTION_V_RIGHT %g", hi, lo));
        // A given increment is only compared; the step from the edges is the one used, so that the
        // last section meets the left edge.
        if (increment && !Near(*increment, step, step))
            throw LoadError(FormatString("LONG_SECTION_V_INCREMENT %g disagrees with %g from the V range and %zu "
                                         "long sections",
                                         *increment, step, nv));
    } else if (increment && (right || left)) {
        step = *increment;
        // The missing edge is reached from the given one: right edge -2, five sections and a step
        // of 0.5 put the left edge at 0.
        lo = right ? *right : *left - intervals * step;
        hi = right ? *right + intervals * step : *left;
    } else if (increment) {
        step = *increment;
        // With no edge given the road is centred on the reference line: five sections at 0.5 run
        // from -1 to 1.
        lo = -intervals * step / 2;
        hi = -lo;
    } else {
        // Also reached when only one edge is given and there is no increment.
        throw LoadError("numbered long sections need LONG_SECTION_V_RIGHT and _LEFT, or LONG_SECTION_V_INCREMENT");
    }
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(step))
        throw LoadError("the road's width is not a finite length");
    for (size_t j = 0; j < nv; ++j) d->v[j] = lo + static_cast<double>(j) * step;
    // Sets the edge exactly, since adding up the steps may miss it by rounding.
    d->v[nv - 1] = hi;
    // A step that is tiny beside the position can vanish in rounding: 1e17 + 1 is 1e17 again, and
    // two sections would coincide.
    for (size_t j = 1; j < nv; ++j)
        if (!(d->v[j] > d->v[j - 1])) throw LoadError("the long sections' lateral positions do not increase");
    d->vIncrement = step;
}

// The number of rows: the payload's (a binary payload's trailing rows of NaN
// only are padding), which a given END_U must match.
size_t RowCount(const Header& h, const Payload& p, double uStart, double increment) {
    // Two rows are the least that span an interval along the road.
    if (p.rows < 2) throw LoadError(FormatString("the payload holds %zu rows (at least 2 are needed)", p.rows));
    const auto& end = h.road[kEndU];
    if (!end) return p.rows;
    // Counts the increments from start to end: from 0 to 100 in steps of 0.01 gives 10000, and so
    // 10001 rows.
    const double q = (*end - uStart) / increment;
    const double whole = std::round(q);
    // Allows for rounding in the file by a thousandth of an increment. An end at or before the
    // start gives a count below 1 and fails.
    if (!std::isfinite(q) || std::fabs(q - whole) > kRowAgreement || whole < 1)
        throw LoadError(FormatString("REFERENCE_LINE_END_U %g is not a row of a road from %g in steps of %g", *end,
                                     uStart, increment));
    // Compared as doubles, because a huge count from the header might not fit an integer type.
    if (whole + 1 != static_cast<double>(p.rows))
        throw LoadError(FormatString("REFERENCE_LINE_END_U %g asks for %.0f rows; the payload holds %zu", *end,
                                     whole + 1, p.rows));
    return p.rows;
}

void CheckChannel(const std::vector<double>& values, size_t first, const char* name) {
    // An absent channel is an empty vector and passes. Rows before first are not looked at; the
    // message counts rows from 1.
    for (size_t i = first; i < values.size(); ++i)
        if (!std::isfinite(values[i]))
            throw LoadError(FormatString("the %s channel holds no value at row %zu", name, i + 1));
}

}  // namespace

// Checks the header and the lateral layout before decoding, so a bad definition fails without work
// on the payload. Errors leave as exceptions, and the surface is built only from data that has
// passed.
LoadedRoad LoadRoad(std::string_view file, const char* name) {
    const Header h = ParseHeader(file, name);
    RoadData d;
    const auto& increment = h.road[kIncrement];
    if (!increment) throw LoadError("REFERENCE_LINE_INCREMENT is missing");
    // RowCount divides by this value, so zero must be stopped here.
    if (!(*increment > 0))
        throw LoadError(FormatString("REFERENCE_LINE_INCREMENT %g is not a positive length", *increment));
    d.uIncrement = *increment;
    d.uStart = h.road[kStartU].value_or(0.0);

    // What each payload column feeds.
    std::vector<size_t> sections;
    // Holds the payload column of each kind, with -1 for none. A new kind needs its own -1, since
    // an entry left at zero would mean column 0.
    long channel[Column::kSectionNumbered + 1] = {-1, -1, -1, -1, -1, -1};
    for (size_t c = 0; c < h.columns.size(); ++c) {
        const Column::Kind kind = h.columns[c].kind;
        if (kind == Column::kSectionAtV || kind == Column::kSectionNumbered) {
            sections.push_back(c);
        } else if (kind != Column::kSkip) {
            // Only reference line channels are limited to one column; skipped columns may occur
            // any number of times.
            if (channel[kind] >= 0) throw LoadError("a reference line channel is defined twice");
            channel[kind] = static_cast<long>(c);
        }
    }
    if (sections.size() < 2)
        throw LoadError(FormatString("the payload defines %zu long sections (at least 2 are needed)", sections.size()));
    LateralPositions(h, sections, &d);
    d.nv = sections.size();

    // The count includes skipped columns, as they take up room in every payload row.
    Payload p = DecodePayload(file.substr(h.payloadOffset), h.format, h.columns.size());
    d.nu = RowCount(h, p, d.uStart, d.uIncrement);
    if (d.nu > kMaxRows) throw LoadError(FormatString("the payload holds %zu rows (at most %zu)", d.nu, kMaxRows));

    const size_t columns = h.columns.size();
    // The grid is stored row by row, nv values each. With columns phi, section 1 and section 2,
    // row 1's first elevation moves from values[1 * 3 + 1] to grid[1 * 2 + 0].
    auto grid = std::make_shared<std::vector<double>>(d.nu * d.nv);
    for (size_t i = 0; i < d.nu; ++i)
        for (size_t j = 0; j < d.nv; ++j) (*grid)[i * d.nv + j] = p.values[i * columns + sections[j]];
    auto channelValues = [&](Column::Kind kind, std::vector<double>* out) {
        // Leaves the vector empty, which marks a channel the file does not have.
        if (channel[kind] < 0) return;
        out->resize(d.nu);
        for (size_t i = 0; i < d.nu; ++i) (*out)[i] = p.values[i * columns + static_cast<size_t>(channel[kind])];
    };
    channelValues(Column::kPhi, &d.phi);
    channelValues(Column::kSlope, &d.slope);
    channelValues(Column::kBanking, &d.banking);
    // Must follow the last channelValues call, which still reads the decoded values.
    p = Payload();  // the copy is taken apart
    // Heading and slope may lack a value in the first row; banking must have one in every row.
    CheckChannel(d.phi, 1, "heading");
    CheckChannel(d.slope, 1, "slope");
    CheckChannel(d.banking, 0, "banking");
    size_t empty = 0, firstEmpty = 0;
    for (size_t i = 0; i < d.nu; ++i) {
        bool valid = false;
        // One elevation that is not NaN makes the row valid, so holes within a row draw no
        // message.
        for (size_t j = 0; j < d.nv && !valid; ++j) valid = !std::isnan((*grid)[i * d.nv + j]);
        // The count is raised only for empty rows, and its old value of 0 picks out the first of
        // them.
        if (!valid && empty++ == 0) firstEmpty = i;
    }
    if (empty > 0)
        crgMsgPrint(kMsgNotice, "crgLoaderReadFile : %s : %zu cross sections hold no valid elevation (the first "
                                "at row %zu)\n",
                    name, empty, firstEmpty + 1);
    d.z = std::move(grid);

    d.x0 = h.road[kStartX].value_or(0.0);
    d.y0 = h.road[kStartY].value_or(0.0);
    d.phi0 = h.road[kStartPhi].value_or(0.0);
    d.z0 = h.road[kStartZ].value_or(0.0);
    d.slope0 = h.road[kStartSlope].value_or(0.0);
    d.banking0 = h.road[kStartBanking].value_or(0.0);
    const KeyValues& o = h.options;
    // Without the option the border keeps the last value, mode 2. The cast is exact because the
    // header reader let through only whole numbers from 0 to 4.
    d.border.modeU = static_cast<int>(o[kBorderModeU].value_or(2));
    d.border.modeV = static_cast<int>(o[kBorderModeV].value_or(2));
    d.border.offsetU = o[kBorderOffsetU].value_or(0.0);
    d.border.offsetV = o[kBorderOffsetV].value_or(0.0);
    // A missing option and an explicit zero both mean off, so neither draws a warning.
    for (OptionKey k : {kBorderSmoothUBegin, kBorderSmoothUEnd, kReflineContinuation})
        if (o[k].value_or(0.0) != 0)
            crgMsgPrint(kMsgWarning, "crgLoaderReadFile : %s : option %s is not supported; ignored\n", name,
                        OptionKeys()[k].name);

    LoadedRoad road;
    road.modifiers = h.modifiers;
    // Applies only when the section is absent. An empty $ROAD_CRG_MODS section leaves every
    // modifier unset, which is how a file asks for none of these defaults.
    if (!h.hasModifiers) {
        road.modifiers[kGridNaNMode] = 2;
        road.modifiers[kRefpointX] = 0.0;  // the reference-point move, every value at its default
    }
    for (ModifierKey k : {kScaleLength, kScaleWidth, kScaleCurvature}) {
        const double f = road.modifiers[k].value_or(0.0);
        // A missing factor counts as 0, and both 0 and 1 are accepted; a length scale of 1.5 ends
        // the load.
        if (f != 0 && f != 1)
            throw LoadError(FormatString("modifier %s is not supported", ModifierKeys()[k].name));
    }

    const auto& endX = h.road[kEndX];
    const auto& endY = h.road[kEndY];
    // Takes over the contents of d, so the code below reads the road through the surface and not
    // through d.
    road.surface = std::make_shared<const Surface>(std::move(d));
    if (endX || endY) {
        const Surface& s = *road.surface;
        int interval = 0;
        double x, y;
        // Finds where the reference line, at v = 0, really ends, to compare it with the end point
        // the header states.
        s.UVToXY(interval, s.UEnd(), 0.0, &x, &y);
        // The road's length sets the tolerance: on 1000 m, end points may differ by 0.001 m in
        // each coordinate.
        const double length = s.UEnd() - s.Data().uStart;
        // Each coordinate is compared only if given; in the message a missing one shows the
        // computed value. A mismatch only warns, and the surface stays as built.
        if ((endX && !Near(*endX, x, length)) || (endY && !Near(*endY, y, length)))
            crgMsgPrint(kMsgWarning,
                        "crgLoaderReadFile : %s : the reference line ends at (%g, %g), not at "
                        "REFERENCE_LINE_END_X/_Y (%g, %g); the start point and headings hold\n",
                        name, x, y, endX.value_or(x), endY.value_or(y));
    }
    return road;
}

}  // namespace KX::Road::Crg
