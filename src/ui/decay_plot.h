// The plot of one decay in the "Decays" window: log counts against time
// with the data as points, the instrument response, the fit as a line and
// the fit range marked; under it the weighted residuals, or their
// autocorrelation on request.
#pragma once

#include <QWidget>
#include <optional>
#include <vector>

namespace morlan {

struct DecayPlotData {
  double channelWidthNs = 1;
  std::vector<double> counts;
  std::vector<double> irf;                // scaled to the decay's peak when drawn
  std::size_t fitFirst = 0;               // channel of fitted[0]
  std::vector<double> fitted;             // the model over the fitted channels
  std::vector<double> weightedResiduals;  // over the same channels
};

class DecayPlot : public QWidget {
  Q_OBJECT

 public:
  explicit DecayPlot(QWidget* parent = nullptr);
  void SetData(std::optional<DecayPlotData> plotted);
  // The residual panel shows their autocorrelation (lag 0 .. n/2) instead.
  void ShowAutocorrelation(bool on);
  const std::optional<DecayPlotData>& Data() const { return data_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<DecayPlotData> data_;
  bool autocorrelation_ = false;
};

// r_k = Σ e_i e_(i+k) / Σ e_i², k = 0 .. n/2.
std::vector<double> ResidualAutocorrelation(const std::vector<double>& e);

}  // namespace morlan
