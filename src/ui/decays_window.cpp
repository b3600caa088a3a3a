/*
 * Shows the session's raw decays and lets the user load, fit, remove and export them. The decays,
 * responses and fits live in the session; Refresh rebuilds the table from them and ShowCurve the
 * plot of the current row. Settings typed in the boxes reach the session through TakeSettings,
 * which Fit and "Write to sheet" call before their command. Attach supplies the session and fills
 * the boxes from it; without one the commands do nothing. ExportDecayPlot stands apart from the
 * window: it makes the whole file in memory before writing it.
 */
#include "ui/decays_window.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "ui/decay_plot.h"
#include "ui/surface/figure_export.h"
#include "workflows/session.h"

namespace morlan {
namespace {

// Refresh fills these columns by number, and the itemChanged handler takes column 1 for the
// concentration, so a new or moved column means changes in both places.
const QStringList kColumns = {
    QStringLiteral("Curve"),      QStringLiteral("Qtotal/ M"),    QString::fromUtf8("τ/ns (± s.e.)"),
    QStringLiteral("A (± s.e.)"), QStringLiteral("Fractions"),    QStringLiteral("Shift/ns"),
    QStringLiteral("Background"), QStringLiteral("Deviance/dof"), QString::fromUtf8("Pearson χ²/dof"),
    QStringLiteral("Warnings")};

QString Number(double v) { return QString::number(v, 'g', 5); }
QString WithError(double v, const std::optional<double>& e) {
  return e ? Number(v) + QString::fromUtf8(" ± ") + QString::number(*e, 'g', 2) : Number(v);
}
// The list of errors may be shorter than the values, or empty as for the fractions; a value
// without an error stands alone. {3.2149, 0.51} with the single error 0.045 gives "3.2149 ± 0.045;
// 0.51".
QString Values(const std::vector<double>& v, const std::vector<std::optional<double>>& e) {
  QStringList parts;
  for (std::size_t i = 0; i < v.size(); ++i) parts << WithError(v[i], i < e.size() ? e[i] : std::nullopt);
  return parts.join(QStringLiteral("; "));
}
QString Optional(const std::optional<double>& v) { return v ? Number(*v) : QStringLiteral("-"); }

// A setting typed in a box: a number with "." (or this locale's point);
// empty or not a number gives none.
std::optional<double> Typed(const QLineEdit* box) {
  bool ok = false;
  const double v = QLocale::c().toDouble(box->text().trimmed(), &ok);
  // The conversion also accepts "inf" and "nan", which are no use as a setting, hence the test for
  // a finite number.
  if (ok && std::isfinite(v)) return v;
  return std::nullopt;
}

// The way back for Attach: no value gives an empty box, which the other Typed reads as none again.
QString Typed(const std::optional<double>& v) { return v ? QString::number(*v, 'g', 12) : QString(); }

constexpr char kPlotExportFilter[] =
    "PNG image (*.png) |*.png|SVG drawing (*.svg) |*.svg|PDF document (*.pdf) |*.pdf|CSV table (*.csv) "
    "|*.csv";

// One line per channel, with empty cells where there is no response, fit or residual. The time is
// the start of the channel, whereas the plot draws its points at the middle. 17 digits are enough
// to read back the same doubles.
QByteArray PlotCsv(const DecayPlotData& d) {
  QByteArray out = "time_ns,counts,irf,fit,weighted_residual\r\n";
  for (std::size_t k = 0; k < d.counts.size(); ++k) {
    // The first test must come first: the subtraction is unsigned and would wrap to a huge number
    // below fitFirst. With fitFirst 20 and 100 fitted values, channels 20 to 119 count as fitted.
    const bool fitted = k >= d.fitFirst && k - d.fitFirst < d.fitted.size();
    const bool residual = fitted && k - d.fitFirst < d.weightedResiduals.size();
    out += QByteArray::number(static_cast<double>(k) * d.channelWidthNs, 'g', 17) + ',' +
           QByteArray::number(d.counts[k], 'g', 17) + ',' +
           (k < d.irf.size() ? QByteArray::number(d.irf[k], 'g', 17) : QByteArray()) + ',' +
           (fitted ? QByteArray::number(d.fitted[k - d.fitFirst], 'g', 17) : QByteArray()) + ',' +
           (residual ? QByteArray::number(d.weightedResiduals[k - d.fitFirst], 'g', 17) : QByteArray()) +
           "\r\n";
  }
  return out;
}

}  // namespace

// The ending of the name, in either case, chooses the format. Each branch only fills `bytes`, so a
// plot that can't be drawn or an unknown ending returns before the file is touched. `failure` may
// be null.
bool ExportDecayPlot(DecayPlot& plot, const std::string& path, std::string* failure) {
  const QString lower = QString::fromStdString(path).toLower();
  QByteArray bytes;
  if (lower.endsWith(QStringLiteral(".csv"))) {
    if (!plot.Data()) {
      if (failure) *failure = "there is no decay to export";
      return false;
    }
    bytes = PlotCsv(*plot.Data());
  } else if (lower.endsWith(QStringLiteral(".png"))) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    plot.grab().save(&buffer, "PNG");
  } else if (lower.endsWith(QStringLiteral(".svg"))) {
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(plot.size());
    svg.setViewBox(QRect(QPoint(0, 0), plot.size()));
    svg.setTitle(QStringLiteral("Decays"));
    // Declared last in its block, so it is destroyed first, while the generator and the buffer
    // still exist; that finishes the drawing before `bytes` is tested and written. The PDF branch
    // depends on the same order.
    QPainter painter(&svg);
    plot.render(&painter);
  } else if (lower.endsWith(QStringLiteral(".pdf"))) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setTitle(QStringLiteral("Decays"));
    // The page is as many points wide and high as the widget has pixels. With no margins and 72
    // dots per inch, one pixel is one point and the plot fills the page.
    pdf.setPageSize(QPageSize(QSizeF(plot.width(), plot.height()), QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(72);
    QPainter painter(&pdf);
    plot.render(&painter);
  } else {
    if (failure) *failure = "the name ends in none of .png, .svg, .pdf and .csv";
    return false;
  }
  if (bytes.isEmpty()) {
    if (failure) *failure = "the plot could not be drawn";
    return false;
  }
  return WriteFileAtomically(path, bytes, failure);
}

DecaysWindow::DecaysWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Decays"));
  auto* layout = new QVBoxLayout(this);

