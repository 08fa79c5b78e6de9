// The plan that settles a half-done replacement of a box file.
#include "libprs/box/detail/BoxSettlePlan.h"

namespace box_detail {

namespace {

SettlePlan Settled(SettleAim aim, SettleMove move, std::optional<SettleMove> undo = std::nullopt) {
  SettlePlan p;
  p.aim = aim;
  p.move = move;
  p.undo = undo;
  p.dropOwnNames = true;
  p.forget = true;
  return p;
}

SettlePlan Waiting(std::string why) {
  SettlePlan p;
  p.aim = SettleAim::Wait;
  p.why = std::move(why);
  return p;
}

SettlePlan Changed(std::string why) {
  SettlePlan p = Settled(SettleAim::Changed, {});
  p.why = std::move(why);
  return p;
}

SettlePlan Lost(std::string why) {
  SettlePlan p;
  p.aim = SettleAim::Lost;
  p.forget = true;  // nothing can be done now or later; the names stay as they are
  p.why = std::move(why);
  return p;
}

}  // namespace

const char* HeldText(Held held) {
  switch (held) {
    case Held::Absent: return "missing";
    case Held::Old: return "the earlier file";
    case Held::New: return "the new file";
    case Held::Other: return "other bytes";
    case Held::Unknown: break;
  }
  return "unknown";
}

SettlePlan PlanSettle(const BoxReplacement& r, const SettleSeen& s) {
  const bool hadFile = r.old.has_value();
  const bool swap = r.stage == BoxReplacement::Stage::Swap;
  // Where whole bytes of each file are: on the box beside the name first
  // (the rename there keeps the upload's check), else in memory.
  const Source newFrom = s.temp == Held::New ? Source::Temp : s.newInMemory ? Source::Memory : Source::None;
  const Source oldFrom = s.keep == Held::Old ? Source::Keep : s.oldInMemory ? Source::Memory : Source::None;
  const bool unknownBeside = s.temp == Held::Unknown || s.keep == Held::Unknown;
  const std::string path = r.path;

  switch (s.file) {
    case Held::Unknown:
      return Waiting("it cannot be told what " + path + " holds");
    case Held::New:
      return Settled(SettleAim::Finish, {});
    case Held::Old:
      return Settled(SettleAim::Undo, {});
    case Held::Absent:
      if (!hadFile) {
        // The name was free before the replacement; a replacement that
        // never came to it is withdrawn.
        if (!swap) return Settled(SettleAim::Undo, {});
        if (newFrom != Source::None) return Settled(SettleAim::Finish, {newFrom, false}, SettleMove{Source::None, true});
        if (s.temp == Held::Unknown) return Waiting("it cannot be told whether the new file is whole on the box");
        return Settled(SettleAim::Undo, {});
      }
      if (!swap) return Changed(path + " was removed since, not by this program");
      // Stepped aside, or removed by a store the box refused.
      if (newFrom != Source::None) {
        std::optional<SettleMove> undo;
        if (oldFrom != Source::None) undo = SettleMove{oldFrom, false};
        return Settled(SettleAim::Finish, {newFrom, false}, undo);
      }
      if (oldFrom != Source::None) return Settled(SettleAim::Undo, {oldFrom, false});
      if (unknownBeside) return Waiting("it cannot be told whether the files beside " + path + " are whole");
      return Lost("neither the new nor the earlier file is whole on the box");
    case Held::Other:
      break;
  }
  // Other bytes under the name.
  if (!swap) return Changed(path + " holds other bytes than before: the box changed it since");
  if (s.partOfNew == PartOfNew::CannotTell) return Waiting("it cannot be told what was stored as " + path);
  if (s.partOfNew == PartOfNew::No) return Changed(path + " holds other bytes than either file: the box changed it since");
  // A store of the program's own, cut short.
  const SettleMove back = hadFile ? SettleMove{oldFrom, false} : SettleMove{Source::None, true};
  const bool canUndo = !hadFile || oldFrom != Source::None;
  if (newFrom != Source::None) {
    std::optional<SettleMove> undo;
    if (canUndo) undo = back;
    return Settled(SettleAim::Finish, {newFrom, false}, undo);
  }
  if (canUndo) return Settled(SettleAim::Undo, back);
  if (unknownBeside) return Waiting("it cannot be told whether the files beside " + path + " are whole");
  return Lost(path + " holds part of the new file, and neither file is whole on the box");
}

}  // namespace box_detail
