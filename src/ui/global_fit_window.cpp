/*
 * Shows the latest global analysis of the attached session as report text beside a figure, and the
 * progress of a running one. The session reports iterations through a callback that opens the
 * window and switches the buttons; a refresh then ends the progress state and loads the result if
 * the session's analysis count differs from the one last shown. Loading only marks the figure
 * dirty: it is drawn when the picture asks for its image.
 */
#include "ui/global_fit_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "plotting/figure_builder.h"
#include "ui/graph_window.h"
#include "ui/image_picture.h"
#include "ui/widget_window_ops.h"
#include "workflows/session.h"

namespace morlan {
namespace {

constexpr int kWidth = 1180, kHeight = 760;  // px, when the screen has room
constexpr int kMinFigureWidth = 640;         // px: six residual panels stay readable
constexpr char kTitle[] = "Global Analysis of Raw Decays";

}  // namespace

GlobalFitWindow::GlobalFitWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      surface_(TwipsPerPixel(this), static_cast<int>(std::ceil(devicePixelRatioF()))) {
  setWindowTitle(QString::fromUtf8(kTitle));
  auto* layout = new QVBoxLayout(this);
  caption_ = new QLabel(this);
  caption_->setObjectName(QStringLiteral("lblGlobalFit"));
  caption_->setWordWrap(true);
  layout->addWidget(caption_);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split_ = split;
  report_ = new QPlainTextEdit(split);
  report_->setObjectName(QStringLiteral("txtGlobalReport"));
  report_->setReadOnly(true);
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The picture gets a callback instead of an image, so a changed figure or size is taken up at
  // the next paint.
  picture_ = new ImagePicture([this]() -> const QImage& { return ShownImage(); }, split);
  picture_->setMinimumSize(420, 360);
  split->addWidget(report_);
  split->addWidget(picture_);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);
  layout->addWidget(split, 1);

  auto* buttons = new QHBoxLayout;
  copy_ = new QPushButton(QStringLiteral("&Copy report"), this);
  export_ = new QPushButton(QStringLiteral("E&xport..."), this);
  compare_ = new QPushButton(QStringLiteral("Compare &models..."), this);
  compare_->setToolTip(QStringLiteral("Every model with a decay law fitted to these decays, ranked by AICc"));
  progress_ = new QProgressBar(this);
  // An equal minimum and maximum make the bar a busy indicator, as only the iteration number is
  // reported, not how many will follow.
  progress_->setRange(0, 0);
  progress_->setMaximumWidth(160);
  progress_->hide();
  stop_ = new QPushButton(QStringLiteral("&STOP"), this);
  stop_->setEnabled(false);
  for (QPushButton* b : {copy_, export_, compare_}) {
    b->setAutoDefault(false);
    b->setEnabled(false);
    buttons->addWidget(b);
  }
  // The loop disables all three buttons, but comparing needs no result in the window, so it is
  // enabled again at once.
  compare_->setEnabled(true);
  buttons->addStretch(1);
  buttons->addWidget(progress_);
  buttons->addWidget(stop_);
  layout->addLayout(buttons);

  connect(copy_, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(report_->toPlainText()); });
  connect(export_, &QPushButton::clicked, this, &GlobalFitWindow::ExportFigure);
  connect(compare_, &QPushButton::clicked, this, [this] {
    // Tested at each click, so the handler may be set after construction or left empty.
    if (compareRequested) compareRequested();
  });
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (session_) session_->rawAnalyses.cmdStopGlobalFit_Click();
  });
  resize(kWidth, kHeight);
}

void GlobalFitWindow::Attach(Session* session) {
  // The callback captures this window, so the old session must drop it before the window moves on
  // to another session or to none.
  if (session_) session_->rawAnalyses.globalFitProgress = nullptr;
  session_ = session;
  if (session_) session_->rawAnalyses.globalFitProgress = [this](int iteration) { Progress(iteration); };
}

void GlobalFitWindow::SetExportServices(FileDialog* files, MessageBox* messages, FigureSizeAsker askSize) {
  // Only the pointers are kept, so both services must stay alive as long as an export can be
  // started.
  files_ = files;
  messages_ = messages;
  askSize_ = std::move(askSize);
}

void GlobalFitWindow::Progress(int iteration) {
  // The first iteration opens the window, so that STOP is within reach while the fit runs; later
  // ones find it visible and leave its place alone.
  if (!isVisible()) {
    show();
    FitWindowToScreen(*this);
  }
  progress_->show();
  stop_->setEnabled(true);
  compare_->setEnabled(false);
  caption_->setText(QStringLiteral("Fitting the model to every decay at once: iteration %1").arg(iteration));
}

