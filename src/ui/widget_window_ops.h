// WindowOps for a top-level QWidget: the logic's twips become the screen's
// pixels through the widget's logical DPI (15 twips per pixel at 96 dpi).
#pragma once

#include <QMargins>
#include <QWidget>

#include "core/platform.h"

namespace morlan {

// Twips per pixel of the screen `widget` is on (of the primary screen when
// it has none yet).
double TwipsPerPixel(const QWidget* widget);
int TwipsToPixels(double twips, const QWidget* widget);
int PixelsToTwips(double pixels, const QWidget* widget);
// A shown top-level window made no larger than the room its screen leaves
// (less the window manager's frame) and moved into that room.
void FitWindowToScreen(QWidget& window);

class WidgetWindowOps : public WindowOps {
 public:
  explicit WidgetWindowOps(QWidget* widget) : widget_(widget) {}
  // From its first showing on, placing the window moves it and keeps the
  // size it has (the user's, or what its contents made it).
  void KeepSizeOnceShown() { keepSize_ = true; }

  // The outer rectangle includes the frame; before the window was first
  // shown the frame is unknown and counts as none.
  void SetOuterRect(const WindowRect& rect) override;
  void Move(int top, int left) override;
  WindowRect OuterRect() const override;
  int InnerWidth() const override;
  int InnerHeight() const override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void Focus() override;
  void SetCaption(const std::string& caption) override;
  std::string Caption() const override;

  QWidget* widget() const { return widget_; }
  // Moves the window just inside the available area of its screen, and
  // makes it smaller where it cannot fit (as far as it may shrink), so that
  // its title bar and its buttons can be reached. Every placement does it;
  // a window that grows by itself calls it afterwards.
  void KeepOnScreen();
  // The window's frame, or the usual one before the window manager has
  // framed it (KeepOnScreen allows for the same).
  QMargins Frame() const;
  // The outer rectangle as it is, or as it will be once framed.
  QRect OuterGeometry() const;
  // The widest the window can be where it stands, its right border still
  // inside the available area of its screen.
  int RoomToTheRight() const;

 private:
  QWidget* widget_;
  bool keepSize_ = false;
  bool shown_ = false;
};

}  // namespace morlan
