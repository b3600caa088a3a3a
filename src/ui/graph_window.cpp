#include "ui/graph_window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "plotting/graph.h"

namespace morlan {

namespace {

constexpr int kButtonWidth = 1455;  // twips
constexpr int kButtonHeight = 375;

// Picture1: paints the surface's persistent image, white where the image
// does not reach.
class SurfaceView : public QWidget {
 public:
  SurfaceView(const QImageSurface& surface, QWidget* parent) : QWidget(parent), surface_(surface) {
    setObjectName(QStringLiteral("Picture1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.drawImage(0, 0, surface_.Image());
  }

 private:
  const QImageSurface& surface_;
};

}  // namespace

GraphWindow::GraphWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      ops_(this),
      // Device pixels as fine as the screen's, so plots stay sharp on a
      // high-density screen.
      surface_(TwipsPerPixel(this), static_cast<int>(std::ceil(devicePixelRatioF()))) {
  setWindowTitle(QStringLiteral("Graph"));
  picture_ = new SurfaceView(surface_, this);
  button_ = new QPushButton(QStringLiteral("CopytoClip"), this);
  button_->setObjectName(QStringLiteral("CptoClipBtn"));
  connect(button_, &QPushButton::clicked, this, [this] {
    if (graph_) graph_->CptoClipBtn_Click();
  });
  surface_.SetChangeCallback([this] { picture_->update(); });
  setMinimumSize(TwipsToPixels(kButtonWidth, this), TwipsToPixels(2 * kStripHeight, this));
  resize(TwipsToPixels(Graph::kPlotSide, this), TwipsToPixels(Graph::kPlotSide + kStripHeight, this));
  LayOut();
}

GraphWindow::~GraphWindow() { surface_.SetChangeCallback({}); }

void GraphWindow::SetGraph(Graph* graph) {
  graph_ = graph;
  if (graph_) graph_->Form_Resize();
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
  button_->setGeometry(0, pictureHeight, TwipsToPixels(kButtonWidth, this),
                       TwipsToPixels(kButtonHeight, this));
}

}  // namespace morlan
