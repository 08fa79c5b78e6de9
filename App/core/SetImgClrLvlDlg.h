// "Color Level Range" (CSetImgClrLvlDlg): spreads the section's colour levels
// evenly, or evenly in their logarithms, between a minimum and a maximum. The
// colour table dialog fills it and takes its levels after OK; its window
// (SetImgClrLvlWindow) stores the controls into the members before OnOK.
#pragma once

#include <vector>

#include "platform/ui/UiServices.h"

class CSetImgClrLvlDlg {
 public:
  explicit CSetImgClrLvlDlg(UiServices& ui) : m_ui(&ui) {}

  // OK: the bounds are exchanged when the minimum is not below the maximum;
  // equal bounds, or a minimum of 0 or less with "Log. Uniform", show " Max
  // Val should greater than min val and Min Val should gteater than 0 if log
  // uniform!" and keep the dialog open (false). Otherwise the n levels become
  // min + k (max - min) / (n - 1), or with "Log. Uniform" the same steps in
  // log10, for k = 0 .. n - 1; a single level becomes the minimum.
  [[nodiscard]] bool OnOK();

  UiServices& Ui() const { return *m_ui; }

  bool m_logUniform = false;  // "Log. Uniform"
  double m_max = 0.0;         // "Max. Level:"
  double m_min = 0.0;         // "Min. Level:"
  std::vector<double> m_levels;  // its count is kept

 private:
  UiServices* m_ui;
};
