#pragma once

// Numbers of the VXI-11 protocol that vxi11.x does not name: device error codes, the flags of
// device_write and device_read, and the reasons a device_read ended.
namespace kelvra::vxi11 {

inline constexpr long kNoError = 0;
inline constexpr long kInvalidLink = 4;
inline constexpr long kLocked = 11;
inline constexpr long kIoTimeout = 15;
inline constexpr long kAborted = 23;

inline constexpr long kFlagEnd = 0x08;
inline constexpr long kFlagTermCharSet = 0x80;

inline constexpr long kReasonCount = 0x01;
inline constexpr long kReasonTermChar = 0x02;
inline constexpr long kReasonEnd = 0x04;

}  // namespace kelvra::vxi11
