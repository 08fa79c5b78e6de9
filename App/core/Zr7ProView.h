// The one view (CZr7ProView), in plain C++: it draws the page of the
// document's display mode through a device context, turns keys, characters,
// clicks and drags into actions on the document and that page, plays a time
// series on a timer and handles the view's toolbar commands. Its window
// (ViewWidget) paints from a back buffer, shows the view's overlay on top and
// forwards input; the view reaches the window through ViewHost.
//
// Pages are filled from the document at every drawing, and the window brings
// its back buffer up to date before it hands out a device context for a
// click, so a page's click handler meets the layout the window shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "App/core/DisplayMode.h"
#include "platform/dc/Dc.h"
#include "platform/ui/CommandMap.h"

class CMtStn;
class CZr7ProDoc;

class ViewHost {
 public:
  virtual ~ViewHost() = default;
  // The page is drawn again into the back buffer and shown.
  virtual void Invalidate() = 0;
  // The client area in device pixels (origin 0, 0).
  virtual DcRect ClientRect() const = 0;
  // Draws the back buffer now when it is out of date.
  virtual void UpdateBuffer() = 0;
  // A device context on the back buffer, brought up to date first; what is
  // drawn through it shows at the next update of the window.
  virtual std::unique_ptr<Dc> ClientDc() = 0;
  // The overlay changed: show it again over the back buffer.
  virtual void UpdateOverlay() = 0;
  // A window timer: CZr7ProView::OnTimer(id) every ms milliseconds until it
  // is killed; setting a running timer restarts it.
  virtual void SetTimer(int id, int ms) = 0;
  virtual void KillTimer(int id) = 0;
};

// Virtual-key codes of the keys the view handles (the Windows values).
namespace Vk {
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Escape = 27;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Delete = 46;
inline constexpr int Z = 90;
inline constexpr int F11 = 122;
}  // namespace Vk

// Key-state flags of a mouse message: the Control key is held.
inline constexpr unsigned kMkControl = 0x0008;

class CZr7ProView : public CommandTarget {
 public:
  // The playback timer's id.
  static constexpr int kPlayTimer = 1;

  explicit CZr7ProView(CZr7ProDoc& doc);

  void SetHost(ViewHost* host) { m_host = host; }
  CZr7ProDoc& GetDocument() { return m_doc; }
  // The page is drawn again. What the view changes in the document it
  // changes through the document, which normalises itself.
  void Invalidate();

  // --- Drawing (Zr7ProView.cpp) ---
  // Draws the page of the current display mode into a client area that the
  // caller has cleared to white. Reads the document as its last command left
  // it and changes none of its data; only the pages keep what they drew.
  // Never opens a dialog or message box.
  void OnDraw(Dc& dc, const DcRect& client);
  // Draws what lies over the page: the rubber rectangle of a drag, or the
  // rubber line of a profile drag on the site map.
  void DrawOverlay(Dc& dc) const;

  // --- Input, rubber band and playback (Zr7ProViewInput.cpp) ---
  void OnKeyDown(int vk);
  // A character typed (its code point); follows the key's OnKeyDown.
  void OnChar(int ch);
  void OnLButtonDown(unsigned flags, DcPoint p);
  void OnRButtonDown(unsigned flags, DcPoint p);
  void OnLButtonDblClk(unsigned flags, DcPoint p);
  void OnMouseMove(unsigned flags, DcPoint p);
  void OnLButtonUp(unsigned flags, DcPoint p);
  void OnRButtonUp(unsigned flags, DcPoint p);
  void OnTimer(int id);

  // Toolbar commands of the view.
  void OnSwitchDisplay();
  void OnPlayTs();
  void OnToggleEnable();
  // The mouse edit flag: clicks edit points while it is set.
  void OnMouseEdit();

  // --- Time-series commands (Zr7ProViewTs.cpp) ---
  // "Open Time Series File...": the chosen file in the time-series display
  // (display mode 10, first record, the path as the document's title), or
  // "Wrong in reading TS file!" followed by the path, ": " and why (the
  // file cannot be opened: "it is not a regular file"; else what its head
  // lacks: "Wrong File Format").
  void OnOpenTsFile();
  // "Check Current Site Time Series...": a file picked from the current
  // site's (or noise test's) list opens the same way and starts playing.
  void OnCheckCurSiteTs();
  // "Save Time Series File ...": the displayed file under a chosen name with
  // Ex, Ey, Hx and Hy and the toggled records' enabled state inverted.
  void OnSaveTsFile();
  // "TS File Head Infomation...": the head in a dialog; OK corrects the coil
  // ids, dipole lengths, Ex azimuth, declination, site name, comment and
  // operator in the head in memory (a save writes them).
  void OnTsFileHeadInfo();
  // "Go To Record...": a record by number (from 1) or by start time; a time
  // that names no record gives "Error in Read Record By Time!". A jump stops
  // playback.
  void OnGoToRecord();
  // "Set Time Series Display Gain...": the fixed E and H gains and the gain
  // mode of the display, then the record is scaled anew.
  void OnSetTsDisplayGain();
  // Enabled while the time-series display holds an open file.
  void OnUpdateTsCmd(CmdUI& ui);
  // Keys of display mode 10 while a file is open: Backspace and Left the
  // previous record, Tab, Enter and Right the next (a read error shows the
  // file's message), Escape switches time and spectrum view, Up and Down move
  // the shown window, Delete toggles the record's enabled state.
  void OnTsKey(int vk);

