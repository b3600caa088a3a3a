// A window for the iterations a fit runs on its own account (profile
// intervals, starting values, model comparisons): nothing is shown, and a
// message the iteration would show is only noted.
#pragma once

#include <string>

#include "core/platform.h"

namespace morlan {

class SilentProgress : public ProgressBar {
 public:
  void SetRange(double, double) override {}
  void SetValue(double) override {}
};

class SilentPump : public EventPump {
 public:
  void ProcessPendingEvents() override {}
};

// Notes that the iteration wanted to show a message (a failed solve or
// a value it cannot compute), without showing it.
class NotingMessageBox : public MessageBox {
 public:
  void Show(const std::string&) override { shown = true; }
  bool shown = false;
};

}  // namespace morlan
