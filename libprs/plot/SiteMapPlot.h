// Site location map (display mode 9): a square map of the sites in the plane
// of the profile (x north, y east, metres) with a grid, latitude and
// longitude labels, a marker per site coloured by its state and labelled by
// number or name, the profile line and its azimuth in the title. The page
// also holds the profile's inputs and results (ProfileLine.h) and the map's
// zoom and pan, which the view's keys and mouse change.
//
// Drawing uses a logical frame 1200 units wide and 1300 high, y upward, one
// scale on both axes, as large as the client area holds it and centred in
// it; its origin at 12.5 % of its width from its left and 90 % of its height
// from its top. The map is the square (0, 0) to (1000, 1000), the title
// above it, the latitude labels left of it and the longitude labels below
// it; a metre is as long north as east. The shown window is the frame scaled
// by m_zoom about its centre and moved by the pans (fractions of the frame
// span); its grid lines stand at round latitudes and longitudes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dc/DcTypes.h"

class CMtStn;
class Dc;

class CSiteMapPlot {
 public:
  CSiteMapPlot();

  // Makes the fonts, sets the logical frame on dc for the client rectangle
  // and remembers the rectangle: what depends on the window. The profile and
  // the sites' plane positions are computed beforehand (CalcProfileLine).
  void Prepare(Dc& dc, const DcRect& client);
  // Draws the map after Prepare: title, square, grid, the sites (labelled by
  // number with label mode 1, by name with 2, not with any other), the
  // latitude and longitude labels, the axis titles and, unless
  // m_profileHidden or hideProfile, the profile line. A single site has no
  // profile: no line, and the title names no azimuth. A label stands under
  // its marker, else right of it, left of it, above it or off one of its
  // corners, inside the square,
  // wherever it covers no other label and no marker; where none of these is
  // free (dense profiles) the site stays unlabelled: labels are thinned,
  // never overprinted. The current site's label is placed first. Nothing
  // without a client area.
  void Draw(Dc& dc, const std::vector<CMtStn>& sites, int32_t labelMode, int32_t currentSite,
            bool hideProfile = false) const;
  // Whether Draw draws the profile line (unless told to hide it): not for
  // a single site, nor while m_profileHidden.
  bool ShowsProfile(const std::vector<CMtStn>& sites) const;
  // Forgets the last preparation: no client area, so no click finds a site
  // until the next Prepare. The profile and the zoom and pan stay.
  void Reset();
  // Forgets the survey shown, for another one (Close, an import): no frame,
  // the default profile not reversed and shown, zoom 1 and no pan; the next
  // CalcProfileLine fits the map to the sites then in hand.
  void NewSurvey();
  // A site's marker at a logical point: a filled triangle, tip up, about
  // 11 x 9 device pixels whatever the window's size; grey when disabled,
  // red for the current site, blue otherwise; a non-empty label under it.
  void DrawMarker(Dc& dc, int32_t x, int32_t y, bool enabled, const std::string& label, bool current) const;

  // The device pixel of a plane position (north, east) in the window of the
  // last Prepare, zoom and pan applied.
  void WorldToScreen(double north, double east, DcPoint& pt) const;
  // The plane position under a device pixel (the inverse of WorldToScreen,
  // to whole logical units).
  void ScreenToWorld(DcPoint pt, double& north, double& east) const;
  // True when a device pixel lies inside the map's square, its border lines
  // excluded (logical 1 to 999 on both axes).
  bool IsPtInMapArea(int32_t x, int32_t y) const;
  // The index in sites of the site nearest to a device pixel in logical
  // units (the first of equal distances; no distance limit), or -1 without
  // sites or client area. With toggle the site's enabled flag is inverted.
  int32_t HitTest(DcPoint pt, std::vector<CMtStn>& sites, bool toggle) const;