  // The rubber rectangle of stack editing: it starts empty at p and follows
  // the mouse, kept inside the client area, until a button's release ends it
  // (with the mouse edit flag set).
  void BeginRubberRect(DcPoint p);
  void EndRubberRect(DcPoint p);
  // The profile drag on the site map: a Ctrl+click starts the profile at its
  // plane position (the default profile is switched off), a rubber line
  // follows the mouse, and a release with Ctrl still held ends the profile
  // there and puts the sites in their order along it.
  void BeginProfileDrag(DcPoint p);
  void EndProfileDrag(unsigned flags, DcPoint p);
  // A line drawn by inverting the pixels under it, so that drawing it twice
  // leaves them as they were.
  static void DrawXorLine(Dc& dc, int x1, int y1, int x2, int y2);

  bool m_bDragging = false;  // a rubber rectangle or profile line is being dragged
  DcPoint m_ptCur;           // far end of the profile's rubber line
  DcPoint m_ptAnchor;        // where the drag started (and, after it, ended)
  DcRect m_rcRubber;         // the rubber rectangle as shown; empty when none

 private:
  // The site map, without its profile line while a profile is dragged.
  void DrawSiteMap(Dc& dc, const DcRect& client);
  // Ctrl+click on the site curves of a site without segment sets, with the
  // edit flag off: says why nothing happens.
  void TellNoStackData();
  // The parallel page's edit click, when the page shows the current test;
  // the document counts as changed when a point flag changed.
  void EditParNoise(DcPoint p);
  // Clicks on the site map.
  void SiteMapLeftClick(unsigned flags, DcPoint p);
  void SiteMapRightClick(DcPoint p);
  // The enable toggle of a single-site page: the page's copy of the site's
  // enable flag, and the site itself when the page shows the current site.
  void ToggleSiteEnable(bool& pageCopy, int32_t pageSite);
  // Runs a page's click handler on the up-to-date back buffer: that of a
  // single-site page (pageSite: the index of the page's site) only while the
  // page shows the current site, that of the multi-site page (null) on
  // whatever site it hits; click(dc, sites) edits the sites in place. The
  // document counts as changed when the sites' point flags or angles changed.
  template <typename Click>
  void EditPage(const int32_t* pageSite, Click click);
  void StopPlayback();
  // A drag ends without effect once its page is no longer shown: a profile
  // drag off the map, a rubber rectangle off the stack page (a save or
  // another command may leave it while a button is held).
  void DropStaleDrag();
  // Stack editing (Zr7ProViewStack.cpp): the page of display mode 200 with
  // the frequency in the status hint; the Ctrl+click on the site curves that
  // enters it; the clicks of mode 200 (a Ctrl+click starts a rectangle that
  // rejects with the left button and keeps with the right one, a right click
  // toggles a segment); leaving (Escape, switch display), which restacks the
  // frequency; and the enable toggle of the shown file group.
  void DrawStackPage(Dc& dc, const DcRect& client);
  void EnterStackEditing(DcPoint p);
  void StackClick(bool right, unsigned flags, DcPoint p);
  void LeaveStackEditing();
  void ToggleStackGroup();
  void MapCommands();
  void MapTsCommands();
  // Resets the time-series display and opens path in it; on success display
  // mode 10 with the first sound record read (damaged ones named).
  [[nodiscard]] bool OpenTsInDisplay(const std::string& path);
  // Reads the record step away from the current one, going over damaged
  // records (CZr7ProDoc::ReadTsRecord).
  void StepTsRecord(int step);
  // Reads the record that starts at the time of text; the file's last error
  // holds why when there is none.
  void GoToRecordByTime(const std::string& text);

  CZr7ProDoc& m_doc;
  ViewHost* m_host = nullptr;
  // The profile drag: it runs (with m_bDragging); its first end in plane
  // metres (north, east); whether the page's profile line, between the
  // logical points m_oldProfile, is on the back buffer and is inverted away
  // by the overlay.
  bool m_profileDrag = false;
  double m_dragNorth = 0.0;
  double m_dragEast = 0.0;
  bool m_eraseProfile = false;
  DcPoint m_oldProfile[2];
};
