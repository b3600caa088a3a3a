#include "ui/escape_closes.h"

#include <QKeyEvent>
#include <QWidget>

namespace morlan {

EscapeCloses::EscapeCloses(QWidget* window, std::function<bool()> busy)
    : QObject(window), window_(window), busy_(std::move(busy)) {
  window_->installEventFilter(this);
}

bool EscapeCloses::eventFilter(QObject* watched, QEvent* event) {
  // A key no control of the window took reaches the window itself.
  if (watched == window_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && !(busy_ && busy_())) {
    window_->close();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace morlan
