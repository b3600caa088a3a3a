#include "ui/graph_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "plotting/figure_builder.h"
#include "plotting/graph.h"
#include "ui/qt_platform.h"

namespace morlan {

namespace {

constexpr int kButtonWidth = 1455;  // twips
constexpr int kButtonHeight = 375;
constexpr int kStripGap = 120;
constexpr int kCheckWidth = 1500;
constexpr int kExportWidth = 1200;
const QString kFigureViewKey = QStringLiteral("PlotWindow/figureView");
const QString kBandKey = QStringLiteral("PlotWindow/confidenceBand");

// Picture1: paints the window's shown image, white where it does not reach.
class SurfaceView : public QWidget {
 public:
  SurfaceView(GraphWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName(QStringLiteral("Picture1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.drawImage(0, 0, window_.ShownImage());
  }

 private:
  GraphWindow& window_;
};

}  // namespace

GraphWindow::GraphWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      ops_(this),
      // Device pixels as fine as the screen's, so plots stay sharp on a
      // high-density screen.
      surface_(TwipsPerPixel(this), static_cast<int>(std::ceil(devicePixelRatioF()))),
      figure_(TwipsPerPixel(this), static_cast<int>(std::ceil(devicePixelRatioF()))) {
  setWindowTitle(QStringLiteral("Graph"));
  picture_ = new SurfaceView(*this, this);
  button_ = new QPushButton(QStringLiteral("&CopytoClip"), this);
  button_->setObjectName(QStringLiteral("CptoClipBtn"));
  connect(button_, &QPushButton::clicked, this, [this] {
    if (!graph_) return;
    if (!FigureViewOn()) {
      graph_->CptoClipBtn_Click();
    } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      QGuiApplication::clipboard()->clear();
      QGuiApplication::clipboard()->setImage(ShownImage());
    }
  });
  figureView_ = new QCheckBox(QStringLiteral("&Figure view"), this);
  figureView_->setObjectName(QStringLiteral("chkFigureView"));
  figureView_->setChecked(UserSettings()->value(kFigureViewKey, false).toBool());
  connect(figureView_, &QCheckBox::toggled, this, [this](bool on) {
    UserSettings()->setValue(kFigureViewKey, on);
    ShowBandBox();
    picture_->update();
  });
  band_ = new QCheckBox(QStringLiteral("&Band"), this);
  band_->setObjectName(QStringLiteral("chkConfidenceBand"));
  band_->setToolTip(QStringLiteral("The 95 % confidence band of the fitted curve"));
  band_->setChecked(UserSettings()->value(kBandKey, true).toBool());
  connect(band_, &QCheckBox::toggled, this, [this](bool on) {
    UserSettings()->setValue(kBandKey, on);
    figureDirty_ = true;
    picture_->update();
  });
  band_->hide();
  export_ = new QPushButton(QStringLiteral("&Export..."), this);
  export_->setObjectName(QStringLiteral("cmdExport"));
  connect(export_, &QPushButton::clicked, this, &GraphWindow::ExportFigure);
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
  connect(shortcut, &QShortcut::activated, this, &GraphWindow::ExportFigure);
  askSize_ = [this](FigureFormat format) { return AskFigureSize(this, format); };

