#include "ui/widget_window_ops.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace morlan {

double TwipsPerPixel(const QWidget* widget) {
  double dpi = widget ? widget->logicalDpiX() : 0;
  if (dpi <= 0 && QGuiApplication::primaryScreen())
    dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
  if (dpi <= 0) dpi = 96;
  return 1440.0 / dpi;
}

int TwipsToPixels(double twips, const QWidget* widget) {
  return static_cast<int>(std::lround(twips / TwipsPerPixel(widget)));
}

int PixelsToTwips(double pixels, const QWidget* widget) {
  return static_cast<int>(std::lround(pixels * TwipsPerPixel(widget)));
}

void WidgetWindowOps::SetOuterRect(const WindowRect& rect) {
  if (keepSize_ && shown_) {
    Move(rect.top, rect.left);
    return;
  }
  const QSize frame = widget_->frameGeometry().size() - widget_->size();
  const int w = TwipsToPixels(rect.width, widget_) - frame.width();
  const int h = TwipsToPixels(rect.height, widget_) - frame.height();
  widget_->resize(std::max(w, 1), std::max(h, 1));
  widget_->move(TwipsToPixels(rect.left, widget_), TwipsToPixels(rect.top, widget_));
}

void WidgetWindowOps::Move(int top, int left) {
  widget_->move(TwipsToPixels(left, widget_), TwipsToPixels(top, widget_));
}

WindowRect WidgetWindowOps::OuterRect() const {
  const QRect g = widget_->frameGeometry();
  return {PixelsToTwips(g.top(), widget_), PixelsToTwips(g.left(), widget_),
          PixelsToTwips(g.width(), widget_), PixelsToTwips(g.height(), widget_)};
}

int WidgetWindowOps::InnerWidth() const {
  return widget_->isMinimized() ? 0 : PixelsToTwips(widget_->width(), widget_);
}

int WidgetWindowOps::InnerHeight() const {
  return widget_->isMinimized() ? 0 : PixelsToTwips(widget_->height(), widget_);
}

void WidgetWindowOps::Show() {
  shown_ = true;
  widget_->show();
  widget_->raise();
}

void WidgetWindowOps::Hide() { widget_->hide(); }

bool WidgetWindowOps::IsVisible() const { return widget_->isVisible(); }

void WidgetWindowOps::Focus() {
  widget_->activateWindow();
  widget_->setFocus();
}

void WidgetWindowOps::SetCaption(const std::string& caption) {
  widget_->setWindowTitle(QString::fromStdString(caption));
}

std::string WidgetWindowOps::Caption() const { return widget_->windowTitle().toStdString(); }

}  // namespace morlan