  auto* files = new QHBoxLayout;
  // Each button is found by its caption (its object name); the text adds
  // its access key.
  const auto addButton = [this](QBoxLayout* to, const char* caption, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromUtf8(caption));
    to->addWidget(b);
  };
  addButton(files, "Add decays...", "&Add decays...");
  addButton(files, "IRF...", "&IRF...");
  addButton(files, "IRF of this curve...", "IRF of this &curve...");
  addButton(files, "Use as IRF", "&Use as IRF");
  addButton(files, "Remove", "&Remove");
  irfLabel_ = new QLabel(QStringLiteral("IRF: none"), this);
  files->addWidget(irfLabel_, 1);
  layout->addLayout(files);

  auto* settings = new QGridLayout;
  width_ = new QLineEdit(this);
  width_->setPlaceholderText(QStringLiteral("the files'"));
  rate_ = new QLineEdit(this);
  rate_->setPlaceholderText(QStringLiteral("the files' (none: one pulse)"));
  exponentials_ = new QSpinBox(this);
  exponentials_->setRange(1, 3);
  from_ = new QLineEdit(this);
  to_ = new QLineEdit(this);
  from_->setPlaceholderText(QStringLiteral("all"));
  to_->setPlaceholderText(QStringLiteral("all"));
  estimator_ = new QComboBox(this);
  // The entries must keep the order of DecayEstimator's values: Attach and TakeSettings convert
  // between the index and the enum by a cast.
  estimator_->addItem(QStringLiteral("Poisson maximum likelihood"));
  estimator_->addItem(QString::fromUtf8("Pearson χ²"));
  estimator_->addItem(QStringLiteral("Neyman (to compare with other programs)"));
  settings->addWidget(new QLabel(QStringLiteral("Channel width/ ns"), this), 0, 0);
  settings->addWidget(width_, 0, 1);
  settings->addWidget(new QLabel(QStringLiteral("Repetition rate/ MHz"), this), 0, 2);
  settings->addWidget(rate_, 0, 3);
  settings->addWidget(new QLabel(QStringLiteral("Exponentials"), this), 0, 4);
  settings->addWidget(exponentials_, 0, 5);
  settings->addWidget(new QLabel(QStringLiteral("Fit range/ ns"), this), 1, 0);
  auto* range = new QHBoxLayout;
  range->addWidget(from_);
  range->addWidget(new QLabel(QString::fromUtf8("–"), this));
  range->addWidget(to_);
  settings->addLayout(range, 1, 1);
  settings->addWidget(new QLabel(QStringLiteral("Estimator"), this), 1, 2);
  settings->addWidget(estimator_, 1, 3, 1, 3);
  layout->addLayout(settings);

  table_ = new QTableWidget(0, static_cast<int>(kColumns.size()), this);
  table_->setHorizontalHeaderLabels(kColumns);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_, 2);

  plot_ = new DecayPlot(this);
  layout->addWidget(plot_, 5);

  auto* commands = new QHBoxLayout;
  autocorrelation_ = new QCheckBox(QStringLiteral("Au&tocorrelation of the residuals"), this);
  commands->addWidget(autocorrelation_);
  progress_ = new QProgressBar(this);
  // A range of 0 to 0 would make the bar show a busy animation while nothing runs.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  commands->addWidget(progress_, 1);
  addButton(commands, "Export...", "&Export...");
  addButton(commands, "STOP", "&STOP");
  addButton(commands, "Fit", "&Fit");
  addButton(commands, "Fit all", "Fit a&ll");
  addButton(commands, "Write to sheet", "&Write to sheet");
  layout->addLayout(commands);
  // Found by its object name, so it has to follow the addButton call that creates it.
  stop_ = button(QStringLiteral("STOP"));
  stop_->setEnabled(false);

  connect(button(QStringLiteral("Add decays...")), &QPushButton::clicked, this, [this] {
    if (!session_) return;
    if (const auto path = session_->views.files.AskOpen(kDecayFileFilter)) AddFile(*path, false);
  });
  connect(button(QStringLiteral("IRF...")), &QPushButton::clicked, this, [this] {
    if (!session_) return;
    if (const auto path = session_->views.files.AskOpen(kDecayFileFilter)) AddFile(*path, true);
  });
  connect(button(QStringLiteral("IRF of this curve...")), &QPushButton::clicked, this, [this] {
    if (!session_ || table_->currentRow() < 0) return;
    if (const auto path = session_->views.files.AskOpen(kDecayFileFilter)) AddFile(*path, true, true);
  });
  connect(button(QStringLiteral("Use as IRF")), &QPushButton::clicked, this, [this] {
    const int row = table_->currentRow();
    if (!session_ || row < 0 || static_cast<std::size_t>(row) >= session_->decays.decays.size()) return;
    RawDecays& raw = session_->decays;
    // The chosen curve replaces the earlier responses and is copied before it leaves the decays.
    // Both lists of fits are emptied, because those fits were made without this response and their
    // places no longer match the rows.
    raw.irfs = {raw.decays[static_cast<std::size_t>(row)].curve};
    raw.decays.erase(raw.decays.begin() + row);
    raw.fits.clear();
    raw.lastFits.clear();
    Refresh();
  });
  connect(button(QStringLiteral("Remove")), &QPushButton::clicked, this, [this] {
    const int row = table_->currentRow();
    if (!session_ || row < 0 || static_cast<std::size_t>(row) >= session_->decays.decays.size()) return;
    RawDecays& raw = session_->decays;
    const auto i = static_cast<std::size_t>(row);
    // Decays, fits, last fits and, if there are several, responses belong together by index, so
    // the same place is taken out of each; otherwise the following curves would show their
    // neighbour's fit. The fit lists can be shorter than the decays, hence the tests. A single
    // response is kept whichever curve is removed.
    raw.decays.erase(raw.decays.begin() + row);
    if (i < raw.fits.size()) raw.fits.erase(raw.fits.begin() + row);
    if (i < raw.lastFits.size()) raw.lastFits.erase(raw.lastFits.begin() + row);
    if (raw.irfs.size() > 1 && i < raw.irfs.size()) raw.irfs.erase(raw.irfs.begin() + row);
    Refresh();
  });
  connect(button(QStringLiteral("Export...")), &QPushButton::clicked, this, [this] {
    if (!session_) return;
    const auto path = session_->views.files.AskSave(kPlotExportFilter);
    std::string failure;
    // A cancelled dialog gives no path, and then nothing is written or reported.
    if (path && !ExportDecayPlot(*plot_, *path, &failure))
      session_->views.messages.Show("The plot \"" + *path + "\" was not saved: " + failure + ".");
  });
  connect(button(QStringLiteral("Fit")), &QPushButton::clicked, this, [this] { Fit(false); });
  connect(button(QStringLiteral("Fit all")), &QPushButton::clicked, this, [this] { Fit(true); });
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (session_) session_->cmdStopDecayFits_Click();
  });
  connect(button(QStringLiteral("Write to sheet")), &QPushButton::clicked, this, [this] {
    if (!session_) return;
    // Taken over first, so that the command sees what is in the boxes now.
    TakeSettings();
    const auto write = [this] { session_->cmdWriteToSheet_Click(); };
    if (runCommand_)
      runCommand_(write);
    else
      write();
  });
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) { ShowCurve(row); });
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Refresh sets items itself, and each one raises this signal; without filling_ it would call
    // itself again from here.
    if (filling_ || !session_ || item->column() != 1) return;
    const auto i = static_cast<std::size_t>(item->row());
    if (i >= session_->decays.decays.size()) return;
    bool ok = false;
    const double c = QLocale::c().toDouble(item->text().trimmed(), &ok);
    // Text that is not a finite number of zero or more is not stored, and the Refresh below puts
    // the old value back in the cell. Refresh also deletes `item`, so don't use it after that
    // call.
    if (ok && std::isfinite(c) && c >= 0) SetDecayConcentration(session_->decays, i, c);
    Refresh();
  });
  connect(autocorrelation_, &QCheckBox::toggled, plot_, &DecayPlot::ShowAutocorrelation);
  resize(1100, 820);
}

