// morlan-batch: the headless front end. Everything of substance is in
// batch_run.cpp; this only sets up Qt for drawing text without a display.
#include <QGuiApplication>
#include <iostream>

#include "app/batch/batch_run.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return static_cast<int>(morlan::batch::BatchMain(args, std::cout, std::cerr));
}