  // Azimuth of the profile from end 1 to end 2 in whole degrees, -179 to 180:
  // the bearing atan2(y2 - y1, x2 - x1) clockwise from north (x north, y east),
  // rounded to the nearest degree (halves upward).
  int32_t CalcProfileAzimuth() const;

  // The map's logical frame on a device context for the rectangle of the
  // last Prepare; the logical point of a plane position in it. Coordinates
  // are limited to +-1000000 units, and an axis of zero shown span maps
  // everything to its middle.
  void SetLogicalFrame(Dc& dc) const;
  DcPoint PlaneToLogical(double north, double east) const;

  double m_xMin = 0.0;    // south and north edge of the map frame, plane metres
  double m_xMax = 0.0;
  double m_yMin = 0.0;    // west and east edge
  double m_yMax = 0.0;
  double m_latMin = 0.0;  // geographic frame, degrees
  double m_latMax = 0.0;
  double m_lonMin = 0.0;
  double m_lonMax = 0.0;
  double m_margin = 50.0;  // margin around the site extent, metres
  int32_t m_reverse = 0;   // 1: the default profile starts at the other extreme site
  double m_zoom = 1.0;     // shown span as a multiple of the frame span
  double m_x1 = 0.0;       // plane position (north, east) of profile end 1
  double m_y1 = 0.0;
  double m_x2 = 0.0;       // plane position of profile end 2
  double m_y2 = 0.0;
  bool m_defaultProfile = true;  // the profile runs through the extreme sites
  double m_spare = 0.0;          // kept in the project file only
  double m_panNorth = 0.0;       // window shift, fraction of the frame span
  double m_panEast = 0.0;
  DcRect m_rcClient;             // client rectangle of the last preparation
  bool m_profileHidden = false;  // the profile line is not drawn
  DcFont m_titleFont;            // made by every Prepare
  DcFont m_labelFont;
  DcFont m_xTitleFont;
  DcFont m_yTitleFont;
  DcPen m_greyPen{DcPenStyle::Solid, 1, kDcLightGray};
  DcPen m_bluePen{DcPenStyle::Solid, 1, DcColor(0, 0, 255)};
  DcPen m_redPen{DcPenStyle::Solid, 1, DcColor(255, 0, 0)};
  DcBrush m_greyBrush = DcBrush::Solid(kDcLightGray);
  DcBrush m_blueBrush = DcBrush::Solid(DcColor(0, 0, 255));
  DcBrush m_redBrush = DcBrush::Solid(DcColor(255, 0, 0));

 private:
  // Half the width and height of a site's marker, logical units.
  DcSize MarkerHalfSize() const;
  // The rectangle (logical, top above bottom) of each site's label at the
  // marker's logical point, as Draw describes; an empty one where the label
  // is empty or finds no room.
  std::vector<DcRect> PlaceLabels(Dc& dc, const std::vector<DcPoint>& points, const std::vector<std::string>& labels,
                                  int32_t currentSite) const;
  // One axis of the shown window: start and end.
  struct Span {
    double start = 0.0;
    double end = 0.0;
  };
  // Where the logical frame stands in the client area: the scale in device
  // pixels per logical unit (hundredths, the same on both axes), the
  // extents of the frame in pixels and the device point of its origin.
  struct Viewport {
    int hundredths = 100;
    int extX = 0, extY = 0;
    int orgX = 0, orgY = 0;
  };
  Viewport MapViewport() const;
  // The shown part of an axis of the frame from min to max (plane metres or
  // degrees), with the zoom and the axis's pan.
  Span Shown(double min, double max, double pan) const;
  // The shown window in plane metres, north and east: the frame as a square
  // of its longer side, so that both axes have one scale.
  Span ShownNorth() const;
  Span ShownEast() const;
  // Latitude and longitude of a plane position's north and east, linear
  // between the frame's edges.
  double Latitude(double north) const;
  double Longitude(double east) const;
  // Logical units of a device pixel, as whole numbers.
  DcPoint DeviceToLogical(DcPoint pt) const;
};
