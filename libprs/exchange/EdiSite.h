// A site and its EDI record: the site's fields, frequencies and results into
// a CEdiFile for export, and a read CEdiFile back into a site for import.
//
// Field map (export left to right, import right to left): data id - site
// name; acquisition time - start time; acquired by - operator; position,
// reference position, box serial, coil ids, dipole lengths, remote dipole
// lengths and remote coil ids - the same fields of the site; azimuth - the
// azimuth of the site's measurement axes; reference code - impedance
// reference type; frequency, rotation angle, the four point flags, bandwidth
// and stacked cross powers or impedance tensor - the site's per-frequency
// records, in their order; in the impedance form, the tipper of each record
// of a stack with Hz; the dummy coil calibration of a site - an INFO line
// (DummyCoilNote). Nothing else of the site goes into the file; the tipper
// flags go into the spectra form only.
#pragma once

#include <string>
#include <vector>

#include "libprs/exchange/EdiFile.h"
#include "libprs/mt/records/MtStn.h"

// Fills edi from the site for the file at path. Returns false, after
// emptying edi's data vectors and flag lists, when the site has no
// per-frequency record that holds a value (a stack or a tensor). The data
// id is the site name, or the file name of path without folder and
// extension when the name is empty; the program version "Zr7Pro Ver" and
// the site's schema number; MAXMEAS 4, one more with Hz (a record whose
// stack holds a tipper, or a site of tensors only with an Hz coil), two
// more with a remote reference (remote latitude and longitude both not 0,
// and remote coils or remote dipoles). Every record that holds a value (a stack
// or a tensor) is written: in the spectra form when each of them holds a
// stack (weight not 0), else in the impedance form, where a record of a
// stack gives the tensor its stack estimates with the site's reference
// type (and the variances of its error bars), and the tipper it estimates
// with the site's tipper reference type (HasTipper; the tipper of the other
// records is missing). A record that holds neither is not written. The
// tipper flags go into the spectra form. A site calibrated with the dummy
// coil file says so in the INFO lines (DummyCoilNote).
[[nodiscard]] bool ToEdiFile(const CMtStn& site, CEdiFile& edi, const std::string& path);

// The frequencies, rotation angles and the four point flags of the site's
// records (each flag holder gets its two lists, XY and YX).
void FillEdiFreqs(const CMtStn& site, std::vector<double>& freqs, std::vector<double>& angles,
                  CEdiFile::FlagLists& rhoFlags, CEdiFile::FlagLists& phsFlags);

// The bandwidths and stacked cross powers (matrix and weight) of the site's
// records.
void FillEdiSpectra(const CMtStn& site, std::vector<double>& bandwidths, std::vector<CCrossPow>& spectra);

// Sets the mapped fields of the site from a read record and rebuilds its
// per-frequency records: from the spectra (with their flags and bandwidths)
// when the record has any, else from the impedances (the point flags of the
// record's lists, set where the lists have no entry; an empty stack of
// weight 0).
// An impedance record whose every Zyx is 0 gives reference type 8 (XY data
// only). TE/TM mode becomes 0 and the XY and YX static-shift factors 1.0.
// Entries beyond the shortest of the record's vectors are not used.
void FromEdiFile(CMtStn& site, const CEdiFile& edi);

// The import of one EDI file: CEdiFile::Read of path, then FromEdiFile, but
// the frequencies of a spectra-form file go straight into the site's records
// as they are read, so the file's lines and stacks are never held beside
// them. warnings becomes the record's warnings. Returns the reader's error
// text; with an error the site is not to be used. The points beyond what a
// measurement can give (DisableImpossiblePoints), among them an apparent
// resistivity or phase that gives no finite number from the file's values,
// are turned off and named in one warning; a tipper point that gives no
// finite number is turned off with a warning of its own.
[[nodiscard]] std::string ImportEdiFile(const std::string& path, double defaultDipole, CMtStn& site,
                          std::vector<std::string>& warnings);

// Writes one EDI file per enabled site into folder: folder/NAME.EDI with NAME
// the site name (path separators and control characters become '_') or
// "Site" and the site's 1-based position in the list when it has none; a
// taken name gets "(n)" before its extension (CEdiFile::Write). Sites
// without per-frequency records get no file; a site whose records hold no
// value gets none either and is named among the errors ("NAME: no frequency
// holds a result; no EDI file is written"). Returns the error texts of the
// files that could not be written, in list order (CEdiFile::Write). A
// failure that every later file would meet as well (a missing or read-only
// folder, a full disk) ends the export: its text, the last, says how many
// files were not written after it.
std::vector<std::string> ExportEdiFiles(const std::vector<CMtStn>& sites, const std::string& folder);
