// Escape on a window that waits for no answer (a plot or table window, the
// settings dialog, help, the model comparison) closes it, unless `busy`
// says that work runs: a comparison or fit then keeps its window.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace morlan {

class EscapeCloses : public QObject {
 public:
  // Watches `window` (a top-level widget) from now on; it owns the watcher.
  EscapeCloses(QWidget* window, std::function<bool()> busy);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::function<bool()> busy_;
};

}  // namespace morlan
