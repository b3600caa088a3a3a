// A test program started by hand, without QT_QPA_PLATFORM, runs on Qt's
// offscreen platform with the screen CTest gives it. Qt reads the
// platform's arguments as Latin-1, so the screen file is named relative to
// the working folder where that path is plain ASCII (a build tree under
// "Mé dir" stays readable from inside the checkout).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool IsAscii(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) > 0x7f) return false;
  return true;
}

const bool kOffscreenPlatformSet = [] {
  if (std::getenv("QT_QPA_PLATFORM")) return false;
  std::error_code ec;
  const std::filesystem::path screen = MORLAN_TEST_SCREEN_FILE;
  const std::string relative = std::filesystem::relative(screen, ec).string();
  const std::string path = !ec && !relative.empty() && IsAscii(relative) ? relative : screen.string();
  ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).c_str(), 1);
  return true;
}();

}  // namespace
