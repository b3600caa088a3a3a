#include "ui/analyzer_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QString>
#include <algorithm>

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

  cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    if (onOk_) onOk_();
  });
  if (decay) {
    cmdSTOP_ = new QPushButton(QStringLiteral("STOP"), this);
    cmdSTOP_->setObjectName(QStringLiteral("cmdSTOP"));
    connect(cmdSTOP_, &QPushButton::clicked, this, [this] {
      if (onStop_) onStop_();
    });
  }

  const int buttons = decay ? 2 : 1;
  const int top = decay ? 0 : kLabelHeight + kMargin;
  setMinimumSize(TwipsToPixels(buttons * kButtonWidth + (buttons + 1) * kMargin, this),
                 TwipsToPixels(top + kMinReportHeight + kBarHeight + kButtonHeight + 4 * kMargin, this));
  resize(TwipsToPixels(kAnalyzerWidth, this), TwipsToPixels(kAnalyzerHeight, this));
  LayOut();
}

AnalyzerWindow::~AnalyzerWindow() = default;

void AnalyzerWindow::SetReportText(const std::string& text) {
  report_ = text;
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  txtResults_->setPlainText(shown);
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
  if (cmdSTOP_) cmdSTOP_->setGeometry(w - 2 * (margin + buttonW), buttonTop, buttonW, buttonH);

  const int barTop = buttonTop - margin - px(kBarHeight);
  progress_->setGeometry(margin, barTop, w - 2 * margin, px(kBarHeight));

  int reportTop = margin;
  if (lblModel_) {
    lblModel_->setGeometry(margin, margin, w - 2 * margin, px(kLabelHeight));
    reportTop += px(kLabelHeight) + margin;
  }
  txtResults_->setGeometry(margin, reportTop, w - 2 * margin, std::max(barTop - margin - reportTop, 1));
}

}  // namespace morlan
