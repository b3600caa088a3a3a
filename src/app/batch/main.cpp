// morlan-batch: the headless front end. Everything of substance is in
// batch_run.cpp; this only sets up Qt for drawing text without a display.
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <iostream>
#include <string>

#include "app/batch/batch_run.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Without a desktop session there is no runtime folder; make Qt's own
  // fallback ourselves so that every run does not print a warning about it.
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const std::string dir = "/tmp/runtime-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);  // fails harmlessly when it exists
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
        (st.st_mode & 0077) == 0)
      qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir));
  }
  QGuiApplication app(argc, argv);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return static_cast<int>(morlan::batch::BatchMain(args, std::cout, std::cerr));
}
