#pragma once

#include <memory>

#include "window/toolkit/application.h"

// The window program's start-up, shared by main.cpp and the window's tests:
// the toolkit's application told who this program is (its name, desktop
// entry, title, fonts and the text of its failures), with the process set to
// report a failed write as an error rather than die of a signal. Forms are
// created on it afterwards.
std::unique_ptr<TApplication> MakeApplication();
