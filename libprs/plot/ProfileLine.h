// The profile line: every site's plane position (x north, y east, metres)
// and offset along the profile, the site list in offset order, and the site
// map's plane and geographic frame. Geodesy on GRS80.
//
// Two kinds of profile, by the map's m_defaultProfile flag: the default
// profile runs through the two extreme sites of the survey (west to east
// when it extends at least as far east-west as north-south, else south to
// north; the other way with m_reverse 1), the plane origin at its first
// site; a user profile runs between the map's end points (m_x1, m_y1) and
// (m_x2, m_y2) and leaves the plane positions as they are.
#pragma once

#include <cstdint>
#include <vector>

class CMtStn;
class CSiteMapPlot;

// Offsets along the profile (smallest 0) of the sites given by latitude and
// longitude (degrees) in list order. Default profile: also their plane
// positions (smallest x and y 1000 m), the map's geographic extent of the
// sites (m_latMin .. m_lonMax) is stored; user profile: x and y are the
// sites' plane positions, read only. False, with nothing changed, when the
// lists differ in length, hold fewer than 2 sites, a position lies outside
// +-90 / +-180 degrees or the geodesy fails.
[[nodiscard]] bool FitProfileLine(CSiteMapPlot& map, const std::vector<double>& lats, const std::vector<double>& lons,
                    std::vector<double>& x, std::vector<double>& y, std::vector<double>& offsets);

// Recomputes the profile from the sites: their plane positions and offsets,
// the list sorted by offset (equal offsets keep their order; each site moves
// whole), the map's margin (the mean spacing of sites closer than 20 m
// together, else 50 m), for the default profile its end points (first and
// last site), the square plane frame around the sites and its geographic
// corners. One site gets 0, 0, 0 and a map frame of its own, the margin
// (50 m) around it, a default profile both of whose ends lie at it; with no
// site or a failed fit nothing changes.
//
// Returns, for a re-sorted list, the former position of the site now at each
// position (empty when nothing was sorted). The list keeps its storage, so
// pointers to its elements stay valid (and point to whichever site now
// stands there).
std::vector<int32_t> CalcProfileLine(std::vector<CMtStn>& sites, CSiteMapPlot& map);
