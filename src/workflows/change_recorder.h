// Undo and redo of the document's changes, as pairs of snapshots of the
// worksheet taken between commands: a snapshot holds every text of the
// data sheet, the result table and the parameter panel, the panel's
// options, checks and enabled states, the results store with its cursor,
// the model, the fix and fitting-region values and `Normalized`.
//
// The output settings are not part of it (the settings dialog shows them,
// and the result table's heading follows them), nor is the edit box, which
// shows the current cell; the current cells are restored but a move alone
// is no change.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/worksheet.h"

namespace morlan {

struct GridSnapshot {
  int rows = 0, cols = 0;
  std::vector<std::string> cells;  // row-major
  int row = 0, col = 0, rowSel = 0, colSel = 0;
};

struct WorksheetSnapshot {
  GridSnapshot sheet, results;
  std::array<std::string, kPanelFieldCount> texts;  // Edit left empty
  std::array<bool, kPanelFieldCount> enabled{};
  std::string kq1Caption;
  int modelOption = 1, fitRegionOption = 1, check1 = 0, check2 = 0;
  bool decayAnalysisEnabled = true;
  std::array<ResultRecord, kMaxResults + 1> records{};
  std::int32_t resultCursor = 1, resultRowEnd = 1;
  std::int32_t model = 1, fixKq2 = 0, fixF = 0, fitRegionMode = 2;
  double fitRegion = 0;
  bool normalized = false;
};

WorksheetSnapshot Capture(const Worksheet& ws);
// The same document: everything but the current cells and the result
// table's heading row.
bool SameContent(const WorksheetSnapshot& a, const WorksheetSnapshot& b);
// Puts the snapshot back; the result table's heading stays as the
// settings make it, and the edit box shows the restored current cell.
void Restore(Worksheet& ws, const WorksheetSnapshot& snapshot);

class ChangeRecorder {
 public:
  struct Change {
    WorksheetSnapshot before, after;
  };

  explicit ChangeRecorder(Worksheet& ws) : ws_(ws), last_(Capture(ws)) {}

  // What changed since the last call (or Restore, or Forget); nothing when
  // the document is the same.
  std::optional<Change> Take();
  // Restores `snapshot` (an undo or a redo); it is the new starting point.
  void Restore(const WorksheetSnapshot& snapshot);
  // The worksheet as it is now is the starting point (another document).
  void Forget() { last_ = Capture(ws_); }

 private:
  Worksheet& ws_;
  WorksheetSnapshot last_;
};

}  // namespace morlan