// The previous session loses its progress callback first, so that it no longer calls into this
// window. A null session detaches the window, and Refresh then empties the table and the plot.
void DecaysWindow::Attach(Session* session, std::function<void(const std::function<void()>&)> runCommand) {
  if (session_) session_->decayFitProgress = nullptr;
  session_ = session;
  runCommand_ = std::move(runCommand);
  if (session_)
    session_->decayFitProgress = [this](std::size_t curve, std::size_t total) {
      progress_->setRange(0, static_cast<int>(total));
      progress_->setValue(static_cast<int>(curve));
    };
  if (session_) {
    const RawDecays& raw = session_->decays;
    width_->setText(Typed(raw.channelWidthNs));
    rate_->setText(Typed(raw.repetitionRateMHz));
    exponentials_->setValue(raw.exponentials);
    from_->setText(raw.fitRangeNs ? Typed(raw.fitRangeNs->first) : QString());
    to_->setText(raw.fitRangeNs ? Typed(raw.fitRangeNs->second) : QString());
    estimator_->setCurrentIndex(static_cast<int>(raw.estimator));
  }
  Refresh();
}

QPushButton* DecaysWindow::button(const QString& caption) const { return findChild<QPushButton*>(caption); }

// The selected row matters only with forSelected, when the file is meant for that curve alone;
// with no row selected the file is added as if forSelected were false. A refusal is shown as a
// message and gives false.
bool DecaysWindow::AddFile(const std::string& path, bool asIrf, bool forSelected) {
  if (!session_) return false;
  const int row = table_->currentRow();
  const std::optional<std::size_t> decay =
      forSelected && row >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(row)) : std::nullopt;
  if (const auto refusal = AddDecayFile(session_->decays, path, asIrf, decay)) {
    session_->views.messages.Show(*refusal);
    return false;
  }
  Refresh();
  return true;
}

