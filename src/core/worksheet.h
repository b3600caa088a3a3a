// The worksheet: the one state object of the program. It holds the data
// sheet and the result table as text grids, the column records read from
// the sheet, the results store with its cursor, the settings, the model
// masks, the parameter panel and the values last read from it.
//
// Tests make a fresh Worksheet per case; the program owns exactly one and
// hands it by reference to whoever needs it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/concentration_unit.h"
#include "core/text_grid.h"

namespace morlan {

inline constexpr int kMaxDataColumns = 20;  // data sheet columns 1..20
inline constexpr int kMaxResults = 20;      // result rows 1..20
inline constexpr int kCurvePoints = 256;    // Time, LogI, FitLogI: 0..255
inline constexpr int kSheetRows = 11;       // rows 0..10
inline constexpr int kSheetCols = 21;       // columns 0..20
inline constexpr int kResultRows = 21;
inline constexpr int kResultCols = 9;
inline constexpr int kModelCount = 13;

// One data column of the sheet, as read by the sheet readers and extended
// by the curve builder and the analyzers. Element 0 of the four-element
// arrays is not used.
struct DataColumn {
  double Qtotal = 0;                           // total quencher concentration, mol dm-3 (row 1)
  std::int32_t Component = 0;                  // number of decay components 1..3 (row 2)
  std::array<double, 4> A{};                   // amplitudes (rows 3, 5, 7)
  std::array<double, 4> Tau{};                 // lifetimes in s = sheet ns / 1e9 (rows 4, 6, 8)
  std::array<double, kCurvePoints> Time{};     // common time axis, s
  std::array<double, kCurvePoints> LogI{};     // log10 of the rebuilt decay
  std::array<double, kCurvePoints> FitLogI{};  // log10 of the fitted decay
  std::array<double, 4> Rate{};                // 1 / Tau, s-1
  double SSE = 0;                              // residual sum of squares of this column's fit
  double MeanLogI = 0;                         // mean LogI over the points fitted
  double TEnd = 0;                             // time at which the decay falls to FitRegion, s
  std::int32_t LastPoint = 0;                  // last curve point used in fits
  double Phi = 0;                              // intensity or quantum yield (row 9)
  double PhiRatio = 0;                         // Phi of column 1 / Phi of this column
};

// One analysis result. An empty record has empty texts and zero numbers.
struct ResultRecord {
  std::string Method;      // "Decay", "SV" or empty
  std::int32_t Model = 0;  // 1..13
  double KorF = 0;         // K (models 1..11) or F (models 12, 13)
  double Kq1 = 0;
  double Kq2 = 0;
  double Kq22 = 0;
  double R2 = 0;      // coefficient of determination
  std::string Error;  // verdict: "OK", "not satisfied", "*" or empty
  double R = 0;       // interaction radius r, nm
  double Se = 0;      // residual sum of squares

  bool operator==(const ResultRecord&) const = default;
};

// Output settings (the settings dialog writes them).
struct Settings {
  std::int16_t LogMode = 1;         // 1 log mode, 0 normal
  std::int16_t AssessmentMode = 1;  // 1 Se, 0 R2
  std::int32_t TimeScale = 1;       // 1 ns, 0 sec
  std::int32_t IntensityScale = 0;  // 0 normal, 1 log10(I(t))
  // Shown concentrations only; not part of the document.
  ConcentrationUnit ShownConcentrationUnit = ConcentrationUnit::M;
  // "Fitting method": 0 Gauss-Newton, 1 Levenberg-Marquardt. The user's
  // choice, kept by the desktop program's own settings, never in a
  // document.
  std::int32_t FittingMethod = 0;
};

// The parameter panel as last read by an analysis command.
struct InputValues {
  double InputKq1 = 0;
  double InputKq2 = 0;
  double InputK = 0;
  double InputF = 0;
  double InputS = 0;
  double InputCp = 0;
  std::int32_t InputIteration = 0;
  double InputTolerance = 0;
};

// The text fields of the main window. `Edit` is the edit box above the
// data sheet; the others are the parameter panel.
enum class PanelField { kq1, kq2, K, F, S, ConcProbe, Iteration, Tolerance, FitRegion, Edit };

// Text that a user puts into a cell or a field (typed, pasted, --set), as
// it is kept: TAB, CR and LF become blanks, since a document line has no
// way to hold them.
std::string OneLineText(std::string text);
inline constexpr int kPanelFieldCount = 10;

// What a view of the main window shows besides the grids: field texts and
// enabled states, the kq1 caption, the selected options, the check boxes,
// the window caption and the "Decay Curve Analysis" command's state.
// Every setter announces the change to the listeners (when it changes
// something).
// The main window's caption while no document names itself in it (the
// program's name and version, from core/version.h).
std::string StartCaption();

class Panel {
 public:
  enum class Change { Text, Enabled, Caption, Options, Checks, WindowCaption, Commands };
  using Listener = std::function<void(Change, PanelField)>;

