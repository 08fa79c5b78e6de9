// The two EDI records of the hand-made fixtures tests/data/exchange/impedance.edi
// and spectra.edi, as the tests build them, and what the exchange tests
// share.
#pragma once

#include <limits>
#include <string>

#include "libprs/exchange/EdiFile.h"
#include "libprs/mt/records/MtStn.h"

namespace edirecords {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Impedance form: 7 frequencies (value runs of 6 and 1), every Zyx set, a
// remote reference with magnetic remote channels (MAXMEAS 7).
CEdiFile Impedance();
// Spectra form: MAXMEAS 5 (HZ), local H reference, three frequencies of which
// the second has stack weight 0 and so no block.
CEdiFile Spectra();

// The file's text with the value of its FILEDATE line (today's date) replaced
// by YYYY-MM-DD, as the fixtures hold it; "" when that line is missing or
// its value is not a date.
std::string MaskFileDate(const std::string& text);

// The site stored as a project stores it and opened again, as the open
// checks it; the open's note in note.
CMtStn StoreAndOpen(const CMtStn& site, std::string* note = nullptr);

}  // namespace edirecords
