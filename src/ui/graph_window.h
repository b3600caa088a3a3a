// The plot window: the drawing surface Picture1 above a bottom strip of
// Graph::kStripHeight twips holding the button "CopytoClip", the check box
// "Figure view" and the button "Export..." (also Ctrl+E). The window owns
// the surface and its window operations; the Graph that draws on them is
// built afterwards (by the session) and handed in with SetGraph, which
// routes the window's resize rule and the buttons to it.
//
// The figure view (off until the user turns it on; remembered from then
// on) shows the Graph's figure (plotting/figure_builder.h) drawn at the
// picture's size instead of the plot; CopytoClip then copies the figure.
// "Export..." writes the figure view to PNG, SVG or PDF, or its data to
// CSV. Beside a Stern-Volmer figure the button "View" offers the views of
// plotting/quenching_views.h; choosing one shows it in the figure view
// (turning that on), and the copy and export commands take it.
#pragma once

#include <QWidget>

#include "plotting/figure.h"
#include "ui/export_commands.h"
#include "ui/surface/qimage_surface.h"
#include "ui/widget_window_ops.h"

class QCheckBox;
class QPushButton;
class QToolButton;

namespace morlan {

class Graph;

class GraphWindow : public QWidget {
  Q_OBJECT

 public:
  // Created hidden; the surface's twips per pixel are the screen's. The
  // figure view starts as the user last left it (off the first time).
  explicit GraphWindow(QWidget* parent = nullptr);
  ~GraphWindow() override;

  WindowOps& Window() { return ops_; }
  QImageSurface& Surface() { return surface_; }
  // The figure view's own surface, drawn when the view is shown.
  const QImageSurface& FigureSurface() const { return figure_; }

  // The Graph built on Window() and Surface(); null detaches it. It must
  // outlive the window or be detached first.
  void SetGraph(Graph* graph);
  // Where "Export..." asks and reports; the asker chooses the size (the
  // default one asks in a dialog). Both must outlive the window.
  void SetExportServices(FileDialog* files, MessageBox* messages);
  void SetSizeAsker(FigureSizeAsker asker) { askSize_ = std::move(asker); }

  bool FigureViewOn() const;
  void SetFigureViewOn(bool on);

  QWidget* picture() const { return picture_; }        // Picture1
  QPushButton* copyButton() const { return button_; }  // CptoClipBtn
  QCheckBox* figureViewBox() const { return figureView_; }
  // "Band": the figure view draws the fit's 95 % confidence band (on
  // until the user turns it off; remembered).
  QCheckBox* bandBox() const { return band_; }
  QPushButton* exportButton() const { return export_; }
  QToolButton* viewButton() const { return views_; }

  // The view chosen (FigureKind::SternVolmer for the plot's own figure);
  // it applies while the Graph's figure is a Stern-Volmer figure.
  FigureKind ChosenView() const { return view_; }
  void ChooseView(FigureKind view);
  // "Export...": true when a file was written.
  bool ExportFigure();
  // The figure the view draws, copies and exports: the Graph's, without
  // the band while "Band" is off, or the chosen view of a Stern-Volmer
  // figure.
  Figure ShownFigure() const;
  void ShowBandBox();

  // The image Picture1 shows: the plot, or the figure drawn anew when its
  // data or the picture's size changed since it was last drawn.
  const QImage& ShownImage();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();
  void UpdateViewButton();

  WidgetWindowOps ops_;
  QImageSurface surface_;
  QImageSurface figure_;
  Graph* graph_ = nullptr;
  QWidget* picture_ = nullptr;
  QPushButton* button_ = nullptr;
  QCheckBox* figureView_ = nullptr;
  QCheckBox* band_ = nullptr;
  QPushButton* export_ = nullptr;
  QToolButton* views_ = nullptr;
  FigureKind view_ = FigureKind::SternVolmer;
  FileDialog* files_ = nullptr;
  MessageBox* messages_ = nullptr;
  FigureSizeAsker askSize_;
  std::uint64_t figureDrawn_ = 0;  // revision + 1 of the figure drawn, 0 none
  bool figureDirty_ = true;
};

// The dialog that asks for an export's width, height and resolution,
// starting from the last size chosen (1600 x 1200 at 300 dpi the first
// time). Nothing when cancelled.
std::optional<FigureSize> AskFigureSize(QWidget* parent, FigureFormat format);

}  // namespace morlan