  surface_.SetChangeCallback([this] {
    figureDirty_ = true;
    picture_->update();
  });
  setMinimumSize(TwipsToPixels(kButtonWidth, this), TwipsToPixels(2 * kStripHeight, this));
  resize(TwipsToPixels(Graph::kPlotSide, this), TwipsToPixels(Graph::kPlotSide + kStripHeight, this));
  LayOut();
}

GraphWindow::~GraphWindow() { surface_.SetChangeCallback({}); }

void GraphWindow::SetGraph(Graph* graph) {
  graph_ = graph;
  figureDirty_ = true;
  if (graph_) graph_->Form_Resize();
}

void GraphWindow::SetExportServices(FileDialog* files, MessageBox* messages) {
  files_ = files;
  messages_ = messages;
}

bool GraphWindow::FigureViewOn() const { return figureView_->isChecked(); }

void GraphWindow::ShowBandBox() {
  // Only where there is a band to show: a Stern-Volmer fit in the figure view.
  band_->setVisible(FigureViewOn() && graph_ && !graph_->PlotFigure().band.empty());
}

Figure GraphWindow::ShownFigure() const {
  Figure figure = graph_ ? graph_->PlotFigure() : Figure{};
  if (!band_->isChecked()) figure.band.clear();
  return figure;
}

void GraphWindow::SetFigureViewOn(bool on) { figureView_->setChecked(on); }

const QImage& GraphWindow::ShownImage() {
  if (!FigureViewOn() || !graph_) return surface_.Image();
  const double tpp = figure_.TwipsPerPixel();
  const double width = picture_->width() * tpp, height = picture_->height() * tpp;
  const std::uint64_t revision = graph_->FigureRevision() + 1;
  if (figureDirty_ || revision != figureDrawn_ || width != figure_.Width() || height != figure_.Height()) {
    figure_.Resize(width, height);
    DrawFigure(ShownFigure(), figure_);
    // Outside the paint that called for the figure.
    QMetaObject::invokeMethod(
        this, [this] { ShowBandBox(); }, Qt::QueuedConnection);
    figureDrawn_ = revision;
    figureDirty_ = false;
  }
  return figure_.Image();
}

bool GraphWindow::ExportFigure() {
  if (!graph_ || !files_ || !messages_) return false;
  return ExportFigureView(*files_, *messages_, askSize_, ShownFigure(), windowTitle().toStdString());
}

void GraphWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
  if (graph_) graph_->Form_Resize();
}

void GraphWindow::LayOut() {
  const int strip = TwipsToPixels(kStripHeight, this);
  const int pictureHeight = std::max(height() - strip, 0);
  picture_->setGeometry(0, 0, width(), pictureHeight);
  const int buttonHeight = TwipsToPixels(kButtonHeight, this);
  button_->setGeometry(0, pictureHeight, TwipsToPixels(kButtonWidth, this), buttonHeight);
  const int checkLeft = TwipsToPixels(kButtonWidth + kStripGap, this);
  figureView_->setGeometry(checkLeft, pictureHeight, TwipsToPixels(kCheckWidth, this), buttonHeight);
  export_->setGeometry(checkLeft + TwipsToPixels(kCheckWidth, this), pictureHeight,
                       TwipsToPixels(kExportWidth, this), buttonHeight);
  band_->setGeometry(checkLeft + TwipsToPixels(kCheckWidth + kExportWidth, this), pictureHeight,
                     band_->sizeHint().width(), buttonHeight);
}

std::optional<FigureSize> AskFigureSize(QWidget* parent, FigureFormat format) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Export figure"));
  auto* form = new QFormLayout(&dialog);
  const auto settings = UserSettings();
  const auto spin = [&](const QString& key, int value, int lo, int hi, const QString& suffix) {
    auto* box = new QSpinBox(&dialog);
    box->setRange(lo, hi);
    box->setValue(settings->value(key, value).toInt());
    box->setSuffix(suffix);
    return box;
  };
  const FigureSize defaults;
  QSpinBox* width =
      spin(QStringLiteral("Export/width"), defaults.width, 16, kMaxFigurePixels, QStringLiteral(" px"));
  QSpinBox* height =
      spin(QStringLiteral("Export/height"), defaults.height, 16, kMaxFigurePixels, QStringLiteral(" px"));
  QSpinBox* dpi =
      spin(QStringLiteral("Export/dpi"), defaults.dpi, kMinFigureDpi, kMaxFigureDpi, QStringLiteral(" dpi"));
  form->addRow(QStringLiteral("Width"), width);
  form->addRow(QStringLiteral("Height"), height);
  form->addRow(QStringLiteral("Resolution"), dpi);
  if (format != FigureFormat::Png)
    form->addRow(new QLabel(QStringLiteral("SVG and PDF are drawn as vectors at this size."), &dialog));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  settings->setValue(QStringLiteral("Export/width"), width->value());
  settings->setValue(QStringLiteral("Export/height"), height->value());
  settings->setValue(QStringLiteral("Export/dpi"), dpi->value());
  return FigureSize{width->value(), height->value(), dpi->value()};
}

}  // namespace morlan
