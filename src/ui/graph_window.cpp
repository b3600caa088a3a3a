#include "ui/graph_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "plotting/figure_builder.h"
#include "plotting/graph.h"
#include "plotting/quenching_views.h"
#include "ui/image_picture.h"
#include "ui/qt_platform.h"

namespace morlan {

namespace {

constexpr int kButtonWidth = 1455;  // twips
constexpr int kButtonHeight = 375;
constexpr int kStripGap = 120;
constexpr int kCheckWidth = 1500;
constexpr int kExportWidth = 1200;
constexpr int kMinViewWidth = 600;
const QString kFigureViewKey = QStringLiteral("PlotWindow/figureView");
const QString kBandKey = QStringLiteral("PlotWindow/confidenceBand");

}  // namespace

GraphWindow::GraphWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      ops_(this),
      // Device pixels as fine as the screen's, so plots stay sharp on a
      // high-density screen.
      surface_(TwipsPerPixel(this), static_cast<int>(std::ceil(devicePixelRatioF()))),
      figure_(TwipsPerPixel(this), static_cast<int>(std::ceil(devicePixelRatioF()))) {
  setWindowTitle(QStringLiteral("Graph"));
  // Picture1: the window's shown image.
  picture_ = new ImagePicture([this]() -> const QImage& { return ShownImage(); }, this);
  picture_->setObjectName(QStringLiteral("Picture1"));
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
  views_ = new QToolButton(this);
  views_->setObjectName(QStringLiteral("cmdView"));
  views_->setText(QStringLiteral("&View"));
  views_->setPopupMode(QToolButton::InstantPopup);
  views_->setToolTip(QStringLiteral("Other views of the Stern-Volmer data"));
  auto* menu = new QMenu(views_);
  auto* plotView = menu->addAction(QStringLiteral("&Stern-Volmer plot"));
  connect(plotView, &QAction::triggered, this, [this] { ChooseView(FigureKind::SternVolmer); });
  for (const FigureKind view : kQuenchingViews) {
    QAction* action = menu->addAction(QStringLiteral("&") + QString::fromStdString(QuenchingViewName(view)));
    connect(action, &QAction::triggered, this, [this, view] { ChooseView(view); });
  }
  for (QAction* action : menu->actions()) action->setCheckable(true);
  views_->setMenu(menu);
  picture_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(picture_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (!views_->isHidden()) views_->menu()->popup(picture_->mapToGlobal(at));
  });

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
  LayOut();
}

Figure GraphWindow::ShownFigure() const {
  Figure figure = graph_ ? graph_->PlotFigure() : Figure{};
  if (figure.kind == FigureKind::SternVolmer && IsQuenchingView(view_)) return QuenchingView(figure, view_);
  if (!band_->isChecked()) figure.band.clear();
  return figure;
}

void GraphWindow::SetFigureViewOn(bool on) { figureView_->setChecked(on); }

void GraphWindow::ChooseView(FigureKind view) {
  view_ = IsQuenchingView(view) ? view : FigureKind::SternVolmer;
  figureDirty_ = true;
  SetFigureViewOn(true);
  UpdateViewButton();
  picture_->update();
}

void GraphWindow::UpdateViewButton() {
  const bool sv = graph_ && graph_->PlotFigure().kind == FigureKind::SternVolmer;
  views_->setVisible(sv);
  const QList<QAction*> actions = views_->menu()->actions();
  for (int i = 0; i < actions.size(); ++i) {
    const FigureKind kind = i == 0 ? FigureKind::SternVolmer : kQuenchingViews[i - 1];
    actions[i]->setChecked(kind == view_);
  }
}

const QImage& GraphWindow::ShownImage() {
  UpdateViewButton();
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
  std::string title = windowTitle().toStdString();
  if (ShownFigure().kind != graph_->PlotFigure().kind) title += " - " + QuenchingViewName(view_);
  return ExportFigureView(*files_, *messages_, askSize_, ShownFigure(), title);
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
  const int exportLeft = checkLeft + TwipsToPixels(kCheckWidth, this);
  export_->setGeometry(exportLeft, pictureHeight, TwipsToPixels(kExportWidth, this), buttonHeight);
  const int bandLeft = exportLeft + TwipsToPixels(kExportWidth, this);
  band_->setGeometry(bandLeft, pictureHeight, band_->sizeHint().width(), buttonHeight);
  // "View" after them, as wide as its text; the picture's context menu
  // offers the same views where a narrow window cuts the strip short.
  const int viewLeft = bandLeft + (band_->isHidden() ? 0 : band_->sizeHint().width());
  views_->setGeometry(viewLeft, pictureHeight,
                      std::max(views_->sizeHint().width(), TwipsToPixels(kMinViewWidth, this)), buttonHeight);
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
