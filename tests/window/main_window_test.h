#pragma once

#include <gtest/gtest.h>

#include "tests/window/driver.h"
#include "window/Unit1.h"
#include "window/toolkit/application.h"

// Each test gets a main window of its own, made and shown as the program
// makes it, and destroyed after it: no test depends on one before it.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->CreateForm(Form1);
    ASSERT_TRUE(window_driver::ShowMainWindow());
  }
  void TearDown() override { Application->DestroyForm(Form1); }
};
