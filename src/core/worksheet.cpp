#include "core/worksheet.h"

#include <algorithm>

#include "core/model_catalogue.h"
#include "core/version.h"

namespace morlan {

std::string StartCaption() { return kCaption; }

Panel::Panel() {
  texts_[Index(PanelField::kq1)] = "1e+7";
  texts_[Index(PanelField::kq2)] = "1e+6";
  texts_[Index(PanelField::K)] = "50";
  texts_[Index(PanelField::F)] = "0.5";
  texts_[Index(PanelField::S)] = "0.82";
  texts_[Index(PanelField::ConcProbe)] = "50e-6";
  texts_[Index(PanelField::Iteration)] = "100";
  texts_[Index(PanelField::Tolerance)] = "0.0001";
  texts_[Index(PanelField::FitRegion)] = "1e-3";
  enabled_.fill(true);
}

std::string OneLineText(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

void Panel::SetText(PanelField f, std::string text) {
  if (texts_[Index(f)] == text) return;
  texts_[Index(f)] = std::move(text);
  Notify(Change::Text, f);
}

void Panel::SetEnabled(PanelField f, bool on) {
  if (enabled_[Index(f)] == on) return;
  enabled_[Index(f)] = on;
  Notify(Change::Enabled, f);
}

void Panel::SetKq1Caption(std::string caption) {
  if (kq1Caption_ == caption) return;
  kq1Caption_ = std::move(caption);
  Notify(Change::Caption);
}

void Panel::SetModelOption(int m) {
  if (modelOption_ == m) return;
  modelOption_ = m;
  Notify(Change::Options);
}

void Panel::SetFitRegionOption(int index) {
  if (fitRegionOption_ == index) return;
  fitRegionOption_ = index;
  Notify(Change::Options);
}

void Panel::SetCheck1(int value) {
  if (check1_ == value) return;
  check1_ = value;
  Notify(Change::Checks);
}

void Panel::SetCheck2(int value) {
  if (check2_ == value) return;
  check2_ = value;
  Notify(Change::Checks);
}

void Panel::SetWindowCaption(std::string caption) {
  if (windowCaption_ == caption) return;
  windowCaption_ = std::move(caption);
  Notify(Change::WindowCaption);
}

void Panel::SetDecayAnalysisEnabled(bool on) {
  if (decayAnalysisEnabled_ == on) return;
  decayAnalysisEnabled_ = on;
  Notify(Change::Commands);
}

int Panel::AddListener(Listener listener) {
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Panel::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void Panel::Notify(Change change, PanelField field) {
  const auto listeners = listeners_;
  for (const auto& entry : listeners) entry.second(change, field);
}

Worksheet::Worksheet() {
  DecayParamMask = ModelMasks(AnalysisMethod::Decay);
  SternVolmerParamMask = ModelMasks(AnalysisMethod::SternVolmer);
  // Any change of the threshold text, typed or read from a document, asks
  // for a new Normalization.
  panel.AddListener([this](Panel::Change change, PanelField field) {
    if (change == Panel::Change::Text && field == PanelField::FitRegion) Normalized = false;
  });
}

const std::array<const char*, 10>& Worksheet::RowLabels() {
  static const std::array<const char*, 10> labels = {"",   "Qtotal/ M", "Component", "A1",    "τ1/ns",
                                                     "A2", "τ2/ns",     "A3",        "τ3/ns", "Φ"};
  return labels;
}

const std::array<const char*, kResultCols>& Worksheet::ResultHeader(int assessmentMode) {
  static const std::array<const char*, kResultCols> se = {
      "Method", "Model", "K or F", "kq1/s", "kq2/M-1s-1", "kq22/M-1s-1", "Se", "Error", "r /nm"};
  static const std::array<const char*, kResultCols> r2 = {
      "Method", "Model", "K or F", "kq1/s", "kq2/M-1s-1", "kq22/M-1s-1", "R2", "Error", "r /nm"};
  return assessmentMode != 0 ? se : r2;
}

void Worksheet::LoadMainWindow() {
  Model = 1;
  Sheet.SetCols(kSheetCols);
  Sheet.SetColWidth(0, 1000);
  ResultGrid.SetCols(kResultCols);
  static constexpr std::array<int, kResultCols> widths = {700, 500, 900, 900, 900, 900, 900, 900, 900};
  for (int c = 0; c < kResultCols; ++c) ResultGrid.SetColWidth(c, widths[static_cast<std::size_t>(c)]);
  ClearResults();
  for (int r = 1; r <= 9; ++r) SetCellText(r, 0, RowLabels()[static_cast<std::size_t>(r)]);
  const auto& header = ResultHeader(settings.AssessmentMode);
  for (int c = 0; c < kResultCols; ++c) SetResultCellText(0, c, header[static_cast<std::size_t>(c)]);
  SelectCell(1, 1);
  FitRegionMode = 2;
  Normalized = false;
  FixKq2 = 0;
  ResultCursor = 1;
  ResultRowEnd = 1;
}

void Worksheet::SelectCell(int row, int col) {
  Sheet.SetRow(row);
  Sheet.SetCol(col);
}

void Worksheet::SetCellText(int row, int col, std::string text) {
  SelectCell(row, col);
  Sheet.SetText(std::move(text));
}

std::string Worksheet::GetCellText(int row, int col) {
  SelectCell(row, col);
  return Sheet.Text();
}

void Worksheet::SetResultCellText(int row, int col, std::string text) {
  ResultGrid.SetRow(row);
  ResultGrid.SetCol(col);
  ResultGrid.SetText(std::move(text));
}

std::string Worksheet::GetResultCellText(int row, int col) {
  ResultGrid.SetRow(row);
  ResultGrid.SetCol(col);
  return ResultGrid.Text();
}

void Worksheet::AdvanceResultCursor() {
  const std::int32_t c = ResultCursor;
  ResultRowEnd = std::max(ResultRowEnd, c + 1);
  ResultCursor = c + 1 > kMaxResults ? 1 : c + 1;
}

void Worksheet::ClearResults() {
  ResultGrid.SetRedraw(false);
  for (int r = 1; r <= kMaxResults; ++r)
    for (int c = 0; c < kResultCols; ++c) SetResultCellText(r, c, "");
  ResultGrid.SetRedraw(true);
  ResultCursor = 1;
  ResultRowEnd = 1;
  for (int i = 1; i <= kMaxResults; ++i) Results[static_cast<std::size_t>(i)] = ResultRecord{};
}

std::int16_t Worksheet::DecayMask(int model) const {
  if (model < 0 || model > kModelCount) return 0;
  return DecayParamMask[static_cast<std::size_t>(model)];
}

std::int16_t Worksheet::SternVolmerMask(int model) const {
  if (model < 0 || model > kModelCount) return 0;
  return SternVolmerParamMask[static_cast<std::size_t>(model)];
}

}  // namespace morlan
