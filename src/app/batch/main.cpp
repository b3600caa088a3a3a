// morlan-batch: the headless front end. Everything of substance is in
// batch_run.cpp; this only sets up Qt for drawing text without a display.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "app/batch/batch_run.h"
#include "core/numeric_locale.h"
#include "core/temporary_files.h"

int main(int argc, char** argv) {
  morlan::RemoveTemporaryFilesOnSignals();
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
  // With standard output closed, the next file opened would take its
  // number and receive the report: hold the number with /dev/null and say
  // at the end that the output was lost.
  const bool stdoutClosed = fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF;
  if (stdoutClosed) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0 && null != STDOUT_FILENO) {
      dup2(null, STDOUT_FILENO);
      close(null);
    }
  }
  QGuiApplication app(argc, argv);
  morlan::UseCNumericLocale();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const auto code = morlan::batch::BatchMain(args, std::cout, std::cerr);
  if (stdoutClosed && code != morlan::batch::ExitCode::Usage) {
    std::cerr << "morlan-batch: cannot write to standard output (" << std::strerror(EBADF) << ")\n";
    return static_cast<int>(morlan::batch::ExitCode::Refused);
  }
  return static_cast<int>(code);
}
