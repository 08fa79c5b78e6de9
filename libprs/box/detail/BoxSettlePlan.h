// The settling of a replacement of a box file that was left half done, as a
// plan (prs_box only): from what the record of the replacement says
// (BoxReplacementRecord.h) and what the box holds now under the file's name
// and the replacement's own two names, what is to be done. No network here:
// the link looks at the box, plans, and carries the plan out
// (BoxLinkSettle.cpp).
//
// The rules: the new file goes in where its bytes are whole somewhere (on
// the box beside the name, or in the link's memory); else the earlier file
// goes back where its bytes are whole somewhere; a file under the name that
// is neither, and that is not a store of the program's own cut short, was
// written by the box (or someone else) since: it is never overwritten, and
// the program's own names go. What cannot be told now waits for the next
// connection.
#pragma once

#include <optional>
#include <string>

#include "libprs/box/BoxReplacementRecord.h"

namespace box_detail {

// What one name holds, as far as the box and the record prove it.
enum class Held {
  Absent,   // the box says so (SIZE or RETR answered 550)
  Old,      // the earlier file's bytes (the recorded digest)
  New,      // the new file's bytes
  Other,    // something else
  Unknown,  // the box did not tell (it did not send the file, or not whole)
};

// Whether other bytes under the file's name begin the new bytes or the
// earlier ones: a store of the program's own that was cut short.
enum class PartOfNew { No, Yes, CannotTell };

struct SettleSeen {
  Held file = Held::Unknown;  // under the box file's name
  Held temp = Held::Unknown;  // the upload (BoxReplacement::TempName)
  Held keep = Held::Unknown;  // the earlier file kept aside (KeepName)
  PartOfNew partOfNew = PartOfNew::No;  // where file is Other: a cut store of either file
  bool newInMemory = false;   // the link holds the new bytes of this replacement
  bool oldInMemory = false;   // and the earlier ones
};

enum class SettleAim {
  Finish,   // the new file under the name
  Undo,     // the earlier file under the name, or the name free as before
  Changed,  // the box changed the file since: it stays as the box holds it
  Lost,     // neither file is whole anywhere: nothing is touched
  Wait,     // it cannot be told now: looked at again at the next connection
};

// Where bytes put under the name come from.
enum class Source { None, Temp, Keep, Memory };

// Putting one file in place: from a source, or (clear) leaving the name free
// where the box held no file before (removing what a store of the program's
// own left there); None and not clear: the name holds the right file
// already.
struct SettleMove {
  Source from = Source::None;
  bool clear = false;
  bool operator==(const SettleMove&) const = default;
};

struct SettlePlan {
  SettleAim aim = SettleAim::Wait;
  SettleMove move;                      // for Finish and Undo
  std::optional<SettleMove> undo;       // Finish only: the undo when the move fails
  bool dropOwnNames = false;            // the replacement's own names go once the name is settled
  bool forget = false;                  // the record's entry goes once the plan is carried out (not
                                        // where its steps fail: then it is tried again)
  std::string why;                      // Changed, Lost, Wait: the reason, in words
  bool operator==(const SettlePlan&) const = default;
};

SettlePlan PlanSettle(const BoxReplacement& record, const SettleSeen& seen);

// "missing", "the earlier file", "the new file", "other bytes", "unknown".
const char* HeldText(Held held);

}  // namespace box_detail
