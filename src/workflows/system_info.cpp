#include "workflows/system_info.h"

#include "core/number_text.h"

namespace morlan {
namespace {

constexpr char kRoot[] = "HKEY_LOCAL_MACHINE";

std::optional<std::string> SysInfoPath(ConfigStore& store, ProgramLauncher& launcher) {
  if (auto path = store.GetKeyValue(kRoot, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH")) return path;
  if (const auto folder = store.GetKeyValue(kRoot, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO")) {
    const std::string path = *folder + "\\MSINFO32.EXE";
    if (launcher.FileExists(path)) return path;
  }
  return std::nullopt;
}

}  // namespace

std::string DecodeKeyValue(std::uint32_t type, std::string_view bytes, const std::string& previous) {
  if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  if (type == kValueString) return std::string(bytes);
  if (type != kValueNumber) return previous;
  if (bytes.size() > 4) bytes = bytes.substr(0, 4);  // a 32-bit number has four bytes
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex = "&h";
  for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
    const auto b = static_cast<unsigned char>(*it);
    hex += kHex[b >> 4];
    hex += kHex[b & 0x0Fu];
  }
  const double value = LeadingNumber(hex);
  return std::to_string(static_cast<long long>(value));
}

void StartSysInfo(ConfigStore& store, ProgramLauncher& launcher, MessageBox& messages) {
  const auto path = SysInfoPath(store, launcher);
  if (!path || !launcher.Start(*path)) messages.Show(kSysInfoUnavailable);
}

}  // namespace morlan
