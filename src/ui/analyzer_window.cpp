#include "ui/analyzer_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QString>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "workflows/statistics_text.h"

namespace morlan {

namespace {

constexpr int kMargin = 120;  // twips around and between controls
constexpr int kButtonWidth = 1095;
constexpr int kButtonHeight = 375;
constexpr int kBarHeight = 255;
constexpr int kLabelHeight = 255;
constexpr int kMinReportHeight = 600;

}  // namespace

AnalyzerWindow::AnalyzerWindow(Kind kind, QWidget* parent)
    : QWidget(parent, Qt::Window), kind_(kind), ops_(this) {
  const bool decay = kind == Kind::DecayCurve;
  setWindowTitle(decay ? QStringLiteral("DecayCurveAnalyzer") : QStringLiteral("Stern-Volmer Analyzer"));

  if (!decay) {
    lblModel_ = new QLabel(this);
    lblModel_->setObjectName(QStringLiteral("lblModel"));
  }
  txtResults_ = new QPlainTextEdit(this);
  txtResults_->setObjectName(QStringLiteral("txtResults"));
  txtResults_->setReadOnly(true);
  txtResults_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Labels and values are separated by a tab; one stop past the longest
  // label ("kq22 :") keeps the values in a column.
  txtResults_->setTabStopDistance(txtResults_->fontMetrics().horizontalAdvance(QStringLiteral("kq22 :  ")));

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->setTextVisible(false);
  bar_ = QtProgressBar(progress_);
  progress_->setValue(0);

  cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    if (onOk_) onOk_();
  });
  cmdSTOP_ = new QPushButton(QStringLiteral("&STOP"), this);
  cmdSTOP_->setObjectName(QStringLiteral("cmdSTOP"));
  connect(cmdSTOP_, &QPushButton::clicked, this, [this] {
    if (onStop_) onStop_();
  });
  cmdSTOP_->setEnabled(false);
  ops_.KeepSizeOnceShown();

  BuildStatisticsPanel();

  const int buttons = 2;
  const int top = decay ? 0 : kLabelHeight + kMargin;
  setMinimumSize(TwipsToPixels(buttons * kButtonWidth + (buttons + 1) * kMargin, this),
                 TwipsToPixels(top + kMinReportHeight + kBarHeight + kButtonHeight + 4 * kMargin, this));
  resize(TwipsToPixels(kAnalyzerWidth, this), TwipsToPixels(kAnalyzerHeight, this));
  LayOut();
}

AnalyzerWindow::~AnalyzerWindow() = default;

