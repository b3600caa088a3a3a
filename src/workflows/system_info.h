// The about window's "System information" button.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform.h"

namespace morlan {

inline constexpr char kSysInfoUnavailable[] = "現時点ではｼｽﾃﾑ情報を使用できません";

// Value types of the configuration store.
inline constexpr std::uint32_t kValueString = 1;  // text
inline constexpr std::uint32_t kValueNumber = 4;  // 32-bit number, least significant byte first

// Turns a value as the configuration store returns it (its type and its
// bytes) into text. A terminating zero byte is dropped first. A string is
// taken as it is; a 32-bit number's bytes are written from the last to the
// first as two hexadecimal digits each and read as "&h" followed by those
// digits, giving its decimal text ("&hFFFF" reads as -1, as the program's
// number rule has it); bytes beyond the fourth are not part of it. Any other type gives `previous` unchanged.
std::string DecodeKeyValue(std::uint32_t type, std::string_view bytes, const std::string& previous);

// Starts the system-information program: the path in
// HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Shared Tools\MSINFO" value "PATH";
// else the folder in "SOFTWARE\Microsoft\Shared Tools Location" value
// "MSINFO" followed by "\MSINFO32.EXE", when that file exists. When neither
// is found or the program does not start, shows kSysInfoUnavailable.
void StartSysInfo(ConfigStore& store, ProgramLauncher& launcher, MessageBox& messages);

}  // namespace morlan
