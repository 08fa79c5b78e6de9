// A Qt device context that also keeps what it drew: a page drawn into an
// image of the window's size with the fonts the window really uses, its
// records (texts with their device boxes) kept for the checks.
#pragma once

#include <vector>

#include "platform/qt/QtDc.h"

class KeepingQtDc : public QtDc {
 public:
  using QtDc::QtDc;
  std::vector<DcRecord> records;

 protected:
  void Render(const DcRecord& record) override {
    QtDc::Render(record);
    records.push_back(record);
    records.back().image = nullptr;
  }
};