void AnalyzerWindow::BuildStatisticsPanel() {
  statsPanel_ = new QWidget(this);
  statsPanel_->setObjectName(QStringLiteral("statisticsPanel"));
  auto* layout = new QVBoxLayout(statsPanel_);
  layout->setContentsMargins(0, 0, 0, 0);
  statsTable_ = new QTableWidget(0, 4, statsPanel_);
  statsTable_->setObjectName(QStringLiteral("statisticsTable"));
  statsTable_->setHorizontalHeaderLabels({QStringLiteral("constant"), QStringLiteral("value"),
                                          QStringLiteral("standard error"), QStringLiteral("95 % interval")});
  statsTable_->verticalHeader()->hide();
  statsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  statsTable_->setSelectionMode(QAbstractItemView::NoSelection);
  statsTable_->horizontalHeader()->setStretchLastSection(true);
  statsTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  statsTable_->setWordWrap(false);
  statsTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  layout->addWidget(statsTable_);
  statsSummary_ = new QLabel(statsPanel_);
  statsSummary_->setObjectName(QStringLiteral("statisticsSummary"));
  statsSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(statsSummary_);
  // The warnings stand out above the report, where the eye starts: dark
  // red on pale yellow, with the way out beside them.
  band_ = new QWidget(this);
  band_->setObjectName(QStringLiteral("warningBand"));
  band_->setAttribute(Qt::WA_StyledBackground);
  band_->setStyleSheet(QStringLiteral("#warningBand { background: #fff2cc; border: 1px solid #e0b000; }"));
  statsWarnings_ = new QLabel(band_);
  statsWarnings_->setObjectName(QStringLiteral("statisticsWarnings"));
  statsWarnings_->setWordWrap(true);
  statsWarnings_->setStyleSheet(QStringLiteral("QLabel { color: #9c0006; }"));
  cmdRefit_ = new QPushButton(QStringLiteral("Estimate and fit a&gain"), band_);
  cmdRefit_->setObjectName(QStringLiteral("cmdRefit"));
  cmdRefit_->setAutoDefault(false);
  cmdRefit_->setToolTip(
      QStringLiteral("Estimate Initial Parameters, then the same analysis with the damped solver"));
  connect(cmdRefit_, &QPushButton::clicked, this, [this] {
    if (onRefit_) onRefit_();
  });
  band_->hide();
  statsNotes_ = new QLabel(statsPanel_);
  statsNotes_->setObjectName(QStringLiteral("statisticsNotes"));
  statsNotes_->setWordWrap(true);
  layout->addWidget(statsNotes_);
  cmdProfile_ = new QPushButton(QStringLiteral("&Profile intervals"), statsPanel_);
  cmdProfile_->setObjectName(QStringLiteral("cmdProfile"));
  cmdProfile_->setAutoDefault(false);
  connect(cmdProfile_, &QPushButton::clicked, this, [this] {
    if (onProfile_) onProfile_();
  });
  cmdCopy_ = new QPushButton(QStringLiteral("&Copy parameters"), statsPanel_);
  cmdCopy_->setObjectName(QStringLiteral("cmdCopyParameters"));
  cmdCopy_->setAutoDefault(false);
  connect(cmdCopy_, &QPushButton::clicked, this, [this] {
    if (onCopy_) onCopy_();
  });
  cmdSave_ = new QPushButton(QStringLiteral("Save &report..."), statsPanel_);
  cmdSave_->setObjectName(QStringLiteral("cmdSaveReport"));
  cmdSave_->setAutoDefault(false);
  connect(cmdSave_, &QPushButton::clicked, this, [this] {
    if (onSave_) onSave_();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdProfile_);
  buttons->addWidget(cmdCopy_);
  buttons->addWidget(cmdSave_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  statsPanel_->hide();
}

int AnalyzerWindow::BandHeight() const {
  if (band_->isHidden()) return 0;
  const int pad = TwipsToPixels(kMargin, this) / 2;
  const int textWidth =
      std::max(width() - 2 * TwipsToPixels(kMargin, this) - cmdRefit_->sizeHint().width() - 3 * pad, 40);
  return std::max(statsWarnings_->heightForWidth(textWidth), cmdRefit_->sizeHint().height()) + 2 * pad;
}

int AnalyzerWindow::PanelHeight() const {
  const int rows = statsTable_->rowCount();
  const int table = statsTable_->horizontalHeader()->height() +
                    rows * statsTable_->verticalHeader()->defaultSectionSize() +
                    2 * statsTable_->frameWidth() + statsTable_->horizontalScrollBar()->sizeHint().height();
  statsTable_->setFixedHeight(table);
  return statsPanel_->layout()->sizeHint().height() + TwipsToPixels(kMargin, this);
}

void AnalyzerWindow::SetStatistics(const FitStatistics* st) {
  reportChanged_ = false;
  if (!st) {
    if (extendedHeight_ >= 0 && height() == extendedHeight_) resize(width(), height() - panelExtra_);
    if (extendedWidth_ >= 0 && width() == extendedWidth_) resize(width() - widthExtra_, height());
    extendedHeight_ = extendedWidth_ = -1;
    statsPanel_->hide();
    band_->hide();
    LayOut();
    return;
  }
  const bool profiled = std::any_of(st->parameters.begin(), st->parameters.end(),
                                    [](const ParameterStatistics& p) { return p.profile.has_value(); });
  statsTable_->setColumnCount(profiled ? 5 : 4);
  if (profiled) statsTable_->setHorizontalHeaderItem(4, new QTableWidgetItem(QStringLiteral("profile 95 %")));
  statsTable_->setRowCount(static_cast<int>(st->parameters.size()));
  for (int r = 0; r < statsTable_->rowCount(); ++r) {
    const ParameterStatistics& p = st->parameters[static_cast<std::size_t>(r)];
    const int digits = ValueDigits(p);
    const QString interval =
        p.ciLow && p.ciHigh
            ? QString::fromStdString(StatisticText(p.ciLow, digits) + " – " + StatisticText(p.ciHigh, digits))
            : QString::fromStdString(StatisticText(std::nullopt));
    const QString cells[] = {QString::fromStdString(p.name),
                             QString::fromStdString(StatisticText(p.value, digits)),
                             QString::fromStdString(StatisticText(p.standardError)), interval,
                             p.profile ? QString::fromStdString(ProfileText(*p.profile, digits)) : QString()};
    for (int c = 0; c < statsTable_->columnCount(); ++c)
      statsTable_->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  statsTable_->resizeColumnsToContents();
  const std::vector<std::string> lines = SummaryLines(*st);
  QString summary;
  for (std::size_t i = 0; i < lines.size(); ++i)
    summary += QString::fromStdString(lines[i]) + (i + 1 == lines.size() ? "" : (i % 2 ? "\n" : "    "));
  statsSummary_->setText(summary);
  QString warnings;
  for (const std::string& w : st->warnings)
    warnings += (warnings.isEmpty() ? "" : "\n") + QString::fromStdString(w);
  statsWarnings_->setText(warnings);
  QString notes;
  for (const std::string& n : st->notes) notes += (notes.isEmpty() ? "" : "\n") + QString::fromStdString(n);
  statsNotes_->setText(notes);
  statsNotes_->setVisible(!notes.isEmpty());
  band_->setVisible(!warnings.isEmpty());
  cmdProfile_->setEnabled(!profiled);

  // A window the panel made taller before grows from its earlier height;
  // one placed since (SetSize) grows from where it was placed.
  const int base = extendedHeight_ >= 0 && height() == extendedHeight_ ? height() - panelExtra_ : height();
  const int baseWidth = extendedWidth_ >= 0 && width() == extendedWidth_ ? width() - widthExtra_ : width();
  statsPanel_->show();
  panelExtra_ = PanelHeight() + BandHeight() + (band_->isHidden() ? 0 : TwipsToPixels(kMargin, this));
  // Wide enough for the table's columns (measured once shown, with the
  // style's margins), and for the summary lines.
  statsTable_->resizeColumnsToContents();
  int tableWidth = 2 * statsTable_->frameWidth() + statsTable_->fontMetrics().averageCharWidth() * 4;
  for (int c = 0; c < statsTable_->columnCount(); ++c) tableWidth += statsTable_->columnWidth(c);
  const int buttonsWidth = cmdProfile_->sizeHint().width() + cmdCopy_->sizeHint().width() +
                           cmdSave_->sizeHint().width() + 2 * statsPanel_->layout()->spacing();
  const int needed = std::max({tableWidth, statsSummary_->sizeHint().width(), buttonsWidth}) +
                     2 * TwipsToPixels(kMargin, this);
  widthExtra_ = std::max(0, needed - baseWidth);
  resize(baseWidth + widthExtra_, base + panelExtra_);
  extendedHeight_ = height();
  extendedWidth_ = width();
  LayOut();
  if (isVisible()) ops_.KeepOnScreen();
}

void AnalyzerWindow::SetReportText(const std::string& text) {
  if (!statsPanel_->isHidden() || extendedHeight_ >= 0) SetStatistics(nullptr);
  reportChanged_ = true;
  report_ = text;
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  txtResults_->setPlainText(shown);
  FitReport();
}

void AnalyzerWindow::FitReport() {
  LayOut();
  const QFontMetrics metrics(txtResults_->font());
  int lines = 0, widest = 0;
  for (const QString& line : txtResults_->toPlainText().split(QLatin1Char('\n'))) {
    ++lines;
    widest = std::max(widest, metrics.horizontalAdvance(line.isEmpty() ? QStringLiteral(" ") : line));
  }
  // The tab after each label reaches the tab stop at most.
  widest += static_cast<int>(txtResults_->tabStopDistance());
  const int chrome =
      2 * (txtResults_->frameWidth() + static_cast<int>(txtResults_->document()->documentMargin())) +
      metrics.averageCharWidth();
  const int needH = lines * metrics.lineSpacing() + chrome - txtResults_->height();
  const int needW = widest + chrome - txtResults_->width();
  if (needH <= 0 && needW <= 0) return;
  QRect room(0, 0, 1 << 14, 1 << 14);
  if (const QScreen* s = screen()) room = s->availableGeometry();
  const QSize frame = frameGeometry().size() - size();
  const int w = std::min(width() + std::max(needW, 0), room.width() - frame.width());
  const int h = std::min(height() + std::max(needH, 0), room.height() - frame.height());
  resize(std::max(w, width()), std::max(h, height()));
  LayOut();
  if (isVisible()) ops_.KeepOnScreen();
}

void AnalyzerWindow::SetFitRunning(bool running) {
  cmdSTOP_->setEnabled(running);
  bar_.ShowShare(running ? 0 : 1);
  if (QWindow* own = windowHandle(); own && owner_ && owner_->windowHandle())
    own->setTransientParent(running ? owner_->windowHandle() : nullptr);
  if (running && isVisible()) raise();
}

void AnalyzerWindow::SetModelLabel(const std::string& text) {
  if (lblModel_) lblModel_->setText(QString::fromStdString(text));
}

void AnalyzerWindow::SetOkEnabled(bool enabled) { cmdOK_->setEnabled(enabled); }

bool AnalyzerWindow::OkEnabled() const { return cmdOK_->isEnabled(); }

void AnalyzerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void AnalyzerWindow::Clear() {
  SetReportText({});
  SetModelLabel({});
  SetStatistics(nullptr);
  bar_.ShowShare(0);
}

void AnalyzerWindow::keyPressEvent(QKeyEvent* event) {
  // Enter presses OK, the window's default button; so does Escape, which
  // closes the window as OK does once no fit runs.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if ((enter || event->key() == Qt::Key_Escape) && cmdOK_->isEnabled()) {
    cmdOK_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AnalyzerWindow::closeEvent(QCloseEvent* event) {
  // The title bar's close stands for OK, which a running fit has disabled.
  event->ignore();
  if (!cmdOK_->isEnabled()) return;
  if (onOk_)
    onOk_();
  else
    hide();
}

void AnalyzerWindow::LayOut() {
  auto px = [this](int twips) { return TwipsToPixels(twips, this); };
  const int w = width();
  const int h = height();
  const int margin = px(kMargin);
  const int buttonW = px(kButtonWidth);
  const int buttonH = px(kButtonHeight);

  const int buttonTop = h - margin - buttonH;
  cmdOK_->setGeometry(w - margin - buttonW, buttonTop, buttonW, buttonH);
  cmdSTOP_->setGeometry(w - 2 * (margin + buttonW), buttonTop, buttonW, buttonH);

  const int barTop = buttonTop - margin - px(kBarHeight);
  progress_->setGeometry(margin, barTop, w - 2 * margin, px(kBarHeight));

  int panelHeight = 0;
  if (!statsPanel_->isHidden()) {
    panelHeight = std::min(PanelHeight(), std::max(barTop - 2 * margin - px(kMinReportHeight), 0));
    statsPanel_->setGeometry(margin, barTop - panelHeight, w - 2 * margin, std::max(panelHeight - margin, 1));
  }

  int reportTop = margin;
  if (lblModel_) {
    lblModel_->setGeometry(margin, margin, w - 2 * margin, px(kLabelHeight));
    reportTop += px(kLabelHeight) + margin;
  }
  if (!band_->isHidden()) {
    const int bandHeight = BandHeight();
    const int pad = margin / 2;
    const int buttonWidth = cmdRefit_->sizeHint().width();
    band_->setGeometry(margin, reportTop, w - 2 * margin, bandHeight);
    statsWarnings_->setGeometry(pad, pad, std::max(w - 2 * margin - buttonWidth - 3 * pad, 1),
                                bandHeight - 2 * pad);
    cmdRefit_->setGeometry(w - 2 * margin - pad - buttonWidth,
                           (bandHeight - cmdRefit_->sizeHint().height()) / 2, buttonWidth,
                           cmdRefit_->sizeHint().height());
    reportTop += bandHeight + margin;
  }
  txtResults_->setGeometry(margin, reportTop, w - 2 * margin,
                           std::max(barTop - panelHeight - margin - reportTop, 1));
}

}  // namespace morlan
