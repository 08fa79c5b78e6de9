#pragma once
// The library's front door: a site, its records and its processing. Programs
// that only process sites include this header; the library's own files include
// the record headers from records/ directly.
#include "libprs/mt/records/MtStn.h"  // IWYU pragma: export
