// The system's error texts.
#include "libprs/common/Ascii.h"

#include <system_error>

std::string SystemErrorText(int err) { return std::generic_category().message(err); }