void DecaysWindow::TakeSettings() {
  if (!session_) return;
  RawDecays& raw = session_->decays;
  raw.channelWidthNs = Typed(width_);
  // A width or rate of zero or less counts as not given, like an empty box.
  if (raw.channelWidthNs && !(*raw.channelWidthNs > 0)) raw.channelWidthNs.reset();
  raw.repetitionRateMHz = Typed(rate_);
  if (raw.repetitionRateMHz && !(*raw.repetitionRateMHz > 0)) raw.repetitionRateMHz.reset();
  raw.exponentials = exponentials_->value();
  const auto from = Typed(from_), to = Typed(to_);
  // The range needs both ends in ascending order. With one end missing, or with 5 and 2, there is
  // no range, which the boxes call "all".
  raw.fitRangeNs.reset();
  if (from && to && *from < *to) raw.fitRangeNs = std::make_pair(*from, *to);
  raw.estimator = static_cast<DecayEstimator>(estimator_->currentIndex());
}

void DecaysWindow::Fit(bool all) {
  if (!session_) return;
  TakeSettings();
  // Remembered because Refresh rebuilds the table; with no row selected the first curve is meant.
  const int row = std::max(table_->currentRow(), 0);
  // STOP is enabled for the length of the command alone, which returns when the fitting has ended
  // or been stopped.
  stop_->setEnabled(true);
  if (all)
    session_->cmdFitDecays_Click();
  else
    session_->cmdFitDecay_Click(static_cast<std::size_t>(row));
  stop_->setEnabled(false);
  progress_->setValue(progress_->maximum());
  Refresh();
  // If no row was selected before, Refresh selects none either; this puts the fitted curve in the
  // plot.
  table_->setCurrentCell(row, 0);
  ShowCurve(row);
}

