/*
 * A gtest fixture: SetUp moves the process into a new directory under the system temp path and
 * TearDown moves back before deleting it, so tests can use bare relative names. Static helpers
 * write, read and check files byte for byte.
 */
#pragma once
// A fresh temporary directory made current for one test, removed afterwards with the old directory restored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    previous_ = fs::current_path();
    // The process id plus a counter shared by all tests keeps each directory name new. remove_all
    // clears any leftover with that name.
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("recio_scratch_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(dir_, ec);
  }

  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  std::filesystem::path dir_;
  std::filesystem::path previous_;
};