void GlobalFitWindow::EndProgress() {
  progress_->hide();
  stop_->setEnabled(false);
  compare_->setEnabled(true);
}

bool GlobalFitWindow::Refresh() {
  // Runs before the early returns, so the buttons recover even after a fit that added no analysis.
  EndProgress();
  if (!session_ || session_->rawAnalyses.GlobalAnalysisCount() == shown_) return false;
  // Stored before the result is tested, so a count without an analysis is not tried again until
  // the count changes.
  shown_ = session_->rawAnalyses.GlobalAnalysisCount();
  const auto& a = session_->rawAnalyses.LastGlobalAnalysis();
  if (!a) return false;
  QString caption = QStringLiteral("Model %1 fitted to the raw decays of %2 concentrations at once")
                        .arg(a->result.model)
                        .arg(a->result.curves.size());
  caption += a->resultRow > 0 ? QStringLiteral(" (result row %1).").arg(a->resultRow)
                              : QStringLiteral(": no result row written.");
  caption_->setText(caption);
  report_->setPlainText(QString::fromStdString(a->report));
  figure_ = a->figure;
  dirty_ = true;
  for (QPushButton* b : {copy_, export_}) b->setEnabled(true);
  if (!isVisible()) {
    show();
    FitWindowToScreen(*this);
  }
  // The layout is brought up to date first, because FitReport reads the splitter's current width.
  layout()->activate();
  FitReport();
  picture_->update();
  raise();
  return true;
}

// Widens the window, as far as the screen allows, until the longest report line fits beside a
// figure of kMinFigureWidth. With a need of 600, a handle of 5 and a splitter 1160 wide, 600 + 5 +
// 640 = 1245, so 85 more are wanted; given those, the panes get 600 and 640.
void GlobalFitWindow::FitReport() {
  const QFontMetrics metrics(report_->font());
  int widest = 0;
  for (const QString& line : report_->toPlainText().split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  const int need = widest + 2 * report_->frameWidth() +
                   2 * static_cast<int>(report_->document()->documentMargin()) +
                   metrics.averageCharWidth() * 2;
  const int handle = split_->handleWidth();
  int total = split_->width();
  if (need + handle + kMinFigureWidth > total) {
    const int more = need + handle + kMinFigureWidth - total;
    int room = more;
    if (const QScreen* s = screen()) {
      const int frame = std::max(frameGeometry().width() - width(), 16);
      // The growth is cut to what the screen has left and is never negative, so the window does
      // not shrink here. If only 40 of the 85 are free, the splitter becomes 1200 wide and the
      // panes get 600 and 595.
      room = std::min(more, std::max(0, s->availableGeometry().width() - frame - width()));
      if (frameGeometry().right() + room > s->availableGeometry().right())
        move(std::max(s->availableGeometry().left(), s->availableGeometry().right() - frame - width() - room),
             y());
    }
    resize(width() + room, height());
    total += room;
  }
  split_->setSizes({std::min(need, total - handle - kMinFigureWidth / 2), total - need - handle});
}

void GlobalFitWindow::Clear() {
  EndProgress();
  // Counts the session's present analyses as shown, so the next Refresh does not bring the cleared
  // result back.
  if (session_) shown_ = session_->rawAnalyses.GlobalAnalysisCount();
  caption_->clear();
  report_->clear();
  figure_ = Figure{};
  dirty_ = true;
  for (QPushButton* b : {copy_, export_}) b->setEnabled(false);
  picture_->update();
}

const QImage& GlobalFitWindow::ShownImage() {
  // Concentrations in the unit the settings show now.
  if (session_ && figure_.unit != session_->ws.settings.ShownConcentrationUnit) {
    figure_.unit = session_->ws.settings.ShownConcentrationUnit;
    dirty_ = true;
  }
  const double tpp = surface_.TwipsPerPixel();
  const double width = picture_->width() * tpp, height = picture_->height() * tpp;
  // Repaints reuse the drawn image; a new figure, a new unit or a changed picture size draws it
  // again. Sizes are compared in twips, the surface's own measure.
  if (dirty_ || width != surface_.Width() || height != surface_.Height()) {
    surface_.Resize(width, height);
    DrawFigure(figure_, surface_);
    dirty_ = false;
  }
  return surface_.Image();
}

bool GlobalFitWindow::ExportFigure() {
  if (!files_ || !messages_ || figure_.kind == FigureKind::None) return false;
  // An asker that was set takes precedence over the built-in size dialog. The figure itself is
  // handed on, not the image on screen, so the file is drawn at the chosen size.
  const FigureSizeAsker ask =
      askSize_ ? askSize_ : [this](FigureFormat format) { return AskFigureSize(this, format); };
  return ExportFigureView(*files_, *messages_, ask, figure_, kTitle);
}

}  // namespace morlan
