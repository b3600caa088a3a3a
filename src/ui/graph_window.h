// The plot window: the drawing surface Picture1 above a bottom strip of
// kStripHeight twips holding the button "CopytoClip". The window
// owns the surface and its window operations; the Graph that draws on them
// is built afterwards (by the session) and handed in with SetGraph, which
// routes the window's resize rule and the button to it.
#pragma once

#include <QWidget>

#include "ui/surface/qimage_surface.h"
#include "ui/widget_window_ops.h"

class QPushButton;

namespace morlan {

class Graph;

class GraphWindow : public QWidget {
  Q_OBJECT

 public:
  // Created hidden; the surface's twips per pixel are the screen's.
  explicit GraphWindow(QWidget* parent = nullptr);
  ~GraphWindow() override;

  WindowOps& Window() { return ops_; }
  QImageSurface& Surface() { return surface_; }

  // The Graph built on Window() and Surface(); null detaches it. It must
  // outlive the window or be detached first.
  void SetGraph(Graph* graph);

  QWidget* picture() const { return picture_; }        // Picture1
  QPushButton* copyButton() const { return button_; }  // CptoClipBtn

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();

  WidgetWindowOps ops_;
  QImageSurface surface_;
  Graph* graph_ = nullptr;
  QWidget* picture_ = nullptr;
  QPushButton* button_ = nullptr;
};

}  // namespace morlan
