#include "ui/widget_window_ops.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/window_placement.h"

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

QMargins WidgetWindowOps::Frame() const {
  const QRect outer = widget_->frameGeometry();
  const QRect inner = widget_->geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  // Before the window manager has framed the window its frame is unknown:
  // a title bar and borders of the usual size are allowed for.
  if (frame.isNull() && QGuiApplication::platformName() != QLatin1String("offscreen"))
    return QMargins(4, 30, 4, 4);
  return frame;
}

QRect WidgetWindowOps::OuterGeometry() const {
  // A move places the frame's top-left, the frame Qt knows or, before the
  // window manager has framed the window, the frame it will get.
  return {widget_->frameGeometry().topLeft(), widget_->size().grownBy(Frame())};
}

int WidgetWindowOps::RoomToTheRight() const {
  const QScreen* screen = widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
  if (!screen) return widget_->width();
  const QMargins frame = Frame();
  return screen->availableGeometry().right() + 1 - OuterGeometry().left() - frame.left() - frame.right();
}

void WidgetWindowOps::KeepOnScreen() {
  const QScreen* screen = widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QMargins frame = Frame();
  const QRect outer = OuterGeometry();
  const PixelRect placed = KeepInside({outer.x(), outer.y(), outer.width(), outer.height()},
                                      {area.x(), area.y(), area.width(), area.height()});
  if (placed.width < outer.width() || placed.height < outer.height())
    widget_->resize(placed.width - frame.left() - frame.right(),
                    placed.height - frame.top() - frame.bottom());
  if (placed.x != outer.x() || placed.y != outer.y()) widget_->move(placed.x, placed.y);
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
  KeepOnScreen();
}

void WidgetWindowOps::Move(int top, int left) {
  widget_->move(TwipsToPixels(left, widget_), TwipsToPixels(top, widget_));
  KeepOnScreen();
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
  KeepOnScreen();
  // Once the window manager has framed it, the frame is known.
  QTimer::singleShot(200, widget_, [this] { KeepOnScreen(); });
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

void FitWindowToScreen(QWidget& window) {
  const QScreen* s = window.screen();
  if (!s) return;
  // The frame: as much again as the one already drawn, or a title bar's
  // worth before one.
  const QRect area = s->availableGeometry();
  const QRect outer = window.frameGeometry();
  const int frameW = std::max(outer.width() - window.width(), 16);
  const int frameH = std::max(outer.height() - window.height(), 40);
  const int w = std::min(window.width(), area.width() - frameW);
  const int h = std::min(window.height(), area.height() - frameH);
  if (w != window.width() || h != window.height()) window.resize(std::max(w, 200), std::max(h, 200));
  QPoint at = outer.topLeft();
  at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - window.width() - frameW)));
  at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - window.height() - frameH)));
  if (at != outer.topLeft()) window.move(at);
}

}  // namespace morlan
