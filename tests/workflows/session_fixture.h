// A Session on headless views, with helpers that type a data sheet and
// the parameter panel as a user would.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/recording_views.h"
#include "workflows/session.h"

namespace morlan::test {

// One decay component as typed: amplitude and lifetime in ns.
struct Component {
  double A;
  double tauNs;
};

inline constexpr double kFitRelTol = 1e-4;  // sheet texts carry 12 digits

// Within kFitRelTol of `expected`, relatively.
inline bool NearFit(double value, double expected) {
  return std::abs(value - expected) <= kFitRelTol * std::abs(expected);
}

// The lines of an analyzer report, each ended by CR LF.
inline std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(report.substr(start, end - start));
  return lines;
}

// The text a user would type for x: up to 12 significant digits.
inline std::string Typed(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.12g", x);
  return buf;
}

inline RecordingViews::Options WithMessages(MessageBox* box) {
  RecordingViews::Options o;
  o.messages = box;
  return o;
}

struct SessionFixture {
  SessionFixture() = default;
  explicit SessionFixture(RecordingViews::Options options) : views(options) {}

  RecordingViews views;
  Session session{views.Views()};
  Worksheet& ws = session.ws;

  // Types sheet column `col`: concentration, component count, the
  // components and (when positive) Phi.
  void TypeColumn(int col, double Q, const std::vector<Component>& components, double phi = 0) {
    ws.SetCellText(1, col, Typed(Q));
    ws.SetCellText(2, col, Typed(static_cast<double>(components.size())));
    for (std::size_t j = 0; j < components.size(); ++j) {
      const int row = 2 * static_cast<int>(j) + 3;
      ws.SetCellText(row, col, Typed(components[j].A));
      ws.SetCellText(row + 1, col, Typed(components[j].tauNs));
    }
    if (phi > 0) ws.SetCellText(9, col, Typed(phi));
  }

  void TypeField(PanelField f, std::string text) { ws.panel.SetText(f, std::move(text)); }

  const std::vector<std::string>& Messages() const { return views.messages.messages; }
  std::string Result(int row, int col) const { return ws.ResultGrid.TextAt(row, col); }
  // The texts of result-table row `row`, columns 0..8.
  std::vector<std::string> ResultRow(int row) const {
    std::vector<std::string> cells;
    for (int c = 0; c < kResultCols; ++c) cells.push_back(Result(row, c));
    return cells;
  }
};

}  // namespace morlan::test
