// The view's tests without widgets: a fake window that draws the view into a
// recording device context and keeps what the view asked of it.
#pragma once

#include <map>
#include <memory>

#include "App/core/Zr7ProView.h"
#include "support/DocTestKit.h"
#include "support/RecordingDc.h"

// The window side of the view: it draws the view into a recording device
// context when its picture is out of date, and keeps what the view asked.
class FakeHost : public ViewHost {
 public:
  explicit FakeHost(CZr7ProView& view) : m_view(view) { m_view.SetHost(this); }
  ~FakeHost() override { m_view.SetHost(nullptr); }

  void Invalidate() override {
    ++invalidations;
    dirty = true;
  }
  DcRect ClientRect() const override { return client; }
  void UpdateBuffer() override {
    if (dirty) Draw();
  }
  std::unique_ptr<Dc> ClientDc() override {
    UpdateBuffer();
    return std::make_unique<RecordingDc>();
  }
  void UpdateOverlay() override { ++overlayUpdates; }
  void SetTimer(int id, int ms) override { timers[id] = ms; }
  void KillTimer(int id) override {
    timers.erase(id);
    ++kills;
  }

  // The paint of the window.
  void Draw() {
    dirty = false;
    page.Clear();
    m_view.OnDraw(page, client);
  }

  DcRect client{0, 0, 1600, 1000};
  RecordingDc page;
  bool dirty = true;
  int invalidations = 0;
  int overlayUpdates = 0;
  int kills = 0;
  std::map<int, int> timers;

 private:
  CZr7ProView& m_view;
};

struct ViewFixture : DocFixture {
  ViewFixture() : view(doc), host(view) {}
  CZr7ProView view;
  FakeHost host;
};
