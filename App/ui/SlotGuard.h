// Runs a window's event handler so that nothing it throws leaves the Qt slot:
// an exception becomes an error message box.
#pragma once

#include <exception>
#include <functional>

#include "platform/ui/UiServices.h"

inline void RunGuarded(UiServices& ui, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ui.Message(e.what(), MsgButtons::Ok, MsgIcon::Error);
  } catch (...) {
    ui.Message("Unexpected error.", MsgButtons::Ok, MsgIcon::Error);
  }
}