// Rebuilds the table from the session, keeping the current row by its number. filling_ covers the
// whole rebuild, so the new cells are not taken for the user's typing.
void DecaysWindow::Refresh() {
  filling_ = true;
  const int current = table_->currentRow();
  table_->setRowCount(0);
  if (session_) {
    const RawDecays& raw = session_->decays;
    QStringList irfs;
    for (const DecayCurve& c : raw.irfs) irfs << QString::fromStdString(c.name);
    irfLabel_->setText(QStringLiteral("IRF: ") +
                       (irfs.isEmpty() ? QStringLiteral("none") : irfs.join(QStringLiteral(", "))));
    table_->setRowCount(static_cast<int>(raw.decays.size()));
    for (std::size_t i = 0; i < raw.decays.size(); ++i) {
      const int r = static_cast<int>(i);
      const auto set = [&](int c, const QString& text, bool editable = false) {
        auto* item = new QTableWidgetItem(text);
        if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        table_->setItem(r, c, item);
      };
      // The file's name without its folder; the tooltip has the whole.
      const std::string& name = raw.decays[i].curve.name;
      set(0, QString::fromStdString(name.substr(name.rfind('/') + 1)));
      const DecayCurve* irf = IrfFor(raw, i);
      table_->item(r, 0)->setToolTip(QString::fromStdString(name + (irf ? "\nIRF: " + irf->name : "")));
      set(1, QString::number(raw.decays[i].concentration, 'g', 12), true);
      // The list of fits may be shorter than the decays or hold an empty place for a curve; such a
      // row shows only its name and concentration.
      const DecayFitRecord* f = i < raw.fits.size() && raw.fits[i] ? &*raw.fits[i] : nullptr;
      // Cells without an item would be editable by Qt's default, so blank read-only ones are set
      // even where there is no fit.
      for (int c = 2; c < static_cast<int>(kColumns.size()); ++c) set(c, QString());
      if (!f) continue;
      set(2, Values(f->lifetimesNs, f->stderrs.lifetimesNs));
      set(3, Values(f->amplitudes, f->stderrs.amplitudes));
      set(4, Values(f->fractions, {}));
      set(5, WithError(f->shiftNs, f->stderrs.shiftNs));
      set(6, WithError(f->background, f->stderrs.background));
      set(7, Optional(f->devianceDof));
      set(8, Optional(f->pearsonChi2r));
      QStringList warnings;
      for (const std::string& w : f->warnings) warnings << QString::fromStdString(w);
      set(9, warnings.join(QStringLiteral(" ")));
    }
  }
  table_->resizeColumnsToContents();
  filling_ = false;
  // Called after filling_ is cleared, so the table is complete when others hear of the change.
  if (session_ && onDecaysChanged) onDecaysChanged();
  // Emptying the table dropped the current row. If its number no longer exists, currentRow() is -1
  // and ShowCurve clears the plot.
  if (current >= 0 && current < table_->rowCount()) table_->setCurrentCell(current, 0);
  ShowCurve(table_->currentRow());
}

void DecaysWindow::ShowWindow() {
  Refresh();
  ops_.Show();
  activateWindow();
}

// Copies what the plot needs for one row; a row outside the decays clears it.
void DecaysWindow::ShowCurve(int row) {
  if (!session_ || row < 0 || static_cast<std::size_t>(row) >= session_->decays.decays.size()) {
    plot_->SetData(std::nullopt);
    return;
  }
  const RawDecays& raw = session_->decays;
  const auto i = static_cast<std::size_t>(row);
  DecayPlotData d;
  // With no width known each channel counts as 1, so the time axis then shows channel numbers.
  d.channelWidthNs = ChannelWidthFor(raw, i).value_or(1);
  d.counts = raw.decays[i].curve.counts;
  if (const DecayCurve* irf = IrfFor(raw, i)) d.irf = irf->counts;
  // The curves come from lastFits, while the table's numbers come from fits; a decay without an
  // entry here is drawn without a fit line or residuals.
  if (i < raw.lastFits.size() && raw.lastFits[i]) {
    const ReconvolutionResult& r = *raw.lastFits[i];
    d.fitFirst = r.range.first;
    d.fitted = r.fitted;
    d.weightedResiduals = r.weightedResiduals;
  }
  plot_->SetData(std::move(d));
}

}  // namespace morlan
