#pragma once

// The Win32 windows behind Form1 and what the Win32 tests read of a window,
// for the driver and the native tests alike.

#include <windows.h>

#include <string>

namespace form_windows {

HWND Window();
HWND Edit();
HWND Button();

std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);

// Runs the messages that are waiting, as the application's loop would.
void PumpMessages();

}  // namespace form_windows