  Panel();

  const std::string& Text(PanelField f) const { return texts_[Index(f)]; }
  void SetText(PanelField f, std::string text);
  bool Enabled(PanelField f) const { return enabled_[Index(f)]; }
  void SetEnabled(PanelField f, bool on);

  const std::string& Kq1Caption() const { return kq1Caption_; }  // lblkq1
  void SetKq1Caption(std::string caption);

  int ModelOption() const { return modelOption_; }  // opnModel: 1..13
  void SetModelOption(int m);
  int FitRegionOption() const { return fitRegionOption_; }  // opnFitRegion: 0 "All", 1 "≧"
  void SetFitRegionOption(int index);

  int Check1() const { return check1_; }  // "Fix kq2 value (Stern-Volmer Only)"
  int Check2() const { return check2_; }  // "Fix F value"
  void SetCheck1(int value);
  void SetCheck2(int value);

  const std::string& WindowCaption() const { return windowCaption_; }
  void SetWindowCaption(std::string caption);

  bool DecayAnalysisEnabled() const { return decayAnalysisEnabled_; }  // mnuDecayCurveAnalysis
  void SetDecayAnalysisEnabled(bool on);

  int AddListener(Listener listener);
  void RemoveListener(int id);

 private:
  static std::size_t Index(PanelField f) { return static_cast<std::size_t>(f); }
  void Notify(Change change, PanelField field = PanelField::kq1);

  std::array<std::string, kPanelFieldCount> texts_;
  std::array<bool, kPanelFieldCount> enabled_{};
  std::string kq1Caption_ = "kq1/s-1";
  int modelOption_ = 1;
  int fitRegionOption_ = 1;
  int check1_ = 0;
  int check2_ = 0;
  std::string windowCaption_ = StartCaption();
  bool decayAnalysisEnabled_ = true;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
};

class Worksheet {
 public:
  Worksheet();
  Worksheet(const Worksheet&) = delete;
  Worksheet& operator=(const Worksheet&) = delete;

  // The main window's load step, in its order: Model 1, 21 sheet columns
  // and column widths, Clear All, the row labels, the result header row,
  // current cell (1, 1), FitRegionMode 2, Normalized false, FixKq2 0 and
  // the cursor pair 1, 1.
  void LoadMainWindow();

  // Cell operations: each makes the addressed cell the grid's current cell
  // (row first, then column) as a user selection would.
  void SelectCell(int row, int col);
  void SetCellText(int row, int col, std::string text);
  std::string GetCellText(int row, int col);
  void SetResultCellText(int row, int col, std::string text);
  std::string GetResultCellText(int row, int col);

  // The cursor rule after a result was stored in Results(ResultCursor):
  // ResultRowEnd = max(ResultRowEnd, c + 1); ResultCursor = c + 1, or 1
  // past row 20.
  void AdvanceResultCursor();

  // Clear All: every result cell of rows 1..20 empty (header kept),
  // ResultCursor = ResultRowEnd = 1, every record emptied.
  void ClearResults();

  // Masks with a guard: 0 for a model outside 0..13.
  std::int16_t DecayMask(int model) const;
  std::int16_t SternVolmerMask(int model) const;

  // The row labels of column 0 and the result header row.
  static const std::array<const char*, 10>& RowLabels();  // rows 0..9
  static const std::array<const char*, kResultCols>& ResultHeader(int assessmentMode);

  TextGrid Sheet{kSheetRows, kSheetCols};         // MSHFlexGrid1, the data sheet
  TextGrid ResultGrid{kResultRows, kResultCols};  // MSHFlexGrid2, the result table
  Panel panel;

  std::array<DataColumn, kMaxDataColumns + 1> DataColumns{};
  std::int32_t DataCount = 0;
  std::array<ResultRecord, kMaxResults + 1> Results{};
  std::int32_t ResultCursor = 1;
  std::int32_t ResultRowEnd = 1;

  Settings settings;
  InputValues input;

  std::int32_t Model = 1;
  std::int32_t FixKq2 = 0;
  std::int32_t FixF = 0;
  std::int32_t FitRegionMode = 2;  // 1 "All", 2 "≧"
  double FitRegion = 0;
  bool Normalized = false;

  std::array<std::int16_t, kModelCount + 1> DecayParamMask{};
  std::array<std::int16_t, kModelCount + 1> SternVolmerParamMask{};

  double TimeMax = 0;      // end of the common time axis, s
  double QtotalMax = 0;    // largest Qtotal of the Stern-Volmer data
  double PhiRatioMax = 0;  // largest PhiRatio, at least 1
};

// Result bits of the masks.
inline constexpr int kMaskKorF = 1;
inline constexpr int kMaskKq1 = 2;
inline constexpr int kMaskKq2 = 4;
inline constexpr int kMaskKq22 = 8;
inline constexpr int kMaskR = 16;

}  // namespace morlan
